#include "client/common/ui/ProtocolTreeStore.h"

#include "client/core/EventPump.h"
#include "client/core/ServApi.h"

namespace hostra {

QString ProtocolTreeStore::GetItemName(const QString& database, int n)
{
    return m_api.GetItemName(database, n);
}

QString ProtocolTreeStore::GetRecordName(const QString& database, const QString& item, int n)
{
    return m_api.GetRecordName(database, item, n);
}

QString ProtocolTreeStore::ReadRecordBuffered(const QString& database, const QString& item, const QString& key)
{
    return m_api.ReadRecordBuffered(database, item, key);
}

bool ProtocolTreeStore::LastReadAnswered() const
{
    return Answered(m_api.LastRead());
}

int ProtocolTreeStore::WriteRecord(const QString& database, const QString& item, const QString& key,
                                   const QString& value)
{
    return m_api.WriteRecord(database, item, key, value);
}

int ProtocolTreeStore::DeleteRecord(const QString& database, const QString& item, const QString& key)
{
    return m_api.DeleteRecord(database, item, key);
}

int ProtocolTreeStore::DeleteItem(const QString& database, const QString& item)
{
    return m_api.DeleteItem(database, item);
}

void ProtocolTreeStore::YieldEvents()
{
    hostra::YieldEvents();
}

int ProtocolTreeStore::CreateItem(const QString& database, const QString& item)
{
    return m_api.CreateItem(database, item, QString());
}

QString ProtocolTreeStore::UserDatabase()
{
    return m_api.GetUserFileName();
}

}  // namespace hostra
