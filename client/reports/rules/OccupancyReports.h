// The occupancy reports of the report window: the daily reports by room type
// (客房住宿率日报表), by floor (楼层销售日报表) and the room-status detail
// (客房状态明细单), and their statistics over a period (客房住宿率统计表,
// 楼层销售统计表).
//
// A daily report of today (by the client's clock) counts a copy of the
// rooms of the room-status board and stores its rows as the day's figures
// (DailyReportDb), replacing what that day held in its item; the 合计 row is
// never stored, and a board without rooms stores nothing. A daily report of
// any other day shows the rows stored on it. The statistics add up only what
// was stored. No message is shown except for a reversed period; the parts
// that could not be read are kept (unread) for the window to tell, and a
// live board that could not be read is neither counted nor stored.
#pragma once

#include "client/core/ClockService.h"
#include "client/core/ProtocolApi.h"
#include "client/common/rules/RecordRows.h"
#include "client/reports/rules/BoardRooms.h"
#include "client/reports/rules/ReportKind.h"

#include <QDate>
#include <QString>
#include <functional>

namespace hostra::reports {

// The unread part of a live report whose room board could not be read.
inline const QString kBoardPart = QStringLiteral("房态信息");

// The stored figures of a day: TjxxLj & "tjrb\" & yyMMdd & ".rvl".
QString DailyReportDb(const QDate& day);

class OccupancyReports {
public:
    // Shown as the report goes: a period's day being read, then the period.
    using TitleSink = std::function<void(const QString& title)>;

    OccupancyReports(ProtocolApi& api, ClockService& clock, BoardRooms& rooms, TitleSink title = {});

    // MakeKfxsRb, MakeLcxsRb and MakeKfztRb: rows 1.. of rows are replaced
    // by the day's report with its 合计 row. Title: the kind with the
    // client's date and time when live, else with the day.
    void MakeDaily(const ReportKind& kind, const QDate& day, ReportRows& rows);
    // MakeKfxsTj and MakeLcxsTj over the days first to last. False, after
    // the message "时段错误" and with the caption row only, when first lies
    // after last.
    bool MakePeriod(const ReportKind& kind, const QDate& first, const QDate& last, ReportRows& rows);

    // The parts of the last report that could not be read: kBoardPart for
    // the live board (nothing is counted nor stored then), the days
    // ("yyyy-MM-dd") whose stored figures are missing from the rows.
    const QStringList& unread() const { return m_unread; }

private:
    void show(const QString& title) const;
    ReportRows liveRows(const ReportKind& kind, const QStringList& captions);
    QList<KeyedRecord> storedDay(const ReportKind& kind, const QDate& day);

    ProtocolApi& m_api;
    ClockService& m_clock;
    BoardRooms& m_rooms;
    TitleSink m_title;
    QStringList m_unread;
};

}  // namespace hostra::reports
