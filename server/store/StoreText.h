// The whole text of a database file as the read cache holds it: the file's
// GBK bytes, their text, and an index of tag positions so that a lookup of
// one record does not scan the file.
//
// indexOf() and find() give exactly what QString::indexOf gives, for any
// needle. Needles of the form "<" + name + ">" (a name without ">" and of at
// most kMaxIndexedName characters, which covers "</name>" too) are answered
// from what the text knows of its tags, anything else by a plain scan:
// - the tag index covers ranges of the text, never more than was asked for:
//   a lookup confined to a range that ends before the end of the text (the
//   records of one item, between its tags) indexes that range once, so the
//   first record read by name in a month indexes the item it reads, not the
//   month (for texts of up to 4 G characters; longer ones are scanned);
// - a lookup that runs to the end of the text (an item's tags) is answered
//   from the ranges indexed and by scans of the rest, and its answer is
//   remembered for that tag;
// - find() never indexes: a lookup or two that do not pay for an index (an
//   item read whole, a search's item bounds) scan what is not indexed yet.
//
// A record write changes the text by one splice (splice()): the record's
// bytes replace the old ones, the text takes those bytes decoded back, and
// the index and the remembered answers are shifted and redone around the
// splice, so that a write costs the record and not the file, and the read
// after it needs no new index.
#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringView>
#include <QVarLengthArray>

#include <memory>
#include <utility>
#include <vector>

namespace tavo {

class StoreText {
public:
    static constexpr qsizetype kMaxIndexedName = 255;

    // A text without bytes of its own: its bytes are its GBK encoding.
    explicit StoreText(QString text);
    // The text of a file's bytes (decoded here).
    explicit StoreText(QByteArray bytes);
    StoreText(const StoreText&) = delete;
    StoreText& operator=(const StoreText&) = delete;

    // A copy to edit while others still hold this one.
    std::unique_ptr<StoreText> clone() const;

    const QString& text() const { return m_text; }
    // The bytes the file holds; decoding them gives text().
    const QByteArray& bytes() const { return m_bytes; }
    qsizetype size() const { return m_text.size(); }

    // First occurrence of the needle at or after `from`, or -1.
    qsizetype indexOf(QStringView needle, qsizetype from = 0) const;
    // The same, but only occurrences that end at or before `end`; a lookup
    // of a tag confined to a range ending before the end of the text indexes
    // that range.
    qsizetype indexOf(QStringView needle, qsizetype from, qsizetype end) const;

    // The same answers without indexing anything: the index where it is
    // built, else a scan.
    qsizetype find(QStringView needle, qsizetype from, qsizetype end = -1) const;

    // Where the bytes of the character at charPos begin (past any bytes
    // the decoder skipped before it); size() gives the end of the last
    // character. 0 <= charPos <= size().
    qsizetype byteOffset(qsizetype charPos) const;

    // Replaces `removed` characters at `position` by `inserted`: the bytes
    // take its GBK encoding, the text that encoding decoded back ("?" where
    // GBK lacks a character), the index and the remembered answers are
    // updated in place.
    void splice(qsizetype position, qsizetype removed, const QString& inserted);

    // Whether the text holds a reply's frame mark (HoldsFrameMark), looked
    // at once and kept through splices; a reply taken from a text that holds
    // none needs no look of its own.
    bool holdsFrameMark() const;
    // Whether the text of a file's bytes, decoded as a file is read, holds a
    // frame mark; looked at a part at a time, so a large file is never held
    // twice over as text.
    static bool BytesHoldFrameMark(QByteArrayView bytes);

    // Indexes every range of the text not indexed yet.
    void indexAll() const;
    // The ranges of the text whose tags are indexed, [first, second), in
    // order and apart.
    std::vector<std::pair<qsizetype, qsizetype>> indexedRanges() const;
    // Every tag of the text as (name between "<" and ">", position of "<"),
    // by name, each name's positions in the order the index keeps them (which
    // must be ascending); indexes the whole text first (indexAll). For checks
    // that an edited index equals one built afresh.
    std::vector<std::pair<QString, qsizetype>> indexedTags() const;

