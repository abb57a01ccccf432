// The installed DirectX version: from the DirectX diagnostics provider, or
// else from the file versions of DirectX libraries in the system folder.
#include "prerequisites/DirectXVersion.h"

#include "platform/util/AsciiCase.h"
#include "platform/util/Utf8.h"
#include "shell/Unit1.h"

#include <cstdio>

namespace {

// One piece of evidence: if the file's version reaches the row's threshold, at least DirectX
// major.minor plus letter is installed. A blank letter means a release without one.
struct LibraryRow {
    const char* file;
    uint64_t threshold4;  // the threshold for a first part 4 (or any, without a second)
    uint64_t threshold5;  // the threshold for a first part 5; 0: none
    bool anyVersion;
    uint32_t major, minor;
    char letter;
};

// Rows go from the oldest release to the newest, and that order matters: ProbeLibraryVersions
// walks the whole table and the last row that holds wins. A newer release placed above an older
// one would be overwritten by it.
constexpr LibraryRow kLibraries[] = {
    {"\\ddraw.dll", MakeVersion64(4, 2, 0, 95), 0, false, 1, 0, ' '},
    {"\\ddraw.dll", MakeVersion64(4, 3, 0, 1096), 0, false, 2, 0, ' '},
    {"\\ddraw.dll", MakeVersion64(4, 4, 0, 68), 0, false, 3, 0, ' '},
    {"\\d3drg8x.dll", MakeVersion64(4, 4, 0, 70), 0, false, 3, 0, 'a'},
    {"\\ddraw.dll", MakeVersion64(4, 5, 0, 155), 0, false, 5, 0, ' '},
    {"\\ddraw.dll", MakeVersion64(4, 6, 0, 318), 0, false, 6, 0, ' '},
    {"\\ddraw.dll", MakeVersion64(4, 6, 0, 436), 0, false, 6, 1, ' '},
    {"\\dplayx.dll", MakeVersion64(4, 6, 3, 518), 0, false, 6, 1, 'a'},
    {"\\ddraw.dll", MakeVersion64(4, 7, 0, 700), 0, false, 7, 0, ' '},
    {"\\dinput.dll", MakeVersion64(4, 7, 0, 716), 0, false, 7, 0, 'a'},
    {"\\ddraw.dll", MakeVersion64(4, 8, 0, 400), MakeVersion64(5, 1, 2258, 400), false, 8, 0, ' '},
    {"\\d3d8.dll", MakeVersion64(4, 8, 1, 881), MakeVersion64(5, 1, 2600, 881), false, 8, 1, ' '},
    {"\\d3d8.dll", MakeVersion64(4, 8, 1, 901), MakeVersion64(5, 1, 2600, 901), false, 8, 1, 'a'},
    {"\\mpg2splt.ax", MakeVersion64(6, 3, 1, 885), 0, false, 8, 1, 'b'},
    {"\\dpnet.dll", MakeVersion64(4, 9, 0, 134), MakeVersion64(5, 2, 3677, 134), false, 8, 2, ' '},
    {"\\d3d9.dll", 0, 0, true, 9, 0, ' '},
};

bool RowHolds(const LibraryRow& row, uint64_t version)
{
    // Such a row needs only a file whose version could be read; its thresholds stay 0.
    if (row.anyVersion)
        return true;
    uint64_t threshold = row.threshold4;
    if (row.threshold5 != 0) {
        // The first part sits in the top 16 bits, as MakeVersion64 packs it.
        const uint64_t firstPart = version >> 48;
        if (firstPart != 4 && firstPart != 5)
            return false;
        threshold = firstPart == 4 ? row.threshold4 : row.threshold5;
    }
    return CompareVersion64(version, threshold) >= 0;
}

// Lets callers pass null for a result they don't want. T is deduced from both arguments, so they
// must agree exactly, hence 0u for a uint32_t.
template <class T>
void Put(T* place, T value)
{
    if (place != nullptr)
        *place = value;
}

}  // namespace

