#include "server/store/StoreText.h"

#include <algorithm>
#include <vector>

namespace tavo {

void StoreText::buildIndex() const
{
    // Every "<" is recorded under the text up to the next ">", so each
    // occurrence of "<name>" (name without ">") is found, also inside other
    // tags or values. "<" still waiting for a ">" further away than the
    // longest indexed name are forgotten.
    m_indexed = true;
    const QChar* data = m_text.constData();
    const qsizetype n = m_text.size();
    std::vector<qsizetype> open;
    std::size_t first = 0;  // open[first..] are still within reach
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t c = data[i].unicode();
        if (c == u'<') {
            open.push_back(i);
        } else if (c == u'>') {
            for (std::size_t k = first; k < open.size(); ++k) {
                const qsizetype p = open[k];
                if (i - p - 1 <= kMaxIndexedName)
                    m_tags[QStringView(data + p + 1, i - p - 1)].append(p);
            }
            open.clear();
            first = 0;
        }
        while (first < open.size() && i - open[first] > kMaxIndexedName + 1)
            ++first;
        if (first > 4096) {
            open.erase(open.begin(), open.begin() + qsizetype(first));
            first = 0;
        }
    }
}

qsizetype StoreText::find(QStringView needle, qsizetype from, qsizetype end) const
{
    if (end < 0)
        end = m_text.size();
    if (m_indexed)
        return indexOf(needle, from, end);
    from = std::max<qsizetype>(from, 0);
    end = std::min(end, m_text.size());
    if (from + needle.size() > end)
        return -1;
    return QStringView(m_text).left(end).indexOf(needle, from);
}

qsizetype StoreText::indexOf(QStringView needle, qsizetype from) const
{
    return indexOf(needle, from, m_text.size());
}

qsizetype StoreText::indexOf(QStringView needle, qsizetype from, qsizetype end) const
{
    if (from < 0)
        from = 0;
    end = std::min(end, m_text.size());
    const qsizetype len = needle.size();
    if (from + len > end)
        return -1;
    const bool tagForm = len >= 2 && needle.front() == u'<' && needle.back() == u'>'
        && len - 2 <= kMaxIndexedName && !needle.mid(1, len - 2).contains(u'>');
    if (!tagForm) {
        return QStringView(m_text).left(end).indexOf(needle, from);
    }
    if (!m_indexed)
        buildIndex();
    const auto it = m_tags.constFind(needle.mid(1, len - 2));
    if (it == m_tags.cend())
        return -1;
    const QList<qsizetype>& at = *it;
    const auto pos = std::lower_bound(at.cbegin(), at.cend(), from);
    if (pos == at.cend() || *pos + len > end)
        return -1;
    return *pos;
}

}  // namespace tavo
