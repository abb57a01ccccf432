#include "install/JournalText.h"

#include <cstdint>
#include <cstdlib>

// Reading any text must not crash, and every change it obeys lies within
// bounds that are an install's and writes back as a line that reads the same.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::vector<std::string> system = {"C:\\Windows", "C:\\Windows\\system32", "C:\\users\\kim\\Temp\\"};
    const JournalText journal = ReadJournalText({reinterpret_cast<const char*>(data), size}, system);
    if (!journal.entries.empty() && BoundsProblem(journal.bounds, system))
        std::abort();
    for (const JournalEntry& entry : journal.entries) {
        if (!WithinBounds(journal.bounds, entry))
            std::abort();
        const JournalText again = ReadJournalText(BoundsLine(journal.bounds) + JournalLine(entry), system);
        if (again.entries.size() != 1 || !(again.entries[0] == entry))
            std::abort();
    }
    return 0;
}
