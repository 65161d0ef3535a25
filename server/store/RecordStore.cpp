#include "server/store/RecordStore.h"

#include "server/store/FileFigures.h"
#include "shared/text/ElementWalker.h"
#include "shared/text/TaggedText.h"
#include "shared/text/TextUtil.h"

#include <QDateTime>

#include <algorithm>

namespace tavo {

namespace {

const QString kCrLf = QStringLiteral("\r\n");

// Replies longer than this are looked at for a frame mark only when their
// text holds one (looked at once per text): an item read whole again and
// again costs no scan of its own.
constexpr qsizetype kLookAtTextFrom = 65536;

// Whether a reply taken from the text would hold a reply's frame mark.
bool SendsFrameMark(const StoreText& text, QStringView reply)
{
    if (reply.size() > kLookAtTextFrom && !text.holdsFrameMark())
        return false;
    return HoldsFrameMark(reply);
}

// The first occurrence of the needle that begins in [from, limit), wherever
// it ends: found among those that end by the limit (inside an item, where
// the tag index answers), else among the few that reach past it.
qsizetype FirstBeginningIn(const StoreText& text, QStringView needle, qsizetype from, qsizetype limit)
{
    const qsizetype inside = text.indexOf(needle, from, limit);
    if (inside >= 0)
        return inside;
    return text.find(needle, std::max(from, limit - needle.size() + 1),
                     std::min(text.size(), limit + needle.size() - 1));
}

}  // namespace

RecordStore::RecordStore(const QString& workDir, const StoreSettings& settings, FileSystem* fs)
    : m_resolver(workDir)
    , m_settings(settings)
    , m_ownFs(fs ? nullptr : std::make_unique<PosixFileSystem>())
    , m_fs(fs ? fs : m_ownFs.get())
    , m_cache(*m_fs)
    , m_writer(*m_fs, m_resolver)
{
}

RecordStore::~RecordStore() = default;

// ---------------------------------------------------------------- names

bool RecordStore::existingFile(const ResolvedPath& target, FileStat* stat) const
{
    if (!target.ok || !target.exists)
        return false;
    // The resolver's own look at the file is as fresh as another one.
    const FileStat st = target.stat.exists ? target.stat : m_fs->stat(target.path);
    if (stat)
        *stat = st;
    return st.isFile;
}

bool RecordStore::DatabaseExists(const QString& database) const
{
    return DatabaseExists(m_resolver.resolve(database));
}

bool RecordStore::DatabaseExists(const ResolvedPath& target) const
{
    return existingFile(target);
}

bool RecordStore::isUserDatabasePath(const QString& realPath) const
{
    const ResolvedPath user = m_resolver.resolve(TrimSpaces(m_settings.userDatabase()));
    // Case-blind: a user database not created yet resolves to the spelling
    // of the setting, the file being created to the spelling of the request.
    return user.ok && user.path.compare(realPath, Qt::CaseInsensitive) == 0;
}

// ---------------------------------------------------------------- cache

void RecordStore::setCounterListener(std::function<void(qint64, qint64)> listener)
{
    m_cache.setCounterListener(std::move(listener));
}

std::shared_ptr<const StoreText> RecordStore::ReadTextCached(const QString& database)
{
    return ReadTextCached(m_resolver.resolve(database));
}

std::shared_ptr<const StoreText> RecordStore::ReadTextCached(const ResolvedPath& target)
{
    FileStat fst;
    if (!existingFile(target, &fst))
        return nullptr;
    return m_cache.read(target.path, &fst);
}

QString RecordStore::ReadFileCached(const QString& database)
{
    const auto text = ReadTextCached(database);
    return text ? text->text() : QString();
}

void RecordStore::DropCached(const QString& database)
{
    DropCached(m_resolver.resolve(database));
}

void RecordStore::DropCached(const ResolvedPath& target)
{
    if (target.ok)
        m_cache.drop(target.path);
}

// ---------------------------------------------------------------- reading

StoreResult<QString> RecordStore::ReadRecordInFile(const QString& database, const QString& item, const QString& key)
{
    return ReadRecordInFile(m_resolver.resolve(database), item, key);
}

StoreResult<QString> RecordStore::ReadRecordInFile(const ResolvedPath& target, const QString& item,
                                                   const QString& key)
{
    FileStat fst;
    if (!existingFile(target, &fst))
        return {StoreError::NoDatabase};
    const auto st = m_cache.read(target.path, &fst);
    if (!st || st->size() == 0)
        return {StoreError::ReadFailed};
    // The cache holds the text it served with the tag index of the items
    // read: the key's lookups, confined to the item, index that item at the
    // first read, and the record reads after it in the same item find their
    // tags without a walk; the item's own tags are found once and
    // remembered. The one element of a whole-file lookup (an item read
    // whole) is found by a scan where no index covers it: two lookups cost
    // less than indexing a month's database of tens of millions of
    // characters.
    const auto search = [&st, whole = item.isEmpty()](QStringView needle, qsizetype from, qsizetype end) {
        return whole ? st->find(needle, from, end) : st->indexOf(needle, from, end);
    };

    qsizetype from = 0;
    qsizetype end = st->size();
    if (!item.isEmpty()) {
        from = search(OpenTag(item), 0, st->size());
        end = from < 0 ? -1 : search(CloseTag(item), from, st->size());
        if (from < 0 || end < 0)
            return {StoreError::NotFound};
    }
    const qsizetype open = search(OpenTag(key), from, end);
    const QString close = CloseTag(key);
    const qsizetype closeAt = open < 0 ? -1 : search(close, open, end);
    if (closeAt < 0)
        return {StoreError::NotFound};
    QString record = st->text().mid(open, closeAt + close.size() - open);
    if (SendsFrameMark(*st, record))
        return {StoreError::Refused};
    return {StoreError::None, std::move(record)};
}

StoreResult<QString> RecordStore::ReadRecordFromCache(const QString& database, const QString& item,
                                                      const QString& key)
{
    return ReadRecordFromCache(m_resolver.resolve(database), item, key);
}

StoreResult<QString> RecordStore::ReadRecordFromCache(const ResolvedPath& target, const QString& item,
                                                      const QString& key)
{
    FileStat fst;
    if (!existingFile(target, &fst))
        return {StoreError::NoDatabase};
    const std::shared_ptr<const StoreText> text = m_cache.read(target.path, &fst);
    if (!text)
        return {StoreError::NotFound};

    // The search stays inside the item: from its opening tag to its closing
    // tag; the record's tags must begin before the item's closing tag.
    qsizetype boundStart = 0;
    qsizetype boundEnd = text->size();
    if (!item.isEmpty()) {
        boundStart = text->indexOf(OpenTag(item), 0, text->size());
        if (boundStart < 0)
            return {StoreError::NotFound};
        boundEnd = text->indexOf(CloseTag(item), boundStart + 1, text->size());
        if (boundEnd < 0)
            return {StoreError::NotFound};
    }
    const qsizetype keyStart = FirstBeginningIn(*text, OpenTag(key), boundStart, boundEnd);
    if (keyStart < 0)
        return {StoreError::NotFound};
    const qsizetype keyEnd = FirstBeginningIn(*text, CloseTag(key), keyStart + 1, boundEnd);
    if (keyEnd < 0)
        return {StoreError::NotFound};
    const qsizetype end = std::min(keyEnd + kBufferedReadTail, boundEnd);
    if (end <= keyStart)
        return {StoreError::NotFound};
    QString stretch = text->text().mid(keyStart, end - keyStart);
    if (SendsFrameMark(*text, stretch))
        return {StoreError::Refused};
    return {StoreError::None, std::move(stretch)};
}

StoreResult<QStringList> RecordStore::ListRecordsInFile(const QString& database, const QString& item)
{
    return ListRecordsInFile(m_resolver.resolve(database), item);
}

StoreResult<QStringList> RecordStore::ListRecordsInFile(const ResolvedPath& target, const QString& item)
{
    FileStat fst;
    if (!existingFile(target, &fst))
        return {StoreError::NoDatabase};
    const auto st = m_cache.read(target.path, &fst);
    if (!st)
        return {StoreError::ReadFailed};

    TextRange range;
    if (!item.isEmpty()) {
        const QString open = OpenTag(item);
        const qsizetype io = st->indexOf(open, 0);
        const qsizetype ic = io < 0 ? -1 : st->indexOf(CloseTag(item), io);
        if (ic < 0)
            return {StoreError::ItemNotFound};
        range = {io + open.size(), ic};
    }
    // The tag index answers each closing tag without walking the records.
    StoreResult<QStringList> result;
    ForEachElement(
        st->text(), range,
        [&result](const Element& e) {
            result.data.append(e.name.toString());
            return true;
        },
        ElementWalk{},
        [&st](QStringView needle, qsizetype from, qsizetype end) { return st->indexOf(needle, from, end); });
    // A name holding a frame mark is never sent: the list is refused.
    if (st->holdsFrameMark()) {
        for (const QString& name : std::as_const(result.data)) {
            if (HoldsFrameMark(name))
                return {StoreError::Refused};
        }
    }
    return result;
}

StoreResult<QString> RecordStore::CheckDatabaseFile(const QString& database, const QString& functionCode)
{
    return CheckDatabaseFile(m_resolver.resolve(database), functionCode);
}

StoreResult<QString> RecordStore::CheckDatabaseFile(const ResolvedPath& target, const QString& functionCode)
{
    const double number = Val(functionCode);
    if (!(number > -0.5 && number < 6.5))
        return {StoreError::BadFunctionCode};
    const int code = int(qRound(number));

    if (!existingFile(target))
        return {StoreError::None, QStringLiteral("-1")};
    const FileStat fst = m_fs->stat(target.path);
    const QDateTime modified = QDateTime::fromMSecsSinceEpoch(fst.mtimeNs / 1000000);

    QString value;
    switch (code) {
    case 0:
        value = QString::number(fst.size);
        break;
    case 4:
        value = modified.toString(QStringLiteral("yyyy-MM-dd"));
        break;
    case 5:
        value = modified.toString(QStringLiteral("HH:mm:ss"));
        break;
    case 6:
        value = modified.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")) + QLatin1Char(' ') + QString::number(fst.size);
        break;
    default: {
        const auto st = m_cache.read(target.path);
        const QString text = st ? st->text() : QString();
        const qint64 count = code == 1 ? CountLines(text) : code == 2 ? CountTopElements(text) : CountRecords(text);
        value = QString::number(count);
    }
    }
    if (value.isEmpty())
        return {StoreError::BadFunctionCode};
    return {StoreError::None, value};
}

// ---------------------------------------------------------------- creating

void RecordStore::MakePathFolders(const QString& path)
{
    // Folders are made for the path without the blanks around it, as the
    // file itself is created.
    const QString name = TrimSpaces(path);
    const QStringList parts = PathResolver::SplitName(name);
    if (parts.isEmpty())
        return;
    const bool endsWithFolder = name.endsWith(QLatin1Char('\\')) || name.endsWith(QLatin1Char('/'));
    const qsizetype folders = std::min<qsizetype>(10, endsWithFolder ? parts.size() : parts.size() - 1);
    QString prefix;
    for (qsizetype i = 0; i < folders; ++i) {
        prefix += (i ? QStringLiteral("/") : QString()) + parts.at(i);
        const ResolvedPath r = m_resolver.resolve(prefix);
        if (!r.ok)
            return;
        if (!r.exists && (r.missing != 1 || !m_fs->makeDir(r.path)))
            return;
    }
}

StoreError RecordStore::CheckDatabasePath(const QString& database, const QString& initialText)
{
    ResolvedPath target = m_resolver.resolve(database);
    if (!target.ok)
        return StoreError::NameRefused;
    if (target.exists) {
        const FileStat st = m_fs->stat(target.path);
        return st.isFile ? StoreError::Exists : StoreError::NameRefused;
    }
    if (HoldsFrameMark(initialText))
        return StoreError::Refused;
    MakePathFolders(database);
    target = m_resolver.resolve(database);
    if (!target.ok || target.missing != 1)
        return StoreError::NameRefused;
    if (!writeText(target, initialText + kCrLf, false))
        return StoreError::WriteFailed;
    return m_fs->stat(target.path).isFile ? StoreError::None : StoreError::NotPresent;
}

QString RecordStore::IndentTagLine(int& depth, const QString& line) const
{
    return tavo::IndentTagLine(depth, line, IndentStepOf(m_settings.indentStep()));
}

// ---------------------------------------------------------------- writing

bool RecordStore::writeText(const ResolvedPath& target, const QString& text, bool keepBak)
{
    return m_writer.write(target, text, keepBak, isUserDatabasePath(target.path));
}

StoreError RecordStore::AddItemToFile(const QString& database, const QString& item, const QString& initialValue)
{
    return AddItemToFile(m_resolver.resolve(database), item, initialValue);
}

StoreError RecordStore::AddItemToFile(const ResolvedPath& target, const QString& item, const QString& initialValue)
{
    FileStat fst;
    if (!existingFile(target, &fst))
        return StoreError::NoDatabase;
    const auto st = m_cache.read(target.path, &fst);
    StoreError error = StoreError::None;
    if (!st) {
        error = StoreError::ReadFailed;
    } else if (st->find(OpenTag(item), 0) >= 0) {
        error = StoreError::Exists;
    } else if (item.isEmpty()) {
        error = StoreError::EmptyName;
    } else if (!IsWritableTagName(item) || initialValue.contains(CloseTag(item)) || HoldsFrameMark(initialValue)) {
        error = StoreError::Refused;
    } else {
        const QString& old = st->text();
        QString added;
        if (!old.isEmpty() && !old.endsWith(QLatin1Char('\n')))
            added += kCrLf;  // the item's tag must start a line of its own
        added += OpenTag(item) + kCrLf;
        if (!initialValue.isEmpty())
            added += initialValue + kCrLf;
        added += CloseTag(item) + kCrLf;
        if (SpliceAddsFrameMark(old, old.size(), 0, added))
            return StoreError::Refused;  // nothing written: the held text stays valid
        if (!writeText(target, old + added, false))
            error = StoreError::WriteFailed;
    }
    m_cache.drop(target.path);
    return error;
}

StoreError RecordStore::DeleteItemInFile(const QString& database, const QString& item)
{
    return DeleteItemInFile(m_resolver.resolve(database), item);
}

StoreError RecordStore::DeleteItemInFile(const ResolvedPath& target, const QString& item)
{
    FileStat fst;
    if (!existingFile(target, &fst))
        return StoreError::NoDatabase;
    StoreError error = StoreError::None;
    if (!IsWritableTagName(item)) {
        error = StoreError::Refused;
    } else if (const auto st = m_cache.read(target.path, &fst); !st) {
        error = StoreError::ReadFailed;
    } else {
        const QString close = CloseTag(item);
        const qsizetype open = st->find(OpenTag(item), 0);
        const qsizetype closeAt = open < 0 ? -1 : st->find(close, open);
        const qsizetype end = closeAt + close.size();
        if (closeAt < 0) {
            error = StoreError::NotFound;
        } else if (SpliceAddsFrameMark(st->text(), open, end - open, {})) {
            // The text before the item and the text after it would join
            // into a reply's frame mark (the item's name found first inside
            // a record's value): nothing written, the held text stays valid.
            return StoreError::Refused;
        } else {
            const QString& old = st->text();
            QString text = old.left(open);
            text += QStringView(old).mid(end);
            if (!writeText(target, text, m_settings.makeBak()))
                error = StoreError::WriteFailed;
        }
    }
    m_cache.drop(target.path);
    return error;
}

RecordWrite RecordStore::writeRecord(const ResolvedPath& target, const QString& item, const QString& key,
                                     const QString& value, RecordEditMode mode, const QString* expected,
                                     bool answersPrevious)
{
    FileStat fst;
    if (!existingFile(target, &fst))
        return {StoreError::NoDatabase};
    if (const StoreError refused = CheckRecordEdit(item, key, value, mode); refused != StoreError::None)
        return {refused};
    // A condition holding a reply's frame mark is refused like such a value.
    if (expected && HoldsFrameMark(*expected))
        return {StoreError::Refused};

    // Read and write with nothing in between: no other command may change
    // the file meanwhile.
    std::shared_ptr<const StoreText> st = m_cache.read(target.path, &fst);
    if (!st)
        return {StoreError::ReadFailed};  // never rewrite a file that could not be read
    const RecordEdit edit = EditRecord(*st, item, key, value, mode, IndentStepOf(m_settings.indentStep()));
    if (!edit.ok())
        return {edit.error};
    // A value that stands with a frame mark cannot be answered: the write
    // that would answer it is refused (修改记录 mends such a value).
    if (answersPrevious && HoldsFrameMark(edit.previous))
        return {StoreError::Refused};
    if (expected && !SameRecordValue(edit.previous, *expected))
        return {StoreError::Changed, edit.outcome, edit.previous};
    const RecordWrite done{StoreError::None, edit.outcome, edit.previous};
    if (!edit.changes(st->text()))
        return done;  // nothing to write: the file keeps its time and its cache entry

    // The record's bytes are spliced into the cached file (in place when
    // nobody else holds it), and the whole file is written from them: the CPU cost is the
    // record's, only the durable write is the file's.
    std::shared_ptr<StoreText> next = m_cache.textToEdit(target.path, std::move(st));
    if (!next)
        return {StoreError::ReadFailed};
    next->splice(edit.splice.position, edit.splice.removed, edit.splice.inserted);
    const bool bak = m_settings.makeBak();
    const bool privateFile = isUserDatabasePath(target.path);
    for (int attempt = 0; attempt < kWriteAttempts; ++attempt) {
        if (m_writer.write(target, next->bytes(), bak, privateFile)) {
            m_cache.store(target.path, std::move(next));
            return done;
        }
    }
    // The cache never holds a text that is not on the disk.
    m_cache.drop(target.path);
    return {StoreError::WriteFailed};
}

RecordWrite RecordStore::SetRecordInFile(const QString& database, const QString& item, const QString& key,
                                         const QString& value)
{
    return writeRecord(m_resolver.resolve(database), item, key, value, RecordEditMode::Set);
}

RecordWrite RecordStore::SetRecordInFile(const ResolvedPath& target, const QString& item, const QString& key,
                                         const QString& value)
{
    return writeRecord(target, item, key, value, RecordEditMode::Set);
}

RecordWrite RecordStore::SetRecordInFileIf(const ResolvedPath& target, const QString& item, const QString& key,
                                           const QString& value, const QString& expected)
{
    return writeRecord(target, item, key, value, RecordEditMode::Set, &expected, true);
}

RecordWrite RecordStore::ReplaceRecordInFile(const ResolvedPath& target, const QString& item, const QString& key,
                                             const QString& value)
{
    return writeRecord(target, item, key, value, RecordEditMode::Set, nullptr, true);
}

RecordWrite RecordStore::CreateRecordInFile(const QString& database, const QString& item, const QString& key,
                                            const QString& value)
{
    return writeRecord(m_resolver.resolve(database), item, key, value, RecordEditMode::Create);
}

RecordWrite RecordStore::CreateRecordInFile(const ResolvedPath& target, const QString& item, const QString& key,
                                            const QString& value)
{
    return writeRecord(target, item, key, value, RecordEditMode::Create);
}

RecordWrite RecordStore::DeleteRecordInFile(const QString& database, const QString& item, const QString& key)
{
    return writeRecord(m_resolver.resolve(database), item, key, QString(), RecordEditMode::Set);
}

RecordWrite RecordStore::DeleteRecordInFile(const ResolvedPath& target, const QString& item, const QString& key)
{
    return writeRecord(target, item, key, QString(), RecordEditMode::Set);
}

}  // namespace tavo
