#include "client/common/rules/SettledWrite.h"

#include "client/common/rules/ReadChecked.h"
#include "client/core/EventPump.h"
#include "shared/text/TextUtil.h"

namespace hostra {

namespace {

// Sends of a write known not to have landed: the first and its second try.
constexpr int kSends = 2;

using Send = std::function<int()>;

WriteSettlement WriteUnderRule(ProtocolApi& api, const QString& database, const QString& item, const QString& key,
                               const QString& own, const std::optional<QString>& before, const Send& send)
{
    WriteSettlement settled;
    for (int attempt = 0; attempt < kSends; ++attempt) {
        if (send() == 0)
            return {WriteState::Written, own};
        settled = SettleByReading(api, database, item, key, own, before);
        // A database that is not there refuses the second try as surely as
        // the first: the caller makes it, or tells.
        if (settled.state != WriteState::NotWritten || settled.noDatabase)
            return settled;
    }
    return settled;
}

}  // namespace

SettleTiming& WriteSettleTiming()
{
    static SettleTiming timing;
    return timing;
}

WriteSettlement SettleByReading(ProtocolApi& api, const QString& database, const QString& item, const QString& key,
                                const QString& own, const std::optional<QString>& before)
{
    const SettleTiming& timing = WriteSettleTiming();
    for (int read = 0; read < std::max(1, timing.reads); ++read) {
        if (read > 0 && timing.pauseMs > 0)
            WaitUntil([] { return false; }, timing.pauseMs);
        const CheckedRead now = ReadChecked(api, database, item, key);
        if (!now.answered())
            continue;
        const QString current = now.found() ? now.value : QString();
        WriteSettlement settled{WriteState::NotWritten, current, now.noDatabase};
        if (tavo::SameRecordValue(current, own))
            settled.state = WriteState::Written;
        else if (before && !tavo::SameRecordValue(current, *before))
            settled.state = WriteState::Conflict;
        return settled;
    }
    return {};
}

WriteSettlement WriteSettled(ProtocolApi& api, const QString& database, const QString& item, const QString& key,
                             const QString& value, const std::optional<QString>& before)
{
    if (key.isEmpty())
        return {WriteState::NotWritten};
    return WriteUnderRule(api, database, item, key, value, before,
                          [&] { return api.WriteRecord(database, item, key, value); });
}

WriteSettlement DeleteSettled(ProtocolApi& api, const QString& database, const QString& item, const QString& key,
                              const std::optional<QString>& before)
{
    if (key.isEmpty())
        return {WriteState::NotWritten};
    return WriteUnderRule(api, database, item, key, QString(), before,
                          [&] { return api.DeleteRecord(database, item, key); });
}

void UnconfirmedWrites::keep(const Entry& entry)
{
    drop(entry.database, entry.item, entry.key);
    m_entries.append(entry);
}

std::optional<UnconfirmedWrites::Entry> UnconfirmedWrites::find(const QString& database, const QString& item,
                                                                const QString& key) const
{
    for (const Entry& e : m_entries) {
        if (e.database == database && e.item == item && e.key == key)
            return e;
    }
    return std::nullopt;
}

void UnconfirmedWrites::drop(const QString& database, const QString& item, const QString& key)
{
    m_entries.removeIf(
        [&](const Entry& e) { return e.database == database && e.item == item && e.key == key; });
}

std::optional<WriteSettlement> UnconfirmedWrites::settle(ProtocolApi& api, const QString& database,
                                                         const QString& item, const QString& key)
{
    const std::optional<Entry> kept = find(database, item, key);
    if (!kept)
        return std::nullopt;
    const WriteSettlement settled = SettleByReading(api, database, item, key, kept->value, kept->before);
    if (settled.state != WriteState::Unknown)
        drop(database, item, key);
    return settled;
}

bool UnconfirmedWrites::settleEach(ProtocolApi& api,
                                   const std::function<bool(const Entry&, const WriteSettlement&)>& settled)
{
    const QList<Entry> kept = m_entries;
    for (const Entry& e : kept) {
        const std::optional<WriteSettlement> outcome = settle(api, e.database, e.item, e.key);
        if (outcome && outcome->state != WriteState::Unknown && !settled(e, *outcome))
            return false;
    }
    return true;
}

bool UnconfirmedWrites::settleAll(ProtocolApi& api)
{
    const QList<Entry> kept = m_entries;
    for (const Entry& e : kept)
        settle(api, e.database, e.item, e.key);
    return m_entries.isEmpty();
}

}  // namespace hostra
