/*
 * Filters, measures and rewrites short cell texts; the two replacing functions move their search
 * start past the text just inserted, so a replacement that contains the searched text cannot loop
 * for ever.
 */
#include "client/common/rules/CellText.h"

#include "shared/text/WireCodec.h"

namespace hostra {

int DisplayWidth(QStringView text)
{
    return tavo::GbkDisplayWidth(text);
}

QString DigitsOnly(const QString& text)
{
    QString digits;
    for (const QChar c : text)
        if (c >= QLatin1Char('0') && c <= QLatin1Char('9'))
            digits.append(c);
    return digits;
}

QString ReplaceTrim(const QString& text, const QString& search, const QString& replacement)
{
    if (text.isEmpty() || search.isEmpty())
        return QString();
    // With "a , b", "," and "-", before is "a", result becomes "a-b" and the search goes on at 1 +
    // 1 = 2. A text without a match keeps its outer blanks.
    QString result = text;
    qsizetype from = 0;
    qsizetype at;
    while ((at = result.indexOf(search, from)) >= 0) {
        const QString before = tavo::TrimSpaces(result.left(at));
        result = before + replacement + tavo::TrimSpaces(result.mid(at + search.size()));
        from = before.size() + replacement.size();
    }
    return result;
}

QString ExpandTemplate(QString& tmpl, const QStringList& captions, const QStringList& cells)
{
    for (qsizetype c = 0; c < captions.size(); ++c) {
        const QString placeholder = QLatin1Char('{') + captions.at(c) + QLatin1Char('}');
        // A row shorter than the captions gives an empty value, which removes the placeholder.
        const QString value = cells.value(c);
        qsizetype from = 0;
        while ((from = tmpl.indexOf(placeholder, from)) >= 0) {
            tmpl.replace(from, placeholder.size(), value);
            from += value.size();  // the inserted text is never searched for its own placeholder
        }
    }
    return tmpl;
}

}  // namespace hostra
