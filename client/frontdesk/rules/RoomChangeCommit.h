// Room change: the guests of one occupied room prepared for re-confirmation
// in the registration form, and the commit that moves them into another
// room. Only complete guests move, each into a free bed of the new room;
// the old room is left empty and gets the status chosen for it.
#pragma once

#include "client/core/ProtocolApi.h"
#include "client/frontdesk/rules/FolioRegisterApi.h"
#include "client/frontdesk/rules/RegistrationBuffer.h"
#include "client/frontdesk/rules/RoomRecordService.h"

#include <QList>
#include <QPair>
#include <QString>

namespace hostra {

// The remark a moved guest gets: "从" old room "因为:" reason "换房"; the
// typed reason is sanitised.
QString RoomChangeNote(const QString& oldRoom, const QString& reason);

// The re-confirmation's buffer: one element named by the new room holding
// the old room's stay (a block per bed of the old room, without guest data,
// when the stay is empty), its first ten blocks set to the new room, its
// type, their position as bed and the note appended to their remark.
QString PrepareRoomChange(const QString& oldStay, const RoomRow& oldRoom, const RoomRow& newRoom,
                          const QString& reason);

// The moved guests of a room-change buffer: its blocks in order (tag,
// block); nothing for a buffer of another driver or of another room.
QList<QPair<QString, QString>> MovedBlocks(const RegistrationBuffer& buffer, const QString& newRoom);

struct RoomChangeRequest {
    QString oldRoom;
    QString newRoom;
    QString reason;
    QString statusAfter;  // what the old room becomes
};

class RoomChangeCommit {
public:
    enum class Result {
        Refused,  // a check or a read failed (shown); nothing written
        Stopped,  // a write failed (shown); the writes before it stand, but for the register's (undone)
        Done,
    };

    RoomChangeCommit(ProtocolApi& api, LoginState& login, FolioRegisterApi& folios);

    // Checks the request and the re-confirmed guests, then takes the claims
    // on the folios of the guests who still stand in the old room (or, moved
    // by an earlier click that failed, in the new one): a folio held at
    // another desk stops the change before any write ("结账号%1正在其他工作站
    // 处理，请稍后再试"), and a guest who left or moved meanwhile does not
    // move. Under the claims it writes the new room's stay, enters the
    // guests into their folios under the new room (a folio settled meanwhile
    // is not made anew: its guests leave the new room again) and takes the
    // old room out of them, writes the old room's stay without them, both
    // rooms' records with 住客数 counted from their stays (the new room takes
    // the guests' status only when guests stand in it), and the log. The
    // stays and the records are written by compare-and-set (WriteGuarded),
    // so another desk's change made meanwhile stays; a failure stops the
    // commit (told) and the same click completes it. A failure in the
    // register first undoes what the change did to the register and to the
    // new room's stay, so that "客人没有换房" holds when told; an undoing that
    // fails too is told as such ("客人已写入新房间，换房未完成"). Every exit
    // gives the claims back.
    Result run(const RoomChangeRequest& request, const RegistrationBuffer& buffer);

private:
    ProtocolApi& m_api;
    LoginState& m_login;
    FolioRegisterApi& m_folios;
};

}  // namespace hostra
