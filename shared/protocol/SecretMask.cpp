/*
 * Replaces the values of chosen elements by a mask, in a whole text or in a stream cut at
 * arbitrary points. Between calls the masker remembers which element is open and a short tail that
 * may be the start of a tag, so pieces must be fed in order and flush called once at the end.
 * Whole texts go through the same masker as a single piece.
 */
#include "shared/protocol/SecretMask.h"

#include "shared/protocol/ProtocolWords.h"
#include "shared/text/TaggedText.h"

#include <algorithm>

namespace tavo {

namespace {

const QString& kPassword = protocol::arg::kPassword;
const QString kOpen = OpenTag(kPassword);
const QString kMask = QStringLiteral("***");

// Length of the longest end of text (from position from on) that begins tag.
qsizetype PartialTagAtEnd(const QString& text, qsizetype from, const QString& tag)
{
    // A complete tag is found by the caller's search, so at most all but its last character can be
    // pending here. A text ending in "</密" gives 3 for the tag "</密码>".
    const qsizetype longest = std::min(tag.size() - 1, text.size() - from);
    for (qsizetype k = longest; k > 0; --k) {
        if (QStringView(text).right(k) == QStringView(tag).left(k))
            return k;
    }
    return 0;
}

}  // namespace

SecretMasker::SecretMasker() : SecretMasker(QStringList{kPassword}) {}

SecretMasker::SecretMasker(const QStringList& elements)
{
    for (const QString& name : elements)
        m_elements.append({OpenTag(name), CloseTag(name)});
}

QString SecretMasker::feed(const QString& piece)
{
    QString text = m_held + piece;
    m_held.clear();
    // Nothing to mask and no tag to complete: the common case costs one search.
    if (m_inside < 0 && !text.contains(QLatin1Char('<')))
        return text;

    QString out;
    out.reserve(text.size());
    qsizetype i = 0;
    for (;;) {
        if (m_inside >= 0) {
            const QString& close = m_elements.at(m_inside).close;
            const qsizetype end = text.indexOf(close, i);
            if (end < 0) {
                // The secret goes on; keep only what may start its closing tag.
                const qsizetype k = PartialTagAtEnd(text, i, close);
                // The rest of the value is dropped without output, as its mask was written when
                // the element opened.
                m_held = text.right(k);
                return out;
            }
            out += close;
            i = end + close.size();
            m_inside = -1;
            continue;
        }
        // The element that opens first.
        qsizetype start = -1;
        // Finding the earliest opening tag also sets m_inside, which therefore stays -1 exactly
        // when start does.
        for (qsizetype e = 0; e < m_elements.size(); ++e) {
            const qsizetype at = text.indexOf(m_elements.at(e).open, i);
            if (at >= 0 && (start < 0 || at < start)) {
                start = at;
                m_inside = e;
            }
        }
        if (start < 0) {
            // The longest possible tag start among the elements is held back: "abc<密" yields "abc"
            // and keeps "<密" for the next piece.
            qsizetype k = 0;
            for (const Element& e : m_elements)
                k = std::max(k, PartialTagAtEnd(text, i, e.open));
            out += QStringView(text).mid(i, text.size() - i - k);
            m_held = text.right(k);
            return out;
        }
        const QString& open = m_elements.at(m_inside).open;
        out += QStringView(text).mid(i, start - i);
        out += open;
        // Written at the opening tag, once per element however many pieces its value spans, and
        // for an empty value too.
        out += kMask;
        i = start + open.size();
    }
}

QString SecretMasker::flush()
{
    // Inside an element the tail may belong to the value, so it is discarded; outside it is plain
    // text that turned out to begin no tag.
    QString rest = m_inside >= 0 ? QString() : m_held;
    reset();
    return rest;
}

void SecretMasker::reset()
{
    m_inside = -1;
    m_held.clear();
}

QString MaskSecrets(const QString& text)
{
    if (!text.contains(kOpen))
        return text;
    SecretMasker masker;
    QString out = masker.feed(text);
    out += masker.flush();
    return out;
}

}  // namespace tavo
