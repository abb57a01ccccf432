// The install and the uninstall of the sample distribution over the real
// Win32 services: the registry read back value by value, the shell's .lnk
// files parsed (their targets as the shell reads them), the plug-ins' own
// registration, and the self-removal script run by the system's command
// interpreter.
#include "platform/util/WideText.h"
#include "platform/vcl/IniFiles.h"
#include "platform/view/HeadlessView.h"
#include "platform/win32/WinPlatform.h"
#include "platform/winformats/ShellLinkFile.h"
#include "shell/Unit1.h"
#include "support/Distribution.h"
#include "support/HostPath.h"
#include "support/Process.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <shlobj.h>

#include <chrono>
#include <fstream>
#include <random>
#include <sstream>
#include <thread>

namespace {

const char* const kPluginClasses[][3] = {
    {"{6F726C69-7374-6F00-0000-000000000002}", "Orlisto Filter 2", "orlfilter2.ax"},
    {"{6F726C69-7374-6F00-0000-0000000000D5}", "Orlisto WAV Destination", "wavdest.ax"},
};

const char kUninstallEntry[] = "Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Orlisto";

// A value of HKEY_CLASSES_ROOT (or another root) read with the registry
// functions themselves; nothing when the key or the value is missing or not a
// string.
std::optional<std::string> ClassesString(const std::string& key, const wchar_t* name = L"",
                                         HKEY root = HKEY_CLASSES_ROOT)
{
    HKEY handle = nullptr;
    if (RegOpenKeyExW(root, util::ToWideShown(key).c_str(), 0, KEY_QUERY_VALUE, &handle) != ERROR_SUCCESS)
        return std::nullopt;
    wchar_t data[1024];
    DWORD size = sizeof(data);
    DWORD type = 0;
    const LONG result = RegQueryValueExW(handle, name, nullptr, &type, reinterpret_cast<BYTE*>(data), &size);
    RegCloseKey(handle);
    if (result != ERROR_SUCCESS || type != REG_SZ)
        return std::nullopt;
    size /= sizeof(wchar_t);
    return util::FromWide(std::wstring_view(data, size > 0 && data[size - 1] == L'\0' ? size - 1 : size));
}

bool ClassesKeyExists(const std::string& key)
{
    HKEY handle = nullptr;
    if (RegOpenKeyExA(HKEY_CLASSES_ROOT, key.c_str(), 0, KEY_QUERY_VALUE, &handle) != ERROR_SUCCESS)
        return false;
    RegCloseKey(handle);
    return true;
}

// What COM makes of a class: S_OK when it found the server through the
// registry, loaded it and got an object from its class factory. COM unloads
// the server again when it is uninitialised.
HRESULT CreateThroughCom(const char* clsid)
{
    const std::string text = clsid;
    const std::wstring wide(text.begin(), text.end());
    CLSID id{};
    if (FAILED(CLSIDFromString(wide.c_str(), &id)))
        return E_INVALIDARG;
    const HRESULT initialised = CoInitialize(nullptr);
    IUnknown* object = nullptr;
    const HRESULT result =
        CoCreateInstance(id, nullptr, CLSCTX_INPROC_SERVER, IID_IUnknown, reinterpret_cast<void**>(&object));
    if (object != nullptr)
        object->Release();
    if (SUCCEEDED(initialised))
        CoUninitialize();
    return result;
}

std::string ReadBytes(const std::string& path)
{
    std::ifstream in(HostPathOf(path), std::ios::binary);
    std::stringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

bool Exists(const std::string& path)
{
    return GetFileAttributesW(util::ToWideShown(path).c_str()) != INVALID_FILE_ATTRIBUTES;
}

// A link's target as the shell resolves it, from the item list the shell
// writes: Wine writes the path of the LinkInfo in the ANSI code page only,
// which may lack the name's letters (Windows writes it in Unicode too).
std::string ShellLinkTarget(const std::string& linkFile)
{
    IShellLinkW* link = nullptr;
    IPersistFile* file = nullptr;
    wchar_t path[4096] = L"";
    const HRESULT com = CoInitialize(nullptr);
    if (SUCCEEDED(CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkW,
                                   reinterpret_cast<void**>(&link))) &&
        SUCCEEDED(link->QueryInterface(IID_IPersistFile, reinterpret_cast<void**>(&file))) &&
        SUCCEEDED(file->Load(util::ToWideShown(linkFile).c_str(), STGM_READ))) {
        LPITEMIDLIST items = nullptr;
        if (FAILED(link->GetIDList(&items)) || items == nullptr || !SHGetPathFromIDListW(items, path))
            link->GetPath(path, 4096, nullptr, SLGP_RAWPATH);
        CoTaskMemFree(items);
    }
    if (file != nullptr)
        file->Release();
    if (link != nullptr)
        link->Release();
    if (SUCCEEDED(com))
        CoUninitialize();
    return util::FromWide(path);
}

std::string WindowsTemp()
{
    char windows[MAX_PATH];
    GetWindowsDirectoryA(windows, MAX_PATH);
    return std::string(windows) + "\\Temp\\";
}

// What the self-removal leaves: the program's own folders ("orlinst-" and a
// number) in the Windows temp folder and in the user's.
std::vector<std::string> SelfRemovalLeftovers()
{
    char userTemp[MAX_PATH];
    GetTempPathA(MAX_PATH, userTemp);
    std::vector<std::string> left;
    for (const std::string& temp : {WindowsTemp(), std::string(userTemp)}) {
        WIN32_FIND_DATAA found{};
        HANDLE search = FindFirstFileA((temp + "orlinst-*").c_str(), &found);
        for (bool more = search != INVALID_HANDLE_VALUE; more; more = FindNextFileA(search, &found))
            left.push_back(temp + found.cFileName);
        if (search != INVALID_HANDLE_VALUE)
            FindClose(search);
    }
    return left;
}

// Scripts of the names of the programs the self-removal script starts, put
// where any user could put them: each leaves a mark should it ever run.
struct PlantedScripts {
    std::vector<std::string> planted;
    std::string mark = WindowsTemp() + "planted-script-ran.txt";
    explicit PlantedScripts(const std::vector<std::string>& folders)
    {
        for (const std::string& folder : folders)
            for (const char* name : {"ping.bat", "cmd.bat", "ping.cmd"}) {
                const std::string path = folder + name;
                std::ofstream(path, std::ios::binary) << "@echo ran > \"" << mark << "\"\r\n";
                planted.push_back(path);
            }
    }
    ~PlantedScripts()
    {
        for (const std::string& path : planted)
            DeleteFileA(path.c_str());
        DeleteFileA(mark.c_str());
    }
};

// The interpreter's setting that turns delayed expansion on for every
// script, on while it lives.
class DelayedExpansionOn {
public:
    DelayedExpansionOn()
    {
        RegCreateKeyExA(HKEY_CURRENT_USER, kKey, 0, nullptr, 0, KEY_SET_VALUE, nullptr, &key_, nullptr);
        const DWORD on = 1;
        RegSetValueExA(key_, "DelayedExpansion", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&on), sizeof on);
    }
    ~DelayedExpansionOn()
    {
        RegDeleteValueA(key_, "DelayedExpansion");
        RegCloseKey(key_);
    }

private:
    static constexpr const char* kKey = "Software\\Microsoft\\Command Processor";
    HKEY key_ = nullptr;
};

