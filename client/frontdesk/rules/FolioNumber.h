// Folio numbers (结账号): twelve decimal digits made from the registration
// time "yyMMddHHmmss". Several guests and rooms share a folio by carrying the
// same number.
#pragma once

#include <QDateTime>
#include <QSet>
#include <QString>
#include <QStringList>

namespace hostra {

struct FolioNumber {
    static constexpr int kLength = 12;
    // The number of that moment.
    static QString make(const QDateTime& at);
    // A number of that moment or, when it is taken (an open folio, a number
    // already in the registration), of the first later second that is free,
    // so two desks or two paying guests of one second never share a folio.
    static QString makeFree(const QDateTime& at, const QSet<QString>& taken);
    // The number of the first second after the number's own moment that is
    // not among `taken` (of `fallback` onwards for a number that is no
    // moment): the next a check-in tries when another desk holds one.
    static QString after(const QString& number, const QSet<QString>& taken, const QDateTime& fallback);
    // Twelve characters, digits only: what the charges windows accept.
    static bool valid(const QString& number);
    // The registration's own test: exactly twelve characters of any kind.
    static bool hasLength(const QString& number) { return number.size() == kLength; }
};

}  // namespace hostra
