/*
 * Smooths a series with repeated box averages, each pass reading only the results of the pass
 * before.
 */
#include "editor/tools/MovingAverage.h"

#include "editor/tools/DebugListing.h"

#include <algorithm>

namespace
{

constexpr int WINDOW = 12; // entries on either side of the moving average

} // namespace

void movingAveragePasses(std::vector<double>& values, int passes, CDebugListing* listing)
{
    const int n = int(values.size());
    std::vector<double> next(values.size());
    for (int pass = 0; pass < passes; ++pass)
    {
        for (int i = 0; i < n; ++i)
        {
            // The window is clipped at the ends: of 100 entries, entry 3 averages entries 0 to 15,
            // which is 16 values, while entry 50 averages 25.
            const int first = std::max(0, i - WINDOW);
            const int last = std::min(n - 1, i + WINDOW);
            double sum = 0.0;
            for (int k = first; k <= last; ++k)
            {
                sum += values[size_t(k)];
            }
            const int count = last - first + 1;
            // Goes to a second buffer, since later entries still need the old value.
            next[size_t(i)] = sum / count;
            if (listing != nullptr)
            {
                listing->writeLine("Cur:\t%d Tot:%d Temp[%d]:\t%d Value[%d]:\t%d\n", int(sum),
                                   count, i, int(values[size_t(i)]), i, int(sum / count));
            }
        }
        values.swap(next);
    }
}
