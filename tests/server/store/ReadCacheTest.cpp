// The read cache's bounds: the memory its texts take (bytes, characters and
// tag index) and the number of files, with texts handed out staying valid
// whatever the cache drops, and writes that still splice in place. One text
// over the budget, the large text in use, stays held with its index while
// other files are hit and read, so that a large file in use is read, decoded
// and indexed once whatever else is read meanwhile; it goes only for another
// text over the budget. The other texts keep within the budget.
#include "server/store/ReadCache.h"
#include "tests/server/store/StoreTestUtil.h"

#include <QFileInfo>
#include <QHash>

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
    // The same with its tag index built, as a record read leaves it (the
    // file's one item takes the whole text).
    qint64 indexedSize(const QString& name)
    {
        QByteArray read;
        EXPECT_TRUE(m_fs.readFile(path(name), read));
        const StoreText text(std::move(read));
        text.indexAll();
        return text.heldBytes();
    }
    std::shared_ptr<const StoreText> read(ReadCache& cache, const QString& name) { return cache.read(path(name)); }
    // The most the file's text may take once read: the room made for it.
    qint64 boundSize(const QString& name) { return StoreText::heldBytesBound(QFileInfo(path(name)).size()); }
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
        {"one file over the budget: held as the large text in use", 1, 0.5, 1},
    };
    for (const BoundCase& c : cases) {
        SCOPED_TRACE(c.name);
        for (int i = 0; i < c.files; ++i)
            writeFile(QStringLiteral("f%1.rvl").arg(i), Records(50, QStringLiteral("k%1_").arg(i)));
        // The room each file takes before it is read: the most its text may take.
        const qint64 unit = boundSize(QStringLiteral("f0.rvl"));
        ReadCache cache(m_fs, qint64(unit * c.budgetInFiles));
        for (int i = 0; i < c.files; ++i) {
            const QString name = QStringLiteral("f%1.rvl").arg(i);
            const auto text = read(cache, name);
            ASSERT_TRUE(text);
            EXPECT_EQ(text->text(), this->text(name));
            // Over the budget only by the one text that passes it alone.
            EXPECT_LE(cache.heldBytes() - cache.largeTextBytes(), cache.budget());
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

// The large text in use (over the budget) is read from the disk once
// however often it is served, while other files are hit and read from the
// disk in between, as other desks' requests come between a report's: the
// small texts make room among themselves and keep within the budget.
TEST_F(ReadCacheTest, ALargeTextInUseSurvivesHitsAndReadsOfSmallFiles)
{
    for (int i = 0; i < 8; ++i)
        writeFile(QStringLiteral("s%1.rvl").arg(i), Records(10, QStringLiteral("s%1_").arg(i)));
    writeFile(QStringLiteral("big.rvl"), Records(2000));
    ReadCache cache(m_fs, 3 * boundSize(QStringLiteral("s0.rvl")));
    ASSERT_GT(heldSize(QStringLiteral("big.rvl")), cache.budget());
    const QString whole = text(QStringLiteral("big.rvl"));
    m_fs.reads = 0;
    qint64 smallReads = 0;
    for (int i = 0; i < 40; ++i) {
        SCOPED_TRACE(i);
        const auto big = read(cache, QStringLiteral("big.rvl"));
        ASSERT_TRUE(big);
        EXPECT_EQ(big->text(), whole);
        EXPECT_EQ(big->indexOf(QStringLiteral("<r01999>")), whole.indexOf(QStringLiteral("<r01999>")));
        // Another desk: a small file held (a hit), or one read from the disk.
        const QString other = QStringLiteral("s%1.rvl").arg(i % 2 == 0 ? 0 : i % 8);
        const qint64 fromDisk = cache.readCount();
        ASSERT_TRUE(read(cache, other));
        smallReads += cache.readCount() - fromDisk;
        EXPECT_TRUE(cache.holds(path(QStringLiteral("big.rvl"))));
        EXPECT_EQ(cache.largeTextBytes(), big->heldBytes());
        EXPECT_LE(cache.heldBytes() - cache.largeTextBytes(), cache.budget());
    }
    EXPECT_EQ(m_fs.reads, 1 + smallReads);  // the big file from the disk once
    EXPECT_GT(smallReads, 8);  // the small files did make room among themselves
    EXPECT_TRUE(cache.holds(path(QStringLiteral("s0.rvl"))));  // the one hit all along
}

// Through the store, as a report over a month runs while another desk
// refreshes its board and logs what it does: the month's items read whole
// and its records one by one, the other desk's rooms read and its log
// written (a new day's log file among them) between every two of them. The
// month is read from the disk once, and so are the desk's rooms.
TEST_F(ReadCacheTest, AMonthInUseIsReadOnceWhileAnotherDeskReadsAndWrites)
{
    QString month = Records(3000);
    month += QStringLiteral("<统计>\r\n<合计>1</合计>\r\n</统计>\r\n");
    writeFile(QStringLiteral("2401.rvl"), month);
    writeFile(QStringLiteral("rooms.rvl"), Records(300, QStringLiteral("房")));
    writeFile(QStringLiteral("log1.rvl"), QStringLiteral("<日志>\r\n</日志>\r\n"));
    writeFile(QStringLiteral("log2.rvl"), QStringLiteral("<日志>\r\n</日志>\r\n"));
    store().setCacheBudget(2 * indexedSize(QStringLiteral("rooms.rvl")));
    ASSERT_GT(heldSize(QStringLiteral("2401.rvl")), store().cache().budget());
    QHash<QString, int> diskReads;
    m_fs.beforeRead = [&](const QString& file) { ++diskReads[QFileInfo(file).fileName()]; };
    const QString item = QStringLiteral("项目");
    for (int step = 0; step < 60; ++step) {
        SCOPED_TRACE(step);
        if (step % 10 == 0) {
            const auto whole = store().ReadRecordInFile(QStringLiteral("2401.rvl"), QString(), QStringLiteral("统计"));
            EXPECT_TRUE(whole.data.contains(QStringLiteral("<合计>1</合计>")));
        } else {
            const QString key = QStringLiteral("r%1").arg(step * 37, 5, 10, QLatin1Char('0'));
            EXPECT_TRUE(store().ReadRecordInFile(QStringLiteral("2401.rvl"), item, key).ok());
        }
        // The other desk.
        const QString room = QStringLiteral("房%1").arg(step % 300, 5, 10, QLatin1Char('0'));
        EXPECT_TRUE(store().ReadRecordInFile(QStringLiteral("rooms.rvl"), item, room).ok());
        const QString log = step < 30 ? QStringLiteral("log1.rvl") : QStringLiteral("log2.rvl");
        EXPECT_TRUE(Wrote(store().SetRecordInFile(log, QStringLiteral("日志"), QStringLiteral("t%1").arg(step),
                                                  QStringLiteral("<内容>刷新</内容>")),
                          RecordOutcome::Created));
    }
    EXPECT_EQ(diskReads.value(QStringLiteral("2401.rvl")), 1);
    EXPECT_EQ(diskReads.value(QStringLiteral("rooms.rvl")), 1);
    EXPECT_TRUE(store().cache().holds(path(QStringLiteral("2401.rvl"))));
}

// The large text goes only for another text over the budget, and before that
// one is read: two such texts are never held; the small ones stay.
TEST_F(ReadCacheTest, ALargeTextGoesBeforeAnotherLargeTextIsRead)
{
    writeFile(QStringLiteral("a.rvl"), Records(10));
    writeFile(QStringLiteral("big.rvl"), Records(2000));
    writeFile(QStringLiteral("next.rvl"), Records(3000, QStringLiteral("n")));
    ReadCache cache(m_fs, 3 * boundSize(QStringLiteral("a.rvl")));
    read(cache, QStringLiteral("a.rvl"));
    ASSERT_TRUE(read(cache, QStringLiteral("big.rvl")));
    ASSERT_GT(cache.largeTextBytes(), 0);

    const qint64 small = heldSize(QStringLiteral("a.rvl"));
    qint64 heldAtRead = -1;
    m_fs.beforeRead = [&](const QString&) { heldAtRead = cache.heldBytes(); };
    const auto next = read(cache, QStringLiteral("next.rvl"));
    m_fs.beforeRead = nullptr;
    ASSERT_TRUE(next);
    EXPECT_EQ(heldAtRead, small);  // the big text let go before the read
    EXPECT_FALSE(cache.holds(path(QStringLiteral("big.rvl"))));
    EXPECT_TRUE(cache.holds(path(QStringLiteral("next.rvl"))));
    EXPECT_TRUE(cache.holds(path(QStringLiteral("a.rvl"))));
    EXPECT_EQ(cache.largeTextBytes(), next->heldBytes());

    // Used in turn, two large files are each read from the disk every time.
    const int reads = m_fs.reads;
    read(cache, QStringLiteral("big.rvl"));
    read(cache, QStringLiteral("next.rvl"));
    EXPECT_EQ(m_fs.reads, reads + 2);
    EXPECT_EQ(cache.heldEntries(), 2);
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

// A text its tag index takes past the budget after the read is a text over
// the budget: held as the large text in use beside the small ones, and gone
// when another text over the budget comes.
TEST_F(ReadCacheTest, AnIndexBuiltAfterTheReadCountsAgainstTheBudget)
{
    writeFile(QStringLiteral("tags.rvl"), Records(500));
    writeFile(QStringLiteral("small.rvl"), Records(2, QStringLiteral("s")));
    writeFile(QStringLiteral("big.rvl"), Records(3000, QStringLiteral("b")));
    const qint64 plain = heldSize(QStringLiteral("tags.rvl"));
    ASSERT_LT(boundSize(QStringLiteral("tags.rvl")), plain * 2);
    ReadCache cache(m_fs, boundSize(QStringLiteral("tags.rvl")) + boundSize(QStringLiteral("small.rvl")));
    const auto tags = read(cache, QStringLiteral("tags.rvl"));
    EXPECT_EQ(cache.heldBytes(), plain);
    EXPECT_EQ(cache.largeTextBytes(), 0);
    tags->indexAll();
    ASSERT_GT(tags->heldBytes(), cache.budget());  // 500 names and 2,000 positions

    read(cache, QStringLiteral("small.rvl"));
    EXPECT_TRUE(cache.holds(path(QStringLiteral("tags.rvl"))));
    EXPECT_TRUE(cache.holds(path(QStringLiteral("small.rvl"))));
    EXPECT_EQ(cache.largeTextBytes(), tags->heldBytes());

    read(cache, QStringLiteral("big.rvl"));
    EXPECT_FALSE(cache.holds(path(QStringLiteral("tags.rvl"))));
    EXPECT_TRUE(cache.holds(path(QStringLiteral("small.rvl"))));
    EXPECT_LE(cache.heldBytes() - cache.largeTextBytes(), cache.budget());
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
        EXPECT_GT(store().cache().largeTextBytes(), store().cache().budget());
        EXPECT_EQ(store().cache().heldEntries(), 2);
    }
    EXPECT_EQ(m_fs.reads, readsBefore + 1);
    EXPECT_EQ(StoreText::indexBuilds(), builds + 1);
    EXPECT_TRUE(store().cache().holds(path(QStringLiteral("small.rvl"))));  // within the budget beside it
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
// write becomes the large text in use, the other text held beside it; writes
// to it still splice, and its reads come from memory.
TEST_F(ReadCacheTest, AFileThatGrowsPastTheBudgetOnAWriteStaysHeldBesideTheOthers)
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
    EXPECT_TRUE(store().cache().holds(path(QStringLiteral("other.rvl"))));
    EXPECT_GT(store().cache().largeTextBytes(), budget);
    EXPECT_TRUE(text(QStringLiteral("db.rvl")).contains(large));

    // Written and read again, the other file read between: spliced into the
    // held text, nothing read from the disk.
    EXPECT_TRUE(Wrote(store().SetRecordInFile(QStringLiteral("db.rvl"), item, QStringLiteral("r00006"),
                                              QStringLiteral("<值>六</值>")),
                      RecordOutcome::Replaced));
    ASSERT_TRUE(store().ReadRecordInFile(QStringLiteral("other.rvl"), item, QStringLiteral("o00002")).ok());
    const auto six = store().ReadRecordInFile(QStringLiteral("db.rvl"), item, QStringLiteral("r00006"));
    EXPECT_EQ(six.data, QStringLiteral("<r00006>\r\n<值>六</值>\r\n</r00006>"));
    EXPECT_TRUE(store().ReadRecordInFile(QStringLiteral("db.rvl"), item, QStringLiteral("r00005")).data.contains(large));
    EXPECT_TRUE(text(QStringLiteral("db.rvl")).contains(large));
    EXPECT_EQ(m_fs.reads, reads);

    // Back under the budget: one of the texts within it.
    EXPECT_TRUE(Wrote(store().SetRecordInFile(QStringLiteral("db.rvl"), item, QStringLiteral("r00005"),
                                              QStringLiteral("<值>五</值>")),
                      RecordOutcome::Replaced));
    ASSERT_TRUE(store().ReadRecordInFile(QStringLiteral("other.rvl"), item, QStringLiteral("o00003")).ok());
    EXPECT_TRUE(store().cache().holds(path(QStringLiteral("db.rvl"))));
    EXPECT_TRUE(store().cache().holds(path(QStringLiteral("other.rvl"))));
    EXPECT_EQ(store().cache().largeTextBytes(), 0);
    EXPECT_LE(store().cache().heldBytes(), budget);
    EXPECT_EQ(m_fs.reads, reads);
}

// Files of every size read in turn, each by records (so with its tag
// index): the texts other than the large one stay within the budget; at
// every read from the disk the others and the most the file may take fit
// the budget, or the file may pass it alone and no large text is held then,
// so the memory stays within the budget plus one text over it. A file read
// again while it is in use comes from memory.
TEST_F(ReadCacheTest, TheMemoryStaysWithinTheBudgetPlusOneTextOverIt)
{
    const int sizes[] = {10, 400, 30, 4000, 20, 3000, 5000, 50, 60, 3500, 10};
    for (int i = 0; i < int(std::size(sizes)); ++i)
        writeFile(QStringLiteral("f%1.rvl").arg(i), Records(sizes[i], QStringLiteral("k%1_").arg(i)));
    const qint64 budget = indexedSize(QStringLiteral("f1.rvl")) * 3 / 2;
    ASSERT_GT(heldSize(QStringLiteral("f3.rvl")), budget);
    store().setCacheBudget(budget);
    const ReadCache& cache = store().cache();
    qint64 worstRead = 0;  // what was held at a read, with the room made for the file
    m_fs.beforeRead = [&](const QString& file) {
        const qint64 most = StoreText::heldBytesBound(QFileInfo(file).size());
        if (most > budget) {
            EXPECT_EQ(cache.largeTextBytes(), 0) << file.toStdString();
            worstRead = std::max(worstRead, cache.heldBytes());
        } else {
            worstRead = std::max(worstRead, cache.heldBytes() - cache.largeTextBytes() + most);
        }
    };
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
            EXPECT_TRUE(cache.holds(path(name)));
            EXPECT_LE(cache.heldBytes() - cache.largeTextBytes(), budget);
            largest = std::max(largest, cache.largeTextBytes());
        }
    }
    EXPECT_LE(worstRead, budget);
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
    EXPECT_TRUE(cache.holds(path(QStringLiteral("b.rvl"))));
    EXPECT_EQ(cache.largeTextBytes(), edit->heldBytes());
    const int reads = m_fs.reads;
    EXPECT_TRUE(cache.read(a)->text().startsWith(QStringLiteral("yyyy")));
    EXPECT_TRUE(read(cache, QStringLiteral("b.rvl")));
    EXPECT_EQ(m_fs.reads, reads);
}

}  // namespace
}  // namespace tavo::testing
