// Sequences of edits of one database through the record store, as requests
// make them: records written, compared and written, created (bare values
// too) and deleted, items added and deleted, under any item and key (a
// record nested in another one's value, an item named like a record, empty
// names). The file begins as any text. No sequence of edits the store takes
// may leave in the file a reply's frame mark that was not there: the file
// never holds more marks than before an edit, so one that began without any
// never holds one. An edit the store does not take leaves the file's bytes
// as they were, and after every edit the store's held text is the file's.
//
// Input: lines (LF). The first is the file's text; each further line is one
// edit, its first character the kind, then its fields split by "|":
//   S item|key|value             修改记录 (an empty value deletes)
//   R item|key|value|expected    替换记录 with 原记录值 (compare-and-set)
//   C item|key|value             创建记录 (an empty key inserts the bare value)
//   D item|key                   删除记录
//   X item                       删除项目
//   A item|initial               创建项目
// In every text the bytes 0x01 to 0x06 stand for the pieces edits may join:
// 0x01 "<CmdID:", 0x02 "</CmdID:", 0x03 "CmdID:", 0x04 "/CmdID:", 0x05 CR LF,
// 0x06 "</"; other bytes are read as GBK. fuzz/corpus/edit_sequence_fuzz/
// holds readable seeds.
#include "fuzz/FuzzText.h"
#include "server/store/RecordStore.h"
#include "shared/text/WireCodec.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <cstdlib>

using namespace tavo;

namespace {

constexpr int kMostEdits = 16;

QString Expand(QByteArrayView bytes)
{
    static const QString kPieces[] = {
        {},
        QStringLiteral("<CmdID:"),
        QStringLiteral("</CmdID:"),
        QStringLiteral("CmdID:"),
        QStringLiteral("/CmdID:"),
        QStringLiteral("\r\n"),
        QStringLiteral("</"),
    };
    QString out;
    qsizetype from = 0;
    for (qsizetype i = 0; i <= bytes.size(); ++i) {
        const int b = i < bytes.size() ? uchar(bytes.at(i)) : -1;
        if (b != -1 && (b < 0x01 || b > 0x06))
            continue;
        out += DecodeGbk(bytes.sliced(from, i - from));
        if (b != -1)
            out += kPieces[b];
        from = i + 1;
    }
    return out;
}

qsizetype CountMarks(const QString& text)
{
    qsizetype n = 0;
    for (const QString& mark : {QStringLiteral("<CmdID:"), QStringLiteral("</CmdID:")}) {
        for (qsizetype at = text.indexOf(mark); at >= 0; at = text.indexOf(mark, at + mark.size()))
            ++n;
    }
    return n;
}

QByteArray ReadAll(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        std::abort();
    return f.readAll();
}

// The store's own file system, its writes not synced: what an edit leaves
// is what is looked at, not whether it would survive a crash.
class UnsyncedFileSystem final : public PosixFileSystem {
public:
    bool syncDir(const QString&) override { return true; }

protected:
    bool syncFile(int) override { return true; }
};

// The working folder: under /dev/shm (memory) where there is one.
QString MemoryFolderTemplate()
{
    const QString shm = QStringLiteral("/dev/shm");
    return (QDir(shm).exists() ? shm : QDir::tempPath()) + QStringLiteral("/tavo-edits-XXXXXX");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static QTemporaryDir root(MemoryFolderTemplate());
    const QList<QByteArray> lines = QByteArray::fromRawData(reinterpret_cast<const char*>(data), qsizetype(size)).split('\n');
    const QString name = QStringLiteral("db.rvl");
    const QString path = QDir(root.path()).filePath(name);
    {
        QFile f(path);
        const QByteArray first = EncodeWireText(Expand(lines.value(0)));
        if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(first) != first.size())
            std::abort();
    }
    static UnsyncedFileSystem fs;
    StoreSettingsValues settings;
    RecordStore store(root.path(), settings, &fs);

    QByteArray bytes = ReadAll(path);
    qsizetype marks = CountMarks(DecodeGbk(bytes));
    for (qsizetype n = 1; n < lines.size() && n <= kMostEdits; ++n) {
        const QByteArray& line = lines.at(n);
        if (line.isEmpty())
            continue;
        QStringList f;
        for (const QByteArray& field : line.mid(1).split('|'))
            f.append(Expand(field));
        while (f.size() < 4)
            f.append(QString());
        StoreError error = StoreError::None;
        switch (line.at(0)) {
        case 'S': error = store.SetRecordInFile(name, f[0], f[1], f[2]).error; break;
        case 'R': error = store.SetRecordInFileIf(store.resolve(name), f[0], f[1], f[2], f[3]).error; break;
        case 'C': error = store.CreateRecordInFile(name, f[0], f[1], f[2]).error; break;
        case 'D': error = store.DeleteRecordInFile(name, f[0], f[1]).error; break;
        case 'X': error = store.DeleteItemInFile(name, f[0]); break;
        case 'A': error = store.AddItemToFile(name, f[0], f[1]); break;
        default: continue;
        }
        const QByteArray now = ReadAll(path);
        if (error != StoreError::None)
            FUZZ_CHECK(now == bytes);  // not taken: nothing changed
        const QString text = DecodeGbk(now);
        const qsizetype nowMarks = CountMarks(text);
        FUZZ_CHECK(nowMarks <= marks);
        FUZZ_CHECK(store.ReadFileCached(name) == text);
        bytes = now;
        marks = nowMarks;
    }
    return 0;
}
