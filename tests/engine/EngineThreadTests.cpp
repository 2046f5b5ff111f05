// Engines on different threads share nothing: running them at the same time changes no bit of their output.
#include "EngineRunner.h"
#include "TestSignals.h"

#include <gtest/gtest.h>

#include <thread>

// Run first in its process: the library's first states, from which all later ones start, made on two threads at once.
TEST (EngineThreads, FirstEnginesMadeOnTwoThreadsAtOnceWorkAsLaterOnes)
{
    constexpr std::size_t length = 480 * 40;
    const EngineRunner::Channels input { TestSignals::voicedSpeech (length, 0.5f), TestSignals::rumble (length, 0.05f, 7) };
    auto run = [&] {
        auto engine = EngineRunner::makeEngine (2);
        return EngineRunner::runFixedBlocks (*engine, input, 480, 0.5f, 20);
    };

    EngineRunner::Channels first, second;
    std::thread other ([&] { second = run(); });
    first = run();
    other.join();

    const auto later = run();
    EXPECT_EQ (first, later);
    EXPECT_EQ (second, later);
}

TEST (EngineThreads, TwoEnginesAtOnceMatchTheSameEnginesOneAfterTheOther)
{
    constexpr std::size_t length = 512 * 200;
    const EngineRunner::Channels firstInput { TestSignals::voicedSpeech (length, 0.5f),
                                              TestSignals::rumble (length, 0.05f, 8) };
    const EngineRunner::Channels secondInput { TestSignals::rumble (length, 0.1f, 9),
                                               TestSignals::voicedSpeech (length, 0.8f) };

    auto runFirst = [&] {
        auto engine = EngineRunner::makeEngine (2);
        return EngineRunner::runFixedBlocks (*engine, firstInput, 512, 0.6f, 20);
    };
    auto runSecond = [&] {
        auto engine = EngineRunner::makeEngine (2);
        return EngineRunner::runFixedBlocks (*engine, secondInput, 480, 0.3f, 50);
    };

    const auto firstAlone = runFirst();
    const auto secondAlone = runSecond();

    EngineRunner::Channels firstTogether, secondTogether;
    std::thread other ([&] { secondTogether = runSecond(); });
    firstTogether = runFirst();
    other.join();

    EXPECT_EQ (firstTogether, firstAlone);
    EXPECT_EQ (secondTogether, secondAlone);
}
