// The counts of the rooms held for a reservation: rooms and beds of the
// marked rooms per floor and per room type, each list closed by a "合计" row.
// They look at the marks only, not at room states, stays or other
// reservations.
#pragma once

#include <QList>
#include <QString>
#include <QStringList>

namespace hostra {

inline const QString kAllocationTotal = QStringLiteral("合计");
inline const QString kRoomMark = QStringLiteral("是");

// One room of the allocation grid.
struct AllocationRoom {
    bool marked = false;
    QString room;
    QString floor;
    QString type;
    QString beds;
};

// One counting row: "" while nothing counted in it; the "合计" row holds
// numbers ("0" when nothing is marked).
struct AllocationCount {
    QString name;
    QString rooms;
    QString beds;
};

struct AllocationStatistics {
    QList<AllocationCount> floors;  // one per floor, then 合计
    QList<AllocationCount> types;   // one per room type, then 合计
    // The type of every marked room whose type is not in the list, in room
    // order (one entry per room).
    QStringList undefinedTypes;
};

// Counts the marked rooms. A floor without a row is left out silently; a
// type without a row is left out and named in undefinedTypes. Names are
// matched against every row, the 合计 row included.
AllocationStatistics ComputeAllocation(const QList<AllocationRoom>& rooms, const QStringList& floors,
                                       const QStringList& types);

}  // namespace hostra
