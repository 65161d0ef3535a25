/*
 * Maps the text between a "<" and the first ">" after it to the place where it first occurs,
 * either for each such span or just for those of the given names; both constructors feed one scan,
 * and lookups then read the hash alone.
 */
#include "shared/text/FirstTagIndex.h"

namespace tavo {

FirstTagIndex::FirstTagIndex(const QString& text)
{
    scan(text, nullptr, nullptr);
}

FirstTagIndex::FirstTagIndex(const QString& text, const QStringList& names)
{
    QSet<QString> spans;
    QSet<qsizetype> lengths;
    for (const QString& name : names) {
        spans.insert(name);
        spans.insert(QLatin1Char('/') + name);
        // Lets scan drop a span by its length before hashing it; the longer one allows for the
        // slash.
        lengths.insert(name.size());
        lengths.insert(name.size() + 1);
    }
    // The views point into spans, which has to outlive the scan.
    QSet<QStringView> wanted;
    for (const QString& span : spans)
        wanted.insert(span);
    scan(text, &wanted, &lengths);
}

void FirstTagIndex::scan(const QString& text, const QSet<QStringView>* wanted, const QSet<qsizetype>* lengths)
{
    const QStringView view(text);
    qsizetype gt = -1;  // the first ">" after the current "<": shared by every "<" before it
    for (qsizetype p = view.indexOf(QLatin1Char('<')); p >= 0; p = view.indexOf(QLatin1Char('<'), p + 1)) {
        if (gt <= p) {
            gt = view.indexOf(QLatin1Char('>'), p + 1);
            if (gt < 0)
                break;
        }
        const qsizetype length = gt - p - 1;
        if (lengths && !lengths->contains(length))
            continue;
        const QStringView span = view.mid(p + 1, length);
        if (wanted && !wanted->contains(span))
            continue;
        // Later occurrences must not replace the first.
        if (!m_first.contains(span))
            m_first.insert(span, p);
    }
}

qsizetype FirstTagIndex::first(QStringView span) const
{
    return m_first.value(span, -1);
}

}  // namespace tavo
