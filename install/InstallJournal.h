#pragma once

#include "platform/sys/Services.h"

#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <vector>

// One change an install made, as what takes it back: each is noted before the
// change is made, so that taking it back also works for a change that was
// only begun.
struct JournalEntry {
    enum class Kind {
        Folder,  // path: a folder the install made
        File,    // path: a file it writes; kept: where the file that was there before waits, or ""
        Move,    // path: a file it renamed, from: its name before
        Key,     // root, path: a registry key it changes; existed, values: the key as it was
        Plugin,  // path: a plug-in it registered
    };
    Kind kind = Kind::Folder;
    std::string path = {};
    std::string kept = {};
    std::string from = {};
    sys::RootKey root = sys::RootKey::ClassesRoot;
    bool existed = false;
    std::vector<sys::NamedRegValue> values = {};
    bool operator==(const JournalEntry&) const = default;
};

struct JournalText;
struct JournalBounds;

// What one install has done, so that a failed install takes back exactly that
// and leaves the machine as it was. Each step makes one change and notes what
// takes it back in the same call: a file of the same name that was there is
// kept aside (renamed, on its own volume) and put back, byte for byte with
// its attributes; a registry key is put back with its values as they were;
// what the install made is removed. A file or folder it did not touch is never
// touched. Once the install is whole, Commit deletes what was kept aside.
// Kept on disk, each change is written there before it is made, so that the
// next start of the setup program can take back an install a crash
// interrupted (InterruptedInstall.h). Every call may come from any thread: the
// threads that unpack containers write files too.
class InstallJournal {
public:
    explicit InstallJournal(sys::Services& services) : services_(services) {}
    // Writes the bounds of the install, then every change noted from now on,
    // to the end of the file, and the mark of a whole install. False when the
    // file cannot be written; later, a change whose line cannot be written
    // raises an error before it is made.
    bool KeepOnDisk(std::string file, const JournalBounds& bounds);
    // Takes back what a journal read from disk notes, or, for an install it
    // marks whole, deletes what that install kept aside. What could not be
    // done stays in the file, for the next start; one sentence each.
    static std::vector<std::string> TakeBack(sys::Services& services, const std::string& file,
                                             const JournalText& journal);
    // Takes back what is not committed, should the install have ended in
    // some way that did not.
    ~InstallJournal();
    InstallJournal(const InstallJournal&) = delete;
    InstallJournal& operator=(const InstallJournal&) = delete;

    // Makes a folder; true when it exists afterwards, made now or before.
    bool MakeFolder(const std::string& path);
    // Makes way for a file the install is to write: a file of that name is
    // kept aside. True when the path is free for the install; false, with
    // the file system's reason (LastError) on this thread, when the file there
    // cannot be moved. A path the install already wrote is free.
    bool MakeWayFor(const std::string& path);
    // Renames a file the install wrote, making way for the new name first.
    bool Move(const std::string& from, const std::string& to);
    // Notes a registry key as it stands, before the install changes it.
    void KeepKey(sys::RootKey root, const std::string& path);
    // Registers a plug-in the install wrote, through its own entry point.
    // False when the library cannot be loaded.
    bool RegisterPlugin(const std::string& path);

    // The files the install wrote, under their names now.
    std::vector<std::string> Files() const;
    const std::vector<JournalEntry>& Entries() const { return entries_; }

    // Takes back everything noted, latest first, and forgets it: files are
    // deleted whatever their attributes and what was kept aside is put back,
    // folders are removed when they are empty. A step that cannot be taken
    // back does not keep the others from it; it is told in Unfinished, and
    // kept in the file on disk with the folders it leaves standing.
    void Undo();
    // The install is whole: what was kept aside is deleted, now or, for a
    // file in use, when Windows next starts; nothing is taken back any more.
    // A file that can be deleted neither way is told in Unfinished and kept
    // in the file on disk.
    void Commit();
    // What the last Undo or Commit could not do, one sentence each (the
    // file, and why); empty when it did everything.
    const std::vector<std::string>& Unfinished() const { return unfinished_; }

private:
    void Note(JournalEntry entry);
    bool Wrote(const std::string& path) const;
    std::optional<std::string> TakeBack(const JournalEntry& entry);
    // Ends the journal: forgets every change, and keeps on disk only the
    // changes left, marked whole when committed.
    void Settle(const std::vector<JournalEntry>& left, bool committed);

    sys::Services& services_;
    std::string file_;
    std::string boundsLine_;
    mutable std::mutex mutex_;
    std::vector<JournalEntry> entries_;
    std::set<std::string> written_;  // the files the install wrote, by their names now
    std::vector<std::string> unfinished_;
};

// Puts back a registry key as it was noted: a key that was not there is
// deleted with its subkeys, one that was gets back exactly its values.
void RestoreKey(sys::Registry& registry, const JournalEntry& key);
