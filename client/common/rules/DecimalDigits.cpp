/*
 * Works on digit texts from the right end, carrying or borrowing in place, and assumes that each
 * character is 0 to 9.
 */
#include "client/common/rules/DecimalDigits.h"

namespace hostra {

QString WithoutLeadingZeros(const QString& digits)
{
    qsizetype i = 0;
    while (i < digits.size() && digits.at(i) == QLatin1Char('0'))
        ++i;
    return digits.mid(i);
}

int CompareDigits(const QString& a, const QString& b)
{
    const QString x = WithoutLeadingZeros(a);
    const QString y = WithoutLeadingZeros(b);
    // With leading zeros gone, the longer text is the larger number: "10" beats "9", though a
    // character compare would say otherwise.
    if (x.size() != y.size())
        return x.size() < y.size() ? -1 : 1;
    return x.compare(y);
}

QString IncrementedDigits(const QString& digits)
{
    QString out = digits.isEmpty() ? QStringLiteral("0") : digits;
    for (qsizetype i = out.size() - 1; i >= 0; --i) {
        if (out.at(i) != QLatin1Char('9')) {
            out[i] = QChar(out.at(i).unicode() + 1);
            return out;
        }
        out[i] = QLatin1Char('0');
    }
    // Reached only when each digit was 9: "99" has become "00" and turns into "100".
    return QLatin1Char('1') + out;
}

QString DecrementedDigits(const QString& digits)
{
    // Without this exit the borrow would run off the left end and turn "00" into "99".
    if (WithoutLeadingZeros(digits).isEmpty())
        return digits;
    QString out = digits;
    for (qsizetype i = out.size() - 1; i >= 0; --i) {
        if (out.at(i) != QLatin1Char('0')) {
            out[i] = QChar(out.at(i).unicode() - 1);
            return out;
        }
        out[i] = QLatin1Char('9');
    }
    return out;
}

}  // namespace hostra
