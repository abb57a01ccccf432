#pragma once

#include <chrono>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

// A program of the host started for a test, with arguments and extra
// environment; killed if it is still running when the object goes. With an
// output file, its standard output goes there and its input is empty.
class Process {
public:
    Process(const std::filesystem::path& program, const std::vector<std::string>& arguments = {},
            const std::map<std::string, std::string>& environment = {}, const std::filesystem::path& output = {});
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
