// What a check-in keeps for its retry, in the workstation's keeper
// (WriteKeeper.h), so that the desk opened again, another check-in, or the
// program started again finishes it and never makes a second one.
//
// A check-in of several rooms is one operation (a batch): before its first
// write it keeps every room after the first, not begun, so that whoever
// comes next finishes them once a room of it stood (its guests in its
// stay), and takes nothing of them in hand when none did. A room is kept
// as begun from just before its own first write (its guests entered into
// their folios) until it is whole (stay, room record and every arrival
// written) or what it wrote was taken back: a stop anywhere between (a reply
// lost, a write refused, the program ended) leaves it kept. Once a room of
// the batch stood, the rooms after it are kept marked so. Kept rooms belong
// to the calendar day on which they were kept: a settling on a later day
// finishes nothing that was not begun. It holds the
// guest blocks as the check-in entered them, with the folio numbers they
// got, and which of those folios the check-in made: claimed (the folio stands
// for it) or whose claim could not be confirmed. These are the writes the
// check-in still has to make or take back, so the blocks are held in full
// (a guest's name and document number among them) until the room is
// settled. The arrivals a stopped room wrote, or could not confirm, are
// kept under their own scope (CheckInArrivalsScope) by digest.
#pragma once

#include "client/common/rules/WriteKeeper.h"

#include <QDateTime>
#include <QList>
#include <QSet>
#include <QString>

namespace hostra {

// The scope of the rooms a check-in left unfinished.
WriteScope CheckInScope();

struct KeptCheckInRoom {
    QString room;
    // The room's guest blocks (客人01 …) as the check-in entered them.
    QString element;
    // The new folios of these guests this check-in claimed, and those whose
    // claim was sent but not confirmed.
    QSet<QString> claimed;
    QSet<QString> unsettled;
    // The room's status as read before the check-in wrote its record: a
    // room whose guests are all taken back gets it again.
    QString statusBefore;
    // The operator who made the check-in (the kept entry's).
    QString operatorName;
    // Settled and told already (as the desk opened): its guests were not in
    // the room and were taken back; they are kept only with the folios they
    // had, which a registration of them in this room takes again.
    bool settledOut = false;
    // The check-in it belongs to: the rooms of one confirm share it ("" in
    // a file written before batches were kept: a batch of its own).
    QString batch;
    // Its place among the rooms of its check-in (from 0): they are settled
    // in the order the clerk chose them.
    int place = 0;
    // Its first write was sent; a room kept ahead of its turn was not.
    bool begun = true;
    // A room of its check-in stood (whole, or its guests in its stay)
    // before this one was kept so: this one is finished by whoever comes
    // next.
    bool batchStood = false;
    // Its guests stood in its stay and the clerk was told so (the room named
    // checked in with its last steps left, or found so by a settling): one
    // no longer in the stay has left it since, and is never written again.
    bool stood = false;
    // The room's status as the desk listed it (judged again when it is
    // finished).
    QString listed;
    // When it was first kept (the client's clock; invalid before it is).
    QDateTime keptAt;
    // The folio a guest block names (blanks at either end aside).
    QString folioOf(const QString& block) const;
};

// The rooms kept, in the order kept.
QList<KeptCheckInRoom> KeptCheckInRooms();
// Keeps the room, in place of what was kept of it (the time it was first
// kept stays). False when the keeper could not note it in its file (held
// for this run).
bool KeepCheckInRoom(const KeptCheckInRoom& room);
void DropCheckInRoom(const QString& room);

}  // namespace hostra
