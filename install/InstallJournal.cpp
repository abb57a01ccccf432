// The install's journal: each change noted before it is made, taken back in
// reverse when the install fails.
#include "install/InstallJournal.h"

#include "install/JournalText.h"
#include "install/Registration.h"

#include <algorithm>
#include <stdexcept>

namespace {

// A free name beside the file for keeping it aside: on the same volume, so
// that keeping and putting back are renames that cannot fail for want of room.
std::string KeepingName(sys::FileSystem& files, const std::string& path)
{
    std::string name = path + ".orlisto-kept";
    for (int n = 2; files.Exists(name); ++n)
        name = path + ".orlisto-kept" + std::to_string(n);
    return name;
}

// Deletes a file whatever its attributes.
void DeleteWhateverItsAttributes(sys::FileSystem& files, const std::string& path)
{
    files.SetAttributes(path, 0);
    files.Delete(path);
}

}  // namespace

InstallJournal::~InstallJournal()
{
    Undo();
}

void InstallJournal::Note(JournalEntry entry)
{
    if (!file_.empty() && !services_.files->AppendDurably(file_, JournalLine(entry)))
        throw std::runtime_error("The install's journal " + file_ + " cannot be written.");
    entries_.push_back(std::move(entry));
}

bool InstallJournal::Wrote(const std::string& path) const
{
    return written_.count(path) > 0;
}

bool InstallJournal::MakeFolder(const std::string& path)
{
    sys::FileSystem& files = *services_.files;
    const std::lock_guard lock(mutex_);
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
    if (Wrote(path))
        return true;
    const std::string kept = files.Exists(path) ? KeepingName(files, path) : std::string();
    Note({.kind = JournalEntry::Kind::File, .path = path, .kept = kept});
    if (!kept.empty() && !files.Move(path, kept)) {
        entries_.pop_back();  // the file stands as it was
        return false;
    }
    written_.insert(path);
    return true;
}

bool InstallJournal::Move(const std::string& from, const std::string& to)
{
    if (!MakeWayFor(to))
        return false;
    sys::FileSystem& files = *services_.files;
    const std::lock_guard lock(mutex_);
    Note({.kind = JournalEntry::Kind::Move, .path = to, .from = from});
    if (!files.Move(from, to))
        return false;
    written_.erase(from);
    return true;
}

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

void InstallJournal::TakeBack(const JournalEntry& entry)
{
    sys::FileSystem& files = *services_.files;
    switch (entry.kind) {
    case JournalEntry::Kind::Folder:
        files.RemoveDir(entry.path);
        break;
    case JournalEntry::Kind::File:
        // Kept aside but no longer there: the file was never moved, and stands as it was.
        if (entry.kept.empty() || files.Exists(entry.kept)) {
            DeleteWhateverItsAttributes(files, entry.path);
            if (!entry.kept.empty())
                files.Move(entry.kept, entry.path);
        }
        break;
    case JournalEntry::Kind::Move:
        if (files.Exists(entry.path) && !files.Exists(entry.from))
            files.Move(entry.path, entry.from);
        break;
    case JournalEntry::Kind::Key:
        RestoreKey(*services_.registry, entry);
        break;
    case JournalEntry::Kind::Plugin: {
        CallSelfRegistration(*services_.libraries, entry.path, false);
        // An earlier install's plug-in of that name comes back registered.
        const auto replaced = std::find_if(entries_.begin(), entries_.end(), [&entry](const JournalEntry& e) {
            return e.kind == JournalEntry::Kind::File && e.path == entry.path && !e.kept.empty();
        });
        if (replaced != entries_.end() && files.Exists(replaced->kept)) {
            TakeBack(*replaced);
            CallSelfRegistration(*services_.libraries, entry.path, true);
        }
        break;
    }
    }
}

void InstallJournal::Undo()
{
    const std::lock_guard lock(mutex_);
    for (auto entry = entries_.rbegin(); entry != entries_.rend(); ++entry) {
        try {
            TakeBack(*entry);
        } catch (const std::exception&) {
            // What cannot be taken back stays; the rest is still taken back.
        }
    }
    entries_.clear();
    written_.clear();
}

void InstallJournal::Commit()
{
    const std::lock_guard lock(mutex_);
    // Marked whole first: should the deleting be cut short, the next start
    // finishes it rather than taking the install back.
    if (!file_.empty())
        services_.files->AppendDurably(file_, CommitLine());
    for (const JournalEntry& entry : entries_)
        if (entry.kind == JournalEntry::Kind::File && !entry.kept.empty())
            DeleteWhateverItsAttributes(*services_.files, entry.kept);
    entries_.clear();
    written_.clear();
}

void InstallJournal::TakeBack(sys::Services& services, const JournalText& journal)
{
    InstallJournal interrupted(services);
    interrupted.entries_ = journal.entries;
    if (journal.committed)
        interrupted.Commit();
    else
        interrupted.Undo();
}

void RestoreKey(sys::Registry& registry, const JournalEntry& key)
{
    if (!key.existed) {
        registry.DeleteKey(key.root, key.path);
        return;
    }
    registry.OpenKey(key.root, key.path, true, sys::RegAccess::AllAccess);
    for (const sys::NamedRegValue& now : registry.Values(key.root, key.path)) {
        const bool before = std::any_of(key.values.begin(), key.values.end(),
                                        [&now](const sys::NamedRegValue& v) { return v.name == now.name; });
        if (!before)
            registry.DeleteValue(key.root, key.path, now.name);
    }
    for (const sys::NamedRegValue& value : key.values)
        registry.WriteValue(key.root, key.path, value.name, value.value);
}
