/*
 * Makes a plain file name in two steps over whole Unicode code points, first replacing what may
 * not stay and then cutting to the length cap.
 */
#include "client/common/rules/SafeFileName.h"

#include <QList>

namespace hostra {

namespace {

// An extension this short survives the length cap.
constexpr int kKeptExtension = 10;

bool Kept(char32_t c)
{
    return QChar::isLetter(c) || QChar::isDigit(c) || c == U'.' || c == U'-' || c == U'_';
}

}  // namespace

QString SafeFileName(const QString& name)
{
    const QList<uint> in = name.toUcs4();
    QList<char32_t> out;
    out.reserve(in.size());
    bool leading = true;
    for (const uint u : in) {
        const auto c = char32_t(u);
        const bool dot = c == U'.';
        const bool afterDot = !out.isEmpty() && out.last() == U'.';
        // The dot before is looked for in the output, not the input: "a...b" becomes "a._.b", and
        // "..a" becomes "__a".
        if (!Kept(c) || (dot && (leading || afterDot)))
            out.append(U'_');
        else
            out.append(c);
        leading = leading && dot;
    }
    if (out.size() > kSafeFileNameLength) {
        const qsizetype dot = out.lastIndexOf(U'.');
        // A name of 120 characters ending in ".jpeg" has an extension of 5, so its first 95
        // characters and ".jpeg" make 100.
        const qsizetype extension = dot > 0 ? out.size() - dot : 0;
        if (extension > 0 && extension <= kKeptExtension)
            out = out.first(kSafeFileNameLength - extension) + out.sliced(dot);
        else
            out = out.first(kSafeFileNameLength);
    }
    return QString::fromUcs4(out.constData(), out.size());
}

}  // namespace hostra
