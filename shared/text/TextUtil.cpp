/*
 * Holds stateless text rules: trimming, reading numbers the way VB does, replacing typed
 * characters, and judging whether names and values may go into tagged text. The trims do their
 * work on views, and their QString forms wrap them. The frame-mark checks differ in what they look
 * at: HoldsFrameMark takes a text, FormsFrameMark a name once it stands in its tags,
 * SpliceAddsFrameMark an edit inside a larger text. IsWritableRecord joins the name, mark and
 * closing-tag checks into one verdict on a record.
 */
#include "shared/text/TextUtil.h"

#include "shared/text/TaggedText.h"

#include <algorithm>
#include <cmath>

namespace tavo {

namespace {

bool IsBlank(QChar c)
{
    return c == QLatin1Char(' ') || c == QLatin1Char('\r') || c == QLatin1Char('\n') ||
           c == QLatin1Char('\t') || c.unicode() == 0x3000;
}

// &H / &O numbers: up to 16 bits they are Integer, up to 32 bits Long, both
// two's complement, as VB reads them.
double RadixValue(const QString& s, qsizetype i, int radix)
{
    quint64 v = 0;
    int digits = 0;
    bool overflow = false;
    for (; i < s.size(); ++i) {
        const int d = s.at(i).isDigit() ? s.at(i).digitValue()
                      : (radix == 16 && s.at(i).toUpper() >= QLatin1Char('A') && s.at(i).toUpper() <= QLatin1Char('F'))
                          ? s.at(i).toUpper().unicode() - 'A' + 10
                          : -1;
        // Ends the number at the first character the radix has no digit for: "&O178" reads 1 and
        // 7, stops at 8 and gives 15.
        if (d < 0 || d >= radix)
            break;
        // Tested before the multiplication: a v of up to 2^40 grows to less than 2^45, far inside
        // 64 bits. Once set, the flag stays set, so it does not matter that v may wrap on a longer
        // run of digits.
        if (v > (quint64(1) << 40))
            overflow = true;
        v = v * radix + d;
        ++digits;
    }
    if (digits == 0 || overflow || v > 0xFFFFFFFFull)
        return 0;
    // The size of the value decides, not the count of digits typed: &HFFFF and &H0000FFFF both
    // give -1, &H8000 gives -32768, and &H10000 is past 16 bits and gives 65536.
    if (v <= 0xFFFF)
        return double(qint16(quint16(v)));
    return double(qint32(quint32(v)));
}

}  // namespace

QString TrimBlanks(const QString& text)
{
    const QStringView trimmed = TrimBlanks(QStringView(text));
    return trimmed.size() == text.size() ? text : trimmed.toString();
}

QStringView TrimBlanks(QStringView text)
{
    qsizetype a = 0;
    qsizetype b = text.size();
    while (a < b && IsBlank(text[a]))
        ++a;
    while (b > a && IsBlank(text[b - 1]))
        --b;
    return text.mid(a, b - a);
}

QStringView TrimSpaces(QStringView text)
{
    qsizetype b = 0;
    qsizetype e = text.size();
    while (b < e && text[b] == QLatin1Char(' '))
        ++b;
    while (e > b && text[e - 1] == QLatin1Char(' '))
        --e;
    return text.mid(b, e - b);
}

QString TrimSpaces(const QString& text)
{
    const QStringView trimmed = TrimSpaces(QStringView(text));
    return trimmed.size() == text.size() ? text : trimmed.toString();
}

QStringView LeftTrimSpaces(QStringView text)
{
    qsizetype b = 0;
    while (b < text.size() && text[b] == QLatin1Char(' '))
        ++b;
    return text.mid(b);
}

QString LeftTrimSpaces(const QString& text)
{
    const QStringView trimmed = LeftTrimSpaces(QStringView(text));
    return trimmed.size() == text.size() ? text : trimmed.toString();
}

QString PrepareRecordValue(const QString& value)
{
    // Spaces go first, because a line break behind outer spaces would otherwise not be seen at the
    // ends. Spaces inside the line breaks stay: "  \r\n a \r\n " becomes "\r\n a \r\n" and then "
    // a ".
    QString v = TrimSpaces(value);
    if (v.startsWith(QLatin1String("\r\n")))
        v.remove(0, 2);
    if (v.endsWith(QLatin1String("\r\n")))
        v.chop(2);
    return v;
}

bool SameRecordValue(const QString& a, const QString& b)
{
    return TrimBlanks(PrepareRecordValue(a)) == TrimBlanks(PrepareRecordValue(b));
}

double Val(const QString& text)
{
    // Blanks are taken out of the whole text before reading, not just off its ends, so "1 2 3"
    // reads as 123. The full-width blank is not among them and ends the number.
    QString s;
    s.reserve(text.size());
    for (const QChar c : text)
        if (c != QLatin1Char(' ') && c != QLatin1Char('\t') && c != QLatin1Char('\n') && c != QLatin1Char('\r'))
            s.append(c);

    if (s.size() >= 2 && s.at(0) == QLatin1Char('&')) {
        const QChar r = s.at(1).toUpper();
        if (r == QLatin1Char('H'))
            return RadixValue(s, 2, 16);
        if (r == QLatin1Char('O'))
            return RadixValue(s, 2, 8);
        // An "&" without H or O starts an octal number at once: "&17" gives 15. A lone "&" is too
        // short for this branch and ends as 0 for want of digits.
        return RadixValue(s, 1, 8);
    }

    QByteArray num;
    qsizetype i = 0;
    if (i < s.size() && (s.at(i) == QLatin1Char('+') || s.at(i) == QLatin1Char('-')))
        num.append(char(s.at(i++).unicode()));
    bool digits = false;
    while (i < s.size() && s.at(i).unicode() < 128 && s.at(i).isDigit()) {
        num.append(char(s.at(i++).unicode()));
        digits = true;
    }
    if (i < s.size() && s.at(i) == QLatin1Char('.')) {
        num.append('.');
        ++i;
        while (i < s.size() && s.at(i).unicode() < 128 && s.at(i).isDigit()) {
            num.append(char(s.at(i++).unicode()));
            digits = true;
        }
    }
    if (!digits)
        return 0;
    if (i < s.size()) {
        const QChar e = s.at(i).toUpper();
        // strtod knows no "D", so either letter becomes "e" in exp. The exponent is joined to num
        // just when it has a digit: "5E+" reads as 5, "1D2" as 100.
        if (e == QLatin1Char('E') || e == QLatin1Char('D')) {
            qsizetype j = i + 1;
            QByteArray exp = "e";
            if (j < s.size() && (s.at(j) == QLatin1Char('+') || s.at(j) == QLatin1Char('-')))
                exp.append(char(s.at(j++).unicode()));
            bool expDigits = false;
            while (j < s.size() && s.at(j).unicode() < 128 && s.at(j).isDigit()) {
                exp.append(char(s.at(j++).unicode()));
                expDigits = true;
            }
            if (expDigits)
                num.append(exp);
        }
    }
    const double v = std::strtod(num.constData(), nullptr);
    return std::isfinite(v) ? v : 0;
}

QString AsciiNumberText(const QString& text)
{
    QString out = text;
    for (QChar& c : out) {
        const char16_t u = c.unicode();
        if (u >= u'\uFF10' && u <= u'\uFF19')
            c = QChar(u'0' + (u - u'\uFF10'));
        else if (u == u'\uFF0E')
            c = QLatin1Char('.');
        else if (u == u'\uFF0D')
            c = QLatin1Char('-');
        else if (u == u'\u3000')
            c = QLatin1Char(' ');
    }
    return out;
}

QString SanitizeFieldText(const QString& text)
{
    QString out = text;
    out.replace(QLatin1Char('<'), QChar(0xFF1C));
    out.replace(QLatin1Char('>'), QChar(0xFF1E));
    return out;
}

bool HoldsFrameMark(QStringView text)
{
    return text.contains(u"<CmdID:") || text.contains(u"</CmdID:");
}

namespace {

constexpr QStringView kFrameMarks[] = {u"<CmdID:", u"</CmdID:"};
// How far a mark reaches past a joint: the longest mark less one character.
constexpr qsizetype kMarkReach = 7;

qsizetype CountFrameMarks(QStringView text)
{
    qsizetype n = 0;
    for (const QStringView mark : kFrameMarks) {
        // Stepping over the whole mark loses none, since a mark has its one "<" at the start. Nor
        // is one counted twice: after "<" one mark has "C" and the other "/".
        for (qsizetype at = text.indexOf(mark); at >= 0; at = text.indexOf(mark, at + mark.size()))
            ++n;
    }
    return n;
}

}  // namespace

bool SpliceAddsFrameMark(QStringView text, qsizetype position, qsizetype removed, QStringView inserted)
{
    position = std::clamp<qsizetype>(position, 0, text.size());
    removed = std::clamp<qsizetype>(removed, 0, text.size() - position);
    QStringView replaced = text.mid(position, removed);
    // Cuts off what both texts share at the front, then at the back, so that just the real change
    // is judged. Replacing "abXc" by "abYc" becomes replacing "X" by "Y" at position + 2.
    qsizetype same = 0;
    while (same < replaced.size() && same < inserted.size() && replaced.at(same) == inserted.at(same))
        ++same;
    position += same;
    replaced = replaced.mid(same);
    inserted = inserted.mid(same);
    qsizetype tail = 0;
    while (tail < replaced.size() && tail < inserted.size() &&
           replaced.at(replaced.size() - 1 - tail) == inserted.at(inserted.size() - 1 - tail))
        ++tail;
    replaced.chop(tail);
    inserted.chop(tail);
    if (replaced.isEmpty() && inserted.isEmpty())
        return false;

    // The new text around the change: the old text's last characters before
    // it, what is inserted, the old text's first characters after it.
    const qsizetype leftFrom = std::max<qsizetype>(0, position - kMarkReach);
    const QStringView left = text.mid(leftFrom, position - leftFrom);
    const qsizetype rightFrom = position + replaced.size();
    const QStringView right = text.mid(rightFrom, std::min(kMarkReach, text.size() - rightFrom));
    QString joined;
    joined.reserve(left.size() + inserted.size() + right.size());
    joined += left;
    joined += inserted;
    joined += right;
    const qsizetype innerFrom = left.size();
    const qsizetype innerEnd = innerFrom + inserted.size();
    qsizetype inner = 0;
    for (const QStringView mark : kFrameMarks) {
        for (qsizetype at = joined.indexOf(mark); at >= 0; at = joined.indexOf(mark, at + 1)) {
            const qsizetype end = at + mark.size();
            // For a pure deletion innerFrom equals innerEnd, so a mark not skipped here spans the
            // closed gap and counts as made by the edit. With "<Cmd" before and "ID:" inserted,
            // the mark runs from 0 to 7 and innerFrom is 4, so it crosses the joint.
            if (end <= innerFrom || at >= innerEnd)
                continue;  // in the old text on either side, as it stood
            if (at < innerFrom || end > innerEnd)
                return true;  // across a joint: made by the edit
            ++inner;
        }
    }
    return inner > 0 && inner > CountFrameMarks(replaced);
}

bool FormsFrameMark(QStringView name)
{
    // "<" + name + ">" and "</" + name + ">": a mark either lies in the name
    // or is completed by the tag's own "<" or "</".
    return name.startsWith(u"CmdID:") || name.startsWith(u"/CmdID:") || HoldsFrameMark(name);
}

bool IsValidTagName(const QString& name)
{
    return IsValidTagName(QStringView(name));
}

bool IsValidTagName(QStringView name)
{
    if (name.isEmpty())
        return false;
    for (const QChar c : name) {
        if (c == QLatin1Char('<') || c == QLatin1Char('>') || c == QLatin1Char('/') || c.isSpace() ||
            c.unicode() == 0x3000 || c.unicode() < 0x20)
            return false;
    }
    return !FormsFrameMark(name);
}

// An empty name passes here, unlike in IsValidTagName. IsWritableRecord depends on that, since it
// takes an empty item and then leaves out the checks against the item.
bool IsWritableTagName(const QString& name)
{
    // "<" + "/x" + ">" is the closing tag "</x>": a record named so would be
    // found at, and rewrite, the end of every record or item named "x" (its
    // item's own end included).
    if (name.startsWith(QLatin1Char('/')))
        return false;
    for (const QChar c : name) {
        const char16_t u = c.unicode();
        if (u == u'<' || u == u'>' || u == u'\r' || u == u'\n')
            return false;
    }
    return !FormsFrameMark(name);
}

bool IsWritableRecord(const QString& item, const QString& key, const QString& value, bool bareValue)
{
    if (!IsWritableTagName(item) || !IsWritableTagName(key))
        return false;
    // A record named as its item would close the item at the record's end,
    // leaving the item's later records outside it.
    if (!item.isEmpty() && key == item)
        return false;
    if (value.isEmpty())
        return true;
    if (HoldsFrameMark(value))
        return false;
    // A bare value has no closing tag of the key behind it that this text could be mistaken for,
    // so the test is left out for it.
    if (!bareValue && value.contains(CloseTag(key)))
        return false;
    if (!item.isEmpty() && value.contains(CloseTag(item)))
        return false;
    // An opening tag left unclosed would let a later edit of the key it names
    // find this value's tag first and rewrite the wrong text.
    return IsWellFormedTaggedText(value);
}

}  // namespace tavo
