// Sequences of edits of the database files of one folder through the record
// store, as requests make them: records written, compared and written,
// created (bare values too) and deleted, items added and deleted, under any
// item and key (a record nested in another one's value, an item named like a
// record, empty names); and whole files uploaded, copied and renamed, under a
// database name in either letter case or a plain name (any file of the
// folder reads as a database), beside files placed by other means. The file
// begins as any text. No edit the store takes may leave in any file a reply's
// frame mark that was not there: a file never holds more marks than before an
// edit (a file missing holds none), so one that began without any never holds
// one, and a file placed with marks gives them to no other name. An edit the
// store does not take leaves every file's bytes as they were, and after every
// edit the store's held text of db.rvl is the file's.
//
// Input: lines (LF). The first is db.rvl's text; each further line is one
// edit, its first character the kind, then its fields split by "|":
//   S item|key|value             修改记录 (an empty value deletes)
//   R item|key|value|expected    替换记录 with 原记录值 (compare-and-set)
//   C item|key|value             创建记录 (an empty key inserts the bare value)
//   D item|key                   删除记录
//   X item                       删除项目
//   A item|initial               创建项目
//   U name|bytes                 上传文件 of the bytes
//   K source|target              文件复制
//   N source|target              文件换名
//   P name|bytes                 a file placed by other means (not an edit)
// A name is one of a few by its first byte: db.rvl, DB.RVL (the same file),
// plain.txt, Other.RVL and sub/x.rvl. In every text the bytes 0x01 to 0x06
// stand for the pieces edits may join: 0x01 "<CmdID:", 0x02 "</CmdID:",
// 0x03 "CmdID:", 0x04 "/CmdID:", 0x05 CR LF, 0x06 "</"; other bytes are read
// as GBK (the bytes of a whole file are kept as they are, a zero byte or a
// lone lead byte inside a mark among them). fuzz/corpus/edit_sequence_fuzz/
// holds readable seeds.
#include "fuzz/FuzzText.h"
#include "server/core/FileCommands.h"
#include "server/store/RecordStore.h"
#include "shared/text/WireCodec.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QTemporaryDir>

#include <cstdio>
#include <cstdlib>

using namespace tavo;

