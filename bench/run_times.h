#pragma once
// Google Benchmark's console table, keeping the time of every run by the name it was registered
// under, so that a program can print its ratios after the table.
#include <benchmark/benchmark.h>

#include <map>
#include <string>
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

}  // namespace benchsupport
