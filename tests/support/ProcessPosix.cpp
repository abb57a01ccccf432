/*
 * Starts and watches a child process with fork, execve and waitpid, and holds files with flock.
 * The constructor returns only after the child has become the program or has failed to. Running is
 * the one place that collects an exit code; Wait polls it, and the destructor asks it before
 * killing.
 */
#include "support/Process.h"

#include <cerrno>
#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

#include <stdexcept>
#include <thread>

extern char** environ;

struct Process::Handle {
    pid_t pid;
};

Process::Process(const std::filesystem::path& program, const std::vector<std::string>& arguments,
                 const std::map<std::string, std::string>& environment, const std::filesystem::path& output,
                 Start start)
{
    // Variables that the caller sets are left out of the inherited ones, so each of those names
    // occurs once, with the caller's value.
    std::vector<std::string> variables;
    for (char** e = environ; *e != nullptr; ++e) {
        const std::string variable = *e;
        if (!environment.contains(variable.substr(0, variable.find('='))))
            variables.push_back(variable);
    }
    for (const auto& [name, value] : environment)
        variables.push_back(name + "=" + value);
    std::vector<std::string> argv{program.string()};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    // The pointers lead into the strings themselves, so the vectors must not change between here
    // and execve. All of this is built before the fork, as the child of a process with several
    // threads may not safely allocate memory.
    auto pointers = [](std::vector<std::string>& texts) {
        std::vector<char*> result;
        for (std::string& text : texts)
            result.push_back(text.data());
        result.push_back(nullptr);
        return result;
    };
    std::vector<char*> argp = pointers(argv), envp = pointers(variables);
    // Closed by the program's start (close-on-exec): then it is the program.
    int started[2];
    if (pipe2(started, O_CLOEXEC) != 0)
        throw std::runtime_error("pipe");
    const pid_t pid = fork();
    if (pid == 0) {
        if (!output.empty()) {
            const int in = open("/dev/null", O_RDONLY);
            const int out = open(output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            if (in < 0 || out < 0 || dup2(in, 0) < 0 || dup2(out, 1) < 0)
                _exit(127);
        }
        execve(argp[0], argp.data(), envp.data());
        // A failed start is not thrown: it shows as exit code 127.
        _exit(127);
    }
    // The parent's own writing end must go first, or the read below would never see the end of the
    // pipe.
    close(started[1]);
    char none;
    while (read(started[0], &none, 1) < 0 && errno == EINTR) {
    }
    close(started[0]);
    if (pid < 0)
        throw std::runtime_error("cannot start " + program.string());
    handle_ = new Handle{pid};
    // The wait above makes sure that the stop hits the program and not the forked copy of this
    // process before its execve.
    if (start == Start::Held)
        kill(pid, SIGSTOP);
}

Process::~Process()
{
    if (Running()) {
        // SIGKILL ends a stopped program too, and the waitpid after it leaves no zombie behind.
        kill(handle_->pid, SIGKILL);
        waitpid(handle_->pid, nullptr, 0);
    }
    delete handle_;
}

bool Process::Running()
{
    // A process can be collected only once, and its number may then be used again, so the code is
    // kept and the number not asked for again.
    if (exitCode_)
        return false;
    int status = 0;
    if (waitpid(handle_->pid, &status, WNOHANG) == handle_->pid) {
        // Death by a signal is reported as shells do it: SIGKILL (9) gives 137.
        exitCode_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        return false;
    }
    return true;
}

std::optional<int> Process::Wait(std::chrono::milliseconds timeout)
{
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    // Running comes first, so even a timeout of zero notices a program that has already ended.
    while (Running() && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    return exitCode_;
}

void KillThisProcess()
{
    kill(getpid(), SIGKILL);
    _exit(137);  // not reached
}

FileHeldOpen::FileHeldOpen(const std::filesystem::path& hostPath)
{
    // Close-on-exec keeps the lock out of programs started meanwhile, which would otherwise hold
    // it after this object is gone.
    const int fd = open(hostPath.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0 || flock(fd, LOCK_EX) != 0)
        throw std::runtime_error("cannot hold " + hostPath.string());
    handle_ = reinterpret_cast<void*>(static_cast<intptr_t>(fd));
}

FileHeldOpen::~FileHeldOpen()
{
    // Closing the descriptor also gives up the lock.
    close(static_cast<int>(reinterpret_cast<intptr_t>(handle_)));
}
