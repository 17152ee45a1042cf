/*
 * Turns measured rates into a table of met and missed limits. The benchmark library calls
 * ReportRuns as results arrive, which keeps one rate per benchmark name; PrintRatios, called after
 * the run, looks up both sides of each row in targets and divides them. The two maps are the only
 * link between the steps, so the names in targets must equal the registered ones exactly.
 */
#include "ratio_report.h"

#include <cstdio>

namespace kelvra::bench {
namespace {

// How many times slower the subject may be than its reference.
struct Target {
    const char* subject;
    const char* reference;
    double limit;
};

constexpr Target targets[] = {
    {"sinewave/kelvra", "sinewave/floor", 1.2},
    {"data/0/kelvra", "data/0/floor", 1.2},
    {"data/1/kelvra", "data/1/floor", 1.2},
    {"data/2/kelvra", "data/2/floor", 1.2},
    {"data/3/kelvra", "data/3/floor", 1.2},
    {"data/4/kelvra", "data/4/floor", 1.2},
    {"data/5/kelvra", "data/5/floor", 1.2},
    {"data/6/kelvra", "data/6/floor", 1.2},
    {"savewav16/kelvra", "savewav16/libsndfile", 1.0},
    {"savewav16/kelvra", "savewav16/raw_write", 2.0},
    {"openwav/kelvra", "openwav/libsndfile", 1.0},
    {"openwav/kelvra", "openwav/raw_read", 2.0},
};

}  // namespace

void RatioReporter::ReportRuns(const std::vector<Run>& runs) {
    ConsoleReporter::ReportRuns(runs);
    for (const Run& run : runs) {
        const auto rate = run.counters.find("items_per_second");
        if (run.error_occurred || rate == run.counters.end()) continue;
        // Leaves out suffixes such as /real_time, which UseRealTime adds, so the key equals the
        // name in targets.
        const std::string name = run.run_name.function_name;
        const bool median = run.run_type == Run::RT_Aggregate && run.aggregate_name == "median";
        // Mean, stddev and the other aggregates would otherwise overwrite the median.
        if (run.run_type == Run::RT_Aggregate && !median) continue;
        // A median outranks single repetitions; without one the last run counts.
        if (from_median_[name] && !median) continue;
        items_per_second_[name] = rate->second.value;
        from_median_[name] = median;
    }
}

bool RatioReporter::PrintRatios() const {
    bool all_met = true;
    std::printf("\n%-18s %-22s %12s %12s %9s %6s\n", "subject", "reference", "subject/s", "reference/s",
                "slowdown", "limit");
    for (const Target& t : targets) {
        const auto subject = items_per_second_.find(t.subject);
        const auto reference = items_per_second_.find(t.reference);
        if (subject == items_per_second_.end() || reference == items_per_second_.end()) continue;
        // Rates are inverse times, so the reference goes on top: 300 items/s against 200 gives
        // 1.5, which misses a limit of 1.2.
        const double slowdown = reference->second / subject->second;
        const bool met = slowdown <= t.limit;
        all_met = all_met && met;
        std::printf("%-18s %-22s %12.4g %12.4g %8.2fx %5.1fx %s\n", t.subject, t.reference,
                    subject->second, reference->second, slowdown, t.limit, met ? "ok" : "MISSED");
    }
    return all_met;
}

}  // namespace kelvra::bench