// One start of the setup program as its entry makes it, without the loop.
struct ProgramStart {
    explicit ProgramStart(std::vector<std::string> arguments) : platform(std::move(arguments))
    {
        application = std::make_unique<TApplication>(platform.services(), view);
        application->Title = "Orlisto";
        form = Form1 = application->CreateForm<TForm1>();
        form->ApplyCommandLine(ParamStr(*application, 1));
        form->Show();
    }
    ~ProgramStart() { Form1 = nullptr; }
    sys::win32::WinPlatform platform;
    HeadlessView view;
    std::unique_ptr<TApplication> application;
    TForm1* form = nullptr;
};

class RoundTrip : public ::testing::Test {
protected:
    void SetUp() override
    {
        const std::string tag = std::to_string(std::random_device()() % 1000000);
        char temp[MAX_PATH];
        GetTempPathA(MAX_PATH, temp);
        dist = std::string(temp) + "orlisto dist " + tag + "\\";
        ASSERT_TRUE(CreateDirectoryA(dist.c_str(), nullptr));
        for (const char* name : {"setup.exe", "orlinst.ilb", "UnzDll.dll"})
            ASSERT_TRUE(CopyFileA(BuiltDistributionFile(name).c_str(), (dist + name).c_str(), FALSE)) << name;
    }

