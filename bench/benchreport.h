// Timing and reporting helpers shared by the benchmark programs. Every figure
// a benchmark prints is compared with a baseline measured in the same run on
// the same machine, so the ratios, not the absolute times, are what a goal
// judges; a goal is only reported, never enforced.
#pragma once

#include <QByteArray>
#include <QtGlobal>

#include <algorithm>
#include <chrono>
#include <cstdio>

namespace bench {

// Keeps results alive so that the optimiser cannot drop the work timed.
inline volatile quintptr sink;

// Returns the first key after every key that starts with `prefix`, as the
// stores compute the end of a prefix range; empty when there is none.
inline QByteArray prefixLimit(QByteArray prefix)
{
    while (!prefix.isEmpty() && quint8(prefix.back()) == 0xff)
        prefix.chop(1);
    if (!prefix.isEmpty())
        prefix.back() = char(quint8(prefix.back()) + 1);
    return prefix;
}

// Returns the wall-clock time `work` takes, in nanoseconds.
template <typename Work>
double nanoseconds(Work &&work)
{
    const auto start = std::chrono::steady_clock::now();
    work();
    return std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now() - start).count();
}

// Returns the shortest of `rounds` timings of `work`, in nanoseconds; the
// shortest is the one least disturbed by the rest of the machine.
template <typename Work>
double bestOf(int rounds, Work &&work)
{
    double best = nanoseconds(work);
    for (int round = 1; round < rounds; ++round)
        best = std::min(best, nanoseconds(work));
    return best;
}

// Prints whether `ratio` (measured / baseline) is within `goal`.
inline void printGoal(const char *what, double ratio, double goal)
{
    std::printf("  goal: %-46s %7.2fx  (<= %.1fx)  %s\n", what, ratio, goal,
                ratio <= goal ? "met" : "MISSED");
}

} // namespace bench
