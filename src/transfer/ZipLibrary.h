/*
 * Loads libzip at run time and wraps the functions that reading an archive needs. The first call
 * of a wrapper runs Loaded, which opens the library and fills one table of function pointers
 * shared by the whole program; later calls only look the table up. ZipOpen is the one wrapper that
 * copes with a missing table, so it has to succeed before the others are called.
 */
#pragma once

#include <QLibrary>

#include <zip.h>

#include <type_traits>

// libzip, opened at its first use: with it come OpenSSL's libcrypto and more, which a start that never reads an
// archive would only carry. Each function stands for the zip_ function of the same name; ZipOpen fails with
// ZIP_ER_OPEN when the library cannot be opened, and the others are only reached with what it opened.
namespace ziplib {

// The pointer types come from the declarations in zip.h, so a call with wrong arguments fails to
// compile. decltype does not evaluate its operand, so naming the functions here adds no link
// dependency on libzip.
struct Functions
{
    decltype(&zip_open) open = nullptr;
    decltype(&zip_discard) discard = nullptr;
    decltype(&zip_fopen_index) fopenIndex = nullptr;
    decltype(&zip_fread) fread = nullptr;
    decltype(&zip_fclose) fclose = nullptr;
    decltype(&zip_get_name) getName = nullptr;
    decltype(&zip_get_num_entries) getNumEntries = nullptr;
    decltype(&zip_name_locate) nameLocate = nullptr;
    decltype(&zip_stat_init) statInit = nullptr;
    decltype(&zip_stat_index) statIndex = nullptr;
};

// Returns the function table, or nullptr when the library or one of its functions is missing. The
// static is initialised once, even with several threads, and a failure is remembered too: there is
// no second attempt until the program restarts.
inline const Functions* Loaded()
{
    static const Functions* const functions = []() -> const Functions* {
        static QLibrary library(QStringLiteral("zip"), QUILLORA_LIBZIP_SOVERSION);
        if (!library.load())
            return nullptr;
        static Functions f;
        // The name is looked up as text, so the compiler cannot check that it matches the pointer;
        // keep each pair below in step with its field.
        const auto resolve = [](auto& pointer, const char* name) {
            pointer = reinterpret_cast<std::remove_reference_t<decltype(pointer)>>(library.resolve(name));
            return pointer != nullptr;
        };
        // All or nothing: one missing function makes the whole library count as unavailable, so
        // the wrappers need not test single pointers.
        if (!resolve(f.open, "zip_open") || !resolve(f.discard, "zip_discard") ||
            !resolve(f.fopenIndex, "zip_fopen_index") || !resolve(f.fread, "zip_fread") ||
            !resolve(f.fclose, "zip_fclose") || !resolve(f.getName, "zip_get_name") ||
            !resolve(f.getNumEntries, "zip_get_num_entries") || !resolve(f.nameLocate, "zip_name_locate") ||
            !resolve(f.statInit, "zip_stat_init") || !resolve(f.statIndex, "zip_stat_index"))
            return nullptr;
        return &f;
    }();
    return functions;
}

} // namespace ziplib

inline zip_t* ZipOpen(const char* path, int flags, int* error)
{
    const ziplib::Functions* f = ziplib::Loaded();
    if (!f) {
        // The caller may pass no error pointer, as with zip_open itself.
        if (error)
            *error = ZIP_ER_OPEN;
        return nullptr;
    }
    return f->open(path, flags, error);
}

inline void ZipDiscard(zip_t* archive)
{
    // Dereferenced without a check, as in the wrappers below: an archive can only have come from a
    // ZipOpen that found the table.
    ziplib::Loaded()->discard(archive);
}

inline zip_file_t* ZipFopenIndex(zip_t* archive, zip_uint64_t index, zip_flags_t flags)
{
    return ziplib::Loaded()->fopenIndex(archive, index, flags);
}

inline zip_int64_t ZipFread(zip_file_t* file, void* buffer, zip_uint64_t size)
{
    return ziplib::Loaded()->fread(file, buffer, size);
}

inline int ZipFclose(zip_file_t* file)
{
    return ziplib::Loaded()->fclose(file);
}

inline const char* ZipGetName(zip_t* archive, zip_uint64_t index, zip_flags_t flags)
{
    return ziplib::Loaded()->getName(archive, index, flags);
}

inline zip_int64_t ZipGetNumEntries(zip_t* archive, zip_flags_t flags)
{
    return ziplib::Loaded()->getNumEntries(archive, flags);
}

inline zip_int64_t ZipNameLocate(zip_t* archive, const char* name, zip_flags_t flags)
{
    return ziplib::Loaded()->nameLocate(archive, name, flags);
}

inline void ZipStatInit(zip_stat_t* st)
{
    // This call takes no archive, so nothing in its arguments shows that the library is loaded;
    // call it only after a successful ZipOpen.
    ziplib::Loaded()->statInit(st);
}

inline int ZipStatIndex(zip_t* archive, zip_uint64_t index, zip_flags_t flags, zip_stat_t* st)
{
    return ziplib::Loaded()->statIndex(archive, index, flags, st);
}
