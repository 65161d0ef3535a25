// The one walk over the elements of tagged text at one level. Lookups of
// tagged text are textual, and so is the walk: from where it stands it takes
// the next "<", the first ">" after it, the name between them, and the first
// closing tag "</name>" after that opening tag; the next element is looked for
// after the closing tag. Whatever lies between elements is passed over.
//
// The walk ends at the end of the range, when no "<…>" is left, or at an
// element without closing tag; a walk that passes unclosed elements reports
// them (closed() false) and goes on after their opening tag instead.
#pragma once

#include "shared/text/TextUtil.h"

#include <QString>
#include <QStringView>

#include <algorithm>
#include <utility>

namespace tavo {

// [begin, end) of a text; end -1 = the end of the text.
struct TextRange {
    qsizetype begin = 0;
    qsizetype end = -1;
};

struct Element {
    QStringView name;           // between "<" and ">" (trimmed when the walk trims names)
    qsizetype start = 0;        // the opening tag's "<"
    qsizetype valueStart = 0;   // just after the opening tag's ">"
    qsizetype valueEnd = -1;    // the closing tag's "<"; -1 when the element has none
    qsizetype end = 0;          // just after the closing tag (after the opening tag when unclosed)
    bool closed() const { return valueEnd >= 0; }
};

struct ElementWalk {
    // Blanks (as TrimBlanks removes them) around a name are not part of it; a
    // name that is only blanks is never closed.
    bool trimNames = false;
    // Unclosed elements are reported and passed instead of ending the walk.
    bool passUnclosed = false;
};

// The first needle at or after `from` that ends at or before `end`, or -1. A
// caller holding an index of the text's tags passes its own search.
inline qsizetype FindInRange(QStringView text, QStringView needle, qsizetype from, qsizetype end)
{
    return text.left(end).indexOf(needle, from);
}

// Calls fn(const Element&) for each element in the range; fn returns false to
// end the walk there. Returns where the walk ended: the start of the element
// fn ended it at or of the first one that could not be taken (an unclosed
// element, or a "<" without ">" after it), else the end of the range.
template <typename Fn, typename Find>
qsizetype ForEachElement(QStringView text, TextRange range, Fn&& fn, const ElementWalk& walk, Find&& find)
{
    const qsizetype end = range.end < 0 ? text.size() : std::min(range.end, text.size());
    const QStringView scope = text.left(end);
    QString close;
    qsizetype p = std::max<qsizetype>(0, range.begin);
    while (p < end) {
        const qsizetype lt = scope.indexOf(u'<', p);
        if (lt < 0)
            return end;
        const qsizetype gt = scope.indexOf(u'>', lt + 1);
        if (gt < 0)
            return lt;
        Element e;
        e.name = scope.mid(lt + 1, gt - lt - 1);
        if (walk.trimNames)
            e.name = TrimBlanks(e.name);
        e.start = lt;
        e.valueStart = gt + 1;
        e.end = gt + 1;
        if (!walk.trimNames || !e.name.isEmpty()) {
            close.clear();
            close += u"</";
            close += e.name;
            close += u'>';
            const qsizetype ct = find(QStringView(close), gt, end);
            if (ct >= 0) {
                e.valueEnd = ct;
                e.end = ct + close.size();
            }
        }
        if (!e.closed() && !walk.passUnclosed)
            return lt;
        if (!fn(e))
            return lt;
        p = e.end;
    }
    return end;
}

template <typename Fn>
qsizetype ForEachElement(QStringView text, TextRange range, Fn&& fn, const ElementWalk& walk = {})
{
    return ForEachElement(text, range, std::forward<Fn>(fn), walk,
                          [text](QStringView needle, qsizetype from, qsizetype end) {
                              return FindInRange(text, needle, from, end);
                          });
}

}  // namespace tavo
