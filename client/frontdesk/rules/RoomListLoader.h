// The room lists of the check-in desk and of room change: the rooms whose
// status is among the selected ones and that pass the list's test, in the
// order a grid's generic ascending sort gives their numbers. The windows
// fill their grids from these rows by the grids' headers (RoomGridCell).
#pragma once

#include "client/core/ProtocolApi.h"
#include "client/frontdesk/rules/RoomRecordService.h"

#include <QList>
#include <QString>
#include <QStringList>

namespace hostra {

enum class RoomListing {
    FreeBeds,  // the desk: fewer guests than beds
    Occupied,  // room change: at least one guest
};

// A status list as the windows build it ("空房,包房,"): the names between
// the commas, empty pieces dropped.
QStringList SplitStatusList(const QString& statusList);

// The room's status for the lists: its 房态, "空房" when it has none.
QString ListedStatus(const QString& record);

// The room is listed: its status equals one of the names (whole names, so
// "空闲" is not "空闲房"), and it passes the test. A status holding "空" or
// "闲" counts no guests, whatever a stale 住客数 says.
bool IsListedRoom(const QString& record, const QStringList& statuses, RoomListing listing);

// Every listed room (at most kMaxRooms examined), sorted by number as the
// grids sort. Nothing when the room database cannot be read, and then
// answered (when given) is false.
QList<RoomRow> LoadKxkfQd(ProtocolApi& api, const QString& statusList, RoomListing listing,
                          bool* answered = nullptr);

// A status category the lists are filtered by could not be read: the rooms
// it would list are not shown, and the operator is told so rather than left
// to think there are none.
inline const QString kSellableUnread = QStringLiteral("可售房态读取失败，空闲房间没有列出，请刷新！");
inline const QString kRoomListsUnread = QStringLiteral("房态分类读取失败，房间没有全部列出，请重新打开！");
// The rooms themselves could not be read: the desk lists none until a
// refresh reads them, the room change until it is opened again.
inline const QString kRoomsUnreadRefresh = QStringLiteral("客房信息读取失败，房间没有列出，请刷新！");
inline const QString kRoomsUnreadReopen = QStringLiteral("客房信息读取失败，房间没有列出，请重新打开！");

}  // namespace hostra
