// Reading one record must cost about the same in a 10,000-record item as in a
// 10-record item (the cached text carries an index of its tags); writing one
// record rewrites the whole file, so its cost grows with the file.
#include "server/store/RecordStore.h"
#include "shared/text/WireCodec.h"

#include <QFile>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

namespace {

QString recordKey(int i) { return QStringLiteral("R%1").arg(i, 6, 10, QLatin1Char('0')); }

// About 200 bytes of GBK per record, tags and line ends included.
QString recordValue(int i, const QString& note)
{
    return QStringLiteral("<房号>%1</房号>\r\n<房型>标准间</房型>\r\n<房价>280.00</房价>\r\n"
                          "<状态>空净</状态>\r\n<楼层>%2</楼层>\r\n<电话>8%2</电话>\r\n<备注>%3</备注>")
        .arg(recordKey(i))
        .arg(i % 30)
        .arg(note);
}

struct Fixture {
    QTemporaryDir dir;
    tavo::StoreSettingsValues settings;
    std::unique_ptr<tavo::RecordStore> store;
    QString db = QStringLiteral("bench.rvl");
    QString item = QStringLiteral("客房基本信息");

    explicit Fixture(int records)
    {
        QString text = QStringLiteral("<库说明>\r\n    <创建人>bench</创建人>\r\n</库说明>\r\n<其他>\r\n</其他>\r\n<")
            + item + QStringLiteral(">\r\n");
        for (int i = 0; i < records; ++i) {
            text += QLatin1Char('<') + recordKey(i) + QStringLiteral(">\r\n");
            text += recordValue(i, QStringLiteral("朝南，安静，近电梯，可加床，含双份早餐，宽带免费")) + QStringLiteral("\r\n");
            text += QStringLiteral("</") + recordKey(i) + QStringLiteral(">\r\n");
        }
        text += QStringLiteral("</") + item + QStringLiteral(">\r\n");
        QFile f(dir.path() + QLatin1Char('/') + db);
        if (!f.open(QIODevice::WriteOnly))
            abort();
        f.write(tavo::EncodeWireText(text));
        f.close();
        store = std::make_unique<tavo::RecordStore>(dir.path(), settings);
    }
};

void BM_ReadRecordInFile(benchmark::State& state)
{
    const int records = int(state.range(0));
    Fixture fx(records);
    const QString key = recordKey(records - 1);  // the last record of the item
    if (!fx.store->ReadRecordInFile(fx.db, fx.item, key).data.startsWith(QLatin1Char('<') + key))
        state.SkipWithError("record not found");
    for (auto _ : state)
        benchmark::DoNotOptimize(fx.store->ReadRecordInFile(fx.db, fx.item, key));
    state.counters["file_bytes"] = double(QFile(fx.dir.path() + QLatin1Char('/') + fx.db).size());
}
BENCHMARK(BM_ReadRecordInFile)->Arg(10)->Arg(1000)->Arg(10000)->Unit(benchmark::kMicrosecond);

void BM_SetRecordInFile(benchmark::State& state)
{
    const int records = int(state.range(0));
    Fixture fx(records);
    const int middle = records / 2;
    const QString key = recordKey(middle);
    const QString values[2] = {recordValue(middle, QStringLiteral("朝北，安静，近电梯，可加床，含双份早餐，宽带免费")),
                                recordValue(middle, QStringLiteral("朝南，安静，近电梯，可加床，含双份早餐，宽带免费"))};
    int turn = 0;
    for (auto _ : state) {
        // Alternate two values so every call really rewrites the file.
        const tavo::RecordWrite write = fx.store->SetRecordInFile(fx.db, fx.item, key, values[turn ^= 1]);
        if (!write.ok() || write.outcome != tavo::RecordOutcome::Replaced)
            state.SkipWithError("write failed");
    }
}
BENCHMARK(BM_SetRecordInFile)->Arg(10)->Arg(1000)->Arg(10000)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
