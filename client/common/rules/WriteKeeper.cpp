/*
 * Keeps two lists, kept writes and told writes, in one JSON file that several running copies of
 * the program may share. The list queries go through refresh(), which reads the file again once
 * its state has changed and replays the held changes on top. Mutators pass a function to apply(),
 * which takes the lock, reads the file afresh, replays what is held, runs the new change and
 * renames a new file into place. A change that cannot be stored stays in m_held and in memory
 * until a later one succeeds. At start a refused file is moved aside before a keeper is built.
 */
#include "client/common/rules/WriteKeeper.h"

#include "client/core/AppPaths.h"
#include "client/core/ClockService.h"
#include "client/core/LoginState.h"
#include "shared/text/FileBytes.h"
#include "shared/text/TaggedText.h"
#include "shared/text/TextUtil.h"
#include "shared/ui/MessageSink.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLockFile>
#include <QPair>
#include <QUuid>

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace hostra {

namespace {

// Parsed refuses any other number, so raising this makes CheckKeeperFileAtStart move existing
// files aside unless Parsed learns to accept the older ones as well.
constexpr int kFormatVersion = 1;
const QString kFormatName = QStringLiteral("Hostra.Unconfirmed");
// How long a change waits for the other copy of the program to write.
constexpr int kLockWaitMs = 3000;

// These texts are what the file stores. Changing one makes OperationNamed fail on entries already
// written; FromJson then refuses the entry and Parsed the whole file. A new operation needs its
// pair here too, or OperationName gives an empty text that cannot be read back.
const QList<QPair<KeptOperation, QString>>& OperationNames()
{
    static const QList<QPair<KeptOperation, QString>> names{
        {KeptOperation::Write, QStringLiteral("write")},
        {KeptOperation::Delete, QStringLiteral("delete")},
        {KeptOperation::Claim, QStringLiteral("claim")},
        {KeptOperation::JournalCopy, QStringLiteral("journal copy")},
        {KeptOperation::JournalReversal, QStringLiteral("journal reversal")},
        {KeptOperation::LaterWrite, QStringLiteral("later write")},
    };
    return names;
}

QString OperationName(KeptOperation operation)
{
    for (const auto& [op, name] : OperationNames())
        if (op == operation)
            return name;
    return QString();
}

std::optional<KeptOperation> OperationNamed(const QString& name)
{
    for (const auto& [op, text] : OperationNames())
        if (text == name)
            return op;
    return std::nullopt;
}

bool IsJournal(KeptOperation operation)
{
    return operation == KeptOperation::JournalCopy || operation == KeptOperation::JournalReversal;
}

// Whether `entry` takes the place of `old` when kept.
bool Replaces(const KeptWrite& entry, const KeptWrite& old)
{
    // Comes before the journal rule, so that a journal entry can be kept again under its own id
    // although it never takes the place of another one.
    if (entry.id == old.id)
        return true;
    // Journal entries pile up: two of them for the same place are both kept, and neither pushes
    // out a plain write or is pushed out by one.
    if (IsJournal(entry.operation) || IsJournal(old.operation))
        return false;
    // At one place a LaterWrite and the other kinds stand side by side. A Delete replaces an
    // earlier Write there (false == false), while a Write leaves a LaterWrite alone (false ==
    // true).
    return entry.scope == old.scope && entry.database == old.database && entry.item == old.item &&
           entry.key == old.key &&
           (entry.operation == KeptOperation::LaterWrite) == (old.operation == KeptOperation::LaterWrite);
}

// The elements a write is judged by, as the file holds them: one as a text,
// as a file kept before several could be named holds it; several as a list.
QJsonValue ElementsJson(const QStringList& elements)
{
    if (elements.size() == 1)
        return elements.constFirst();
    // Both callers leave out an empty list, so the array holds at least two elements.
    return QJsonArray::fromStringList(elements);
}

// Reads both forms that ElementsJson writes. A missing value or one of another type ends as an
// empty list, because toArray() gives an empty array for it; empty texts are left out.
QStringList ElementsFromJson(const QJsonValue& value)
{
    QStringList elements;
    if (value.isString()) {
        if (!value.toString().isEmpty())
            elements.append(value.toString());
        return elements;
    }
    for (const QJsonValue& element : value.toArray())
        if (!element.toString().isEmpty())
            elements.append(element.toString());
    return elements;
}

// The field names are a contract with FromJson. Fields that may be empty are left out when they
// are, which reads back the same, since FromJson turns an absent field into an empty one.
QJsonObject ToJson(const KeptWrite& e)
{
    QJsonObject o;
    o.insert(QStringLiteral("id"), e.id);
    o.insert(QStringLiteral("scope"),
             QJsonObject{{QStringLiteral("kind"), e.scope.kind}, {QStringLiteral("record"), e.scope.record}});
    o.insert(QStringLiteral("database"), e.database);
    o.insert(QStringLiteral("item"), e.item);
    o.insert(QStringLiteral("key"), e.key);
    o.insert(QStringLiteral("operation"), OperationName(e.operation));
    if (!e.subject.isEmpty())
        o.insert(QStringLiteral("subject"), e.subject);
    if (!e.retryDigest.isEmpty())
        o.insert(QStringLiteral("retry"), e.retryDigest);
    if (!e.equal.isEmpty())
        o.insert(QStringLiteral("equal"), e.equal);
    if (!e.elements.isEmpty())
        o.insert(QStringLiteral("element"), ElementsJson(e.elements));
    o.insert(QStringLiteral("operator"), e.operatorName);
    o.insert(QStringLiteral("time"), e.at.toString(Qt::ISODateWithMs));
    o.insert(QStringLiteral("sent"), e.sent);
    o.insert(QStringLiteral("before"), e.before);
    // Only the kinds a later write is made from carry their value.
    if (e.value && HoldsFullValue(e.operation))
        o.insert(QStringLiteral("value"), *e.value);
    if (e.follows) {
        o.insert(QStringLiteral("follows"), QJsonObject{{QStringLiteral("database"), e.follows->database},
                                                        {QStringLiteral("item"), e.follows->item},
                                                        {QStringLiteral("key"), e.follows->key},
                                                        {QStringLiteral("digest"), e.follows->digest}});
    }
    if (e.waitsForEntry)
        o.insert(QStringLiteral("waits"), true);
    if (!e.files.isEmpty())
        o.insert(QStringLiteral("files"), QJsonArray::fromStringList(e.files));
    return o;
}

// Gives std::nullopt for an entry without a known operation, an id, `sent`, `before` or, for the
// kinds that need one, a value. Parsed then refuses the whole file, while NamesHeldIn merely skips
// the entry.
std::optional<KeptWrite> FromJson(const QJsonObject& o)
{
    const std::optional<KeptOperation> operation = OperationNamed(o.value(QStringLiteral("operation")).toString());
    const QString id = o.value(QStringLiteral("id")).toString();
    if (!operation || id.isEmpty())
        return std::nullopt;
    KeptWrite e;
    e.id = id;
    const QJsonObject scope = o.value(QStringLiteral("scope")).toObject();
    e.scope.kind = scope.value(QStringLiteral("kind")).toString();
    e.scope.record = scope.value(QStringLiteral("record")).toString();
    e.database = o.value(QStringLiteral("database")).toString();
    e.item = o.value(QStringLiteral("item")).toString();
    e.key = o.value(QStringLiteral("key")).toString();
    e.operation = *operation;
    e.subject = o.value(QStringLiteral("subject")).toString();
    // Absent in an older file: that entry matches no retry.
    e.retryDigest = o.value(QStringLiteral("retry")).toString();
    e.equal = o.value(QStringLiteral("equal")).toString();
    // Absent in an older file: judged by the whole record.
    e.elements = ElementsFromJson(o.value(QStringLiteral("element")));
    e.operatorName = o.value(QStringLiteral("operator")).toString();
    e.at = QDateTime::fromString(o.value(QStringLiteral("time")).toString(), Qt::ISODateWithMs);
    e.sent = o.value(QStringLiteral("sent")).toString();
    e.before = o.value(QStringLiteral("before")).toString();
    if (e.sent.isEmpty() || e.before.isEmpty())
        return std::nullopt;
    // Testing isString() rather than for an empty text keeps an empty value, which is allowed,
    // apart from a missing one, which is not.
    if (HoldsFullValue(e.operation)) {
        const QJsonValue value = o.value(QStringLiteral("value"));
        if (!value.isString())
            return std::nullopt;
        e.value = value.toString();
    }
    if (o.contains(QStringLiteral("follows"))) {
        const QJsonObject f = o.value(QStringLiteral("follows")).toObject();
        e.follows = KeptWrite::Follows{f.value(QStringLiteral("database")).toString(),
                                       f.value(QStringLiteral("item")).toString(),
                                       f.value(QStringLiteral("key")).toString(),
                                       f.value(QStringLiteral("digest")).toString()};
    }
    e.waitsForEntry = o.value(QStringLiteral("waits")).toBool();
    // Absent in an older file: it owes no file.
    for (const QJsonValue& file : o.value(QStringLiteral("files")).toArray())
        if (const QString name = file.toString(); !name.isEmpty())
            e.files.append(name);
    return e;
}

QJsonObject ToJson(const ToldWrite& t)
{
    QJsonObject o{
        {QStringLiteral("scope"),
         QJsonObject{{QStringLiteral("kind"), t.scope.kind}, {QStringLiteral("record"), t.scope.record}}},
        {QStringLiteral("equal"), t.equal},
        {QStringLiteral("operator"), t.operatorName},
        {QStringLiteral("naming"), t.naming},
        {QStringLiteral("day"), t.day.toString(Qt::ISODate)},
    };
    // The place is stored only when there is a database. Without one, the item, key, held text and
    // elements are not written and come back empty.
    if (!t.database.isEmpty()) {
        QJsonObject place{{QStringLiteral("database"), t.database},
                          {QStringLiteral("item"), t.item},
                          {QStringLiteral("key"), t.key}};
        if (!t.held.isEmpty())
            place.insert(QStringLiteral("held"), t.held);
        if (!t.elements.isEmpty())
            place.insert(QStringLiteral("element"), ElementsJson(t.elements));
        o.insert(QStringLiteral("place"), place);
    }
    return o;
}

std::optional<ToldWrite> ToldFromJson(const QJsonObject& o)
{
    ToldWrite t;
    const QJsonObject scope = o.value(QStringLiteral("scope")).toObject();
    t.scope.kind = scope.value(QStringLiteral("kind")).toString();
    t.scope.record = scope.value(QStringLiteral("record")).toString();
    t.equal = o.value(QStringLiteral("equal")).toString();
    t.operatorName = o.value(QStringLiteral("operator")).toString();
    t.naming = o.value(QStringLiteral("naming")).toString();
    t.day = QDate::fromString(o.value(QStringLiteral("day")).toString(), Qt::ISODate);
    const QJsonObject place = o.value(QStringLiteral("place")).toObject();
    t.database = place.value(QStringLiteral("database")).toString();
    t.item = place.value(QStringLiteral("item")).toString();
    t.key = place.value(QStringLiteral("key")).toString();
    t.held = place.value(QStringLiteral("held")).toString();
    t.elements = ElementsFromJson(place.value(QStringLiteral("element")));
    // toldEqual() finds a told write by `equal`, and the forget methods age it by `day`; lacking
    // either, it could not be found or could not be aged.
    if (t.equal.isEmpty() || !t.day.isValid())
        return std::nullopt;
    return t;
}

QByteArray Serialized(const WriteKeeper::Content& content)
{
    QJsonArray list;
    for (const KeptWrite& e : content.entries)
        list.append(ToJson(e));
    QJsonObject top;
    top.insert(QStringLiteral("format"), kFormatName);
    top.insert(QStringLiteral("version"), kFormatVersion);
    top.insert(QStringLiteral("entries"), list);
    // A list of its own: a program that does not know it reads the file as
    // it always did.
    if (!content.told.isEmpty()) {
        QJsonArray told;
        for (const ToldWrite& t : content.told)
            told.append(ToJson(t));
        top.insert(QStringLiteral("told"), told);
    }
    return QJsonDocument(top).toJson(QJsonDocument::Indented);
}

// The file's content; std::nullopt when it is not one of ours or not whole
// (it is then never written over). The keeper never writes an empty file:
// one found empty was cut short. A file without told writes (written before
// they were remembered) holds none.
std::optional<WriteKeeper::Content> Parsed(const QByteArray& bytes)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(bytes, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return std::nullopt;
    const QJsonObject top = document.object();
    // A missing version reads as 0 through toInt() and is refused like a wrong one.
    if (top.value(QStringLiteral("format")).toString() != kFormatName ||
        top.value(QStringLiteral("version")).toInt() != kFormatVersion)
        return std::nullopt;
    WriteKeeper::Content content;
    for (const QJsonValue& value : top.value(QStringLiteral("entries")).toArray()) {
        const std::optional<KeptWrite> entry = FromJson(value.toObject());
        // One bad entry refuses the whole file. If it were skipped, the next apply() would write
        // the list back without it and the entry would be lost.
        if (!entry)
            return std::nullopt;
        content.entries.append(*entry);
    }
    const QJsonValue told = top.value(QStringLiteral("told"));
    // An absent list is fine, but another type is refused: toArray() would turn it into an empty
    // list, and the next write would drop what was there.
    if (!told.isUndefined() && !told.isArray())
        return std::nullopt;
    for (const QJsonValue& value : told.toArray()) {
        const std::optional<ToldWrite> t = ToldFromJson(value.toObject());
        if (!t)
            return std::nullopt;
        content.told.append(*t);
    }
    return content;
}

// The keeper's file as read, when it is the user's own.
struct OwnFile {
    // Also true when the file cannot be looked at, so callers test this first and `fault` second,
    // and use `bytes` only when there is no fault.
    bool exists = false;
    KeeperFileFault fault = KeeperFileFault::None;
    // Filled by lstat and then again by fstat, so after a full read it describes the very file the
    // bytes came from.
    struct stat st {};
    QByteArray bytes;  // read only when the file is the user's own
};

// Returns the first fault that applies. For a regular file of `user`, modes 0600 and 0644 pass,
// 0664 is OthersWrite because of the group's write bit, and 0200 is Unreadable.
KeeperFileFault FaultOf(const struct stat& st, uid_t user)
{
    if (!S_ISREG(st.st_mode))
        return KeeperFileFault::NotAFile;
    if (st.st_uid != user)
        return KeeperFileFault::OtherOwner;
    if ((st.st_mode & (S_IWGRP | S_IWOTH)) != 0)
        return KeeperFileFault::OthersWrite;
    if ((st.st_mode & S_IRUSR) == 0)
        return KeeperFileFault::Unreadable;
    return KeeperFileFault::None;
}

// Reads the file at `path` only when it is `user`'s own (FaultOf), judged on
// the file opened, without following a link.
OwnFile ReadOwnFile(const QString& path, uid_t user)
{
    OwnFile file;
    const QByteArray name = QFile::encodeName(path);
    if (::lstat(name.constData(), &file.st) != 0) {
        // Not there; a file its folder hides from this user is there unread.
        file.exists = errno != ENOENT && errno != ENOTDIR;
        if (file.exists)
            file.fault = KeeperFileFault::Unreadable;
        return file;
    }
    file.exists = true;
    if ((file.fault = FaultOf(file.st, user)) != KeeperFileFault::None)
        return file;
    // O_NONBLOCK keeps the open from waiting if the name has become a FIFO since the lstat.
    // O_NOFOLLOW makes a link fail with ELOOP, which is reported as NotAFile below.
    const int fd = ::open(name.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        file.fault = errno == ELOOP ? KeeperFileFault::NotAFile : KeeperFileFault::Unreadable;
        return file;
    }
    // Judged again on what was opened: the name may have changed hands.
    if (::fstat(fd, &file.st) != 0 || (file.fault = FaultOf(file.st, user)) != KeeperFileFault::None) {
        // A failed fstat leaves the fault at None from the first look. It has to be set here, or
        // the caller would take the empty bytes for the file's content.
        if (file.fault == KeeperFileFault::None)
            file.fault = KeeperFileFault::Unreadable;
        ::close(fd);
        return file;
    }
    char buffer[65536];
    for (;;) {
        const ssize_t got = ::read(fd, buffer, sizeof buffer);
        if (got > 0) {
            file.bytes.append(buffer, got);
            continue;
        }
        if (got < 0 && errno == EINTR)
            continue;
        // What was read before the error stays in `bytes`; the fault is what keeps callers from
        // parsing that part.
        if (got < 0)
            file.fault = KeeperFileFault::Unreadable;
        break;
    }
    ::close(fd);
    return file;
}

// Why a change cannot use the file, for problem().
QString ProblemOf(KeeperFileFault fault)
{
    return fault == KeeperFileFault::Invalid ? QStringLiteral("the file is not one of ours")
                                             : QStringLiteral("the file is not the workstation user's own");
}

// Syncing a file covers its content, not its name. The folder is synced as well so that a rename
// inside it lasts through a power loss.
bool SyncFolder(const QString& folder)
{
    const int fd = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool ok = ::fsync(fd) == 0;
    ::close(fd);
    return ok;
}

WriteKeeper*& Installed()
{
    static WriteKeeper* keeper = nullptr;
    return keeper;
}

// Built on the first call, so a namer can be registered from another source file's static
// initialiser, whatever order those run in.
QList<QPair<QString, HeldWriteNamer>>& HeldWriteNamers()
{
    static QList<QPair<QString, HeldWriteNamer>> namers;
    return namers;
}

// The most of a moved-aside file read to name what it holds.
constexpr qint64 kMostNamedBytes = 16 * 1024 * 1024;

// The writes still owed that the file at `path` names, as their owners name
// them. The file is not trusted: it is read only to be named (a plain file,
// no link followed, of a bounded size), each entry taken as it stands or
// skipped, and nothing of it is written.
QStringList NamesHeldIn(const QString& path)
{
    QStringList names;
    // With no namer registered nothing could be named, so the file is not even opened.
    if (path.isEmpty() || HeldWriteNamers().isEmpty())
        return names;
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return names;
    struct stat st {};
    QByteArray bytes;
    // The size is checked before reading and again in the loop, since the file may grow meanwhile.
    // Reading stops before the total passes 16777216 bytes, and JSON cut short there parses to an
    // empty document and gives no names.
    if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size <= kMostNamedBytes) {
        char buffer[65536];
        for (;;) {
            const ssize_t got = ::read(fd, buffer, sizeof buffer);
            if (got > 0 && bytes.size() + got <= kMostNamedBytes) {
                bytes.append(buffer, got);
                continue;
            }
            if (got < 0 && errno == EINTR)
                continue;
            break;
        }
    }
    ::close(fd);
    const QJsonDocument document = QJsonDocument::fromJson(bytes);
    for (const QJsonValue& value : document.object().value(QStringLiteral("entries")).toArray()) {
        const std::optional<KeptWrite> entry = FromJson(value.toObject());
        if (!entry)
            continue;
        for (const auto& [owner, namer] : HeldWriteNamers()) {
            const QString name = namer ? namer(*entry) : QString();
            // Several entries can lead to the same name; it is listed once, at its first place in
            // the file's order.
            if (!name.isEmpty() && !names.contains(name))
                names.append(name);
        }
    }
    return names;
}

}  // namespace

