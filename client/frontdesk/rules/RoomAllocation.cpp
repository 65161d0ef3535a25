/*
 * Counts marked rooms in one pass into two parallel tables, by floor and by type, then sums each
 * table into its closing row. Counts are kept as text and converted at each addition, so a row
 * that nothing reached stays blank instead of showing 0. The totals have to come after the pass,
 * since they add up finished rows.
 */
#include "client/frontdesk/rules/RoomAllocation.h"

#include "client/common/rules/CmnGrdRules.h"
#include "shared/text/TextUtil.h"

namespace hostra {

namespace {

QString Whole(double value)
{
    return FormatNumber(value, QStringLiteral("#0"));
}

QList<AllocationCount> Rows(const QStringList& names)
{
    QList<AllocationCount> rows;
    for (const QString& name : names)
        rows.append({name, {}, {}});
    rows.append({kAllocationTotal, {}, {}});
    return rows;
}

// Adds one room to the first row of that name; false when there is none.
bool Count(QList<AllocationCount>& rows, const QString& name, const QString& beds)
{
    for (AllocationCount& row : rows) {
        if (row.name != name)
            continue;
        // Blank text counts as 0 here, so the first room turns "" into "1".
        row.rooms = Whole(tavo::Val(row.rooms) + 1);
        row.beds = Whole(tavo::Val(row.beds) + tavo::Val(beds));
        return true;
    }
    return false;
}

void Total(QList<AllocationCount>& rows)
{
    AllocationCount& total = rows.last();
    // Stops before the last row, so the total is not added to itself.
    for (int j = 0; j + 1 < rows.size(); ++j) {
        total.rooms = Whole(tavo::Val(total.rooms) + tavo::Val(rows[j].rooms));
        total.beds = Whole(tavo::Val(total.beds) + tavo::Val(rows[j].beds));
    }
}

}  // namespace

AllocationStatistics ComputeAllocation(const QList<AllocationRoom>& rooms, const QStringList& floors,
                                       const QStringList& types)
{
    AllocationStatistics stats{Rows(floors), Rows(types), {}};
    for (const AllocationRoom& room : rooms) {
        if (!room.marked)
            continue;
        // The result is dropped here on purpose of the rule for floors; the type's result below is
        // kept.
        Count(stats.floors, room.floor, room.beds);
        if (!Count(stats.types, room.type, room.beds))
            stats.undefinedTypes << room.type;
    }
    Total(stats.types);
    Total(stats.floors);
    return stats;
}

}  // namespace hostra
