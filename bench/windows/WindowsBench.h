// What the Windows benchmarks share: a task awaited on a nested loop, the median.
#pragma once

#include <algorithm>
#include <vector>

#include <QCoroTask>

namespace WindowsBench {
template<typename T>
T await(QCoro::Task<T> task)
{
    return QCoro::waitFor(std::move(task));
}

inline double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}
} // namespace WindowsBench
