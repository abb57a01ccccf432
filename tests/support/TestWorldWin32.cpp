/*
 * Runs tests on the real Windows system, with its own C: drive, registry and user folders, and so
 * has to clean up around each test. The constructor redirects the user's folders if a profile is
 * given, clears what an earlier run left, and only then notes which entries exist. The destructor
 * clears again, removes entries that were not noted, and puts the user's folders back last. The
 * notes and the redirection are globals of the process, so worlds must follow one another and not
 * overlap.
 */
#include "support/TestWorld.h"

#include "platform/util/WideText.h"
#include "platform/win32/WinPlatform.h"
#include "support/Distribution.h"
#include "support/HostPath.h"

#include <windows.h>
#include <shlobj.h>

#include <random>
#include <set>

namespace fs = std::filesystem;

struct TestWorld::Platform : sys::win32::WinPlatform {
    using WinPlatform::WinPlatform;
};

namespace {

// The entries of the folders where tests make their own: what is not there
// when a world begins is removed when it ends.
const char* const kTestPlaces[] = {"C:\\", "C:\\Program Files"};

std::set<fs::path> Entries()
{
    std::set<fs::path> entries;
    // A place that cannot be listed adds no entries instead of throwing, since the destructor
    // calls this too.
    std::error_code ec;
    for (const char* place : kTestPlaces)
        for (fs::directory_iterator it(place, ec), end; !ec && it != end; it.increment(ec))
            entries.insert(it->path());
    return entries;
}

// Filled by the constructor and read by the destructor; a second world begun in between would
// overwrite it.
std::set<fs::path> existing;

// What the program and the tests may leave on the system: the folders and
// files a test names, the install's places and its registry keys.
void RemoveTree(const fs::path& path)
{
    // Works for a single file as well: the walk fails at once on a file, and remove_all then
    // deletes it. A path that does not exist is passed over without an error.
    std::error_code ec;
    // Deleting a read-only file is refused by Windows, so attributes are reset before the removal.
    for (fs::recursive_directory_iterator it(path, ec), end; !ec && it != end; it.increment(ec))
        SetFileAttributesW(it->path().c_str(), FILE_ATTRIBUTE_NORMAL);
    fs::remove_all(path, ec);
}

void ClearSystem(sys::Services& services)
{
    // Fixed names are cleared whether or not this test made them, so a test that was broken off
    // cannot disturb the next.
    for (const char* folder : {"C:\\dist", "C:\\App", "C:\\Work", "C:\\work", "C:\\Program Files\\Orlisto",
                               "C:\\Program Files\\Orlisto Video"})
        RemoveTree(folder);
    for (const char* file : {"C:\\setup.exe", "C:\\orlinst.ilb", "C:\\UnzDll.dll"})
        RemoveTree(file);
    // The program's own folders, "orlinst-" and a number, in the user's temp
    // folder and in Windows' (where it makes them with administrator rights).
    std::vector<std::string> temps = {services.system->TempPath()};
    if (const auto windows = services.system->WindowsDirectory())
        temps.push_back(*windows + "\\Temp\\");
    // Only names that begin with the prefix go: "orlinst-42" is removed, "my-orlinst" stays. The
    // world's own root begins with "orlisto-test-", does not match, and is removed separately by
    // the destructor.
    for (const std::string& temp : temps) {
        std::error_code ec;
        for (fs::directory_iterator it(HostPathOf(temp), ec), end; !ec && it != end; it.increment(ec))
            if (it->path().filename().string().rfind("orlinst", 0) == 0)
                RemoveTree(it->path());
    }
    if (const auto programs = services.system->SpecialFolder(sys::kCsidlPrograms))
        RemoveTree(HostPathOf(*programs + "\\Orlisto"));
    // The results are not looked at, since a key that was not created is the usual case.
    for (const char* key : {".orl", "Orlisto.Project", "CLSID\\{6F726C69-7374-6F00-0000-000000000002}",
                            "CLSID\\{6F726C69-7374-6F00-0000-0000000000D5}"})
        RegDeleteTreeA(HKEY_CLASSES_ROOT, key);
    RegDeleteTreeA(HKEY_LOCAL_MACHINE, "Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Orlisto");
}

const wchar_t kShellFolders[] = L"Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\User Shell Folders";

// The user's Temp folder (the TMP and TEMP variables GetTempPathW reads) and
// the shell's Programs folder (its user shell folder), set for this process;
// put back as they were when it goes.
class UserFolders {
public:
    UserFolders(const std::wstring& temp, const std::wstring& programs)
    {
        for (const wchar_t* variable : {L"TMP", L"TEMP"}) {
            wchar_t value[32768];
            // A length of 0 is kept as nullopt, which makes the destructor remove the variable
            // instead of setting it.
            const DWORD length = GetEnvironmentVariableW(variable, value, 32768);
            variables_.push_back({variable, length > 0 ? std::optional<std::wstring>(value) : std::nullopt});
            SetEnvironmentVariableW(variable, temp.c_str());
        }
        // Opens the key, or creates it if there is none, and keeps it open for the destructor to
        // write the old value back.
        RegCreateKeyExW(HKEY_CURRENT_USER, kShellFolders, 0, nullptr, 0, KEY_QUERY_VALUE | KEY_SET_VALUE, nullptr,
                        &key_, nullptr);
        // The size goes in as bytes, not characters: 1024 characters of two bytes are 2048.
        DWORD type = 0, size = sizeof programs_;
        if (RegQueryValueExW(key_, L"Programs", nullptr, &type, reinterpret_cast<BYTE*>(programs_), &size) ==
            ERROR_SUCCESS)
            programsType_ = type;
        // Must come after the query above, or the old value would be lost.
        SetPrograms(REG_SZ, programs.c_str());
    }
    ~UserFolders()
    {
        for (const auto& [variable, value] : variables_)
            SetEnvironmentVariableW(variable, value ? value->c_str() : nullptr);
        // The old type is written back with the text, because an expandable string turned into a
        // plain one would no longer have its variables expanded. Where no value was read, the one
        // set here is deleted.
        if (programsType_)
            SetPrograms(*programsType_, programs_);
        else
            RegDeleteValueW(key_, L"Programs");
        RegCloseKey(key_);
    }
    // A copy would restore the folders and close the key twice.
    UserFolders(const UserFolders&) = delete;
    UserFolders& operator=(const UserFolders&) = delete;

private:
    void SetPrograms(DWORD type, const wchar_t* value)
    {
        // The registry counts bytes including the closing null: a text of 4 characters is stored
        // as (4 + 1) * 2 = 10 bytes.
        RegSetValueExW(key_, L"Programs", 0, type, reinterpret_cast<const BYTE*>(value),
                       static_cast<DWORD>((wcslen(value) + 1) * sizeof(wchar_t)));
    }

