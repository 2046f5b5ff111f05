#pragma once

namespace render
{
// Ctrl-C, SIGTERM and SIGHUP ask a render to stop, so that it removes its temporary file and fails instead of
// leaving the file behind; a second such signal ends the program at once. SIGKILL cannot be caught.
void catchStopSignals();

// The signal that asked to stop, or 0.
int stopSignal() noexcept;

// Ends the program as the signal would have, once the render has cleaned up, so that a shell sees it stopped.
[[noreturn]] void endBySignal (int signal);
} // namespace render
