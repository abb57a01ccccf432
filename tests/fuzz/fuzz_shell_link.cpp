#include "platform/posix/ShellLinkFile.h"

#include <cstdint>
#include <cstdlib>

// Reading any bytes must stay in bounds, and whatever reads as a link must
// write and read back as the same link.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const auto link = sys::posix::ReadShellLink({reinterpret_cast<const char*>(data), size});
    if (link && sys::posix::ReadShellLink(sys::posix::WriteShellLink(*link)) != link)
        std::abort();
    return 0;
}
