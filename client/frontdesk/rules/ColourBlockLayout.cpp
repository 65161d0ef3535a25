/*
 * Walks the board rows once, placing rooms at a running row and column and opening a table row
 * when the floor changes or the row is full. The row count and the floor texts grow together, so
 * each table row has one text. Only the previous floor is compared, so the rooms of a floor must
 * stand together in the input.
 */
#include "client/frontdesk/rules/ColourBlockLayout.h"

#include "client/frontdesk/rules/RoomBoardModel.h"

namespace hostra {

bool SelectionList::Selects(const QString& text) const
{
    const qsizetype at = items.indexOf(text);
    return at >= 0 && at < selected.size() && selected.at(at);
}

BlockLayout LayOutColourBlocks(const QList<QStringList>& boardRows, const BlockSelections& selections)
{
    BlockLayout layout;
    layout.floorTexts << QString();
    int row = 0;
    int col = 1;
    QString previousFloor;
    const auto addRow = [&] {
        ++layout.rows;
        layout.floorTexts << QString();
        row = layout.rows - 1;
        col = 1;
    };
    for (const QStringList& room : boardRows) {
        const QString floor = room.value(kBoardFloor);
        if (floor.isEmpty() || !selections.floors.Selects(floor))
            continue;
        if (floor != previousFloor && !previousFloor.isEmpty())
            addRow();
        layout.floorTexts[row] = floor;
        previousFloor = floor;

        const QString type = selections.types.Selects(room.value(kBoardType)) ? room.value(kBoardType) : QString();
        QString status = room.value(kBoardStatus);
        const int slot = LegendSlotOf(selections.legend, status);
        // A status outside the legend has a negative slot, so no tick can hide it; a slot without
        // a tick entry counts as unticked.
        if (slot >= 0 && !selections.statusTicked.value(slot))
            status.clear();
        if (!type.isEmpty() && !status.isEmpty()) {
            BlockCell cell{row, col,
                           room.value(kBoardRoom) + QLatin1Char('/') + room.value(kBoardBeds) + QLatin1Char('/') +
                               room.value(kBoardGuests),
                           slot};
            if (slot < 0)
                cell.text += QLatin1Char('/') + status;
            layout.cells << cell;
        }
        // Counted for rooms without a cell too. The fifth room takes col from 5 to 6, which opens
        // a new row before it is known whether another room follows.
        if (++col > kBlockRoomsPerRow)
            addRow();
    }
    return layout;
}

}  // namespace hostra