// What the file was when it was read last: a change of any of these reads
// it again.
struct WriteKeeper::FileState {
    // The defaults stand for "no file". A new keeper starts from them, so a missing file compares
    // equal and nothing is read.
    bool exists = false;
    dev_t device = 0;
    // apply() renames a new file into place for each write, so the inode helps to notice a
    // replacement of equal size made within the same tick of the clock.
    ino_t inode = 0;
    off_t size = 0;
    timespec modified{};

    static FileState Of(const QString& path)
    {
        struct stat st {};
        if (path.isEmpty() || ::lstat(QFile::encodeName(path).constData(), &st) != 0)
            return FileState();
        return From(st);
    }
    static FileState From(const struct stat& st)
    {
        FileState state;
        state.exists = true;
        state.device = st.st_dev;
        state.inode = st.st_ino;
        state.size = st.st_size;
        state.modified = st.st_mtim;
        return state;
    }
    bool operator==(const FileState& o) const
    {
        return exists == o.exists && device == o.device && inode == o.inode && size == o.size &&
               modified.tv_sec == o.modified.tv_sec && modified.tv_nsec == o.modified.tv_nsec;
    }
};

// The third member is memoryOnly: put() returns false for such a scope and noteTold() passes over
// it, so its writes get into neither the lists nor the file.
WriteScope WriteScope::InMemory(const QString& kind, const QString& record)
{
    return {kind, record, true};
}

