// The three statistics of the room-status board: rooms, beds and guests by
// status (the shown legend slots), by floor (the floor list) and by room
// type (the category 客房类型), each with a total. Every room counts,
// whatever the board's filters.
#pragma once

#include <QList>
#include <QString>
#include <QStringList>

namespace hostra {

struct StatCount {
    QString name;
    bool counted = false;  // a row no room falls into shows empty cells
    double rooms = 0;
    double beds = 0;
    double guests = 0;
    // The three cells as the grid shows them ("#0", or "" when not counted).
    QStringList Cells() const;
};

struct StatTable {
    QList<StatCount> rows;
    StatCount total;  // named 合计, always shown
};

struct StatMessage {
    QString text;
    QString title;
    bool operator==(const StatMessage&) const = default;
};

struct BoardStatistics {
    StatTable byStatus, byFloor, byType;
    // One per room whose status or type has no row, in room order.
    QList<StatMessage> messages;
};

// Counts the board rows (RoomBoardModel.h columns) into rows named by the
// given names; a room whose floor has no row is left out silently. With
// typesRead false (the category 客房类型 could not be read) no room's type is
// reported as undefined: the list is unknown, not empty; statusesRead false
// (the legend could not be read) does the same for the statuses.
BoardStatistics ComputeBoardStatistics(const QList<QStringList>& boardRows, const QStringList& statuses,
                                       const QStringList& floors, const QStringList& types, bool typesRead = true,
                                       bool statusesRead = true);

}  // namespace hostra
