#pragma once

namespace render
{
// A one-line progress bar on standard error, drawn only when standard error is a terminal so that logs and pipes
// stay clean.
class ProgressBar
{
public:
    ProgressBar();
    ~ProgressBar();

    // `done` from 0 to 1; redraws only when the shown percentage changes.
    void show (double done);

    // Removes the bar from the terminal.
    void clear();

private:
    bool onTerminal;
    int shownPercent = -1;
};
} // namespace render
