#pragma once

#include <filesystem>
#include <optional>

// One start of the setup program for the bench, in a process of its own, so
// that its time and peak memory are the program's alone.
struct SetupRun {
    double startupSeconds = 0;  // from its start until its first page is up
    double seconds = 0;         // from then until the install or the run ends
    double cpuSeconds = 0;      // user and system time of all its threads, start-up included
    double peakMiB = 0;
    bool installed = false;
};

// Starts the setup program of the distribution folder and either leaves at
// once (idle) or walks the wizard through a whole install into a fresh
// destination. work is a folder the run may use for itself.
SetupRun RunSetup(const std::filesystem::path& dist, const std::filesystem::path& work, bool install);

// The processor time this process has used so far, its threads together.
double ProcessCpuSeconds();

// Writes out what is still cached of a file the bench made, so that the
// system's writing it back later does not fall into a timed run.
void FlushToDisk(const std::filesystem::path& file);

// Where the bench starts itself again as that process (Windows), the exit
// code of that run when these are its arguments; nothing otherwise.
std::optional<int> RunAsSetupProcess(int argc, char** argv);
