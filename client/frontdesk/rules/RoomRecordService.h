// Room records (RoomRecord): one record per room in item 客房基本信息 of the
// room database, keyed by the room number. The set-up window writes 房间号,
// 楼层号, 床位数, 客房类型, 电话号码, 网络端口, 说明 and 照片; the front desk
// writes 房态 and 住客数; every operation here carries the other tags
// through unchanged.
//
// These are the operations the board, the reservations, check-out and the
// set-up window call; none of them needs a window. They show no message:
// callers judge the results.
#pragma once

#include "client/common/rules/ReadChecked.h"
#include "client/common/rules/WriteKeeper.h"
#include "client/core/ProtocolApi.h"

#include <QList>
#include <QString>
#include <QStringList>

namespace hostra {

inline const QString kRoomItem = QStringLiteral("客房基本信息");
// The item of a room's stay database that holds its guest blocks.
inline const QString kRoomStayItem = QStringLiteral("客人入住信息");
inline const QString kRoomStatusTag = QStringLiteral("房态");
inline const QString kRoomGuestsTag = QStringLiteral("住客数");
// A room list loads at most this many rooms.
inline constexpr int kMaxRooms = 1000;

// The room database: the parameter texts KfxxLj followed by Kfjbxx.
QString RoomDatabase();
// The scope of the room records the room set-up could not settle (its adds
// and deletions, WriteKeeper.h).
WriteScope RoomSetScope();
// A room's stay database: KfxxLj, the room number and ".rvl".
QString RoomStayDatabase(const QString& room);

// The room's record; "" when it is missing or cannot be read. Creates the
// database and the item when they are missing.
QString GetKfjbxx(ProtocolApi& api, const QString& room);
// The same read with its outcome, for a caller that decides on the record: a
// record that could not be read is not a missing room.
CheckedRead ReadKfjbxx(ProtocolApi& api, const QString& room);
// What SetKfjbxx and SetKfft return for a write that could not be settled
// (SettledWrite.h): it may stand; the caller tells SaveUnconfirmedText.
inline constexpr int kRoomWriteUnconfirmed = 2;
// Writes the whole record, settled as every write is (WriteSettled): 0
// written, 1 not written, kRoomWriteUnconfirmed when not known.
int SetKfjbxx(ProtocolApi& api, const QString& room, const QString& record);
// Sets the room's 房态 (an empty status removes it) on the record as it
// stands, by compare-and-set (WriteGuarded, the program's login). 1, with
// nothing written, when the record is missing, empty or cannot be read, and
// when the write fails; kRoomWriteUnconfirmed when it could not be settled.
int SetKfft(ProtocolApi& api, const QString& room, const QString& status);
// The body of the room's stay record (item 客人入住信息 of its stay
// database); "" when there is none or it cannot be read.
QString GetKfrzxx(ProtocolApi& api, const QString& room);
// The same read with its outcome: a stay that could not be read is not an
// empty room.
CheckedRead ReadKfrzxx(ProtocolApi& api, const QString& room);

struct RoomRow {
    QString room;
    QString record;
};
// Every room, read in one request (at most kMaxRooms, in stored order), then
// put in the order a grid's generic ascending sort gives its room numbers:
// numbers by value first, then the other numbers as text. Creates the
// database and the item when they are missing; nothing when the read fails,
// and then answered (when given) is false: no room list is not no rooms.
QList<RoomRow> LoadRoomRows(ProtocolApi& api, bool* answered = nullptr);
// Puts rows in that order, keeping the order of equal numbers.
void SortRoomRows(QList<RoomRow>& rows);

// What a room list shows in the column of that header: the tag's value, or
// for a header ending with "数" its number as "#0" ("0" for a missing, empty
// or non-numeric value).
QString RoomGridCell(const QString& header, const QString& record);

// A bed count as the add stores it: a number rounded to "#0", any other
// text unchanged.
QString FormatBedCount(const QString& typed);

// The name a room's photo is stored under (and kept in 照片): the room
// number, "_" and the bare name of the local file, made a safe file name, so
// that photos of different rooms never share a stored file. "" for a path
// without a file name.
QString RoomPhotoName(const QString& room, const QString& localPath);

// The room's stay record holds at least one guest block (客人01..客人10).
bool StayHasGuest(const QString& stay);
// The guest blocks (客人01..客人10) the stay holds: the room's 住客数.
int StayGuestCount(const QString& stay);

}  // namespace hostra
