#include "server/store/RecordStore.h"

#include "shared/text/TaggedText.h"
#include "shared/text/TextUtil.h"
#include "shared/text/WireCodec.h"
#include "shared/text/TextUtil.h"

#include <QDateTime>
#include <QRandomGenerator>

#include <algorithm>
#include <cmath>

namespace tavo {

namespace {

const QString kCrLf = QStringLiteral("\r\n");


// Names and values lose the spaces around them; tabs and line breaks are
// part of what the caller sent.
using tavo::TrimSpaces;

bool crLfAt(const QString& text, qsizetype pos)
{
    return pos + 1 < text.size() && text.at(pos) == QLatin1Char('\r') && text.at(pos + 1) == QLatin1Char('\n');
}

// Lines of a file for the element counts: split at LF, a CR before it dropped.
template <typename F>
void forEachLine(const QString& text, F&& f)
{
    const QStringView all(text);
    qsizetype start = 0;
    while (start < all.size()) {
        qsizetype nl = all.indexOf(u'\n', start);
        const qsizetype stop = nl < 0 ? all.size() : nl;
        QStringView line = all.mid(start, stop - start);
        if (line.endsWith(u'\r'))
            line.chop(1);
        f(line);
        if (nl < 0)
            break;
        start = nl + 1;
    }
}

// The name between a line's first "<" and the first ">" after it.
bool lineTagName(QStringView line, QStringView& name)
{
    const qsizetype lt = line.indexOf(u'<');
    if (lt < 0)
        return false;
    const qsizetype gt = line.indexOf(u'>', lt + 1);
    if (gt < 0)
        return false;
    name = line.mid(lt + 1, gt - lt - 1);
    return true;
}

bool containsCloseTag(QStringView line, QStringView name)
{
    const qsizetype at = line.indexOf(name);
    for (qsizetype p = at; p >= 0; p = line.indexOf(name, p + 1)) {
        if (p >= 2 && line.at(p - 2) == u'<' && line.at(p - 1) == u'/' && p + name.size() < line.size()
            && line.at(p + name.size()) == u'>')
            return true;
    }
    return false;
}

QString uniqueName(const QString& folder, const char* suffix)
{
    return folder + QStringLiteral("/.tavo-") + QString::number(QRandomGenerator::global()->generate64(), 36)
        + QLatin1String(suffix);
}

}  // namespace

struct RecordStore::CacheEntry {
    QString path;  // resolved real path; empty = unused
    std::shared_ptr<const StoreText> text;
    qint64 mtimeNs = 0;
    qint64 size = 0;
    quint64 inode = 0;
    quint64 device = 0;
    quint64 lastUse = 0;

