/*
 * Checks the install journal from two sides: how it takes back or completes changes, and how its
 * text on disk is read. The JournalWorld tests announce each change to a journal before making it,
 * then undo or commit and compare the result with the state they expect. Two of them also keep the
 * journal on disk and pass what remains through ReadJournalText to TakeBack, as a later start
 * would. The JournalText tests need no world: they join BoundsLine, JournalLine and CommitLine
 * into a journal, or use CheckedLine for fields JournalLine would not write, and check which
 * entries are accepted and which are told as skipped.
 */
#include "install/InstallJournal.h"
#include "install/JournalText.h"
#include "install/Registration.h"

#include "support/Forwarding.h"
#include "support/PortWorld.h"
#include "support/Process.h"

#include <cryptopp/crc.h>
#include <gtest/gtest.h>

#include <cstdio>

#include <map>
#include <string>
#include <vector>

namespace {

// The world comes first because the members after it are initialised from it. Both references are
// bound once, so files still means the world's own disk while a test has put another one into the
// services. The folder is only a path here: each test makes it, or has the journal make it.
struct JournalWorld : ::testing::Test {
    PortWorld world;
    sys::FileSystem& files = *world.services().files;
    sys::Registry& registry = *world.services().registry;
    const std::string folder = world.Path("folder");

