#include "shared/protocol/SecretMask.h"

#include "shared/protocol/ProtocolWords.h"
#include "shared/text/TaggedText.h"

namespace tavo {

namespace {

const QString kOpen = OpenTag(protocol::arg::kPassword);
const QString kClose = CloseTag(protocol::arg::kPassword);
const QString kMask = QStringLiteral("***");

// Length of the longest end of text (from position from on) that begins tag.
qsizetype PartialTagAtEnd(const QString& text, qsizetype from, const QString& tag)
{
    const qsizetype longest = std::min(tag.size() - 1, text.size() - from);
    for (qsizetype k = longest; k > 0; --k) {
        if (QStringView(text).right(k) == QStringView(tag).left(k))
            return k;
    }
    return 0;
}

}  // namespace

QString SecretMasker::feed(const QString& piece)
{
    QString text = m_held + piece;
    m_held.clear();
    // Nothing to mask and no tag to complete: the common case costs one search.
    if (!m_inside && !text.contains(QLatin1Char('<')))
        return text;

    QString out;
    out.reserve(text.size());
    qsizetype i = 0;
    for (;;) {
        if (m_inside) {
            const qsizetype end = text.indexOf(kClose, i);
            if (end < 0) {
                // The secret goes on; keep only what may start its closing tag.
                const qsizetype k = PartialTagAtEnd(text, i, kClose);
                m_held = text.right(k);
                return out;
            }
            out += kClose;
            i = end + kClose.size();
            m_inside = false;
            continue;
        }
        const qsizetype start = text.indexOf(kOpen, i);
        if (start < 0) {
            const qsizetype k = PartialTagAtEnd(text, i, kOpen);
            out += QStringView(text).mid(i, text.size() - i - k);
            m_held = text.right(k);
            return out;
        }
        out += QStringView(text).mid(i, start - i);
        out += kOpen;
        out += kMask;
        i = start + kOpen.size();
        m_inside = true;
    }
}

QString SecretMasker::flush()
{
    QString rest = m_inside ? QString() : m_held;
    reset();
    return rest;
}

void SecretMasker::reset()
{
    m_inside = false;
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
