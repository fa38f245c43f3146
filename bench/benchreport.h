// Timing and reporting helpers shared by the benchmark programs. Every figure
// a benchmark prints is compared with a baseline measured in the same run on
// the same machine, so the ratios, not the absolute times, are what a goal
// judges; a goal is only reported, never enforced.
#pragma once

#include <QByteArray>
#include <QFile>
#include <QtGlobal>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <vector>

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

// Timings of one piece of work over several rounds, in nanoseconds.
class Samples
{
public:
    void add(double nanoseconds) { _values.push_back(nanoseconds); }
    double median() const
    {
        std::vector<double> sorted = _values;
        std::sort(sorted.begin(), sorted.end());
        const size_t n = sorted.size();
        return n == 0 ? 0 : n % 2 ? sorted[n / 2] : (sorted[n / 2 - 1] + sorted[n / 2]) / 2;
    }
    // Returns the smallest timing, 0 when there is none.
    double min() const { return _values.empty() ? 0 : *std::min_element(_values.begin(), _values.end()); }
    // The range of the rounds as a share of the median: 0.05 is +-2.5 %.
    double spread() const
    {
        if (_values.empty() || median() == 0)
            return 0;
        const auto [low, high] = std::minmax_element(_values.begin(), _values.end());
        return (*high - *low) / median();
    }

private:
    std::vector<double> _values;
};

// Times `work` and `baseline` alternately, round by round, so that whatever
// else the machine does in that time weighs on both sides alike.
template <typename Work, typename Baseline>
void interleave(int rounds, Samples &workSamples, Work &&work, Samples &baselineSamples, Baseline &&baseline)
{
    for (int round = 0; round < rounds; ++round) {
        baselineSamples.add(nanoseconds(baseline));
        workSamples.add(nanoseconds(work));
    }
}

// Prints one interleaved comparison: the medians in `unit` (`scale`
// nanoseconds), their spreads and the ratio of the medians, which it returns.
inline double printInterleaved(const char *what, const Samples &work, const char *baselineName,
                               const Samples &baseline, const char *unit, double scale)
{
    const double ratio = work.median() / baseline.median();
    std::printf("  %-24s %9.1f %s (spread %4.1f %%) | %-30s %9.1f %s (spread %4.1f %%) | %6.2fx\n", what,
                work.median() / scale, unit, work.spread() * 100, baselineName, baseline.median() / scale, unit,
                baseline.spread() * 100, ratio);
    return ratio;
}

// Prints whether `ratio` (measured / baseline) is within `goal`.
inline void printGoal(const char *what, double ratio, double goal)
{
    std::printf("  goal: %-46s %7.2fx  (<= %.2fx)  %s\n", what, ratio, goal,
                ratio <= goal ? "met" : "MISSED");
}

// A field of /proc/self/status in kB, or -1 when it cannot be read.
inline qint64 statusKb(const char *field)
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    const QByteArray prefix = QByteArray(field) + ':';
    for (const QByteArray &line : status.readAll().split('\n'))
        if (line.startsWith(prefix))
            return line.mid(prefix.size()).trimmed().split(' ').first().toLongLong();
    return -1;
}

// Starts the peak resident size (VmHWM) afresh at the current size; returns
// false where the kernel does not offer that.
inline bool resetPeakMemory()
{
    QFile clearRefs(QStringLiteral("/proc/self/clear_refs"));
    return clearRefs.open(QIODevice::WriteOnly) && clearRefs.write("5") == 1;
}

} // namespace bench
