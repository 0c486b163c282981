#pragma once

#include <algorithm>
#include <cstdio>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include <benchmark/benchmark.h>

// One line of the report: a figure beside its baseline from the same run, as a ratio.
inline void printRatio(const std::string &figure, double value, const std::string &baseline, double base)
{
    std::printf("%-28s %10.2f  vs %-32s %10.2f  ratio %.2fx\n", figure.c_str(), value, baseline.c_str(), base,
                value / base);
}

// The console report, followed by each figure as a ratio to its baseline from the same
// run: pairs of (figure, baseline) benchmark names, where either may be the sum of
// several benchmarks ("a+b").
class RatioReporter : public benchmark::ConsoleReporter
{
public:
    explicit RatioReporter(std::vector<std::pair<std::string, std::string>> pairs) : _pairs(std::move(pairs)) {}

    void ReportRuns(const std::vector<Run> &runs) override
    {
        // With repetitions, the fastest repetition stands for the figure (a "min" statistic,
        // see minStatistic), else the median: noise on a shared machine only ever adds time.
        for (const Run &run : runs) {
            if (run.error_occurred)
                continue;
            const std::string &name = run.run_name.function_name;
            if (run.run_type == Run::RT_Aggregate && run.aggregate_name == "min")
                _mins[name] = run.GetAdjustedRealTime();
            else if (run.run_type == Run::RT_Aggregate && run.aggregate_name == "median")
                _medians[name] = run.GetAdjustedRealTime();
            else if (run.run_type == Run::RT_Iteration && !_medians.count(name))
                _times[name] = run.GetAdjustedRealTime();
        }
        for (const auto &[name, median] : _medians)
            _times[name] = median;
        for (const auto &[name, min] : _mins)
            _times[name] = min;
        ConsoleReporter::ReportRuns(runs);
    }

    void Finalize() override
    {
        ConsoleReporter::Finalize();
        for (const auto &[figure, baseline] : _pairs) {
            const double f = sum(figure);
            const double b = sum(baseline);
            if (f > 0 && b > 0)
                printRatio(figure, f, baseline, b);
        }
    }

    const std::map<std::string, double> &times() const { return _times; }

private:
    // 0 when any part is missing.
    double sum(const std::string &names) const
    {
        double total = 0;
        size_t start = 0;
        while (start <= names.size()) {
            const size_t end = std::min(names.find('+', start), names.size());
            const auto it = _times.find(names.substr(start, end - start));
            if (it == _times.end())
                return 0;
            total += it->second;
            start = end + 1;
        }
        return total;
    }

    std::vector<std::pair<std::string, std::string>> _pairs;
    std::map<std::string, double> _times;
    std::map<std::string, double> _medians;
    std::map<std::string, double> _mins;
};

// The fastest of the repetitions, for benchmark::internal::Benchmark::ComputeStatistics.
inline double minStatistic(const std::vector<double> &values)
{
    return values.empty() ? 0.0 : *std::min_element(values.begin(), values.end());
}
