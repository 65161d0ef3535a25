/*
 * Makes the daily occupancy reports and their period statistics, and links the two through stored
 * figures. A report of today is counted from the live room board and saved under the day's path;
 * one of another day, or each day of a period, is read back through storedDay from the same path
 * and item. Both entry points first clear m_unread and cut the table to its captions, so what they
 * leave behind speaks of the latest run only.
 */
#include "client/reports/rules/OccupancyReports.h"

#include "client/common/rules/CmnGrdRules.h"
#include "client/common/rules/ReadChecked.h"
#include "client/common/rules/RecordRows.h"
#include "client/core/ParameterSet.h"
#include "client/frontdesk/rules/RoomBoardModel.h"
#include "client/reports/rules/IncomeStatistics.h"
#include "client/reports/rules/OccupancyDay.h"
#include "client/reports/rules/OccupancyPeriod.h"

namespace hostra::reports {

namespace {

QString Day(const QDate& day) { return day.toString(QStringLiteral("yyyy-MM-dd")); }

int GroupColumn(const ReportKind& kind)
{
    // Kinds other than the daily floor report group by room type. The room-status list has no
    // groups and does not come here.
    return kind.action == ReportAction::DailyByFloor ? kBoardFloor : kBoardType;
}

void KeepCaptionsOnly(ReportRows& rows)
{
    if (rows.size() > 1)
        rows.resize(1);
}

}  // namespace

QString DailyReportDb(const QDate& day)
{
    return ParaTexts().Text(QStringLiteral("TjxxLj")) + QStringLiteral("tjrb\\") +
           day.toString(QStringLiteral("yyMMdd")) + QStringLiteral(".rvl");
}

OccupancyReports::OccupancyReports(ProtocolApi& api, ClockService& clock, BoardRooms& rooms, TitleSink title)
    : m_api(api), m_clock(clock), m_rooms(rooms), m_title(std::move(title))
{
}

void OccupancyReports::show(const QString& title) const
{
    if (m_title)
        m_title(title);
}

ReportRows OccupancyReports::liveRows(const ReportKind& kind, const QStringList& captions)
{
    // The rooms are fetched first and Answered is asked afterwards, so that it speaks of this
    // read.
    const QList<QStringList> rooms = m_rooms.Rooms();
    m_api.YieldEvents();
    // A board read in part is no count of the hotel: nothing is made of it.
    if (!m_rooms.Answered()) {
        m_unread.append(kBoardPart);
        return {captions};
    }
    if (kind.action != ReportAction::RoomStatusList)
        return OccupancyDay(captions, rooms, GroupColumn(kind));
    // The board's own order, whatever order the rooms came in.
    ReportRows rows{captions};
    for (const QStringList& room : SortedRooms(rooms, kBoardSerial)) {
        // Cells are copied by position, so this kind's captions must follow the board's column
        // order. A cell the room does not have becomes empty.
        QStringList row(captions.size());
        for (int c = 0; c < row.size(); ++c)
            row[c] = room.value(c);
        rows.append(row);
    }
    return rows;
}

QList<KeyedRecord> OccupancyReports::storedDay(const ReportKind& kind, const QDate& day)
{
    // The day's stored figures as they stand; a day that could not be read
    // is noted, never counted as a day without figures.
    const CheckedRead read = ReadChecked(m_api, DailyReportDb(day), QString(), kind.item);
    if (!read.answered())
        m_unread.append(Day(day));
    QList<KeyedRecord> records;
    for (const auto& [key, value] : RecordsOf(read.value)) {
        // The limit counts empty records as well; they are sorted out later by whoever uses the
        // list.
        if (records.size() >= kMaxFillRecords)
            break;
        records.append({key, value});
    }
    return records;
}

void OccupancyReports::MakeDaily(const ReportKind& kind, const QDate& day, ReportRows& rows)
{
    m_unread.clear();
    KeepCaptionsOnly(rows);
    if (rows.isEmpty())
        return;
    // A copy, because rows is replaced as a whole below and a reference to its first row would not
    // survive that.
    const QStringList captions = rows.first();
    const QString database = DailyReportDb(day);
    // Only today is counted live. Another day, a future one included, is read from its stored
    // figures, and nothing is saved for it.
    if (day == m_clock.today()) {
        show(kind.name + QLatin1Char('(') + m_clock.now().toString(QStringLiteral("yyyy-MM-dd HH:mm")) +
             QLatin1Char(')'));
        rows = liveRows(kind, captions);
        // The list was cleared above, so an entry here means the board was not fully read. Leaving
        // now keeps part of a count from replacing the day's stored figures and leaves the caption
        // row without a total.
        if (!m_unread.isEmpty())
            return;
        // Stored before the 合计 row is added; a board without rooms
        // leaves what the day already holds.
        if (rows.size() > 1)
            SaveRecordRows(m_api, database, kind.item, rows, kOccSerial);
    } else {
        show(kind.name + QLatin1Char('(') + Day(day) + QLatin1Char(')'));
        for (const KeyedRecord& record : storedDay(kind, day)) {
            if (!record.value.isEmpty())
                rows.append(RecordCells(captions, record.key, record.value, kOccSerial));
        }
        m_api.YieldEvents();
    }
    // The room-status list has its own columns and no rates, so only its beds and guests are
    // totalled.
    if (kind.action == ReportAction::RoomStatusList)
        SetTotal(rows, QStringLiteral("床位数,住客数"), QStringLiteral("#0"));
    else
        AddOccupancyTotals(rows);
}

bool OccupancyReports::MakePeriod(const ReportKind& kind, const QDate& first, const QDate& last, ReportRows& rows)
{
    m_unread.clear();
    KeepCaptionsOnly(rows);
    // On refusal the table keeps its caption row, since the cut is made before the check.
    if (rows.isEmpty() || !CheckPeriod(first, last))
        return false;
    OccupancyPeriod period(rows.first(), kind.groupTag);
    for (QDate day = first; day <= last; day = day.addDays(1)) {
        show(kind.name + QStringLiteral("(处理") + Day(day) + QLatin1Char(')'));
        // Called for each day, an unread or empty one included, so the day that is copied as
        // stored is always the first of the period.
        period.AddDay(storedDay(kind, day));
        m_api.YieldEvents();
        // Puts the period's title back after each day, so it is also the one left standing at the
        // end.
        show(PeriodTitle(kind, first, last));
    }
    // The table is replaced only after the last day; until then the caller sees just the captions,
    // even while events are handled between days.
    rows = period.Rows();
    return true;
}

}  // namespace hostra::reports
