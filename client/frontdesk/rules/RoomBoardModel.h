// The rooms of the room-status board, without any window: every room with its
// status, floor, type, beds, guest count and guest names, in the eight
// columns of the board's room list KfztQd. The board fills KfztQd from a
// reload; the reports read the rows of a reload of their own, so they never
// reorder the board's grid.
#pragma once

#include "client/core/ProtocolApi.h"
#include "client/frontdesk/rules/RoomStatusRules.h"

#include <QList>
#include <QString>
#include <QStringList>

namespace hostra {

// The columns of a board row (KfztQd's headers, in order).
enum BoardColumn {
    kBoardSerial = 0,
    kBoardRoom,
    kBoardStatus,
    kBoardFloor,
    kBoardType,
    kBoardBeds,
    kBoardGuests,
    kBoardNames,
    kBoardColumns
};
const QStringList& BoardHeaders();

struct BoardLoad {
    // One row per room, kBoardColumns cells each, in room-number order.
    QList<QStringList> rows;
    // "" when no legend slot names a vacant status: the rows then keep their
    // stored statuses and get no guest names.
    QString defaultStatus;
    // False when the rooms could not be read: no rows, and none is not no
    // rooms.
    bool roomsRead = true;
    // Rooms whose stay could not be read: their guest names are not shown.
    int namesUnread = 0;
};

class RoomBoardModel {
public:
    // The message when no default vacant status is configured.
    static inline const QString kNoDefaultText = QStringLiteral("房态中没有表示空闲房态的默认值");
    static inline const QString kNoDefaultTitle = QStringLiteral("系统设定错误");

    explicit RoomBoardModel(ProtocolApi& api);

    // Reads the legend (the category 房态); the board does it once, when it
    // opens.
    void Open();
    const Legend& legend() const { return m_legend; }
    void setLegend(const Legend& legend, bool read = true)
    {
        m_legend = legend;
        m_legendRead = read;
    }
    // False when the legend's read got no answer: its slots are hidden
    // because nothing is known of them, and no room's status may be judged
    // by it (no default vacant status is missing, no status undefined).
    bool legendRead() const { return m_legendRead; }

    // Every room: its record's columns, an empty status replaced by the
    // default vacant status, and the names of 客人01..客人10 of the stay of
    // every room in another status.
    BoardLoad LoadFtQd();
    // LoadFtQd, then no guest count for vacant-like statuses: the rows the
    // board shows after a reload.
    BoardLoad Reload();

private:
    ProtocolApi& m_api;
    Legend m_legend = Legend(kLegendSlots);
    bool m_legendRead = true;
};

// The distinct floors (楼层号) of the rooms in the order they first occur
// among the stored records, at most kMaxRooms records scanned; a room without
// a floor gives one empty floor. Creates the database and the item when
// missing. Nothing when the rooms could not be read, and then answered (when
// given) is false.
QStringList LoadRoomFloors(ProtocolApi& api, bool* answered = nullptr);
// Told once where the floors could not be read, instead of rooms left out.
inline const QString kRoomFloorsUnread = QStringLiteral("客房楼层读取失败，楼层没有统计，请重新打开！");
// Told once where the legend could not be read, instead of a missing default
// vacant status and a room's status reported as undefined.
inline const QString kLegendUnread = QStringLiteral("房态分类读取失败，房态没有统计，请重新打开！");
// Told after a reload that could not read the stays of some rooms.
inline const QString kGuestNamesUnread = QStringLiteral("住客信息读取失败，部分房间的住客姓名没有列出，请刷新！");
// The room types of the category 客房类型 in entry order, at most 100, up to
// the first missing entry. `answered` as ParaListEntries tells it.
QStringList LoadRoomTypeNames(ProtocolApi& api, bool* answered = nullptr);
// Told once where the types could not be read, instead of a room's type
// reported as undefined.
inline const QString kRoomTypesUnread = QStringLiteral("房间类型读取失败，房型没有统计！");

// The guest names of a stay record: the 客人姓名 of each non-empty block of
// 客人01..客人10, joined with ",".
QString StayGuestNames(const QString& stay);

}  // namespace hostra
