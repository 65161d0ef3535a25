// The rules of the query windows (the common query window and the sub-field
// query window), apart from the windows: when a condition may be added and
// whether the list takes it, which input frame is open, the offer to write a
// typed date or time in its standard form, and the sub-field lists.
#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

namespace hostra {

// A condition can be added: a field, and an operator that needs no target
// (为空, 非空, 最大, 最小) or an operator and a target.
bool ConditionComplete(const QString& field, const QString& op, const QString& target);

// At most this many conditions in a list.
inline constexpr int kMaxConditionRows = 100;

// Whether the condition list (row 0 the captions, then relation, field,
// operator and target per row) takes another condition: not when it holds
// kMaxConditionRows already (tested first), nor when a row has the same four
// cells.
enum class ConditionRowCheck { Accepted, TooMany, Duplicate };
ConditionRowCheck CheckConditionRow(const QList<QStringList>& rows, const QStringList& cells);

// Which input frames are enabled: keyword lists close the combined
// conditions, conditions close the keyword lists, neither leaves both open.
struct QueryFrames {
    bool keywords = true;    // Kscxtj
    bool conditions = true;  // Zhcxtj
};
QueryFrames QueryFrameStates(bool hasKeywords, bool hasConditions);

// The standard form of a target that looks like a date ("yyyy-MM-dd", from
// year, month and day separated by ".", "/" or "-") or a time ("HH:mm:ss",
// from hours and minutes, with or without seconds, separated by ":"); nothing
// when the target does not look like one or names no real date or time.
std::optional<QString> NormaliseDateTime(const QString& target);

// The sub-field query window's lists (FldLists): the list of field, replaced
// by the sub-field names (one element each, valued by its position from 1).
QString StoreFieldList(const QString& lists, const QString& field, const QStringList& subFields);
// The sub-field names stored for field, first to last, at most 1000.
QStringList StoredFieldList(const QString& lists, const QString& field);

}  // namespace hostra
