// Reading one record must cost about the same in a 10,000-record item as in a
// 10-record item (the cached text carries an index of its tags). Writing one
// record splices it into the cached file and writes the whole file safely, so
// it is set against its floor: writing, syncing and renaming a file of the
// same size in the same folder (BM_WriteSyncRename). The read right after a
// write is set against a steady read (BM_ReadRecordInFile, caches warm) and
// against a read after a plain write of a file of the same size
// (BM_ReadAfterPlainWrite, caches as cold). BM_WriteMemory (run it alone:
// --benchmark_filter=Memory) gives the memory a write at 100,000 records takes.
#include "server/store/RecordStore.h"
#include "shared/text/WireCodec.h"

#include <QFile>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include <chrono>
#include <fcntl.h>
#include <malloc.h>
#include <unistd.h>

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

QString recordText(int i)
{
    return QLatin1Char('<') + recordKey(i) + QStringLiteral(">\r\n")
        + recordValue(i, QStringLiteral("朝南，安静，近电梯，可加床，含双份早餐，宽带免费")) + QStringLiteral("\r\n</")
        + recordKey(i) + QStringLiteral(">\r\n");
}

struct Fixture {
    QTemporaryDir dir;
    tavo::StoreSettingsValues settings;
    std::unique_ptr<tavo::RecordStore> store;
    QString db = QStringLiteral("bench.rvl");
    QString item = QStringLiteral("客房基本信息");

    // The file is written a thousand records at a time, so that building it
    // takes little memory of its own.
    explicit Fixture(int records)
    {
        QFile f(path());
        if (!f.open(QIODevice::WriteOnly))
            abort();
        f.write(tavo::EncodeWireText(
            QStringLiteral("<库说明>\r\n    <创建人>bench</创建人>\r\n</库说明>\r\n<其他>\r\n</其他>\r\n<") + item
            + QStringLiteral(">\r\n")));
        for (int from = 0; from < records; from += 1000) {
            QString chunk;
            for (int i = from; i < std::min(records, from + 1000); ++i)
                chunk += recordText(i);
            f.write(tavo::EncodeWireText(chunk));
        }
        f.write(tavo::EncodeWireText(QStringLiteral("</") + item + QStringLiteral(">\r\n")));
        f.close();
        store = std::make_unique<tavo::RecordStore>(dir.path(), settings);
    }
    QString path() const { return dir.path() + QLatin1Char('/') + db; }
    qint64 fileBytes() const { return QFile(path()).size(); }
};

// Two values of the middle record, written in turn so every write changes the file.
struct Alternating {
    QString key;
    QString values[2];
    int turn = 1;  // the first write gives the value the file does not hold
    explicit Alternating(int records)
    {
        const int middle = records / 2;
        key = recordKey(middle);
        values[0] = recordValue(middle, QStringLiteral("朝北，安静，近电梯，可加床，含双份早餐，宽带免费"));
        values[1] = recordValue(middle, QStringLiteral("朝南，安静，近电梯，可加床，含双份早餐，宽带免费"));
    }
    bool write(Fixture& fx)
    {
        const tavo::RecordWrite w = fx.store->SetRecordInFile(fx.db, fx.item, key, values[turn ^= 1]);
        return w.ok() && w.outcome == tavo::RecordOutcome::Replaced;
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
    state.counters["file_bytes"] = double(fx.fileBytes());
}
BENCHMARK(BM_ReadRecordInFile)->Arg(10)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMicrosecond);

void BM_SetRecordInFile(benchmark::State& state)
{
    const int records = int(state.range(0));
    Fixture fx(records);
    Alternating edit(records);
    // A read first, as the server serves them: the text is cached and indexed.
    benchmark::DoNotOptimize(fx.store->ReadRecordInFile(fx.db, fx.item, edit.key));
    for (auto _ : state) {
        if (!edit.write(fx))
            state.SkipWithError("write failed");
    }
    state.counters["file_bytes"] = double(fx.fileBytes());
}
BENCHMARK(BM_SetRecordInFile)->Arg(10)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond)->UseRealTime();

// The floor of a safe write: the same number of bytes written to a new file
// in the same folder, synced, and renamed over the old one.
void BM_WriteSyncRename(benchmark::State& state)
{
    const int records = int(state.range(0));
    Fixture fx(records);
    QFile f(fx.path());
    if (!f.open(QIODevice::ReadOnly))
        abort();
    const QByteArray bytes = f.readAll();
    const QByteArray temp = QFile::encodeName(fx.dir.path() + QStringLiteral("/.baseline.tmp"));
    const QByteArray target = QFile::encodeName(fx.path());
    for (auto _ : state) {
        const int fd = ::open(temp.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        bool ok = fd >= 0 && ::write(fd, bytes.constData(), size_t(bytes.size())) == bytes.size() && ::fsync(fd) == 0;
        ok = fd >= 0 && ::close(fd) == 0 && ok;
        if (!ok || ::rename(temp.constData(), target.constData()) != 0)
            state.SkipWithError("baseline write failed");
    }
    state.counters["file_bytes"] = double(bytes.size());
}
BENCHMARK(BM_WriteSyncRename)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond)->UseRealTime();

