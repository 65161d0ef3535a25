// Records read by name from one item of a large file: the store indexes the
// tags of the item it reads, not the file, and every answer is the one the
// textual rules give (the first "<item>" of the file, its first "</item>"
// after it, the first "<key>" inside them, its first "</key>" before the
// item's end), as a whole-file index gave it. Writes spliced into an indexed
// item and into another one keep the ranges indexed and the answers right.
#include "tests/server/store/StoreTestUtil.h"

#include <QRandomGenerator>

namespace tavo::testing {
namespace {

const QString kDb = QStringLiteral("month.rvl");
const QString kCrLf = QStringLiteral("\r\n");

QString Element(const QString& key, const QString& value)
{
    return QLatin1Char('<') + key + QLatin1Char('>') + value + QStringLiteral("</") + key + QLatin1Char('>');
}

// What 读取记录 of a record gives by the textual rules, on the plain text.
StoreResult<QString> Textual(const QString& text, const QString& item, const QString& key)
{
    // No item: the first element of the key anywhere in the file.
    const qsizetype io = item.isEmpty() ? 0 : text.indexOf(QLatin1Char('<') + item + QLatin1Char('>'));
    const qsizetype ic = item.isEmpty() ? text.size()
                         : io < 0      ? -1
                                       : text.indexOf(QStringLiteral("</") + item + QLatin1Char('>'), io);
    if (ic < 0)
        return {StoreError::NotFound};
    const QStringView inside = QStringView(text).left(ic);
    const qsizetype open = inside.indexOf(QString(QLatin1Char('<') + key + QLatin1Char('>')), io);
    const QString close = QStringLiteral("</") + key + QLatin1Char('>');
    const qsizetype closeAt = open < 0 ? -1 : inside.indexOf(close, open);
    if (closeAt < 0)
        return {StoreError::NotFound};
    return {StoreError::None, text.mid(open, closeAt + close.size() - open)};
}

class StoreItemIndexTest : public StoreTest {
protected:
    // Three items like a month's: a large one of clock-ins, a smaller one of
    // clock-outs and a small one of absences. The key "共用" stands in the
    // first two with different values; a value of the first holds the tags
    // "<缺勤>" and "<X1>" (the textual rules find the absence item's tag
    // there first); "<断开>" opens in the second item and closes past its
    // end; the records sit right after the item's tag and right before its
    // closing tag.
    void SetUp() override
    {
        StoreTest::SetUp();
        QString text = QStringLiteral("<库说明>\r\n<创建人>考勤</创建人>\r\n</库说明>\r\n<上班>\r\n");
        for (int i = 0; i < kLarge; ++i)
            text += Element(In(i), QStringLiteral("<编号>%1</编号><迟到>否</迟到>").arg(i)) + kCrLf;
        text += Element(QStringLiteral("共用"), QStringLiteral("上班的")) + kCrLf;
        text += Element(QStringLiteral("夹带"), QStringLiteral("<缺勤><X1>藏</X1>")) + kCrLf;
        text += QStringLiteral("</上班>\r\n<下班>\r\n");
        m_large = text.size();
        for (int i = 0; i < kSmall; ++i)
            text += Element(Out(i), QStringLiteral("<编号>%1</编号>").arg(i)) + kCrLf;
        text += Element(QStringLiteral("共用"), QStringLiteral("下班的")) + kCrLf;
        text += QStringLiteral("<断开>开了\r\n</下班>\r\n<缺勤>\r\n");
        text += Element(QStringLiteral("X1"), QStringLiteral("病假")) + QStringLiteral("</断开>\r\n</缺勤>\r\n");
        writeFile(kDb, text);
    }

    static QString In(int i) { return QStringLiteral("I%1").arg(i, 5, 10, QLatin1Char('0')); }
    static QString Out(int i) { return QStringLiteral("O%1").arg(i, 4, 10, QLatin1Char('0')); }

