// The whole text of a database file as the read cache holds it: the file's
// GBK bytes, their text, and an index of tag positions so that a lookup of
// one record does not scan the file.
//
// indexOf() gives exactly what QString::indexOf gives, for any needle; needles
// of the form "<" + name + ">" (a name without ">" and of at most
// kMaxIndexedName characters, which covers "</name>" too) are answered from
// the index in logarithmic time, anything else by a plain scan. The index is
// built in one pass at the first such lookup (for texts of up to 4 G
// characters; longer ones are always scanned).
//
// A record write changes the text by one splice (splice()): the record's
// bytes replace the old ones, the text takes those bytes decoded back, and the
// index is shifted and re-indexed around the splice, so that a write costs the
// record and not the file, and the read after it needs no new index.
#pragma once

#include <QByteArray>
#include <QHash>
#include <QString>
#include <QStringList>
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
    // The same, but only occurrences that end at or before `end`.
    qsizetype indexOf(QStringView needle, qsizetype from, qsizetype end) const;

    // The same answers, but a plain scan while the index is not built yet:
    // for a lookup or two that do not pay for the index (the item operations,
    // which rewrite the whole text and drop it; an item's bounds).
    qsizetype find(QStringView needle, qsizetype from, qsizetype end = -1) const;

    // Where the bytes of the character at charPos begin (past any bytes
    // the decoder skipped before it); size() gives the end of the last
    // character. 0 <= charPos <= size().
    qsizetype byteOffset(qsizetype charPos) const;

    // Replaces `removed` characters at `position` by `inserted`: the bytes
    // take its GBK encoding, the text that encoding decoded back ("?" where
    // GBK lacks a character), the index (when built) is updated in place.
    void splice(qsizetype position, qsizetype removed, const QString& inserted);

    // Every indexed tag as (name between "<" and ">", position of "<"), by
    // name, each name's positions in the order the index keeps them (which
    // must be ascending); builds the index first. For checks that an edited
    // index equals one built afresh.
    std::vector<std::pair<QString, qsizetype>> indexedTags() const;

    // Whole-text index builds in this process (a read after a write must not
    // add one).
    static qint64 indexBuilds();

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

    void buildIndex() const;
    void indexTagsIn(qsizetype from, qsizetype to) const;
    void buildMarks() const;

    QString m_text;
    QByteArray m_bytes;
    mutable bool m_indexed = false;
    mutable QHash<QString, Positions> m_tags;  // name between "<" and ">" -> positions of "<"
    // What the index holds, for heldBytes(): the characters of its names and
    // its positions.
    mutable qint64 m_indexNameChars = 0;
    mutable qint64 m_indexPositions = 0;
    // Every kMarkSpacing characters or so, where the bytes of a character
    // begin: byteOffset() walks the bytes from the nearest mark before.
    mutable std::vector<Mark> m_marks;
};

}  // namespace tavo
