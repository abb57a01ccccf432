// Any text given to DecipherText: it must neither crash nor read or write
// past its buffers, and its result always fits the 1024-byte buffer.
#include "cipher/ttmp.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    // A NUL inside the input ends the text, as for every C string.
    const std::string text(reinterpret_cast<const char*>(data), size);
    ttmp deciphering;
    const char* plain = deciphering.DecipherText(text.c_str());
    if (std::strlen(plain) >= 512)
        std::abort();
    return 0;
}
