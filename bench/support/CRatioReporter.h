#pragma once

#include <benchmark/benchmark.h>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

// The console table, with each run's real seconds per iteration kept so that a benchmark can be
// printed as a ratio to its reference measured in the same run.
class CRatioReporter : public benchmark::ConsoleReporter
{
  public:
    void ReportRuns(const std::vector<Run>& runs) override
    {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs)
        {
            if (run.run_type == Run::RT_Iteration)
            {
                seconds[run.benchmark_name()] =
                    run.GetAdjustedRealTime() / benchmark::GetTimeUnitMultiplier(run.time_unit);
            }
        }
    }

    // Prints "ours / reference = r" when both ran.
    void printRatio(const char* ours, const char* reference) const
    {
        const auto a = seconds.find(ours);
        const auto b = seconds.find(reference);
        if (a != seconds.end() && b != seconds.end() && b->second > 0.0)
        {
            std::printf("%s / %s = %.2f\n", ours, reference, a->second / b->second);
        }
    }

    std::map<std::string, double> seconds;
};
