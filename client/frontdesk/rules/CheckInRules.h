// The check-in desk's registration buffer rules: preparing the guest blocks
// of the chosen rooms, keeping the buffer to the chosen rooms, and the
// checks and cleaning a commit runs before it writes anything.
#pragma once

#include "client/frontdesk/rules/FolioRegisterApi.h"

#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

#include <optional>

namespace hostra {

// A row of the chosen-room list.
struct ChosenRoom {
    QString room;
    QString status;
    QString type;
    int beds = 0;
};

// The guest tag of a bed: "客人01" … "客人10".
QString GuestTag(int bed);
// A shared-lodging room's status holds "散".
bool IsSharedStatus(const QString& status);
// The room element's status: the first 房态 of its blocks.
QString ElementStatus(const QString& element);

// The room's element with a block for every free bed (a bed with no guest in
// the room's current stay): 房间号, 床位, 客房类型 and, in a shared-lodging
// room, 房态 and 散住 set in it; blocks registered earlier keep their
// fields. A bed taken by a staying guest gets no block, whatever the room's
// status, so a commit never writes over a staying guest.
QString PrepareRoomElement(const QString& element, const ChosenRoom& room, const QString& stay);

// The buffer holding only the chosen rooms' elements, in the chosen order.
QString PruneRegistration(const QString& buffer, const QStringList& rooms);
// The room numbers of the buffer, in its order.
QStringList RegistrationRooms(const QString& buffer);

// The complete blocks of a room element, in element order (tag, block),
// among its first ten elements.
QList<QPair<QString, QString>> CompleteBlocks(const QString& element);

struct CheckFailure {
    QString text;
    QString title;
};
// The commit's checks, in order: a registration at all, the first guest of
// every room, one kind of status per room and at least one complete guest.
std::optional<CheckFailure> CheckRegistration(const QString& buffer, const QList<ChosenRoom>& rooms);

// A folio settled and out of the register: it takes no new guest.
CheckFailure FolioSettledFailure(const QString& folio);

// The folios the complete guests name, each asked once, in buffer order: a
// folio settled and out of the register takes no new guest (its money is
// closed), and one whose state cannot be read is not used either. The
// folios found open (existing folios, which the check-in claims) are listed
// in `open` when it is given; new folios are not.
std::optional<CheckFailure> CheckFoliosOpen(const QString& buffer, FolioRegisterApi& folios,
                                            QStringList* open = nullptr);

// Shared-lodging rooms lose their incomplete non-empty blocks.
QString CleanSharedRooms(const QString& buffer, const QList<ChosenRoom>& rooms);

}  // namespace hostra