// Three places follow this: put() clears the value of the other kinds, ToJson writes it for these
// only, and FromJson refuses one of these without it. Adding a kind here makes entries of that
// kind already stored without a value unreadable.
bool HoldsFullValue(KeptOperation operation)
{
    return IsJournal(operation) || operation == KeptOperation::LaterWrite;
}

// The value goes through PrepareRecordValue and TrimBlanks first, so two values that come out
// alike share a digest. One with nothing left gets kDigestAbsent instead of the hash of an empty
// text.
QString ValueDigest(const QString& value)
{
    const QString plain = tavo::TrimBlanks(tavo::PrepareRecordValue(value));
    if (plain.isEmpty())
        return kDigestAbsent;
    return QString::fromLatin1(QCryptographicHash::hash(plain.toUtf8(), QCryptographicHash::Sha256).toHex());
}

// std::nullopt means the earlier value was not read, which stays distinct from one that was read
// and found blank (kDigestAbsent).
QString BeforeDigest(const std::optional<QString>& before)
{
    return before ? ValueDigest(*before) : kDigestNotRead;
}

// The separator U+001F keeps the borders between parts in the hash: {"ab", "c"} and {"a", "bc"}
// would both be "abc" without it. The order of the parts counts.
QString SubjectDigest(const QStringList& parts)
{
    return QString::fromLatin1(
        QCryptographicHash::hash(parts.join(QChar(0x1F)).toUtf8(), QCryptographicHash::Sha256).toHex());
}

