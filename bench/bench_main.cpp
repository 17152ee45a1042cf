// Runs every benchmark, then the table of slowdowns against the references.
// Exits 0 even when a target is missed: speed is reported, never tested.
#include <benchmark/benchmark.h>

#include <cstdio>

#include "ratio_report.h"

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    kelvra::bench::RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    if (!reporter.PrintRatios()) std::printf("some targets are missed\n");
    return 0;
}
