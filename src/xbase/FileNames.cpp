/*
 * Looks up files by exact folder and base name, with the case of the extension ignored.
 * FindExistingFile tests the path directly and scans the folder only when that fails.
 * FolderListing reads the folder once in its constructor, sorts the names and answers later
 * lookups by binary search, so it does not see names added or removed afterwards. Both prefer the
 * exact name and then the first match in byte order. Letters are folded by LowerAscii, so the
 * result does not depend on the locale.
 */
#include "xbase/FileNames.h"

#include <algorithm>
#include <dirent.h>
#include <filesystem>
#include <sys/stat.h>
#include <system_error>
#include <vector>

namespace xbase {

namespace {

char LowerAscii(char c)
{
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

bool IsRegularFile(const std::filesystem::path& p)
{
    // With an error_code the call returns false for a missing or unreachable path instead of
    // throwing. It follows symbolic links.
    std::error_code ec;
    return std::filesystem::is_regular_file(p, ec);
}

} // namespace

bool EqualsIgnoreCase(std::string_view a, std::string_view b)
{
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (LowerAscii(a[i]) != LowerAscii(b[i]))
            return false;
    return true;
}

std::string_view ExtensionOf(std::string_view path)
{
    const std::size_t slash = path.rfind('/');
    const std::size_t nameStart = slash == std::string_view::npos ? 0 : slash + 1;
    const std::size_t dot = path.rfind('.');
    // In "/x.y/diary" the last dot is at 2 and the name starts at 5, so the dot belongs to the
    // folder; in "/x/.dbf" both are at 3.
    if (dot == std::string_view::npos || dot <= nameStart) // no dot, or a leading dot of a hidden file's name
        return {};
    // The view points into the caller's string and must not outlive it.
    return path.substr(dot);
}

std::string_view StripExtension(std::string_view path)
{
    return path.substr(0, path.size() - ExtensionOf(path).size());
}

std::optional<std::string> FindExistingFile(const std::string& path)
{
    if (path.empty())
        return std::nullopt;
    if (IsRegularFile(path))
        return path;
    const std::string_view extension = ExtensionOf(path);
    const std::size_t slash = path.rfind('/');
    const std::string folder = slash == std::string::npos ? std::string(".") : path.substr(0, slash + 1);
    const std::string_view name = std::string_view(path).substr(slash == std::string::npos ? 0 : slash + 1);
    const std::string_view stem = name.substr(0, name.size() - extension.size());

    std::vector<std::string> matches;
    std::error_code ec;
    std::filesystem::directory_iterator it(folder.empty() ? "/" : folder, ec);
    if (ec)
        return std::nullopt;
    for (const std::filesystem::directory_iterator end; it != end; it.increment(ec)) {
        if (ec)
            return std::nullopt;
        const std::string candidate = it->path().filename().string();
        // Equal length plus an equal stem leaves a rest exactly as long as the extension. For
        // "diary.FPT", "diary.fpt" gets through, while "Diary.fpt" and "diary2.fpt" do not.
        if (candidate.size() != name.size() || std::string_view(candidate).substr(0, stem.size()) != stem)
            continue;
        if (!EqualsIgnoreCase(std::string_view(candidate).substr(stem.size()), extension))
            continue;
        // Tested last because it may cost a system call, while the name tests cost none.
        if (IsRegularFile(it->path()))
            matches.push_back(candidate);
    }
    if (matches.empty())
        return std::nullopt;
    // A folder is read in no defined order; sorting makes the choice repeatable. "diary.DBF" comes
    // before "diary.dbf", as capitals have the smaller byte values.
    std::sort(matches.begin(), matches.end());
    // Keeps the folder part as the caller wrote it, so a bare name comes back without "./".
    return (slash == std::string::npos ? std::string() : path.substr(0, slash + 1)) + matches.front();
}

std::optional<std::string> FindWithExtension(const std::string& basePath, std::string_view extension)
{
    return FindExistingFile(basePath + std::string(extension));
}

FolderListing::FolderListing(const std::string& path)
{
    const std::size_t slash = path.rfind('/');
    m_folder = slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
    DIR* dir = ::opendir(m_folder.empty() ? "." : m_folder.c_str());
    if (!dir)
        return;
    while (const dirent* e = ::readdir(dir)) {
        const std::string_view name(e->d_name);
        if (name != "." && name != "..")
            m_entries.push_back({std::string(name), e->d_type});
    }
    ::closedir(dir);
    // The lower_bound calls in the lookups need this order, and they compare names the same way.
    std::sort(m_entries.begin(), m_entries.end(), [](const Entry& a, const Entry& b) { return a.name < b.name; });
}

bool FolderListing::IsRegular(const Entry& entry) const
{
    if (entry.type == DT_REG)
        return true;
    // Only a link, or an entry whose type the file system did not report, needs a stat. It follows
    // the link, so a link to a regular file counts as regular.
    if (entry.type != DT_LNK && entry.type != DT_UNKNOWN)
        return false;
    struct stat st
    {
    };
    return ::stat((m_folder + entry.name).c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

bool FolderListing::Contains(std::string_view name) const
{
    const auto it = std::lower_bound(m_entries.begin(), m_entries.end(), name,
                                     [](const Entry& e, std::string_view n) { return e.name < n; });
    // lower_bound gives the first name not below the wanted one, which may be a different name or
    // the end.
    return it != m_entries.end() && it->name == name;
}

bool FolderListing::MayBeLink(const std::string& path) const
{
    if (path.compare(0, m_folder.size(), m_folder) != 0)
        return false;
    // For a path in a deeper folder the rest still contains a '/', so it equals no entry.
    const std::string_view name = std::string_view(path).substr(m_folder.size());
    const auto it = std::lower_bound(m_entries.begin(), m_entries.end(), name,
                                     [](const Entry& e, std::string_view n) { return e.name < n; });
    // An unreported type counts as a possible link, so false means that the entry was listed with
    // another type or not at all.
    return it != m_entries.end() && it->name == name && (it->type == DT_LNK || it->type == DT_UNKNOWN);
}

std::optional<std::string> FolderListing::FindWithExtension(const std::string& basePath,
                                                            std::string_view extension) const
{
    // Cuts off the length of m_folder without comparing, so basePath must begin with the same
    // folder text the listing was made from.
    const std::string_view stem = std::string_view(basePath).substr(m_folder.size());
    const std::string wanted = std::string(stem) + std::string(extension);
    // The name as asked for first, then the others in byte order: the first regular file wins.
    const auto exact = std::lower_bound(m_entries.begin(), m_entries.end(), wanted,
                                        [](const Entry& e, const std::string& n) { return e.name < n; });
    if (exact != m_entries.end() && exact->name == wanted && IsRegular(*exact))
        return m_folder + wanted;
    const auto first = std::lower_bound(m_entries.begin(), m_entries.end(), stem,
                                        [](const Entry& e, std::string_view n) { return e.name < n; });
    // Names with the same beginning are neighbours in byte order, so the walk ends at the first
    // one without the stem. For "diary" and ".FPT", "diary-old.fpt" is passed over by its length
    // and "diary.fpt" is found.
    for (auto it = first; it != m_entries.end() && it->name.compare(0, stem.size(), stem) == 0; ++it) {
        // The exact name has already been tried above, so meeting it here means it was no regular
        // file.
        if (it->name.size() != wanted.size() || it->name == wanted)
            continue;
        if (EqualsIgnoreCase(std::string_view(it->name).substr(stem.size()), extension) && IsRegular(*it))
            return m_folder + it->name;
    }
    return std::nullopt;
}

} // namespace xbase
