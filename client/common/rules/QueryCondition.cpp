/*
 * Turns condition rows or keyword lists into the tagged text a search request carries, and reads
 * such text back. The row and set writers each return a finished element, while AddSQL grows bare
 * rows call by call around a counter the caller holds. SearchConditionKeys works at the other end:
 * it reads a text and lets what it finds choose the request. Nothing is kept between calls except
 * the operator list and one fixed condition, both built on first use.
 */
#include "client/common/rules/QueryCondition.h"

#include "shared/text/TaggedText.h"
#include "shared/text/TextUtil.h"

namespace hostra {

namespace {

namespace cond = tavo::protocol::cond;

const QString kCrLf = QStringLiteral("\r\n");

// Two is the least width, not a limit: 0 gives "00", 12 gives "12" and 100 gives "100".
QString RowNumber(int n)
{
    return QStringLiteral("%1").arg(n, 2, 10, QLatin1Char('0'));
}

// One child line of a row: a blank, the element, CR LF.
QString ChildLine(const QString& tag, const QString& value)
{
    // Only the value is sanitized, as the callers take their tags from fixed protocol words.
    return QLatin1Char(' ') + tavo::OpenTag(tag) + tavo::SanitizeFieldText(value) + tavo::CloseTag(tag) + kCrLf;
}

}  // namespace

const QList<QueryOperatorEntry>& QueryOperatorEntries()
{
    // Built once on the first call, so the reference handed out stays good for later callers.
    static const QList<QueryOperatorEntry> entries = [] {
        QList<QueryOperatorEntry> list;
        for (const QString& word : tavo::QueryOperatorWords()) {
            const tavo::QueryOperator op = tavo::QueryOperatorFromWord(word);
            // These four test or rank the field by itself, so there is nothing to compare it with.
            const bool noTarget = op == tavo::QueryOperator::IsEmpty || op == tavo::QueryOperator::NotEmpty ||
                                  op == tavo::QueryOperator::Max || op == tavo::QueryOperator::Min;
            list.append({word, !noTarget});
        }
        return list;
    }();
    return entries;
}

bool OperatorNeedsTarget(const QString& word)
{
    for (const QueryOperatorEntry& entry : QueryOperatorEntries()) {
        if (entry.word == word)
            return entry.needsTarget;
    }
    // A word missing from the list asks for no target.
    return false;
}

QString WriteConditionRows(const QList<QStringList>& rows, const QString& keyFieldText)
{
    QString text = tavo::OpenTag(kConditionTag);
    for (qsizetype r = 1; r < rows.size(); ++r) {
        // Cells are read with value(), which gives an empty string past the end, so a short row is
        // allowed.
        const QStringList& cells = rows.at(r);
        const QString field = cells.value(1);
        if (field.isEmpty())
            continue;
        // The number follows the place in the grid, not the count of rows written: with no field
        // in row 2, rows 1 and 3 become "00" and "02".
        const QString number = RowNumber(int(r - 1));
        text += tavo::OpenTag(number) + kCrLf;
        const QString relation = cells.value(0);
        if (!relation.isEmpty())
            text += ChildLine(cond::kRelation, relation);
        // The field is not empty here, so an empty keyFieldText matches nothing and each field
        // keeps its own name.
        text += ChildLine(cond::kField, field == keyFieldText ? tavo::kRecordKeyField : field);
        const QString op = cells.value(2);
        if (!op.isEmpty())
            text += ChildLine(cond::kOperator, op);
        const QString target = cells.value(3);
        if (!target.isEmpty())
            text += ChildLine(cond::kTarget, target);
        text += tavo::CloseTag(number) + kCrLf;
    }
    return text + tavo::CloseTag(kConditionTag) + kCrLf;
}

QString WriteConditionSets(const QString& required, const QString& optional, const QString& excluded)
{
    QString text = tavo::OpenTag(kConditionTag);
    // The pairs hold references, not copies; the tags and parameters they point to outlive the
    // loop.
    const std::pair<const QString&, const QString&> sets[] = {
        {kRequiredSetTag, required}, {kOptionalSetTag, optional}, {kExcludedSetTag, excluded}};
    for (const auto& [tag, list] : sets) {
        if (!list.isEmpty())
            text += tavo::OpenTag(tag) + tavo::SanitizeFieldText(list) + tavo::CloseTag(tag) + kCrLf;
    }
    // Three empty lists still give the element, with nothing between its tags.
    return text + tavo::CloseTag(kConditionTag) + kCrLf;
}

QString WriteSubConditions(const QList<QStringList>& rows, const QString& field)
{
    // Row 0 holds the captions, so a single row means no condition.
    if (rows.size() <= 1)
        return QString();
    // The empty key text keeps a sub-field from being rewritten as the record key.
    QString text = WriteConditionRows(rows, QString());
    tavo::AppendLine(text, tavo::OpenTag(kSubFieldTag) + field + tavo::CloseTag(kSubFieldTag));
    return text;
}

QString AddSQL(const QString& text, int& counter, const QString& relation, const QString& field, const QString& op,
               const QString& target)
{
    using tavo::ClientTag::SetTagValue;
    // The row is put together apart from the text and then set under its number in one step, which
    // lets an existing row be replaced whole.
    QString row;
    row = SetTagValue(row, cond::kRelation, tavo::SanitizeFieldText(relation));
    row = SetTagValue(row, cond::kField, tavo::SanitizeFieldText(field));
    row = SetTagValue(row, cond::kOperator, tavo::SanitizeFieldText(op));
    if (!target.isEmpty())
        row = SetTagValue(row, cond::kTarget, tavo::SanitizeFieldText(target));
    // The number is used before it is raised: a counter of 3 writes row "03" and leaves 4 for the
    // next call.
    const QString result = SetTagValue(text, RowNumber(counter), row);
    ++counter;
    return result;
}

const QString& NextRecordNoCondition()
{
    static const QString text = [] {
        const auto element = [](const QString& tag, const QString& value) {
            return tavo::OpenTag(tag) + value + tavo::CloseTag(tag) + kCrLf;
        };
        // One row without a target, made of constants only, so nothing needs sanitizing.
        // GetNextRecordNo asks for its first hit and counts on from that key.
        return tavo::OpenTag(kConditionTag) + kCrLf + QStringLiteral("<00>") + kCrLf +
               element(cond::kRelation, QStringLiteral("或者")) + element(cond::kField, tavo::kRecordKeyField) +
               element(cond::kOperator, QStringLiteral("数值最大")) + QStringLiteral("</00>") + kCrLf +
               tavo::CloseTag(kConditionTag) + kCrLf;
    }();
    return text;
}

ConditionSets ReadConditionSets(const QString& text)
{
    return {tavo::GetTagValue(text, kRequiredSetTag), tavo::GetTagValue(text, kOptionalSetTag),
            tavo::GetTagValue(text, kExcludedSetTag)};
}

QList<tavo::ConditionRow> ReadConditionText(const QString& text)
{
    return tavo::ReadConditionRows(tavo::GetTagValue(text, kConditionTag));
}

QString SearchConditionKeys(ProtocolApi& api, const QString& database, const QString& item, const QString& text,
                            int n)
{
    const ConditionSets sets = ReadConditionSets(text);
    // One non-empty set is enough. A text whose three sets are all empty goes to the field search.
    if (sets.any())
        return api.FindRecords(database, item, sets.required, sets.optional, sets.excluded, n);
    return api.QueryRecords(database, item, text, n);
}

}  // namespace hostra
