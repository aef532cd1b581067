// Fork and join for work split into independent tasks: the caller runs task 0 and threads of
// their own run the others, all joined before the call returns (no pool outlives it). When the
// system has no more threads to give, the caller runs the tasks that found none itself.
#pragma once

#include <system_error>
#include <thread>
#include <algorithm>
#include <vector>

namespace Vevoror::Chart::ZARazi::Platform::Internal {

template <class Task>
void RunParallel(int nTasks, Task&& task) {
    std::vector<std::thread> arrThreads;
    arrThreads.reserve(nTasks > 1 ? size_t(nTasks - 1) : 0);
    int nStarted = 1;
    try {
        for (; nStarted < nTasks; ++nStarted) arrThreads.emplace_back([&task, nStarted] { task(nStarted); });
    } catch (const std::system_error&) {
    }
    if (nTasks > 0) task(0);
    for (int i = nStarted; i < nTasks; ++i) task(i);
    for (std::thread& t : arrThreads) t.join();
}

// The number of cores, at least 1.
inline int CoreCount() { return int(std::max(1u, std::thread::hardware_concurrency())); }

}  // namespace Vevoror::Chart::ZARazi::Platform::Internal
