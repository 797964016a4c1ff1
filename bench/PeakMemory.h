// The peak resident memory of this process, as the benchmarks' child
// processes report it.
#pragma once

#include <fstream>
#include <string>

// The peak resident memory of this process in KiB. getrusage's figure
// would carry the parent's over the exec of a child, so the kernel's
// high-water mark of this program's own memory is read instead.
inline long PeakKiB() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("VmHWM:", 0) == 0)
            return std::stol(line.substr(6));
    }
    return 0;
}
