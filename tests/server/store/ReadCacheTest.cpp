// The read cache's bounds: the memory its texts take (bytes, characters and
// tag index) and the number of files, with texts handed out staying valid
// whatever the cache drops, and writes that still splice in place.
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
        {"one file over the budget", 1, 0.5, 0},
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
            EXPECT_EQ(text->text(), this->text(name));  // served whether held or not
            EXPECT_LE(cache.heldBytes(), cache.budget());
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
        EXPECT_EQ(cache.readCount(), fromDisk + (c.held > 0 ? 0 : 1));
    }
}

TEST_F(ReadCacheTest, ATextOverTheBudgetIsServedWithoutPushingOutTheOthers)
{
    writeFile(QStringLiteral("a.rvl"), Records(10));
    writeFile(QStringLiteral("b.rvl"), Records(10));
    writeFile(QStringLiteral("big.rvl"), Records(2000));
    ReadCache cache(m_fs, 3 * heldSize(QStringLiteral("a.rvl")));
    ASSERT_GT(heldSize(QStringLiteral("big.rvl")), cache.budget());
    read(cache, QStringLiteral("a.rvl"));
    read(cache, QStringLiteral("b.rvl"));

    for (int i = 0; i < 2; ++i) {
        const auto big = read(cache, QStringLiteral("big.rvl"));
        ASSERT_TRUE(big);
        EXPECT_EQ(big->text(), text(QStringLiteral("big.rvl")));
        EXPECT_EQ(big->indexOf(QStringLiteral("<r01999>")), big->text().indexOf(QStringLiteral("<r01999>")));
    }
    EXPECT_EQ(cache.readCount(), 4);  // the big file from the disk each time
    EXPECT_FALSE(cache.holds(path(QStringLiteral("big.rvl"))));
    EXPECT_TRUE(cache.holds(path(QStringLiteral("a.rvl"))));
    EXPECT_TRUE(cache.holds(path(QStringLiteral("b.rvl"))));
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
        bool inPlace;
    };
    const Case cases[] = {
        {"held, nobody else holds it", a, false, true},
        {"held, a reader holds it", a, true, false},
        {"not held, nobody else holds it", big, false, true},
        {"not held, a reader holds it", big, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::shared_ptr<const StoreText> read = cache.read(c.file);
        ASSERT_TRUE(read);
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
        const qint64 fromDisk = cache.readCount();
        const auto after = cache.read(c.file);
        EXPECT_EQ(after->text(), QStringLiteral("<新>1</新>\r\n") + before);
        EXPECT_EQ(cache.readCount(), fromDisk + (c.file == big ? 1 : 0));
        EXPECT_EQ(cache.holds(c.file), c.file == a);
    }
    EXPECT_EQ(cache.textToEdit(a, nullptr), nullptr);
}

// The store itself, with a small budget: a file that grows past it on a
// write is written, then served from the disk; writes to it still splice.
TEST_F(ReadCacheTest, AFileThatGrowsPastTheBudgetOnAWriteIsWrittenAndNoLongerHeld)
{
    writeFile(QStringLiteral("db.rvl"), Records(20));
    writeFile(QStringLiteral("other.rvl"), Records(20, QStringLiteral("o")));
    const qint64 budget = 3 * indexedSize(QStringLiteral("db.rvl"));
    store().setCacheBudget(budget);
    const QString item = QStringLiteral("项目");
    ASSERT_TRUE(store().ReadRecordInFile(QStringLiteral("other.rvl"), item, QStringLiteral("o00001")).ok());
    ASSERT_TRUE(store().ReadRecordInFile(QStringLiteral("db.rvl"), item, QStringLiteral("r00001")).ok());
    ASSERT_TRUE(store().cache().holds(path(QStringLiteral("db.rvl"))));

    const QString large = QStringLiteral("<备注>") + QString(int(budget), QLatin1Char('x')) + QStringLiteral("</备注>");
    EXPECT_TRUE(Wrote(store().SetRecordInFile(QStringLiteral("db.rvl"), item, QStringLiteral("r00005"), large),
                      RecordOutcome::Replaced));
    EXPECT_FALSE(store().cache().holds(path(QStringLiteral("db.rvl"))));
    EXPECT_TRUE(store().cache().holds(path(QStringLiteral("other.rvl"))));
    EXPECT_LE(store().cache().heldBytes(), budget);
    EXPECT_TRUE(text(QStringLiteral("db.rvl")).contains(large));

    // Written again while not held: the text read for the write is spliced.
    EXPECT_TRUE(Wrote(store().SetRecordInFile(QStringLiteral("db.rvl"), item, QStringLiteral("r00006"),
                                              QStringLiteral("<值>六</值>")),
                      RecordOutcome::Replaced));
    const auto six = store().ReadRecordInFile(QStringLiteral("db.rvl"), item, QStringLiteral("r00006"));
    EXPECT_EQ(six.data, QStringLiteral("<r00006>\r\n<值>六</值>\r\n</r00006>"));
    EXPECT_TRUE(text(QStringLiteral("db.rvl")).contains(large));

    // Back under the budget: held again from its next read.
    EXPECT_TRUE(Wrote(store().SetRecordInFile(QStringLiteral("db.rvl"), item, QStringLiteral("r00005"),
                                              QStringLiteral("<值>五</值>")),
                      RecordOutcome::Replaced));
    EXPECT_FALSE(store().cache().holds(path(QStringLiteral("db.rvl"))));
    const qint64 fromDisk = store().ReadCount();
    EXPECT_TRUE(store().ReadRecordInFile(QStringLiteral("db.rvl"), item, QStringLiteral("r00005")).data.contains(
        QStringLiteral("五")));
    EXPECT_TRUE(store().ReadRecordInFile(QStringLiteral("db.rvl"), item, QStringLiteral("r00005")).ok());
    EXPECT_EQ(store().ReadCount(), fromDisk + 1);
    EXPECT_TRUE(store().cache().holds(path(QStringLiteral("db.rvl"))));
}

