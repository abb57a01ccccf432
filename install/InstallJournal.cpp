// The install's journal: each change noted before it is made, taken back in
// reverse when the install fails.
#include "install/InstallJournal.h"

#include "install/FileProblem.h"
#include "install/JournalText.h"
#include "install/Registration.h"

#include <algorithm>
#include <stdexcept>

namespace {

// A free name beside the file for keeping it aside: on the same volume, so
// that keeping and putting back are renames that cannot fail for want of room.
std::string KeepingName(sys::FileSystem& files, const std::string& path)
{
    // Tries "a.dll.orlisto-kept" first, then "a.dll.orlisto-kept2", "a.dll.orlisto-kept3" and so
    // on, so that a file kept earlier is not overwritten.
    std::string name = path + ".orlisto-kept";
    for (int n = 2; files.Exists(name); ++n)
        name = path + ".orlisto-kept" + std::to_string(n);
    return name;
}

// Deletes a file whatever its attributes; says why when it stays.
std::optional<std::string> Deleted(sys::FileSystem& files, const std::string& path)
{
    // Windows refuses to delete a read-only file, so the attributes are cleared first.
    files.SetAttributes(path, 0);
    if (files.Delete(path))
        return std::nullopt;
    std::string problem = FileCannotBe(files, "file", path, "deleted");  // before another call sets the reason
    // A file that is not there counts as deleted, so taking back a change that was never made is
    // no problem.
    if (!files.Exists(path))
        return std::nullopt;
    return problem;
}

void AddOnce(std::vector<std::string>& list, std::string text)
{
    if (std::find(list.begin(), list.end(), text) == list.end())
        list.push_back(std::move(text));
}

}  // namespace

// An install left without a Commit is taken back however its scope ends. After Commit or Undo the
// entries are empty, and this changes nothing more.
InstallJournal::~InstallJournal()
{
    Undo();
}

// From here on Note writes each entry to this file as well, after the line with the bounds.
bool InstallJournal::KeepOnDisk(std::string file, const JournalBounds& bounds)
{
    const std::lock_guard lock(mutex_);
    file_ = std::move(file);
    boundsLine_ = BoundsLine(bounds);
    return services_.files->AppendDurably(file_, boundsLine_);
}

// Called with mutex_ held, before the change itself. The entry goes to disk first, so a change cut
// short is still known at the next start; when it cannot be written, the exception keeps the
// caller from making the change.
void InstallJournal::Note(JournalEntry entry)
{
    if (!file_.empty() && !services_.files->AppendDurably(file_, JournalLine(entry)))
        throw std::runtime_error("The install's journal " + file_ + " cannot be written.");
    entries_.push_back(std::move(entry));
}

// Takes no lock itself: MakeWayFor calls it with mutex_ held.
bool InstallJournal::Wrote(const std::string& path) const
{
    return written_.count(path) > 0;
}

bool InstallJournal::MakeFolder(const std::string& path)
{
    sys::FileSystem& files = *services_.files;
    const std::lock_guard lock(mutex_);
    // Only a folder that is missing is noted, so Undo does not try to remove one that stood there
    // before the install.
    if (!files.DirectoryExists(path)) {
        Note({.kind = JournalEntry::Kind::Folder, .path = path});
        files.MakeDir(path);
    }
    return files.DirectoryExists(path);
}

bool InstallJournal::MakeWayFor(const std::string& path)
{
    sys::FileSystem& files = *services_.files;
    const std::lock_guard lock(mutex_);
    // What stands there now is the install's own file. Keeping it aside would make Undo put that
    // back as if it had been there before.
    if (Wrote(path))
        return true;
    // An empty name means that nothing stood at the path, so taking back only deletes.
    const std::string kept = files.Exists(path) ? KeepingName(files, path) : std::string();
    Note({.kind = JournalEntry::Kind::File, .path = path, .kept = kept});
    // Only the entry in memory is dropped. Its line in the file can stay: TakeBack finds no kept
    // file and leaves the path alone.
    if (!kept.empty() && !files.Move(path, kept)) {
        entries_.pop_back();  // the file stands as it was
        return false;
    }
    written_.insert(path);
    return true;
}

