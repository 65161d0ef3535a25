#include "server/store/StoreText.h"

#include "shared/text/TextUtil.h"
#include "shared/text/WireCodec.h"

#include <algorithm>
#include <atomic>
#include <cstring>

namespace tavo {

namespace {

// How far apart the byte marks stand: a byte offset costs a walk of at most
// about this many characters (plus one spliced record).
constexpr qsizetype kMarkSpacing = 4096;

// The table of names starts with this many slots (a power of two).
constexpr size_t kFirstSlots = 64;

std::atomic<qint64> g_indexBuilds{0};
std::atomic<qint64> g_indexedChars{0};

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

// FNV-1a over the characters, its bits mixed at the end for the table's
// low bits: names are short, and most are looked up while indexing.
quint32 HashOf(QStringView name)
{
    quint32 h = 2166136261u;
    for (const QChar c : name)
        h = (h ^ c.unicode()) * 16777619u;
    h ^= h >> 15;
    h *= 0x2C1B3C6Du;
    h ^= h >> 12;
    return h;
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
    copy->m_ranges = m_ranges;
    copy->m_entries = m_entries;
    copy->m_slots = m_slots;
    copy->m_names = m_names;
    copy->m_unsorted = m_unsorted;
    copy->m_indexPositions = m_indexPositions;
    copy->m_answers = m_answers;
    copy->m_frameMark = m_frameMark;
    copy->m_marks = m_marks;
    return copy;
}

qint64 StoreText::indexBuilds() { return g_indexBuilds.load(); }
qint64 StoreText::indexedChars() { return g_indexedChars.load(); }

qint64 StoreText::heldBytes() const
{
    // Sizes, not capacities, for the text: the room behind a large text is
    // only reserved (it takes memory as writes fill it), and the decoder
    // reserves a character for every byte.
    qint64 held = qint64(sizeof(StoreText)) + m_bytes.size() + m_text.size() * qint64(sizeof(QChar)) +
                  qint64(m_marks.size() * sizeof(Mark));
    // The index: its table, its names (their positions beyond the two kept
    // inline counted at four bytes each) and their characters.
    held += qint64(m_slots.size() * sizeof(Slot)) + qint64(m_entries.capacity() * sizeof(Name)) +
            m_names.size() * qint64(sizeof(QChar)) + m_indexPositions * qint64(sizeof(quint32)) +
            qint64(m_ranges.capacity() * sizeof(Range));
    for (const Answer& a : m_answers)
        held += qint64(sizeof(Answer)) + a.needle.size() * qint64(sizeof(QChar));
    return held;
}

qint64 StoreText::heldBytesBound(qint64 fileBytes)
{
    const qint64 marks = fileBytes / kMarkSpacing + 2;
    return qint64(sizeof(StoreText)) + fileBytes + fileBytes * qint64(sizeof(QChar)) + marks * qint64(sizeof(Mark));
}

// ---------------------------------------------------------------- frame marks

bool StoreText::holdsFrameMark() const
{
    if (m_frameMark < 0)
        m_frameMark = HoldsFrameMark(m_text) ? 1 : 0;
    return m_frameMark == 1;
}

bool StoreText::BytesHoldFrameMark(QByteArrayView bytes)
{
    constexpr qsizetype kPart = qsizetype(1) << 20;
    // What a mark may reach back into the part before: the longest mark less
    // one character.
    constexpr qsizetype kKeep = 7;
    WireDecoder decoder;  // the lead byte of a pair cut between two parts waits
    QString text;
    for (qsizetype at = 0; at < bytes.size(); at += kPart) {
        text = text.right(kKeep);
        decoder.decodeInto(text, bytes.sliced(at, std::min(kPart, bytes.size() - at)));
        if (HoldsFrameMark(text))
            return true;
    }
    return false;
}

// ---------------------------------------------------------------- the table of names

quint32 StoreText::nameFor(QStringView name) const
{
    if (m_slots.empty())
        m_slots.assign(kFirstSlots, Slot{0, kNoEntry});
    const quint32 hash = HashOf(name);
    const size_t mask = m_slots.size() - 1;
    for (size_t i = hash & mask;; i = (i + 1) & mask) {
        Slot& slot = m_slots[i];
        if (slot.entry == kNoEntry) {
            if ((m_entries.size() + 1) * 2 > m_slots.size()) {
                growTable(m_slots.size() * 2);
                return nameFor(name);
            }
            slot.hash = hash;
            slot.entry = quint32(m_entries.size());
            Name entry;
            entry.nameAt = quint32(m_names.size());
            entry.nameLength = quint32(name.size());
            m_names.append(name);
            m_entries.push_back(std::move(entry));
            return slot.entry;
        }
        if (slot.hash == hash) {
            const Name& entry = m_entries[slot.entry];
            if (entry.nameLength == quint32(name.size()) &&
                QStringView(m_names).mid(entry.nameAt, entry.nameLength) == name)
                return slot.entry;
        }
    }
}

void StoreText::growTable(size_t size) const
{
    std::vector<Slot> table(size, Slot{0, kNoEntry});
    const size_t mask = table.size() - 1;
    for (const Slot& old : m_slots) {
        if (old.entry == kNoEntry)
            continue;
        size_t i = old.hash & mask;
        while (table[i].entry != kNoEntry)
            i = (i + 1) & mask;
        table[i] = old;
    }
    m_slots.swap(table);
}

const StoreText::Positions* StoreText::positionsOf(QStringView name) const
{
    if (m_slots.empty())
        return nullptr;
    const quint32 hash = HashOf(name);
    const size_t mask = m_slots.size() - 1;
    for (size_t i = hash & mask;; i = (i + 1) & mask) {
        const Slot& slot = m_slots[i];
        if (slot.entry == kNoEntry)
            return nullptr;
        if (slot.hash == hash) {
            const Name& entry = m_entries[slot.entry];
            if (entry.nameLength == quint32(name.size()) &&
                QStringView(m_names).mid(entry.nameAt, entry.nameLength) == name)
                return &entry.positions;
        }
    }
}

void StoreText::clearIndex() const
{
    m_ranges.clear();
    m_entries.clear();
    m_slots.clear();
    m_names.clear();
    m_unsorted.clear();
    m_indexPositions = 0;
}

// ---------------------------------------------------------------- indexing

void StoreText::indexTagsIn(qsizetype from, qsizetype to, bool inOrder) const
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
                break;  // past the range: this one is indexed with its own range, or not at all
        } else if (c == u'>') {
            for (const qsizetype p : open) {
                if (i - p - 1 > kMaxIndexedName)
                    continue;
                const quint32 entry = nameFor(QStringView(data + p + 1, i - p - 1));
                Name& name = m_entries[entry];
                Positions& at = name.positions;
                ++m_indexPositions;
                if (at.isEmpty() || at.back() < p) {
                    at.append(quint32(p));
                } else if (inOrder) {  // re-indexing a splice: among later positions of the name
                    at.insert(std::lower_bound(at.begin(), at.end(), quint32(p)), quint32(p));
                } else {  // a range before others already indexed: sorted once at the end
                    at.append(quint32(p));
                    if (!name.unsorted) {
                        name.unsorted = true;
                        m_unsorted.push_back(entry);
                    }
                }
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

void StoreText::sortPositions() const
{
    for (const quint32 entry : m_unsorted) {
        Name& name = m_entries[entry];
        std::sort(name.positions.begin(), name.positions.end());
        name.unsorted = false;
    }
    m_unsorted.clear();
}

void StoreText::indexRange(qsizetype from, qsizetype to) const
{
    from = std::max<qsizetype>(from, 0);
    to = std::min(to, m_text.size());
    if (from >= to || m_text.size() > kMaxIndexedText)
        return;
    // The parts of [from, to) no range covers yet.
    std::vector<Range> gaps;
    qsizetype pos = from;
    for (const Range& r : m_ranges) {
        if (r.end <= pos)
            continue;
        if (r.begin >= to)
            break;
        if (r.begin > pos)
            gaps.push_back({pos, r.begin});
        pos = std::max(pos, r.end);
        if (pos >= to)
            break;
    }
    if (pos < to)
        gaps.push_back({pos, to});
    if (gaps.empty())
        return;
    // Room for the names the ranges will bring (a record key and its
    // closing tag about every 80 characters), so the table is not rebuilt
    // and the names not moved again and again while they come.
    qsizetype chars = 0;
    for (const Range& gap : gaps)
        chars += gap.end - gap.begin;
    const size_t names = m_entries.size() + size_t(chars / 80);
    m_entries.reserve(names);
    size_t wanted = std::max(m_slots.size(), kFirstSlots);
    while (names * 2 > wanted)
        wanted *= 2;
    if (wanted != m_slots.size())
        growTable(wanted);
    for (const Range& gap : gaps) {
        indexTagsIn(gap.begin, gap.end, false);
        g_indexedChars += gap.end - gap.begin;
    }
    sortPositions();
    // A text of few tags (long values) leaves most of the room unused.
    if (m_entries.capacity() > 2 * m_entries.size() + 1024)
        m_entries.shrink_to_fit();
    ++g_indexBuilds;

    m_ranges.push_back({from, to});
    std::sort(m_ranges.begin(), m_ranges.end(), [](const Range& a, const Range& b) { return a.begin < b.begin; });
    std::vector<Range> merged;
    for (const Range& r : m_ranges) {
        if (!merged.empty() && r.begin <= merged.back().end)
            merged.back().end = std::max(merged.back().end, r.end);
        else
            merged.push_back(r);
    }
    m_ranges.swap(merged);
}

void StoreText::indexAll() const
{
    indexRange(0, m_text.size());
}

std::vector<std::pair<qsizetype, qsizetype>> StoreText::indexedRanges() const
{
    std::vector<std::pair<qsizetype, qsizetype>> ranges;
    for (const Range& r : m_ranges)
        ranges.emplace_back(r.begin, r.end);
    return ranges;
}

std::vector<std::pair<QString, qsizetype>> StoreText::indexedTags() const
{
    indexAll();
    std::vector<std::pair<QString, qsizetype>> all;
    for (const Name& name : m_entries) {
        const QString text = m_names.mid(name.nameAt, name.nameLength);
        for (const quint32 p : name.positions)  // as stored: their order matters
            all.emplace_back(text, qsizetype(p));
    }
    std::stable_sort(all.begin(), all.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    return all;
}

// ---------------------------------------------------------------- lookups

bool StoreText::IsTagNeedle(QStringView needle)
{
    const qsizetype len = needle.size();
    return len >= 2 && needle.front() == u'<' && needle.back() == u'>' && len - 2 <= kMaxIndexedName &&
           !needle.mid(1, len - 2).contains(u'>');
}

qsizetype StoreText::scan(QStringView needle, qsizetype from, qsizetype candidatesEnd) const
{
    const qsizetype end = std::min(m_text.size(), candidatesEnd + needle.size() - 1);
    return QStringView(m_text).left(end).indexOf(needle, from);
}

qsizetype StoreText::search(QStringView needle, qsizetype from, qsizetype candidatesEnd) const
{
    const QStringView name = needle.mid(1, needle.size() - 2);
    const Positions* at = nullptr;
    bool looked = false;
    qsizetype pos = from;
    auto r = std::upper_bound(m_ranges.begin(), m_ranges.end(), pos,
                              [](qsizetype p, const Range& range) { return p < range.end; });
    for (; r != m_ranges.end() && pos < candidatesEnd; ++r) {
        if (r->begin >= candidatesEnd)
            break;
        if (pos < r->begin) {
            const qsizetype hit = scan(needle, pos, r->begin);
            if (hit >= 0)
                return hit;
            pos = r->begin;
        }
        if (!looked) {
            at = positionsOf(name);
            looked = true;
        }
        if (at) {  // a name the index lacks begins nowhere in its ranges
            const auto hit = std::lower_bound(at->cbegin(), at->cend(), quint32(pos));
            if (hit != at->cend() && qsizetype(*hit) < std::min(r->end, candidatesEnd))
                return *hit;
        }
        pos = r->end;
    }
    return pos < candidatesEnd ? scan(needle, pos, candidatesEnd) : -1;
}

const StoreText::Answer* StoreText::answerFor(QStringView needle, qsizetype from) const
{
    for (const Answer& a : m_answers) {
        if (a.from <= from && (a.at < 0 || from <= a.at) && a.needle == needle)
            return &a;
    }
    return nullptr;
}

void StoreText::remember(QStringView needle, qsizetype from, qsizetype at) const
{
    if (m_answers.size() >= size_t(kMostAnswers))
        m_answers.erase(m_answers.begin());  // the one remembered first
    m_answers.push_back({needle.toString(), from, at});
}

qsizetype StoreText::lookup(QStringView needle, qsizetype from, qsizetype end, bool mayIndex) const
{
    const qsizetype n = m_text.size();
    from = std::max<qsizetype>(from, 0);
    end = std::min(end, n);
    const qsizetype len = needle.size();
    if (from + len > end)
        return -1;
    if (!IsTagNeedle(needle) || n > kMaxIndexedText)
        return QStringView(m_text).left(end).indexOf(needle, from);
    if (const Answer* a = answerFor(needle, from))
        return a->at >= 0 && a->at + len <= end ? a->at : -1;
    // A lookup confined to a range (the records of an item) indexes it.
    if (mayIndex && end < n)
        indexRange(from, end);
    const qsizetype at = search(needle, from, end - len + 1);
    if (end == n)
        remember(needle, from, at);
    return at;
}

qsizetype StoreText::indexOf(QStringView needle, qsizetype from) const
{
    return lookup(needle, from, m_text.size(), true);
}

qsizetype StoreText::indexOf(QStringView needle, qsizetype from, qsizetype end) const
{
    return lookup(needle, from, end, true);
}

qsizetype StoreText::find(QStringView needle, qsizetype from, qsizetype end) const
{
    return lookup(needle, from, end < 0 ? m_text.size() : end, false);
}

// ---------------------------------------------------------------- byte offsets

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

// ---------------------------------------------------------------- splices

void StoreText::updateAnswers(qsizetype position, qsizetype removed, qsizetype insertedSize)
{
    // Called on the new text. An occurrence that begins before the splice
    // and ends at or before it stays; one that begins after the removed text
    // moves with it; the others are looked for again, in the spliced text
    // and a needle's length around it.
    const qsizetype delta = insertedSize - removed;
    std::vector<Answer> kept;
    kept.reserve(m_answers.size());
    for (Answer& a : m_answers) {
        const qsizetype len = a.needle.size();
        if (a.at >= 0 && a.at + len <= position) {
            kept.push_back(std::move(a));
            continue;
        }
        if (a.from >= position + removed) {
            a.from += delta;
            if (a.at >= 0)
                a.at += delta;
            kept.push_back(std::move(a));
            continue;
        }
        const qsizetype from = std::min(a.from, position);
        const qsizetype hit = scan(a.needle, std::max(from, position - len + 1), position + insertedSize);
        if (hit >= 0) {
            a.at = hit;
        } else if (a.at >= position + removed) {
            a.at += delta;
        } else if (a.at >= 0) {
            continue;  // the occurrence was in the text replaced: unknown now
        }
        a.from = from;
        kept.push_back(std::move(a));
    }
    m_answers.swap(kept);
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
    const qsizetype insertedEnd = position + inserted.size();

    // A text without a frame mark keeps none unless the splice adds one.
    if (m_frameMark == 0 && SpliceAddsFrameMark(m_text, position, removed, inserted))
        m_frameMark = 1;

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
    if (!m_ranges.empty() && m_text.size() + delta > kMaxIndexedText)
        clearIndex();  // too long for the index from now on
    if (!m_ranges.empty()) {
        for (Name& name : m_entries) {
            Positions& at = name.positions;
            if (at.isEmpty() || at.back() < redoFrom)
                continue;
            const auto first = std::lower_bound(at.begin(), at.end(), quint32(redoFrom));
            const auto last = std::lower_bound(first, at.end(), quint32(removedEnd));
            for (auto p = last; p != at.end(); ++p)
                *p = quint32(*p + delta);
            m_indexPositions -= last - first;
            at.erase(first, last);
        }
        // Ranges after the splice move; a range that reaches the splice
        // covers the text inserted as well.
        for (Range& r : m_ranges) {
            if (r.end < position)
                continue;
            if (r.begin > removedEnd) {
                r.begin += delta;
                r.end += delta;
                continue;
            }
            r.begin = std::min(r.begin, position);
            r.end = std::max(r.end >= removedEnd ? r.end + delta : insertedEnd, insertedEnd);
        }
        std::vector<Range> merged;
        for (const Range& r : m_ranges) {
            if (r.begin >= r.end)
                continue;  // it lay inside the text removed, and nothing came in its place
            if (!merged.empty() && r.begin <= merged.back().end)
                merged.back().end = std::max(merged.back().end, r.end);
            else
                merged.push_back(r);
        }
        m_ranges.swap(merged);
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
        if ((at == m_marks.end() || at->chars != insertedEnd) && insertedEnd != position)
            m_marks.insert(at, {insertedEnd, firstByte + encoded.size()});
    }

    SpliceBuffer(m_bytes, firstByte, lastByte - firstByte, encoded.constData(), encoded.size());
    SpliceBuffer(m_text, position, removed, inserted.constData(), inserted.size());

    // The tags of [redoFrom, insertedEnd) inside the ranges are indexed anew.
    for (const Range& r : m_ranges) {
        const qsizetype from = std::max(r.begin, redoFrom);
        const qsizetype to = std::min(r.end, insertedEnd);
        if (from < to)
            indexTagsIn(from, to, true);
    }
    if (m_text.size() > kMaxIndexedText)
        m_answers.clear();
    else
        updateAnswers(position, removed, inserted.size());
}

}  // namespace tavo