    void TearDown() override
    {
        for (const char* name : {"setup.exe", "orlinst.ilb", "UnzDll.dll"})
            DeleteFileA((dist + name).c_str());
        RemoveDirectoryA(dist.c_str());
    }

    // The sample installed into the destination; the start-menu folder it used.
    void Install(const std::string& destination, std::string& startMenu)
    {
        ProgramStart install({dist + "setup.exe"});
        TForm1& form = *install.form;
        ASSERT_FALSE(form.StopFlag);
        for (int i = 0; i < 4; ++i)
            form.Btn1->Click();
        form.DPath->SetText(destination);
        form.Btn1->Click();
        ASSERT_EQ(form.PageNumber, 5);
        form.Btn1->Click();
        ASSERT_EQ(form.PageNumber, 7) << (install.view.messages.empty() ? "" : install.view.messages[0].text);
        EXPECT_TRUE(install.view.messages.empty());
        startMenu = form.StartMenuFolder;
        form.Close();
    }

    // The install and the uninstall into one destination, the uninstall
    // started as its Start-menu shortcut starts it: with the installation
    // directory as its current folder.
    void InstallAndUninstall(const std::string& destination);

    std::string dist;
};

// Folder names the interpreter reads its own way: percent signs, letters in
// and outside its code page (the euro sign and the Polish and Cyrillic
// letters go in by their short names), and what delayed expansion, turned
// on by the interpreter's setting, would take.
TEST_F(RoundTrip, InstallsRegistersAndRemovesEverything)
{
    const DelayedExpansionOn delayedExpansion;
    const std::string tag = std::to_string(std::random_device()() % 1000000);
    for (const char* name : {"Orlisto ", "100% tries%x ", "a%tries%b%%c ", "Orl\u00E9 ", "Orlisto \u20AC ",
                             "Orlisto (x86) & Co ^ !x! ", "Za\u017C\u00F3\u0142\u0107 \u041F\u0440\u043E\u0433 "}) {
        const std::string destination = "C:\\Program Files\\" + std::string(name) + tag;
        SCOPED_TRACE(destination);
        InstallAndUninstall(destination);
    }
}

