/*
 * Installs a sample distribution into a throwaway Windows-like world, runs the installed copy with
 * "/u", and compares the host's file tree and the registry with what stood before. A helper walks
 * the setup pages and leaves the form on the uninstall page, a test then alters files or services,
 * clicks the button and checks what is left. Deletion has two stages: the click removes files and
 * registrations at once, while a detached script deletes setup.exe, its folder and itself later.
 * Tests that look at the final state must therefore wait for the script first. Further tests check
 * the script's text and run it alone, and the last one drives the built program as a separate
 * process.
 */
#include "install/InstallFixture.h"

#include "platform/posix/PosixFileSystem.h"
#include "platform/posix/PosixSystem.h"
#include "platform/posix/ScriptRunner.h"
#include "platform/vcl/FindFiles.h"
#include "platform/vcl/IniFiles.h"
#include "support/Forwarding.h"
#include "support/Process.h"
#include "uninstall/SelfRemovalScript.h"

#include <chrono>
#include <set>
#include <thread>

namespace {

namespace fs = std::filesystem;

// Every file and folder of the world but the system's own (the registry's
// file, the command interpreter and the setup programs' lock), by host path.
std::set<std::string> Snapshot(const TestWorld& world)
{
    // Holds names only, so a file whose contents changed leaves the set equal. Where contents
    // matter, a test reads the file as well.
    std::set<std::string> paths;
    for (const auto& entry : fs::recursive_directory_iterator(world.root))
        if (entry.path().filename() != "system.reg" && entry.path().filename() != "cmd.exe" &&
            entry.path().filename() != "setup.lock")
            paths.insert(entry.path().lexically_relative(world.root).string());
    return paths;
}

// Kept apart from the gtest fixture so that table-driven tests can build a fresh world for each
// case inside one test body.
struct Uninstaller : Installer {
    std::set<std::string> before;