bool InstallJournal::Move(const std::string& from, const std::string& to)
{
    // Called before the lock is taken here, because it takes the lock itself. Its entry comes
    // before the move's, so Undo first moves the file back and then restores what stood at the
    // target.
    if (!MakeWayFor(to))
        return false;
    sys::FileSystem& files = *services_.files;
    const std::lock_guard lock(mutex_);
    Note({.kind = JournalEntry::Kind::Move, .path = to, .from = from});
    // The entry may stay after a failure: with the file still at its old place, TakeBack does
    // nothing.
    if (!files.Move(from, to))
        return false;
    // Nothing of the install stands at the old path any more: Files no longer lists it, and a
    // later MakeWayFor starts afresh there. The new path was added by MakeWayFor.
    written_.erase(from);
    return true;
}

// Must be called before the key is changed: it notes whether the key exists and the values it
// holds, from which RestoreKey rebuilds it.
void InstallJournal::KeepKey(sys::RootKey root, const std::string& path)
{
    sys::Registry& registry = *services_.registry;
    const std::lock_guard lock(mutex_);
    JournalEntry key{.kind = JournalEntry::Kind::Key, .path = path, .root = root};
    key.existed = registry.OpenKey(root, path, false, sys::RegAccess::Read);
    key.values = registry.Values(root, path);
    Note(std::move(key));
}

bool InstallJournal::RegisterPlugin(const std::string& path)
{
    const std::lock_guard lock(mutex_);
    Note({.kind = JournalEntry::Kind::Plugin, .path = path});
    if (CallSelfRegistration(*services_.libraries, path, true))
        return true;
    entries_.pop_back();
    return false;
}

std::vector<std::string> InstallJournal::Files() const
{
    const std::lock_guard lock(mutex_);
    return {written_.begin(), written_.end()};
}

// Takes back one change and gives the reason when it cannot. Entries are noted before their
// changes, so each case must cope with a change that never happened. The caller holds mutex_.
std::optional<std::string> InstallJournal::TakeBack(const JournalEntry& entry)
{
    sys::FileSystem& files = *services_.files;
    switch (entry.kind) {
    case JournalEntry::Kind::Folder:
        files.RemoveDir(entry.path);  // a folder with something else saved into it stays
        break;
    case JournalEntry::Kind::File:
        // Kept aside but no longer there: the file was never moved, and stands as it was.
        if (!entry.kept.empty() && !files.Exists(entry.kept))
            break;
        // The install's file has to go before the kept one can have its name back.
        if (auto problem = Deleted(files, entry.path))
            return problem;
        if (!entry.kept.empty() && !files.Move(entry.kept, entry.path))
            return FileCannotBe(files, "file", entry.kept, "renamed back to " + entry.path);
        break;
    case JournalEntry::Kind::Move:
        // Moved back only when the file is at the new path and the old one is free; otherwise the
        // move was never made or is already undone.
        if (files.Exists(entry.path) && !files.Exists(entry.from) && !files.Move(entry.path, entry.from))
            return FileCannotBe(files, "file", entry.path, "renamed back to " + entry.from);
        break;
    case JournalEntry::Kind::Key:
        RestoreKey(*services_.registry, entry);
        break;
    case JournalEntry::Kind::Plugin: {
        // Undo works backwards, so the plug-in's file, put in place before it was registered, is
        // still there to be called.
        CallSelfRegistration(*services_.libraries, entry.path, false);
        // An earlier install's plug-in of that name comes back registered.
        const auto replaced = std::find_if(entries_.begin(), entries_.end(), [&entry](const JournalEntry& e) {
            return e.kind == JournalEntry::Kind::File && e.path == entry.path && !e.kept.empty();
        });
        // The earlier file is put back now, ahead of its own entry, since it must be in place to
        // be registered. When Undo reaches that entry, the kept file is gone and TakeBack leaves
        // the path alone.
        if (replaced != entries_.end() && files.Exists(replaced->kept)) {
            if (auto problem = TakeBack(*replaced))
                return problem;
            CallSelfRegistration(*services_.libraries, entry.path, true);
        }
        break;
    }
    }
    return std::nullopt;
}

