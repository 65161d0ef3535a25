// Tagged text: "<name>value</name>", nested, never escaped.
//
// Two families of helpers read and change it. The server's (ServerTag) and the
// client's (ClientTag) agree on lookups but differ on purpose in two places,
// and peers and stored files rely on each side's behaviour:
//  - removing an element: the server takes out exactly the element; the client
//    also drops what follows it up to the next "<" (normally its line break);
//  - appending a missing element: the server keeps the whole text and adds CR LF
//    first only when the text ends with ">"; the client cuts the text after its
//    last ">", adds CR LF and the element (or the element alone when the text
//    holds no ">").
// The client's GetNthTagValue also counts the self-closing form "<name />" as an
// occurrence with an empty value; the server's does not.
//
// Lookups treat a text of kMaxLookupLength characters or more as empty.
#pragma once

#include <QString>
#include <QStringView>
#include <QVarLengthArray>

namespace tavo {

inline constexpr qsizetype kMaxLookupLength = 2048000;

inline QString OpenTag(const QString& name) { return QLatin1Char('<') + name + QLatin1Char('>'); }
inline QString CloseTag(const QString& name) { return QStringLiteral("</") + name + QLatin1Char('>'); }

// The value of the first element of that name, or "" (also when the first
// closing tag lies before the first opening tag). Same on both sides.
QString GetTagValue(const QString& text, const QString& name);

// Like GetTagValue but without the length limit; for the few places that must
// read large arguments (uploads, the dispatcher's command word and serial).
QString GetTagValueUnlimited(const QString& text, const QString& name);

// Many lookups in one text, each answering exactly what GetTagValue (or
// GetTagValueUnlimited) answers, for the price of one scan: a request is
// read for its command word, serial and every argument, and each of those
// would search the whole request twice. The scan notes where each distinct
// tag ("<" + a text without "<" or ">" + ">") first occurs, for the first
// kMaxTags tags of the text; a lookup of a name not settled by them searches
// the rest of the text as GetTagValue does, so a long value full of tags costs
// no more than before and the notes never grow with the text.
class TagLookup {
public:
    static constexpr qsizetype kMaxTags = 64;

    TagLookup() = default;  // of an empty text
    // Keeps a shared copy of the text (no characters are copied).
    explicit TagLookup(const QString& text);

    // The text looked up in.
    const QString& text() const { return m_text; }
    // GetTagValue(text(), name), or GetTagValueUnlimited(text(), name).
    QString value(const QString& name, bool limited = true) const;
    // Whether the text holds an element of that name at all: its opening tag
    // (Absent without one), and a closing tag after it (else Unclosed). An
    // optional argument is told from an empty one by it.
    enum class Element { Absent, Unclosed, Closed };
    Element element(const QString& name) const;

private:
    struct Tag {
        qsizetype at;      // of its "<"
        qsizetype length;  // of the text between "<" and ">"
        mutable QString value;  // of the element this tag opens, once looked up
        mutable bool valued = false;
    };
    // Where the tag first occurs: from the notes, else searched from the
    // end of the scan; -1 when it does not occur.
    qsizetype find(QStringView name, bool closing, const Tag** noted) const;

    QString m_text;
    QVarLengthArray<Tag, 16> m_tags;  // the first of each distinct tag, in text order
    qsizetype m_scanEnd = -1;         // where the scan stopped; -1: it saw the whole text
};

// Cursor of one sequential scan of a repeated element (n = 1, 2, 3, ...).
// Each scan owns its cursor, so concurrent scans never disturb each other.
// The cursor keeps a shared copy of the text it scans, so it notices when it
// is asked about another text and restarts instead of reading a stale offset.
struct TagCursor {
    QString tag;     // opening tag last looked up; empty = cleared
    QString text;    // the text scanned (implicitly shared, not copied)
    qsizetype pos = 0;  // where the next search goes on (0-based)
    int n = 0;       // occurrence last returned
    qsizetype selfPos = -2;  // next "<name />" at or after pos; -1 none; -2 unknown
    void clear() { tag.clear(); text.clear(); pos = 0; n = 0; selfPos = -2; }
};

// True when every tag of the text has its partner: a tag is "<name>",
// "</name>" or "<name />" with a name IsValidTagName accepts, "<name />" is a
// whole empty element, and any other "<" is text. Per name, in text order, no
// closing tag may come without an open one before it and none may stay open.
// A value that fails this would shadow a later element of its name for every
// first-tag lookup.
bool IsWellFormedTaggedText(QStringView text);

// Appends the piece and a CR LF unless the piece already ends with a line end.
void AppendLine(QString& text, const QString& piece);

namespace ServerTag {
using tavo::GetTagValue;
QString GetNthTagValue(const QString& text, const QString& name, int n, TagCursor& cursor);
// Without a cursor: each call counts from the start of the text.
QString GetNthTagValue(const QString& text, const QString& name, int n);
QString SetTagValue(const QString& text, const QString& name, const QString& value);
inline QString PutTagValue(const QString& text, const QString& name, const QString& value)
{
    return SetTagValue(text, name, value);
}
using tavo::AppendLine;
}  // namespace ServerTag

namespace ClientTag {
using tavo::GetTagValue;
QString GetNthTagValue(const QString& text, const QString& name, int n, TagCursor& cursor);
// Uses the client's one program-wide cursor (sequential scans stay linear).
QString GetNthTagValue(const QString& text, const QString& name, int n);
QString SetTagValue(const QString& text, const QString& name, const QString& value);
inline QString PutTagValue(const QString& text, const QString& name, const QString& value)
{
    return SetTagValue(text, name, value);
}
// The n-th top-level tag name of the text (n from 1), or "". Everything between
// "<" and ">" at top level counts, so a stray "</x>" is listed as "/x".
QString GetTagNameAt(const QString& text, int n);
// The n-th CR LF-separated line of the text (n from 1), or "".
QString GetLine(const QString& text, int n);
}  // namespace ClientTag

}  // namespace tavo
