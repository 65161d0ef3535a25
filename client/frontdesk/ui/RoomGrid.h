// Room lists in grids: row 0 the headers (tag names of the room record),
// column 0 the serial number "1", "2", …, column 1 the room number, every
// further column the tag its header names.
#pragma once

#include "client/core/ProtocolApi.h"
#include "client/widgets/FlexGrid.h"

#include <QHash>
#include <QList>
#include <QString>

namespace hostra {

// Loads every room (at most 1000) into the grid, in room-number order, each
// column filled by its header (RoomGridCell); the header row stays. False
// when the rooms could not be read: the grid then lists none, and none is
// not no rooms.
bool LoadkfQd(ProtocolApi& api, FlexGrid& grid);

// Puts one room into the set-up window's grid: the row whose "房间号" cell is
// the room, else a new last row numbered with its index; every column from 1
// on takes the record's tag named by its header, unformatted.
void UpdateKfGrid(FlexGrid& grid, const QString& room, const QString& record);

// Column 0 of rows 1.. gets the row's index.
void RenumberRoomGrid(FlexGrid& grid);

struct RoomRow;

// The 房价 of each room type in the price window's table, the first row that
// names the type counting; nothing when the price window is not loaded. A
// table whose read got no answer is read again first.
QHash<QString, QString> RoomTypePrices();

// The lists of the check-in desk and the room change: column 0 the room,
// column 1 its listed status, the 房价 column the price of its type, every
// other column the record's tag its header names. A type without a price
// shows the record's own 房价 when keepStoredPrice, else nothing.
void FillRoomList(FlexGrid& grid, const QList<RoomRow>& rows, const QHash<QString, QString>& typePrices,
                  bool keepStoredPrice);

}  // namespace hostra
