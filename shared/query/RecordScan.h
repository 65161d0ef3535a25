// The record scan behind 字段查找 and 查找记录: walks the records of one item of
// a database file's text, lists the keys of those that pass a test and closes
// with the message that tells how the scan ended.
//
// Everything here is pure: the command handler checks that the database exists,
// takes the file text from the store and sends what the sink receives and what
// the scan returns. The list reaches the sink in pieces (whenever the unsent
// part exceeds kListPieceLength characters, and once at the end); joined they
// are "<记录清单>" CRLF, one key per line, "</记录清单>" CRLF.
#pragma once

#include "shared/query/KeySets.h"
#include "shared/query/QueryConditions.h"

#include <QString>
#include <QStringList>
#include <QStringView>

#include <functional>

namespace tavo {

using PieceSink = std::function<void(const QString& piece)>;

inline constexpr qsizetype kListPieceLength = 16384;

// The part of the file text holding an item's records: after the first "<item>"
// up to the first "</item>" behind it (or the end of the text when it has none).
// An empty item name ranges over the whole text. A store that indexes its items
// may build the range itself.
struct ItemRange {
    bool found = false;
    qsizetype begin = 0;
    qsizetype end = 0;
};
ItemRange FindItemRange(const QString& fileText, const QString& item);

// The test applied to each record the scan meets.
class RecordTest {
public:
    virtual ~RecordTest() = default;
    // key: the record's tag name; element: the whole element, "<key>value</key>".
    virtual bool test(const QString& key, QStringView element) = 0;
    // Keys listed after the matches, once the scan has walked every record.
    virtual QStringList winners() { return {}; }
};

// 字段查找: the condition rows in the server's mode, on the whole element.
class FieldQueryTest final : public RecordTest {
public:
    explicit FieldQueryTest(const QString& conditions);
    bool test(const QString& key, QStringView element) override;
    QStringList winners() override { return m_evaluator.takeWinners(); }

private:
    RecordEvaluator m_evaluator;
};

// 查找记录: the three word sets on the whole element.
class KeySetTest final : public RecordTest {
public:
    explicit KeySetTest(KeySets sets) : m_sets(std::move(sets)) {}
    bool test(const QString&, QStringView element) override { return m_sets.holds(element); }

private:
    KeySets m_sets;
};

// What the last scan step met; only the last one chooses the closing message.
enum class ScanStep {
    None,               // a record was read and tested, or nothing yet
    NoMoreTags,
    StrayClosingTag,    // skipped
    MissingClosingTag,  // the scan went on inside the element
};

struct ScanOutcome {
    bool itemMissing = false;
    ScanStep lastStep = ScanStep::None;
    QString lastTag;  // the name read in the last step ("/x" for a stray "</x>")
    qint32 count = 0;
};

ScanOutcome ScanRecords(const QString& text, const ItemRange& range, RecordTest& test, const PieceSink& sink);

// True when the scan ended in failure: the item is missing, or nothing was
// listed and the last step met a damaged element. Its closing message is then
// an error block.
bool ScanFailed(const ScanOutcome& outcome);

// The success or error block that follows the list.
QString ScanClosingMessage(const ScanOutcome& outcome);

// The engines on a file text: list to the sink, closing message returned.
QString RunFieldQueryOnText(const QString& fileText, const QString& item, const QString& conditions,
                            const PieceSink& sink);
QString FindRecordsInItemText(const QString& fileText, const QString& item, const QString& required,
                              const QString& optional, const QString& excluded, const PieceSink& sink);

// The engines' answer when the database name is empty or names no file.
QString DatabaseMissingBlock(const QString& database);

// What 字段查找 sends after the list: the engine's closing message, or its own
// error block in place of any error.
QString FieldQueryReplyClosing(const QString& engineResult);

}  // namespace tavo