    std::vector<std::pair<const wchar_t*, std::optional<std::wstring>>> variables_;
    HKEY key_ = nullptr;
    wchar_t programs_[1024] = L"";
    // Empty means that there was no earlier value to restore.
    std::optional<DWORD> programsType_;
};

// Null while no world with a profile is alive.
std::unique_ptr<UserFolders> userFolders;

}  // namespace

std::unique_ptr<TestWorld::Platform> TestWorld::MakePlatform(std::vector<std::string> arguments) const
{
    return std::make_unique<Platform>(std::move(arguments));
}

TestWorld::TestWorld(std::vector<std::string> arguments, std::string profile) : profile_(std::move(profile))
{
    // The redirection comes before the platform and ClearSystem, which ask the system for the Temp
    // and Programs folders and must be given the profile's.
    if (!profile_.empty()) {
        const fs::path user = HostPathOf("C:\\users\\" + profile_);
        const fs::path temp = user / "AppData" / "Local" / "Temp";
        const fs::path programs = user / "AppData" / "Roaming" / "Microsoft" / "Windows" / "Start Menu" / "Programs";
        fs::create_directories(temp);
        fs::create_directories(programs);
        userFolders = std::make_unique<UserFolders>(temp.wstring(), programs.wstring());
    }
    platform_ = MakePlatform(std::move(arguments));
    ClearSystem(services());
    // Noted after clearing, so leftovers do not count as existing, and before C:\dist is made, so
    // that folder counts as the test's own.
    existing = Entries();
    root = HostPathOf(services().system->TempPath()) / ("orlisto-test-" + std::to_string(std::random_device()()));
    fs::create_directories(root);
    fs::create_directories("C:\\dist");
}

TestWorld::~TestWorld()
{
    application_.reset();
    // Runs while the user's folders are still redirected, so it looks in the same Temp and
    // Programs folders that the test used.
    ClearSystem(services());
    for (const fs::path& entry : Entries())
        if (!existing.count(entry))
            RemoveTree(entry);
    RemoveTree(root);
    if (!profile_.empty()) {
        // The old folders are restored before the profile's are deleted, so the process is not
        // left pointing at folders that are gone.
        userFolders.reset();
        RemoveTree(HostPathOf("C:\\users\\" + profile_));
    }
}

void TestWorld::Restart(std::vector<std::string> arguments)
{
    application_.reset();
    // Kept and not destroyed, so references taken from services() earlier remain good.
    restarted_.push_back(std::move(platform_));
    platform_ = MakePlatform(std::move(arguments));
    view.messages.clear();
    view.gaugePositions.clear();
}

sys::Services& TestWorld::services()
{
    return platform_->services();
}

