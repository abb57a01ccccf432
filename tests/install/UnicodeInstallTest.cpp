// Names in every script, where a name stands: the destination typed, the
// folder the setup program runs from, the user's profile with its Temp and
// Start-menu folders. The install lands in exactly that folder, its
// shortcuts, registry values and record name it, and the uninstall from the
// installed copy, with its self-removal script, leaves nothing of it.
#include "install/InstallFixture.h"
#include "install/PrivateFolder.h"

#include "platform/util/Utf8.h"
#include "platform/vcl/IniFiles.h"
#include "platform/vcl/SysUtils.h"
#include "support/HostPath.h"
#include "uninstall/SelfRemovalScript.h"

#include <chrono>
#include <set>
#include <thread>

namespace {

namespace fs = std::filesystem;

struct Name {
    const char* label;
    const char* folder;  // below C:\, one level or more
};

const Name kNames[] = {
    {"Polish", "Za\u017C\u00F3\u0142\u0107 g\u0119\u015Bl\u0105 ja\u017A\u0144"},
    {"PolishDeeper", "\u0141ukasz\\Zaj\u0119cia\\\u017B\u00F3\u0142w"},
    {"Cyrillic", "\u041F\u0440\u043E\u0433\u0440\u0430\u043C\u043C\u044B"},
    {"Greek", "\u03A0\u03C1\u03BF\u03B3\u03C1\u03AC\u03BC\u03BC\u03B1\u03C4\u03B1"},
    {"Japanese", "\u30A2\u30D7\u30EA \u52D5\u753B"},
    {"BeyondTheBasicPlane", "Orlisto \U0001F3AC"},
    {"CombiningAccent", "Orle\u0301tude"},  // e and a combining acute: two characters, not é
};

enum class Place { Destination, ProgramFolder, Profile };

struct Case {
    Name name;
    Place place;
};

std::vector<Case> Cases()
{
    std::vector<Case> cases;
    for (const Name& name : kNames)
        for (const Place place : {Place::Destination, Place::ProgramFolder, Place::Profile})
            if (place != Place::Profile || std::string(name.folder).find('\\') == std::string::npos)
                cases.push_back({name, place});
    return cases;
}

std::string CaseName(const testing::TestParamInfo<Case>& info)
{
    const char* places[] = {"Destination", "ProgramFolder", "Profile"};
    return std::string(info.param.name.label) + "In" + places[static_cast<int>(info.param.place)];
}

// The names of a folder's entries, as the host spells them.
std::set<std::string> EntryNames(const fs::path& folder)
{
    std::set<std::string> names;
    std::error_code ec;
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec))
        names.insert(Utf8Of(it->path().filename()));
    return names;
}

class UnicodeNames : public testing::TestWithParam<Case> {
protected:
    std::string Folder() const { return std::string("C:\\") + GetParam().name.folder; }
    std::string ProgramFolder() const
    {
        return GetParam().place == Place::ProgramFolder ? Folder() + "\\setup" : "C:\\dist";
    }
    std::string Destination() const
    {
        return GetParam().place == Place::Destination ? Folder() : "C:\\Program Files\\Orlisto";
    }
    std::string Profile() const { return GetParam().place == Place::Profile ? GetParam().name.folder : ""; }
};

