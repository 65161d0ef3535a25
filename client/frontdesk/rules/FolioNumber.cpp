#include "client/frontdesk/rules/FolioNumber.h"

#include <QTimeZone>

namespace hostra {

QString FolioNumber::make(const QDateTime& at) { return at.toString(QStringLiteral("yyMMddHHmmss")); }

QString FolioNumber::makeFree(const QDateTime& at, const QSet<QString>& taken)
{
    QDateTime moment = at;
    QString number = make(moment);
    // There are at most as many taken numbers as entries, so this ends.
    while (taken.contains(number)) {
        moment = moment.addSecs(1);
        number = make(moment);
    }
    return number;
}

QString FolioNumber::after(const QString& number, const QSet<QString>& taken, const QDateTime& fallback)
{
    // Counted on a clock without daylight saving, so every second follows.
    const QDate day = QDate::fromString(number.left(6), QStringLiteral("yyMMdd"));
    const QTime time = QTime::fromString(number.mid(6), QStringLiteral("HHmmss"));
    if (number.size() != kLength || !day.isValid() || !time.isValid())
        return makeFree(fallback, taken);
    return makeFree(QDateTime(day, time, QTimeZone::utc()).addSecs(1), taken);
}

bool FolioNumber::valid(const QString& number)
{
    if (number.size() != kLength)
        return false;
    for (const QChar c : number)
        if (c.unicode() < '0' || c.unicode() > '9')
            return false;
    return true;
}

}  // namespace hostra
