// 字段查找 with two rows over the records of one item: one pass over the item
// text, so the time grows linearly with the number of records.
#include "shared/query/RecordScan.h"

#include <benchmark/benchmark.h>

// Record names are zero-padded to six digits, so each record has the same tag length up to 999999
// and the text grows evenly with count.
static QString GuestItem(int count)
{
    static const QString depts[] = {QStringLiteral("前厅"), QStringLiteral("客房"), QStringLiteral("餐饮")};
    QString text = QStringLiteral("<库说明>\r\n<说明>基准</说明>\r\n</库说明>\r\n<客人>\r\n");
    for (int i = 0; i < count; ++i) {
        // The first arg fills each %1, in both tags, the name and the phone; record 15 becomes
        // 000015 with 前厅 (15 % 3 = 0) and 555 (15 * 37 % 1000).
        text += QStringLiteral("<%1>\r\n<姓名>客人%1</姓名>\r\n<部门>%2</部门>\r\n<金额>%3</金额>\r\n"
                               "<电话>0571-8800%1</电话>\r\n<备注>普通</备注>\r\n</%1>\r\n")
                    .arg(i, 6, 10, QLatin1Char('0'))
                    .arg(depts[i % 3])
                    .arg((i * 37) % 1000);
    }
    return text + QStringLiteral("</客人>\r\n");
}

static void BM_FieldQueryTwoRows(benchmark::State& state)
{
    // Built before the loop, so its cost stays out of the timing.
    const QString file = GuestItem(int(state.range(0)));
    // Record 15 (前厅, 555) meets both rows, record 3 (前厅, 111) only the first.
    const QString conditions = QStringLiteral(
        "<00>\r\n <关系>或者</关系>\r\n <对象>部门</对象>\r\n <条件>等于</条件>\r\n <目标>前厅</目标>\r\n</00>\r\n"
        "<01>\r\n <关系>并且</关系>\r\n <对象>金额</对象>\r\n <条件>数值大于</条件>\r\n <目标>500</目标>\r\n</01>\r\n");
    qsizetype sent = 0;
    for (auto _ : state) {
        const QString closing = tavo::RunFieldQueryOnText(file, QStringLiteral("客人"), conditions,
                                                          [&](const QString& piece) { sent += piece.size(); });
        benchmark::DoNotOptimize(closing);
    }
    state.SetComplexityN(state.range(0));
    // The rate flag multiplies by the iteration count itself, so the value given is the records of
    // one pass.
    state.counters["records/s"] = benchmark::Counter(double(state.range(0)), benchmark::Counter::kIsIterationInvariantRate);
    benchmark::DoNotOptimize(sent);
}
BENCHMARK(BM_FieldQueryTwoRows)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond)->Complexity(benchmark::oN);

BENCHMARK_MAIN();
