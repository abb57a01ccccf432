#include "platform/winformats/ShellLinkFile.h"

#include <cstdint>
#include <cstdlib>

// Reading any bytes must stay in bounds, and whatever reads as a link must
// write and read back as the same link.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const auto link = sys::winformats::ReadShellLink({reinterpret_cast<const char*>(data), size});
    if (link && sys::winformats::ReadShellLink(sys::winformats::WriteShellLink(*link)) != link)
        std::abort();
    return 0;
}
