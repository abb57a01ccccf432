// Opens arbitrary bytes as a zip archive, lists every member and extracts it
// with a fixed password into a callback that discards the data.

#include "platform/unzdll/UnzDll.h"

#include <cstdio>
#include <cstring>

namespace {

// Read and Seek share this state and keep position between 0 and size. Read subtracts the two as
// unsigned numbers, so a position beyond size would wrap to a huge remainder and copy out of
// bounds.
struct Memory {
    const uint8_t* data;
    uint64_t size;
    uint64_t position;
};

int64_t Read(void* context, void* buffer, uint64_t length)
{
    Memory& m = *static_cast<Memory*>(context);
    // A request past the end is cut short: with size 10 and position 8, asking for 5 gives 2, and
    // at the end 0.
    const uint64_t n = length < m.size - m.position ? length : m.size - m.position;
    // Empty input may come with a null pointer, which memcpy must not be given even for zero
    // bytes.
    if (n > 0)
        std::memcpy(buffer, m.data + m.position, n);
    m.position += n;
    return static_cast<int64_t>(n);
}

int Seek(void* context, int64_t offset, int whence)
{
    Memory& m = *static_cast<Memory*>(context);
    const int64_t base = whence == SEEK_SET   ? 0
                         : whence == SEEK_CUR ? static_cast<int64_t>(m.position)
                                              : static_cast<int64_t>(m.size);
    // The end itself is a valid position: from 8 of 10, an offset of 2 is taken and 3 is refused,
    // leaving position unchanged.
    if (offset < -base || base + offset > static_cast<int64_t>(m.size))
        return -1;
    m.position = static_cast<uint64_t>(base + offset);
    return 0;
}

int64_t Tell(void* context)
{
    return static_cast<int64_t>(static_cast<Memory*>(context)->position);
}

int Discard(void*, const void*, uint64_t)
{
    return 0;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const UnzApi* api = UnzGetApi();
    Memory memory{data, size, 0};
    const UnzReader reader{&memory, Read, Seek, Tell};
    char error[64];
    UnzArchive* archive = api->open(&reader, error, sizeof error);
    if (archive == nullptr)
        return 0;
    char name[32];
    for (int64_t i = 0, n = api->count(archive); i < n; ++i) {
        api->name(archive, i, name, sizeof name);
        // The result is ignored so that a member that fails does not keep the later ones from
        // being tried.
        api->extract(archive, i, "pw", Discard, nullptr, error, sizeof error);
    }
    api->close(archive);
    return 0;
}
