// One guest's registration (客人01, 客人02, … of a room's stay record): its
// fields in the order the registration form writes them, the completeness
// check every caller applies before storing or entering a guest, and the
// block-level aids of the form (the copied guest, the quick registration).
#pragma once

#include <QHash>
#include <QList>
#include <QString>

namespace hostra {

// A tag of the block and the form control it is filled from.
struct GuestField {
    QString tag;
    QString control;
};

// The fields in write order: 房间号, 客人姓名, 结账号, 床位, 特殊说明, … 确认房价.
const QList<GuestField>& GuestBlockFields();

// Field values by tag, as the form gathers them.
using GuestValues = QHash<QString, QString>;

// Writes the values into the block in write order: a field that has a value
// replaces its element in place or is appended, an empty one removes its
// element; typed text is sanitised first. Tags not among the values are left
// as they stand (a desk's 房间号, the night audit's 结算日期).
QString WriteGuestFields(const QString& block, const GuestValues& values);

// Bits of a GuestCheckMask: each names a missing or wrong item; 0 is complete.
using GuestCheckMask = quint16;
namespace GuestCheck {
inline constexpr GuestCheckMask kName = 1;
inline constexpr GuestCheckMask kDocumentKind = 2;
inline constexpr GuestCheckMask kResidentNumber = 4;
inline constexpr GuestCheckMask kFolio = 8;
inline constexpr GuestCheckMask kRoomStatus = 16;
inline constexpr GuestCheckMask kPrice = 32;
}  // namespace GuestCheck

inline const QString kResidentCard = QStringLiteral("身份证");

// The completeness check of a block; reads the block only.
GuestCheckMask testKrJbxxFail(const QString& block);

// Two blocks of one guest of one folio: the same 结账号, 客人姓名, 证件种类
// and 证件号码 (blanks at either end aside), whatever room, bed or date
// they name. An empty block is nobody.
bool SameGuest(const QString& a, const QString& b);

// A resident number's length before it is analysed: 15 or 18 characters.
bool HasResidentNumberLength(const QString& number);

// The copy of a guest for pasting: the values without 房间号, 床位 and
// 付费客人, in the copy's own order; empty fields absent.
QString CopiedGuestText(const GuestValues& values);
// The tags of the copy, in its order.
const QList<QString>& CopiedGuestTags();

// The quick registration's fill of one room's first guest element: the
// template with the target's 房间号 (roomNumber), 床位 and 客房类型, and its
// 房态 and 散住 when it holds them; when the target's room type differs from
// the template's, 房价种类 and 确认房价 are left out so the completeness
// check stops the commit at that guest.
QString QuickFillGuest(const QString& templ, const QString& target, const QString& roomNumber);

}  // namespace hostra
