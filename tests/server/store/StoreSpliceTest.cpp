// A record write splices the cached text, bytes and tag index instead of
// reading the file again: after any sequence of writes they must be exactly
// what the file on disk gives when read afresh.
#include "tests/server/store/StoreTestUtil.h"

#include <QRandomGenerator>

namespace tavo::testing {
namespace {

// The cached text against one built from the file's bytes: text, bytes,
// every indexed tag and the byte offset of a sample of positions. The
// cached index is looked at in a copy, which indexes the ranges the cached
// one has not indexed yet: what the splices kept must be what a fresh index
// of the whole text holds. Then lookups of the needles on the cached text
// itself (its remembered answers kept through the splices among them) must
// give what a plain search gives.
::testing::AssertionResult SameAsFresh(const StoreText& cached, const QByteArray& disk, QRandomGenerator& rng,
                                       const QStringList& needles = {})
{
    const StoreText fresh(disk);
    if (cached.bytes() != disk)
        return ::testing::AssertionFailure() << "cached bytes differ from the file";
    if (cached.text() != fresh.text())
        return ::testing::AssertionFailure() << "cached text differs: " << cached.text().toStdString();
    const auto ranges = cached.indexedRanges();
    for (size_t i = 0; i < ranges.size(); ++i) {
        if (ranges[i].first >= ranges[i].second || ranges[i].second > cached.size() ||
            (i > 0 && ranges[i - 1].second >= ranges[i].first))
            return ::testing::AssertionFailure() << "indexed range " << i << " out of order or out of the text";
    }
    const auto tags = cached.clone()->indexedTags(), freshTags = fresh.indexedTags();
    if (tags != freshTags) {
        const auto diff = std::mismatch(tags.begin(), tags.end(), freshTags.begin(), freshTags.end());
        auto show = [](auto it, auto end) {
            return it == end ? std::string("(end)") : it->first.toStdString() + " at " + std::to_string(it->second);
        };
        return ::testing::AssertionFailure() << "cached tag index differs: " << show(diff.first, tags.end())
                                             << " where a fresh one has " << show(diff.second, freshTags.end());
    }
    for (int i = 0; i < 40; ++i) {
        const qsizetype pos = i == 0 ? fresh.size() : rng.bounded(int(fresh.size()) + 1);
        if (cached.byteOffset(pos) != fresh.byteOffset(pos))
            return ::testing::AssertionFailure() << "byte offset of " << pos << " differs";
    }
    const QString& text = fresh.text();
    for (const QString& needle : needles) {
        const qsizetype from = rng.bounded(int(text.size()) + 1);
        const qsizetype end = from + rng.bounded(int(text.size() - from) + 1);
        const qsizetype plain = QStringView(text).left(end).indexOf(needle, from);
        if (cached.indexOf(needle, 0) != text.indexOf(needle) || cached.find(needle, from) != text.indexOf(needle, from) ||
            cached.indexOf(needle, from, end) != plain || cached.find(needle, from, end) != plain)
            return ::testing::AssertionFailure() << "a lookup of " << needle.toStdString() << " differs";
    }
    return ::testing::AssertionSuccess();
}

class StoreSpliceTest : public StoreTest {
protected:
    const QString db = QStringLiteral("splice.rvl");

