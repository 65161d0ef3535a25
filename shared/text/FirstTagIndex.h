// Where each tag of a text first occurs, found in one pass: many first-tag
// lookups in one long text (a record's value by its key, an element by its
// name) without searching the text from its start for each.
//
// A tag "<x>" starting at p is exactly the text between p and the first ">"
// after it, so noting where each such span first occurs finds what a search
// for "<x>" (or "</x>", the span "/x") from the start of the text finds. The
// spans are views of the text, which must stay unchanged while the index is
// used.
#pragma once

#include <QHash>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QStringView>

namespace tavo {

class FirstTagIndex {
public:
    FirstTagIndex() = default;
    // Every span of the text.
    explicit FirstTagIndex(const QString& text);
    // Only the spans "name" and "/name" of the names.
    FirstTagIndex(const QString& text, const QStringList& names);

    // Where "<" + span + ">" first occurs in the text, or -1.
    qsizetype first(QStringView span) const;

private:
    void scan(const QString& text, const QSet<QStringView>* wanted, const QSet<qsizetype>* lengths);

    QHash<QStringView, qsizetype> m_first;
};

}  // namespace tavo
