/*
 * Turns the text of query conditions into rows and decides, record by record, whether they are
 * met. ReadConditionRows parses each row once, and RecordEvaluator then runs those rows on every
 * record under an EvaluationMode that sets how server and client differ. Ordinary rows give an
 * outcome that is combined into the match, while aggregate rows feed a running best value that
 * outlives the record. So matches must see all the records before takeWinners is asked for the
 * keys that ranked best.
 */
#include "shared/query/QueryConditions.h"

#include "shared/protocol/ProtocolWords.h"
#include "shared/text/TextUtil.h"

#include <utility>

namespace tavo {

namespace {

// Text containment as a run of code units; the empty text occurs in every text.
bool Holds(QStringView text, QStringView part)
{
    return part.isEmpty() || text.contains(part);
}

int Compare(const QString& a, const QString& b)
{
    return QStringView(a).compare(QStringView(b), Qt::CaseSensitive);
}

QString RowName(int number)
{
    return QStringLiteral("%1").arg(number, 2, 10, QLatin1Char('0'));
}

}  // namespace

// The order is tied to the QueryOperator enum, because the position in this list is turned into
// the enumerator. Insert or move a word only together with its enumerator.
const QStringList& QueryOperatorWords()
{
    static const QStringList words = {
        QStringLiteral("为空"),     QStringLiteral("非空"),       QStringLiteral("大于"),
        QStringLiteral("小于"),     QStringLiteral("等于"),       QStringLiteral("不等于"),
        QStringLiteral("不大于"),   QStringLiteral("不小于"),     QStringLiteral("属于"),
        QStringLiteral("不属于"),   QStringLiteral("包含"),       QStringLiteral("不包含"),
        QStringLiteral("最大"),     QStringLiteral("最小"),       QStringLiteral("数值最大"),
        QStringLiteral("数值最小"), QStringLiteral("数值大于"),   QStringLiteral("数值小于"),
        QStringLiteral("数值等于"), QStringLiteral("数值不等于"), QStringLiteral("数值不大于"),
        QStringLiteral("数值不小于"), QStringLiteral("首部等于"), QStringLiteral("尾部等于"),
        QStringLiteral("首部不等于"), QStringLiteral("尾部不等于"),
    };
    return words;
}

QueryOperator QueryOperatorFromWord(const QString& word)
{
    // Only an exact word is found. The shift by one leaves 0 for Unknown: "大于" has index 2 and
    // becomes 3, which is Greater.
    const qsizetype i = QueryOperatorWords().indexOf(word);
    return i < 0 ? QueryOperator::Unknown : static_cast<QueryOperator>(i + 1);
}

bool IsAggregateOperator(QueryOperator op)
{
    return op == QueryOperator::Max || op == QueryOperator::Min || op == QueryOperator::NumMax ||
           op == QueryOperator::NumMin;
}

bool OperatorHolds(QueryOperator op, const QString& v, const QString& t, double tn)
{
    switch (op) {
    case QueryOperator::IsEmpty: return v.isEmpty();
    case QueryOperator::NotEmpty: return !v.isEmpty();
    case QueryOperator::Greater: return Compare(v, t) > 0;
    case QueryOperator::Less: return Compare(v, t) < 0;
    case QueryOperator::Equal: return v == t;
    case QueryOperator::NotEqual: return v != t;
    case QueryOperator::NotGreater: return Compare(v, t) <= 0;
    case QueryOperator::NotLess: return Compare(v, t) >= 0;
    // Belonging is containment with the sides swapped, not membership of a list: "1" belongs to
    // "10,20", and an empty value belongs to any target.
    case QueryOperator::In: return Holds(t, v);
    case QueryOperator::NotIn: return !Holds(t, v);
    case QueryOperator::Contains: return Holds(v, t);
    case QueryOperator::NotContains: return !Holds(v, t);
    case QueryOperator::NumGreater: return Val(v) > tn;
    case QueryOperator::NumLess: return Val(v) < tn;
    case QueryOperator::NumEqual: return Val(v) == tn;
    case QueryOperator::NumNotEqual: return Val(v) != tn;
    case QueryOperator::NumNotGreater: return Val(v) <= tn;
    case QueryOperator::NumNotLess: return Val(v) >= tn;
    // The first (last) Len(T) characters, all of v when it is shorter.
    case QueryOperator::HeadEqual: return QStringView(v).left(t.size()) == t;
    case QueryOperator::TailEqual: return QStringView(v).right(t.size()) == t;
    case QueryOperator::HeadNotEqual: return QStringView(v).left(t.size()) != t;
    case QueryOperator::TailNotEqual: return QStringView(v).right(t.size()) != t;
    case QueryOperator::Max:
    case QueryOperator::Min:
    case QueryOperator::NumMax:
    case QueryOperator::NumMin:
    case QueryOperator::Unknown: return false;
    }
    return false;
}

bool OperatorHolds(QueryOperator op, const QString& value, const QString& target)
{
    return OperatorHolds(op, value, target, Val(target));
}

ConditionRow MakeConditionRow(const QString& relation, const QString& field, const QString& word,
                              const QString& target)
{
    // The braces fill the members in declaration order, so reordering the four texts in
    // ConditionRow would silently swap them here.
    ConditionRow row{relation, field, word, target};
    row.op = QueryOperatorFromWord(word);
    row.targetNumber = Val(target);
    return row;
}

QList<ConditionRow> ReadConditionRows(const QString& conditions)
{
    QList<ConditionRow> rows;
    // The limit of 100 keeps row names at two digits, "00" to "99".
    for (int i = 0; i < kMaxConditionRows; ++i) {
        const QString row = GetTagValue(conditions, RowName(i));
        if (row.isEmpty())
            break;  // a gap ends the rows
        rows.append(MakeConditionRow(GetTagValue(row, protocol::cond::kRelation),
                                     GetTagValue(row, protocol::cond::kField),
                                     GetTagValue(row, protocol::cond::kOperator),
                                     GetTagValue(row, protocol::cond::kTarget)));
    }
    return rows;
}

EvaluationMode ServerEvaluation()
{
    // The values are positional: stopAtFailingAnd, aggregates, maxOccurrences, nthValue. The cast
    // pins the signature that takes a cursor.
    return {true, true, 10000,
            static_cast<NthValueFunction>(&ServerTag::GetNthTagValue)};
}

EvaluationMode ClientEvaluation()
{
    return {false, false, 32000,
            static_cast<NthValueFunction>(&ClientTag::GetNthTagValue)};
}

// The two lists are sized from m_rows, not from the moved-from parameter, which relies on m_rows
// being declared before them.
RecordEvaluator::RecordEvaluator(QList<ConditionRow> rows, EvaluationMode mode)
    : m_rows(std::move(rows)), m_extremes(m_rows.size()), m_outcomes(m_rows.size()), m_mode(mode)
{
}

// Row order matters when the mode stops early: aggregate rows before the failing row have already
// been offered this record, those after it never see it. Outcomes left over from an earlier record
// are harmless, since each is overwritten before it is read.
bool RecordEvaluator::matches(const QString& key, const QString& testText)
{
    if (m_rows.isEmpty())
        return false;
    for (qsizetype i = 0; i < m_rows.size(); ++i) {
        const ConditionRow& row = m_rows.at(i);
        // A row without a field counts as unsatisfied and offers nothing to its extreme.
        const bool holds = !row.field.isEmpty() && rowHolds(i, key, testText);
        m_outcomes[i] = holds;
        // An aggregate row (its word holds "最") never stops a record: it only ranks.
        if (m_mode.stopAtFailingAnd && !holds && row.relation == kRelationAnd &&
            !row.word.contains(QStringLiteral("最")))
            return false;
    }

    // Row 00, or-ed with every "或者" (or empty) row, then and-ed with every "并且"
    // row; the relation of row 00 itself takes no part here.
    bool result = m_outcomes.at(0);
    // With outcomes 00 false, 01 "或者" true and 02 "并且" false, this loop raises the result to true
    // and the next one lowers it to false. A row with any other relation is ignored by both.
    for (qsizetype i = 1; i < m_rows.size() && !result; ++i) {
        const QString& relation = m_rows.at(i).relation;
        if (relation.isEmpty() || relation == kRelationOr)
            result = m_outcomes.at(i);
    }
    for (qsizetype i = 1; i < m_rows.size() && result; ++i) {
        if (m_rows.at(i).relation == kRelationAnd)
            result = m_outcomes.at(i);
    }

    if (result && m_mode.aggregates) {
        for (Extreme& e : m_extremes) {
            if (!e.key.isEmpty() && e.key == key)
                e.key.clear();  // the best value stays: an equal later value does not win
        }
    }
    return result;
}

// A plain row holds as soon as one occurrence satisfies it, so "不等于" A holds for a field occurring
// as A and then B. An aggregate row offers all the occurrences it reads and still returns false.
bool RecordEvaluator::rowHolds(qsizetype index, const QString& key, const QString& testText)
{
    const ConditionRow& row = m_rows.at(index);
    const bool aggregate = IsAggregateOperator(row.op);
    if (row.op == QueryOperator::Unknown || (aggregate && !m_mode.aggregates))
        return false;

    if (row.field == kRecordKeyField) {
        if (aggregate) {
            offer(index, key, key);
            return false;
        }
        return OperatorHolds(row.op, key, row.target, row.targetNumber);
    }

    for (int n = 1; n <= m_mode.maxOccurrences; ++n) {
        const QString value = m_mode.nthValue(testText, row.field, n, m_cursor);
        // An empty later occurrence also ends the loop, so values behind it are not read.
        if (value.isEmpty() && n > 1)
            break;  // a missing field is still tested once, as an empty text
        if (aggregate)
            offer(index, value, key);
        else if (OperatorHolds(row.op, value, row.target, row.targetNumber))
            return true;
    }
    return false;
}

void RecordEvaluator::offer(qsizetype index, const QString& value, const QString& key)
{
    Extreme& e = m_extremes[index];
    const QueryOperator op = m_rows.at(index).op;
    const bool numeric = op == QueryOperator::NumMax || op == QueryOperator::NumMin;
    const double number = numeric ? Val(value) : 0;
    // The first offer is taken unconditionally. Compared with the initial number 0 instead, a
    // "数值最大" row over only negative values such as -3 would never find a winner.
    bool better = !e.held;
    if (!better) {
        switch (op) {
        // The comparisons are strict, so among equal values the record met first keeps its place.
        case QueryOperator::Max: better = Compare(value, e.value) > 0; break;
        case QueryOperator::Min: better = Compare(value, e.value) < 0; break;
        case QueryOperator::NumMax: better = number > e.number; break;
        case QueryOperator::NumMin: better = number < e.number; break;
        default: break;
        }
    }
    if (better) {
        e.held = true;
        e.value = value;
        e.number = number;
        e.key = key;
    }
}

QStringList RecordEvaluator::takeWinners()
{
    QStringList winners;
    for (qsizetype i = 0; i < m_extremes.size(); ++i) {
        // This must be a copy, because the inner loop clears the stored key while still comparing
        // with it. Winners A, B, A come out as A, B, and a second call returns nothing.
        const QString key = m_extremes.at(i).key;
        if (key.isEmpty())
            continue;
        winners.append(key);
        for (qsizetype j = i; j < m_extremes.size(); ++j) {
            if (m_extremes.at(j).key == key)
                m_extremes[j].key.clear();
        }
    }
    return winners;
}

}  // namespace tavo
