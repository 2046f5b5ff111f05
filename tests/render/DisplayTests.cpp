// The command-line tools work without a display: neither they nor the plug-in they load open an X connection, so a
// render never depends on an X server that may go away while it runs.

#include "Recordings.h"
#include "RendererProcess.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <thread>
#include <unistd.h>

namespace
{
// An X display that no server serves: the sockets where X clients connect for display :number, listened on to
// count the clients that try. Each connection is closed at once, so such a client fails rather than waits.
class UnservedDisplay
{
public:
    UnservedDisplay()
    {
        juce::File ("/tmp/.X11-unix").createDirectory();

        for (number = 900; number < 1000; ++number)
        {
            if (listenOn (false) && listenOn (true))
                break;

            closeSockets();
        }

        if (sockets.size() == 2)
            watcher = std::thread ([this] { acceptConnections(); });
    }

    ~UnservedDisplay()
    {
        stop = true;

        if (watcher.joinable())
            watcher.join();

        closeSockets();
        ::unlink (socketPath().toRawUTF8());
    }

    bool isListening() const noexcept { return sockets.size() == 2; }
    juce::String name() const { return ":" + juce::String (number); }
    int connections() const noexcept { return connectionCount; }

private:
    juce::String socketPath() const { return "/tmp/.X11-unix/X" + juce::String (number); }

    // Xlib tries the abstract socket of that name first, then the file.
    bool listenOn (bool abstract)
    {
        const auto fd = ::socket (AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK, 0);

        if (fd < 0)
            return false;

        sockets.push_back (fd);
        sockaddr_un address {};
        address.sun_family = AF_UNIX;
        const auto path = socketPath();
        std::memcpy (address.sun_path + (abstract ? 1 : 0), path.toRawUTF8(), (size_t) path.getNumBytesAsUTF8());
        const auto length = (socklen_t) (offsetof (sockaddr_un, sun_path) + (abstract ? 1 : 0) + path.getNumBytesAsUTF8());

        if (! abstract && juce::File (path).exists())
            return false;

        return ::bind (fd, reinterpret_cast<const sockaddr*> (&address), length) == 0 && ::listen (fd, 8) == 0;
    }

    void acceptConnections()
    {
        pollfd watched[] { { sockets[0], POLLIN, 0 }, { sockets[1], POLLIN, 0 } };

        while (! stop)
        {
            if (::poll (watched, 2, 20) <= 0)
                continue;

            for (const auto& socket : watched)
            {
                if ((socket.revents & POLLIN) == 0)
                    continue;

                if (const auto client = ::accept (socket.fd, nullptr, nullptr); client >= 0)
                {
                    ++connectionCount;
                    ::close (client);
                }
            }
        }
    }

    void closeSockets()
    {
        for (const auto fd : sockets)
            ::close (fd);

        sockets.clear();
    }

    int number = 0;
    std::vector<int> sockets;
    std::thread watcher;
    std::atomic<bool> stop { false };
    std::atomic<int> connectionCount { 0 };
};

} // namespace

TEST (CommandLineTools, NeverConnectToTheDisplay)
{
    UnservedDisplay display;
    ASSERT_TRUE (display.isListening());
    const juce::StringArray pointedAtIt { "DISPLAY=" + display.name() };

    const auto folder = juce::File::createTempFile ("hushling-display");
    folder.createDirectory();
    juce::AudioBuffer<float> tone (1, 48000);

    for (int i = 0; i < tone.getNumSamples(); ++i)
        tone.setSample (0, i, 0.1f * std::sin ((float) i * 0.05f));

    const auto input = folder.getChildFile ("tone.wav");
    writeRecording (input, tone, 48000.0, 16);

    const auto render = runRenderer ({ input.getFullPathName(), folder.getChildFile ("cleaned.wav").getFullPathName() },
                                     pointedAtIt);
    EXPECT_TRUE (render.succeeded()) << render.describe() << "\n" << render.output;

    const auto inspect = runInspector (pointedAtIt);
    EXPECT_TRUE (inspect.succeeded()) << inspect.describe() << "\n" << inspect.output;

    EXPECT_EQ (display.connections(), 0);
    folder.deleteRecursively();
}
