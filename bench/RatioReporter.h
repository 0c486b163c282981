#pragma once

#include <cstdio>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include <benchmark/benchmark.h>

// The console report, followed by each figure as a ratio to its baseline from the same
// run: pairs of (figure, baseline) benchmark names.
class RatioReporter : public benchmark::ConsoleReporter
{
public:
    explicit RatioReporter(std::vector<std::pair<std::string, std::string>> pairs) : _pairs(std::move(pairs)) {}

    void ReportRuns(const std::vector<Run> &runs) override
    {
        for (const Run &run : runs) {
            if (run.run_type == Run::RT_Iteration && !run.error_occurred)
                _times[run.run_name.function_name] = run.GetAdjustedRealTime();
        }
        ConsoleReporter::ReportRuns(runs);
    }

    void Finalize() override
    {
        ConsoleReporter::Finalize();
        for (const auto &[figure, baseline] : _pairs) {
            const auto f = _times.find(figure);
            const auto b = _times.find(baseline);
            if (f == _times.end() || b == _times.end() || b->second <= 0)
                continue;
            std::printf("%-28s %10.2f  vs %-22s %10.2f  ratio %.2fx\n", figure.c_str(), f->second, baseline.c_str(),
                        b->second, f->second / b->second);
        }
    }

    const std::map<std::string, double> &times() const { return _times; }

private:
    std::vector<std::pair<std::string, std::string>> _pairs;
    std::map<std::string, double> _times;
};
