#pragma once

#include <cstddef>

#if defined(_WIN32)
 #ifndef NOMINMAX
  #define NOMINMAX
 #endif
 #include <windows.h>
#else
 #include <sys/resource.h>

 #include <fstream>
 #include <string>
#endif

// The process's virtual address space, as the system accounts it.
namespace AddressSpace
{
#if defined(_WIN32)
// Windows keeps no total: every region that is reserved or committed counts.
inline std::size_t currentBytes()
{
    std::size_t total = 0;
    MEMORY_BASIC_INFORMATION region;

    for (auto* address = static_cast<char*> (nullptr); VirtualQuery (address, &region, sizeof region) == sizeof region;
         address = static_cast<char*> (region.BaseAddress) + region.RegionSize)
        if (region.State != MEM_FREE)
            total += region.RegionSize;

    return total;
}
#else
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

// Limits the address space to what is in use now plus headroom, for as long as it lives. Windows has no such limit
// (and reserving all free address space to imitate one makes Wine, which tracks every reserved page, run out of
// memory), so the tests that need it run on Linux only.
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
#endif

constexpr std::size_t mebibyte = std::size_t { 1 } << 20;
constexpr std::size_t gibibyte = std::size_t { 1 } << 30;
} // namespace AddressSpace
