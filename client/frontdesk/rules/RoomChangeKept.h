// What a room change keeps for its retry, in the workstation's keeper
// (WriteKeeper.h), so that the room change window opened again, the next
// room change, or the program started again finishes it.
//
// A change is kept from just before its first write (its guests entered
// into their folios under the new room) until it is done, or what it wrote
// is taken back, or another desk took its folios over: a stop anywhere
// between (a reply lost, a write refused, the window closed, the program
// ended) leaves it kept. It holds the change as the clerk confirmed it: the
// two rooms, the reason, the status for the room left, the new room's status
// as listed and the re-confirmed guests. The change still has to write those
// guests into the new room's stay, so their blocks are held in full (a
// guest's name and document number among them) until it is settled.
#pragma once

#include "client/common/rules/WriteKeeper.h"
#include "client/frontdesk/rules/RoomChangeCommit.h"

#include <QList>
#include <QString>

namespace hostra {

// The scope of the room changes this workstation left unfinished.
WriteScope RoomChangeScope();

struct KeptRoomChange {
    RoomChangeRequest request;
    // The re-confirmed guests as the commit reads them: the registration
    // buffer's text, one element named by the new room.
    QString buffer;
};

// The changes kept, in the order kept.
QList<KeptRoomChange> KeptRoomChanges();
// Keeps the change, in place of what was kept of the same two rooms. False
// when the keeper could not note it in its file (held for this run).
bool KeepRoomChange(const KeptRoomChange& change);
void DropRoomChange(const QString& oldRoom, const QString& newRoom);

// "客房102 李四换房到202": the change as the clerk knows it, for what a
// settling tells.
QString RoomChangeOf(const QString& oldRoom, const QString& newRoom, const QStringList& guests);

}  // namespace hostra
