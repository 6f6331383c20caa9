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
            const std::string name = nameOf(run);
            if (run.run_type == Run::RT_Aggregate && run.aggregate_name == "median")
            {
                seconds[name] = runSeconds;
                medians.insert(name);
            }
            else if (run.run_type == Run::RT_Iteration && !medians.contains(name))
            {
                seconds[name] = runSeconds;
            }
        }
    }

    // The run's name without a fixed iteration count or its own timing ("manual_time"), which a
    // benchmark may set and the ratios do not name.
    static std::string nameOf(const Run& run)
    {
        benchmark::BenchmarkName name = run.run_name;
        name.iterations.clear();
        name.time_type.clear();
        return name.str();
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
