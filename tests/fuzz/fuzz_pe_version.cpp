// Feeds arbitrary bytes to the PE version reader: it must never crash, hang,
// read out of bounds or allocate beyond what the input justifies.
#include "platform/winformats/PeVersion.h"

#include <cstddef>
#include <cstdint>
#include <sstream>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::istringstream in(std::string(reinterpret_cast<const char*>(data), size));
    (void)sys::winformats::ReadPeFileVersion(in);
    return 0;
}
