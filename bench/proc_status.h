#pragma once

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <sys/resource.h>

// A field of /proc/self/status in kB ("VmRSS:" now, "VmHWM:" the peak), 0 where there is none.
inline double statusKilobytes(const char *field)
{
    FILE *status = std::fopen("/proc/self/status", "r");
    char line[256];
    double kilobytes = 0;
    while (status && std::fgets(line, sizeof line, status)) {
        if (std::strncmp(line, field, std::strlen(field)) == 0)
            kilobytes = std::atof(line + std::strlen(field));
    }
    if (status)
        std::fclose(status);
    return kilobytes;
}

// The CPU time this process has used, all its threads, in ms.
inline double processCpuMs()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return (usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * 1e3 +
           (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e3;
}