    // Every read of the list against the textual rules on the file as it is.
    ::testing::AssertionResult ReadsAsTheText(const QList<std::pair<QString, QString>>& reads)
    {
        const QString now = text(kDb);
        for (const auto& [item, key] : reads) {
            const StoreResult<QString> read = store().ReadRecordInFile(kDb, item, key);
            const StoreResult<QString> expected = Textual(now, item, key);
            if (read.error != expected.error || read.data != expected.data)
                return ::testing::AssertionFailure() << item.toStdString() << "/" << key.toStdString() << " read "
                                                     << NameOf(read.error) << " " << read.data.toStdString();
        }
        return ::testing::AssertionSuccess();
    }

    static constexpr int kLarge = 4000;
    static constexpr int kSmall = 300;
    qsizetype m_large = 0;  // where the large item ends
};

TEST_F(StoreItemIndexTest, AReadByNameIndexesTheItemItReadsAndGivesWhatTheTextualRulesGive)
{
    const qint64 indexed = StoreText::indexedChars();
    ASSERT_TRUE(ReadsAsTheText({{QStringLiteral("下班"), Out(0)}, {QStringLiteral("下班"), Out(kSmall - 1)}}));
    const qsizetype file = text(kDb).size();
    // The small item's records: at most that item indexed, never the file.
    EXPECT_GT(StoreText::indexedChars() - indexed, 0);
    EXPECT_LT(StoreText::indexedChars() - indexed, file - m_large);

    QList<std::pair<QString, QString>> reads;
    for (int i = 0; i < kSmall; i += 7)
        reads.append({QStringLiteral("下班"), Out(i)});
    for (int i = 0; i < kLarge; i += 97)
        reads.append({QStringLiteral("上班"), In(i)});
    reads.append({{QStringLiteral("上班"), In(kLarge - 1)},
                  // A key of both items: each item's own.
                  {QStringLiteral("上班"), QStringLiteral("共用")},
                  {QStringLiteral("下班"), QStringLiteral("共用")},
                  {QString(), QStringLiteral("共用")},
                  // Only in another item.
                  {QStringLiteral("上班"), Out(3)},
                  {QStringLiteral("下班"), In(3)},
                  // Opened in the item, closed past its end.
                  {QStringLiteral("下班"), QStringLiteral("断开")},
                  // The absence item's tag stands first in a value of the
                  // clock-ins: the item read is the text from there.
                  {QStringLiteral("缺勤"), QStringLiteral("X1")},
                  {QStringLiteral("缺勤"), QStringLiteral("夹带")},
                  {QStringLiteral("无此项"), In(1)}});
    ASSERT_TRUE(ReadsAsTheText(reads));
    // The two items read, not the text before or after them.
    EXPECT_LT(StoreText::indexedChars() - indexed, file);
    const auto held = store().ReadTextCached(kDb);
    const qsizetype items = held->text().indexOf(QStringLiteral("<上班>"));
    for (const auto& [from, to] : held->indexedRanges())
        EXPECT_GE(from, items) << "the description before the items was indexed";
}

TEST_F(StoreItemIndexTest, WritesIntoAnIndexedItemAndIntoAnotherKeepEveryAnswer)
{
    ASSERT_TRUE(ReadsAsTheText({{QStringLiteral("上班"), In(10)}}));  // the large item indexed
    const qint64 builds = StoreText::indexBuilds();
    const QString in = QStringLiteral("上班");
    const QString out = QStringLiteral("下班");
    // Into the indexed item: a value replaced, a record added, one deleted,
    // the key both items hold changed in one of them.
    EXPECT_TRUE(Wrote(store().SetRecordInFile(kDb, in, In(10), QStringLiteral("<编号>十</编号>")), RecordOutcome::Replaced));
    EXPECT_TRUE(Wrote(store().SetRecordInFile(kDb, in, QStringLiteral("新来"), QStringLiteral("<编号>新</编号>")),
                      RecordOutcome::Created));
    EXPECT_TRUE(Wrote(store().DeleteRecordInFile(kDb, in, In(kLarge - 1)), RecordOutcome::Deleted));
    EXPECT_TRUE(Wrote(store().SetRecordInFile(kDb, in, QStringLiteral("共用"), QStringLiteral("改过的")),
                      RecordOutcome::Replaced));
    EXPECT_EQ(StoreText::indexBuilds(), builds);  // spliced into its index, not indexed again
    ASSERT_TRUE(ReadsAsTheText({{in, In(10)},
                                {in, QStringLiteral("新来")},
                                {in, In(kLarge - 1)},
                                {in, In(kLarge - 2)},
                                {in, QStringLiteral("共用")},
                                {out, QStringLiteral("共用")},
                                {out, Out(kSmall - 1)}}));

    // Into the item not read yet, then into both in turn; each answer checked
    // against the file after every write.
    QRandomGenerator rng(123);
    for (int round = 0; round < 60; ++round) {
        SCOPED_TRACE(round);
        const bool large = rng.bounded(2) == 0;
        const QString item = large ? in : out;
        const QString key = large ? In(rng.bounded(kLarge)) : Out(rng.bounded(kSmall));
        switch (rng.bounded(3)) {
        case 0:
            ASSERT_TRUE(store().SetRecordInFile(kDb, item, key, QStringLiteral("<改>%1</改>").arg(round)).ok());
            break;
        case 1:
            ASSERT_TRUE(store().DeleteRecordInFile(kDb, item, key).ok());
            break;
        default:
            ASSERT_TRUE(store().SetRecordInFile(kDb, item, key + QStringLiteral("新"), QStringLiteral("n")).ok());
            break;
        }
        ASSERT_TRUE(ReadsAsTheText({{item, key},
                                    {item, key + QStringLiteral("新")},
                                    {in, In(rng.bounded(kLarge))},
                                    {out, Out(rng.bounded(kSmall))},
                                    {in, QStringLiteral("共用")},
                                    {out, QStringLiteral("共用")},
                                    {QStringLiteral("缺勤"), QStringLiteral("X1")}}));
    }
    // What the splices kept is what an index of the file read afresh holds.
    const auto held = store().ReadTextCached(kDb);
    const StoreText fresh(bytes(kDb));
    EXPECT_EQ(held->clone()->indexedTags(), fresh.indexedTags());
}

// The buffered read stays inside the item by the same rules, from the index
// of the item it reads.
TEST_F(StoreItemIndexTest, TheBufferedReadFindsTheRecordInsideItsItemOnly)
{
    const QString now = text(kDb);
    const auto stretch = store().ReadRecordFromCache(kDb, QStringLiteral("下班"), QStringLiteral("共用"));
    ASSERT_TRUE(stretch.ok());
    const qsizetype from = now.indexOf(QStringLiteral("<共用>下班的"));
    const qsizetype itemEnd = now.indexOf(QStringLiteral("</下班>"));
    EXPECT_EQ(stretch.data, now.mid(from, itemEnd - from));
    EXPECT_EQ(store().ReadRecordFromCache(kDb, QStringLiteral("下班"), QStringLiteral("断开")).error, StoreError::NotFound);
    EXPECT_EQ(store().ReadRecordFromCache(kDb, QStringLiteral("下班"), In(5)).error, StoreError::NotFound);
    // The first record of an item: its stretch runs the tail's length past
    // the start of its closing tag.
    const qsizetype open = now.indexOf(QLatin1Char('<') + In(0) + QLatin1Char('>'));
    const qsizetype close = now.indexOf(QStringLiteral("</") + In(0) + QLatin1Char('>'));
    EXPECT_EQ(store().ReadRecordFromCache(kDb, QStringLiteral("上班"), In(0)).data,
              now.mid(open, close + RecordStore::kBufferedReadTail - open));
}

}  // namespace
}  // namespace tavo::testing
