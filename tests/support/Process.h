#pragma once

#include <chrono>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

// A program of the host started for a test, with arguments and (on Linux)
// extra environment; killed if it is still running when the object goes. With
// an output file (on Linux), its standard output goes there and its input is
// empty. A held program is loaded but runs nothing of its own (Windows: its
// thread suspended; Linux: stopped), so it needs nothing, not even a display,
// to stay.
class Process {
public:
    enum class Start { Running, Held };
    Process(const std::filesystem::path& program, const std::vector<std::string>& arguments = {},
            const std::map<std::string, std::string>& environment = {}, const std::filesystem::path& output = {},
            Start start = Start::Running);
    ~Process();
    Process(const Process&) = delete;
    Process& operator=(const Process&) = delete;

    // The exit code, or nothing if it has not ended within the time.
    std::optional<int> Wait(std::chrono::milliseconds timeout);
    bool Running();

private:
    struct Handle;
    Handle* handle_ = nullptr;
    std::optional<int> exitCode_;
};

// A file held open as another program holds a file it reads (or a library
// it has loaded): while the object lives, Windows lets others read and load it
// but refuses to delete, rename or write it (on Linux, the stand-in does, for
// an exclusive lock taken on it).
class FileHeldOpen {
public:
    explicit FileHeldOpen(const std::filesystem::path& hostPath);
    ~FileHeldOpen();
    FileHeldOpen(const FileHeldOpen&) = delete;
    FileHeldOpen& operator=(const FileHeldOpen&) = delete;

private:
    void* handle_ = nullptr;  // the Windows handle, or the descriptor's number
};

// Ends this process at once, as the task manager or a power cut would: no
// destructor, no handler, nothing written out.
[[noreturn]] void KillThisProcess();
