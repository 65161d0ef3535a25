#include "client/frontdesk/rules/FolioNumber.h"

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