    // Installs the sample, then starts the installed copy as its Uninstall
    // shortcut does and stands on the uninstall page.
    void InstallThenStartUninstall()
    {
        world.PutSampleDistribution();
        // Taken after the distribution is in place and before anything is installed: the files
        // under C:\dist belong to the baseline and must survive the uninstall. Tests that want
        // another folder set destination before calling this, since both the walk and the restart
        // use it.
        before = Snapshot(world);
        WalkToReadyPage();
        form->Btn1->Click();
        ASSERT_EQ(form->PageNumber, 7);
        form->LMDMMButton2->Click();
        StartInstalledCopy();
    }
    void StartInstalledCopy()
    {
        // The installed copy is started by its full path, because the uninstall compares the
        // folder it runs from with the one in its record. The form of the earlier run is replaced
        // by that of the new one.
        world.Restart({destination + "\\setup.exe", "/u"});
        form = world.Start();
        ASSERT_FALSE(form->StopFlag);
        ASSERT_EQ(form->PageNumber, 8);
    }
    // Waits for the detached script to have removed itself and its folder.
    void AwaitSelfRemoval() const
    {
        // An empty path means that no script was started, so there would be nothing to wait for.
        ASSERT_FALSE(form->SelfRemovalScriptPath.empty());
        const fs::path script = world.Host(form->SelfRemovalScriptPath);
        // Waits at most 300 times 100 ms, about 30 seconds. The folder is watched rather than the
        // script because the script deletes its own file first and its folder about two seconds
        // later.
        for (int i = 0; i < 300 && fs::exists(script.parent_path()); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        EXPECT_FALSE(fs::exists(script));
    }
};

// Gives TEST_F the helper's members directly, with a new world for each test.
struct Uninstall : ::testing::Test, Uninstaller {};

TEST_F(Uninstall, RoundTripLeavesTheWorldAsItWas)
{
    destination = "C:\\Program Files\\Orlisto Video";
    InstallThenStartUninstall();
    form->Btn1->Click();
    EXPECT_TRUE(form->Closed());
    EXPECT_FALSE(form->Btn1->Visible());
    EXPECT_TRUE(world.view.messages.empty());
    // The form closes while setup.exe is still on disk. Without this wait the snapshot below would
    // race with the script and could still find the program and its folder.
    AwaitSelfRemoval();

    EXPECT_EQ(Snapshot(world), before);
    // The snapshot leaves out the registry's file, so the keys have to be looked up one by one.
    for (const char* key : {".orl", "Orlisto.Project", "CLSID\\{6F726C69-7374-6F00-0000-000000000002}",
                            "CLSID\\{6F726C69-7374-6F00-0000-0000000000D5}"})
        EXPECT_FALSE(world.services().registry->OpenKey(sys::RootKey::ClassesRoot, key, false,
                                                        sys::RegAccess::Read))
            << key;
    EXPECT_FALSE(world.services().registry->OpenKey(sys::RootKey::LocalMachine, kUninstallEntry, false,
                                                    sys::RegAccess::Read));
}

TEST_F(Uninstall, WhileOrlistoRunsNothingIsRemovedUntilItIsClosed)
{
    InstallThenStartUninstall();
    // The stand-in keeps no mark of a program on its files; the host needs one to start it.
    const fs::path program = world.Host(destination + "\\orlisto.exe");
    fs::permissions(program, fs::perms::owner_exec, fs::perm_options::add);
    auto orlisto = std::make_unique<Process>(program);
    // Files and plug-in registration are recorded before the click, to show that a refused
    // uninstall stops before its first change and not halfway through.
    const std::set<std::string> standing = Snapshot(world);
    const auto registration = world.services().registry->ReadValue(
        sys::RootKey::ClassesRoot, "CLSID\\{6F726C69-7374-6F00-0000-000000000002}\\InprocServer32", "");

    form->Btn1->Click();
    EXPECT_EQ(world.view.messages,
              (std::vector<HeadlessView::Message>{
                  {MessageKind::Information, "Orlisto - setup",
                   "Orlisto is running. Please close Orlisto, then click Uninstall again."}}));
    EXPECT_FALSE(form->Closed());
    EXPECT_EQ(form->PageNumber, 8);
    EXPECT_TRUE(form->MPanel8->Visible());
    EXPECT_TRUE(form->Btn1->Visible());
    EXPECT_EQ(Snapshot(world), standing);
    // Two missing values would also compare equal, so the registration must be known to have
    // existed before the comparison means anything.
    ASSERT_TRUE(registration);
    EXPECT_EQ(world.services().registry->ReadValue(
                  sys::RootKey::ClassesRoot, "CLSID\\{6F726C69-7374-6F00-0000-000000000002}\\InprocServer32", ""),
              registration);
    EXPECT_TRUE(ClassesValue(".orl"));

    // Closed, Orlisto is uninstalled by the same page's button.
    orlisto.reset();
    // Drops the message of the refused attempt, so that the check for no messages below speaks of
    // the second click alone.
    world.view.messages.clear();
    form->Btn1->Click();
    EXPECT_TRUE(form->Closed());
    EXPECT_TRUE(world.view.messages.empty());
    AwaitSelfRemoval();
    EXPECT_FALSE(files.Exists(destination));
    EXPECT_FALSE(ClassesValue(".orl"));
}

TEST_F(Uninstall, UserFilesKeepTheirFoldersAndTheInstallationDirectory)
{
    InstallThenStartUninstall();
    // A file the install did not bring keeps its folder, and that folder keeps the installation
    // directory above it.
    world.WriteFile(destination + "\\projects\\my film.orl", "mine");
    // Kept aside by an install that could not delete them: the product's, so they go too.
    world.WriteFile(destination + "\\plugin\\wavdest.ax.orlisto-kept", "earlier plug-in");
    world.WriteFile(destination + "\\orlisto.exe.orlisto-kept2", "earlier program");
    files.SetAttributes(destination + "\\orlisto.exe.orlisto-kept2", sys::kAttrReadOnly);
    // The suffix alone does not make a file the product's: the name before it must be one of the
    // product's too. So orlisto.exe.orlisto-kept2 goes, and my film.orl.orlisto-kept stays.
    world.WriteFile(destination + "\\projects\\my film.orl.orlisto-kept", "mine too");
    files.SetAttributes(destination + "\\orlisto.exe", sys::kAttrReadOnly | sys::kAttrHidden);
    files.SetAttributes(destination + "\\readme.txt", sys::kAttrReadOnly);
    // The script's plain del refuses a read-only file, so the attribute must be cleared before the
    // script runs. Otherwise it would use up its tries and setup.exe would appear in the list of
    // leftovers below.
    files.SetAttributes(destination + "\\setup.exe", sys::kAttrReadOnly);
    form->Btn1->Click();
    AwaitSelfRemoval();

    EXPECT_EQ(world.ReadFile(destination + "\\projects\\my film.orl"), "mine");
    std::set<std::string> left;
    for (const auto& entry : fs::recursive_directory_iterator(world.Host(destination)))
        left.insert(entry.path().lexically_relative(world.Host(destination)).string());
    // A folder is listed as an entry of its own, so this also shows that every other folder of the
    // installation is gone.
    EXPECT_EQ(left, (std::set<std::string>{"projects", "projects/my film.orl", "projects/my film.orl.orlisto-kept"}));
    EXPECT_FALSE(files.Exists(form->StartMenuFolder));
}

// A plug-in another program holds open cannot be deleted now: the uninstall
// says which file, and Windows deletes it, and then its folders, when it next
// starts. Everything else goes as always.
TEST_F(Uninstall, AFileInUseIsNamedAndDeletedWhenWindowsNextStarts)
{
    InstallThenStartUninstall();
    const std::string plugin = destination + "\\plugin\\wavdest.ax";
    {
        // Held until the script has finished, so the plug-in is in use during both stages of the
        // removal. The script's rmdir then fails on the folder, which is not empty, and leaves it
        // for the restart.
        const FileHeldOpen held(world.Host(plugin));
        form->Btn1->Click();
        EXPECT_TRUE(form->Closed());
        EXPECT_EQ(world.view.messages,
                  (std::vector<HeadlessView::Message>{
                      {MessageKind::Information, "Orlisto - setup",
                       "These files are in use by another program and could not be removed now:\n" + plugin +
                           "\nWindows removes them when it next starts. Please restart Windows to finish the "
                           "uninstall."}}));
        AwaitSelfRemoval();
    }
    const auto pending = world.services().registry->ReadValue(sys::RootKey::LocalMachine,
                                                              "SYSTEM\\CurrentControlSet\\Control\\Session Manager",
                                                              "PendingFileRenameOperations");
    ASSERT_TRUE(pending);
    EXPECT_EQ(pending->type, sys::kRegMultiSz);
    // Windows reads this value as pairs of strings, a source and a target, and an empty target
    // means delete. Each path is therefore followed by two NULs. The order matters: the file comes
    // first, then its folder, then the folder above, as a folder can only be removed once it is
    // empty. The NULs are added as characters because a string literal would end at the first one.
    const std::string expected = std::string("\\??\\") + plugin + '\0' + '\0' + "\\??\\" + destination + "\\plugin" +
                                 '\0' + '\0' + "\\??\\" + destination + '\0' + '\0';
    EXPECT_EQ(pending->data, expected);
    std::set<std::string> left;
    for (const auto& entry : fs::recursive_directory_iterator(world.Host(destination)))
        left.insert(entry.path().lexically_relative(world.Host(destination)).string());
    // setup.exe is missing from both this list and the pending one: the script could delete it in
    // the ordinary way.
    EXPECT_EQ(left, (std::set<std::string>{"plugin", "plugin/wavdest.ax"}));
    EXPECT_FALSE(files.Exists(form->StartMenuFolder));
    EXPECT_FALSE(
        world.services().registry->OpenKey(sys::RootKey::LocalMachine, kUninstallEntry, false, sys::RegAccess::Read));
    EXPECT_FALSE(ClassesValue(".orl"));
}

// Only the install's own shortcuts go, hidden or read-only as they may be:
// the folder may hold what the user put there, or lead elsewhere.
TEST_F(Uninstall, StartMenuFolderLosesTheShortcutsAndKeepsWhatElseStandsThere)
{
    InstallThenStartUninstall();
    ASSERT_TRUE(files.MakeDir(form->StartMenuFolder + "More"));
    world.WriteFile(form->StartMenuFolder + "Mine.LNK", "link");
    files.SetAttributes(form->StartMenuFolder + "Readme.LNK", sys::kAttrHidden | sys::kAttrReadOnly);
    form->Btn1->Click();
    std::set<std::string> left;
    // The pattern *.* also matches names without a dot, as on Windows, so the folder "More" is
    // found. The check need not wait for the script, as the shortcuts go during the click.
    for (const auto& file : files.List(form->StartMenuFolder + "*.*"))
        left.insert(file.name);
    EXPECT_EQ(left, (std::set<std::string>{"More", "Mine.LNK"}));
    AwaitSelfRemoval();
}

TEST_F(Uninstall, WithoutAUsableRecordNothingIsRemoved)
{
    // Each case gets an uninstaller that is ready on the uninstall page and spoils the record in
    // its own way before the button is clicked.
    const std::pair<const char*, std::function<void(Uninstaller&)>> cases[] = {
        {"second uninstall",
         [](Uninstaller& t) {
             // Here the first uninstall really runs. The folder is then made again from three
             // files of the distribution without orlisto.cfg, so the second run finds no record at
             // all.
             t.form->Btn1->Click();
             t.AwaitSelfRemoval();
             // The user still has a copy of the setup program there.
             ASSERT_TRUE(t.files.MakeDir(t.destination));
             for (const char* name : {"setup.exe", "orlinst.ilb", "UnzDll.dll"})
                 ASSERT_TRUE(t.files.Copy(std::string("C:\\dist\\") + name, t.destination + "\\" + name));
             t.StartInstalledCopy();
         }},
        {"empty value",
         [](Uninstaller& t) {
             TIniFile(t.files, t.destination + "\\orlisto.cfg").WriteString("Common", "Install", "");
         }},
        {"no Install key",
         [](Uninstaller& t) { t.world.WriteFile(t.destination + "\\orlisto.cfg", "[Common]\r\nOther=1\r\n"); }},
    };
    for (const auto& [what, prepare] : cases) {
        SCOPED_TRACE(what);
        Uninstaller run;
        run.InstallThenStartUninstall();
        prepare(run);
        // Taken after the case has made its changes, so that only what the click does can make a
        // difference.
        const std::set<std::string> standing = Snapshot(run.world);
        run.form->Btn1->Click();
        EXPECT_EQ(run.world.view.messages,
                  (std::vector<HeadlessView::Message>{
                      {MessageKind::Information, "Orlisto - setup", "Could not read configuration data."}}));
        // Unlike the case where Orlisto is running, there is nothing the user could put right and
        // try again, so the form closes after the message.
        EXPECT_TRUE(run.form->Closed());
        // With no script started, the snapshot can be taken at once.
        EXPECT_TRUE(run.form->SelfRemovalScriptPath.empty());
        std::set<std::string> after = Snapshot(run.world);
        EXPECT_EQ(after, standing);
    }
}

// The uninstall removes the folder it runs from, and only when the record
// there names that folder: a record another program wrote never sends it to
// delete another folder or load the plug-ins found there.
TEST(UninstallRecord, NamingAnotherFolderIsRefusedWithNothingRemoved)
{
    // The recorded folder must match as text, apart from letter case and backslashes at the end. A
    // path through ".." is refused although it leads to the same folder, and so are a relative
    // path and a folder below the installation.
    const struct {
        const char* recorded;
        bool uninstalls;
    } cases[] = {
        {"C:\\Work\\", false},
        {"C:\\Work", false},
        {"Program Files\\Orlisto\\", false},
        {"C:\\Program Files\\Orlisto\\..\\Orlisto\\", false},
        {"C:\\Program Files\\Orlisto\\sources\\", false},
        {"C:\\Program Files\\Orlisto", true},
        {"c:\\program files\\ORLISTO\\\\", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.recorded);
        Uninstaller run;
        run.InstallThenStartUninstall();
        // Another folder with files of the product's names, and a plug-in.
        ASSERT_TRUE(run.files.MakeDir("C:\\Work"));
        ASSERT_TRUE(run.files.MakeDir("C:\\Work\\plugin"));
        // These carry names the uninstall would delete in its own folder, so following the record
        // to C:\Work would show up as lost files.
        for (const char* name : {"readme.txt", "license.txt", "orlisto.cfg", "UnzDll.dll", "plugin\\orlfilter2.ax"})
            run.world.WriteFile(std::string("C:\\Work\\") + name, "the user's");
        TIniFile(run.files, run.destination + "\\orlisto.cfg").WriteString("Common", "Install", c.recorded);
        const std::set<std::string> standing = Snapshot(run.world);
        run.form->Btn1->Click();
        EXPECT_TRUE(run.form->Closed());
        if (c.uninstalls) {
            EXPECT_TRUE(run.world.view.messages.empty());
            run.AwaitSelfRemoval();
            EXPECT_FALSE(run.files.Exists(run.destination));
            EXPECT_FALSE(run.ClassesValue(".orl"));
        } else {
            ASSERT_EQ(run.world.view.messages.size(), 1u);
            EXPECT_EQ(run.world.view.messages[0].kind, MessageKind::Error);
            // The message quotes the recorded folder exactly as written, without tidying its
            // backslashes or "..".
            EXPECT_EQ(run.world.view.messages[0].text,
                      "The installation record C:\\Program Files\\Orlisto\\orlisto.cfg names the folder " +
                          std::string(c.recorded) +
                          ", not the folder this setup program runs from. Nothing has been removed.\nPlease "
                          "uninstall Orlisto with the setup program in the folder where it is installed.");
            EXPECT_EQ(Snapshot(run.world), standing);
            EXPECT_TRUE(run.ClassesValue(".orl"));
            EXPECT_TRUE(run.ClassesValue("CLSID\\{6F726C69-7374-6F00-0000-000000000002}\\InprocServer32"));
            EXPECT_TRUE(run.form->SelfRemovalScriptPath.empty());
        }
        // Checked for accepted records too: a successful uninstall must stay inside its own
        // folder.
        for (const char* name : {"readme.txt", "license.txt", "orlisto.cfg", "UnzDll.dll", "plugin\\orlfilter2.ax"})
            EXPECT_EQ(run.world.ReadFile(std::string("C:\\Work\\") + name), "the user's") << name;
    }
}

// Install and uninstall into folders with names the command interpreter
// reads its own way, the uninstall started as its Start-menu shortcut starts
// it: in the installation directory as its current folder.
TEST(UninstallFromTheShortcut, RemovesEverythingWhateverTheFolderIsCalled)
{
    // In a batch file "%tries%" is the script's own counter and "%%" stands for one percent sign.
    // Written without doubling, C:\a%tries%b%%c would be read as C:\a0b%c while the counter is 0,
    // and the script would look in the wrong folder. The last name holds characters that mean
    // something to the interpreter outside quotes or with delayed expansion on.
    for (const char* destination : {
             "C:\\Program Files\\Orlisto",
             "C:\\100% tries%x",
             "C:\\a%tries%b%%c",
             "C:\\Orl\u00E9",  // é: another byte in the code page of a Western Windows' interpreter
             "C:\\Orlisto (x86) & Co ^ !x!",
         }) {
        SCOPED_TRACE(destination);
        Uninstaller run;
        run.destination = destination;
        run.InstallThenStartUninstall();
        // Changes the current folder of the whole test process, not just of this world.
        std::filesystem::current_path(run.world.Host(destination));
        run.form->Btn1->Click();
        EXPECT_FALSE(run.form->SelfRemovalScriptPath.empty());
        run.AwaitSelfRemoval();
        EXPECT_EQ(Snapshot(run.world), run.before);
    }
}

// A shell that cannot name the folder to the interpreter, as Windows cannot
// where neither its OEM code page nor a short name spells it.
class NoPathForScripts : public ForwardingShell {
public:
    using ForwardingShell::ForwardingShell;
    // No value means that the path cannot be written into a script.
    std::optional<std::string> PathForScript(const std::string&) override { return std::nullopt; }
};

TEST_F(Uninstall, AFolderTheInterpreterCannotBeToldGetsNoScript)
{
    destination = "C:\\Orlisto \u20AC";
    InstallThenStartUninstall();
    // Put in place only after the installation, which runs with the ordinary shell. The wrapper
    // forwards every other call to that shell.
    NoPathForScripts shell(*world.services().shell);
    world.services().shell = &shell;
    form->Btn1->Click();
    EXPECT_TRUE(form->Closed());
    EXPECT_TRUE(form->SelfRemovalScriptPath.empty());
    // The attempt must not leave an empty script folder behind in the temp folder.
    EXPECT_TRUE(FindFiles(files, world.services().system->TempPath() + "orlinst-*", sys::kAttrDirectory).empty());
    std::set<std::string> left;
    for (const auto& entry : fs::recursive_directory_iterator(world.Host(destination)))
        left.insert(entry.path().filename().string());
    // Only a script could delete the program that is still running, so setup.exe and its folder
    // stay while everything else is gone.
    EXPECT_EQ(left, (std::set<std::string>{"setup.exe"}));
}

// The loop tries to delete setup.exe, leaves as soon as it is gone, and otherwise pauses by
// pinging the local host, since two pings lie about one second apart. After 120 tries it goes on
// to the clean-up anyway.
TEST(SelfRemovalScript, TextIsQuotedCrLfAndEndsWithoutALineBreak)
{
    // The folders are passed with a backslash at the end, which the script drops for rmdir and
    // script_folder but needs before setup.exe.
    const std::string text =
        SelfRemovalScript("C:\\Program Files\\Orlisto\\", "C:\\Windows\\system32", "C:\\Windows\\Temp\\orlinst-1\\");
    // Once del has removed the script, the interpreter can read no further line from it, so the
    // rest must stand on that same line with no line break after it. The doubled percent signs
    // become single ones there, and the second interpreter fills in the variables it inherits. The
    // empty quotes after start are the window title; without them the quoted program path would be
    // taken for it.
    EXPECT_EQ(text,
              "@echo off\r\n"
              "setlocal DisableDelayedExpansion\r\n"
              "cd /d \"C:\\Windows\\system32\"\r\n"
              "set \"ping_program=C:\\Windows\\system32\\PING.EXE\"\r\n"
              "set \"script_folder=C:\\Windows\\Temp\\orlinst-1\"\r\n"
              "set tries=0\r\n"
              ":Repeat\r\n"
              "del \"C:\\Program Files\\Orlisto\\setup.exe\"\r\n"
              "if not exist \"C:\\Program Files\\Orlisto\\setup.exe\" goto Removed\r\n"
              "set /a tries+=1\r\n"
              "if %tries% geq 120 goto Removed\r\n"
              "\"C:\\Windows\\system32\\PING.EXE\" -n 2 127.0.0.1 >nul\r\n"
              "goto Repeat\r\n"
              ":Removed\r\n"
              "rmdir \"C:\\Program Files\\Orlisto\"\r\n"
              "del \"%~f0\" & start \"\" /b \"C:\\Windows\\system32\\cmd.exe\" /d /c "
              "\"\"%%ping_program%%\" -n 3 127.0.0.1 >nul & rmdir \"%%script_folder%%\"\"");
}

TEST(SelfRemovalScript, GivesUpOnAFileThatCannotBeDeletedAfterABoundedWait)
{
    TestWorld world;
    sys::FileSystem& files = *world.services().files;
    ASSERT_TRUE(files.MakeDir("C:\\App"));
    ASSERT_TRUE(files.MakeDir("C:\\Work"));
    world.WriteFile("C:\\App\\setup.exe", "locked");
    // Read-only makes every del fail, as a file in use would.
    files.SetAttributes("C:\\App\\setup.exe", sys::kAttrReadOnly);
    world.WriteFile("C:\\Work\\_uninsep.bat", SelfRemovalScript("C:\\App\\", "C:\\windows\\system32", "C:\\Work\\"));
    int pauses = 0;
    // Pauses are added up instead of waited for, so two minutes of script time pass at once.
    sys::posix::RunScript(files, "C:\\Work\\_uninsep.bat", "C:\\", [&pauses](int seconds) { pauses += seconds; });
    // Tries 1 to 119 each end in a pause of one second, and try 120 leaves the loop before its
    // pause. The last line's three pings add two seconds: 121 in all.
    EXPECT_EQ(pauses, 119 + 2);
    EXPECT_TRUE(files.Exists("C:\\App\\setup.exe"));
    // Giving up on the program does not keep the script from clearing away its own folder.
    EXPECT_FALSE(files.Exists("C:\\Work"));
}

TEST(SelfRemovalScript, DoesNotKeepTheSetupLockOfTheProgramThatStartedIt)
{
    TestWorld world;
    sys::FileSystem& files = *world.services().files;
    ASSERT_TRUE(files.MakeDir("C:\\Work"));
    // Three pings keep this script alive for about two seconds, long enough to ask for the lock
    // while it runs.
    world.WriteFile("C:\\Work\\_uninsep.bat",
                    "\"C:\\windows\\system32\\ping.exe\" -n 3 127.0.0.1 >nul\r\ndel \"C:\\Work\\_uninsep.bat\"");
    auto setup = world.services().system->LockSetup();
    ASSERT_NE(setup, nullptr);
    ASSERT_TRUE(world.services().shell->StartScript("C:\\Work\\_uninsep.bat", "C:\\"));
    setup.reset();  // the program ends while its script still runs
    // A lock handed down to the script's process would still be held here, and this second request
    // would fail.
    EXPECT_NE(world.services().system->LockSetup(), nullptr);
    // Shows that the lock was free while the script was still running, not because it had already
    // ended.
    EXPECT_TRUE(files.Exists("C:\\Work\\_uninsep.bat"));
    for (int i = 0; i < 100 && files.Exists("C:\\Work\\_uninsep.bat"); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_FALSE(files.Exists("C:\\Work\\_uninsep.bat"));
}

// The script looks for setup.exe only. When the program has another name, the first check finds no
// such file and the loop ends without a pause, leaving the program and its folder alone.
TEST(SelfRemovalScript, OtherProgramNamesEndAtOnce)
{
    TestWorld world({"C:\\App\\install.exe", "/u"});
    sys::FileSystem& files = *world.services().files;
    ASSERT_TRUE(files.MakeDir("C:\\App"));
    world.WriteFile("C:\\App\\install.exe", "the running program");
    world.WriteFile("C:\\App\\orlinst.ilb", MakeZip({{"license.cry", "x"}}));
    fs::copy_file(BuiltDistributionFile("UnzDll.dll"), world.Host("C:\\App\\UnzDll.dll"));
    TForm1* form = world.Start();
    form->StartSelfRemoval();
    const fs::path script = world.Host(form->SelfRemovalScriptPath);
    // The limit of 30 seconds is well below the 119 seconds of a loop that runs through all its
    // tries, so such a loop would fail the test.
    for (int i = 0; i < 300 && fs::exists(script.parent_path()); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_FALSE(fs::exists(script.parent_path()));
    EXPECT_EQ(world.ReadFile("C:\\App\\install.exe"), "the running program");
}

}  // namespace

namespace {

// Changes only the answer the program gets; the test process keeps its own rights.
class Elevated : public ForwardingSystem {
public:
    using ForwardingSystem::ForwardingSystem;
    bool RunsElevated() override { return true; }
};

// Records what is started instead of starting it.
class StartRecorder : public ForwardingShell {
public:
    using ForwardingShell::ForwardingShell;
    bool StartScript(const std::string& file, const std::string& workingFolder) override
    {
        // Reporting success lets the caller carry on as if the script ran, while the script stays
        // on disk for the test to read.
        started.push_back(file);
        workingFolders.push_back(workingFolder);
        return true;
    }
    std::vector<std::string> started;
    std::vector<std::string> workingFolders;
};

class PrivateFoldersRefused : public ForwardingFileSystem {
public:
    using ForwardingFileSystem::ForwardingFileSystem;
    bool MakePrivateDir(const std::string&) override { return false; }
};

}  // namespace

TEST(SelfRemovalScript, AnElevatedProgramsScriptLiesInAFreshFolderOnlyAdministratorsCanChange)
{
    for (const bool folderRefused : {false, true}) {
        SCOPED_TRACE(folderRefused ? "private folder refused" : "private folder made");
        TestWorld world({"C:\\App\\setup.exe", "/u"});
        // Bound before the services are exchanged, so the checks below use the real file system
        // even in the case where private folders are refused.
        sys::FileSystem& files = *world.services().files;
        ASSERT_TRUE(files.MakeDir("C:\\App"));
        world.WriteFile("C:\\App\\orlinst.ilb", MakeZip({{"license.cry", "x"}}));
        fs::copy_file(BuiltDistributionFile("UnzDll.dll"), world.Host("C:\\App\\UnzDll.dll"));
        Elevated system(*world.services().system);
        StartRecorder shell(*world.services().shell);
        PrivateFoldersRefused refusing(files);
        // The replacements must be in place before Start, so that the form works with them from
        // its first step.
        world.services().system = &system;
        world.services().shell = &shell;
        if (folderRefused)
            world.services().files = &refusing;
        TForm1* form = world.Start();
        form->StartSelfRemoval();

        // Never the user's own temp folder, which the same user can change unelevated.
        EXPECT_TRUE(FindFiles(files, world.services().system->TempPath() + "*", sys::kAttrDirectory).empty());
        // When the private folder cannot be made, no script may be started from a less protected
        // place instead. setup.exe is then simply left behind.
        if (folderRefused) {
            EXPECT_TRUE(shell.started.empty());
            continue;
        }
        ASSERT_EQ(shell.started.size(), 1u);
        const std::string script = shell.started[0];
        const std::string folder = script.substr(0, script.rfind('\\'));
        // Searching backwards from position 0 can only match at the start, so this tests for a
        // prefix. What follows the prefix is left open.
        EXPECT_EQ(folder.rfind("C:\\windows\\Temp\\orlinst-", 0), 0u) << folder;
        // Owner rights and nothing for group or others: on the host this is how a folder only
        // administrators can change shows itself.
        EXPECT_EQ(fs::status(world.Host(folder)).permissions() & fs::perms::all, fs::perms::owner_all);
        EXPECT_NE(world.ReadFile(script).find("set \"script_folder=" + folder + "\"\r\n"), std::string::npos);
        // The script and the program stand in the system folder, which only
        // administrators can change: never in the Windows temp folder, where
        // anyone may put a program of a name the interpreter looks for.
        EXPECT_EQ(shell.workingFolders, (std::vector<std::string>{"C:\\windows\\system32"}));
        EXPECT_EQ(fs::current_path(), world.Host("C:\\windows\\system32"));
    }
}

namespace {

// The built setup program as a process of its own, in the terminal, fed its
// commands; true when it ended by itself with exit code 0.
bool RunSetup(const TestWorld& world, const std::string& program, const std::string& argument,
              const std::string& commands)
{
    // Lies inside the world's root, so it has to be removed before the caller takes its next
    // snapshot.
    const fs::path output = world.root / "setup-output.txt";
    // The program is passed as $0 and its argument as an unquoted $1, so an empty argument
    // vanishes instead of arriving as an empty string. exec makes the program's exit code that of
    // the shell. The commands are the format of printf within single quotes, so they must hold
    // neither a single quote nor a percent sign.
    Process setup("/bin/sh",
                  {"-c", "printf '" + commands + "' | exec \"$0\" $1", world.Host(program).string(), argument},
                  {{"ORLISTO_WINROOT", world.root.string()}, {"ORLISTO_VIEW", "terminal"}}, output);
    const auto exitCode = setup.Wait(std::chrono::seconds(120));
    fs::remove(output);
    return exitCode == 0;
}

}  // namespace

// The real program, not a test's interpreter: installed, then uninstalled by
// the installed copy's "/u", it removes itself and its folder.
TEST(SelfRemoval, TheBuiltProgramRemovesItselfAfterARealUninstall)
{
    TestWorld world;
    world.PutSampleDistribution();
    // The temp folder of the user's profile, which the program finds there.
    fs::create_directories(world.Host("C:\\users\\" + sys::posix::PosixSystem::LoginName() + "\\AppData\\Local\\Temp"));
    const std::set<std::string> before = Snapshot(world);
    // The folder passes through two readings: C++ turns four backslashes into two, and printf
    // turns those into one, so the program reads "d C:\Orlisto". Each \\n likewise reaches it as
    // the end of a command.
    ASSERT_TRUE(RunSetup(world, "C:\\dist\\setup.exe", "", "n\\nn\\nn\\nn\\nd C:\\\\Orlisto\\nn\\nn\\nx\\n"));
    ASSERT_TRUE(world.services().files->FileExists("C:\\Orlisto\\setup.exe"));
    ASSERT_TRUE(RunSetup(world, "C:\\Orlisto\\setup.exe", "/u", "n\\n"));
    // The process has ended by now, but its script goes on by itself, so the folder may stand a
    // little longer.
    for (int i = 0; i < 300 && fs::exists(world.Host("C:\\Orlisto")); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_FALSE(fs::exists(world.Host("C:\\Orlisto")));
    std::set<std::string> after;
    // The script's temp folder goes after the installation folder, so a second wait of up to 10
    // seconds follows. The snapshot is taken again on each round and the last one is what gets
    // compared.
    for (int i = 0; i < 100 && (after = Snapshot(world)) != before; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_EQ(after, before);
}