int32_t TForm1::DetectDirectXVersion(uint32_t* version, char* text, int size)
{
    Put(version, 0u);
    if (text != nullptr && size > 0)
        text[0] = '\0';
    uint32_t major = 0, minor = 0;
    char letter = ' ';
    // The fallback always gives a version: 0.0 when it finds none.
    if (QueryDxDiagVersion(&major, &minor, &letter) < 0)
        ProbeLibraryVersions(&major, &minor, &letter);

    letter = util::AsciiLower(letter);
    // a to z count as 1 to 26; anything else, the blank included, adds 0.
    const uint32_t letterValue = letter >= 'a' && letter <= 'z' ? static_cast<uint32_t>(letter - 'a' + 1) : 0;
    Put(version, (((major << 8) + minor) << 8) + letterValue);
    if (text != nullptr && size > 0) {
        const auto room = static_cast<size_t>(size);
        // An empty letter text arrives here as NUL, not blank, and takes the second branch; the
        // NUL it prints merely ends the text early.
        if (letter == ' ')
            std::snprintf(text, room, "%d.%d", static_cast<int>(major), static_cast<int>(minor));
        else
            std::snprintf(text, room, "%d.%d%c", static_cast<int>(major), static_cast<int>(minor), letter);
        text[size - 1] = '\0';
    }
    return kResultOk;
}

// Succeeds only if all three properties are present with the expected type. On failure some
// outputs may already be written, which the fallback then overwrites.
int32_t TForm1::QueryDxDiagVersion(uint32_t* major, uint32_t* minor, char* letter)
{
    sys::Shell& shell = *Sys().shell;
    const bool initialised = shell.CoInitialize() != sys::ComInit::Failed;
    bool foundMajor = false, foundMinor = false, foundLetter = false;
    // info is scoped to this if statement, so it is destroyed before CoUninitialize runs below.
    if (auto info = Sys().diagnostics->OpenDxSystemInfo()) {
        for (auto [name, place, found] : {std::tuple("dwDirectXVersionMajor", major, &foundMajor),
                                          std::tuple("dwDirectXVersionMinor", minor, &foundMinor)}) {
            const auto property = info->Property(name);
            if (property && property->type == sys::DxProperty::Type::UInt32) {
                Put(place, property->number);
                *found = true;
            }
        }
        const auto property = info->Property("szDirectXVersionLetter");
        if (property && property->type == sys::DxProperty::Type::String && property->text) {
            // The letter is the first byte of the text; a text that does not
            // fit the 10-byte buffer with its terminator gives no letter.
            const std::string text = util::Utf16ToUtf8(*property->text);
            Put(letter, text.size() < 10 ? (text.empty() ? '\0' : text[0]) : ' ');
            // Even an empty or overlong text counts as found, so it doesn't trigger the fallback.
            foundLetter = true;
        }
    }
    if (initialised)
        shell.CoUninitialize();
    return foundMajor && foundMinor && foundLetter ? kResultOk : kResultFail;
}

int32_t TForm1::ProbeLibraryVersions(uint32_t* major, uint32_t* minor, char* letter)
{
    bool found = false;
    if (const auto systemFolder = Sys().system->SystemDirectory()) {
        for (const LibraryRow& row : kLibraries) {
            uint64_t version = 0;
            // An unreadable file skips just its own row. The file names carry their leading
            // backslash, so they are appended to the folder directly.
            if (ReadFileVersion((*systemFolder + row.file).c_str(), &version) != kResultOk || !RowHolds(row, version))
                continue;
            Put(major, row.major);
            Put(minor, row.minor);
            Put(letter, row.letter);
            found = true;
        }
    }
    // Clears whatever a half-successful diagnostics query left in the outputs.
    if (!found) {
        Put(major, 0u);
        Put(minor, 0u);
        Put(letter, ' ');
    }
    return kResultOk;
}

// Writes *version only on success; the caller's value survives every failure.
int32_t TForm1::ReadFileVersion(const char* path, uint64_t* version)
{
    if (path == nullptr || version == nullptr)
        return kResultInvalidArg;
    uint64_t found = 0;
    switch (Sys().diagnostics->FileVersion(path, found)) {
    case sys::Diagnostics::VersionRead::Ok:
        *version = found;
        return kResultOk;
    case sys::Diagnostics::VersionRead::OutOfMemory:
        return kResultOutOfMemory;
    case sys::Diagnostics::VersionRead::NoVersion:
        break;
    }
    return kResultFail;
}