    // A description first, a room item with a value holding bytes the decoder
    // skips (a zero byte, a lead byte before a low byte, an undefined pair),
    // a filler item long enough to need several byte marks (with a stray "<"
    // before its first record), and a last item.
    void writeStartFile()
    {
        QByteArray file = EncodeWireText(u"<库说明>\r\n<创建人>admin</创建人>\r\n</库说明>\r\n<客房>\r\n<101>\r\n<备注>");
        file += QByteArray("x\0y\x81 z\xFF\x41", 8);
        file += EncodeWireText(u"</备注>\r\n</101>\r\n<102>\r\n<房型>套房</房型>\r\n</102>\r\n</客房>\r\n<填充>\r\n");
        file += "stray <\r\n";  // indexed under the text up to the next record's ">"
        for (int i = 0; i < 300; ++i)
            file += EncodeWireText(QStringLiteral("<F%1>值%1 some text</F%1>\r\n").arg(i));
        file += EncodeWireText(u"</填充>\r\n<末项>\r\n<Z1>末</Z1>\r\n</末项>\r\n");
        QFile f(path(db));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(file);
    }
};

TEST_F(StoreSpliceTest, RandomWritesLeaveTheCacheAsTheFileReadsAfresh)
{
    writeStartFile();
    ASSERT_TRUE(store().ReadRecordInFile(db, QStringLiteral("客房"), QStringLiteral("102")).ok());  // builds the index

    QRandomGenerator rng(2804);
    const QStringList items = {QStringLiteral("库说明"), QStringLiteral("客房"), QStringLiteral("填充"),
                               QStringLiteral("末项"), QStringLiteral("新项"), QString()};
    const QStringList keys = {QStringLiteral("101"), QStringLiteral("102"), QStringLiteral("创建人"),
                              QStringLiteral("F0"), QStringLiteral("F1"), QStringLiteral("F299"), QStringLiteral("Z1"),
                              QStringLiteral("新"), QStringLiteral("末项"), QString()};
    // Pieces of values: CJK, characters GBK lacks (one of them a surrogate
    // pair), tags, blanks and line ends.
    const QStringList pieces = {QStringLiteral("<房型>标准</房型>"), QStringLiteral("abc"), QStringLiteral("中文"),
                                QStringLiteral("😀"), QStringLiteral("ก"), QStringLiteral("\r\n"),
                                QStringLiteral(" "), QStringLiteral("<价>1</价>\r\n"), QStringLiteral("€")};
    // The tags the store looks up: items' and records' own.
    QStringList needles;
    for (const QString& name : items + keys)
        needles << QLatin1Char('<') + name + QLatin1Char('>') << QStringLiteral("</") + name + QLatin1Char('>');
    int written = 0;
    for (int round = 0; round < 400; ++round) {
        const QString item = items.at(rng.bounded(int(items.size())));
        const QString key = keys.at(rng.bounded(int(keys.size())));
        QString value;
        const int count = rng.bounded(4);  // 0: delete
        for (int i = 0; i < count; ++i)
            value += pieces.at(rng.bounded(int(pieces.size())));

        // Now and then a reader holds the text across the write: it must keep
        // seeing the old text.
        std::shared_ptr<const StoreText> held;
        QString heldText;
        if (round % 7 == 0) {
            held = store().ReadTextCached(db);
            heldText = held->text();
        }
        RecordWrite w;
        switch (rng.bounded(3)) {
        case 0: w = store().SetRecordInFile(db, item, key, value); break;
        case 1: w = store().CreateRecordInFile(db, item, key, value); break;
        default: w = store().DeleteRecordInFile(db, item, key); break;
        }
        if (w.ok())
            ++written;
        if (held)
            ASSERT_EQ(held->text(), heldText) << "round " << round;
        held.reset();

        const auto cached = store().ReadTextCached(db);
        ASSERT_TRUE(cached);
        ASSERT_TRUE(SameAsFresh(*cached, bytes(db), rng, needles)) << "round " << round << " item " << item.toStdString()
                                                                   << " key " << key.toStdString();
    }
    EXPECT_GT(written, 200);
}

TEST_F(StoreSpliceTest, BytesOutsideTheWrittenRecordStayAsTheyWere)
{
    writeStartFile();
    const QByteArray before = bytes(db);
    ASSERT_TRUE(Wrote(store().SetRecordInFile(db, QStringLiteral("客房"), QStringLiteral("102"), QStringLiteral("ก😀")),
                      RecordOutcome::Replaced));
    const QByteArray after = bytes(db);
    const QByteArray oldRecord = EncodeWireText(u"<102>\r\n<房型>套房</房型>\r\n</102>\r\n");
    const QByteArray newRecord = EncodeWireText(u"<102>\r\n??\r\n</102>\r\n");
    QByteArray expected = before;
    expected.replace(before.indexOf(oldRecord), oldRecord.size(), newRecord);
    EXPECT_EQ(after, expected);
    // The cache gives back what GBK could hold.
    EXPECT_EQ(store().ReadRecordInFile(db, QStringLiteral("客房"), QStringLiteral("102")).data,
              QStringLiteral("<102>\r\n??\r\n</102>"));
}

TEST_F(StoreSpliceTest, TheReadAfterAWriteNeedsNoNewIndex)
{
    writeStartFile();
    ASSERT_TRUE(store().ReadRecordInFile(db, QStringLiteral("填充"), QStringLiteral("F5")).ok());
    ASSERT_TRUE(store().ReadRecordInFile(db, QStringLiteral("末项"), QStringLiteral("Z1")).ok());
    const qint64 builds = StoreText::indexBuilds();
    const qint64 indexed = StoreText::indexedChars();
    const qint64 diskReads = store().ReadCount();

    ASSERT_TRUE(Wrote(store().SetRecordInFile(db, QStringLiteral("填充"), QStringLiteral("F5"), QStringLiteral("新值")),
                      RecordOutcome::Replaced));
    ASSERT_TRUE(Wrote(store().SetRecordInFile(db, QStringLiteral("填充"), QStringLiteral("新"), QStringLiteral("n")),
                      RecordOutcome::Created));
    EXPECT_EQ(store().ReadRecordInFile(db, QStringLiteral("填充"), QStringLiteral("F5")).data,
              QStringLiteral("<F5>\r\n新值\r\n</F5>"));
    EXPECT_EQ(store().ReadRecordInFile(db, QStringLiteral("填充"), QStringLiteral("F299")).data,
              QStringLiteral("<F299>值299 some text</F299>"));
    EXPECT_EQ(store().ReadRecordInFile(db, QStringLiteral("末项"), QStringLiteral("Z1")).data,
              QStringLiteral("<Z1>末</Z1>"));
    EXPECT_EQ(StoreText::indexBuilds(), builds);
    EXPECT_EQ(StoreText::indexedChars(), indexed);
    EXPECT_EQ(store().ReadCount(), diskReads);  // nor a new read of the file
}

TEST_F(StoreSpliceTest, AFailedWriteLeavesNoSplicedTextInTheCache)
{
    writeStartFile();
    const QString old = store().ReadFileCached(db);
    m_fs.failTemp = true;
    EXPECT_TRUE(Failed(store().SetRecordInFile(db, QStringLiteral("客房"), QStringLiteral("101"), QStringLiteral("v")),
                       StoreError::WriteFailed));
    m_fs.failTemp = false;
    EXPECT_EQ(store().ReadFileCached(db), old);
    EXPECT_EQ(store().ReadRecordInFile(db, QStringLiteral("客房"), QStringLiteral("102")).data,
              QStringLiteral("<102>\r\n<房型>套房</房型>\r\n</102>"));
}

TEST(StoreTextSplice, ByteOffsetsFollowTheDecoder)
{
    // "a", a skipped zero byte, "b", a dropped lead byte before a blank, "c",
    // an undefined pair and "中".
    const StoreText st(QByteArray("a\0b\x81 c\xFF\x41\xD6\xD0", 10));
    ASSERT_EQ(st.text(), QStringLiteral("ab c") + QChar(QChar::ReplacementCharacter) + QStringLiteral("中"));
    const qsizetype expected[] = {0, 1, 3, 5, 6, 8, 10};
    for (qsizetype pos = 0; pos <= st.size(); ++pos)
        EXPECT_EQ(st.byteOffset(pos), expected[pos]) << pos;
}

TEST(StoreTextSplice, AWriteThatDropsManyNamesShiftsEveryLaterTagOnce)
{
    // A splice that takes many names out of a full index while many others
    // after it move: each kept position must move exactly once, whatever
    // order the index's table keeps its names in. Many different name sets
    // make a table where removed and moved names share a run of slots.
    QRandomGenerator rng(5117);
    for (int round = 0; round < 100; ++round) {
        QString dropped, kept;
        for (int i = 0; i < 125; ++i) {
            dropped += QStringLiteral("<d%1_%2>v</d%1_%2>\r\n").arg(round).arg(i);
            kept += QStringLiteral("<k%1_%2>w</k%1_%2>\r\n").arg(round).arg(i);
        }
        StoreText st(dropped + kept);
        st.indexAll();
        ASSERT_EQ(st.indexOf(QStringLiteral("<k%1_0>").arg(round)), dropped.size());
        st.splice(0, dropped.size(), QStringLiteral("<n>1</n>\r\n"));
        ASSERT_TRUE(SameAsFresh(st, st.bytes(), rng)) << "round " << round;
        for (int i = 0; i < 125; i += 31) {
            const QString tag = QStringLiteral("</k%1_%2>").arg(round).arg(i);
            EXPECT_EQ(st.indexOf(tag), st.text().indexOf(tag)) << "round " << round;
        }
    }
}

}  // namespace
}  // namespace tavo::testing
