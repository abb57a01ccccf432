// Windows has no terminal view: the bench starts itself again, and that
// process runs the program's install sequence as the Windows tests do (the
// main form with the headless view over the real Win32 services), so that
// the time and the peak memory it reports are the program's alone.
#include "bench/SetupRun.h"

#include "support/Process.h"
#include "support/TestWorld.h"

#include <windows.h>
#include <psapi.h>

#include <chrono>
#include <cstdint>
#include <fstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

const char* const kSwitch = "--setup-process";
const char* const kDestination = "C:\\Program Files\\Orlisto";

// Starts the program from the distribution folder and, to install, walks the
// wizard to its ready page and on. The start-up runs from this process's
// start of the program until its first page is up; the install from then to
// its end, before the world clears it away. The peak is the working set's,
// which Wine takes from the system's count of the process's resident memory.
int SetupProcess(const std::string& dist, const std::string& report, bool install)
{
    using Clock = std::chrono::steady_clock;
    const auto start = Clock::now();
    TestWorld world({dist + "\\setup.exe"});
    TForm1* form = world.Start();
    const auto started = Clock::now();
    bool installed = false;
    if (install && !form->StopFlag) {
        for (int i = 0; i < 4; ++i)
            form->Btn1->Click();
        form->DPath->SetText(kDestination);
        form->Btn1->Click();
        form->Btn1->Click();
        installed = form->PageNumber == TForm1::kFinishedPage && world.view.messages.empty() &&
                    fs::exists(std::string(kDestination) + "\\orlisto.cfg");
    }
    const auto end = Clock::now();
    PROCESS_MEMORY_COUNTERS memory{};
    memory.cb = sizeof(memory);
    if (!GetProcessMemoryInfo(GetCurrentProcess(), &memory, sizeof(memory)))
        return 1;
    const auto seconds = [](Clock::duration d) { return std::chrono::duration<double>(d).count(); };
    std::ofstream(report) << seconds(started - start) << ' ' << seconds(end - started) << ' ' << ProcessCpuSeconds()
                          << ' ' << memory.PeakWorkingSetSize << ' ' << installed << '\n';
    return 0;
}

}  // namespace

SetupRun RunSetup(const fs::path& dist, const fs::path& work, bool install)
{
    fs::create_directories(work);
    const fs::path report = work / "report.txt";
    char self[MAX_PATH];
    if (GetModuleFileNameA(nullptr, self, MAX_PATH) == 0)
        return {};
    Process process(self, {kSwitch, dist.string(), report.string(), install ? "install" : "idle"});
    if (process.Wait(std::chrono::hours(2)) != 0)
        return {};
    SetupRun run;
    double peakBytes = 0;
    std::ifstream(report) >> run.startupSeconds >> run.seconds >> run.cpuSeconds >> peakBytes >> run.installed;
    run.peakMiB = peakBytes / (1 << 20);
    return run;
}

double ProcessCpuSeconds()
{
    FILETIME created, exited, kernel, user;
    if (!GetProcessTimes(GetCurrentProcess(), &created, &exited, &kernel, &user))
        return 0;
    const auto cpu = [](const FILETIME& t) {
        return static_cast<double>((uint64_t{t.dwHighDateTime} << 32) | t.dwLowDateTime) / 1e7;  // 100 ns units
    };
    return cpu(user) + cpu(kernel);
}

void FlushToDisk(const fs::path& file)
{
    HANDLE handle = CreateFileW(file.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle != INVALID_HANDLE_VALUE) {
        FlushFileBuffers(handle);
        CloseHandle(handle);
    }
}

std::optional<int> RunAsSetupProcess(int argc, char** argv)
{
    if (argc != 5 || std::string(argv[1]) != kSwitch)
        return std::nullopt;
    return SetupProcess(argv[2], argv[3], std::string(argv[4]) == "install");
}
