// Who a guest block names, as a clerk judges two registrations to be the
// same person: his 客人姓名, 证件种类 and 证件号码, typed at different desks
// and times with other letter case, full-width letters and digits, or other
// blanks. Every comparison of the check-in that asks whether two blocks name
// one guest (the guest registered again, the guest found standing in another
// room, the guest a folio lists, the told guest's digest) goes through these,
// so that "e2002" is "E2002" and "Zhao  Liu" is "ZHAO LIU".
#pragma once

#include <QString>
#include <QStringList>

namespace hostra {

// Full-width forms folded to their half-width letters, digits and signs
// (the ideographic blank to a blank), then letter case folded.
QString FoldedWidthAndCase(const QString& text);
// A name as compared: folded; the blanks next to a Chinese character gone,
// each run of blanks between other characters (Latin words) one blank, none
// at either end.
QString NormalGuestName(const QString& name);
// A document number (or kind) as compared: folded, every blank gone.
QString NormalDocumentNumber(const QString& number);

// The block's 客人姓名 as compared ("" for none).
QString GuestNameOf(const QString& block);
// Two blocks name one person, whatever room, bed or folio they name: the
// same name, 证件种类 and 证件号码 as compared; never for a block without a
// name.
bool SamePerson(const QString& a, const QString& b);
// Two blocks name the same guest by name alone (neither empty).
bool SameGuestName(const QString& a, const QString& b);
// Whether `names` (as a folio's listing holds them) holds the name.
bool ListsGuestName(const QStringList& names, const QString& name);
// The parts a guest's digest is made of: his name and document number as
// compared; both "" for a block naming neither.
QStringList GuestIdentityParts(const QString& block);

}  // namespace hostra
