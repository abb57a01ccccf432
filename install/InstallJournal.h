#pragma once

#include "platform/sys/Services.h"

#include <functional>
#include <mutex>
#include <string>
#include <vector>

// What one install has done, so that a failed install takes back exactly that
// and nothing else: each file it wrote or replaced, each folder it made, each
// registration. A file or folder that was there before and that the install
// did not replace is never noted, so it is never touched. The threads that
// unpack containers note their files too: every call may come from any thread.
class InstallJournal {
public:
    explicit InstallJournal(sys::FileSystem& files) : files_(files) {}

    // A folder this install created.
    void MadeFolder(const std::string& path);
    // A file this install created or replaced (also one written in part).
    void WroteFile(const std::string& path);
    // A noted file renamed: it is taken back under its new name.
    void Renamed(const std::string& from, const std::string& to);
    // Anything else this install did, with what takes it back.
    void Did(std::function<void()> undo);

    // The files noted, under their names now.
    std::vector<std::string> Files();

    // Takes back everything noted, latest first, and forgets it: files are
    // deleted whatever their attributes, folders removed when they are empty.
    // A step that fails does not keep the others from being taken back.
    void Undo();

private:
    struct Entry {
        enum class Kind { Folder, File, Action } kind;
        std::string path;
        std::function<void()> undo;
    };
    void Note(Entry entry);

    sys::FileSystem& files_;
    std::mutex mutex_;
    std::vector<Entry> done_;
};
