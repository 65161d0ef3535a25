/*
 * Decides what the query windows accept and offer: whether a condition is complete and new, which
 * frames stay open, how a typed date or time is written, and how sub-field lists are stored.
 * NormaliseDateTime first looks at where the separators stand, then lets ToDate or ToTime convert
 * and check the numbers, dates before times. StoreFieldList and StoredFieldList are a pair over
 * one tagged text that the caller holds and passes in.
 */
#include "client/common/rules/CmnQueryRules.h"

#include "client/common/rules/QueryCondition.h"
#include "shared/text/TaggedText.h"

#include <QDate>
#include <QTime>

namespace hostra {

namespace {

constexpr int kMaxListedSubFields = 1000;

}  // namespace

bool ConditionComplete(const QString& field, const QString& op, const QString& target)
{
    return !field.isEmpty() && !op.isEmpty() && (!target.isEmpty() || !OperatorNeedsTarget(op));
}

ConditionRowCheck CheckConditionRow(const QList<QStringList>& rows, const QStringList& cells)
{
    // Row 0 is the captions, so 101 rows already hold 100 conditions.
    if (rows.size() - 1 >= kMaxConditionRows)
        return ConditionRowCheck::TooMany;
    for (qsizetype r = 1; r < rows.size(); ++r) {
        bool same = true;
        // A missing cell reads as empty and so equals an empty one; cells past the fourth are not
        // compared.
        for (int c = 0; c < 4 && same; ++c)
            same = rows.at(r).value(c) == cells.value(c);
        if (same)
            return ConditionRowCheck::Duplicate;
    }
    return ConditionRowCheck::Accepted;
}

QueryFrames QueryFrameStates(bool hasKeywords, bool hasConditions)
{
    // Keywords win when both are present.
    if (hasKeywords)
        return {true, false};
    if (hasConditions)
        return {false, true};
    return {true, true};
}

namespace {

// Positions (from 1, 0 when absent) of the first three separators, each
// searched after the previous one.
struct Separators {
    qsizetype p1 = 0, p2 = 0, p3 = 0;
};

Separators Find(const QString& t, QChar sep)
{
    Separators s;
    // Counting from 1 makes a position also the index just after its separator, where the next
    // search starts: "2025/1/5" gives 5, 7 and 0.
    s.p1 = t.indexOf(sep) + 1;
    if (s.p1 > 0)
        s.p2 = t.indexOf(sep, s.p1) + 1;
    if (s.p2 > 0)
        s.p3 = t.indexOf(sep, s.p2) + 1;
    return s;
}

// Two separators: not in the first place, not side by side, the second not
// at the end, and no third.
bool TwoSeparators(const QString& t, QChar sep)
{
    const Separators s = Find(t, sep);
    return s.p1 >= 2 && s.p2 > s.p1 + 1 && s.p3 == 0 && s.p2 != t.size();
}

bool ReadNumber(const QString& part, int& value)
{
    const QString p = part.trimmed();
    // At most four characters, all digits, so toInt cannot overflow and a sign is refused.
    if (p.isEmpty() || p.size() > 4)
        return false;
    for (const QChar c : p) {
        if (c < u'0' || c > u'9')
            return false;
    }
    value = p.toInt();
    return true;
}

// Year, month and day; a year of one or two digits is 2000-2029 or 1930-1999.
std::optional<QString> ToDate(const QString& t, QChar sep)
{
    const QStringList parts = t.split(sep);
    int y = 0, m = 0, d = 0;
    if (parts.size() != 3 || !ReadNumber(parts[0], y) || !ReadNumber(parts[1], m) || !ReadNumber(parts[2], d))
        return std::nullopt;
    // The typed length decides, not the value: "25" becomes 2025 and "30" becomes 1930, while
    // "0025" stays the year 25.
    if (parts[0].trimmed().size() <= 2)
        y += y < 30 ? 2000 : 1900;
    const QDate date(y, m, d);
    if (!date.isValid())
        return std::nullopt;
    return date.toString(QStringLiteral("yyyy-MM-dd"));
}

std::optional<QString> ToTime(const QString& t)
{
    const QStringList parts = t.split(u':');
    // Without a third part s stays 0, so "9:5" becomes "09:05:00".
    int h = 0, m = 0, s = 0;
    if (parts.size() < 2 || parts.size() > 3 || !ReadNumber(parts[0], h) || !ReadNumber(parts[1], m) ||
        (parts.size() == 3 && !ReadNumber(parts[2], s)))
        return std::nullopt;
    const QTime time(h, m, s);
    if (!time.isValid())
        return std::nullopt;
    return time.toString(QStringLiteral("HH:mm:ss"));
}

}  // namespace

std::optional<QString> NormaliseDateTime(const QString& target)
{
    QString t = target;
    // Five characters make the shortest date, "1/1/1"; three, tested further down, make the
    // shortest time, "9:5".
    if (t.size() >= 5) {
        if (TwoSeparators(t, u'.')) {
            t.replace(u'.', u'/');
            if (auto date = ToDate(t, u'/'))
                return date;
        }
        for (const QChar sep : {QChar(u'/'), QChar(u'-')}) {
            if (TwoSeparators(t, sep)) {
                if (auto date = ToDate(t, sep))
                    return date;
            }
        }
    }
    if (t.size() >= 3) {
        const Separators s = Find(t, u':');
        const bool twoColons = TwoSeparators(t, u':');
        const bool oneColon = s.p1 >= 2 && s.p2 == 0 && s.p1 != t.size();
        if (twoColons || oneColon) {
            if (auto time = ToTime(t))
                return time;
        }
    }
    return std::nullopt;
}

QString StoreFieldList(const QString& lists, const QString& field, const QStringList& subFields)
{
    QString list;
    // The position is only stored as the value; StoredFieldList goes by the order of the elements
    // and does not read it.
    for (int i = 0; i < subFields.size(); ++i)
        list = tavo::ClientTag::SetTagValue(list, subFields[i], QString::number(i + 1));
    return tavo::ClientTag::SetTagValue(lists, field, list);
}

QStringList StoredFieldList(const QString& lists, const QString& field)
{
    const QString list = tavo::GetTagValue(lists, field);
    QStringList names;
    for (int n = 1; n <= kMaxListedSubFields; ++n) {
        const QString name = tavo::ClientTag::GetTagNameAt(list, n);
        if (name.isEmpty())
            break;
        names << name;
    }
    return names;
}

}  // namespace hostra
