// The rules of the common query window, apart from the window: when a
// condition may be added, which input frame is open, and the offer to write
// a typed date or time in its standard form.
#pragma once

#include <QString>
#include <optional>

namespace hostra {

// A condition can be added: a field, and an operator that needs no target
// (为空, 非空, 最大, 最小) or an operator and a target.
bool ConditionComplete(const QString& field, const QString& op, const QString& target);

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

}  // namespace hostra
