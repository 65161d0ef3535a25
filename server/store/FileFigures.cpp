/*
 * Counts lines, top-level elements and records by scanning a text line by line, without parsing it
 * as a tree. ForEachLine() cuts the lines and hands them to small state machines that remember the
 * name of the element they are in. An element still open when the text ends is not counted.
 */
#include "server/store/FileFigures.h"

#include <QStringView>

namespace tavo {

namespace {

// A last line without LF is still passed on, but an LF at the very end opens no further line:
// "a\nb" and "a\nb\n" both give two lines, empty text gives none.
template <typename F>
void ForEachLine(const QString& text, F&& f)
{
    const QStringView all(text);
    qsizetype start = 0;
    while (start < all.size()) {
        qsizetype nl = all.indexOf(u'\n', start);
        const qsizetype stop = nl < 0 ? all.size() : nl;
        QStringView line = all.mid(start, stop - start);
        if (line.endsWith(u'\r'))
            line.chop(1);
        f(line);
        if (nl < 0)
            break;
        start = nl + 1;
    }
}

// Takes whatever stands between the brackets: "<a x=1>" gives "a x=1" and "</a>" gives "/a".
bool LineTagName(QStringView line, QStringView& name)
{
    const qsizetype lt = line.indexOf(u'<');
    if (lt < 0)
        return false;
    const qsizetype gt = line.indexOf(u'>', lt + 1);
    if (gt < 0)
        return false;
    name = line.mid(lt + 1, gt - lt - 1);
    return true;
}

// Tries each occurrence, since the name may also stand in the content: in "ab</ab>" the hit at 0
// fails, the one at 4 has "</" before it and ">" after it.
bool ContainsCloseTag(QStringView line, QStringView name)
{
    const qsizetype at = line.indexOf(name);
    for (qsizetype p = at; p >= 0; p = line.indexOf(name, p + 1)) {
        if (p >= 2 && line.at(p - 2) == u'<' && line.at(p - 1) == u'/' && p + name.size() < line.size()
            && line.at(p + name.size()) == u'>')
            return true;
    }
    return false;
}

}  // namespace

qint64 CountLines(const QString& text)
{
    qint64 count = 0;
    ForEachLine(text, [&](QStringView) { ++count; });
    return count;
}

qint64 CountTopElements(const QString& text)
{
    // The closing tag is looked for from the next line on.
    qint64 count = 0;
    QString open;
    bool inside = false;
    ForEachLine(text, [&](QStringView line) {
        QStringView name;
        if (!inside) {
            if (LineTagName(line, name)) {
                open = name.toString();
                inside = true;
            }
        } else if (ContainsCloseTag(line, open)) {
            // An element that opens and closes on one line is not ended by that line; it stays
            // open until a later line holds its closing tag.
            ++count;
            inside = false;
        }
    });
    return count;
}

// The lines "<T>", "<r>1</r>", "<r>", "</r>", "</T>" give 2: the first record ends on its opening
// line, the second on the line after.
qint64 CountRecords(const QString& text)
{
    qint64 count = 0;
    QString itemName, recordName;
    bool inItem = false, inRecord = false;
    ForEachLine(text, [&](QStringView line) {
        QStringView name;
        if (!inItem) {
            if (LineTagName(line, name)) {
                itemName = name.toString();
                inItem = true;
                inRecord = false;
            }
            return;
        }
        // The item's end is tested first and drops a record still open, which then goes uncounted.
        if (ContainsCloseTag(line, itemName)) {
            inItem = false;
            inRecord = false;
            return;
        }
        if (!inRecord && LineTagName(line, name)) {
            recordName = name.toString();
            inRecord = true;
        }
        if (inRecord && ContainsCloseTag(line, recordName)) {
            ++count;
            inRecord = false;
        }
    });
    return count;
}

}  // namespace tavo