QString ElementDigest(const QString& record, const QStringList& elements)
{
    // Keeps a blank record apart from a record that is there but has empty elements; without this
    // both would hash the same names with empty values.
    if (ValueDigest(record) == kDigestAbsent)
        return kDigestAbsent;
    const auto valueOf = [&record](const QString& element) {
        return tavo::TrimBlanks(tavo::GetTagValue(record, element));
    };
    // One element as a file kept before several could be named holds it.
    if (elements.size() == 1)
        return SubjectDigest({QStringLiteral("element"), elements.constFirst(), valueOf(elements.constFirst())});
    // For the elements A and B the parts are "elements", A, the value of A, B, the value of B. The
    // same elements in another order give another digest, so both sides of a comparison must list
    // them alike.
    QStringList parts{QStringLiteral("elements")};
    for (const QString& element : elements)
        parts << element << valueOf(element);
    return SubjectDigest(parts);
}

QString JudgedDigest(const QString& record, const QStringList& elements)
{
    return elements.isEmpty() ? ValueDigest(record) : ElementDigest(record, elements);
}

// The file lies in the folder of the configuration file in use, or of the default configuration
// path when none is in use.
QString WriteKeeper::DefaultPath()
{
    const QString config =
        AppPaths::configFileInUse().isEmpty() ? AppPaths::configPath() : AppPaths::configFileInUse();
    return QFileInfo(config).absoluteDir().filePath(kFileName);
}

