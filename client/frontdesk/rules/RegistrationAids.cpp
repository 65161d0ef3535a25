/*
 * Small rules for the registration form: they tidy a typed check-in time, judge an age, add a
 * birthday note and list a room type's prices. The current time is passed in and not read here, so
 * a result follows from the arguments. Text that does not fit a rule comes back unchanged, except
 * a very short time, which is replaced by the current one.
 */
#include "client/frontdesk/rules/RegistrationAids.h"

#include "shared/text/Money.h"
#include "shared/text/TextUtil.h"

#include <QStringList>
#include <cmath>

namespace hostra {

namespace {

// A part of a typed time: digits only, within the bound.
bool TimePart(const QString& part, int most, int* value)
{
    // Two digits at most also keeps toInt from overflowing. The ASCII range is tested by hand
    // because QChar::isDigit accepts digits of other scripts too.
    if (part.isEmpty() || part.size() > 2)
        return false;
    for (const QChar c : part)
        if (c.unicode() < '0' || c.unicode() > '9')
            return false;
    *value = part.toInt();
    return *value <= most;
}

}  // namespace

QString NormaliseCheckInTime(const QString& typed, const QTime& now)
{
    // Length is judged before form: "12" gives the current time, while "930" is long enough, has
    // no colon and stays as typed.
    if (typed.size() < 3)
        return now.toString(QStringLiteral("HH:mm"));
    const QStringList parts = typed.split(QLatin1Char(':'));
    // One colon, neither first nor last; or two, with something before,
    // between and after them.
    if (parts.size() != 2 && parts.size() != 3)
        return typed;
    for (const QString& part : parts)
        if (part.isEmpty())
            return typed;
    int h = 0, m = 0, s = 0;
    // Seconds must be valid but are then dropped: "8:5:30" gives "08:05". "24:00" breaks the hour
    // bound and is returned as typed.
    if (!TimePart(parts.at(0), 23, &h) || !TimePart(parts.at(1), 59, &m)
        || (parts.size() == 3 && !TimePart(parts.at(2), 59, &s)))
        return typed;
    return QTime(h, m).toString(QStringLiteral("HH:mm"));
}

AgeCheck CheckAge(const QString& age)
{
    AgeCheck check;
    if (age.isEmpty())
        return check;
    const double value = tavo::Val(age);
    // Clearing always comes with a warning: 100 warns and stays, 130 warns and is emptied.
    check.warn = value < 1 || value > 80;
    check.clear = value < 1 || value > 120;
    return check;
}

QString AddBirthdayNote(const QString& remarks, const QString& birth, const QDateTime& now)
{
    // Puts the current year before "-MM-dd": "1990-05-03" becomes "2024-05-03" in 2024. A birthday
    // on 29 February is no valid date in a common year and leaves the remarks as they were, as
    // does a birth text too short to hold month and day.
    const QDate day = QDate::fromString(now.toString(QStringLiteral("yyyy")) + birth.mid(4), QStringLiteral("yyyy-MM-dd"));
    if (!day.isValid())
        return remarks;
    const QDateTime start(day, QTime(0, 0));
    if (start < now)
        return remarks;
    const double days = now.msecsTo(start) / 86400000.0;
    // From noon on 1 May to midnight on 4 May is 2.5 days, rounded to 2, so the note is added;
    // from 9:00 it is 2.625, rounded to 3, and there is none.
    if (std::nearbyint(days) >= 3)  // rounding halves to even, as the clock's day count does
        return remarks;
    const QString note = QStringLiteral("生日:") + birth;
    return remarks.isEmpty() ? note : remarks + QStringLiteral("; ") + note;
}

QList<PriceChoice> PriceChoices(const PriceTable& table, const QString& type, bool* found)
{
    QList<PriceChoice> choices;
    const int row = type.isEmpty() ? -1 : table.RowOfType(type);
    // Written before the early return, so the caller gets it either way: true with an empty list
    // means a known type without prices. An empty type is not looked up, as it could match a row
    // whose type is empty.
    if (found)
        *found = row > 0;
    if (row <= 0)
        return choices;
    // Column 2 is the table's first price column; row 0 of the same column names the kind.
    for (int col = 2; col < table.ColCount(); ++col) {
        const QString cell = table.Cell(row, col);
        // The category editor stores a blank for an empty field.
        if (cell.trimmed().isEmpty())
            continue;
        choices.append({table.Cell(0, col), tavo::FormatMoney(cell)});
    }
    return choices;
}

bool IsFrontDeskKind(const QString& kind) { return kind.contains(QStringLiteral("前台")); }

}  // namespace hostra
