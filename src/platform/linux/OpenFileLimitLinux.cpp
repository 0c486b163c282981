/*
 * Raises the soft limit on open descriptors towards the wanted number, never above the hard limit,
 * and returns how many of the wanted ones are available.
 */
#include "platform/OpenFileLimit.h"

#include <sys/resource.h>

#include <algorithm>

int OpenFileLimit::raiseTo(int wanted)
{
    rlimit limit{};
    if (getrlimit(RLIMIT_NOFILE, &limit) != 0)
        return 1024;
    const rlim_t target = limit.rlim_max == RLIM_INFINITY ? rlim_t(wanted) : std::min<rlim_t>(rlim_t(wanted), limit.rlim_max);
    if (limit.rlim_cur != RLIM_INFINITY && limit.rlim_cur < target) {
        limit.rlim_cur = target;
        if (setrlimit(RLIMIT_NOFILE, &limit) != 0)
            getrlimit(RLIMIT_NOFILE, &limit);
    }
    // With 8192 wanted, a soft limit of 1024 and a hard one of 4096, the result is 4096.
    return limit.rlim_cur == RLIM_INFINITY ? wanted : int(std::min<rlim_t>(limit.rlim_cur, rlim_t(wanted)));
}