    // The attributes are set after the bytes, because a file already read-only would refuse the
    // write.
    void WriteFile(const std::string& name, const std::string& bytes, uint32_t attributes = 0)
    {
        world.Write(folder + "\\" + name, bytes);
        files.SetAttributes(folder + "\\" + name, attributes);
    }
    // The folder's files, each with its attributes and bytes.
    std::map<std::string, std::string> Files()
    {
        // Only the read-only and hidden flags count, so flags the system sets by itself cannot
        // make two listings differ. A subfolder is listed with no bytes and is not descended into:
        // a plugin folder left behind would show up as one extra entry.
        std::map<std::string, std::string> found;
        for (const sys::FoundFile& file : files.List(folder + "\\*"))
            found[file.name] =
                std::to_string(file.attributes & (sys::kAttrReadOnly | sys::kAttrHidden)) + ":" +
                ((file.attributes & sys::kAttrDirectory) != 0 ? "" : world.Read(folder + "\\" + file.name));
        return found;
    }
};

// What the install wrote goes, what it replaced comes back byte for byte with
// its attributes, what it never touched stays; latest first, once.
TEST_F(JournalWorld, UndoPutsBackTheFilesAsTheyWere)
{
    // One file for each case: mine.txt is never announced to the journal, readme.txt is written
    // over and has attributes to restore, and orlisto.exe is replaced by a move.
    ASSERT_TRUE(files.MakeDir(folder));
    WriteFile("mine.txt", "the user's");
    WriteFile("readme.txt", "the user's readme", sys::kAttrReadOnly | sys::kAttrHidden);
    WriteFile("orlisto.exe", "earlier program");
    const auto before = Files();
    {
        // The journal lives in a block of its own so that the last comparison runs after its
        // destructor, which must change nothing once everything is undone.
        InstallJournal journal(world.services());
        ASSERT_TRUE(journal.MakeFolder(folder + "\\plugin"));
        // MakeWayFor has to come before the write: it sets aside what stands at the path, here a
        // read-only file. It also succeeds where nothing stands, as for a.ax below, and the undo
        // then has only the new file to delete.
        ASSERT_TRUE(journal.MakeWayFor(folder + "\\readme.txt"));
        world.Write(folder + "\\readme.txt", "the product's readme");
        ASSERT_TRUE(journal.MakeWayFor(folder + "\\plugin\\a.ax"));
        world.Write(folder + "\\plugin\\a.ax", "plug-in");
        ASSERT_TRUE(journal.MakeWayFor(folder + "\\orlistot.exe"));
        world.Write(folder + "\\orlistot.exe", "new program");
        // No MakeWayFor precedes this for orlisto.exe, so Move itself must keep the earlier
        // program aside. The undo then has to deal with three names: the new program, its
        // temporary name and the kept copy.
        ASSERT_TRUE(journal.Move(folder + "\\orlistot.exe", folder + "\\orlisto.exe"));
        // Written again, as the temporary file is for each container: kept once.
        ASSERT_TRUE(journal.MakeWayFor(folder + "\\readme.txt"));
        // A read-only file is harder to delete or replace, and the undo must still get the new
        // program out of the way.
        files.SetAttributes(folder + "\\orlisto.exe", sys::kAttrReadOnly);
        EXPECT_EQ(world.Read(folder + "\\orlisto.exe"), "new program");
        journal.Undo();
        EXPECT_EQ(Files(), before);
        journal.Undo();  // nothing left to take back
        EXPECT_EQ(Files(), before);
    }
    EXPECT_EQ(Files(), before);
}

// The usual name for the kept copy is already taken by a file of the user's, so the journal has to
// choose another and, at the commit, delete its own copy and not that file. The kept copy is
// read-only and must go all the same, while the new readme.txt does not inherit the attribute.
TEST_F(JournalWorld, CommitKeepsTheNewFilesAndDeletesWhatWasKeptAside)
{
    ASSERT_TRUE(files.MakeDir(folder));
    WriteFile("readme.txt", "the user's readme", sys::kAttrReadOnly);
    WriteFile("readme.txt.orlisto-kept", "a file of that name too");
    {
        InstallJournal journal(world.services());
        ASSERT_TRUE(journal.MakeWayFor(folder + "\\readme.txt"));
        world.Write(folder + "\\readme.txt", "the product's");
        // The journal lists the file under the name it was installed as, without the copy kept
        // aside.
        EXPECT_EQ(journal.Files(), std::vector<std::string>{folder + "\\readme.txt"});
        journal.Commit();
    }
    // Compared after the journal is gone, which shows that destroying a committed journal takes
    // nothing back.
    EXPECT_EQ(Files(), (std::map<std::string, std::string>{{"readme.txt", "0:the product's"},
                                                           {"readme.txt.orlisto-kept", "0:a file of that name too"}}));
}

// A folder the install made stays when something else was saved into it
// meanwhile; a file that could not be kept aside is left as it stands.
TEST_F(JournalWorld, WhatTheInstallDidNotOwnStays)
{
    // The file is saved without telling the journal. The undo would remove the folder it made, but
    // must leave it because it is not empty.
    InstallJournal journal(world.services());
    ASSERT_TRUE(journal.MakeFolder(folder));
    WriteFile("saved meanwhile.orl", "the user's project");
    journal.Undo();
    EXPECT_EQ(world.Read(folder + "\\saved meanwhile.orl"), "the user's project");
}

// A kept file that cannot be put back (the earlier program in use) is told
// with where it stands and why, and stays in the journal on disk; the next
// try, once the file is free, puts it back.
TEST_F(JournalWorld, AKeptFileThatCannotBePutBackIsToldAndTriedAgain)
{
    ASSERT_TRUE(files.MakeDir(folder));
    WriteFile("orlisto.exe", "earlier program");
    WriteFile("readme.txt", "earlier readme");
    const std::string journalFile = world.Path("orlinst.journal");
    const std::string kept = folder + "\\orlisto.exe.orlisto-kept";
    {
        InstallJournal journal(world.services());
        // Called before the first change, so that every change below is on record. The pair gives
        // the bounds of the install: the destination, and an empty Start menu folder, which the
        // reader accepts.
        ASSERT_TRUE(journal.KeepOnDisk(journalFile, {folder, ""}));
        ASSERT_TRUE(journal.MakeWayFor(folder + "\\readme.txt"));
        world.Write(folder + "\\readme.txt", "new readme");
        ASSERT_TRUE(journal.MakeWayFor(folder + "\\orlisto.exe"));
        world.Write(folder + "\\orlisto.exe", "new program");
        // It is the kept copy that is held, so the new program can still be deleted and only the
        // renaming back fails. Declared after the journal, this is released before the journal is
        // destroyed; the listing below shows that the destructor does not try again.
        const FileHeldOpen held(world.Host(kept));
        journal.Undo();
        EXPECT_EQ(journal.Unfinished(),
                  std::vector<std::string>{"The file " + kept + " cannot be renamed back to " + folder +
                                           "\\orlisto.exe: it is in use by another program."});
    }
    // The undo takes orlisto.exe first, as the later change, and its failure does not stop
    // readme.txt from being restored. The new program is already deleted, so the earlier one
    // exists only under its kept name.
    EXPECT_EQ(Files(), (std::map<std::string, std::string>{{"orlisto.exe.orlisto-kept", "0:earlier program"},
                                                           {"readme.txt", "0:earlier readme"}}));
    // Only what is left stays in the journal.
    const JournalText left = ReadJournalText(world.Read(journalFile), {});
    EXPECT_EQ(left.entries, (std::vector<JournalEntry>{
                                {.kind = JournalEntry::Kind::File, .path = folder + "\\orlisto.exe", .kept = kept}}));
    // Works from the text read back and not from the first journal object, as a new process would
    // have to. An empty result means that nothing is left unfinished.
    EXPECT_TRUE(InstallJournal::TakeBack(world.services(), journalFile, left).empty());
    EXPECT_EQ(Files(), (std::map<std::string, std::string>{{"orlisto.exe", "0:earlier program"},
                                                           {"readme.txt", "0:earlier readme"}}));
}

// A disk on which nothing can be deleted when the system next starts.
class NoRestartDeletes : public ForwardingFileSystem {
public:
    using ForwardingFileSystem::ForwardingFileSystem;
    // Answers false without passing the call on, while all other calls reach the wrapped disk. The
    // commit has to take the answer as a failure to report.
    bool DeleteAtRestart(const std::string&) override { return false; }
};

// A kept file that cannot be deleted at the commit goes when the system next
// starts; where even that cannot be arranged, it is told and stays in the
// journal, marked whole, for the next start to delete.
TEST_F(JournalWorld, AKeptFileThatCannotBeDeletedAtTheCommit)
{
    // Both passes use the same folder and names. In the first the deletion can be put off to the
    // next start, in the second it cannot.
    for (const bool restartDeletes : {true, false}) {
        SCOPED_TRACE(restartDeletes);
        ASSERT_TRUE(files.MakeDir(folder));
        WriteFile("wavdest.ax", "earlier plug-in");
        const std::string journalFile = world.Path("orlinst.journal");
        const std::string kept = folder + "\\wavdest.ax.orlisto-kept";
        // Declared outside the block of the journal so that it outlives it, and put into the
        // services before the journal is made from them.
        NoRestartDeletes noRestart(files);
        world.services().files = restartDeletes ? &files : &noRestart;
        {
            InstallJournal journal(world.services());
            ASSERT_TRUE(journal.KeepOnDisk(journalFile, {folder, ""}));
            ASSERT_TRUE(journal.MakeWayFor(folder + "\\wavdest.ax"));
            world.Write(folder + "\\wavdest.ax", "new plug-in");
            const FileHeldOpen held(world.Host(kept));
            journal.Commit();
            // A deletion arranged for the next start counts as done; only a refused one is
            // reported.
            EXPECT_EQ(journal.Unfinished().size(), restartDeletes ? 0u : 1u);
        }
        // The world's own disk goes back before noRestart is destroyed at the end of the pass, so
        // the services are not left with a dangling pointer.
        world.services().files = &files;
        EXPECT_EQ(world.Read(folder + "\\wavdest.ax"), "new plug-in");
        const JournalText left = ReadJournalText(world.Read(journalFile), {});
        EXPECT_TRUE(left.committed);
        if (!restartDeletes) {
            EXPECT_EQ(left.entries.size(), 1u);
            // The same call that renamed a kept file back in the test before now deletes it,
            // because this journal is marked committed. Renaming it here would bring back the
            // earlier plug-in over the new one.
            EXPECT_TRUE(InstallJournal::TakeBack(world.services(), journalFile, left).empty());
            EXPECT_FALSE(files.Exists(kept));
            EXPECT_EQ(world.Read(folder + "\\wavdest.ax"), "new plug-in");
        }
        // The next pass needs a clean start: a kept copy left over would make the journal choose
        // another name, and the test would then hold the wrong file open.
        files.Delete(journalFile);
        files.Delete(folder + "\\wavdest.ax");
        files.Delete(kept);
        files.RemoveDir(folder);
    }
}

// Registry keys come back exactly: values of every type, a key without a
// default value, a key that was not there is gone.
TEST_F(JournalWorld, UndoPutsBackRegistryKeysExactly)
{
    // Keys of this test's own, which it deletes again: on Windows the registry is the system's.
    const auto root = sys::RootKey::CurrentUser;
    const std::string orl = "Software\\Orlisto journal test\\.orl";
    const std::string other = "Software\\Orlisto journal test\\Other.Project";
    const std::string orlisto = "Software\\Orlisto journal test\\Orlisto.Project";
    ASSERT_TRUE(registry.OpenKey(root, orl, true, sys::RegAccess::AllAccess));
    ASSERT_TRUE(registry.WriteValue(root, orl, "Content Type", {sys::kRegSz, "video/x-orl"}));
    // The length is given because a string made from the literal alone would end at its first
    // byte, a zero.
    ASSERT_TRUE(registry.WriteValue(root, orl, "Flags", {sys::kRegBinary, std::string("\x00\x01\xFF", 3)}));
    ASSERT_TRUE(registry.OpenKey(root, other, true, sys::RegAccess::AllAccess));
    ASSERT_TRUE(registry.WriteValue(root, other, "", {sys::kRegExpandSz, "%ProgramFiles%\\x"}));
    const auto orlBefore = registry.Values(root, orl);
    const auto otherBefore = registry.Values(root, other);
    {
        InstallJournal journal(world.services());
        // Each key is kept before anything changes, also the two that do not exist yet. Opening
        // the shell subkey for creation makes its parent as well, so both must be on record or the
        // parent would remain after the undo.
        for (const std::string& key : {orl, other, orlisto, orlisto + "\\shell"})
            journal.KeepKey(root, key);
        // One change of each sort: a default value added where there was none, a value deleted,
        // one replaced that had the expandable type, and a new one beside it.
        registry.WriteString(root, orl, "", "Orlisto.Project");
        registry.DeleteValue(root, orl, "Flags");
        registry.WriteString(root, other, "", "replaced");
        registry.WriteString(root, other, "New", "added");
        registry.OpenKey(root, orlisto + "\\shell", true, sys::RegAccess::AllAccess);
        journal.Undo();
    }
    EXPECT_EQ(registry.Values(root, orl), orlBefore);
    // The default value must be absent again; an empty one would not do.
    EXPECT_FALSE(registry.ReadValue(root, orl, ""));
    EXPECT_EQ(registry.Values(root, other), otherBefore);
    EXPECT_FALSE(registry.OpenKey(root, orlisto, false, sys::RegAccess::Read));
    registry.DeleteKey(root, "Software\\Orlisto journal test");
}

using Kind = JournalEntry::Kind;

// The two forms differ on purpose: the destination has no backslash at its end and the Start menu
// folder has one. The reader refuses either the other way round, as the last test shows.
const JournalBounds kBounds = {"C:\\Orlisto", "C:\\users\\kim\\Start Menu\\Programs\\Orlisto\\"};
// No destination may lie in one of these or contain one. The last ends in a backslash and the
// others do not, so the reader has to cope with both.
const std::vector<std::string> kSystemFolders = {"C:\\windows", "C:\\windows\\system32", "C:\\users\\kim\\Temp\\"};

// A line with a checksum that holds, whatever its fields say.
std::string CheckedLine(const std::vector<std::string>& fields)
{
    // Every field, the last included, is followed by a tab, and the checksum covers all of that.
    // Its four bytes follow as eight hex digits, then the line break. Fields go in as they are,
    // with no escaping, so a caller must not put a tab or line break into one.
    std::string line;
    for (const std::string& field : fields)
        line += field + "\t";
    CryptoPP::CRC32 crc;
    crc.Update(reinterpret_cast<const CryptoPP::byte*>(line.data()), line.size());
    CryptoPP::byte digest[CryptoPP::CRC32::DIGESTSIZE];
    crc.Final(digest);
    char hex[3];
    for (const CryptoPP::byte b : digest) {
        std::snprintf(hex, sizeof hex, "%02X", b);
        line += hex;
    }
    return line + "\n";
}

// The journal on disk reads back as it was written, whatever its fields
// hold; a last line a crash cut short is left out, a damaged one skipped.
TEST(JournalText, ReadsBackEveryKindOfChangeAndSkipsALineThatIsNotWhole)
{
    // Tabs and line breaks also separate the fields and lines of the journal, so this key comes
    // back intact only if the writer encodes them. The zero byte checks that data is not cut at
    // its first null.
    JournalEntry key{.kind = Kind::Key, .path = kUninstallKey, .root = sys::RootKey::LocalMachine, .existed = true};
    key.values = {{"Tab\there", {sys::kRegSz, "100% sure\r\n"}},
                  {"Raw", {sys::kRegBinary, std::string("\0\xFF\t", 3)}}};
    const std::vector<JournalEntry> entries = {
        {.kind = Kind::Folder, .path = "C:\\Orlisto"},
        {.kind = Kind::File, .path = "C:\\Orlisto\\xxx.tmp"},
        {.kind = Kind::File, .path = "C:\\Orlisto\\readme.txt", .kept = "C:\\Orlisto\\readme.txt.orlisto-kept"},
        {.kind = Kind::Move, .path = "C:\\Orlisto\\orlisto.exe", .from = "C:\\Orlisto\\orlistot.exe"},
        key,
        {.kind = Kind::Key, .path = ".orl", .root = sys::RootKey::ClassesRoot},
        {.kind = Kind::Plugin, .path = "C:\\Orlisto\\plugin\\wavdest.ax"},
    };
    std::string text;
    for (const JournalEntry& entry : entries)
        text += JournalLine(entry);
    const JournalText read = ReadJournalText(BoundsLine(kBounds) + text, kSystemFolders);
    EXPECT_EQ(read.bounds, kBounds);
    EXPECT_EQ(read.entries, entries);
    EXPECT_FALSE(read.committed);
    EXPECT_TRUE(read.skipped.empty());
    EXPECT_TRUE(ReadJournalText(BoundsLine(kBounds) + text + CommitLine(), kSystemFolders).committed);

    // A tail without its line break is dropped silently, even when only the break is missing,
    // since a crash in mid-write leaves just that. A complete line that does not read is told
    // instead.
    const std::string last = JournalLine(entries.back());
    const std::string all = BoundsLine(kBounds) + text;
    // The read column is the number of entries expected. After the changed byte the seven entries
    // follow once more and all 14 are read, so one bad line does not end the reading. Missing
    // bounds or too large a size give 0, although the entries themselves are whole.
    const struct {
        const char* what;
        std::string text;
        size_t read;
        std::vector<std::string> skipped;
    } damaged[] = {
        {"cut short", all + last.substr(0, last.size() / 2), entries.size(), {}},
        {"without its line break", all + last.substr(0, last.size() - 1), entries.size(), {}},
        {"a changed byte",
         all + "folder\tC:\\Orlisto\\plugin\t5C9C73C1\n" + text,
         2 * entries.size(),
         {"line 9 does not read"}},
        {"a type that is no number",
         all + CheckedLine({"key", "HKLM", kUninstallKey, "1", "x", "REG_SZ", "41"}),
         entries.size(),
         {"line 9 does not read"}},
        {"a type too large",
         all + CheckedLine({"key", "HKLM", kUninstallKey, "1", "x", "99999999999", "41"}),
         entries.size(),
         {"line 9 does not read"}},
        {"an unknown kind", all + CheckedLine({"format", "C:\\"}), entries.size(), {"line 9 does not read"}},
        {"empty", "", 0, {}},
        {"without its bounds", text, 0, {"the journal does not say where the install went"}},
        {"too large", all + std::string(kMostJournalSize, '\n'), 0, {"the journal is larger than an install writes"}},
    };
    for (const auto& [what, damagedText, whole, skipped] : damaged) {
        const JournalText partial = ReadJournalText(damagedText, kSystemFolders);
        EXPECT_EQ(partial.entries.size(), whole) << what;
        EXPECT_EQ(partial.skipped, skipped) << what;
        EXPECT_FALSE(partial.committed) << what;
    }
}

// A journal names only what an install may touch; anything else is told and
// never obeyed, the rest of the journal still is.
TEST(JournalText, SkipsWhatLiesOutsideTheInstall)
{
    const std::string plugin = "C:\\Orlisto\\plugin\\wavdest.ax";
    // The refused paths show why comparing the first letters is not enough: C:\Orlisto.old begins
    // like the destination but lies beside it, and dots, a space after them, forward slashes,
    // doubled backslashes or a colon can make a path mean another place. The destination itself
    // may be a folder entry but not a file. A kept name must be the file's own path with
    // .orlisto-kept and perhaps a number: 12 is accepted, 0 is not. Both ends of a move are
    // checked, and a key must be under the right root.
    const struct {
        JournalEntry entry;
        bool within;
    } cases[] = {
        {{.kind = Kind::File, .path = "C:\\Windows\\x"}, false},
        {{.kind = Kind::Folder, .path = "C:\\Windows"}, false},
        {{.kind = Kind::File, .path = "C:\\Orlisto\\..\\Windows\\x"}, false},
        {{.kind = Kind::File, .path = "C:\\Orlisto\\.. \\Windows\\x"}, false},
        {{.kind = Kind::File, .path = "C:\\Orlisto/../Windows/x"}, false},
        {{.kind = Kind::File, .path = "C:\\Orlisto\\\\x"}, false},
        {{.kind = Kind::File, .path = "C:\\Orlisto\\readme.txt:stream"}, false},
        {{.kind = Kind::File, .path = "C:\\Orlisto.old\\readme.txt"}, false},
        {{.kind = Kind::File, .path = "C:\\Orlisto"}, false},
        {{.kind = Kind::File, .path = "C:\\Orlisto\\readme.txt", .kept = "C:\\Windows\\x"}, false},
        {{.kind = Kind::File, .path = "C:\\Orlisto\\readme.txt", .kept = "C:\\Orlisto\\orlisto.exe"}, false},
        {{.kind = Kind::File, .path = "C:\\Orlisto\\readme.txt", .kept = "C:\\Orlisto\\readme.txt.orlisto-kept0"},
         false},
        {{.kind = Kind::Move, .path = "C:\\Orlisto\\orlisto.exe", .from = "C:\\Windows\\x"}, false},
        {{.kind = Kind::Move, .path = "C:\\Windows\\x", .from = "C:\\Orlisto\\orlistot.exe"}, false},
        {{.kind = Kind::Key, .path = "Software", .root = sys::RootKey::LocalMachine}, false},
        {{.kind = Kind::Key, .path = "", .root = sys::RootKey::ClassesRoot}, false},
        {{.kind = Kind::Key, .path = kUninstallKey, .root = sys::RootKey::CurrentUser}, false},
        {{.kind = Kind::Key, .path = ".orl\\..", .root = sys::RootKey::ClassesRoot}, false},
        {{.kind = Kind::Plugin, .path = "C:\\Windows\\system32\\evil.dll"}, false},
        {{.kind = Kind::Plugin, .path = "C:\\Orlisto\\plugin\\editor.dll"}, false},
        {{.kind = Kind::Folder, .path = "C:\\users\\kim\\Start Menu\\Programs"}, false},
        {{.kind = Kind::File, .path = "C:\\users\\kim\\Start Menu\\Programs\\Other.lnk"}, false},
        // Names are compared as Windows compares them.
        {{.kind = Kind::Plugin, .path = "c:\\ORLISTO\\Plugin\\WAVDEST.AX"}, true},
        {{.kind = Kind::File, .path = plugin, .kept = plugin + ".orlisto-kept12"}, true},
        {{.kind = Kind::File, .path = "C:\\users\\kim\\Start Menu\\Programs\\Orlisto\\Readme.LNK"}, true},
        {{.kind = Kind::Folder, .path = "C:\\users\\kim\\Start Menu\\Programs\\Orlisto\\"}, true},
        {{.kind = Kind::Folder, .path = "C:\\Orlisto\\sources\\audio"}, true},
        {{.kind = Kind::Key, .path = "orlisto.project\\SHELL\\open\\command", .root = sys::RootKey::ClassesRoot}, true},
    };
    for (const auto& [entry, within] : cases) {
        SCOPED_TRACE(JournalLine(entry));
        // A good folder line follows each case, so an accepted entry gives two and a refused one
        // gives one, which also shows that the reading went on after it.
        const JournalText read = ReadJournalText(
            BoundsLine(kBounds) + JournalLine(entry) + JournalLine({.kind = Kind::Folder, .path = "C:\\Orlisto"}),
            kSystemFolders);
        EXPECT_EQ(read.entries.size(), within ? 2u : 1u);
        EXPECT_EQ(read.skipped.size(), within ? 0u : 1u);
    }
}

// Bounds that are no install's make the whole journal skipped.
TEST(JournalText, SkipsEverythingWhenTheBoundsAreNoInstalls)
{
    // Refused are a system folder, a folder inside one in other letter case, one that contains
    // one, a drive's root, a relative or network path, and a path with dots or a backslash at its
    // end. In the last two the destination is good and the Start menu folder alone is at fault.
    const JournalBounds bounds[] = {
        {"C:\\Windows", ""},
        {"c:\\WINDOWS\\System32\\Orlisto", ""},
        {"C:\\users", ""},  // holds the temp folder
        {"C:\\", ""},
        {"C:", ""},
        {"Orlisto", ""},
        {"\\\\server\\share\\Orlisto", ""},
        {"C:\\Orlisto\\..", ""},
        {"C:\\Orlisto\\", ""},
        {"C:\\Orlisto", "C:\\Windows\\"},
        {"C:\\Orlisto", "C:\\users\\kim\\Start Menu\\Programs\\Orlisto"},
    };
    for (const JournalBounds& bound : bounds) {
        SCOPED_TRACE(bound.destination + " " + bound.startMenuFolder);
        // The file is named below the bound's own destination, so it is the bounds that cause the
        // refusal and not a file lying elsewhere.
        const JournalText read = ReadJournalText(
            BoundsLine(bound) + JournalLine({.kind = Kind::File, .path = bound.destination + "\\readme.txt"}),
            kSystemFolders);
        EXPECT_TRUE(read.entries.empty());
        EXPECT_EQ(read.skipped.size(), 1u);
    }
}

}  // namespace