WriteKeeper::WriteKeeper(const QString& path) : m_path(path), m_file(std::make_unique<FileState>())
{
    if (m_path.isEmpty())
        m_problem = QStringLiteral("no file");
    // Reads the file at once. A missing or refused file leaves the lists empty, and with an empty
    // path there is nothing to read and apply() holds each change in memory.
    refresh();
}

WriteKeeper::~WriteKeeper() = default;

// Const because the queries call it, though it updates the cached lists. It takes no lock: writers
// swap in a finished file by rename, so a reader finds either the old content or the new, never
// half of one.
void WriteKeeper::refresh() const
{
    if (m_path.isEmpty())
        return;
    // When nothing has changed, a look costs one lstat and no parsing.
    const FileState now = FileState::Of(m_path);
    if (now == *m_file)
        return;
    Content read;
    FileState state = now;
    if (now.exists) {
        // A file that is not the user's own, or not whole, is not taken:
        // looked at again at the next look.
        const OwnFile file = ReadOwnFile(m_path, ::geteuid());
        // The file went away between the two looks. m_file is left as it was, so the next call
        // compares again and takes the absence then.
        if (!file.exists)
            return;
        if (file.fault != KeeperFileFault::None)
            return;
        const std::optional<Content> parsed = Parsed(file.bytes);
        if (!parsed)
            return;
        read = *parsed;
        // Taken from the file actually opened, not from `now`: a replacement made after the first
        // look is what was read, and its state must be the one remembered.
        state = FileState::From(file.st);
    }
    *m_file = state;
    // m_fileContent is the file's content alone; m_content has the held changes replayed on it, so
    // that changes not yet stored remain visible after a reload.
    m_fileContent = read;
    m_content = read;
    for (const Change& change : m_held)
        change(m_content);
}

QList<KeptWrite> WriteKeeper::entries() const
{
    refresh();
    return m_content.entries;
}

QList<KeptWrite> WriteKeeper::entries(const WriteScope& scope) const
{
    QList<KeptWrite> mine;
    for (const KeptWrite& e : entries())
        if (e.scope == scope)
            mine.append(e);
    return mine;
}