    bool matches(const FileStat& st) const
    {
        return st.mtimeNs == mtimeNs && st.size == size && st.inode == inode && st.device == device;
    }
    void take(const FileStat& st)
    {
        mtimeNs = st.mtimeNs;
        size = st.size;
        inode = st.inode;
        device = st.device;
    }
    void clear() { *this = CacheEntry(); }
};

RecordStore::RecordStore(const QString& workDir, const StoreSettings& settings, FileSystem* fs)
    : m_resolver(workDir)
    , m_settings(settings)
    , m_ownFs(fs ? nullptr : std::make_unique<PosixFileSystem>())
    , m_fs(fs ? fs : m_ownFs.get())
    , m_cache(std::make_unique<std::array<CacheEntry, kCacheEntries>>())
{
}

RecordStore::~RecordStore() = default;

// ---------------------------------------------------------------- names

bool RecordStore::existingFile(const QString& database, ResolvedPath& target, FileStat* stat) const
{
    target = m_resolver.resolve(database);
    if (!target.ok || !target.exists)
        return false;
    const FileStat st = m_fs->stat(target.path);
    if (stat)
        *stat = st;
    return st.isFile;
}

bool RecordStore::DatabaseExists(const QString& database) const
{
    ResolvedPath target;
    return existingFile(database, target);
}

bool RecordStore::isUserDatabasePath(const QString& realPath) const
{
    const ResolvedPath user = m_resolver.resolve(TrimSpaces(m_settings.userDatabase()));
    // Case-blind: a user database not created yet resolves to the spelling
    // of the setting, the file being created to the spelling of the request.
    return user.ok && user.path.compare(realPath, Qt::CaseInsensitive) == 0;
}

bool RecordStore::IsUserDatabase(const QString& database) const
{
    const ResolvedPath target = m_resolver.resolve(TrimSpaces(database));
    return target.ok && isUserDatabasePath(target.path);
}

QString RecordStore::MakeBakName(const QString& database)
{
    const QString name = TrimSpaces(database);
    if (name.isEmpty())
        return {};
    for (qsizetype i = name.size() - 1; i >= 0; --i) {
        const QChar c = name.at(i);
        if (c == QLatin1Char('.'))
            return name.left(i + 1) + QStringLiteral("BAK");
        if (c == QLatin1Char('\\') || c == QLatin1Char('/'))
            break;
    }
    return name + QStringLiteral(".BAK");
}

// ---------------------------------------------------------------- cache

void RecordStore::setCounterListener(std::function<void(qint64, qint64)> listener)
{
    m_counterListener = std::move(listener);
}

void RecordStore::countRead(bool fromDisk)
{
    if (fromDisk)
        ++m_readCount;
    else
        ++m_readBuffCnt;
    if (m_counterListener)
        m_counterListener(m_readCount, m_readBuffCnt);
}

std::shared_ptr<const StoreText> RecordStore::readCached(const QString& realPath, const FileStat* known)
{
    auto& cache = *m_cache;
    const FileStat st = known ? *known : m_fs->stat(realPath);
    CacheEntry* entry = nullptr;
    for (CacheEntry& e : cache) {
        if (e.path == realPath) {
            entry = &e;
            break;
        }
    }
    if (entry && st.isFile && entry->matches(st)) {
        entry->lastUse = ++m_useClock;
        countRead(false);
        return entry->text;
    }
    if (!entry) {
        // The entry used longest ago; unused ones have 0, ties go to the lowest number.
        entry = &cache[0];
        for (CacheEntry& e : cache) {
            if (e.lastUse < entry->lastUse)
                entry = &e;
        }
    }
    QByteArray bytes;
    if (!st.isFile || !m_fs->readFile(realPath, bytes)) {
        entry->clear();
        return nullptr;
    }
    entry->path = realPath;
    entry->text = std::make_shared<const StoreText>(DecodeGbk(bytes));
    entry->take(st);
    entry->lastUse = ++m_useClock;
    countRead(true);
    return entry->text;
}

void RecordStore::storeCached(const QString& realPath, const QString& text)
{
    for (CacheEntry& e : *m_cache) {
        if (e.path != realPath)
            continue;
        const FileStat st = m_fs->stat(realPath);
        if (!st.isFile) {
            e.clear();
            return;
        }
        e.text = std::make_shared<const StoreText>(text);
        e.take(st);
        e.lastUse = ++m_useClock;
        return;
    }
}

void RecordStore::dropCached(const QString& realPath)
{
    for (CacheEntry& e : *m_cache) {
        if (e.path == realPath) {
            e.clear();
            return;
        }
    }
}

std::shared_ptr<const StoreText> RecordStore::ReadTextCached(const QString& database)
{
    ResolvedPath target;
    FileStat fst;
    if (!existingFile(database, target, &fst))
        return nullptr;
    return readCached(target.path, &fst);
}

QString RecordStore::ReadFileCached(const QString& database)
{
    const auto text = ReadTextCached(database);
    return text ? text->text() : QString();
}

void RecordStore::DropCached(const QString& database)
{
    const ResolvedPath target = m_resolver.resolve(database);
    if (target.ok)
        dropCached(target.path);
}

// ---------------------------------------------------------------- reading

QString RecordStore::ReadRecordInFile(const QString& database, const QString& item, const QString& key)
{
    ResolvedPath target;
    FileStat fst;
    if (!existingFile(database, target, &fst))
        return ErrorBlock(QStringLiteral("数据库不存在"));
    const auto st = readCached(target.path, &fst);
    if (!st || st->size() == 0)
        return ErrorBlock(QStringLiteral("数据库操作错误"));
    const QString& text = st->text();

    qsizetype from = 0;
    qsizetype end = text.size();
    if (!item.isEmpty()) {
        from = st->indexOf(OpenTag(item), 0);
        end = from < 0 ? -1 : st->indexOf(CloseTag(item), from);
        if (from < 0 || end < 0)
            return ErrorBlock(QStringLiteral("没有找到记录或记录空"));
    }
    const qsizetype open = st->indexOf(OpenTag(key), from, end);
    const QString close = CloseTag(key);
    const qsizetype closeAt = open < 0 ? -1 : st->indexOf(close, open, end);
    if (closeAt < 0)
        return ErrorBlock(QStringLiteral("没有找到记录或记录空"));
    return text.mid(open, closeAt + close.size() - open) + kCrLf;
}

QString RecordStore::ListRecordsInFile(const QString& database, const QString& item, const PieceSink& sink)
{
    ResolvedPath target;
    if (!existingFile(database, target))
        return ErrorBlock(QStringLiteral("数据库操作错误"));
    const auto st = readCached(target.path);
    const QString text = st ? st->text() : QString();
    const QStringView all(text);

    bool found = true;
    qsizetype p = 0;
    qsizetype end = text.size();
    if (!item.isEmpty()) {
        const QString open = OpenTag(item);
        const qsizetype io = st ? st->indexOf(open, 0) : -1;
        const qsizetype ic = io < 0 ? -1 : st->indexOf(CloseTag(item), io);
        if (ic < 0) {
            found = false;
            end = 0;
        } else {
            p = io + open.size();
            end = ic;
        }
    }

    // Searches stay inside the range, so an element that is not closed
    // within the item is not listed.
    const QStringView range = all.left(end);
    QString result = QStringLiteral("<记录清单>\r\n");
    int listed = 0;
    while (p < end) {
        const qsizetype lt = range.indexOf(u'<', p);
        if (lt < 0)
            break;
        const qsizetype gt = range.indexOf(u'>', lt + 1);
        if (gt < 0)
            break;
        const QStringView name = range.mid(lt + 1, gt - lt - 1);
        QString close = QStringLiteral("</");
        close += name;
        close += QLatin1Char('>');
        const qsizetype ct = st->indexOf(close, gt, end);
        if (ct < 0)
            break;
        result += name;
        result += kCrLf;
        ++listed;
        p = ct + close.size();
        if (sink && result.size() >= kListPieceLength) {
            sink(result);
            result.clear();
        }
    }
    result += QStringLiteral("</记录清单>\r\n");
    if (listed == 0)
        result += ErrorBlock(found ? QStringLiteral("项目没有记录") : QStringLiteral("指定的项目不存在"));
    return result;
}

QString RecordStore::CheckDatabaseFile(const QString& database, const QString& functionCode)
{
    const QString badCode = QStringLiteral("<ERROR>错误的功能号</ERROR>");
    const double number = Val(functionCode);
    if (!(number > -0.5 && number < 6.5))
        return badCode;
    const int code = int(qRound(number));

    auto result = [](const QString& value) { return QStringLiteral("<检查结果>") + value + QStringLiteral("</检查结果>"); };
    ResolvedPath target;
    if (!existingFile(TrimSpaces(database), target))
        return result(QStringLiteral("-1"));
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
        const auto st = readCached(target.path);
        const QString text = st ? st->text() : QString();
        qint64 count = 0;
        if (code == 1) {
            forEachLine(text, [&](QStringView) { ++count; });
        } else if (code == 2) {
            // Top-level elements; the closing tag is looked for from the next line on.
            QString open;
            bool inside = false;
            forEachLine(text, [&](QStringView line) {
                QStringView name;
                if (!inside) {
                    if (lineTagName(line, name)) {
                        open = name.toString();
                        inside = true;
                    }
                } else if (containsCloseTag(line, open)) {
                    ++count;
                    inside = false;
                }
            });
        } else {
            // Records: elements opened inside an item, counted on the line
            // (this one included) holding their closing tag.
            QString itemName, recordName;
            bool inItem = false, inRecord = false;
            forEachLine(text, [&](QStringView line) {
                QStringView name;
                if (!inItem) {
                    if (lineTagName(line, name)) {
                        itemName = name.toString();
                        inItem = true;
                        inRecord = false;
                    }
                    return;
                }
                if (containsCloseTag(line, itemName)) {
                    inItem = false;
                    inRecord = false;
                    return;
                }
                if (!inRecord && lineTagName(line, name)) {
                    recordName = name.toString();
                    inRecord = true;
                }
                if (inRecord && containsCloseTag(line, recordName)) {
                    ++count;
                    inRecord = false;
                }
            });
        }
        value = QString::number(count);
    }
    }
    if (value.isEmpty())
        return badCode;
    return result(value);
}

