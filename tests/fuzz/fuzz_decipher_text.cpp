// Any text given to DecipherText: it must neither crash nor read or write
// past its buffers, and its result is never longer than what a text that
// passes the length check can hold.
#include "cipher/ttmp.h"

#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    // A NUL inside the input ends the text, as for every C string.
    const std::string text(reinterpret_cast<const char*>(data), size);
    ttmp deciphering;
    const std::string plain = deciphering.DecipherText(text.c_str());
    if (plain.size() >= 512)
        std::abort();
    return 0;
}
