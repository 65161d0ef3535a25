// Whose folio a folio number is: the paying guest and the room that guest
// stays in, as the folio register holds them. The registration form shows it
// beside a folio number it carries over from one guest to the next, so a
// walk-in is not put on another party's folio unseen.
#pragma once

#include "client/core/ProtocolApi.h"
#include "client/frontdesk/rules/RegistrationBuffer.h"

#include <QString>

namespace hostra {

struct FolioOwner {
    enum class Outcome {
        Found,     // the folio and its owner are known
        NotFound,  // no open folio of that number
        Failed,    // the register could not be read
    };
    Outcome outcome = Outcome::Failed;
    QString guest;  // the folio's paying guest ("" when it names none)
    // The room the paying guest stays in; when that guest is in none of the
    // folio's rooms (or there is none), the folio's rooms joined by "、".
    QString room;
};

// The owner as a register record (FolioRegisterDb's value of one folio)
// tells it: the paying guest of 基本信息, else the first paying guest of a
// room.
FolioOwner FolioOwnerOf(const QString& record);

// The folio register as the front desk names it: KzxxLj & Jzhxx, item
// 结账号信息, one record per open folio.
QString FolioRegisterDatabase();
inline const QString kFolioRegisterItem = QStringLiteral("结账号信息");

// Reads the folio's record from the register (FolioRegisterDatabase): one
// request; none for a number that is no folio number (NotFound).
FolioOwner ReadFolioOwner(ProtocolApi& api, const QString& folio);

// The folio's paying guest among the guests of a registration, the guest at
// `except` left out: Found with that guest's name and room, else NotFound.
FolioOwner RegistrationFolioOwner(const RegistrationBuffer& buffer, const QString& folio, GuestPosition except);

}  // namespace hostra
