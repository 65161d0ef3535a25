// The query-condition text "<记录查询条件>" as the client writes and reads it.
//
// Two shapes, both one 记录查询条件 element:
//  - rows "00", "01", … each with 关系 (并且/或者), 对象 (a field, or "记录名"
//    for the record key), 条件 (an operator word) and 目标 (the target, absent
//    when empty), for the field search 字段查找;
//  - the keyword sets 必选条件 (all of them), 任选条件 (any of them) and
//    排除条件 (none of them), comma-separated, for the keyword search 查找记录.
// A text in which any of the three sets is non-empty is the set shape and
// its rows are not used.
//
// Condition lists come as the query windows' grids hold them: row 0 the
// captions, then one row per condition with relation, field, operator and
// target in columns 0..3 (a missing cell reads as empty).
//
// Everything typed (fields, targets, keyword lists) is written through
// SanitizeFieldText, so no value can add, close or forge a row.
#pragma once

#include "client/core/ProtocolApi.h"
#include "shared/protocol/ProtocolWords.h"
#include "shared/query/QueryConditions.h"

#include <QList>
#include <QString>
#include <QStringList>

namespace hostra {

inline const QString& kConditionTag = tavo::protocol::arg::kConditions;
inline const QString kRequiredSetTag = QStringLiteral("必选条件");
inline const QString kOptionalSetTag = QStringLiteral("任选条件");
inline const QString kExcludedSetTag = QStringLiteral("排除条件");
// The sub-field query's choice of the field that holds a table of its own.
inline const QString& kSubFieldTag = tavo::protocol::cond::kQueryFields;

// The 26 operator words in the order the query windows offer them, and
// whether the windows require a target for each.
struct QueryOperatorEntry {
    QString word;
    bool needsTarget = true;
};
const QList<QueryOperatorEntry>& QueryOperatorEntries();
// False for 为空, 非空, 最大, 最小 and for words that are no operator.
bool OperatorNeedsTarget(const QString& word);

// The row shape from a condition list: a row whose field cell is empty is
// skipped (its number is still used up). A field equal to keyFieldText (the
// field list's tag text; "" for none) is written as "记录名".
QString WriteConditionRows(const QList<QStringList>& rows, const QString& keyFieldText);

// The set shape; an empty list writes no element.
QString WriteConditionSets(const QString& required, const QString& optional, const QString& excluded);

// The sub-field query's text: the condition rows, then "<记录查询字段>field
// </记录查询字段>" and CR LF; "" when the list holds no condition.
QString WriteSubConditions(const QList<QStringList>& rows, const QString& field);

// Adds row number `counter` (two digits; an existing row of that number is
// replaced in place) to the rows written so far and increments the counter.
// Returns the new text; it holds rows only: the caller wraps them in the
// 记录查询条件 element.
QString AddSQL(const QString& text, int& counter, const QString& relation, const QString& field,
               const QString& op, const QString& target);

// The condition of GetNextRecordNo: the record whose key is the largest number.
const QString& NextRecordNoCondition();

// The three keyword sets, each taken from anywhere in the text.
struct ConditionSets {
    QString required;
    QString optional;
    QString excluded;
    bool any() const { return !required.isEmpty() || !optional.isEmpty() || !excluded.isEmpty(); }
};
ConditionSets ReadConditionSets(const QString& text);

// The rows of the text's 记录查询条件 element (rows outside it are not read).
QList<tavo::ConditionRow> ReadConditionText(const QString& text);

// The n-th key a condition text finds: the keyword search for the set shape,
// else the field search with the whole text unchanged.
QString SearchConditionKeys(ProtocolApi& api, const QString& database, const QString& item, const QString& text,
                            int n);

}  // namespace hostra
