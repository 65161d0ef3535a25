// The daily occupancy figures of a group of rooms (room type or floor),
// counted from the rooms of the room-status board: rooms and beds of each
// group, the rooms and beds sold and the two occupancy rates, in the columns
// of 客房住宿率日报表 and 楼层销售日报表.
//
// A room is sold when it shows guests and has beds: a whole room sells one
// room and all its beds, a room shared by individual guests (a state holding
// "散") sells guests / beds of a room and one bed per guest. The sums are
// kept as numbers and formatted once, so the one-decimal shares do not pile
// up rounding room by room; the rates come from the same sums.
#pragma once

#include "client/reports/rules/ReportKind.h"

#include <QList>
#include <QStringList>

namespace hostra::reports {

// The columns of the occupancy reports, daily and over a period.
enum OccupancyColumn {
    kOccSerial = 0,
    kOccGroup,
    kOccRooms,
    kOccBeds,
    kOccSoldRooms,
    kOccSoldBeds,
    kOccRoomRate,
    kOccBedRate,
    kOccRemark
};

// The mark of a state whose room is shared by individual guests.
inline const QString kSharedRoomMark = QStringLiteral("散");

// A sorted copy of the rooms: generic ascending by the column (cells that
// read as numbers first, by value, then the texts), stable, so rooms of one
// group become adjacent and keep their order.
QList<QStringList> SortedRooms(QList<QStringList> rooms, int column);

// The caption row and one row per group of the rooms (groups by the board
// column, 客房类型 or 楼层号, in ascending order): 序号 1, 2, …, the group,
// 总房间数, 总床位数, 售出房间数 and 售出床位数 (these two empty while
// nothing of the group is sold) and the two rates. 售出房间数 shows "#0"
// when the group's last sold room was a whole one and "#0.0" after a shared
// one; a sum with a fraction always shows "#0.0". No 合计 row.
ReportRows OccupancyDay(const QStringList& captions, const QList<QStringList>& boardRows, int groupColumn);

// The rates of a row from its sums, "#0.0"; each only when its divisor is
// above 0, else left as it is.
void SetOccupancyRates(QStringList& row, double rooms, double beds, double soldRooms, double soldBeds);

// The 合计 row of a daily report: 总床位数 and 售出床位数 summed "#0",
// 总房间数 and 售出房间数 "#0.0", then its rates from its own cells.
void AddOccupancyTotals(ReportRows& rows);

}  // namespace hostra::reports