void RoundTrip::InstallAndUninstall(const std::string& destination)
{
    std::string startMenu;
    ASSERT_NO_FATAL_FAILURE(Install(destination, startMenu));

    // The association, value by value.
    const auto association = ProjectFileAssociation(destination + "\\orlisto.exe");
    for (const auto& [key, value] : association)
        EXPECT_EQ(ClassesString(key), value) << key;

    // The plug-ins registered themselves as in-process servers.
    for (const auto& [clsid, name, file] : kPluginClasses) {
        const std::string key = std::string("CLSID\\") + clsid;
        EXPECT_EQ(ClassesString(key), name);
        EXPECT_EQ(ClassesString(key + "\\InprocServer32"), destination + "\\plugin\\" + file);
        EXPECT_EQ(ClassesString(key + "\\InprocServer32", L"ThreadingModel"), "Both");
        EXPECT_EQ(CreateThroughCom(clsid), S_OK) << name;
    }

    // Five links that the shell wrote, parsed from their bytes.
    const char* const links[][3] = {{"Orlisto", "orlisto.exe", ""},
                                    {"Help", "orlisto.chm", ""},
                                    {"Release notes", "release.txt", ""},
                                    {"Readme", "readme.txt", ""},
                                    {"Uninstall", "setup.exe", "/u"}};
    for (const auto& [name, target, arguments] : links) {
        const auto link = sys::winformats::ReadShellLink(ReadBytes(startMenu + name + ".LNK"));
        ASSERT_TRUE(link) << name;
        EXPECT_EQ(ShellLinkTarget(startMenu + name + ".LNK"), destination + "\\" + target) << name;
        EXPECT_EQ(link->description, name);
        EXPECT_EQ(link->arguments, arguments) << name;
        EXPECT_EQ(link->iconLocation, destination + "\\" + target) << name;
        EXPECT_EQ(link->iconIndex, 0);
        EXPECT_EQ(link->workingDirectory, destination + "\\") << name;
    }
    sys::win32::WinFileSystem files;
    EXPECT_EQ(TIniFile(files, destination + "\\orlisto.cfg").ReadString("Common", "Install", ""), destination + "\\");
    // Listed with the installed programs.
    EXPECT_EQ(ClassesString(kUninstallEntry, L"DisplayName", HKEY_LOCAL_MACHINE), "Orlisto");
    EXPECT_EQ(ClassesString(kUninstallEntry, L"UninstallString", HKEY_LOCAL_MACHINE),
              "\"" + destination + "\\setup.exe\" /u");

    // The uninstall from the installed copy, as its shortcut starts it, with
    // scripts named like the programs its script starts in the Windows temp
    // folder, which any user can write, and in the folder it starts in.
    const PlantedScripts planted({WindowsTemp(), destination + "\\"});
    const std::vector<std::string> leftBefore = SelfRemovalLeftovers();
    const std::filesystem::path testFolder = std::filesystem::current_path();
    std::filesystem::current_path(HostPathOf(destination + "\\"));
    {
        ProgramStart uninstall({destination + "\\setup.exe", "/u"});
        TForm1& form = *uninstall.form;
        ASSERT_EQ(form.PageNumber, 8);
        form.Btn1->Click();
        EXPECT_TRUE(uninstall.view.messages.empty());
        EXPECT_FALSE(form.SelfRemovalScriptPath.empty());
    }
    std::filesystem::current_path(testFolder);
    for (const auto& [key, value] : association)
        EXPECT_FALSE(ClassesKeyExists(key)) << key;
    for (const auto& [clsid, name, file] : kPluginClasses) {
        EXPECT_FALSE(ClassesKeyExists(std::string("CLSID\\") + clsid)) << name;
        EXPECT_EQ(CreateThroughCom(clsid), REGDB_E_CLASSNOTREG) << name;
    }
    EXPECT_FALSE(Exists(startMenu));
    EXPECT_FALSE(ClassesString(kUninstallEntry, L"DisplayName", HKEY_LOCAL_MACHINE));

    // The command interpreter deletes setup.exe, the folder, the script and
    // the script's folder.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while ((Exists(destination + "\\setup.exe") || SelfRemovalLeftovers() != leftBefore) &&
           std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
    EXPECT_FALSE(Exists(destination + "\\setup.exe"));
    EXPECT_EQ(SelfRemovalLeftovers(), leftBefore);
    EXPECT_FALSE(Exists(planted.mark));
}

