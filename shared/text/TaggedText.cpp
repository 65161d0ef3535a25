/*
 * Finds, reads, replaces and lists elements in tagged text by plain string search, with no parse
 * tree. Single lookups go through ValueBetween; TagLookup answers from notes taken in one scan and
 * searches on from where that scan stopped. Repeated elements go through NthTagValue, where a
 * TagCursor lets a call for n + 1 go on where n ended. The client's cursorless GetNthTagValue,
 * GetTagNameAt and GetLine keep such state in static variables shared by their callers, so calls
 * that alternate between texts start over.
 */
#include "shared/text/TaggedText.h"

#include "shared/text/ElementWalker.h"
#include "shared/text/TextUtil.h"

#include <QHash>
#include <QList>
#include <QVarLengthArray>

#include <algorithm>

namespace tavo {

namespace {

// "<name>" or "</name>" searched in the text; the tag is put together on the
// stack, as a lookup runs for every argument of every request.
qsizetype IndexOfTag(const QString& text, QStringView name, bool closing, qsizetype from = 0)
{
    QVarLengthArray<char16_t, 64> tag;
    tag.append(u'<');
    if (closing)
        tag.append(u'/');
    tag.append(name.utf16(), name.size());
    tag.append(u'>');
    return text.indexOf(QStringView(tag.constData(), tag.size()), from);
}

// Takes the text between the two first tags: in "<a>1</a>" the opening tag is at 0, start is 3 and
// the closing tag is at 4, which gives "1".
QString ValueBetween(const QString& text, const QString& name, bool limited)
{
    if (text.isEmpty() || (limited && text.size() >= kMaxLookupLength))
        return {};
    const qsizetype a = IndexOfTag(text, name, false);
    if (a < 0)
        return {};
    // The first closing tag counts even when it lies before the opening tag.
    const qsizetype b = IndexOfTag(text, name, true);
    const qsizetype start = a + name.size() + 2;
    // Also covers a missing closing tag, as b is then -1.
    if (b < start)
        return {};
    return text.mid(start, b - start);
}

// Compares addresses first, so a scan that passes the same shared string again does not read the
// whole text at every step.
bool SameText(const QString& a, const QString& b)
{
    // Shared QString data means the same text: a changed copy would have detached.
    return (a.constData() == b.constData() && a.size() == b.size()) || a == b;
}

// One implementation of the enumeration; the client also counts "<name />".
QString NthTagValue(const QString& text, const QString& name, int n, TagCursor& cursor, bool selfClosing)
{
    const QString open = OpenTag(name);
    const QString self = QLatin1Char('<') + name + QStringLiteral(" />");
    qsizetype pos = 0;
    qsizetype s = -2;  // next self-closing form: -1 none to the end, -2 not searched yet
    int k = 1;
    // Resumes only for the same tag, the same text and exactly the next number; a call with
    // another n counts from the start again.
    if (!cursor.tag.isEmpty() && cursor.tag == open && cursor.n + 1 == n && SameText(cursor.text, text)) {
        pos = cursor.pos;
        s = cursor.selfPos;
        k = n;
    } else {
        cursor.n = 1;
    }
    if (n < 1 || text.isEmpty() || text.size() >= kMaxLookupLength) {
        cursor.clear();
        return {};
    }
    auto remember = [&](qsizetype at) {
        cursor.tag = open;
        cursor.text = text;
        cursor.pos = at;
        cursor.n = n;
        cursor.selfPos = s;
    };
    // Each round passes one occurrence. Those before n are passed by their opening tag alone; for
    // the n-th the cursor goes to its closing tag, or past its end when it is self-closing.
    for (; k <= n; ++k) {
        const qsizetype a = text.indexOf(open, pos);
        // Searched again only once passed, so scans stay linear.
        if (selfClosing && (s == -2 || (s >= 0 && s < pos)))
            s = text.indexOf(self, pos);
        // The nearer form is the next occurrence, and a negative s means no self-closing form is
        // known. In "<i>1</i><i /><i>2</i>" the client counts three, the second one empty.
        if (a >= 0 && (s < 0 || a < s)) {
            if (k == n) {
                const qsizetype c = text.indexOf(CloseTag(name), a);
                const qsizetype start = a + open.size();
                if (c < start) {
                    cursor.clear();
                    return {};
                }
                remember(c);
                return text.mid(start, c - start);
            }
            pos = a + open.size();
        } else if (s >= 0) {
            pos = s + self.size();
            if (k == n) {
                // The cursor stays set, which tells this empty value from the end of the elements,
                // where it is cleared.
                remember(pos);
                return {};
            }
        } else {
            cursor.clear();
            return {};
        }
    }
    cursor.clear();
    return {};
}

}  // namespace

TagLookup::TagLookup(const QString& text) : m_text(text)
{
    // Every "<" is looked at: the text between it and the first "<" or ">"
    // after it is a tag when a ">" ends it. The first ">" after a "<" is
    // shared by every "<" before it, so the scan stays linear.
    const QStringView t(m_text);
    qsizetype gt = -1;
    for (qsizetype lt = t.indexOf(u'<'); lt >= 0;) {
        if (gt <= lt) {
            gt = t.indexOf(u'>', lt + 1);
            if (gt < 0)
                break;  // no tag from here on
        }
        const qsizetype next = t.indexOf(u'<', lt + 1);
        if (next < 0 || next > gt) {
            // With the notes full, the next tag ends the scan even when it repeats a noted one.
            // Its position is kept, so a search that goes on from there covers it and still finds
            // the first occurrence of a tag that was not noted.
            if (m_tags.size() == kMaxTags) {
                m_scanEnd = lt;
                break;
            }
            const QStringView inner = t.mid(lt + 1, gt - lt - 1);
            const bool seen = std::any_of(m_tags.cbegin(), m_tags.cend(), [&](const Tag& tag) {
                return tag.length == inner.size() && t.mid(tag.at + 1, tag.length) == inner;
            });
            if (!seen)
                m_tags.append(Tag{lt, inner.size()});
        }
        lt = next;
    }
}

qsizetype TagLookup::find(QStringView name, bool closing, const Tag** noted) const
{
    const qsizetype length = name.size() + (closing ? 1 : 0);
    for (const Tag& tag : m_tags) {
        // The noted length of a closing tag includes its slash. With equal lengths the slash test
        // and the comparison stay inside the tag.
        if (tag.length != length)
            continue;
        const qsizetype from = tag.at + 1;
        if (closing && m_text.at(from) != u'/')
            continue;
        if (QStringView(m_text).mid(closing ? from + 1 : from, name.size()) == name) {
            *noted = &tag;
            return tag.at;
        }
    }
    *noted = nullptr;
    return m_scanEnd < 0 ? -1 : IndexOfTag(m_text, name, closing, m_scanEnd);
}

// Pairs the two first tags as ValueBetween does, but keeps the result in the opening tag's note
// for the next call; a tag found beyond the notes is searched anew. The limit is tested before the
// note is read, so a value kept by an unlimited call does not reach a limited one.
QString TagLookup::value(const QString& name, bool limited) const
{
    if (m_text.isEmpty() || (limited && m_text.size() >= kMaxLookupLength))
        return {};
    // The scan sees no tag that holds "<" or ">".
    if (name.contains(u'<') || name.contains(u'>'))
        return ValueBetween(m_text, name, limited);
    const Tag* open = nullptr;
    const qsizetype a = find(name, false, &open);
    if (a < 0)
        return {};
    if (open && open->valued)
        return open->value;
    const Tag* close = nullptr;
    const qsizetype b = find(name, true, &close);
    const qsizetype start = a + name.size() + 2;
    const QString value = b < start ? QString() : m_text.mid(start, b - start);
    if (open) {
        open->value = value;
        open->valued = true;
    }
    return value;
}

TagLookup::Element TagLookup::element(const QString& name) const
{
    const Tag* open = nullptr;
    const qsizetype a = find(name, false, &open);
    if (a < 0)
        return Element::Absent;
    // Searches after the opening tag, not from the start as value does: for "</x><x>1</x>" this
    // says Closed while value gives an empty string.
    const qsizetype b = IndexOfTag(m_text, name, true, a + name.size() + 2);
    return b < 0 ? Element::Unclosed : Element::Closed;
}

QString GetTagValue(const QString& text, const QString& name)
{
    return ValueBetween(text, name, true);
}

QString GetTagValueUnlimited(const QString& text, const QString& name)
{
    return ValueBetween(text, name, false);
}

// Counts per name and does not check nesting, so with valid names "<a><b></a></b>" passes.
bool IsWellFormedTaggedText(QStringView text)
{
    QHash<QStringView, qsizetype> open;  // name -> elements opened and not yet closed
    qsizetype unclosed = 0;
    qsizetype gt = -1;  // the first ">" after the current "<": shared by every "<" before it
    for (qsizetype lt = text.indexOf(u'<'); lt >= 0;) {
        if (gt <= lt) {
            gt = text.indexOf(u'>', lt + 1);
            if (gt < 0)
                break;
        }
        const QStringView inner = text.mid(lt + 1, gt - lt - 1);
        bool tag = true;
        if (inner.startsWith(u'/') && IsValidTagName(inner.mid(1))) {
            auto it = open.find(inner.mid(1));
            // A count of 0 is left by elements already closed; one more closing tag fails just
            // like an unknown name.
            if (it == open.end() || *it == 0)
                return false;  // a closing tag without an open partner
            --*it;
            --unclosed;
        } else if (inner.endsWith(QStringView(u" /")) && IsValidTagName(inner.chopped(2))) {
            // "<name />": a whole empty element
        } else if (IsValidTagName(inner)) {
            ++open[inner];
            ++unclosed;
        } else {
            tag = false;  // text: a tag may still start inside it
        }
        lt = text.indexOf(u'<', tag ? gt + 1 : lt + 1);
    }
    return unclosed == 0;
}

void AppendLine(QString& text, const QString& piece)
{
    text += piece;
    // A lone LF counts as a line end too, and an empty piece adds just a CR LF.
    if (!piece.endsWith(QLatin1Char('\n')))
        text += QStringLiteral("\r\n");
}

namespace ServerTag {

QString GetNthTagValue(const QString& text, const QString& name, int n, TagCursor& cursor)
{
    return NthTagValue(text, name, n, cursor, false);
}

QString GetNthTagValue(const QString& text, const QString& name, int n)
{
    TagCursor fresh;
    return NthTagValue(text, name, n, fresh, false);
}

// Replaces, removes or appends. An empty value removes the element, so this cannot store an empty
// one; a name of blanks or an element without closing tag leaves the text as it was.
QString SetTagValue(const QString& text, const QString& tag, const QString& value)
{
    const QString name = tag.trimmed();
    if (name.isEmpty())
        return text;
    const QString open = OpenTag(name);
    const qsizetype a = text.indexOf(open);
    if (a >= 0) {
        const qsizetype c = text.indexOf(CloseTag(name), a + 1);
        if (c < 0)
            return text;
        if (!value.isEmpty())
            return text.left(a + open.size()) + value + text.mid(c);
        // The closing tag is name.size() + 3 long. Removing a from "<a>1</a>", CR LF, "<b>2</b>"
        // resumes at 4 + 4 = 8 and keeps the CR LF.
        return text.left(a) + text.mid(c + name.size() + 3);
    }
    if (value.isEmpty())
        return text;
    const QString element = open + value + CloseTag(name);
    if (text.endsWith(QLatin1Char('>')))
        return text + QStringLiteral("\r\n") + element;
    return text + element;
}

}  // namespace ServerTag

namespace ClientTag {

QString GetNthTagValue(const QString& text, const QString& name, int n, TagCursor& cursor)
{
    return NthTagValue(text, name, n, cursor, true);
}

QString GetNthTagValue(const QString& text, const QString& name, int n)
{
    static TagCursor programCursor;
    return NthTagValue(text, name, n, programCursor, true);
}

QString SetTagValue(const QString& text, const QString& tag, const QString& value)
{
    const QString name = tag.trimmed();
    if (name.isEmpty())
        return text;
    const QString open = OpenTag(name);
    const qsizetype a = text.indexOf(open);
    if (a >= 0) {
        const qsizetype c = text.indexOf(CloseTag(name), a + 1);
        if (c < 0)
            return text;
        if (!value.isEmpty())
            return text.left(a + open.size()) + value + text.mid(c);
        const qsizetype e = c + name.size() + 3;
        // With "<a>1</a>", CR LF, "<b>2</b>" e is 8 and the next "<" is at 10, so the CR LF goes
        // too; without a later "<" the rest of the text stays.
        const qsizetype next = text.indexOf(QLatin1Char('<'), e);
        return text.left(a) + text.mid(next >= 0 ? next : e);
    }
    if (value.isEmpty())
        return text;
    const QString element = open + value + CloseTag(name);
    // A text that already ends in CR LF loses it here and gets it back, so no empty line builds up
    // before the new element.
    const qsizetype last = text.lastIndexOf(QLatin1Char('>'));
    if (last < 0)
        return element;
    return text.left(last + 1) + QStringLiteral("\r\n") + element;
}

QString GetTagNameAt(const QString& text, int n)
{
    static QString cachedText;
    static QList<QString> names;
    static bool scanned = false;
    // An n of 1 rescans even for the same text, while a later n reads the list, so asking from 1
    // upwards walks a text with names once.
    if (!(n > 1 && scanned && !names.isEmpty() && SameText(cachedText, text))) {
        cachedText = text;
        names.clear();
        scanned = true;
        // Names are taken trimmed; an element without closing tag is listed
        // and the walk goes on inside it.
        ForEachElement(
            text, {},
            [](const Element& e) {
                if (!e.name.isEmpty())
                    names.append(e.name.toString());
                return true;
            },
            ElementWalk{true, true});
    }
    if (n >= 1 && n <= names.size())
        return names.at(n - 1);
    return {};
}

QString GetLine(const QString& text, int n)
{
    static QString cursorText;
    static int cursorLine = 0;
    static qsizetype cursorPos = 0;
    qsizetype pos = 0;
    int k = 1;
    if (cursorLine > 0 && n == cursorLine + 1 && SameText(cursorText, text)) {
        pos = cursorPos;
        k = n;
    }
    if (n < 1)
        return {};
    for (; k <= n; ++k) {
        qsizetype c = text.indexOf(QStringLiteral("\r\n"), pos);
        if (k == n) {
            // The last line has no CR LF and runs to the end of the text.
            if (c < 0)
                c = text.size();
            const QString line = text.mid(pos, c - pos);
            cursorText = text;
            cursorLine = n;
            cursorPos = c + 2;
            return line;
        }
        if (c < 0) {
            cursorText.clear();
            cursorLine = 0;
            return {};
        }
        pos = c + 2;
    }
    return {};
}

}  // namespace ClientTag

}  // namespace tavo
