/*
 * Builds the rows and title of three record lists: one day's guests, one day's charges with
 * totals, and the guests now in house. The two day lists choose a database from the report kind
 * and share one append step, while the in-house list walks the room folder database by database.
 * Each list adds below a caption row the caller has already put in, and without that row no
 * records are added. Each also starts by clearing the shared list of unread parts, so a caller
 * must fetch those before running the next list.
 */
#include "client/reports/rules/DayLists.h"

#include "client/common/rules/CmnGrdRules.h"
#include "client/common/rules/ReadChecked.h"
#include "client/common/rules/RecordRows.h"
#include "client/folios/rules/FolioPaths.h"
#include "client/frontdesk/rules/RoomGuestList.h"
#include "client/frontdesk/rules/RoomRecordService.h"
#include "client/frontdesk/rules/RoomStayService.h"
#include "shared/protocol/ProtocolWords.h"
#include "shared/text/TaggedText.h"
#include "shared/text/TextUtil.h"

#include <QFileInfo>

namespace hostra::reports {

namespace {

const QString kGuestBlockPrefix = QStringLiteral("客人");

// An invalid date gives an empty string, so a title built from it ends in "()".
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
    // The empty name makes appendItem return before any read, so such a kind shows no records and
    // no unread day either.
    return QString();
}

QString DayLists::DayTitle(const ReportKind& kind, const QDate& day)
{
    return kind.name + QLatin1Char('(') + Day(day) + QLatin1Char(')');
}

void DayLists::appendItem(const QString& database, const QString& item, const QDate& day, ReportRows& rows)
{
    if (database.isEmpty() || rows.isEmpty())
        return;
    // A copy, because a reference into rows could dangle once the appends below make the list
    // grow.
    const QStringList captions = rows.first();
    // The records as they stand, whatever text they hold; a day that could
    // not be read is told, never listed as a day without records.
    const CheckedRead read = ReadChecked(m_api, database, QString(), item);
    if (!read.answered())
        m_unread.append(Day(day));
    QList<QPair<QString, QString>> records = RecordsOf(read.value);
    // The cap is applied before records with an empty value are dropped, so those count towards it
    // too.
    if (records.size() > kMaxFillRecords)
        records.resize(kMaxFillRecords);
    for (const auto& [key, value] : records) {
        if (!value.isEmpty())
            rows.append(RecordCells(captions, key, value, 0));
    }
    m_api.YieldEvents();
}

QString DayLists::DayGuestList(const ReportKind& kind, const QDate& day, ReportRows& rows)
{
    m_unread.clear();
    appendItem(DayDatabase(kind, day), kind.item, day, rows);
    return DayTitle(kind, day);
}

QString DayLists::ChargeDetailList(const ReportKind& kind, const QDate& day, ReportRows& rows)
{
    m_unread.clear();
    appendItem(DayDatabase(kind, day), kind.item, day, rows);
    // Totals come last, once all the day's rows are in place.
    SetTotal(rows, kind.totalColumns, QStringLiteral("#0.00"));
    return DayTitle(kind, day);
}

QString DayLists::ListInHouseGuests(const ReportKind& kind, ReportRows& rows)
{
    m_unread.clear();
    // The time is taken before the first read, so the title tells when the listing began.
    const QString title =
        kind.name + QLatin1Char('(') + m_clock.now().toString(QStringLiteral("yyyy-MM-dd HH:mm")) + QLatin1Char(')');
    if (rows.isEmpty())
        return title;
    const QStringList captions = rows.first();
    const QString folder = ParaTexts().Text(QStringLiteral("KfxxLj"));
    for (int n = 1; n <= kMaxInHouseDatabases; ++n) {
        const QString name = m_api.GetDatabaseName(folder, QStringLiteral("*.rvl"), n);
        if (name.isEmpty()) {
            // An empty name ends the walk either way; only the state of this last read tells the
            // end of the folder from a failed listing, so it must be checked before any other
            // read.
            if (!Answered(m_api.LastRead()))
                m_unread.append(kRoomListPart);
            break;
        }
        if (!IsRoomStayDatabaseName(name))
            continue;
        const CheckedRead read = ReadChecked(m_api, folder + name, QString(), kRoomStayItem);
        // A room whose stay could not be read is named, never left out unsaid.
        if (!read.answered())
            m_unread.append(QFileInfo(name).completeBaseName());
        const QString& stay = read.value;
        // The limit counts tag positions, so tags that are not guest blocks use it up as well.
        for (int k = 1; k <= kMaxStayBlocks; ++k) {
            const QString tag = tavo::ClientTag::GetTagNameAt(stay, k);
            if (tag.isEmpty())
                break;
            if (!tag.startsWith(kGuestBlockPrefix))
                continue;
            // A block of line breaks only is an empty bed, as the front desk
            // writes it.
            const QString block = tavo::GetTagValue(stay, tag);
            if (tavo::TrimBlanks(block).isEmpty())
                continue;
            // The caption row is counted in the size, so the first guest gets 1 and the numbers
            // run on across rooms.
            rows.append(RecordCells(captions, QString::number(rows.size()), block, 0));
        }
        m_api.YieldEvents();
    }
    return title;
}

}  // namespace hostra::reports