TEST_F(RoundTrip, UninstallWaitsUntilOrlistoIsClosed)
{
    const std::string destination =
        "C:\\Program Files\\Orlisto " + std::to_string(std::random_device()() % 1000000);
    std::string startMenu;
    ASSERT_NO_FATAL_FAILURE(Install(destination, startMenu));
    const auto association = ProjectFileAssociation(destination + "\\orlisto.exe");
    // Orlisto started, held before its window: the tests run without a display.
    auto orlisto = std::make_unique<Process>(destination + "\\orlisto.exe", std::vector<std::string>{},
                                             std::map<std::string, std::string>{}, "", Process::Start::Held);

    ProgramStart uninstall({destination + "\\setup.exe", "/u"});
    TForm1& form = *uninstall.form;
    form.Btn1->Click();
    EXPECT_EQ(uninstall.view.messages,
              (std::vector<HeadlessView::Message>{
                  {MessageKind::Information, "Orlisto - setup",
                   "Orlisto is running. Please close Orlisto, then click Uninstall again."}}));
    EXPECT_FALSE(form.Closed());
    EXPECT_EQ(form.PageNumber, 8);
    EXPECT_TRUE(form.Btn1->Visible());
    EXPECT_TRUE(form.SelfRemovalScriptPath.empty());
    for (const char* name : {"orlisto.exe", "orlisto.cfg", "UnzDll.dll", "plugin\\orlfilter2.ax", "readme.txt"})
        EXPECT_TRUE(Exists(destination + "\\" + name)) << name;
    EXPECT_TRUE(Exists(startMenu + "Uninstall.lnk"));
    for (const auto& [key, value] : association)
        EXPECT_EQ(ClassesString(key), value) << key;
    for (const auto& [clsid, name, file] : kPluginClasses)
        EXPECT_TRUE(ClassesKeyExists(std::string("CLSID\\") + clsid)) << name;

    // Orlisto closed (and its program let go by the system), the same page's
    // button uninstalls.
    orlisto.reset();
    for (int i = 0; i < 100 && uninstall.platform.services().files->InUse(destination + "\\orlisto.exe"); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    uninstall.view.messages.clear();
    form.Btn1->Click();
    EXPECT_TRUE(uninstall.view.messages.empty());
    EXPECT_TRUE(form.Closed());
    EXPECT_FALSE(form.SelfRemovalScriptPath.empty());
    EXPECT_FALSE(ClassesKeyExists(".orl"));
    EXPECT_FALSE(Exists(startMenu));
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (Exists(destination) && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
    EXPECT_FALSE(Exists(destination));
}

// A plug-in another program holds open cannot be deleted now: the uninstall
// names it, the system deletes it when it next starts (MoveFileEx's list in
// the registry), and everything else goes at once.
TEST_F(RoundTrip, AFileInUseIsNamedAndDeletedWhenWindowsNextStarts)
{
    const std::string destination = "C:\\Program Files\\Orlisto " + std::to_string(std::random_device()() % 1000000);
    std::string startMenu;
    ASSERT_NO_FATAL_FAILURE(Install(destination, startMenu));
    const std::string plugin = destination + "\\plugin\\wavdest.ax";
    {
        const FileHeldOpen held(plugin);
        ProgramStart uninstall({destination + "\\setup.exe", "/u"});
        uninstall.form->Btn1->Click();
        EXPECT_TRUE(uninstall.form->Closed());
        ASSERT_EQ(uninstall.view.messages.size(), 1u);
        EXPECT_NE(uninstall.view.messages[0].text.find("\n" + plugin + "\n"), std::string::npos);
        EXPECT_NE(uninstall.view.messages[0].text.find("Please restart Windows"), std::string::npos);
    }
    HKEY key = nullptr;
    ASSERT_EQ(RegOpenKeyExA(HKEY_LOCAL_MACHINE, "SYSTEM\\CurrentControlSet\\Control\\Session Manager", 0,
                            KEY_QUERY_VALUE | KEY_SET_VALUE, &key),
              ERROR_SUCCESS);
    char pending[8192];
    DWORD size = sizeof pending;
    ASSERT_EQ(
        RegQueryValueExA(key, "PendingFileRenameOperations", nullptr, nullptr, reinterpret_cast<BYTE*>(pending), &size),
        ERROR_SUCCESS);
    RegDeleteValueA(key, "PendingFileRenameOperations");
    RegCloseKey(key);
    const std::string listed(pending, size);
    EXPECT_NE(listed.find("\\??\\" + plugin + std::string(2, '\0')), std::string::npos);
    for (const auto& [clsid, name, file] : kPluginClasses)
        EXPECT_FALSE(ClassesKeyExists(std::string("CLSID\\") + clsid)) << name;
    EXPECT_FALSE(ClassesKeyExists(".orl"));
    EXPECT_FALSE(ClassesString(kUninstallEntry, L"DisplayName", HKEY_LOCAL_MACHINE));
    EXPECT_FALSE(Exists(startMenu));
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (Exists(destination + "\\setup.exe") && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
    EXPECT_TRUE(Exists(plugin));
    EXPECT_FALSE(Exists(destination + "\\orlisto.exe"));
    EXPECT_FALSE(Exists(destination + "\\setup.exe"));
    // What the next start of Windows would do.
    DeleteFileA(plugin.c_str());
    RemoveDirectoryA((destination + "\\plugin").c_str());
    RemoveDirectoryA(destination.c_str());
}

}  // namespace