// The caller must fill `sent` and `before`, and the value for kinds where HoldsFullValue is true.
// FromJson refuses an entry without them, and with it the whole file.
bool WriteKeeper::put(KeptWrite entry)
{
    if (entry.scope.memoryOnly)
        return false;
    // Id, time and operator are settled here and not inside the change, because apply() may run
    // the change several times and each run has to give the same entry.
    if (entry.id.isEmpty())
        entry.id = QUuid::createUuid().toString(QUuid::WithoutBraces);
    if (!entry.at.isValid())
        entry.at = Clock().now();
    if (entry.operatorName.isEmpty())
        entry.operatorName = CurrentLogin().UserName();
    if (!HoldsFullValue(entry.operation))
        entry.value.reset();
    return apply([entry](Content& content) {
        QList<KeptWrite>& list = content.entries;
        // An entry kept again under its id keeps its place (a backlog's
        // order); a new one goes last, in place of what it replaces.
        const auto same = std::find_if(list.begin(), list.end(), [&](const KeptWrite& e) { return e.id == entry.id; });
        if (same != list.end()) {
            *same = entry;
            // Done after the assignment, since removeIf can shift the elements and `same` must not
            // be used afterwards.
            list.removeIf([&](const KeptWrite& old) { return old.id != entry.id && Replaces(entry, old); });
            return true;
        }
        list.removeIf([&](const KeptWrite& old) { return Replaces(entry, old); });
        list.append(entry);
        return true;
    });
}

// `which` is copied into the change and may run again much later from m_held, so it must not refer
// to anything that can go away before then.
bool WriteKeeper::dropIf(const std::function<bool(const KeptWrite&)>& which)
{
    refresh();
    // Nothing matches, so no lock is taken and nothing is written. The result then tells whether
    // earlier changes are all stored, and can be false although there was nothing to drop.
    if (std::none_of(m_content.entries.cbegin(), m_content.entries.cend(), which))
        return allInFile();
    // If another copy of the program has already removed the entries from the file, this reports
    // no change and apply() skips the write.
    return apply([which](Content& content) { return content.entries.removeIf(which) > 0; });
}

bool WriteKeeper::drop(const QString& id)
{
    return dropIf([id](const KeptWrite& e) { return e.id == id; });
}

// Dropping the kept writes and noting the told ones is one change and so one rename: the file
// never shows the first without the second.
bool WriteKeeper::noteTold(const QList<ToldWrite>& told, const QSet<QString>& dropIds)
{
    QList<ToldWrite> noted;
    const QDate today = Clock().today();
    for (ToldWrite t : told) {
        // One with an empty `equal` must not get into the file: ToldFromJson refuses it, and
        // Parsed would refuse the whole file. The ids in `dropIds` are dropped even when each told
        // write is passed over.
        if (t.scope.memoryOnly || t.equal.isEmpty())
            continue;
        if (!t.day.isValid())
            t.day = today;
        noted.append(t);
    }
    if (noted.isEmpty() && dropIds.isEmpty())
        return allInFile();
    return apply([noted, dropIds](Content& content) {
        bool changed = !dropIds.isEmpty() &&
                       content.entries.removeIf([&](const KeptWrite& e) { return dropIds.contains(e.id); }) > 0;
        for (const ToldWrite& t : noted) {
            // A repeat takes the place of the earlier one, whatever its day, and goes to the end,
            // so the list runs from the oldest noted to the newest.
            content.told.removeIf([&](const ToldWrite& old) { return old.scope == t.scope && old.equal == t.equal; });
            content.told.append(t);
            changed = true;
        }
        return changed;
    });
}

QList<ToldWrite> WriteKeeper::told() const
{
    return toldOn(Clock().today());
}

QList<ToldWrite> WriteKeeper::toldOn(const QDate& day) const
{
    refresh();
    QList<ToldWrite> current;
    for (const ToldWrite& t : m_content.told)
        if (t.day == day)
            current.append(t);
    return current;
}

std::optional<ToldWrite> WriteKeeper::toldEqual(const WriteScope& scope, const QString& equal) const
{
    if (equal.isEmpty())
        return std::nullopt;
    const QList<ToldWrite> current = told();
    // Searched from the end, so the one noted last wins. Since told() gives today's only, one told
    // yesterday is not found here.
    for (auto t = current.crbegin(); t != current.crend(); ++t)
        if (t->scope == scope && t->equal == equal)
            return *t;
    return std::nullopt;
}

bool WriteKeeper::forgetToldBefore(const QDate& day)
{
    refresh();
    // Strictly before: a write told on `day` itself stays.
    const auto old = [day](const ToldWrite& t) { return t.day < day; };
    if (std::none_of(m_content.told.cbegin(), m_content.told.cend(), old))
        return allInFile();
    return apply([old](Content& content) { return content.told.removeIf(old) > 0; });
}

bool WriteKeeper::forgetToldOutside(const QDate& first, const QDate& last)
{
    refresh();
    // Both ends are kept: with first = 9 and last = 10, days 8 and 11 go while 9 and 10 stay.
    const auto other = [first, last](const ToldWrite& t) { return t.day < first || t.day > last; };
    if (std::none_of(m_content.told.cbegin(), m_content.told.cend(), other))
        return allInFile();
    return apply([other](Content& content) { return content.told.removeIf(other) > 0; });
}

bool WriteKeeper::forgetTold(const WriteScope& scope, const QString& equal)
{
    refresh();
    // The day plays no part, so this also removes one that told() no longer shows.
    const auto same = [scope, equal](const ToldWrite& t) { return t.scope == scope && t.equal == equal; };
    if (std::none_of(m_content.told.cbegin(), m_content.told.cend(), same))
        return allInFile();
    return apply([same](Content& content) { return content.told.removeIf(same) > 0; });
}