// ---------------------------------------------------------------- creating

void RecordStore::MakePathFolders(const QString& path)
{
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

int RecordStore::CheckDatabasePath(const QString& database, const QString& initialText)
{
    const QString name = TrimSpaces(database);
    ResolvedPath target = m_resolver.resolve(name);
    if (!target.ok)
        return CheckPathResult::Refused;
    if (target.exists) {
        const FileStat st = m_fs->stat(target.path);
        return st.isFile ? CheckPathResult::Exists : CheckPathResult::Refused;
    }
    MakePathFolders(name);
    target = m_resolver.resolve(name);
    if (!target.ok || target.missing != 1)
        return CheckPathResult::Refused;
    if (!writeWhole(target, initialText + kCrLf, false, nullptr))
        return CheckPathResult::Refused;
    return m_fs->stat(target.path).isFile ? CheckPathResult::Created : CheckPathResult::NotPresent;
}

int RecordStore::indentStep() const
{
    const double v = Val(m_settings.indentStep());
    if (!(v > -0.5))  // negative (or not a number): no indentation, never a lost line
        return 0;
    if (v > 10.5)
        return 4;
    return int(qRound(v));
}

QString RecordStore::IndentTagLine(int& depth, const QString& line) const
{
    if (line.isEmpty())
        return {};
    const int step = indentStep();
    int change = 0;
    for (qsizetype i = line.indexOf(QLatin1Char('<')); i >= 0; i = line.indexOf(QLatin1Char('<'), i + 1))
        change += (i + 1 < line.size() && line.at(i + 1) == QLatin1Char('/')) ? -step : step;
    const int newDepth = std::clamp(depth + change, 0, 6 * step);
    const int at = change > 0 ? depth : newDepth;
    qsizetype lead = 0;
    while (lead < line.size() && line.at(lead) == QLatin1Char(' '))
        ++lead;
    depth = newDepth;
    QString out(std::max(at, 0), QLatin1Char(' '));
    out += QStringView(line).mid(lead);
    return out;
}

// ---------------------------------------------------------------- writing

// The mode of the file a write makes: the user database is private whatever
// it had; others keep theirs; new files get the process's default (-1).
int RecordStore::fileModeFor(const ResolvedPath& target, const FileStat& current) const
{
    if (isUserDatabasePath(target.path))
        return 0600;
    return current.isFile ? int(current.mode) : -1;
}

bool RecordStore::makeBak(const ResolvedPath& target, const FileStat& current, int mode)
{
    const QString folder = target.folder();
    const QString bak = m_resolver.resolveInFolder(folder, MakeBakName(target.fileName()));
    if (bak.isEmpty())
        return false;
    if (bak == target.path)  // a database named like its own backup
        return true;
    // A hard link keeps the exact previous bytes and mode at no cost; where
    // links are not possible, a synced copy does the same.
    QString held = uniqueName(folder, ".bak");
    if (!m_fs->linkFile(target.path, held)) {
        QByteArray bytes;
        if (!m_fs->readFile(target.path, bytes))
            return false;
        held = m_fs->writeTempFile(folder, bytes, mode >= 0 ? mode : int(current.mode));
        if (held.isEmpty())
            return false;
    } else if (mode >= 0 && uint(mode) != current.mode && !m_fs->setMode(held, uint(mode))) {
        m_fs->removeFile(held);
        return false;
    }
    const bool renamed = m_fs->renameFile(held, bak);
    // rename() leaves both names when the .BAK is already a link of the same
    // file (a retry after a failed write): the spare name must go either way.
    m_fs->removeFile(held);
    return renamed;
}

bool RecordStore::writeWhole(const ResolvedPath& target, const QString& text, bool keepBak, QString* written)
{
    const QByteArray bytes = EncodeWireText(text);
    const FileStat current = m_fs->stat(target.path);
    const int mode = fileModeFor(target, current);
    const QString folder = target.folder();
    const QString temp = m_fs->writeTempFile(folder, bytes, mode);
    if (temp.isEmpty())
        return false;
    if ((keepBak && current.isFile && !makeBak(target, current, mode)) || !m_fs->renameFile(temp, target.path)) {
        m_fs->removeFile(temp);
        return false;
    }
    m_fs->syncDir(folder);
    if (written) {
        // The cache must hold what the disk holds, also where GBK lacked a character.
        *written = DecodeGbk(bytes);
    }
    return true;
}

int RecordStore::AddItemToFile(const QString& database, const QString& item, const QString& initialValue)
{
    ResolvedPath target;
    if (!existingFile(TrimSpaces(database), target))
        return AddItemResult::NoDatabase;
    const QString name = TrimSpaces(item);
    const auto st = readCached(target.path);
    int code = AddItemResult::Added;
    if (!st) {
        code = AddItemResult::ReadFailed;
    } else if (st->find(OpenTag(name), 0) >= 0) {
        code = AddItemResult::ItemExists;
    } else if (name.isEmpty()) {
        code = AddItemResult::EmptyName;
    } else if (!IsWritableRecord(name, QString(), initialValue, true)) {
        code = AddItemResult::WriteFailed;
    } else {
        QString text = st->text();
        if (!text.isEmpty() && !text.endsWith(QLatin1Char('\n')))
            text += kCrLf;  // the item's tag must start a line of its own
        text += OpenTag(name) + kCrLf;
        if (!initialValue.isEmpty())
            text += initialValue + kCrLf;
        text += CloseTag(name) + kCrLf;
        if (!writeWhole(target, text, false, nullptr))
            code = AddItemResult::WriteFailed;
    }
    dropCached(target.path);
    return code;
}

int RecordStore::DeleteItemInFile(const QString& database, const QString& item)
{
    ResolvedPath target;
    if (!existingFile(TrimSpaces(database), target))
        return DeleteItemResult::NoDatabase;
    const QString name = TrimSpaces(item);
    int code = DeleteItemResult::Removed;
    const auto st = IsWritableTagName(name) ? readCached(target.path) : nullptr;
    const QString close = CloseTag(name);
    const qsizetype open = st ? st->find(OpenTag(name), 0) : -1;
    const qsizetype closeAt = open < 0 ? -1 : st->find(close, open);
    if (!st) {
        code = DeleteItemResult::Failed;
    } else if (closeAt < 0) {
        code = DeleteItemResult::ItemNotFound;
    } else {
        const QString& old = st->text();
        QString text = old.left(open);
        text += QStringView(old).mid(closeAt + close.size());
        if (!writeWhole(target, text, m_settings.makeBak(), nullptr))
            code = DeleteItemResult::Failed;
    }
    dropCached(target.path);
    return code;
}

namespace {

void appendRecord(QString& text, int& depth, const RecordStore& store, const QString& key, const QString& value)
{
    AppendLine(text, store.IndentTagLine(depth, OpenTag(key)));
    AppendLine(text, value);
    AppendLine(text, store.IndentTagLine(depth, CloseTag(key)));
}

}  // namespace

int RecordStore::writeRecord(const QString& database, const QString& itemIn, const QString& keyIn,
                             const QString& valueIn, bool create, QString* oldValue)
{
    if (oldValue)
        oldValue->clear();
    const QString item = TrimSpaces(itemIn);
    const QString key = TrimSpaces(keyIn);
    const QString value = PrepareRecordValue(valueIn);
    ResolvedPath target;
    if (!existingFile(TrimSpaces(database), target))
        return SetRecordResult::NoDatabase;

    const bool bareValue = create && key.isEmpty();  // inserted without tags
    const QString itemOpen = OpenTag(item), itemClose = CloseTag(item);
    const QString keyOpen = OpenTag(key), keyClose = CloseTag(key);
    if (!IsWritableRecord(item, key, value, bareValue))
        return SetRecordResult::WriteFailed;

    // Read and write with nothing in between: no other command may change
    // the file meanwhile.
    const auto st = readCached(target.path);
    if (!st)
        return SetRecordResult::WriteFailed;  // never rewrite a file that could not be read
    const QString& old = st->text();

    QString text;
    int code = SetRecordResult::Replaced;
    qsizetype pos = 0;  // where the rest of the old text is taken from
    qsizetype from = 0, end = old.size();  // where the record is looked for
    bool itemCreated = false;
    int depth = 0;
    if (!item.isEmpty()) {
        const qsizetype io = st->find(itemOpen, 0);
        if (io >= 0) {
            pos = io + itemOpen.size();
            if (crLfAt(old, pos))
                pos += 2;
            text = old.left(pos);
            const qsizetype ic = st->find(itemClose, io);
            from = pos;
            end = ic >= 0 ? ic : old.size();
        } else {
            text = old;
            if (!text.isEmpty() && !text.endsWith(QLatin1Char('\n')))
                text += kCrLf;  // the item's tag must start a line of its own
            AppendLine(text, IndentTagLine(depth, itemOpen));
            pos = old.size();
            itemCreated = true;
        }
    }

    if (bareValue) {
        if (item.isEmpty()) {
            text = old;
            pos = old.size();
        }
        AppendLine(text, value);
    } else if (itemCreated) {
        if (!value.isEmpty()) {
            appendRecord(text, depth, *this, key, value);
            code = SetRecordResult::Created;
        }
    } else {
        const qsizetype ko = st->find(keyOpen, from, end);
        if (ko < 0) {
            if (!value.isEmpty()) {
                appendRecord(text, depth, *this, key, value);
                code = SetRecordResult::Created;
            }
        } else {
            text += QStringView(old).mid(pos, ko - pos);
            const qsizetype valueAt = ko + keyOpen.size();
            const qsizetype kc = st->find(keyClose, valueAt, end);
            QString previous;
            if (kc >= 0) {
                previous = old.mid(valueAt, kc - valueAt);
                pos = kc + keyClose.size();
                if (crLfAt(old, pos))
                    pos += 2;
            } else {
                pos = valueAt;  // the dangling opening tag is dropped
            }
            if (value.isEmpty()) {
                code = SetRecordResult::Deleted;
            } else {
                appendRecord(text, depth, *this, key, value);
                if (create)
                    code = kc >= 0 ? SetRecordResult::Replaced : SetRecordResult::Created;
                else
                    code = previous.isEmpty() ? SetRecordResult::Created : SetRecordResult::Replaced;
            }
            if (oldValue)
                *oldValue = previous;
        }
    }

    if (crLfAt(old, pos))
        pos += 2;
    text += QStringView(old).mid(pos);
    if (!item.isEmpty() && st->find(itemClose, pos) < 0) {
        AppendLine(text, IndentTagLine(depth, itemClose));
        code = SetRecordResult::ItemCreated;
    }

    if (text == old)
        return code;  // nothing to write: the file keeps its time and its cache entry
    const bool bak = m_settings.makeBak();
    QString written;
    for (int attempt = 0; attempt < kWriteAttempts; ++attempt) {
        if (writeWhole(target, text, bak, &written)) {
            storeCached(target.path, written);
            return code;
        }
    }
    dropCached(target.path);
    return SetRecordResult::WriteFailed;
}

int RecordStore::SetRecordInFile(const QString& database, const QString& item, const QString& key,
                                 const QString& value, QString* oldValue)
{
    return writeRecord(database, item, key, value, false, oldValue);
}

int RecordStore::CreateRecordInFile(const QString& database, const QString& item, const QString& key,
                                    const QString& value)
{
    return writeRecord(database, item, key, value, true, nullptr);
}

int RecordStore::DeleteRecordInFile(const QString& database, const QString& item, const QString& key)
{
    switch (SetRecordInFile(database, item, key, QString())) {
    case SetRecordResult::NoDatabase:
    case SetRecordResult::WriteFailed:
        return DeleteRecordResult::Failed;
    case SetRecordResult::ItemCreated:
        return DeleteRecordResult::ItemCreated;
    default:
        return DeleteRecordResult::Done;
    }
}

}  // namespace tavo
