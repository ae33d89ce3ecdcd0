#include "xbase/FileNames.h"

#include <algorithm>
#include <filesystem>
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
    if (dot == std::string_view::npos || dot <= nameStart) // no dot, or a leading dot of a hidden file's name
        return {};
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
        if (candidate.size() != name.size() || std::string_view(candidate).substr(0, stem.size()) != stem)
            continue;
        if (!EqualsIgnoreCase(std::string_view(candidate).substr(stem.size()), extension))
            continue;
        if (IsRegularFile(it->path()))
            matches.push_back(candidate);
    }
    if (matches.empty())
        return std::nullopt;
    std::sort(matches.begin(), matches.end());
    return (slash == std::string::npos ? std::string() : path.substr(0, slash + 1)) + matches.front();
}

std::optional<std::string> FindWithExtension(const std::string& basePath, std::string_view extension)
{
    return FindExistingFile(basePath + std::string(extension));
}

} // namespace xbase
