/*
 * Replaces the content of each password element in trace text with a fixed mask, also when the
 * text comes in pieces. feed carries two things from one piece to the next: whether it stands
 * inside an element, and an unfinished tag at the end; flush ends the stream and clears both.
 */
#include "client/core/TraceMask.h"

#include <algorithm>

namespace hostra {

namespace {

const QString kOpen = QStringLiteral("<密码>");
const QString kClose = QStringLiteral("</密码>");

// Length of the longest end of the text that could begin the tag, never the whole tag: "ab<密"
// gives 2 for the opening tag.
qsizetype PartialTagAtEnd(QStringView text, const QString& tag)
{
    for (qsizetype n = std::min(text.size(), tag.size() - 1); n > 0; --n) {
        if (text.right(n) == QStringView(tag).left(n))
            return n;
    }
    return 0;
}

}  // namespace

QString SecretMasker::feed(const QString& piece)
{
    const QString text = m_held + piece;
    m_held.clear();
    QString out;
    qsizetype pos = 0;
    while (pos < text.size()) {
        if (m_inside) {
            const qsizetype close = text.indexOf(kClose, pos);
            if (close < 0) {
                // The value itself is dropped here; only a possible start of the closing tag is
                // kept.
                m_held = text.right(PartialTagAtEnd(QStringView(text).mid(pos), kClose));
                break;
            }
            out += kClose;
            pos = close + kClose.size();
            m_inside = false;
        } else {
            const qsizetype open = text.indexOf(kOpen, pos);
            if (open < 0) {
                const qsizetype held = PartialTagAtEnd(QStringView(text).mid(pos), kOpen);
                out += QStringView(text).mid(pos, text.size() - pos - held);
                m_held = text.right(held);
                break;
            }
            out += QStringView(text).mid(pos, open + kOpen.size() - pos);
            // Written once, when the opening tag is seen, so neither the value's length nor its
            // division into pieces shows.
            out += kMaskedSecret;
            pos = open + kOpen.size();
            m_inside = true;
        }
    }
    return out;
}

QString SecretMasker::flush()
{
    QString rest = m_inside ? QString() : m_held;
    m_held.clear();
    m_inside = false;
    return rest;
}

QString MaskSecrets(const QString& text)
{
    SecretMasker masker;
    const QString masked = masker.feed(text);
    return masked + masker.flush();
}

}  // namespace hostra
