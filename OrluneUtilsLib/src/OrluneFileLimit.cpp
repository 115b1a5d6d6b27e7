#include "OrluneFileLimit.h"

#include <sys/resource.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "OrluneLogger.h"

namespace orlune {

std::uint64_t RaiseFileLimit() {
    rlimit limit{};
    if (::getrlimit(RLIMIT_NOFILE, &limit) != 0) {
        LogWarning(std::string("RaiseFileLimit - the descriptor limit cannot be read: ") + std::strerror(errno));
        return 0;
    }
    if (limit.rlim_cur == limit.rlim_max) {
        return static_cast<std::uint64_t>(limit.rlim_cur);
    }
    const rlim_t before = limit.rlim_cur;
    limit.rlim_cur = limit.rlim_max;
    if (::setrlimit(RLIMIT_NOFILE, &limit) != 0) {
        LogWarning("RaiseFileLimit - the descriptor limit stays at " + std::to_string(before) + ": " +
                   std::strerror(errno));
        return static_cast<std::uint64_t>(before);
    }
    return static_cast<std::uint64_t>(limit.rlim_cur);
}

std::uint64_t GetFileLimit() {
    rlimit limit{};
    if (::getrlimit(RLIMIT_NOFILE, &limit) != 0) {
        return 0;
    }
    return static_cast<std::uint64_t>(limit.rlim_cur);
}

}  // namespace orlune
