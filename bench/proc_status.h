#pragma once

#include <cstdio>
#include <cstdlib>
#include <cstring>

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