namespace {

constexpr int kMostEdits = 16;

const char* const kPieces[] = {"", "<CmdID:", "</CmdID:", "CmdID:", "/CmdID:", "\r\n", "</"};

QString Expand(QByteArrayView bytes)
{
    QString out;
    qsizetype from = 0;
    for (qsizetype i = 0; i <= bytes.size(); ++i) {
        const int b = i < bytes.size() ? uchar(bytes.at(i)) : -1;
        if (b != -1 && (b < 0x01 || b > 0x06))
            continue;
        out += DecodeGbk(bytes.sliced(from, i - from));
        if (b != -1)
            out += QLatin1String(kPieces[b]);
        from = i + 1;
    }
    return out;
}

// The bytes of a whole file: the pieces expanded, every other byte kept.
QByteArray ExpandBytes(QByteArrayView bytes)
{
    QByteArray out;
    for (const char c : bytes) {
        const int b = uchar(c);
        if (b >= 0x01 && b <= 0x06)
            out += kPieces[b];
        else
            out += c;
    }
    return out;
}

QString NameOf(QByteArrayView field)
{
    static const QString kNames[] = {QStringLiteral("db.rvl"), QStringLiteral("DB.RVL"), QStringLiteral("plain.txt"),
                                     QStringLiteral("Other.RVL"), QStringLiteral("sub/x.rvl")};
    return kNames[field.isEmpty() ? 0 : uchar(field.at(0)) % 5];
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

// Every file of the folder (its path as the folder holds it) with its bytes.
QMap<QString, QByteArray> FolderFiles(const QString& root)
{
    QMap<QString, QByteArray> files;
    QDirIterator it(root, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        files.insert(QDir(root).relativeFilePath(path), ReadAll(path));
    }
    return files;
}

// A file written by other means: a new file renamed over the old one, so
// that the store's cache sees another file.
void Place(const QString& path, const QByteArray& bytes)
{
    QDir().mkpath(QFileInfo(path).path());
    const QString temp = path + QStringLiteral(".placing");
    QFile f(temp);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(bytes) != bytes.size())
        std::abort();
    f.close();
    if (::rename(QFile::encodeName(temp).constData(), QFile::encodeName(path).constData()) != 0)
        std::abort();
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
    // The folder holds db.rvl alone at the start of every input; only an
    // input with whole-file edits leaves other files.
    static bool othersLeft = true;
    if (othersLeft) {
        for (const QString& entry : QDir(root.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot)) {
            const QString p = QDir(root.path()).filePath(entry);
            if (QFileInfo(p).isDir())
                QDir(p).removeRecursively();
            else
                QFile::remove(p);
        }
        othersLeft = false;
    }
    Place(path, EncodeWireText(Expand(lines.value(0))));
    static UnsyncedFileSystem fs;
    StoreSettingsValues settings;
    RecordStore store(root.path(), settings, &fs);

    QMap<QString, QByteArray> files = {{name, ReadAll(path)}};
    for (qsizetype n = 1; n < lines.size() && n <= kMostEdits; ++n) {
        const QByteArray& line = lines.at(n);
        if (line.isEmpty())
            continue;
        QList<QByteArray> raw = line.mid(1).split('|');
        while (raw.size() < 4)
            raw.append(QByteArray());
        QStringList f;
        for (const QByteArray& field : std::as_const(raw))
            f.append(Expand(field));
        bool taken = true;
        const bool wholeFile = QByteArrayView("UKNP").contains(line.at(0));
        othersLeft = othersLeft || wholeFile;
        switch (line.at(0)) {
        case 'S': taken = store.SetRecordInFile(name, f[0], f[1], f[2]).ok(); break;
        case 'R': taken = store.SetRecordInFileIf(store.resolve(name), f[0], f[1], f[2], f[3]).ok(); break;
        case 'C': taken = store.CreateRecordInFile(name, f[0], f[1], f[2]).ok(); break;
        case 'D': taken = store.DeleteRecordInFile(name, f[0], f[1]).ok(); break;
        case 'X': taken = store.DeleteItemInFile(name, f[0]) == StoreError::None; break;
        case 'A': taken = store.AddItemToFile(name, f[0], f[1]) == StoreError::None; break;
        case 'U': taken = StoreUploadedFile(store, NameOf(raw[0]), ExpandBytes(raw[1])) == UploadResult::Stored; break;
        case 'K': taken = CopyStoreFile(store, NameOf(raw[0]), NameOf(raw[1])); break;
        case 'N': taken = RenameStoreFile(store, NameOf(raw[0]), NameOf(raw[1])); break;
        case 'P': {
            // Placed by other means, marks and all: the files as they now stand.
            const QString placed = QDir(root.path()).filePath(NameOf(raw[0]));
            Place(store.resolve(NameOf(raw[0])).ok ? store.resolve(NameOf(raw[0])).path : placed, ExpandBytes(raw[1]));
            files = FolderFiles(root.path());
            continue;
        }
        default: continue;
        }
        // A record edit changes the file db.rvl names alone, if anything (in
        // any letter case once whole-file edits have run: they may have
        // made DB.RVL).
        QString editedPath = path;
        if (othersLeft) {
            const ResolvedPath edited = store.resolve(name);
            editedPath = edited.ok ? edited.path : QString();
        }
        const QString editedKey = QDir(root.path()).relativeFilePath(editedPath);
        QMap<QString, QByteArray> now = files;
        if (wholeFile)
            now = FolderFiles(root.path());
        else if (!editedPath.isEmpty() && QFile::exists(editedPath))
            now.insert(editedKey, ReadAll(editedPath));
        if (!taken)
            FUZZ_CHECK(now == files);  // not taken: nothing changed
        for (auto it = now.cbegin(); it != now.cend(); ++it)
            FUZZ_CHECK(CountMarks(DecodeGbk(it.value())) <= CountMarks(DecodeGbk(files.value(it.key()))));
        if (!editedPath.isEmpty() && now.contains(editedKey))
            FUZZ_CHECK(store.ReadFileCached(name) == DecodeGbk(now.value(editedKey)));
        files = now;
    }
    return 0;
}