    // Ranges indexed in this process, and their characters (a read after a
    // write must not add one; a read by name indexes its item only).
    static qint64 indexBuilds();
    static qint64 indexedChars();

    // About the memory the text takes: its bytes and characters, and the tag
    // index and byte marks once built. The read cache keeps its texts within
    // a budget of it.
    qint64 heldBytes() const;
    // The most a file of that many bytes takes once read, before its tag
    // index is built: its bytes and a character for each of them.
    static qint64 heldBytesBound(qint64 fileBytes);

private:
    // Positions of "<" of one name, ascending; most names (record keys)
    // occur once or twice, which needs no allocation of its own. 32 bits
    // keep the index small; a longer text is not indexed (kMaxIndexedText).
    using Positions = QVarLengthArray<quint32, 2>;
    static constexpr qsizetype kMaxIndexedText = 0xFFFFFFFF;
    // A character position and where its bytes begin.
    struct Mark {
        qsizetype chars;
        qsizetype bytes;
    };
    // One name of the index: its characters in m_names, its positions.
    struct Name {
        quint32 nameAt = 0;
        quint32 nameLength = 0;
        bool unsorted = false;  // positions appended out of order, to be sorted
        Positions positions;
    };
    // A slot of the open-addressed table of names: the name's hash and its
    // entry in m_entries (kNoEntry: unused).
    struct Slot {
        quint32 hash = 0;
        quint32 entry = 0;
    };
    static constexpr quint32 kNoEntry = 0xFFFFFFFF;
    // A range [begin, end): every "<" in it is indexed (its name may end
    // beyond it).
    struct Range {
        qsizetype begin;
        qsizetype end;
    };
    // A remembered answer of a lookup to the end of the text: no occurrence
    // of the needle begins in [from, at), and one begins at `at` (-1: none
    // from `from` on).
    struct Answer {
        QString needle;
        qsizetype from;
        qsizetype at;
    };
    static constexpr int kMostAnswers = 64;

    static bool IsTagNeedle(QStringView needle);
    qsizetype lookup(QStringView needle, qsizetype from, qsizetype end, bool mayIndex) const;
    // The first occurrence beginning in [from, candidatesEnd), from the
    // index where it covers them and by scans elsewhere.
    qsizetype search(QStringView needle, qsizetype from, qsizetype candidatesEnd) const;
    qsizetype scan(QStringView needle, qsizetype from, qsizetype candidatesEnd) const;
    const Positions* positionsOf(QStringView name) const;
    const Answer* answerFor(QStringView needle, qsizetype from) const;
    void remember(QStringView needle, qsizetype from, qsizetype at) const;
    void updateAnswers(qsizetype position, qsizetype removed, qsizetype insertedSize);

    // Indexes the parts of [from, to) not indexed yet.
    void indexRange(qsizetype from, qsizetype to) const;
    void clearIndex() const;
    quint32 nameFor(QStringView name) const;  // its entry, added when new
    void growTable(size_t size) const;  // a power of two
    // Records every "<" in [from, to) (the ">" may lie beyond `to`); appended
    // out of order when `inOrder` is false, then sorted by sortPositions().
    void indexTagsIn(qsizetype from, qsizetype to, bool inOrder) const;
    void sortPositions() const;
    void buildMarks() const;

    QString m_text;
    QByteArray m_bytes;

    // The tag index: its ranges, its names and their positions.
    mutable std::vector<Range> m_ranges;
    mutable std::vector<Name> m_entries;
    mutable std::vector<Slot> m_slots;  // a power of two, at most half used
    mutable QString m_names;
    mutable std::vector<quint32> m_unsorted;  // entries appended to out of order
    mutable qint64 m_indexPositions = 0;
    mutable std::vector<Answer> m_answers;

    // Whether the text holds a frame mark: -1 not looked at yet.
    mutable int m_frameMark = -1;
    // Every kMarkSpacing characters or so, where the bytes of a character
    // begin: byteOffset() walks the bytes from the nearest mark before.
    mutable std::vector<Mark> m_marks;
};

}  // namespace tavo
