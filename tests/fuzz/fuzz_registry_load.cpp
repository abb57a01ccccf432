#include "platform/winformats/RegistryStore.h"

#include <cstdint>
#include <cstdlib>

// Loading any text must not crash, and what it loaded must save as text that
// loads cleanly into the same store.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    sys::winformats::RegistryStore store;
    store.LoadText({reinterpret_cast<const char*>(data), size});
    const std::string text = store.ToText();
    sys::winformats::RegistryStore again;
    if (!again.LoadText(text) || again.ToText() != text)
        std::abort();
    return 0;
}
