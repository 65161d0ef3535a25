/*
 * Answers the tree editor's calls directly from the record store. The overrides pass to the Local
 * methods, which do the work, and reduce the results of changes to 0 or kRefused. Names are
 * fetched by position from two lists kept between calls, so a walk starts at position 1 and counts
 * up until an empty name comes back. The last record read is held for a short time as well.
 */
#include "server/ui/LocalTreeStore.h"

#include "server/store/RecordStore.h"
#include "shared/protocol/ProtocolWords.h"
#include "shared/protocol/ReplyBlocks.h"
#include "shared/text/TaggedText.h"
#include "shared/text/TextUtil.h"
#include "shared/text/TimeStamp.h"

#include <QCoreApplication>

namespace tavo {

namespace {

const QString kCrLf = QStringLiteral("\r\n");

// The names of a list result, empty ones skipped, at most kMaxListNames; none
// when the list failed.
QStringList ListNames(const StoreResult<QStringList>& list)
{
    QStringList names;
    if (!list.ok())
        return names;
    for (const QString& name : list.data) {
        if (names.size() >= LocalTreeStore::kMaxListNames)
            break;
        if (!name.isEmpty())
            names << name;
    }
    return names;
}

// Turns a position counted from 1 into an index: with three names, 3 gives names[2], while 0 and 4
// give "".
QString At(const QStringList& names, int n)
{
    return n >= 1 && n <= names.size() ? names[n - 1] : QString();
}

}  // namespace

LocalTreeStore::LocalTreeStore(RecordStore& store) : m_store(store) {}

QString LocalTreeStore::ListItemsLocal(const QString& database)
{
    const StoreResult<QStringList> items = m_store.ListRecordsInFile(database, QString());
    // Only a missing database yields the error block. Any other failure makes ListNames return
    // nothing, so the reply is an opening and a closing with no names between.
    if (items.error == StoreError::NoDatabase)
        return ErrorBlock(QStringLiteral("数据库操作错误"));
    QString list = ListOpening(protocol::reply::kItemList);
    for (const QString& name : ListNames(items))
        list += name + kCrLf;
    return list + ListClosing(protocol::reply::kItemList);
}

QString LocalTreeStore::GetItemNameLocal(const QString& database, int n)
{
    // Asking for position 1 takes a fresh snapshot that the higher positions share, so numbering
    // stays steady during a walk even if the store changes. When moving to another database, ask
    // for position 1 first, or the names still come from the previous one.
    if (n <= 1 || m_itemNames.isEmpty())
        m_itemNames = ListNames(m_store.ListRecordsInFile(database, QString()));
    return At(m_itemNames, n);
}

QString LocalTreeStore::GetRecordNameLocal(const QString& database, const QString& item, int n)
{
    // This list likewise belongs to the item last asked for at position 1, so begin there after
    // changing the item.
    if (n <= 1 || m_recordNames.isEmpty())
        m_recordNames = ListNames(m_store.ListRecordsInFile(database, item));
    return At(m_recordNames, n);
}

QString LocalTreeStore::ReadRecordLocal(const QString& database, const QString& item, const QString& key)
{
    const qint64 now = TimeStampNow().toMSecsSinceEpoch();
    // The hold runs from the last use, not from the first read: reads at 0, 2 and 4 s all get the
    // first value, since each gap is under 3 s. The final test drops the held value if the clock
    // was set back.
    if (m_held.valid && m_held.database == database && m_held.item == item && m_held.key == key &&
        now - m_held.lastUseMs < kReadHoldMs && now >= m_held.lastUseMs) {
        m_held.lastUseMs = now;
        return m_held.value;
    }
    const StoreResult<QString> read = m_store.ReadRecordInFile(database, item, key);
    // A failed read becomes "" and is held like a good one, so repeated reads of it do not reach
    // the store either.
    const QString value = read.ok() ? GetTagValue(read.data, key) : QString();
    m_held = {true, database, item, key, value, now};
    return value;
}

// The editor's changes go to the store as the writing commands send them:
// names without the blanks around them.
RecordWrite LocalTreeStore::WriteRecordLocal(const QString& database, const QString& item, const QString& key,
                                             const QString& value)
{
    // Only the names are trimmed; the value keeps its blanks.
    return m_store.SetRecordInFile(TrimSpaces(database), TrimSpaces(item), TrimSpaces(key), value);
}

RecordWrite LocalTreeStore::DeleteRecordLocal(const QString& database, const QString& item, const QString& key)
{
    return m_store.DeleteRecordInFile(TrimSpaces(database), TrimSpaces(item), TrimSpaces(key));
}

StoreError LocalTreeStore::DeleteItemLocal(const QString& database, const QString& item)
{
    return m_store.DeleteItemInFile(TrimSpaces(database), TrimSpaces(item));
}

QString LocalTreeStore::GetItemName(const QString& database, int n) { return GetItemNameLocal(database, n); }

QString LocalTreeStore::GetRecordName(const QString& database, const QString& item, int n)
{
    return GetRecordNameLocal(database, item, n);
}

QString LocalTreeStore::ReadRecordBuffered(const QString& database, const QString& item, const QString& key)
{
    return ReadRecordLocal(database, item, key);
}

int LocalTreeStore::WriteRecord(const QString& database, const QString& item, const QString& key,
                                const QString& value)
{
    // An empty value deletes: that is no write.
    const RecordWrite write = WriteRecordLocal(database, item, key, value);
    return write.ok() && write.outcome != RecordOutcome::Deleted ? 0 : kRefused;
}

int LocalTreeStore::DeleteRecord(const QString& database, const QString& item, const QString& key)
{
    return DeleteRecordLocal(database, item, key).ok() ? 0 : kRefused;
}

int LocalTreeStore::DeleteItem(const QString& database, const QString& item)
{
    const StoreError error = DeleteItemLocal(database, item);
    // An item that is not there counts as success, because the wanted state is already reached.
    return error == StoreError::None || error == StoreError::NotFound ? 0 : kRefused;
}

void LocalTreeStore::YieldEvents()
{
    // The timer is invalid until its first start, so the first call always pumps.
    if (m_lastPump.isValid() && m_lastPump.elapsed() < kPumpIntervalMs)
        return;
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    // Restarted after the events have run, so the interval counts from the end of a pump, however
    // long that took.
    m_lastPump.start();
}

}  // namespace tavo
