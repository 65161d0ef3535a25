/*
 * Tallies rooms, beds and guests into three tables in one pass over the board's rows. Table lays
 * out zeroed rows in the order of the names given, Count adds a room to its row in each table, and
 * Total sums the rows once all rooms are in.
 */
#include "client/frontdesk/rules/BoardStatistics.h"

#include "client/common/rules/CmnGrdRules.h"
#include "client/frontdesk/rules/RoomBoardModel.h"
#include "shared/text/TextUtil.h"

namespace hostra {

namespace {

const QString kWholeNumber = QStringLiteral("#0");
const QString kSetupErrorTitle = QStringLiteral("内部设定错误");

StatTable Table(const QStringList& names)
{
    StatTable table;
    for (const QString& name : names)
        table.rows << StatCount{name};
    // Marked as counted from the start, so the total shows 0 instead of empty cells when no room
    // was counted.
    table.total = StatCount{kTotalCaption, true};
    return table;
}

// Adds the room to the first row of that name; false when there is none.
bool Count(StatTable& table, const QString& name, const QStringList& room)
{
    // Stops at the first match: if a name is listed twice, the second row stays uncounted.
    for (StatCount& row : table.rows) {
        if (row.name != name)
            continue;
        row.counted = true;
        row.rooms += 1;
        row.beds += tavo::Val(room.value(kBoardBeds));
        row.guests += tavo::Val(room.value(kBoardGuests));
        return true;
    }
    return false;
}

// Sums rows, not rooms: with 10 rooms, one on an unlisted floor, the floor total is 9.
void Total(StatTable& table)
{
    for (const StatCount& row : table.rows) {
        table.total.rooms += row.rooms;
        table.total.beds += row.beds;
        table.total.guests += row.guests;
    }
}

}  // namespace

QStringList StatCount::Cells() const
{
    if (!counted)
        return {QString(), QString(), QString()};
    return {FormatNumber(rooms, kWholeNumber), FormatNumber(beds, kWholeNumber), FormatNumber(guests, kWholeNumber)};
}

BoardStatistics ComputeBoardStatistics(const QList<QStringList>& boardRows, const QStringList& statuses,
                                       const QStringList& floors, const QStringList& types, bool typesRead,
                                       bool statusesRead)
{
    BoardStatistics stats{Table(statuses), Table(floors), Table(types), {}};
    for (const QStringList& room : boardRows) {
        const QString status = room.value(kBoardStatus);
        // Count must stay left of the &&: it does the adding, and with the flag first an unread
        // list would leave rooms uncounted.
        if (!Count(stats.byStatus, status, room) && statusesRead)
            stats.messages << StatMessage{QStringLiteral("有一种房态没有在房态分类中定义！") + status, kSetupErrorTitle};
        Count(stats.byFloor, room.value(kBoardFloor), room);
        const QString type = room.value(kBoardType);
        if (!Count(stats.byType, type, room) && typesRead)
            stats.messages << StatMessage{QStringLiteral("有一种房型没有在房间类型分类中定义！") + type,
                                          kSetupErrorTitle};
    }
    Total(stats.byStatus);
    Total(stats.byFloor);
    Total(stats.byType);
    return stats;
}

}  // namespace hostra
