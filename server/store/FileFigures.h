// The figures 检查数据库 counts in a database text. Lines are split at LF
// (a CR before it dropped); a tag line's name is what stands between its first
// "<" and the first ">" after it.
#pragma once

#include <QString>

namespace tavo {

qint64 CountLines(const QString& text);

// Top-level elements: a line naming one opens it, a later line holding its
// closing tag ends it.
qint64 CountTopElements(const QString& text);

// Records: elements opened on a line inside an item, counted on the line
// (their opening line included) that holds their closing tag.
qint64 CountRecords(const QString& text);

}  // namespace tavo
