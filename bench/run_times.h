#pragma once
// Google Benchmark's console table, keeping the time of every run by the name it was registered
// under, so that a program can print its ratios after the table.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace benchsupport {

class RunTimeReporter : public benchmark::ConsoleReporter {
 public:
  RunTimeReporter() : ConsoleReporter(OO_Tabular) {}

  // The time of one iteration (in the benchmark's unit) of every run that finished, by the name it
  // was registered under; a name registered more than once has its runs in the order they ran.
  std::map<std::string, std::vector<double>> runs;

  void ReportRuns(const std::vector<Run>& reports) override {
    for (const auto& r : reports)
      if (!r.error_occurred && r.run_type == Run::RT_Iteration)
        runs[r.run_name.function_name].push_back(r.GetAdjustedRealTime());
    ConsoleReporter::ReportRuns(reports);
  }

  // The time of the last run of `name`; 0 when none finished.
  double Time(const std::string& name) const {
    const auto it = runs.find(name);
    return it == runs.end() || it->second.empty() ? 0 : it->second.back();
  }
};

// A benchmark run by the name it is registered under.
using NamedRun = std::pair<std::string, std::function<void(benchmark::State&)>>;

// Registers every run as NAME/round:R, the runs taking turns round after round: other work on the
// machine changes their speed a lot (a software rasteriser's most of all), and turns spread it over
// all of them alike.
inline void RegisterRounds(int rounds, const std::vector<NamedRun>& runs,
                           const std::function<void(benchmark::internal::Benchmark*)>& configure) {
  for (int r = 1; r <= rounds; ++r)
    for (const auto& [name, run] : runs)
      configure(benchmark::RegisterBenchmark((name + "/round:" + std::to_string(r)).c_str(), run));
}

// The ratio of `name`'s time to `base`'s over the rounds both finished: the middle one of the
// sorted ratios (the upper of the two middle ones for an even count), and how many there were.
struct RoundsRatio {
  double median = 0;
  size_t rounds = 0;
};
inline RoundsRatio MedianRatioOfRounds(const RunTimeReporter& reporter, const std::string& name,
                                       const std::string& base, int rounds) {
  std::vector<double> ratios;
  for (int r = 1; r <= rounds; ++r) {
    const std::string round = "/round:" + std::to_string(r);
    const double b = reporter.Time(base + round), t = reporter.Time(name + round);
    if (b > 0 && t > 0) ratios.push_back(t / b);
  }
  if (ratios.empty()) return {};
  std::sort(ratios.begin(), ratios.end());
  return {ratios[ratios.size() / 2], ratios.size()};
}

}  // namespace benchsupport
