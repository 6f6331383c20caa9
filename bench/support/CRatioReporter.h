#pragma once

#include <benchmark/benchmark.h>
#include <cstdio>
#include <map>
#include <set>
#include <string>
#include <vector>

// The console table, with each benchmark's real seconds per iteration kept so that it can be
// printed as a ratio to its reference measured in the same run: the median of its repetitions
// when it was repeated, else its one run.
class CRatioReporter : public benchmark::ConsoleReporter
{
  public:
    void ReportRuns(const std::vector<Run>& runs) override
    {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs)
        {
            const double runSeconds =
                run.GetAdjustedRealTime() / benchmark::GetTimeUnitMultiplier(run.time_unit);
            if (run.run_type == Run::RT_Aggregate && run.aggregate_name == "median")
            {
                seconds[run.run_name.str()] = runSeconds;
                medians.insert(run.run_name.str());
            }
            else if (run.run_type == Run::RT_Iteration && !medians.contains(run.run_name.str()))
            {
                seconds[run.run_name.str()] = runSeconds;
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

  private:
    std::set<std::string> medians; // names whose seconds are a median already
};
