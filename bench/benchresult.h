#pragma once

// The benchmarks' machine-readable lines, which bench/run gathers into one table:
//   RESULT <name> <value> <goal> <unit>
// name has no blanks; goal is "<=0.3", "<100" or ">=2", or "-" for a figure
// that is reported without one.

#include <cstdio>

namespace zedirezov::bench {

inline void printResult(const char *name, double value, const char *comparison, double goal, const char *unit)
{
    std::printf("RESULT %s %.4g %s%.4g %s\n", name, value, comparison, goal, unit);
    std::fflush(stdout);
}

/// A figure without a goal.
inline void printResult(const char *name, double value, const char *unit)
{
    std::printf("RESULT %s %.4g - %s\n", name, value, unit);
    std::fflush(stdout);
}

} // namespace zedirezov::bench
