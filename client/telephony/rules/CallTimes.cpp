/*
 * Reads the date and clock texts of call records strictly: each is trimmed, split and checked part
 * by part, and the first misfit returns nothing instead of a guess.
 */
#include "client/telephony/rules/CallTimes.h"

#include <QRegularExpression>
#include <QStringList>

namespace hostra {

std::optional<QDate> ReadCallDate(const QString& text)
{
    static const QRegularExpression separators(QStringLiteral("[-/]"));
    const QStringList parts = text.trimmed().split(separators);
    if (parts.size() != 3)
        return std::nullopt;
    int values[3];
    for (int i = 0; i < 3; ++i) {
        const QString& part = parts.at(i);
        // Four characters at most keep toInt from overflowing; the ASCII comparison below also
        // refuses signs, inner spaces and other scripts' digits.
        bool ok = !part.isEmpty() && part.size() <= 4;
        for (const QChar ch : part)
            ok = ok && ch >= QLatin1Char('0') && ch <= QLatin1Char('9');
        if (!ok)
            return std::nullopt;
        values[i] = part.toInt();
    }
    const QDate date(values[0], values[1], values[2]);
    // "2024-02-30" fails as no real date, "24-5-1" by its year.
    if (!date.isValid() || values[0] < 100)
        return std::nullopt;
    return date;
}

std::optional<ClockParts> ReadCallClock(const QString& text, int hourLimit)
{
    const QStringList parts = text.trimmed().split(QLatin1Char(':'));
    if (parts.size() < 2 || parts.size() > 3)
        return std::nullopt;
    // The seconds stay 0 when the text has two parts: "9:15" gives 9, 15, 0.
    ClockParts values{0, 0, 0};
    for (qsizetype i = 0; i < parts.size(); ++i) {
        const QString& part = parts.at(i);
        bool ok = part.size() >= 1 && part.size() <= 4;
        for (const QChar ch : part)
            ok = ok && ch >= QLatin1Char('0') && ch <= QLatin1Char('9');
        if (!ok)
            return std::nullopt;
        values[size_t(i)] = part.toInt();
    }
    if (values[0] > hourLimit || values[1] > 59 || values[2] > 59)
        return std::nullopt;
    return values;
}

}  // namespace hostra