// With an empty path the answer is false even before the first change, since nothing could be
// stored.
bool WriteKeeper::allInFile() const
{
    return !m_path.isEmpty() && m_held.isEmpty();
}

// Returns true when the change is in the file or needed no write, and false when it is only held
// in memory. As a change can run on m_content, on the freshly read list and again on later
// replays, it must depend on nothing but its captured copies and the content given to it.
bool WriteKeeper::apply(const Change& change)
{
    // Common way out for each failure: the change is queued for the next apply(), the reason
    // noted, and the change shown in m_content at once. The queue keeps the order of calls.
    const auto hold = [&](const QString& problem) {
        m_held.append(change);
        m_problem = problem;
        change(m_content);
        return false;
    };
    if (m_path.isEmpty())
        return hold(QStringLiteral("no file"));
    const QFileInfo info(m_path);
    const QString folder = info.absolutePath();
    if (!QDir().mkpath(folder))
        return hold(QStringLiteral("the folder cannot be made"));
    // A separate file is locked because m_path itself is replaced by each rename. The lock lasts
    // until the function returns and so covers reading, changing and renaming; otherwise two
    // copies could start from the same content and one would lose its change.
    QLockFile lock(m_path + QStringLiteral(".lock"));
    if (!lock.tryLock(kLockWaitMs))
        return hold(QStringLiteral("the lock file cannot be taken"));
    // The file as it stands now: another copy of the program may have
    // changed it since it was read.
    FileState state;
    Content list;
    if (const OwnFile file = ReadOwnFile(m_path, ::geteuid()); file.exists) {
        // A refused file is left untouched and the change only held, so what the file contains is
        // not overwritten by a list that lacks it.
        if (file.fault != KeeperFileFault::None)
            return hold(ProblemOf(file.fault));
        const std::optional<Content> parsed = Parsed(file.bytes);
        if (!parsed)
            return hold(ProblemOf(KeeperFileFault::Invalid));
        list = *parsed;
        state = FileState::From(file.st);
    }
    *m_file = state;
    m_fileContent = list;
    bool changed = !m_held.isEmpty();
    // Held changes run first, in the order they were made. A put() followed by a drop() of the
    // same id must end with no entry; the other way round the entry would stay.
    for (const Change& held : m_held)
        held(list);
    // The call stands on the left of || on purpose: with `changed` first, a held change would make
    // it true and the new change would never run.
    changed = change(list) || changed;
    if (!changed) {
        m_content = list;
        return true;
    }
    // Next to the target, because rename works only within one file system. The fixed name is
    // enough, since writers hold the lock.
    const QString temp = m_path + QStringLiteral(".new");
    const QByteArray bytes = Serialized(list);
    // A new file of this user's own: a leftover (or one put there) is
    // removed, never written through.
    ::unlink(QFile::encodeName(temp).constData());
    const int fd = ::open(QFile::encodeName(temp).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW,
                          S_IRUSR | S_IWUSR);
    if (fd < 0) {
        // The file may have changed since the last refresh, so m_content is rebuilt from what was
        // just read plus the held changes; hold() then adds the new one on top.
        m_content = m_fileContent;
        for (const Change& held : m_held)
            held(m_content);
        return hold(QStringLiteral("the file cannot be written"));
    }
    // The mode is set once more because the umask may have taken bits from it, and FaultOf later
    // demands that the owner can read. The fsync comes before the rename so that the name does not
    // come to stand for content not yet on disk.
    const bool written = ::fchmod(fd, S_IRUSR | S_IWUSR) == 0 && tavo::WriteAllBytes(fd, bytes) && ::fsync(fd) == 0;
    const bool closed = ::close(fd) == 0;
    if (written && closed && WriteKeeperBeforeRename())
        WriteKeeperBeforeRename()();
    if (!written || !closed ||
        ::rename(QFile::encodeName(temp).constData(), QFile::encodeName(m_path).constData()) != 0) {
        ::unlink(QFile::encodeName(temp).constData());
        m_content = m_fileContent;
        for (const Change& held : m_held)
            held(m_content);
        return hold(QStringLiteral("the file cannot be written"));
    }
    SyncFolder(folder);
    // The list just written already contains the held changes; keeping them would apply them a
    // second time.
    m_held.clear();
    m_problem.clear();
    *m_file = FileState::Of(m_path);
    m_fileContent = list;
    m_content = list;
    return true;
}

