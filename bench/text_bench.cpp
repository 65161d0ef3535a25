// Sequential scans of a repeated element must read the text once: the time per
// scan grows linearly with the number of elements.
#include "shared/text/TaggedText.h"

#include <benchmark/benchmark.h>

static void BM_NthTagScan(benchmark::State& state)
{
    const int count = int(state.range(0));
    QString text;
    for (int i = 0; i < count; ++i)
        text += QStringLiteral("<行>value %1</行>\r\n").arg(i);
    for (auto _ : state) {
        tavo::TagCursor cursor;
        int found = 0;
        for (int n = 1;; ++n) {
            if (tavo::ServerTag::GetNthTagValue(text, QStringLiteral("行"), n, cursor).isEmpty())
                break;
            ++found;
        }
        benchmark::DoNotOptimize(found);
    }
    state.SetComplexityN(count);
}
BENCHMARK(BM_NthTagScan)->Arg(1000)->Arg(10000)->Arg(40000)->Complexity(benchmark::oN);

BENCHMARK_MAIN();
