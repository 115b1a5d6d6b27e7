#pragma once

#include <string>

#include "BenchSummary.h"

// The machine's load, printed beside a benchmark's figures so that a figure
// measured on a busy machine can be told from a slow one.
namespace orlune::bench {

// The load average over the last minute (/proc/loadavg), or -1.
inline double LoadAverage() {
    return CBenchSummary::LoadAverage();
}

// "load L over the last minute", for a summary's lines.
inline std::string LoadText(double dLoad) {
    return "load " + CBenchSummary::Decimal(dLoad) + " over the last minute";
}

}  // namespace orlune::bench
