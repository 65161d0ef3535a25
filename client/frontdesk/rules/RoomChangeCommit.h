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
    // The new room's status as its list showed it when it was chosen ("":
    // 空房, as the lists read an empty status).
    QString newListed;
};

// "结账号%1已在其他工作站处理，请刷新": told by a change whose write was refused
// because another desk took its folio over and finished it.
QString FolioFinishedElsewhereMessage(const QString& folio);

class RoomChangeCommit {
public:
    enum class Result {
        Refused,  // a check or a read failed (shown); nothing written
        Stopped,  // a write failed (shown); the writes before it stand, but for the register's (undone)
        Done,
    };

    RoomChangeCommit(ProtocolApi& api, LoginState& login, FolioRegisterApi& folios);

    // Checks the request and the re-confirmed guests, then takes the claims
    // on their folios: a folio held at another desk stops the change before
    // any write ("结账号%1正在其他工作站处理，请稍后再试"). Under the claims it
    // reads the two rooms' stays (each as every operation reads a stay:
    // a guest his folio does not list there is taken out first,
    // RoomStayService::ReadStayOfFolios): a guest who left or moved meanwhile
    // does not move (one this change moved already, before a failure, stands
    // in the new room and is completed). The new room's stay is read as every
    // writer of a stay reads it (RoomStayService::ReadStay): its database and
    // item are made first, and an item still missing after that is no empty
    // room but one not read: the change stops before any write, told as a
    // room it could not read ("客房：%1 数据读取失败，请重试！"), and the same
    // click completes it. Its writes, in this order: the
    // guests into their folios under the new room (a folio settled meanwhile
    // is not made anew: its guests do not move); the new room's record,
    // counting the guests as its stay will hold them, with their status; the
    // new room's stay; then, read afresh, the old room and every room the
    // folios name: the guests out of every stay but the new room's, each
    // room's record counted on its stay (a room emptied takes the status
    // chosen for the room left), and a room holding none of a folio's guests
    // out of that folio; then the log. So a guest in a room always stands in
    // the room's folio, and a stop anywhere leaves at most a room shown
    // occupied over a stay without him, never a guest in a room shown empty.
    // The same pass runs when nobody is left to move (the guests left or a
    // stopped move took them elsewhere): it puts right what a change stopped
    // part-way left, and the clerk is told the guests left. The stays and
    // records are written by compare-and-set (WriteGuarded), so another
    // desk's change made meanwhile stays; a failure stops the commit (told)
    // and the same click completes it. A failure in the register before any
    // room was written undoes, in reverse, what the change did for the new
    // room (its stay, its record, the guests' entries there), so that
    // "客人没有换房" holds when told; an undoing that fails, or the register
    // failing once the guests stand in the new room, is told as such
    // ("客人已写入新房间，换房未完成"). Claims lost meanwhile (the desk stalled
    // past the lease and another took over) stop the change at its next
    // write: what it wrote that still stands as it wrote it in the new room
    // is taken back, and the clerk is told the folio was finished at another
    // desk (FolioFinishedElsewhereMessage). A change that took a claim
    // over from such a desk looks once more after its last write (the other
    // desk's one late request). After its last step the claims are renewed
    // when due: one found lost then ends the change without success, the
    // clerk told to look at the rooms ("结账号%1已在其他工作站处理，请查看房态
    // 后再操作"). Every exit gives the claims back.
    //
    // Under the claims the new room is decided on as read: a room set
    // meanwhile to a status that cannot be sold (SellableStatus) takes
    // nobody ("客房%1的房态已改为%2，请刷新后重试"), and what an earlier click
    // did for it is undone as above; a guest who stands in its stay already
    // has entered it. Once the guests are in its stay the new room shows
    // them: a status set in between (the board's, on a room shown occupied
    // over a stay still empty) gives way to theirs, and the status replaced
    // is logged. A write refused because the claims were lost is no failure
    // of the save: the clerk is told only that the folio was finished at
    // another desk, never "严重错误". A register write whose answer was lost
    // while the register could not be read is told "保存未确认", as any
    // write left unsettled.
    //
    // The change is kept in the workstation's keeper (RoomChangeKept.h) from
    // just before its first write until it is done, taken back, or found
    // another desk's: a change this workstation left unfinished is settled
    // first (SettleKept), unless it is this click's own (the same two rooms
    // and guests), which this click finishes.
    Result run(const RoomChangeRequest& request, const RegistrationBuffer& buffer);

    // The changes this workstation left unfinished (RoomChangeKept.h),
    // settled as the room change window opens and before another change:
    // one something of which stands (a guest in the new room's stay, or his
    // folio naming him there) is finished as the same window's retry
    // finishes it and told "上次未确认的保存已经核对：客房102 李四换房到202
    // 已经保存"; one nothing of which stands is told "…没有保存，请重新操作".
    // Either way it leaves the keeper. False when one could not be settled
    // (told): it stays kept, and nothing else is done.
    bool SettleKept();

private:
    // The change once its input is checked; `complete` its confirmed guests.
    Result commit(const RoomChangeRequest& request, const RegistrationBuffer& buffer,
                  const QList<QPair<QString, QString>>& complete);
    // The kept changes but this click's own (none: every one); false as SettleKept.
    bool settleKeptBut(const RoomChangeRequest* request, const QList<QPair<QString, QString>>& complete);

    ProtocolApi& m_api;
    LoginState& m_login;
    FolioRegisterApi& m_folios;
};

}  // namespace hostra
