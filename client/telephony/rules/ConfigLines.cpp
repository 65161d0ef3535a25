/*
 * Turns a typed or deleted setting line into a change of the AccntConfig passed in. Insertion
 * parses the line first and then searches the caller's lines by key to choose between replacing,
 * appending and leaving the list alone; the caller carries that choice out. Deletion works the
 * other way and blanks or zeroes the matching entries in place.
 */
#include "client/telephony/rules/ConfigLines.h"

namespace hostra {

namespace {

constexpr int kMaxRepeatedLines = 10;

const QStringList& RepeatableKeys()
{
    static const QStringList keys = {QStringLiteral("DISCOUNT"), QStringLiteral("HALFFEE"),
                                     QStringLiteral("HALFDEF")};
    return keys;
}

QString KeyOf(const QString& line)
{
    const qsizetype eq = line.indexOf(QLatin1Char('='));
    return eq < 0 ? QString() : line.left(eq).toUpper();
}

QString WithoutTrailingBlanks(const QString& text)
{
    qsizetype end = text.size();
    while (end > 0 && text.at(end - 1) == QLatin1Char(' '))
        --end;
    return text.left(end);
}

}  // namespace

bool IsLineOfKey(const QString& line, const QString& key)
{
    return !key.isEmpty() && line.startsWith(key + QLatin1Char('='));
}

ConfigLineInsert InsertConfigLine(AccntConfig& config, const QStringList& lines, const QString& typed)
{
    ConfigLineInsert result;
    result.line = typed;
    int accepted = 0;
    // The parser may rewrite the line, so the key and the comparisons below use result.line and
    // not typed.
    ParseAccntLine(config, result.line, accepted);
    if (accepted == 0)
        return result;
    const QString key = KeyOf(result.line);
    if (RepeatableKeys().contains(key)) {
        int counted = 0;
        for (const QString& line : lines) {
            if (!IsLineOfKey(line, key))
                continue;
            // With nine lines of the key the count ends at 9 and the new one becomes the tenth;
            // with ten it reaches the limit and the list stays as it is.
            if (line == result.line || ++counted >= kMaxRepeatedLines)
                return result;
        }
        result.kind = ConfigLineInsert::Kind::Append;
        return result;
    }
    for (int i = 0; i < lines.size(); ++i) {
        if (IsLineOfKey(lines.at(i), key)) {
            result.kind = ConfigLineInsert::Kind::Replace;
            result.index = i;
            return result;
        }
    }
    result.kind = ConfigLineInsert::Kind::Append;
    return result;
}

void DeleteConfigLine(AccntConfig& config, const QString& line)
{
    const qsizetype eq = line.indexOf(QLatin1Char('='));
    if (eq < 0)
        return;
    const QString key = line.left(eq).toUpper();
    const QString value = WithoutTrailingBlanks(line.mid(eq + 1));
    if (key == QStringLiteral("DISCOUNT") || key == QStringLiteral("HALFFEE")) {
        QStringList& entries = key == QStringLiteral("DISCOUNT") ? config.discount : config.halfFee;
        for (QString& entry : entries) {
            // Blanks keep the entry's place and length; as a HALFFEE rule it then trims to nothing
            // and matches no call.
            if (WithoutTrailingBlanks(entry) == value)
                entry.fill(QLatin1Char(' '));
        }
    } else if (key == QStringLiteral("HALFDEF")) {
        const std::optional<qint32> number = AccntNumber(value);
        if (!number)
            return;
        // 0 marks a free day: IsHalfFeeDay rejects a monthDay below 101, so it can never match.
        for (int& entry : config.halfDef) {
            if (entry == *number)
                entry = 0;
        }
    }
}

}  // namespace hostra
