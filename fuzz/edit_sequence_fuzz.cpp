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
// store does not take leaves every file's bytes as they were, no edit changes
// the folder's USER.RVL (which none names), and after every edit the store's
// held text of db.rvl is the file's.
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
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QMap>
#include <QTemporaryDir>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

using namespace tavo;

namespace {

constexpr int kMostEdits = 16;

const QString kUserDatabase = QStringLiteral("USER.RVL");
const QByteArray kUsers = "<\xbf\xe2\xcb\xb5\xc3\xf7>\r\n</\xbf\xe2\xcb\xb5\xc3\xf7>\r\n";  // <库说明> in GBK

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

// Files are read and listed with plain system calls: the folder is looked
// at after every edit, and Qt's buffered reads and directory iterator cost
// more than the edits themselves under the sanitizers.
QByteArray ReadAt(int folder, const char* name)
{
    const int fd = ::openat(folder, name, O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        std::abort();
    QByteArray bytes;
    char buffer[16384];
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0)
            std::abort();
        if (n == 0)
            break;
        bytes.append(buffer, qsizetype(n));
    }
    ::close(fd);
    return bytes;
}

QByteArray ReadAll(const QString& path) { return ReadAt(AT_FDCWD, QFile::encodeName(path).constData()); }

// The entries of a folder, "." and ".." aside: the folder's descriptor, the
// entry's name and whether it is a folder. Read into a buffer on the stack:
// opendir's buffer, allocated anew for every listing, costs more under the
// sanitizers than the rest of a check.
template <typename F>
void ForEachEntry(int parent, const char* path, F&& f)
{
    const int fd = ::openat(parent, path, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        std::abort();
    alignas(8) char buffer[4096];
    for (;;) {
        const long n = ::syscall(SYS_getdents64, fd, buffer, sizeof buffer);
        if (n < 0)
            std::abort();
        if (n == 0)
            break;
        for (long at = 0; at < n;) {
            const auto* e = reinterpret_cast<const dirent64*>(buffer + at);
            at += e->d_reclen;
            if (std::strcmp(e->d_name, ".") == 0 || std::strcmp(e->d_name, "..") == 0)
                continue;
            bool folder = e->d_type == DT_DIR;
            if (e->d_type == DT_UNKNOWN) {
                struct ::stat st;
                if (::fstatat(fd, e->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0)
                    std::abort();
                folder = S_ISDIR(st.st_mode);
            }
            f(fd, e->d_name, folder);
        }
    }
    ::close(fd);
}

// Every file of the folder (its path as the folder holds it) with its bytes.
void AddFolderFiles(int parent, const char* path, const QString& relative, QMap<QString, QByteArray>& files)
{
    ForEachEntry(parent, path, [&](int folder, const char* entry, bool isFolder) {
        const QString name = relative.isEmpty() ? QFile::decodeName(entry)
                                                : relative + QLatin1Char('/') + QFile::decodeName(entry);
        if (isFolder)
            AddFolderFiles(folder, entry, name, files);
        else
            files.insert(name, ReadAt(folder, entry));
    });
}

bool Exists(const QString& path)
{
    struct ::stat st;
    return ::lstat(QFile::encodeName(path).constData(), &st) == 0;
}

// Empties the folder: its files, and its folders with theirs.
void RemoveEntries(int parent, const char* path)
{
    const int folder = ::openat(parent, path, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folder < 0)
        std::abort();
    QList<std::pair<QByteArray, bool>> entries;
    ForEachEntry(folder, ".", [&](int, const char* entry, bool isFolder) { entries.append({QByteArray(entry), isFolder}); });
    for (const auto& [entry, isFolder] : std::as_const(entries)) {
        if (isFolder)
            RemoveEntries(folder, entry.constData());
        if (::unlinkat(folder, entry.constData(), isFolder ? AT_REMOVEDIR : 0) != 0)
            std::abort();
    }
    ::close(folder);
}

QMap<QString, QByteArray> FolderFiles(const QString& root)
{
    QMap<QString, QByteArray> files;
    AddFolderFiles(AT_FDCWD, QFile::encodeName(root).constData(), QString(), files);
    return files;
}

// A file's bytes as the store reads them, decoded once per version of the
// file: the checks after every edit look at the same files again.
struct Seen {
    bool known = false;
    QByteArray bytes;
    QString text;
    qsizetype marks = 0;
};

const Seen& Look(QHash<QString, Seen>& seen, const QString& key, const QByteArray& bytes)
{
    Seen& s = seen[key];
    if (!s.known || s.bytes != bytes) {
        s = {true, bytes, DecodeGbk(bytes), 0};
        s.marks = CountMarks(s.text);
    }
    return s;
}

// A file written by other means: a new file renamed over the old one, so
// that the store's cache sees another file.
void Place(const QString& path, const QByteArray& bytes)
{
    const QByteArray target = QFile::encodeName(path);
    const QByteArray temp = target + ".placing";
    const int fd = ::open(temp.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0 && errno == ENOENT && QDir().mkpath(QFileInfo(path).path()))
        return Place(path, bytes);  // its folder made first
    if (fd < 0 || ::write(fd, bytes.constData(), size_t(bytes.size())) != ssize_t(bytes.size()) || ::close(fd) != 0)
        std::abort();
    if (::rename(temp.constData(), target.constData()) != 0)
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
    // The folder holds db.rvl alone at the start of every input, beside the
    // user database every working folder of the server holds (no edit names
    // it, and it must never change); only an input with whole-file edits
    // leaves other files.
    static bool othersLeft = true;
    if (othersLeft) {
        RemoveEntries(AT_FDCWD, QFile::encodeName(root.path()).constData());
        Place(QDir(root.path()).filePath(kUserDatabase), kUsers);
        othersLeft = false;
    }
    Place(path, EncodeWireText(Expand(lines.value(0))));
    static UnsyncedFileSystem fs;
    StoreSettingsValues settings;
    RecordStore store(root.path(), settings, &fs);

    QMap<QString, QByteArray> files = {{name, ReadAll(path)}, {kUserDatabase, kUsers}};
    QHash<QString, Seen> seen;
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
        // made DB.RVL; the name as given is taken first where it stands).
        QString editedKey = name;  // its path in the folder
        bool present = Exists(path);
        if (!present && othersLeft) {
            const ResolvedPath edited = store.resolve(name);
            const QString folder = root.path() + QLatin1Char('/');
            editedKey = edited.ok && edited.path.startsWith(folder) ? edited.path.mid(folder.size()) : QString();
            present = !editedKey.isEmpty() && Exists(edited.path);
        }
        QMap<QString, QByteArray> now = files;
        if (wholeFile)
            now = FolderFiles(root.path());
        else if (present)
            now.insert(editedKey, ReadAll(root.path() + QLatin1Char('/') + editedKey));
        if (!taken)
            FUZZ_CHECK(now == files);  // not taken: nothing changed
        FUZZ_CHECK(now.value(kUserDatabase) == kUsers);
        for (auto it = now.cbegin(); it != now.cend(); ++it) {
            const auto was = files.constFind(it.key());
            if (was != files.cend() && *was == it.value())
                continue;  // bytes as they were hold the marks they held
            const qsizetype before = was == files.cend() ? 0 : Look(seen, it.key(), *was).marks;
            FUZZ_CHECK(Look(seen, it.key(), it.value()).marks <= before);
        }
        if (!editedKey.isEmpty() && now.contains(editedKey))
            FUZZ_CHECK(store.ReadFileCached(name) == Look(seen, editedKey, now.value(editedKey)).text);
        files = now;
    }
    return 0;
}
