#pragma once

// Finding a file whose extension may differ in case from the one asked for. Tables written by other tools often
// carry lower-case extensions (diary.dbf, diary.fpt, diary.cdx) where we create upper-case ones; every lookup of
// an existing table or journal file goes through these functions, and a rewrite goes to the name found.
// Only the extension's case is ignored (ASCII letters); the folder and base name must match exactly.
// Standard library only.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace xbase {

// The path of an existing regular file that equals path except perhaps for the case of its extension: path itself
// when it exists, else the first (in byte order of names) file in its folder whose name matches ignoring the case
// of the extension. nullopt when there is none or the folder cannot be read.
// Example: given "/x/diary.FPT" returns "/x/diary.fpt" when only that exists.
std::optional<std::string> FindExistingFile(const std::string& path);

// FindExistingFile(basePath + extension). extension includes the dot: FindWithExtension("/x/diary", ".FPT").
std::optional<std::string> FindWithExtension(const std::string& basePath, std::string_view extension);

// The names in a folder, read once, for many lookups: a journal's or a table's files found together.
class FolderListing
{
public:
    // Reads the folder of path (its part up to the last '/', "." when none). An unreadable folder lists nothing.
    explicit FolderListing(const std::string& path);

    // As FindWithExtension(basePath, extension), from the listing; basePath lies in the listed folder.
    std::optional<std::string> FindWithExtension(const std::string& basePath, std::string_view extension) const;
    // Whether a file (of any kind) of that name, in the listed folder, was there.
    bool Contains(std::string_view name) const;
    // Whether the listed file of that path may be a symbolic link (false for a regular file or one not listed).
    bool MayBeLink(const std::string& path) const;
    const std::string& Folder() const { return m_folder; }

private:
    struct Entry
    {
        std::string name;
        unsigned char type; // as readdir gives it: DT_REG, DT_LNK, DT_UNKNOWN ...
    };
    bool IsRegular(const Entry& entry) const;

    std::string m_folder;         // with its trailing '/', empty for the current folder
    std::vector<Entry> m_entries; // sorted by name
};

// The extension of the last path component including the dot ("" when none): "/x/a.b/diary.Dbf" -> ".Dbf".
std::string_view ExtensionOf(std::string_view path);

// path without its extension: "/x/diary.DBF" -> "/x/diary"; a path without extension is returned as is.
std::string_view StripExtension(std::string_view path);

// True when a and b are equal ignoring the case of ASCII letters.
bool EqualsIgnoreCase(std::string_view a, std::string_view b);

} // namespace xbase
