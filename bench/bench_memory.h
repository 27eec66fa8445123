#pragma once
// Resident memory of the benchmark process, for the goals that bound what a path keeps.

#include <sys/resource.h>
#include <unistd.h>

#include <cstdio>

namespace tmsl::bench {

// Resident now, from /proc (0 where it cannot be read).
inline long currentRssKb()
{
    FILE *file = std::fopen("/proc/self/statm", "r");
    if (!file)
        return 0;
    long pages = 0;
    long resident = 0;
    const bool read = std::fscanf(file, "%ld %ld", &pages, &resident) == 2;
    std::fclose(file);
    return read ? resident * (sysconf(_SC_PAGESIZE) / 1024) : 0;
}

// The highest resident size the process reached; it only rises.
inline long peakRssKb()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

} // namespace tmsl::bench
