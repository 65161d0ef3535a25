#include "client/folios/rules/GuestHistory.h"

#include "client/common/rules/GuardedWrite.h"
#include "client/common/rules/ReadChecked.h"
#include "client/common/rules/RecordNumbering.h"
#include "client/folios/rules/FolioPaths.h"
#include "client/folios/rules/KeptRecords.h"
#include "shared/text/TaggedText.h"
#include "shared/text/TextUtil.h"

#include <QDate>

namespace hostra::folios {

namespace {

using tavo::GetTagValue;
using tavo::ClientTag::GetTagNameAt;
using tavo::ClientTag::SetTagValue;

const QString kListTag = QStringLiteral("结账号清单");
const QString kDateTag = QStringLiteral("结账日期");

QString EntryName(int k) { return QStringLiteral("%1").arg(k, 3, 10, QLatin1Char('0')); }

}  // namespace

GuestHistory::GuestHistory(ProtocolApi& api, LoginState& login, UnconfirmedWrites* pending)
    : m_api(api), m_login(login), m_pending(pending)
{
}

HistoryOutcome GuestHistory::UpdateKrLsRec(const QString& name, const QString& kind, const QString& idNumber,
                                           const QString& date, const QString& folio)
{
    const QString id = GuestHistoryKey(idNumber);
    const QString db = GuestHistoryDb(kind, idNumber);
    if (db.isEmpty() || !tavo::IsValidTagName(id))
        return HistoryOutcome::NotKept;
    m_api.CreateDatabase(db);
    m_api.CreateItem(db, kGuestHistoryItem, QString());
    const CheckedRead read = ReadChecked(m_api, db, kGuestHistoryItem, id);
    // A history that cannot be read is never replaced by a new one.
    if (read.outcome == ReadOutcome::Failed)
        return HistoryOutcome::Failed;

    // The folio is added to the record as it stands: another desk's check-out
    // of the same guest meanwhile keeps its entry (a compare-and-set).
    bool full = false;
    const RecordChange add = [&](const QString& current) -> std::optional<QString> {
        full = false;
        QString record;
        if (!current.isEmpty()) {
            record = SetTagValue(current, kDateTag, date);
            QString list = GetTagValue(record, kListTag);
            QString entry;
            for (int k = 1; k <= kHistoryEntryLimit; ++k) {
                const QString held = GetTagNameAt(list, k);
                if (!(tavo::Val(held) > 0)) {
                    entry = EntryName(k);
                    break;
                }
                // Listed already: a retry after a write whose answer was lost
                // and could not be judged adds it no second time.
                if (tavo::TrimBlanks(GetTagValue(list, held)) == folio)
                    return record;
            }
            if (entry.isEmpty()) {
                full = true;
                return std::nullopt;
            }
            list = SetTagValue(list, entry, folio);
            return SetTagValue(record, kListTag, list);
        }
        record = SetTagValue(record, QStringLiteral("姓名"), name);
        record = SetTagValue(record, QStringLiteral("证件号码"), id);
        record = SetTagValue(record, kDateTag, date);
        return SetTagValue(record, kListTag, SetTagValue(QString(), EntryName(1), folio));
    };
    const GuardedWrite write = WriteGuarded(m_api, m_login, db, kGuestHistoryItem, id,
                                            read.outcome == ReadOutcome::Found ? read.value : QString(), add);
    if (write.written())
        return HistoryOutcome::Written;
    return full ? HistoryOutcome::NotKept : HistoryOutcome::Failed;
}

namespace {

QDate DepartureDay(const QString& block)
{
    return QDate::fromString(tavo::TrimBlanks(GetTagValue(block, kDateTag)), QStringLiteral("yyyy-MM-dd"));
}

}  // namespace

bool GuestHistory::HasDepartureDay(const QString& block) { return !DeparturesDayDb(DepartureDay(block)).isEmpty(); }

QString GuestHistory::SaveDtldKrQd(const QString& block)
{
    const QString db = DeparturesDayDb(DepartureDay(block));
    if (db.isEmpty())
        return QString();
    m_api.CreateDatabase(db);
    m_api.CreateItem(db, kDeparturesItem, QString());
    // A departure of that day an earlier run could not settle is settled
    // first: this one when it lists the same guest; another one found
    // standing stays.
    const NumberClaim claim = ClaimNextRecordNo(
        m_api, m_login, db, kDeparturesItem, [&](const QString&) { return block; }, nullptr, m_pending,
        [&](const QString& stored) { return tavo::SameRecordValue(stored, block); });
    return claim.claimed() ? claim.key : QString();
}

}  // namespace hostra::folios
