/*
 * Turns number cells and message texts into lines of the SMS list file. SmsFileText does the
 * flattening for both SmsFileLine and LongestSmsLength, so the measured length is that of the text
 * really written.
 */
#include "client/messaging/rules/SmsRules.h"

#include "client/common/rules/CellText.h"

#include <algorithm>

namespace hostra {

std::optional<QString> SmsNumber(const QString& cell)
{
    const QString digits = DigitsOnly(cell);
    // Six digits give nothing, seven pass.
    if (digits.size() < kMinSmsDigits)
        return std::nullopt;
    return digits;
}

QString SmsFileText(const QString& message)
{
    QString text;
    text.reserve(message.size());
    for (qsizetype i = 0; i < message.size(); ++i) {
        const QChar c = message.at(i);
        if (c == QLatin1Char('\r')) {
            // CR LF is taken as a pair and gives one blank: "a\r\nb" becomes "a b", length 3.
            if (i + 1 < message.size() && message.at(i + 1) == QLatin1Char('\n'))
                ++i;
            text += QLatin1Char(' ');
        } else if (c == QLatin1Char('\n')) {
            text += QLatin1Char(' ');
        } else {
            text += c;
        }
    }
    return text;
}

QString SmsFileLine(const QString& number, const QString& message)
{
    return number + QLatin1Char(' ') + SmsFileText(message);
}

int LongestSmsLength(const QStringList& messages)
{
    int longest = 0;
    for (const QString& message : messages)
        longest = std::max(longest, int(SmsFileText(message).size()));
    return longest;
}

}  // namespace hostra
