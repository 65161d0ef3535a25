/*
 * Fills FlexGrids with room records, taking a cell's text from the record tag that the column's
 * header in row 0 names, so a caller must set the column count and headers first. LoadkfQd
 * rebuilds the room list from the server, while UpdateKfGrid changes or appends a single row of
 * such a list. RoomTypePrices builds the type-to-price map that FillRoomList expects from its
 * caller.
 */
#include "client/frontdesk/ui/RoomGrid.h"

#include "client/common/ui/GridFit.h"
#include "client/frontdesk/rules/RoomListLoader.h"
#include "client/frontdesk/rules/RoomRecordService.h"
#include "client/frontdesk/ui/Fjxxfrm.h"
#include "shared/text/TaggedText.h"

namespace hostra {

namespace {

const QString kRoomHeader = QStringLiteral("房间号");

}  // namespace

void RenumberRoomGrid(FlexGrid& grid)
{
    for (int r = 1; r < grid.Rows(); ++r)
        grid.SetTextMatrix(r, 0, QString::number(r));
}

bool LoadkfQd(ProtocolApi& api, FlexGrid& grid)
{
    bool answered = false;
    const QList<RoomRow> rooms = LoadRoomRows(api, &answered);
    grid.SetRows(1);
    // Rows() includes the header, so three rooms make four rows.
    grid.SetRows(int(rooms.size()) + 1);
    for (int i = 0; i < rooms.size(); ++i) {
        const int r = i + 1;
        grid.SetTextMatrix(r, 1, rooms.at(i).room);
        for (int c = 2; c < grid.Cols(); ++c)
            grid.SetTextMatrix(r, c, RoomGridCell(grid.TextMatrix(0, c), rooms.at(i).record));
    }
    api.YieldEvents();
    RenumberRoomGrid(grid);
    return answered;
}

void UpdateKfGrid(FlexGrid& grid, const QString& room, const QString& record)
{
    int keyCol = -1;
    for (int c = 0; c < grid.Cols() && keyCol < 0; ++c)
        if (grid.TextMatrix(0, c) == kRoomHeader)
            keyCol = c;
    int row = -1;
    // Without a 房间号 header keyCol stays -1, the search is skipped and the room is appended.
    for (int r = 1; keyCol >= 0 && r < grid.Rows() && row < 0; ++r)
        if (grid.TextMatrix(r, keyCol) == room)
            row = r;
    if (row < 0) {
        // The old row count is the index of the new last row: with a header and three rooms,
        // Rows() is 4, so the room goes into row 4.
        row = grid.Rows();
        grid.SetRows(row + 1);
        grid.SetTextMatrix(row, 0, QString::number(row));
    }
    for (int c = 1; c < grid.Cols(); ++c)
        grid.SetTextMatrix(row, c, tavo::GetTagValue(record, grid.TextMatrix(0, c)));
}

QHash<QString, QString> RoomTypePrices()
{
    QHash<QString, QString> prices;
    if (!Fjxxfrm::Loaded())
        return prices;
    // Showing the prices is a use: a table whose read got no answer is read
    // again here.
    const FlexGrid& table = *Fjxxfrm::Instance().FjxxQd();
    // insert replaces the value of a key already there, so with a type in rows 2 and 5, row 5 goes
    // in first and row 2 then overwrites it.
    for (int r = table.Rows() - 1; r >= 1; --r)  // the first row wins
        prices.insert(table.TextMatrix(r, 1), table.TextMatrix(r, 2));
    return prices;
}

void FillRoomList(FlexGrid& grid, const QList<RoomRow>& rows, const QHash<QString, QString>& typePrices,
                  bool keepStoredPrice)
{
    const QString priceHeader = QStringLiteral("房价");
    const QString typeHeader = QStringLiteral("客房类型");
    grid.SetRows(1 + int(rows.size()));
    for (int r = 0; r < rows.size(); ++r) {
        const RoomRow& row = rows.at(r);
        grid.SetTextMatrix(r + 1, 0, row.room);
        for (int c = 1; c < grid.Cols(); ++c) {
            const QString header = grid.TextMatrix(0, c);
            QString text;
            if (c == 1) {
                text = ListedStatus(row.record);
            } else if (header == priceHeader) {
                const QString type = RoomGridCell(typeHeader, row.record);
                // The fallback serves only a type that is not in the map; a listed type with an
                // empty price shows empty.
                text = typePrices.value(type, keepStoredPrice ? RoomGridCell(header, row.record) : QString());
            } else {
                text = RoomGridCell(header, row.record);
            }
            grid.SetTextMatrix(r + 1, c, text);
        }
    }
    AutoFitGrid(grid);
}

}  // namespace hostra