TEST_P(UnicodeNames, InstallLandsThereAndUninstallLeavesNothing)
{
    TestWorld world({ProgramFolder() + "\\setup.exe"}, Profile());
    sys::FileSystem& files = *world.services().files;
    sys::Registry& registry = *world.services().registry;
    const std::string destination = Destination();
    const fs::path top = world.Host("C:\\");
    const std::set<std::string> topBefore = EntryNames(top);
    // The folders above the destination are the user's, there before; the
    // install makes its last level.
    fs::create_directories(world.Host(ExtractFileDir(destination)));
    if (GetParam().place == Place::ProgramFolder)
        fs::create_directories(world.Host(ProgramFolder()));
    world.PutSampleDistribution(ProgramFolder());

    TForm1* form = world.Start();
    ASSERT_FALSE(form->StopFlag) << (world.MessageTexts().empty() ? "" : world.MessageTexts()[0]);
    for (int i = 0; i < 4; ++i)
        form->Btn1->Click();
    form->DPath->SetText(destination);
    form->Btn1->Click();
    form->Btn1->Click();
    ASSERT_EQ(form->PageNumber, 7) << (world.MessageTexts().empty() ? "" : world.MessageTexts()[0]);
    const std::string startMenu = form->StartMenuFolder;
    const std::string workFolder = form->WorkFolder;
    if (GetParam().place == Place::Profile) {
        EXPECT_EQ(startMenu.find(std::string("C:\\users\\") + GetParam().name.folder + "\\"), 0u) << startMenu;
        // The work folder is in the profile's temp folder, unless the program
        // runs with administrator rights, which keep it in the Windows one.
        EXPECT_EQ(workFolder.find(WorkFoldersParent(world.services())), 0u) << workFolder;
        if (!world.services().system->RunsElevated())
            EXPECT_EQ(workFolder.find(std::string("C:\\users\\") + GetParam().name.folder + "\\"), 0u) << workFolder;
    }
    form->LMDMMButton2->Click();

    // Exactly that folder: its first level is the one new entry of C:\, spelt
    // as typed, and the product is in it.
    std::set<std::string> topAfter = EntryNames(top);
    for (const std::string& name : topBefore)
        topAfter.erase(name);
    if (GetParam().place == Place::Destination || GetParam().place == Place::ProgramFolder) {
        const std::string first =
            std::string(GetParam().name.folder).substr(0, std::string(GetParam().name.folder).find('\\'));
        EXPECT_EQ(topAfter, (std::set<std::string>{first}));
    }
    for (const char* file : {"orlisto.exe", "setup.exe", "orlinst.ilb", "UnzDll.dll", "plugin\\orlfilter2.ax"})
        EXPECT_TRUE(files.FileExists(destination + "\\" + file)) << file;

    // The shortcuts name it, and read back so.
    const auto uninstallLink = world.ReadLink(startMenu + "Uninstall.LNK");
    ASSERT_TRUE(uninstallLink);
    EXPECT_EQ(uninstallLink->path, destination + "\\setup.exe");
    EXPECT_EQ(uninstallLink->arguments, "/u");
    EXPECT_EQ(uninstallLink->workingDirectory, destination + "\\");
    const auto programLink = world.ReadLink(startMenu + "Orlisto.LNK");
    ASSERT_TRUE(programLink);
    EXPECT_EQ(programLink->path, destination + "\\orlisto.exe");
    EXPECT_EQ(programLink->iconLocation, destination + "\\orlisto.exe");

    // So do the registry's values and the record.
    for (const auto& [key, value] : ProjectFileAssociation(destination + "\\orlisto.exe")) {
        const auto read = registry.ReadValue(sys::RootKey::ClassesRoot, key, "");
        EXPECT_EQ(read ? read->data : "(none)", value) << key;
    }
    const auto server = registry.ReadValue(sys::RootKey::ClassesRoot,
                                           "CLSID\\{6F726C69-7374-6F00-0000-000000000002}\\InprocServer32", "");
    // The plug-in names its own file (on the stand-in by its host path).
    ASSERT_TRUE(server);
    EXPECT_EQ(HostPathOf(server->data), world.Host(destination + "\\plugin\\orlfilter2.ax"));
    const auto uninstallString = registry.ReadValue(sys::RootKey::LocalMachine, kUninstallEntry, "UninstallString");
    EXPECT_EQ(uninstallString ? uninstallString->data : "(none)", "\"" + destination + "\\setup.exe\" /u");
    EXPECT_EQ(TIniFile(files, destination + "\\orlisto.cfg").ReadString("Common", "Install", ""), destination + "\\");

    // The uninstall from the installed copy, as its shortcut starts it: in
    // the installation directory as its current folder.
    world.Restart({destination + "\\setup.exe", "/u"});
    form = world.Start();
    ASSERT_EQ(form->PageNumber, 8);
    fs::current_path(world.Host(destination));
    form->Btn1->Click();
    EXPECT_TRUE(world.view.messages.empty()) << world.MessageTexts()[0];
    EXPECT_FALSE(form->SelfRemovalScriptPath.empty());
    // The script ends by removing its own folder: done then, within a minute.
    const fs::path scriptFolder = world.Host(ExtractFileDir(form->SelfRemovalScriptPath));
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while ((fs::exists(scriptFolder) || fs::exists(world.Host(destination))) &&
           std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_FALSE(files.Exists(destination));
    EXPECT_FALSE(files.Exists(startMenu));
    EXPECT_FALSE(files.Exists(workFolder));
    for (const auto& [key, value] : InstallKeys(registry))
        EXPECT_FALSE(value) << key;
}

INSTANTIATE_TEST_SUITE_P(Scripts, UnicodeNames, testing::ValuesIn(Cases()), CaseName);

}  // namespace
