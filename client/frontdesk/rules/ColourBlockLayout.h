// The colour-block table of the room-status board: one table row per floor,
// five rooms a row after the floor in column 0, each room cell labelled
// room/beds/guests and coloured by its status. Rooms of unselected floors
// take no cell; rooms of an unselected type or an unticked status leave
// their cell empty so that the others keep their places.
#pragma once

#include "client/frontdesk/rules/RoomStatusRules.h"

#include <QList>
#include <QString>
#include <QStringList>

namespace hostra {

// Rooms a table row holds, in columns 1 to 5.
inline constexpr int kBlockRoomsPerRow = 5;

// A list whose items may be selected (the floor and type lists).
struct SelectionList {
    QStringList items;
    QList<bool> selected;  // by position; a missing entry is unselected
    // The first item equal to the text is there and selected.
    bool Selects(const QString& text) const;
};

struct BlockSelections {
    SelectionList floors;
    SelectionList types;
    Legend legend;
    QList<bool> statusTicked;  // by legend slot
};

struct BlockCell {
    int row = 0;
    int col = 0;
    QString text;
    int slot = -1;  // the legend slot that colours it; -1: the default colour
    bool operator==(const BlockCell&) const = default;
};

struct BlockLayout {
    int rows = 1;
    QStringList floorTexts;  // column 0 of each table row ("" for none)
    QList<BlockCell> cells;
};

// Places the board rows (RoomBoardModel.h columns) in their order.
BlockLayout LayOutColourBlocks(const QList<QStringList>& boardRows, const BlockSelections& selections);

}  // namespace hostra