// The read of the written record right after each write (only the read is timed).
void BM_ReadAfterWrite(benchmark::State& state)
{
    const int records = int(state.range(0));
    Fixture fx(records);
    Alternating edit(records);
    benchmark::DoNotOptimize(fx.store->ReadRecordInFile(fx.db, fx.item, edit.key));
    for (auto _ : state) {
        if (!edit.write(fx))
            state.SkipWithError("write failed");
        const auto start = std::chrono::steady_clock::now();
        const tavo::StoreResult<QString> read = fx.store->ReadRecordInFile(fx.db, fx.item, edit.key);
        const auto end = std::chrono::steady_clock::now();
        if (!read.ok())
            state.SkipWithError("read failed");
        state.SetIterationTime(std::chrono::duration<double>(end - start).count());
    }
}
// A fixed count: each iteration also pays for a whole write.
BENCHMARK(BM_ReadAfterWrite)->Arg(10000)->Arg(100000)->Iterations(200)->Unit(benchmark::kMicrosecond)->UseManualTime();

// The same read, after the floor's write of a file of the same size in the
// same folder instead of a record write: a read whose index is in place, in
// the same state of the processor's caches (a whole-file write evicts them).
void BM_ReadAfterPlainWrite(benchmark::State& state)
{
    const int records = int(state.range(0));
    Fixture fx(records);
    Alternating edit(records);
    QFile f(fx.path());
    if (!f.open(QIODevice::ReadOnly))
        abort();
    const QByteArray bytes = f.readAll();
    const QByteArray temp = QFile::encodeName(fx.dir.path() + QStringLiteral("/.other.tmp"));
    const QByteArray other = QFile::encodeName(fx.dir.path() + QStringLiteral("/other.rvl"));
    benchmark::DoNotOptimize(fx.store->ReadRecordInFile(fx.db, fx.item, edit.key));
    for (auto _ : state) {
        const int fd = ::open(temp.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        bool ok = fd >= 0 && ::write(fd, bytes.constData(), size_t(bytes.size())) == bytes.size() && ::fsync(fd) == 0;
        ok = fd >= 0 && ::close(fd) == 0 && ok;
        if (!ok || ::rename(temp.constData(), other.constData()) != 0)
            state.SkipWithError("plain write failed");
        const auto start = std::chrono::steady_clock::now();
        const tavo::StoreResult<QString> read = fx.store->ReadRecordInFile(fx.db, fx.item, edit.key);
        const auto end = std::chrono::steady_clock::now();
        if (!read.ok())
            state.SkipWithError("read failed");
        state.SetIterationTime(std::chrono::duration<double>(end - start).count());
    }
}
BENCHMARK(BM_ReadAfterPlainWrite)->Arg(10000)->Arg(100000)->Iterations(200)->Unit(benchmark::kMicrosecond)->UseManualTime();

// Kilobytes of the process's resident set, now ("VmRSS") or at its peak ("VmHWM").
double residentKb(const char* field)
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith(field))
            return line.mid(qstrlen(field) + 1).trimmed().split(' ').first().toDouble();
    }
    return 0;
}

void resetPeak()
{
    // Writing 5 to clear_refs starts the peak (VmHWM) again from the current size.
    QFile clear(QStringLiteral("/proc/self/clear_refs"));
    if (clear.open(QIODevice::WriteOnly))
        clear.write("5");
}

// Memory of a write at N records, in multiples of the file's size: the peak
// over the idle process while the file is loaded and indexed and while a
// record is written, and what the write adds over the loaded, indexed state
// (at its peak, and what stays). Meaningful only in a process of its own.
void BM_WriteMemory(benchmark::State& state)
{
    const int records = int(state.range(0));
    Fixture fx(records);
    Alternating edit(records);
    const double file = double(fx.fileBytes()) / 1024.0;
    double idle = 0, loadPeak = 0, loaded = 0, writePeak = 0, written = 0;
    for (auto _ : state) {
        fx.store = std::make_unique<tavo::RecordStore>(fx.dir.path(), fx.settings);
        malloc_trim(0);
        idle = residentKb("VmRSS:");
        resetPeak();
        benchmark::DoNotOptimize(fx.store->ReadRecordInFile(fx.db, fx.item, edit.key));
        loadPeak = residentKb("VmHWM:");
        loaded = residentKb("VmRSS:");
        resetPeak();
        if (!edit.write(fx))
            state.SkipWithError("write failed");
        writePeak = residentKb("VmHWM:");
        written = residentKb("VmRSS:");
    }
    state.counters["file_MB"] = file / 1024.0;
    state.counters["idle_MB"] = idle / 1024.0;
    state.counters["load_peak_MB"] = loadPeak / 1024.0;
    state.counters["loaded_MB"] = loaded / 1024.0;
    state.counters["write_peak_MB"] = writePeak / 1024.0;
    state.counters["peak_over_idle_x"] = (std::max(loadPeak, writePeak) - idle) / file;
    state.counters["loaded_over_idle_x"] = (loaded - idle) / file;
    state.counters["write_peak_over_loaded_x"] = (writePeak - loaded) / file;
    state.counters["write_keeps_over_loaded_x"] = (written - loaded) / file;
}
BENCHMARK(BM_WriteMemory)->Arg(100000)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
