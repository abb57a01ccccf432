// The setup program as the build made it, with its terminal view over the
// POSIX stand-in, fed the wizard's commands on its input.
#include "bench/SetupRun.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace fs = std::filesystem;

// The work folder is the program's Windows root. The start-up ends when the
// program first writes its page; only then are the commands given.
SetupRun RunSetup(const fs::path& dist, const fs::path& root, bool install)
{
    using Clock = std::chrono::steady_clock;
    // The destination typed here has to match the folder tested at the end of the run, where
    // drive_c under the root holds what the program calls C:.
    const std::string commands = install ? "n\nn\nn\nn\nd C:\\Orlisto\nn\nn\nx\n" : "x\n";
    fs::create_directories(root / "tmp");
    int input[2], output[2];
    if (pipe(input) != 0 || pipe(output) != 0)
        return {};
    std::fflush(stdout);
    const auto start = Clock::now();
    const pid_t pid = fork();
    if (pid == 0) {
        dup2(input[0], 0);
        dup2(output[1], 1);
        // The child must not keep input[1]: it would hold its own input open and never read the
        // end of it.
        for (const int fd : {input[0], input[1], output[0], output[1]})
            close(fd);
        setenv("ORLISTO_WINROOT", root.c_str(), 1);
        setenv("ORLISTO_VIEW", "terminal", 1);  // the commands come on its input
        setenv("TMPDIR", (root / "tmp").c_str(), 1);
        const std::string program = (dist / "setup.exe").string();
        execl(program.c_str(), program.c_str(), static_cast<char*>(nullptr));
        // Reached only when execl fails; _exit leaves the child without running the bench's own
        // exit handlers.
        _exit(127);
    }
    // If the bench kept output[1] open, the reads below would never come to an end of file.
    close(input[0]);
    close(output[1]);
    char page[4096];
    // Blocks until the first output; 0 bytes mean that the output closed before any page was
    // written.
    const bool shown = read(output[0], page, sizeof page) > 0;
    const auto started = Clock::now();
    if (!shown || write(input[1], commands.data(), commands.size()) < 0)
        perror("setup.exe");
    close(input[1]);
    // Reading on to the end keeps the program from blocking on a full pipe.
    while (read(output[0], page, sizeof page) > 0) {
    }
    close(output[0]);
    int status = 0;
    rusage usage{};
    // wait4 gives the usage of this one child, so an earlier run's peak does not carry over as it
    // would with RUSAGE_CHILDREN.
    wait4(pid, &status, 0, &usage);
    const auto seconds = [](Clock::duration d) { return std::chrono::duration<double>(d).count(); };
    SetupRun run;
    run.startupSeconds = seconds(started - start);
    run.seconds = seconds(Clock::now() - started);
    const auto cpu = [](const timeval& t) {
        return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) / 1e6;
    };
    run.cpuSeconds = cpu(usage.ru_utime) + cpu(usage.ru_stime);
    // Linux counts ru_maxrss in KiB: 204800 becomes 200 MiB.
    run.peakMiB = static_cast<double>(usage.ru_maxrss) / 1024;
    run.installed = install && fs::exists(root / "drive_c" / "Orlisto" / "orlisto.cfg");
    return run;
}

double ProcessCpuSeconds()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    const auto cpu = [](const timeval& t) {
        return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) / 1e6;
    };
    return cpu(usage.ru_utime) + cpu(usage.ru_stime);
}

void FlushToDisk(const fs::path& file)
{
    // fsync accepts a read-only descriptor on Linux; a file that cannot be opened is passed over.
    const int fd = open(file.c_str(), O_RDONLY);
    if (fd >= 0) {
        fsync(fd);
        close(fd);
    }
}

std::optional<int> RunAsSetupProcess(int, char**)
{
    return std::nullopt;
}
