#pragma once

#include <fstream>
#include <string>

// The process's resident memory, as the kernel accounts it over all its mappings (/proc/self/smaps_rollup).
// A page that several mappings share, such as one copy of RNNoise's model seen by every state, counts once per
// mapping in rss but once in all in pss, split between the mappings: pss is the memory the process really holds.
namespace ResidentMemory
{
struct Usage
{
    double rss = 0;
    double pss = 0;
    double sharedBytes = 0;  // pages that more than one mapping holds, once per mapping
    double privateBytes = 0; // pages that one mapping alone holds: what the process would give back without it
};

inline Usage current()
{
    std::ifstream rollup ("/proc/self/smaps_rollup");
    std::string line;
    Usage usage;

    // Lines read "Key:   1234 kB"; the first line names the address range and is skipped.
    std::getline (rollup, line);
    std::string key;
    double kibibytes = 0;
    std::string unit;

    while (rollup >> key >> kibibytes >> unit)
    {
        const double bytes = kibibytes * 1024.0;

        if (key == "Rss:")
            usage.rss = bytes;
        else if (key == "Pss:")
            usage.pss = bytes;
        else if (key == "Shared_Clean:" || key == "Shared_Dirty:")
            usage.sharedBytes += bytes;
        else if (key == "Private_Clean:" || key == "Private_Dirty:")
            usage.privateBytes += bytes;
    }

    return usage;
}

constexpr double mebibyte = 1024.0 * 1024.0;
} // namespace ResidentMemory
