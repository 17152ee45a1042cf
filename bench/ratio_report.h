#pragma once
#include <benchmark/benchmark.h>

#include <map>
#include <string>

namespace kelvra::bench {

// Prints the usual console table, remembers each benchmark's items per
// second (the median when repeated) and, at the end, how far each kelvra
// benchmark is from the reference it is measured against.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override;
    // Returns false when a reference or subject did not run or a limit is missed.
    bool PrintRatios() const;

private:
    std::map<std::string, double> items_per_second_;
    std::map<std::string, bool> from_median_;
};

}  // namespace kelvra::bench
