/*
 * Turns a list of rooms into one row of counts and rates per group. The rooms are sorted by the
 * group column first, so a group's rooms arrive together and one set of running sums is enough; it
 * restarts whenever a new row is opened. After each room the row's cells are written again from
 * those sums, so the last room of a group leaves the final figures. The total row is a separate
 * step, which lets a caller store the group rows without it.
 */
#include "client/reports/rules/OccupancyDay.h"

#include "client/common/rules/CmnGrdRules.h"
#include "client/frontdesk/rules/RoomBoardModel.h"
#include "shared/text/CellOrder.h"
#include "shared/text/TextUtil.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace hostra::reports {

namespace {

constexpr int kGenericAscending = 1;
const QString kWhole = QStringLiteral("#0");
const QString kOneDecimal = QStringLiteral("#0.0");

// Shares such as 1/3 added three times may miss a whole number by a hair; the tolerance still
// takes such a sum as whole.
bool HasFraction(double value)
{
    return std::fabs(value - std::round(value)) > 1e-9;
}

// A column the row does not have is skipped, so a shorter caption list loses that figure instead
// of indexing past the end.
void SetCell(QStringList& row, int col, const QString& text)
{
    if (col >= 0 && col < row.size())
        row[col] = text;
}

// The running sums of one group.
struct GroupSums {
    double rooms = 0;
    double beds = 0;
    double soldRooms = 0;
    double soldBeds = 0;
    bool lastSoldShared = false;
};

}  // namespace

QList<QStringList> SortedRooms(QList<QStringList> rooms, int column)
{
    // Each cell is turned into its sort key once and paired with its index, so the comparisons
    // need not read the text again.
    QList<std::pair<tavo::CellSortKey, qsizetype>> keys;
    keys.reserve(rooms.size());
    for (qsizetype i = 0; i < rooms.size(); ++i)
        keys.append({tavo::MakeCellSortKey(rooms.at(i).value(column), kGenericAscending), i});
    std::stable_sort(keys.begin(), keys.end(), [](const auto& a, const auto& b) {
        return tavo::CompareCellSortKeys(a.first, b.first, kGenericAscending) < 0;
    });
    QList<QStringList> sorted;
    sorted.reserve(rooms.size());
    // Moving the rows out is allowed because rooms is this function's own copy and each index
    // occurs once.
    for (const auto& key : keys)
        sorted.append(std::move(rooms[key.second]));
    return sorted;
}

void SetOccupancyRates(QStringList& row, double rooms, double beds, double soldRooms, double soldBeds)
{
    // For example, 3 rooms sold of 8 give 3 * 100 / 8 = 37.5.
    if (rooms > 0)
        SetCell(row, kOccRoomRate, FormatNumber(soldRooms * 100 / rooms, kOneDecimal));
    if (beds > 0)
        SetCell(row, kOccBedRate, FormatNumber(soldBeds * 100 / beds, kOneDecimal));
}

ReportRows OccupancyDay(const QStringList& captions, const QList<QStringList>& boardRows, int groupColumn)
{
    ReportRows rows{captions};
    GroupSums sums;
    for (const QStringList& room : SortedRooms(boardRows, groupColumn)) {
        const QString group = room.value(groupColumn);
        // Comparing with the last row is enough because the rooms are sorted. The size test keeps
        // the caption row from being taken for a group.
        if (rows.size() == 1 || rows.last().value(kOccGroup) != group) {
            QStringList added(captions.size());
            SetCell(added, kOccSerial, QString::number(rows.size()));
            SetCell(added, kOccGroup, group);
            rows.append(added);
            sums = GroupSums();
        }
        QStringList& row = rows.last();
        const double beds = tavo::Val(room.value(kBoardBeds));
        const double guests = tavo::Val(room.value(kBoardGuests));
        sums.rooms += 1;
        sums.beds += beds;
        SetCell(row, kOccRooms, FormatNumber(sums.rooms, kWhole));
        SetCell(row, kOccBeds, FormatNumber(sums.beds, kWhole));
        // The test on beds also guards the division below. With 4 beds and 2 guests, a shared room
        // adds 0.5 room and 2 beds, a whole one 1 room and 4 beds.
        if (guests > 0 && beds > 0) {
            sums.lastSoldShared = room.value(kBoardStatus).contains(kSharedRoomMark);
            if (sums.lastSoldShared) {
                sums.soldRooms += guests / beds;
                sums.soldBeds += guests;
            } else {
                sums.soldRooms += 1;
                sums.soldBeds += beds;
            }
            const bool decimal = sums.lastSoldShared || HasFraction(sums.soldRooms);
            SetCell(row, kOccSoldRooms, FormatNumber(sums.soldRooms, decimal ? kOneDecimal : kWhole));
            SetCell(row, kOccSoldBeds, FormatNumber(sums.soldBeds, kWhole));
        }
        // Needed for unsold rooms too: they raise the divisors and so lower the rates.
        SetOccupancyRates(row, sums.rooms, sums.beds, sums.soldRooms, sums.soldBeds);
    }
    return rows;
}

void AddOccupancyTotals(ReportRows& rows)
{
    SetTotal(rows, QStringLiteral("总床位数,售出床位数"), kWhole);
    SetTotal(rows, QStringLiteral("总房间数,售出房间数"), kOneDecimal);
    // Without this test the rates could be written over the captions, as the last row would then
    // be row 0.
    if (rows.size() < 2)
        return;
    // The rates are read from the total cells as formatted, so they match the figures shown beside
    // them.
    QStringList& total = rows.last();
    SetOccupancyRates(total, tavo::Val(total.value(kOccRooms)), tavo::Val(total.value(kOccBeds)),
                      tavo::Val(total.value(kOccSoldRooms)), tavo::Val(total.value(kOccSoldBeds)));
}

}  // namespace hostra::reports
