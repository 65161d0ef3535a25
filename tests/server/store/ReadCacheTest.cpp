// The read cache's bounds: the memory its texts take (bytes, characters and
// tag index) and the number of files, with texts handed out staying valid
// whatever the cache drops, and writes that still splice in place. The text
// used last stays held with its index, even alone over the budget, so that a
// large file in use is read, decoded and indexed once; the others make room.
#include "server/store/ReadCache.h"
#include "tests/server/store/StoreTestUtil.h"

namespace tavo::testing {
namespace {

// A database of `records` records of about 40 characters each.
QString Records(int records, const QString& tag = QStringLiteral("r"))
{
    QString text = QStringLiteral("<项目>\r\n");
    for (int i = 0; i < records; ++i)
        text += QStringLiteral("<%1%2><值>房间%2</值></%1%2>\r\n").arg(tag).arg(i, 5, 10, QLatin1Char('0'));
    return text + QStringLiteral("</项目>\r\n");
}

class ReadCacheTest : public StoreTest {
protected:
    // What the text of the file takes when held (no index built), read as
    // the cache reads it.
    qint64 heldSize(const QString& name)
    {
        QByteArray read;
        EXPECT_TRUE(m_fs.readFile(path(name), read));
        return StoreText(std::move(read)).heldBytes();
    }
    // The same with its tag index built, as a record read leaves it.
    qint64 indexedSize(const QString& name)
    {
        QByteArray read;
        EXPECT_TRUE(m_fs.readFile(path(name), read));
        const StoreText text(std::move(read));
        text.indexOf(QStringLiteral("<项目>"));
        return text.heldBytes();
    }
    std::shared_ptr<const StoreText> read(ReadCache& cache, const QString& name) { return cache.read(path(name)); }
};

struct BoundCase {
    const char* name;
    int files;
    double budgetInFiles;  // the budget as a number of such files' texts
    int held;              // files held after reading all of them in turn
};

TEST_F(ReadCacheTest, HoldsTheFilesReadLastWithinTheBudgetAndTheEntryCount)
{
    const BoundCase cases[] = {
        {"many small files: the entry count bounds", 20, 1000, ReadCache::kEntries},
        {"the budget bounds before the entry count", 20, 3.5, 3},
        {"all fit", 5, 5.5, 5},
        {"exactly the budget", 4, 4, 4},
        {"one file over the budget: held as the one used last", 1, 0.5, 1},
    };
    for (const BoundCase& c : cases) {
        SCOPED_TRACE(c.name);
        for (int i = 0; i < c.files; ++i)
            writeFile(QStringLiteral("f%1.rvl").arg(i), Records(50, QStringLiteral("k%1_").arg(i)));
        const qint64 unit = heldSize(QStringLiteral("f0.rvl"));
        ReadCache cache(m_fs, qint64(unit * c.budgetInFiles));
        for (int i = 0; i < c.files; ++i) {
            const QString name = QStringLiteral("f%1.rvl").arg(i);
            const auto text = read(cache, name);
            ASSERT_TRUE(text);
            EXPECT_EQ(text->text(), this->text(name));
            // Over the budget only by the text used last, held alone.
            EXPECT_TRUE(cache.heldBytes() <= cache.budget() || cache.heldEntries() == 1) << cache.heldBytes();
            EXPECT_TRUE(cache.holds(path(name)));
            EXPECT_LE(cache.heldEntries(), ReadCache::kEntries);
        }
        EXPECT_EQ(cache.heldEntries(), c.held);
        EXPECT_EQ(cache.readCount(), c.files);
        // The files read last are served from memory, the others from the disk.
        for (int i = 0; i < c.files; ++i) {
            const bool kept = i >= c.files - c.held;
            EXPECT_EQ(cache.holds(path(QStringLiteral("f%1.rvl").arg(i))), kept) << "f" << i;
        }
        const qint64 fromDisk = cache.readCount();
        read(cache, QStringLiteral("f%1.rvl").arg(c.files - 1));
        EXPECT_EQ(cache.readCount(), fromDisk);
    }
}

// A text over the budget in use: read from the disk once however often it
// is served, the other texts dropped to make room; the next file read from
// the disk takes its place before it is read.
TEST_F(ReadCacheTest, ATextOverTheBudgetIsReadOnceWhileInUseAndTheOthersMakeRoom)
{
    writeFile(QStringLiteral("a.rvl"), Records(10));
    writeFile(QStringLiteral("b.rvl"), Records(10));
    writeFile(QStringLiteral("big.rvl"), Records(2000));
    ReadCache cache(m_fs, 3 * heldSize(QStringLiteral("a.rvl")));
    ASSERT_GT(heldSize(QStringLiteral("big.rvl")), cache.budget());
    m_fs.reads = 0;
    read(cache, QStringLiteral("a.rvl"));
    read(cache, QStringLiteral("b.rvl"));
    EXPECT_EQ(m_fs.reads, 2);

    for (int i = 0; i < 20; ++i) {
        const auto big = read(cache, QStringLiteral("big.rvl"));
        ASSERT_TRUE(big);
        EXPECT_EQ(big->text(), text(QStringLiteral("big.rvl")));
        EXPECT_EQ(big->indexOf(QStringLiteral("<r01999>")), big->text().indexOf(QStringLiteral("<r01999>")));
    }
    EXPECT_EQ(m_fs.reads, 3);  // the big file from the disk once
    EXPECT_EQ(cache.readCount(), 3);
    EXPECT_TRUE(cache.holds(path(QStringLiteral("big.rvl"))));
    EXPECT_FALSE(cache.holds(path(QStringLiteral("a.rvl"))));
    EXPECT_FALSE(cache.holds(path(QStringLiteral("b.rvl"))));
    EXPECT_EQ(cache.heldEntries(), 1);

    // Another file read from the disk: the big text is let go before it.
    qint64 heldAtRead = -1;
    m_fs.beforeRead = [&](const QString&) { heldAtRead = cache.heldBytes(); };
    read(cache, QStringLiteral("a.rvl"));
    EXPECT_EQ(heldAtRead, 0);
    EXPECT_FALSE(cache.holds(path(QStringLiteral("big.rvl"))));
    EXPECT_TRUE(cache.holds(path(QStringLiteral("a.rvl"))));
}

TEST_F(ReadCacheTest, ATextHandedOutStaysValidAfterItsEntryIsDropped)
{
    writeFile(QStringLiteral("a.rvl"), Records(20));
    writeFile(QStringLiteral("b.rvl"), Records(20, QStringLiteral("b")));
    ReadCache cache(m_fs, heldSize(QStringLiteral("a.rvl")) * 3 / 2);
    const auto a = read(cache, QStringLiteral("a.rvl"));
    const QString expected = text(QStringLiteral("a.rvl"));
    read(cache, QStringLiteral("b.rvl"));  // a makes room for b
    EXPECT_FALSE(cache.holds(path(QStringLiteral("a.rvl"))));
    EXPECT_EQ(a->text(), expected);
    EXPECT_EQ(a->indexOf(QStringLiteral("<r00019>")), expected.indexOf(QStringLiteral("<r00019>")));
}

TEST_F(ReadCacheTest, AnIndexBuiltAfterTheReadCountsAgainstTheBudget)
{
    writeFile(QStringLiteral("tags.rvl"), Records(500));
    writeFile(QStringLiteral("small.rvl"), Records(2, QStringLiteral("s")));
    const qint64 plain = heldSize(QStringLiteral("tags.rvl"));
    ReadCache cache(m_fs, plain + heldSize(QStringLiteral("small.rvl")) + plain / 20);
    const auto tags = read(cache, QStringLiteral("tags.rvl"));
    EXPECT_EQ(cache.heldBytes(), plain);
    ASSERT_GE(tags->indexOf(QStringLiteral("<r00250>")), 0);  // builds the index
    ASSERT_GT(tags->heldBytes(), cache.budget());  // 500 names and 2,000 positions

    read(cache, QStringLiteral("small.rvl"));
    EXPECT_FALSE(cache.holds(path(QStringLiteral("tags.rvl"))));
    EXPECT_TRUE(cache.holds(path(QStringLiteral("small.rvl"))));
    EXPECT_LE(cache.heldBytes(), cache.budget());
}

// The text whose tag index takes it past the budget is the one in use: the
// hits after it find it held with its index, never dropped and read, decoded
// and indexed again at every second hit.
TEST_F(ReadCacheTest, ATextItsIndexTakesPastTheBudgetKeepsItAcrossHits)
{
    writeFile(QStringLiteral("month.rvl"), Records(2000));
    writeFile(QStringLiteral("small.rvl"), Records(2, QStringLiteral("s")));
    const qint64 plain = heldSize(QStringLiteral("month.rvl"));
    ASSERT_GT(indexedSize(QStringLiteral("month.rvl")), plain + plain / 10);
    store().setCacheBudget(plain + plain / 20);  // the text fits, with its index it does not
    const QString item = QStringLiteral("项目");
    ASSERT_TRUE(store().ReadRecordInFile(QStringLiteral("small.rvl"), item, QStringLiteral("s00001")).ok());

    const QString whole = text(QStringLiteral("month.rvl"));
    const int readsBefore = m_fs.reads;
    const qint64 builds = StoreText::indexBuilds();
    for (int r = 0; r < 2000; r += 97) {
        const QString key = QStringLiteral("r%1").arg(r, 5, 10, QLatin1Char('0'));
        const qsizetype from = whole.indexOf(QLatin1Char('<') + key + QLatin1Char('>'));
        const QString close = QStringLiteral("</") + key + QLatin1Char('>');
        const QString expected = whole.mid(from, whole.indexOf(close) + close.size() - from);
        EXPECT_EQ(store().ReadRecordInFile(QStringLiteral("month.rvl"), item, key).data, expected) << key.toStdString();
        EXPECT_TRUE(store().ReadRecordFromCache(QStringLiteral("month.rvl"), item, key).data.startsWith(expected));
        EXPECT_GT(store().cache().heldBytes(), store().cache().budget());
        EXPECT_EQ(store().cache().heldEntries(), 1);
    }
    EXPECT_EQ(m_fs.reads, readsBefore + 1);
    EXPECT_EQ(StoreText::indexBuilds(), builds + 1);
    EXPECT_FALSE(store().cache().holds(path(QStringLiteral("small.rvl"))));  // the other text made room
}

// An item read whole, once for each of a file's items (as the monthly report
// reads a month): the file read once, each item found by a scan, no tag index
// built for lookups that do not pay for it; the first record read builds it.
TEST_F(ReadCacheTest, ItemsReadWholeAreFoundByAScanAndRecordReadsBuildTheIndexOnce)
{
    QString text = Records(3000);
    text += QStringLiteral("<其他>\r\n<x1>一</x1>\r\n</其他>\r\n");
    writeFile(QStringLiteral("month.rvl"), text);
    store().setCacheBudget(heldSize(QStringLiteral("month.rvl")) / 2);
    const int reads = m_fs.reads;
    const qint64 builds = StoreText::indexBuilds();
    for (int round = 0; round < 2; ++round) {
        for (const QString& item : {QStringLiteral("项目"), QStringLiteral("其他")}) {
            const auto whole = store().ReadRecordInFile(QStringLiteral("month.rvl"), QString(), item);
            const qsizetype from = text.indexOf(QLatin1Char('<') + item + QLatin1Char('>'));
            const QString close = QStringLiteral("</") + item + QLatin1Char('>');
            EXPECT_EQ(whole.data, text.mid(from, text.indexOf(close) + close.size() - from));
        }
    }
    EXPECT_EQ(m_fs.reads, reads + 1);
    EXPECT_EQ(StoreText::indexBuilds(), builds);

    for (int r = 0; r < 3000; r += 500) {
        const QString key = QStringLiteral("r%1").arg(r, 5, 10, QLatin1Char('0'));
        EXPECT_TRUE(store().ReadRecordInFile(QStringLiteral("month.rvl"), QStringLiteral("项目"), key).ok());
    }
    EXPECT_EQ(StoreText::indexBuilds(), builds + 1);
    EXPECT_EQ(m_fs.reads, reads + 1);
}

TEST_F(ReadCacheTest, AWriteSplicesTheHeldTextInPlaceUnlessAReaderHoldsIt)
{
    writeFile(QStringLiteral("a.rvl"), Records(20));
    writeFile(QStringLiteral("big.rvl"), Records(2000));
    ReadCache cache(m_fs, 4 * heldSize(QStringLiteral("a.rvl")));
    const QString a = path(QStringLiteral("a.rvl"));
    const QString big = path(QStringLiteral("big.rvl"));

    struct Case {
        const char* name;
        QString file;
        bool readerHolds;
        bool droppedMeanwhile;  // its entry let go between the read and the write
        bool inPlace;
    };
    const Case cases[] = {
        {"held, nobody else holds it", a, false, false, true},
        {"held, a reader holds it", a, true, false, false},
        {"over the budget, nobody else holds it", big, false, false, true},
        {"over the budget, a reader holds it", big, true, false, false},
        {"dropped since the read, nobody else holds it", a, false, true, true},
        {"dropped since the read, a reader holds it", a, true, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::shared_ptr<const StoreText> read = cache.read(c.file);
        ASSERT_TRUE(read);
        ASSERT_TRUE(cache.holds(c.file));
        if (c.droppedMeanwhile)
            cache.drop(c.file);
        const StoreText* readAt = read.get();
        const std::shared_ptr<const StoreText> reader = c.readerHolds ? read : nullptr;
        const QString before = read->text();
        std::shared_ptr<StoreText> edit = cache.textToEdit(c.file, std::move(read));
        ASSERT_TRUE(edit);
        EXPECT_EQ(edit.get() == readAt, c.inPlace);
        edit->splice(0, 0, QStringLiteral("<新>1</新>\r\n"));
        if (reader)
            EXPECT_EQ(reader->text(), before);  // a reader's text never changes under it
        // The file written as the store writes it, then the cache told.
        QFile f(c.file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(edit->bytes());
        f.close();
        cache.store(c.file, edit);
        // Held with the new text, unless its entry was let go.
        EXPECT_EQ(cache.holds(c.file), !c.droppedMeanwhile);
        const qint64 fromDisk = cache.readCount();
        const auto after = cache.read(c.file);
        EXPECT_EQ(after->text(), QStringLiteral("<新>1</新>\r\n") + before);
        EXPECT_EQ(cache.readCount(), fromDisk + (c.droppedMeanwhile ? 1 : 0));
    }
    EXPECT_EQ(cache.textToEdit(a, nullptr), nullptr);
}

// The store itself, with a small budget: a file that grows past it on a
// write stays held as the one in use, the other text making room; writes to
// it still splice, and its reads come from memory.
TEST_F(ReadCacheTest, AFileThatGrowsPastTheBudgetOnAWriteStaysHeldAndTheOthersMakeRoom)
{
    writeFile(QStringLiteral("db.rvl"), Records(20));
    writeFile(QStringLiteral("other.rvl"), Records(20, QStringLiteral("o")));
    const qint64 budget = 3 * indexedSize(QStringLiteral("db.rvl"));
    store().setCacheBudget(budget);
    const QString item = QStringLiteral("项目");
    ASSERT_TRUE(store().ReadRecordInFile(QStringLiteral("other.rvl"), item, QStringLiteral("o00001")).ok());
    ASSERT_TRUE(store().ReadRecordInFile(QStringLiteral("db.rvl"), item, QStringLiteral("r00001")).ok());
    ASSERT_TRUE(store().cache().holds(path(QStringLiteral("db.rvl"))));
    ASSERT_TRUE(store().cache().holds(path(QStringLiteral("other.rvl"))));
    const int reads = m_fs.reads;

    const QString large = QStringLiteral("<备注>") + QString(int(budget), QLatin1Char('x')) + QStringLiteral("</备注>");
    EXPECT_TRUE(Wrote(store().SetRecordInFile(QStringLiteral("db.rvl"), item, QStringLiteral("r00005"), large),
                      RecordOutcome::Replaced));
    EXPECT_TRUE(store().cache().holds(path(QStringLiteral("db.rvl"))));
    EXPECT_FALSE(store().cache().holds(path(QStringLiteral("other.rvl"))));
    EXPECT_GT(store().cache().heldBytes(), budget);
    EXPECT_EQ(store().cache().heldEntries(), 1);
    EXPECT_TRUE(text(QStringLiteral("db.rvl")).contains(large));

    // Written and read again: spliced into the held text, nothing read from the disk.
    EXPECT_TRUE(Wrote(store().SetRecordInFile(QStringLiteral("db.rvl"), item, QStringLiteral("r00006"),
                                              QStringLiteral("<值>六</值>")),
                      RecordOutcome::Replaced));
    const auto six = store().ReadRecordInFile(QStringLiteral("db.rvl"), item, QStringLiteral("r00006"));
    EXPECT_EQ(six.data, QStringLiteral("<r00006>\r\n<值>六</值>\r\n</r00006>"));
    EXPECT_TRUE(store().ReadRecordInFile(QStringLiteral("db.rvl"), item, QStringLiteral("r00005")).data.contains(large));
    EXPECT_TRUE(text(QStringLiteral("db.rvl")).contains(large));
    EXPECT_EQ(m_fs.reads, reads);

    // Back under the budget: the other file is held beside it again.
    EXPECT_TRUE(Wrote(store().SetRecordInFile(QStringLiteral("db.rvl"), item, QStringLiteral("r00005"),
                                              QStringLiteral("<值>五</值>")),
                      RecordOutcome::Replaced));
    ASSERT_TRUE(store().ReadRecordInFile(QStringLiteral("other.rvl"), item, QStringLiteral("o00002")).ok());
    EXPECT_TRUE(store().cache().holds(path(QStringLiteral("db.rvl"))));
    EXPECT_TRUE(store().cache().holds(path(QStringLiteral("other.rvl"))));
    EXPECT_LE(store().cache().heldBytes(), budget);
    EXPECT_EQ(m_fs.reads, reads + 1);
}

// Files of every size read in turn, each by records (so with its tag
// index): the held texts stay within the budget, or the text used last is
// held alone; no file is read from the disk while the held texts pass the
// budget, so the memory stays within the budget plus the largest text in use
// with its index. A file read again while it is the one in use comes from
// memory.
TEST_F(ReadCacheTest, TheMemoryStaysWithinTheBudgetPlusTheTextInUse)
{
    const int sizes[] = {10, 400, 30, 4000, 20, 3000, 5000, 50, 60, 3500, 10};
    for (int i = 0; i < int(std::size(sizes)); ++i)
        writeFile(QStringLiteral("f%1.rvl").arg(i), Records(sizes[i], QStringLiteral("k%1_").arg(i)));
    const qint64 budget = indexedSize(QStringLiteral("f1.rvl")) * 3 / 2;
    ASSERT_GT(heldSize(QStringLiteral("f3.rvl")), budget);
    store().setCacheBudget(budget);
    qint64 heldAtRead = 0;
    m_fs.beforeRead = [&](const QString&) { heldAtRead = std::max(heldAtRead, store().cache().heldBytes()); };
    qint64 largest = 0;
    const QString item = QStringLiteral("项目");
    for (int round = 0; round < 2; ++round) {
        for (int i = 0; i < int(std::size(sizes)); ++i) {
            SCOPED_TRACE(i);
            const QString name = QStringLiteral("f%1.rvl").arg(i);
            const int reads = m_fs.reads;
            for (int r = 0; r < sizes[i]; r += std::max(1, sizes[i] / 5)) {
                const QString key = QStringLiteral("k%1_%2").arg(i).arg(r, 5, 10, QLatin1Char('0'));
                ASSERT_TRUE(store().ReadRecordInFile(name, item, key).data.startsWith(QLatin1Char('<') + key));
            }
            EXPECT_LE(m_fs.reads, reads + 1);
            const ReadCache& cache = store().cache();
            EXPECT_TRUE(cache.holds(path(name)));
            EXPECT_TRUE(cache.heldBytes() <= budget || cache.heldEntries() == 1) << cache.heldBytes();
            largest = std::max(largest, cache.heldBytes());
        }
    }
    EXPECT_LE(heldAtRead, budget);
    EXPECT_GT(largest, budget);  // the large files were held in their turn
}

TEST_F(ReadCacheTest, AHeldFileGrowingPastTheBudgetThroughItsEntryStaysHeldOnStore)
{
    writeFile(QStringLiteral("a.rvl"), Records(20));
    writeFile(QStringLiteral("b.rvl"), Records(20, QStringLiteral("b")));
    ReadCache cache(m_fs, 3 * heldSize(QStringLiteral("a.rvl")));
    const QString a = path(QStringLiteral("a.rvl"));
    read(cache, QStringLiteral("b.rvl"));
    std::shared_ptr<StoreText> edit = cache.textToEdit(a, cache.read(a));
    ASSERT_TRUE(cache.holds(a));
    edit->splice(0, 0, QString(int(cache.budget()), QLatin1Char('y')));
    QFile f(a);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(edit->bytes());
    f.close();
    cache.store(a, edit);
    EXPECT_TRUE(cache.holds(a));
    EXPECT_FALSE(cache.holds(path(QStringLiteral("b.rvl"))));
    EXPECT_EQ(cache.heldEntries(), 1);
    const int reads = m_fs.reads;
    EXPECT_TRUE(cache.read(a)->text().startsWith(QStringLiteral("yyyy")));
    EXPECT_EQ(m_fs.reads, reads);
}

}  // namespace
}  // namespace tavo::testing
