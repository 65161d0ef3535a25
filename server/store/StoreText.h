// The whole text of a database file as the read cache holds it, with an index
// of tag positions so that a lookup of one record does not scan the file.
//
// indexOf() gives exactly what QString::indexOf gives, for any needle; needles
// of the form "<" + name + ">" (a name without ">" and of at most
// kMaxIndexedName characters, which covers "</name>" too) are answered from
// the index in logarithmic time, anything else by a plain scan. The index is
// built in one pass at the first such lookup.
#pragma once

#include <QHash>
#include <QList>
#include <QString>
#include <QStringView>

namespace tavo {

class StoreText {
public:
    static constexpr qsizetype kMaxIndexedName = 255;

    explicit StoreText(QString text) : m_text(std::move(text)) {}
    StoreText(const StoreText&) = delete;
    StoreText& operator=(const StoreText&) = delete;

    const QString& text() const { return m_text; }
    qsizetype size() const { return m_text.size(); }

    // First occurrence of the needle at or after `from`, or -1.
    qsizetype indexOf(QStringView needle, qsizetype from = 0) const;
    // The same, but only occurrences that end at or before `end`.
    qsizetype indexOf(QStringView needle, qsizetype from, qsizetype end) const;

    // The same answers, but a plain scan while the index is not built yet:
    // for writers, which go through the whole text anyway.
    qsizetype find(QStringView needle, qsizetype from, qsizetype end = -1) const;

private:
    void buildIndex() const;

    QString m_text;  // never changed: the index holds views into it
    mutable bool m_indexed = false;
    mutable QHash<QStringView, QList<qsizetype>> m_tags;  // name between "<" and ">" -> positions of "<"
};

}  // namespace tavo
