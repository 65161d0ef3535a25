// Room lists in grids: row 0 the headers (tag names of the room record),
// column 0 the serial number "1", "2", …, column 1 the room number, every
// further column the tag its header names.
#pragma once

#include "client/core/ProtocolApi.h"
#include "client/widgets/FlexGrid.h"

#include <QString>

namespace hostra {

// Loads every room (at most 1000) into the grid, in room-number order, each
// column filled by its header (RoomGridCell); the header row stays.
void LoadkfQd(ProtocolApi& api, FlexGrid& grid);

// Puts one room into the set-up window's grid: the row whose "房间号" cell is
// the room, else a new last row numbered with its index; every column from 1
// on takes the record's tag named by its header, unformatted.
void UpdateKfGrid(FlexGrid& grid, const QString& room, const QString& record);

// Column 0 of rows 1.. gets the row's index.
void RenumberRoomGrid(FlexGrid& grid);

}  // namespace hostra
