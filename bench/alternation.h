#pragma once

#include "percentile.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <vector>

namespace bench {

// Each side's times of one comparison, in microseconds.
struct AlternatedTimes
{
    std::vector<double> work;
    std::vector<double> floor;
};

// Times `work(i)` and `floor(i)` for i from 0 to count - 1, one of each in turn and the order inside
// each pair swapped every time, so that a machine that speeds up or slows down during the run
// weighs on both sides alike. `untimed(i)` runs before each pair, outside both times.
template<typename Work, typename Floor, typename Untimed>
AlternatedTimes timeInAlternation(int count, Work &&work, Floor &&floor, Untimed &&untimed)
{
    const auto micros = [](auto &&side) {
        const auto start = std::chrono::steady_clock::now();
        benchmark::DoNotOptimize(side());
        return std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start).count();
    };
    AlternatedTimes times;
    times.work.reserve(static_cast<std::size_t>(count));
    times.floor.reserve(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i) {
        untimed(i);
        const auto workOnce = [&] { return work(i); };
        const auto floorOnce = [&] { return floor(i); };
        if (i % 2) {
            times.work.push_back(micros(workOnce));
            times.floor.push_back(micros(floorOnce));
        } else {
            times.floor.push_back(micros(floorOnce));
            times.work.push_back(micros(workOnce));
        }
    }
    return times;
}

template<typename Work, typename Floor>
AlternatedTimes timeInAlternation(int count, Work &&work, Floor &&floor)
{
    return timeInAlternation(count, work, floor, [](int) {});
}

// One line: what `extra` says, each side at the fifth percentile and the median, and their ratios (above 1: the work
// costs that many times its floor).
inline void printAlternated(const char *bench, const char *label, const AlternatedTimes &times, const char *extra = "")
{
    const double w5 = percentile(times.work, 0.05), f5 = percentile(times.floor, 0.05);
    const double w50 = percentile(times.work, 0.5), f50 = percentile(times.floor, 0.5);
    std::printf("%s %s:%s pairs=%zu work_p5_us=%.2f floor_p5_us=%.2f ratio_p5=%.2f work_p50_us=%.2f "
                "floor_p50_us=%.2f ratio_p50=%.2f\n",
                bench, label, extra, times.work.size(), w5, f5, f5 > 0 ? w5 / f5 : 0.0, w50, f50,
                f50 > 0 ? w50 / f50 : 0.0);
}

} // namespace bench
