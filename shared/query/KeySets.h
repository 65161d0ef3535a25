// The three word sets of 查找记录: a record matches when its text holds every
// required word, at least one optional word (when there are any) and no
// excluded word. Words are plain substrings: no word boundaries, tags included.
#pragma once

#include <QString>
#include <QStringList>
#include <QStringView>

namespace tavo {

inline constexpr int kMaxKeySetElements = 100;

// The comma-separated elements of a set text, unchanged (blanks kept, empty
// elements kept), at most 100; an empty text after a final comma adds nothing.
QStringList ReadKeySet(const QString& text);

struct KeySets {
    QStringList required;
    QStringList optional;
    QStringList excluded;

    static KeySets read(const QString& required, const QString& optional, const QString& excluded);
    bool holds(QStringView text) const;
};

}  // namespace tavo
