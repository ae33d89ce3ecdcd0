// The split-archive joiner and the backup member checks on arbitrary bytes. The first byte chooses how many parts
// (1 to 4) the rest is cut into, at even lengths; each part is a reader of its own, as the files of a set are.

#include "transfer/RestoreChecks.h"
#include "transfer/SplitZipSet.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 1)
        return 0;
    const std::size_t count = 1 + data[0] % 4;
    const std::string bytes(reinterpret_cast<const char*>(data + 1), size - 1);
    std::vector<std::unique_ptr<splitzip::MemoryReader>> parts;
    std::vector<splitzip::Reader*> view;
    const std::size_t each = bytes.size() / count;
    for (std::size_t i = 0; i < count; ++i) {
        const std::size_t begin = i * each;
        const std::size_t length = i + 1 == count ? bytes.size() - begin : each;
        parts.push_back(std::make_unique<splitzip::MemoryReader>(bytes.substr(begin, length)));
        view.push_back(parts.back().get());
    }

    (void)splitzip::LastDiskOf(*view.back());
    splitzip::JoinedReader joined(view);
    const splitzip::PositionOf position = [&](std::uint32_t d, std::uint64_t o) { return joined.PositionOf(d, o); };
    if (const auto dir = splitzip::ReadDirectory(joined, position, nullptr, 1000))
        (void)splitzip::CheckBackupMembers(joined, *dir, position);

    splitzip::StringSink out;
    if (splitzip::JoinParts(view, out, 1000).ok) {
        splitzip::MemoryReader whole(out.bytes);
        if (const auto dir = splitzip::ReadDirectory(whole, {}, nullptr, 1000))
            (void)splitzip::CheckBackupMembers(whole, *dir, {});
    }
    return 0;
}
