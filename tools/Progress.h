#pragma once

#include <cstdint>
#include <string>

// Shows the progress of a long step on stderr: one updating line on a
// terminal, a line at every quarter otherwise. Steps over fewer than
// kMinimumBytes bytes show nothing.
class ProgressPrinter {
public:
    static constexpr std::uint64_t kMinimumBytes = 8u << 20;

    // show = false makes the share form silent (for a small archive).
    explicit ProgressPrinter(std::string step, bool show = true);

    void operator()(std::uint64_t done, std::uint64_t total);
    void operator()(double share);

private:
    void Show(int percent);

    std::string step_;
    bool show_;
    bool terminal_;
    int shown_ = -1;
};