// Judges the file and, if it is refused, moves it aside so that a keeper can start with none. When
// the move fails movedTo stays empty and the file remains, and the keeper then holds its changes
// in memory.
KeeperFileCheck CheckKeeperFileAtStart(const QString& path, std::optional<uint> user)
{
    KeeperFileCheck check;
    if (path.isEmpty())
        return check;
    // A change another copy of the program is making is finished first.
    QLockFile lock(path + QStringLiteral(".lock"));
    lock.tryLock(kLockWaitMs);
    const OwnFile file = ReadOwnFile(path, user ? uid_t(*user) : ::geteuid());
    if (!file.exists)
        return check;
    check.present = true;
    check.fault = file.fault;
    // Parsed only when no fault was found, because otherwise the bytes were not read or not read
    // to the end.
    if (check.trusted() && !Parsed(file.bytes))
        check.fault = KeeperFileFault::Invalid;
    if (check.trusted())
        return check;
    // Moved aside whole under a name of its own, never over another file.
    const QString stamp = Clock().now().toString(QStringLiteral("yyyyMMdd-HHmmss"));
    const QByteArray from = QFile::encodeName(path);
    // The first try has no number, the second ends in "-2" and the last in "-99", for files moved
    // aside within the same second.
    for (int n = 1; n <= 99; ++n) {
        const QString target =
            path + QLatin1Char('.') + stamp + (n > 1 ? QStringLiteral("-%1").arg(n) : QString());
        const QByteArray to = QFile::encodeName(target);
        int moved = ::renameat2(AT_FDCWD, from.constData(), AT_FDCWD, to.constData(), RENAME_NOREPLACE);
        // EINVAL here means the no-replace flag is not supported. The target is then looked up
        // first, and a name already taken leads on to the next number.
        if (moved != 0 && errno == EINVAL) {
            // A file system without the no-replace rename.
            struct stat taken {};
            if (::lstat(to.constData(), &taken) == 0)
                continue;
            moved = ::rename(from.constData(), to.constData());
        }
        if (moved == 0) {
            check.movedTo = target;
            SyncFolder(QFileInfo(path).absolutePath());
            // Read after the move and from the new name, so the names come from the file the user
            // is told about.
            check.heldNames = NamesHeldIn(target);
            break;
        }
        // Only a taken name is worth another try; any other error would come back with the next
        // number as well.
        if (errno != EEXIST)
            break;
    }
    return check;
}

// Puts the warning together from the reason, where the file went, the writes it still names and
// advice on what to look at. Without movedTo it says instead that unconfirmed saves can only be
// held in memory this time.
QString KeeperFileUntrustedText(const QString& path, const KeeperFileCheck& check)
{
    QString why;
    switch (check.fault) {
    case KeeperFileFault::Unreadable: why = QStringLiteral("无法读取"); break;
    case KeeperFileFault::NotAFile: why = QStringLiteral("不是普通文件"); break;
    case KeeperFileFault::OtherOwner: why = QStringLiteral("不属于本机当前用户"); break;
    case KeeperFileFault::OthersWrite: why = QStringLiteral("其他用户可以改写"); break;
    case KeeperFileFault::Invalid:
    case KeeperFileFault::None: why = QStringLiteral("内容不完整或无效"); break;
    }
    const QString head = QStringLiteral("本机上次未确认的保存无法核对：文件 %1 %2，").arg(path, why);
    const QString advice =
        QStringLiteral("请到相关窗口查看上次提示“保存未确认”的操作是否已经保存，再决定是否重新操作。");
    if (check.movedTo.isEmpty())
        return head + QStringLiteral("也无法移开，本次未确认的保存只能记在内存中。") + advice;
    const QString held = check.heldNames.isEmpty()
                             ? QString()
                             : QStringLiteral("该文件还记着待补记的：%1。").arg(check.heldNames.join(QStringLiteral("、")));
    return head + QStringLiteral("已经原样移到 %1。").arg(check.movedTo) + held + advice;
}

// An owner registered again gets its namer replaced and keeps its place in the order. NamesHeldIn
// passes over an empty namer, so setting one silences that owner. Register before
// StartProgramWriteKeeper, which already asks the namers while it checks the file.
void SetHeldWriteNamer(const QString& owner, HeldWriteNamer namer)
{
    for (auto& [name, held] : HeldWriteNamers()) {
        if (name == owner) {
            held = std::move(namer);
            return;
        }
    }
    HeldWriteNamers().append({owner, std::move(namer)});
}

std::unique_ptr<WriteKeeper> StartProgramWriteKeeper(const QString& path, QObject* parent, std::optional<uint> user)
{
    // Must come before the keeper is built: a refused file still in place would not be taken by
    // refresh(), and each change would only be held.
    const KeeperFileCheck check = CheckKeeperFileAtStart(path, user);
    if (!check.trusted())
        tavo::ui::Messages().showMessage(KeeperFileUntrustedText(path, check), kKeeperFileUntrustedTitle,
                                         tavo::ui::MsgButtons::Ok, tavo::ui::MsgIcon::Warning, parent);
    auto keeper = std::make_unique<WriteKeeper>(path);
    // A told write is asked about until the end of the day it was told (the
    // clock terminal looks back one day more); one of a later day was told
    // under a clock that was ahead.
    const QDate today = Clock().today();
    // Keeps yesterday and today: on the 10th, told writes of the 9th and 10th stay, those of the
    // 8th and 11th go.
    keeper->forgetToldOutside(today.addDays(-1), today);
    return keeper;
}

WriteKeeper& ProgramWriteKeeper()
{
    if (WriteKeeper* keeper = Installed())
        return *keeper;
    // Stands in until a keeper is installed. Its path is empty, so changes are kept in memory and
    // reported as not stored; they do not pass over to a keeper installed later.
    static WriteKeeper unnoted{QString()};
    return unnoted;
}

// Stores the bare pointer and takes no ownership, so the owner must set nullptr or another keeper
// before destroying this one.
void SetProgramWriteKeeper(WriteKeeper* keeper)
{
    Installed() = keeper;
}

// Called by apply() once the new file is written and closed but not yet renamed, with the lock
// still held. An empty function, the initial state, is passed over.
std::function<void()>& WriteKeeperBeforeRename()
{
    static std::function<void()> hook;
    return hook;
}

}  // namespace hostra