void InstallJournal::Undo()
{
    const std::lock_guard lock(mutex_);
    unfinished_.clear();
    std::vector<bool> stays(entries_.size(), false);
    // Newest first: with three entries i runs 2, 1, 0. A problem does not end the loop, so as much
    // as possible is taken back.
    for (size_t i = entries_.size(); i-- > 0;) {
        std::optional<std::string> problem;
        try {
            problem = TakeBack(entries_[i]);
        } catch (const std::exception&) {
            problem = "The registry key " + entries_[i].path + " cannot be put back as it was.";
        }
        if (problem) {
            stays[i] = true;
            AddOnce(unfinished_, std::move(*problem));
        }
    }
    // What stays is kept in its first order, so that a later attempt can work backwards through it
    // again. If a file in a new folder cannot be deleted, both entries stay, the folder's before
    // the file's.
    std::vector<JournalEntry> left;
    for (size_t i = 0; i < entries_.size(); ++i)
        // The folders that still stand are removed once what is left in them is gone.
        if (stays[i] || (!unfinished_.empty() && entries_[i].kind == JournalEntry::Kind::Folder &&
                         services_.files->DirectoryExists(entries_[i].path)))
            left.push_back(entries_[i]);
    Settle(left, false);
}

void InstallJournal::Commit()
{
    const std::lock_guard lock(mutex_);
    unfinished_.clear();
    // Marked whole first: should the deleting be cut short, the next start
    // finishes it rather than taking the install back.
    if (!file_.empty())
        services_.files->AppendDurably(file_, CommitLine());
    std::vector<JournalEntry> left;
    // Only files kept aside need clearing up; everything else the install made is meant to stay.
    for (const JournalEntry& entry : entries_) {
        if (entry.kind != JournalEntry::Kind::File || entry.kept.empty())
            continue;
        // A file in use (a plug-in another program has loaded) goes when Windows next starts.
        auto problem = Deleted(*services_.files, entry.kept);
        // Left over only when the file can neither be deleted now nor be marked for deletion at
        // the restart.
        if (problem && !services_.files->DeleteAtRestart(entry.kept)) {
            AddOnce(unfinished_, std::move(*problem));
            left.push_back(entry);
        }
    }
    Settle(left, true);
}

// Ends an Undo or a Commit, with mutex_ held. Entries left over replace the file's contents, so
// the next start deals with those alone; with none left the file is not touched here.
void InstallJournal::Settle(const std::vector<JournalEntry>& left, bool committed)
{
    if (!file_.empty() && !left.empty()) {
        std::string text = boundsLine_;
        for (const JournalEntry& entry : left)
            text += JournalLine(entry);
        // The commit line is written again, because without it the next start would take the
        // install back instead of finishing the deletions.
        services_.files->ReplaceAtomically(file_, committed ? text + CommitLine() : text);
    }
    entries_.clear();
    written_.clear();
}

std::vector<std::string> InstallJournal::TakeBack(sys::Services& services, const std::string& file,
                                                  const JournalText& journal)
{
    InstallJournal interrupted(services);
    interrupted.file_ = file;
    interrupted.boundsLine_ = BoundsLine(journal.bounds);
    // Set directly rather than through Note, which would append them to the file a second time.
    interrupted.entries_ = journal.entries;
    if (journal.committed)
        interrupted.Commit();
    else
        interrupted.Undo();
    // The result is copied before the journal is destroyed; the destructor's Undo clears the list
    // but finds no entries left.
    return interrupted.unfinished_;
}

void RestoreKey(sys::Registry& registry, const JournalEntry& key)
{
    // A key that the install created goes as a whole; one that was there before gets its values
    // back one by one.
    if (!key.existed) {
        registry.DeleteKey(key.root, key.path);
        return;
    }
    registry.OpenKey(key.root, key.path, true, sys::RegAccess::AllAccess);
    for (const sys::NamedRegValue& now : registry.Values(key.root, key.path)) {
        // If the key held A and B before and holds B and C now, C is deleted here, and A and B are
        // then written with their old contents.
        const bool before = std::any_of(key.values.begin(), key.values.end(),
                                        [&now](const sys::NamedRegValue& v) { return v.name == now.name; });
        if (!before)
            registry.DeleteValue(key.root, key.path, now.name);
    }
    for (const sys::NamedRegValue& value : key.values)
        registry.WriteValue(key.root, key.path, value.name, value.value);
}