// A file too large to be held is read for each request: a record read scans
// it rather than building a tag index it would drop at once.
TEST_F(ReadCacheTest, ARecordReadOfAFileNotHeldScansItWithoutAnIndex)
{
    writeFile(QStringLiteral("big.rvl"), Records(2000));
    writeFile(QStringLiteral("small.rvl"), Records(20));
    store().setCacheBudget(2 * indexedSize(QStringLiteral("small.rvl")));
    const QString item = QStringLiteral("项目");
    const QString whole = text(QStringLiteral("big.rvl"));
    const qsizetype from = whole.indexOf(QStringLiteral("<r01500>"));
    const QString expected = whole.mid(from, whole.indexOf(QStringLiteral("</r01500>")) + 9 - from);

    const qint64 builds = StoreText::indexBuilds();
    EXPECT_EQ(store().ReadRecordInFile(QStringLiteral("big.rvl"), item, QStringLiteral("r01500")).data, expected);
    EXPECT_EQ(store().ReadRecordInFile(QStringLiteral("big.rvl"), QString(), item).data.size(),
              whole.indexOf(QStringLiteral("</项目>")) + 5);
    EXPECT_TRUE(store().ReadRecordFromCache(QStringLiteral("big.rvl"), item, QStringLiteral("r01500")).data.startsWith(
        expected));
    EXPECT_EQ(store().ReadRecordInFile(QStringLiteral("big.rvl"), item, QStringLiteral("r09999")).error,
              StoreError::NotFound);
    EXPECT_EQ(StoreText::indexBuilds(), builds);
    EXPECT_FALSE(store().cache().holds(path(QStringLiteral("big.rvl"))));

    // A held file is read by its index.
    EXPECT_TRUE(store().ReadRecordInFile(QStringLiteral("small.rvl"), item, QStringLiteral("r00005")).ok());
    EXPECT_EQ(StoreText::indexBuilds(), builds + 1);
}

TEST_F(ReadCacheTest, AHeldFileGrowingPastTheBudgetThroughItsEntryIsDroppedOnStore)
{
    writeFile(QStringLiteral("a.rvl"), Records(20));
    ReadCache cache(m_fs, 2 * heldSize(QStringLiteral("a.rvl")));
    const QString a = path(QStringLiteral("a.rvl"));
    std::shared_ptr<StoreText> edit = cache.textToEdit(a, cache.read(a));
    ASSERT_TRUE(cache.holds(a));
    edit->splice(0, 0, QString(int(cache.budget()), QLatin1Char('y')));
    QFile f(a);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(edit->bytes());
    f.close();
    cache.store(a, edit);
    EXPECT_FALSE(cache.holds(a));
    EXPECT_EQ(cache.heldBytes(), 0);
    EXPECT_TRUE(cache.read(a)->text().startsWith(QStringLiteral("yyyy")));
}

}  // namespace
}  // namespace tavo::testing
