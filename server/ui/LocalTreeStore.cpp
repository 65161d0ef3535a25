#include "server/ui/LocalTreeStore.h"

#include "server/store/RecordStore.h"
#include "shared/text/TaggedText.h"
#include "shared/text/TimeStamp.h"

#include <QCoreApplication>

namespace tavo {

namespace {

const QString kCrLf = QStringLiteral("\r\n");

// The names between the list's opening line and the line holding its closing
// tag, empty lines skipped, at most kMaxListNames.
QStringList ListNames(const QString& reply, const QString& listTag)
{
    QStringList names;
    const QString open = OpenTag(listTag);
    const qsizetype at = reply.indexOf(open);
    if (at < 0)
        return names;
    const QString close = CloseTag(listTag);
    const QStringList lines = reply.mid(at + open.size()).split(QLatin1Char('\n'));
    for (QString line : lines) {
        if (line.endsWith(QLatin1Char('\r')))
            line.chop(1);
        if (line.contains(close) || names.size() >= LocalTreeStore::kMaxListNames)
            break;
        if (!line.isEmpty())
            names << line;
    }
    return names;
}

QString At(const QStringList& names, int n)
{
    return n >= 1 && n <= names.size() ? names[n - 1] : QString();
}

}  // namespace

LocalTreeStore::LocalTreeStore(RecordStore& store) : m_store(store) {}

QString LocalTreeStore::ListItemsLocal(const QString& database)
{
    if (database.isEmpty() || !m_store.DatabaseExists(database))
        return QStringLiteral("<ERROR>\r\n数据库操作错误\r\n</ERROR>\r\n");
    QString list = OpenTag(QStringLiteral("项目清单")) + kCrLf;
    for (const QString& name : ListNames(m_store.ListRecordsInFile(database, QString()), QStringLiteral("记录清单")))
        list += name + kCrLf;
    return list + CloseTag(QStringLiteral("项目清单")) + kCrLf;
}

QString LocalTreeStore::GetItemNameLocal(const QString& database, int n)
{
    if (n <= 1 || m_itemNames.isEmpty())
        m_itemNames = ListNames(ListItemsLocal(database), QStringLiteral("项目清单"));
    return At(m_itemNames, n);
}

QString LocalTreeStore::GetRecordNameLocal(const QString& database, const QString& item, int n)
{
    if (n <= 1 || m_recordNames.isEmpty())
        m_recordNames = ListNames(m_store.ListRecordsInFile(database, item), QStringLiteral("记录清单"));
    return At(m_recordNames, n);
}

QString LocalTreeStore::ReadRecordLocal(const QString& database, const QString& item, const QString& key)
{
    const qint64 now = TimeStampNow().toMSecsSinceEpoch();
    if (m_held.valid && m_held.database == database && m_held.item == item && m_held.key == key &&
        now - m_held.lastUseMs < kReadHoldMs && now >= m_held.lastUseMs) {
        m_held.lastUseMs = now;
        return m_held.value;
    }
    const QString value = GetTagValue(m_store.ReadRecordInFile(database, item, key), key);
    m_held = {true, database, item, key, value, now};
    return value;
}

int LocalTreeStore::WriteRecordLocal(const QString& database, const QString& item, const QString& key,
                                     const QString& value)
{
    return m_store.SetRecordInFile(database, item, key, value);
}

int LocalTreeStore::DeleteRecordLocal(const QString& database, const QString& item, const QString& key)
{
    return m_store.DeleteRecordInFile(database, item, key);
}

int LocalTreeStore::DeleteItemLocal(const QString& database, const QString& item)
{
    return m_store.DeleteItemInFile(database, item);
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
    const int code = WriteRecordLocal(database, item, key, value);
    switch (code) {
    case SetRecordResult::Replaced:
    case SetRecordResult::Created:
    case SetRecordResult::ItemCreated:
        return 0;
    default:  // also Deleted: an empty value is no write
        return code;
    }
}

int LocalTreeStore::DeleteRecord(const QString& database, const QString& item, const QString& key)
{
    const int code = DeleteRecordLocal(database, item, key);
    return code == DeleteRecordResult::Done || code == DeleteRecordResult::ItemCreated ? 0 : code;
}

int LocalTreeStore::DeleteItem(const QString& database, const QString& item)
{
    const int code = DeleteItemLocal(database, item);
    return code == DeleteItemResult::Removed || code == DeleteItemResult::ItemNotFound ? 0 : code;
}

void LocalTreeStore::YieldEvents()
{
    if (m_lastPump.isValid() && m_lastPump.elapsed() < kPumpIntervalMs)
        return;
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    m_lastPump.start();
}

}  // namespace tavo
