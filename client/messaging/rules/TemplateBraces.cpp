/*
 * Scans a template once, keeping only whether a brace is open: "Hi {name}!" gives length 4,
 * closed; "{a" gives 0, open.
 */
#include "client/messaging/rules/TemplateBraces.h"

namespace hostra {

TemplateBraces CheckTemplateBraces(const QString& text)
{
    TemplateBraces result;
    for (const QChar c : text) {
        if (c == QLatin1Char('{'))
            result.open = true;
        else if (c == QLatin1Char('}'))
            result.open = false;
        else if (!result.open)
            ++result.literalLength;
    }
    return result;
}

}  // namespace hostra
