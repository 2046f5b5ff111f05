/*
 * Redraws one line in place with a carriage return and remembers the percentage last drawn, so
 * repeated calls with the same value cost nothing and clear knows whether a line is there to
 * erase.
 */
#include "ProgressBar.h"

#include <algorithm>
#include <cstdio>
#include <string>
#include <unistd.h>

namespace render
{
namespace
{
constexpr int barWidth = 40;
}

ProgressBar::ProgressBar() : onTerminal (isatty (fileno (stderr)) != 0) {}

ProgressBar::~ProgressBar()
{
    clear();
}

void ProgressBar::clear()
{
    if (onTerminal && shownPercent >= 0)
        std::fputs ("\r\033[K", stderr);
    shownPercent = -1;
}

void ProgressBar::show (double done)
{
    const auto percent = (int) (std::clamp (done, 0.0, 1.0) * 100.0);

    if (! onTerminal || percent == shownPercent)
        return;

    shownPercent = percent;
    // Example: 37 % fills 37 * 40 / 100 = 14 of the 40 cells.
    const auto filled = percent * barWidth / 100;
    std::fprintf (stderr, "\r[%s%s] %3d%%", std::string ((size_t) filled, '#').c_str(),
                  std::string ((size_t) (barWidth - filled), ' ').c_str(), percent);
    std::fflush (stderr);
}
} // namespace render
