#include "client/common/ui/ProtocolTreeStore.h"

#include "client/common/rules/ReadChecked.h"
#include "client/common/rules/SettledWrite.h"
#include "client/core/EventPump.h"
#include "client/core/ServApi.h"

namespace hostra {

namespace {

// Whether the database lists the item, read while the list gets no answer
// (as a write is settled): std::nullopt when it never answered.
std::optional<bool> ItemListed(ProtocolApi& api, const QString& database, const QString& item)
{
    const SettleTiming& timing = WriteSettleTiming();
    for (int read = 0; read < std::max(1, timing.reads); ++read) {
        if (read > 0 && timing.pauseMs > 0)
            WaitUntil([] { return false; }, timing.pauseMs);
        const CheckedList items = ItemNamesChecked(api, database);
        if (items.answered())
            return items.entries.contains(item.trimmed());
    }
    return std::nullopt;
}

}  // namespace

QString ProtocolTreeStore::GetItemName(const QString& database, int n)
{
    // The list is held here, not by the connection: settling a deleted
    // item reads the list afresh, which must not shift a walk's positions.
    if (n <= 1 || database != m_itemsOf) {
        const CheckedList items = ItemNamesChecked(m_api, database);
        m_items = items.entries;
        m_itemsOf = database;
        m_itemsAnswered = items.answered();
    }
    m_lastReadWasItems = true;
    return m_items.value(n - 1);
}

QString ProtocolTreeStore::GetRecordName(const QString& database, const QString& item, int n)
{
    m_lastReadWasItems = false;
    return m_api.GetRecordName(database, item, n);
}

QString ProtocolTreeStore::ReadRecordBuffered(const QString& database, const QString& item, const QString& key)
{
    m_lastReadWasItems = false;
    return m_api.ReadRecordBuffered(database, item, key);
}

bool ProtocolTreeStore::LastReadAnswered() const
{
    return m_lastReadWasItems ? m_itemsAnswered : Answered(m_api.LastRead());
}

int ProtocolTreeStore::WriteRecord(const QString& database, const QString& item, const QString& key,
                                   const QString& value)
{
    return counted(WriteSettled(m_api, database, item, key, value).state);
}

int ProtocolTreeStore::DeleteRecord(const QString& database, const QString& item, const QString& key)
{
    return counted(DeleteSettled(m_api, database, item, key).state);
}

int ProtocolTreeStore::DeleteItem(const QString& database, const QString& item)
{
    if (m_api.DeleteItem(database, item) == 0)
        return 0;
    // Refused, or its answer lost: the item list tells whether it went.
    const std::optional<bool> listed = ItemListed(m_api, database, item);
    return counted(!listed ? WriteState::Unknown : *listed ? WriteState::NotWritten : WriteState::Written);
}

void ProtocolTreeStore::YieldEvents()
{
    hostra::YieldEvents();
}

int ProtocolTreeStore::CreateItem(const QString& database, const QString& item)
{
    if (m_api.CreateItem(database, item, QString()) == 0)
        return 0;
    // A creation whose answer was lost (or an item there already) is found
    // listed.
    const std::optional<bool> listed = ItemListed(m_api, database, item);
    return counted(!listed ? WriteState::Unknown : *listed ? WriteState::Written : WriteState::NotWritten);
}

int ProtocolTreeStore::counted(WriteState state)
{
    if (state == WriteState::Unknown)
        ++m_unconfirmed;
    return state == WriteState::Written ? 0 : 1;
}

QString ProtocolTreeStore::UserDatabase()
{
    return m_api.GetUserFileName();
}

}  // namespace hostra
