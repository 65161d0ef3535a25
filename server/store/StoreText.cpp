#include "server/store/StoreText.h"

#include "shared/text/WireCodec.h"

#include <algorithm>
#include <atomic>
#include <cstring>

namespace tavo {

namespace {

// How far apart the byte marks stand: a byte offset costs a walk of at most
// about this many characters (plus one spliced record).
constexpr qsizetype kMarkSpacing = 4096;

std::atomic<qint64> g_indexBuilds{0};

// What one name of the tag index costs beside its characters: the hash
// node (the name's header and its positions with two kept inline), the
// table's share of slots, and the heap block of the name (measured: about
// 136 bytes a name of 12 characters).
constexpr qint64 kIndexEntryBytes = 112;

// Room kept behind the text and the bytes, so that records written one after
// another grow them in place instead of copying the whole file each time.
qsizetype RoomFor(qsizetype size) { return size / 64 + 4096; }

// Replaces `removed` units at `position` by `count` units of `data`, in the
// buffer itself when nobody shares it and it has room; else Qt makes one new
// buffer.
template <typename Buffer, typename Unit>
void SpliceBuffer(Buffer& buffer, qsizetype position, qsizetype removed, const Unit* data, qsizetype count)
{
    const qsizetype oldSize = buffer.size();
    const qsizetype tail = oldSize - position - removed;
    if (count > removed)
        buffer.resize(oldSize + count - removed);
    Unit* d = reinterpret_cast<Unit*>(buffer.data());  // detaches when shared
    std::memmove(d + position + count, d + position + removed, size_t(tail) * sizeof(Unit));
    std::memcpy(d + position, data, size_t(count) * sizeof(Unit));
    if (count < removed)
        buffer.resize(oldSize + count - removed);  // keeps the capacity
}

}  // namespace

StoreText::StoreText(QString text) : m_bytes(EncodeWireText(text))
{
    // What the bytes hold, so that positions in the text and in the bytes agree.
    m_text = DecodeGbk(m_bytes);
}

StoreText::StoreText(QByteArray bytes) : m_bytes(std::move(bytes))
{
    m_text = DecodeGbk(m_bytes, RoomFor(m_bytes.size()));
    if (m_bytes.capacity() < m_bytes.size() + RoomFor(m_bytes.size()) / 2)
        m_bytes.reserve(m_bytes.size() + RoomFor(m_bytes.size()));
}

std::unique_ptr<StoreText> StoreText::clone() const
{
    auto copy = std::unique_ptr<StoreText>(new StoreText(QString()));
    copy->m_text = m_text;    // shared until the copy is spliced
    copy->m_bytes = m_bytes;
    copy->m_indexed = m_indexed;
    copy->m_tags = m_tags;
    copy->m_indexNameChars = m_indexNameChars;
    copy->m_indexPositions = m_indexPositions;
    copy->m_marks = m_marks;
    return copy;
}

qint64 StoreText::indexBuilds() { return g_indexBuilds.load(); }

qint64 StoreText::heldBytes() const
{
    // Sizes, not capacities: the room behind a large text is only reserved
    // (it takes memory as writes fill it), and the decoder reserves a
    // character for every byte.
    qint64 held = qint64(sizeof(StoreText)) + m_bytes.size() + m_text.size() * qint64(sizeof(QChar)) +
                  qint64(m_marks.size() * sizeof(Mark));
    if (m_indexed) {
        held += qint64(m_tags.size()) * kIndexEntryBytes + m_indexNameChars * qint64(sizeof(QChar)) +
                m_indexPositions * qint64(sizeof(quint32));
    }
    return held;
}

qint64 StoreText::heldBytesBound(qint64 fileBytes)
{
    const qint64 marks = fileBytes / kMarkSpacing + 2;
    return qint64(sizeof(StoreText)) + fileBytes + fileBytes * qint64(sizeof(QChar)) + marks * qint64(sizeof(Mark));
}

void StoreText::buildIndex() const
{
    ++g_indexBuilds;
    m_indexed = true;
    m_tags.clear();
    m_indexNameChars = 0;
    m_indexPositions = 0;
    indexTagsIn(0, m_text.size());
}

void StoreText::indexTagsIn(qsizetype from, qsizetype to) const
{
    // Every "<" is recorded under the text up to the next ">", so each
    // occurrence of "<name>" (name without ">") is found, also inside other
    // tags or values. A "<" whose next ">" is further away than the longest
    // indexed name is not recorded. The ">" may lie beyond `to`.
    const QChar* data = m_text.constData();
    const qsizetype n = m_text.size();
    std::vector<qsizetype> open;  // "<" since the last ">"
    for (qsizetype i = from; i < n; ++i) {
        const char16_t c = data[i].unicode();
        if (c == u'<') {
            if (i < to)
                open.push_back(i);
            else if (open.empty())
                break;  // past the range: this one is indexed already
        } else if (c == u'>') {
            for (const qsizetype p : open) {
                if (i - p - 1 > kMaxIndexedName)
                    continue;
                const qsizetype names = m_tags.size();
                Positions& at = m_tags[QString(data + p + 1, i - p - 1)];
                if (m_tags.size() != names)
                    m_indexNameChars += i - p - 1;
                ++m_indexPositions;
                if (at.isEmpty() || at.back() < p)
                    at.append(quint32(p));
                else  // re-indexing a splice: among later positions of the name
                    at.insert(std::lower_bound(at.begin(), at.end(), p), quint32(p));
            }
            open.clear();
            if (i >= to)
                break;
        } else if (i >= to && (open.empty() || i - open.back() > kMaxIndexedName + 1)) {
            break;  // past the range and nothing left within reach
        }
        // "<" too far from any ">" to be recorded are forgotten.
        if (open.size() > 4096) {
            const auto keep = std::find_if(open.begin(), open.end(),
                                           [i](qsizetype p) { return i - p <= kMaxIndexedName + 1; });
            open.erase(open.begin(), keep);
        }
    }
}

void StoreText::buildMarks() const
{
    // One walk over the bytes by the decoder's own rules: a byte below 0x80
    // is a character (a zero byte is skipped); a byte of 0x80 or above and a
    // following byte of 0x40 or above are one character; a lead byte before
    // a lower byte (or at the end) is dropped.
    m_marks.clear();
    const auto* b = reinterpret_cast<const quint8*>(m_bytes.constData());
    const qsizetype n = m_bytes.size();
    qsizetype chars = 0;
    qsizetype nextMark = 0;
    qsizetype i = 0;
    for (;;) {
        if (chars == nextMark) {
            m_marks.push_back({chars, i});
            nextMark += kMarkSpacing;
        }
        while (i < n && (b[i] == 0 || (b[i] >= 0x80 && (i + 1 >= n || b[i + 1] < 0x40))))
            ++i;  // bytes that make no character
        if (i >= n)
            break;
        i += b[i] >= 0x80 ? 2 : 1;
        ++chars;
    }
}

qsizetype StoreText::byteOffset(qsizetype charPos) const
{
    if (m_marks.empty())
        buildMarks();
    auto mark = std::upper_bound(m_marks.begin(), m_marks.end(), charPos,
                                 [](qsizetype p, const Mark& m) { return p < m.chars; });
    --mark;  // the first mark is (0, 0)
    const auto* b = reinterpret_cast<const quint8*>(m_bytes.constData());
    const qsizetype n = m_bytes.size();
    qsizetype i = mark->bytes;
    for (qsizetype chars = mark->chars; chars < charPos; ++chars) {
        while (i < n && (b[i] == 0 || (b[i] >= 0x80 && (i + 1 >= n || b[i + 1] < 0x40))))
            ++i;
        if (i >= n)
            break;
        i += b[i] >= 0x80 ? 2 : 1;
    }
    return i;
}

void StoreText::splice(qsizetype position, qsizetype removed, const QString& insertedText)
{
    const QByteArray encoded = EncodeWireText(insertedText);
    const QString inserted = DecodeGbk(encoded);  // what the file will give back
    const qsizetype removedEnd = position + removed;
    const qsizetype firstByte = byteOffset(position);
    const qsizetype lastByte = byteOffset(removedEnd);
    const qsizetype delta = inserted.size() - removed;
    const qsizetype byteDelta = encoded.size() - (lastByte - firstByte);

    // A "<" before the splice whose next ">" lies inside or after it may now
    // have another name: the index is redone from the last ">" before the
    // splice (no further back than the longest name).
    qsizetype redoFrom = std::max<qsizetype>(0, position - kMaxIndexedName - 1);
    for (qsizetype i = position - 1; i >= redoFrom; --i) {
        if (m_text.at(i) == QLatin1Char('>')) {
            redoFrom = i + 1;
            break;
        }
    }
    if (m_indexed && m_text.size() + delta > kMaxIndexedText) {
        m_indexed = false;  // too long for the index from now on
        m_tags.clear();
        m_indexNameChars = 0;
        m_indexPositions = 0;
    }
    if (m_indexed) {
        // Names left without positions are removed only after the walk:
        // erasing from a QHash while iterating may move an entry already
        // visited (one that wrapped round to the table's start) into the
        // erased slot, and its positions would be shifted twice.
        QStringList emptied;
        for (auto it = m_tags.begin(); it != m_tags.end(); ++it) {
            Positions& at = it.value();
            if (at.isEmpty() || at.back() < redoFrom)
                continue;
            const auto first = std::lower_bound(at.begin(), at.end(), redoFrom);
            const auto last = std::lower_bound(first, at.end(), removedEnd);
            for (auto p = last; p != at.end(); ++p)
                *p = quint32(*p + delta);
            m_indexPositions -= last - first;
            at.erase(first, last);
            if (at.isEmpty())
                emptied.append(it.key());
        }
        for (const QString& name : std::as_const(emptied)) {
            m_tags.remove(name);
            m_indexNameChars -= name.size();
        }
    }

    // Marks inside the removed text are gone, those after it move; one more
    // stands right after the inserted text.
    if (!m_marks.empty()) {
        const auto first = std::upper_bound(m_marks.begin(), m_marks.end(), position,
                                            [](qsizetype p, const Mark& m) { return p < m.chars; });
        const auto last = std::lower_bound(first, m_marks.end(), removedEnd,
                                           [](const Mark& m, qsizetype p) { return m.chars < p; });
        for (auto m = last; m != m_marks.end(); ++m) {
            m->chars += delta;
            m->bytes += byteDelta;
        }
        const auto at = m_marks.erase(first, last);
        const qsizetype afterChars = position + inserted.size();
        if ((at == m_marks.end() || at->chars != afterChars) && afterChars != position)
            m_marks.insert(at, {afterChars, firstByte + encoded.size()});
    }

    SpliceBuffer(m_bytes, firstByte, lastByte - firstByte, encoded.constData(), encoded.size());
    SpliceBuffer(m_text, position, removed, inserted.constData(), inserted.size());

    if (m_indexed)
        indexTagsIn(redoFrom, position + inserted.size());
}

std::vector<std::pair<QString, qsizetype>> StoreText::indexedTags() const
{
    if (!m_indexed)
        buildIndex();
    QStringList names = m_tags.keys();
    std::sort(names.begin(), names.end());
    std::vector<std::pair<QString, qsizetype>> all;
    for (const QString& name : names) {
        for (const qsizetype p : m_tags.value(name))  // as stored: their order matters
            all.emplace_back(name, p);
    }
    return all;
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
    if (!tagForm || m_text.size() > kMaxIndexedText) {
        return QStringView(m_text).left(end).indexOf(needle, from);
    }
    if (!m_indexed)
        buildIndex();
    const auto it = m_tags.constFind(needle.mid(1, len - 2).toString());
    if (it == m_tags.cend())
        return -1;
    const Positions& at = *it;
    const auto pos = std::lower_bound(at.cbegin(), at.cend(), from);
    if (pos == at.cend() || *pos + len > end)
        return -1;
    return *pos;
}

}  // namespace tavo
