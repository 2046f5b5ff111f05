#pragma once

#include <sys/resource.h>

#include <cstddef>
#include <fstream>
#include <string>

// The process's virtual address space, as the kernel accounts it.
namespace AddressSpace
{
inline std::size_t currentBytes()
{
    std::ifstream status ("/proc/self/status");
    std::string key;
    while (status >> key)
    {
        if (key == "VmSize:")
        {
            std::size_t kibibytes = 0;
            status >> kibibytes;
            return kibibytes * 1024;
        }
        status.ignore (4096, '\n');
    }
    return 0;
}

// Limits the address space to what is in use now plus headroom, for as long as it lives.
class ScopedLimit
{
public:
    explicit ScopedLimit (std::size_t headroomBytes)
    {
        getrlimit (RLIMIT_AS, &previous);
        rlimit limited = previous;
        limited.rlim_cur = currentBytes() + headroomBytes;
        setrlimit (RLIMIT_AS, &limited);
    }

    ~ScopedLimit() { setrlimit (RLIMIT_AS, &previous); }

    ScopedLimit (const ScopedLimit&) = delete;
    ScopedLimit& operator= (const ScopedLimit&) = delete;

private:
    rlimit previous {};
};

constexpr std::size_t gibibyte = std::size_t { 1 } << 30;
} // namespace AddressSpace
