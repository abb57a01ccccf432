// The install's journal: what it wrote, taken back in reverse when it fails.
#include "install/InstallJournal.h"

#include <algorithm>

void InstallJournal::Note(Entry entry)
{
    const std::lock_guard lock(mutex_);
    done_.push_back(std::move(entry));
}

void InstallJournal::MadeFolder(const std::string& path)
{
    Note({Entry::Kind::Folder, path, {}});
}

void InstallJournal::WroteFile(const std::string& path)
{
    const std::lock_guard lock(mutex_);
    // The temporary file is written once for each container: one entry will do.
    const bool noted = std::any_of(done_.begin(), done_.end(), [&path](const Entry& entry) {
        return entry.kind == Entry::Kind::File && entry.path == path;
    });
    if (!noted)
        done_.push_back({Entry::Kind::File, path, {}});
}

void InstallJournal::Renamed(const std::string& from, const std::string& to)
{
    const std::lock_guard lock(mutex_);
    for (Entry& entry : done_)
        if (entry.kind == Entry::Kind::File && entry.path == from)
            entry.path = to;
}

void InstallJournal::Did(std::function<void()> undo)
{
    Note({Entry::Kind::Action, {}, std::move(undo)});
}

std::vector<std::string> InstallJournal::Files()
{
    const std::lock_guard lock(mutex_);
    std::vector<std::string> files;
    for (const Entry& entry : done_)
        if (entry.kind == Entry::Kind::File)
            files.push_back(entry.path);
    return files;
}

void InstallJournal::Undo()
{
    std::vector<Entry> done;
    {
        const std::lock_guard lock(mutex_);
        done.swap(done_);
    }
    for (auto entry = done.rbegin(); entry != done.rend(); ++entry) {
        try {
            switch (entry->kind) {
            case Entry::Kind::File:
                files_.SetAttributes(entry->path, 0);
                files_.Delete(entry->path);
                break;
            case Entry::Kind::Folder:
                files_.RemoveDir(entry->path);
                break;
            case Entry::Kind::Action:
                entry->undo();
                break;
            }
        } catch (const std::exception&) {
            // What cannot be taken back stays; the rest is still taken back.
        }
    }
}
