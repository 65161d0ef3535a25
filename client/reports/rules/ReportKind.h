// The business reports' kinds (ReportKind): the 23 names in the order the
// report window lists them, which dates each takes and their defaults, the
// columns each lays out (their captions are the tag names the reports read),
// and what makes each one.
#pragma once

#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>

namespace hostra::reports {

// A report's rows: row 0 the captions, rows 1.. the report.
using ReportRows = QList<QStringList>;

// What fills a kind's grid.
enum class ReportAction {
    InHouseGuests,     // the rooms' current guests
    DayGuestList,      // a day's arrivals or departures
    ChargeDetailList,  // a day's charge journal of one kind, with totals
    DailyByRoomType,   // MakeKfxsRb
    DailyByFloor,      // MakeLcxsRb
    RoomStatusList,    // MakeKfztRb
    PeriodByRoomType,  // MakeKfxsTj
    PeriodByFloor,     // MakeLcxsTj
    IncomeByDay,       // MakeFyTj
    GroupSettlements,  // MakeTdFyTj
};

enum class DefaultDay { Today, Yesterday, FirstOfMonth };

struct ReportKind {
    QString name;
    bool period = false;  // a span of days (EndDay enabled), else one day
    DefaultDay defaultDay = DefaultDay::Today;
    ReportAction action = ReportAction::InHouseGuests;
    // The item read: a guest list's item, the charge kind's item, or the
    // item of the stored day an occupancy report writes or adds up.
    QString item;
    QStringList captions;
    // A detail list's total columns, as SetTotal takes them.
    QString totalColumns;
    // The income statistics: the tag that names a record's column and the
    // tags whose amounts it adds. The occupancy kinds: the tag that names a
    // stored row's group (房间类型 or 楼层号).
    QString groupTag;
    QStringList amountTags;
};

// The grid's alignments as the report window sets them.
inline constexpr int kAlignCentred = 4;
inline constexpr int kAlignGeneral = 9;
// A column whose alignment a layout does not set.
inline constexpr int kAlignKept = -1;

// The 23 kinds in list order.
const QList<ReportKind>& ReportKinds();
// The kind of that exact name; nullptr for any other text.
const ReportKind* FindReportKind(const QString& name);
// The first day a kind proposes: today, yesterday or the first of today's
// month.
QDate DefaultStartDay(const ReportKind& kind, const QDate& today);
// The alignment a kind's layout gives a column: column 0 centred, column 1
// centred except for the income statistics (general), the others kept.
int LayoutAlignment(const ReportKind& kind, int col);

}  // namespace hostra::reports
