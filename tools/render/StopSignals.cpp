/*
 * Records which stop signal arrived, for the render to poll through stopSignal; the handler
 * restores the default action, so a second such signal ends the program at once.
 */
#include "StopSignals.h"

#include <atomic>
#include <csignal>
#include <cstdlib>

namespace render
{
namespace
{
std::atomic<int> received { 0 };
static_assert (std::atomic<int>::is_always_lock_free, "set from a signal handler");

// Windows has no SIGHUP.
constexpr int stopSignals[] = { SIGINT, SIGTERM,
#ifdef SIGHUP
                                SIGHUP
#endif
};

extern "C" void onStopSignal (int signal)
{
    // Only a lock-free atomic store, which a signal handler may make.
    received = signal;
    std::signal (signal, SIG_DFL);
}
} // namespace

void catchStopSignals()
{
    for (const auto signal : stopSignals)
        std::signal (signal, onStopSignal);
}

int stopSignal() noexcept
{
    return received;
}

void endBySignal (int signal)
{
    std::signal (signal, SIG_DFL);
    std::raise (signal);
    // Reached only if raising the signal did not end the process; 128 plus the signal is the exit
    // status shells use for it.
    std::_Exit (128 + signal);
}
} // namespace render
