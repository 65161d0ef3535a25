// The registration form's entry aids that need no window: the check-in time
// rule, the age check, the birthday note and the price choices of a room type.
#pragma once

#include "client/frontdesk/rules/PriceTable.h"

#include <QDateTime>
#include <QList>
#include <QString>

namespace hostra {

// The check-in time as typed, normalised: shorter than 3 characters, the
// current time "HH:mm"; "h:m" or "h:m:s" that is a time, "HH:mm"; anything
// else is left as typed.
QString NormaliseCheckInTime(const QString& typed, const QTime& now);

// The age check of a typed age (nothing for an empty text): a warning below 1
// or above 80, and the age emptied below 1 or above 120.
struct AgeCheck {
    bool warn = false;
    bool clear = false;
};
AgeCheck CheckAge(const QString& age);
inline const QString kAgeWarning =
    QStringLiteral("客人的年龄可能错误，如果是身份证自动算出来的年龄，证件号码可能输错！");
inline const QString kAgeWarningTitle = QStringLiteral("客人年龄特别");

// The remarks with a "生日:" note when this year's birthday (birth
// "yyyy-MM-dd") lies after the current moment and less than three days
// ahead, rounded to whole days; the day itself gets no note.
QString AddBirthdayNote(const QString& remarks, const QString& birth, const QDateTime& now);

// A price kind of a room type and its price "#0.00".
struct PriceChoice {
    QString kind;
    QString price;
};
// The kinds with a price in the type's row, in column order; found is false
// when the type is not in the table.
QList<PriceChoice> PriceChoices(const PriceTable& table, const QString& type, bool* found = nullptr);
// Only a front-desk kind lets the clerk type another price.
bool IsFrontDeskKind(const QString& kind);

}  // namespace hostra
