// The elements of a tagged text at its own level, in text order. An
// employee record's scalars are looked up here and never inside a
// sub-table, so a sub-table cell that shares a scalar's name (状态 of a
// welfare row) is never taken for the scalar.
#pragma once

#include <QList>
#include <QString>

namespace hostra {

struct TaggedElement {
    QString name;
    QString value;
};

// Each closed element at the text's own level, with its value as it stands.
// An opening tag without its closing tag is passed over, and so is text
// between elements. A text of tavo::kMaxLookupLength characters or more
// reads as empty, as every lookup of tagged text does.
QList<TaggedElement> TopLevelElements(const QString& text);

// The value of the first element of that name at the text's own level; ""
// when there is none.
QString TopLevelValue(const QString& text, const QString& name);

}  // namespace hostra