fs::path TestWorld::Host(const std::string& windowsPath) const
{
    // As the stand-in names it: without a trailing backslash.
    std::string path = windowsPath;
    // The limit of 3 keeps a drive's root whole: "C:\dist\" becomes "C:\dist", but "C:\" stays as
    // it is, because "C:" alone means the current folder of that drive.
    while (path.size() > 3 && path.back() == '\\')
        path.pop_back();
    return HostPathOf(path);
}

std::vector<fs::path> TestWorld::FilesNamedLike(const std::string& part) const
{
    std::vector<fs::path> found;
    const auto look = [&found, &part](const auto& entries) {
        for (const auto& entry : entries)
            if (Utf8Of(entry.path().filename()).find(part) != std::string::npos)
                found.push_back(entry.path());
    };
    // A folder that cannot be opened yields no entries, as ec takes the error.
    std::error_code ec;
    // The drive's root and the current folder are searched one level deep only; the trees below
    // are searched to the bottom. A file can be found twice if the current folder lies inside one
    // of the trees.
    look(fs::directory_iterator("C:\\", ec));
    look(fs::directory_iterator(fs::current_path(), ec));
    std::vector<std::string> trees = {"C:\\dist", "C:\\work", "C:\\App", "C:\\Program Files",
                                      platform_->services().system->TempPath()};
    if (const auto programs = platform_->services().system->SpecialFolder(sys::kCsidlPrograms))
        trees.push_back(*programs);
    for (const std::string& tree : trees)
        if (fs::is_directory(HostPathOf(tree), ec))
            look(fs::recursive_directory_iterator(HostPathOf(tree), ec));
    return found;
}

void TestWorld::PutDistribution(const std::string& archiveBytes, const std::string& folder) const
{
    WriteFile(folder + "\\orlinst.ilb", archiveBytes);
    // The last argument, FALSE, lets the copy replace a file that is already there.
    for (const char* name : {"UnzDll.dll", "setup.exe"})
        CopyFileW(HostPathOf(BuiltDistributionFile(name)).c_str(), Host(folder + "\\" + name).c_str(), FALSE);
}

std::optional<sys::winformats::ShellLinkData> TestWorld::ReadLink(const std::string& windowsPath) const
{
    // S_FALSE, for a thread that was already initialised, counts as success and needs its own
    // CoUninitialize. A failure, such as another threading mode, must not be balanced, so the
    // result is kept for the end.
    const HRESULT com = CoInitialize(nullptr);
    IShellLinkW* link = nullptr;
    IPersistFile* file = nullptr;
    std::optional<sys::winformats::ShellLinkData> read;
    // Each step needs the pointer from the one before, and the chain stops at the first failure.
    // The result then stays empty, and the null checks below release just what was obtained.
    if (SUCCEEDED(CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkW,
                                   reinterpret_cast<void**>(&link))) &&
        SUCCEEDED(link->QueryInterface(IID_IPersistFile, reinterpret_cast<void**>(&file))) &&
        SUCCEEDED(file->Load(Host(windowsPath).c_str(), STGM_READ))) {
        wchar_t text[4096];
        sys::winformats::ShellLinkData data;
        // Reads the shared buffer at the time of the call, so it must be called before the next
        // getter overwrites the text.
        const auto utf8 = [&text] { return util::FromWide(text); };
        // The target from the item list, which holds the name whole: Wine
        // writes the LinkInfo path in the ANSI code page only, and reads it back so.
        LPITEMIDLIST items = nullptr;
        if (SUCCEEDED(link->GetIDList(&items)) && items != nullptr && SHGetPathFromIDListW(items, text))
            data.path = utf8();
        else if (SUCCEEDED(link->GetPath(text, 4096, nullptr, SLGP_RAWPATH)))
            data.path = utf8();
        // The item list belongs to the caller; null is accepted, so a failed GetIDList needs no
        // case of its own.
        CoTaskMemFree(items);
        if (SUCCEEDED(link->GetDescription(text, 4096)))
            data.description = utf8();
        if (SUCCEEDED(link->GetArguments(text, 4096)))
            data.arguments = utf8();
        if (SUCCEEDED(link->GetWorkingDirectory(text, 4096)))
            data.workingDirectory = utf8();
        int index = 0;
        if (SUCCEEDED(link->GetIconLocation(text, 4096, &index))) {
            data.iconLocation = utf8();
            data.iconIndex = index;
        }
        // Set once the link has loaded, even if single getters failed; their fields keep their
        // defaults.
        read = data;
    }
    if (file != nullptr)
        file->Release();
    if (link != nullptr)
        link->Release();
    // Comes after the releases, since COM objects must not be used once COM is shut down for the
    // thread.
    if (SUCCEEDED(com))
        CoUninitialize();
    return read;
}
