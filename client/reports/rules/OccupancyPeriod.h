// The occupancy statistics of a period, added up from the stored daily
// figures (DailyReportDb) day after day: the first day's rows as stored, and
// every later day's records added to the row of their group (a group first
// met later is appended below, numbered by its row). Columns 2 to 5 are
// sums of room-nights and bed-nights, added as numbers and shown once a
// later day has added to them: the beds "#0", the rooms "#0" when whole and
// "#0.0" when they hold a tenth (a shared room sold in halves), so a group
// never shows a figure its 合计 contradicts; the rates come from those sums.
// Rows a later day never reaches keep their stored cells and rates.
#pragma once

#include "client/common/rules/RecordRows.h"
#include "client/reports/rules/ReportKind.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <array>

namespace hostra::reports {

// Records of a later day looked at, at most.
inline constexpr int kMaxLaterDayRecords = 100;

class OccupancyPeriod {
public:
    // groupTag: the stored records' tag naming the group (房间类型 or 楼层号).
    OccupancyPeriod(const QStringList& captions, const QString& groupTag);

    // The stored records of the next day of the period, in stored order; a
    // day without figures gives none. Records that read empty add nothing.
    void AddDay(const QList<KeyedRecord>& records);

    // The caption row, the groups and the 合计 row: 总房间数 and 售出房间数
    // "#0.0", 总床位数 and 售出床位数 "#0", summed from the groups' values,
    // and its rates from those sums (each only when its divisor is above 0).
    ReportRows Rows() const;

private:
    void addFirstDay(const QList<KeyedRecord>& records);
    void addLaterDay(const QList<KeyedRecord>& records);

    QStringList m_captions;
    QString m_groupTag;
    bool m_firstDay = true;
    ReportRows m_rows;
    // The values of columns 2 to 5 of each group row (index 0 the captions).
    QList<std::array<double, 4>> m_sums;
};

}  // namespace hostra::reports
