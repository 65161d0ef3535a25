#include "client/reports/rules/DayLists.h"

#include "client/common/rules/CmnGrdRules.h"
#include "client/common/rules/RecordRows.h"
#include "client/folios/rules/FolioPaths.h"
#include "client/frontdesk/rules/RoomGuestList.h"
#include "client/frontdesk/rules/RoomRecordService.h"
#include "client/frontdesk/rules/RoomStayService.h"
#include "shared/protocol/ProtocolWords.h"
#include "shared/text/TaggedText.h"
#include "shared/text/TextUtil.h"

namespace hostra::reports {

namespace {

const QString kGuestBlockPrefix = QStringLiteral("客人");

QString Day(const QDate& day) { return day.toString(QStringLiteral("yyyy-MM-dd")); }

}  // namespace

DayLists::DayLists(ProtocolApi& api, ClockService& clock) : m_api(api), m_clock(clock) {}

QString DayLists::DayDatabase(const ReportKind& kind, const QDate& day)
{
    if (kind.action == ReportAction::ChargeDetailList)
        return folios::ChargeJournalDb(kind.item, day);
    if (kind.action != ReportAction::DayGuestList)
        return QString();
    if (kind.item == kArrivalItem)
        return RoomStayService::ArrivalsDatabase(Day(day));
    if (kind.item == folios::kDeparturesItem)
        return folios::DeparturesDayDb(day);
    return QString();
}

QString DayLists::DayTitle(const ReportKind& kind, const QDate& day)
{
    return kind.name + QLatin1Char('(') + Day(day) + QLatin1Char(')');
}

void DayLists::appendItem(const QString& database, const QString& item, ReportRows& rows)
{
    if (database.isEmpty() || rows.isEmpty())
        return;
    const QStringList captions = rows.first();
    for (const KeyedRecord& record : ReadItemRecords(m_api, database, item)) {
        if (!record.value.isEmpty())
            rows.append(RecordCells(captions, record.key, record.value, 0));
    }
    m_api.YieldEvents();
}

QString DayLists::DayGuestList(const ReportKind& kind, const QDate& day, ReportRows& rows)
{
    appendItem(DayDatabase(kind, day), kind.item, rows);
    return DayTitle(kind, day);
}

QString DayLists::ChargeDetailList(const ReportKind& kind, const QDate& day, ReportRows& rows)
{
    appendItem(DayDatabase(kind, day), kind.item, rows);
    SetTotal(rows, kind.totalColumns, QStringLiteral("#0.00"));
    return DayTitle(kind, day);
}

QString DayLists::ListInHouseGuests(const ReportKind& kind, ReportRows& rows)
{
    const QString title =
        kind.name + QLatin1Char('(') + m_clock.now().toString(QStringLiteral("yyyy-MM-dd HH:mm")) + QLatin1Char(')');
    if (rows.isEmpty())
        return title;
    const QStringList captions = rows.first();
    const QString folder = ParaTexts().Text(QStringLiteral("KfxxLj"));
    for (int n = 1; n <= kMaxInHouseDatabases; ++n) {
        const QString name = m_api.GetDatabaseName(folder, QStringLiteral("*.rvl"), n);
        if (name.isEmpty())
            break;
        if (!IsRoomStayDatabaseName(name))
            continue;
        const QString stay = m_api.ReadRecord(folder + name, QString(), kRoomStayItem);
        for (int k = 1; k <= kMaxStayBlocks; ++k) {
            const QString tag = tavo::ClientTag::GetTagNameAt(stay, k);
            if (tag.isEmpty())
                break;
            if (!tag.startsWith(kGuestBlockPrefix))
                continue;
            // A block of line breaks only is an empty bed, as the front desk
            // writes it.
            const QString block = tavo::GetTagValue(stay, tag);
            if (tavo::TrimBlanks(block).isEmpty() || block.contains(tavo::protocol::kErrorMark))
                continue;
            rows.append(RecordCells(captions, QString::number(rows.size()), block, 0));
        }
        m_api.YieldEvents();
    }
    return title;
}

}  // namespace hostra::reports
