/*
 * Prints a percentage when it has moved by a visible step, so callers may report as often as they
 * like.
 */
#include "tools/Progress.h"

#include <unistd.h>

#include <iostream>

ProgressPrinter::ProgressPrinter(std::string step, bool show)
    : step_(std::move(step)), show_(show), terminal_(isatty(STDERR_FILENO) != 0)
{
}

void ProgressPrinter::operator()(std::uint64_t done, std::uint64_t total)
{
    // The threshold also keeps a total of zero away from the division.
    if (total >= kMinimumBytes)
        Show(static_cast<int>(done * 100 / total));
}

void ProgressPrinter::operator()(double share)
{
    if (show_)
        Show(static_cast<int>(share * 100));
}

void ProgressPrinter::Show(int percent)
{
    if (percent < shown_)
        shown_ = -1;  // a new step began
    const int step = terminal_ ? 1 : 25;
    // -1 / 25 is 0, so without the second test the opening 0% would count as already shown.
    if (percent / step == shown_ / step && shown_ >= 0)
        return;
    shown_ = percent;
    std::cerr << (terminal_ ? "\r" : "") << "orlpack:   " << step_ << ' ' << percent << '%'
              << (terminal_ && percent < 100 ? "" : "\n") << std::flush;
}
