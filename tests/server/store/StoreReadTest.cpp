/*
 * Checks what the store gives back when it reads database files: single records, lists of keys,
 * figures about a whole file, and the cache under all of them. The tests write small files through
 * the fixture, ask the store, and compare the text or the error. Error cases matter as much as
 * results, since a missing file, an unreadable one, a missing item and an empty item each have
 * their own answer. The cache tests depend on the order of their calls, because the disk and cache
 * counters add up from one read to the next.
 */
#include "tests/server/store/StoreTestUtil.h"

namespace tavo::testing {
namespace {

// The sample holds traps for the search rules: "<102>" stands inside a value of the description
// before the real record 102, record 103 opens without closing, and the last item has no records.
// Changing it alters the expected results of both the read and the list tests.
const QString kRooms = QStringLiteral(
    "<库说明>\r\n  <创建人>admin</创建人>\r\n  <备注><102>藏在值里</102></备注>\r\n</库说明>\r\n"
    "<客房>\r\n"
    "<101>\r\n<房型>标准</房型>\r\n</101>\r\n"
    "<102>\r\n<房型>套房</房型>\r\n</102>\r\n"
    "<103>\r\n<房型>坏的\r\n"
    "</客房>\r\n"
    "<空项目>\r\n</空项目>\r\n");

using StoreReadTest = StoreTest;

TEST_F(StoreReadTest, ReadRecordInFileFollowsTheTextualRules)
{
    writeFile(QStringLiteral("rooms.rvl"), kRooms);
    struct Case {
        const char* item;
        const char* key;
        QString element;
        StoreError error;
    } cases[] = {
        {"客房", "102", QStringLiteral("<102>\r\n<房型>套房</房型>\r\n</102>"), StoreError::None},
        // With no item the first element of the name anywhere counts, also inside another item's value.
        {"", "102", QStringLiteral("<102>藏在值里</102>"), StoreError::None},
        // The whole-item form.
        {"", "空项目", QStringLiteral("<空项目>\r\n</空项目>"), StoreError::None},
        {"客房", "103", {}, StoreError::NotFound},  // no closing tag in the item
        {"空项目", "101", {}, StoreError::NotFound},  // only in another item
        {"无此项目", "101", {}, StoreError::NotFound},
        {"客房", "", {}, StoreError::NotFound},
        // The item's own closing tag ends the range: the key may not run past it.
        {"客房", "客房", {}, StoreError::NotFound},
    };
    // Error and text are both compared, so a failed read must also hand back an empty string and
    // not a partial element.
    for (const Case& c : cases) {
        const StoreResult<QString> read =
            store().ReadRecordInFile(QStringLiteral("rooms.rvl"), QString::fromUtf8(c.item), QString::fromUtf8(c.key));
        EXPECT_EQ(read.error, c.error) << c.item << "/" << c.key;
        EXPECT_EQ(read.data, c.element) << c.item << "/" << c.key;
    }

    // A file that does not exist and an empty file name give the same error, while a file that
    // exists with no content counts as a failed read.
    EXPECT_EQ(store().ReadRecordInFile(QStringLiteral("none.rvl"), QStringLiteral("客房"), QStringLiteral("101")).error,
              StoreError::NoDatabase);
    EXPECT_EQ(store().ReadRecordInFile(QString(), QStringLiteral("客房"), QStringLiteral("101")).error,
              StoreError::NoDatabase);
    writeFile(QStringLiteral("empty.rvl"), QString());
    EXPECT_EQ(store().ReadRecordInFile(QStringLiteral("empty.rvl"), QStringLiteral("客房"), QStringLiteral("101")).error,
              StoreError::ReadFailed);
}

// "<ERROR>" inside a value is plain data: it must not turn the read into a failure. The list names
// 101 alone, because tags nested in a record's value are not the item's direct children.
TEST_F(StoreReadTest, AValueHoldingTheErrorMarkIsReadLikeAnyOther)
{
    const QString value = QStringLiteral("\r\n<备注><ERROR>\r\n不是错误\r\n</ERROR></备注>\r\n");
    writeFile(QStringLiteral("e.rvl"), QStringLiteral("<客房>\r\n<101>") + value + QStringLiteral("</101>\r\n</客房>\r\n"));
    const StoreResult<QString> read = store().ReadRecordInFile(QStringLiteral("e.rvl"), QStringLiteral("客房"), QStringLiteral("101"));
    EXPECT_TRUE(read.ok());
    EXPECT_EQ(read.data, QStringLiteral("<101>") + value + QStringLiteral("</101>"));
    EXPECT_EQ(store().ListRecordsInFile(QStringLiteral("e.rvl"), QStringLiteral("客房")).data, QStringList{QStringLiteral("101")});
}

TEST_F(StoreReadTest, ListRecordsInFileNamesDirectChildrenAndReportsEmptyOrMissingItems)
{
    writeFile(QStringLiteral("rooms.rvl"), kRooms);
    const QString db = QStringLiteral("rooms.rvl");
    // 103 is not closed within the item, so the list stops before it.
    EXPECT_EQ(store().ListRecordsInFile(db, QStringLiteral("客房")).data, (QStringList{QStringLiteral("101"), QStringLiteral("102")}));
    EXPECT_EQ(store().ListRecordsInFile(db, QString()).data,
              (QStringList{QStringLiteral("库说明"), QStringLiteral("客房"), QStringLiteral("空项目")}));
    // An item that is present but has no records succeeds with an empty list; only an item whose
    // tag is absent gives ItemNotFound.
    const StoreResult<QStringList> empty = store().ListRecordsInFile(db, QStringLiteral("空项目"));
    EXPECT_TRUE(empty.ok());
    EXPECT_TRUE(empty.data.isEmpty());
    EXPECT_EQ(store().ListRecordsInFile(db, QStringLiteral("无此项目")).error, StoreError::ItemNotFound);
    EXPECT_EQ(store().ListRecordsInFile(QStringLiteral("none.rvl"), QString()).error, StoreError::NoDatabase);
    // The failing read uses a file name not read before, so no cached text can answer in its
    // place.
    m_fs.failRead = true;
    writeFile(QStringLiteral("other.rvl"), kRooms);
    EXPECT_EQ(store().ListRecordsInFile(QStringLiteral("other.rvl"), QString()).error, StoreError::ReadFailed);
}

TEST_F(StoreReadTest, ALongListNamesEveryRecordInFileOrder)
{
    QString file = QStringLiteral("<库说明>\r\n</库说明>\r\n<项目>\r\n");
    QStringList keys;
    for (int i = 0; i < 2000; ++i) {
        keys << QStringLiteral("K%1").arg(i, 9, 10, QLatin1Char('0'));
        // arg replaces both places of %1, so one key fills the opening and the closing tag. Keys
        // run from K000000000 to K000001999.
        file += QStringLiteral("<%1>\r\nv\r\n</%1>\r\n").arg(keys.last());
    }
    file += QStringLiteral("</项目>\r\n");
    writeFile(QStringLiteral("long.rvl"), file);
    EXPECT_EQ(store().ListRecordsInFile(QStringLiteral("long.rvl"), QStringLiteral("项目")).data, keys);
}

// Codes 0 to 6 select, in turn, the size, lines, items, records, date, time, and date with time
// and size. The line count is 14 because the blank line counts and so does the last line, though
// it has no line end.
TEST_F(StoreReadTest, CheckDatabaseFileReportsEachFigure)
{
    const QString file = QStringLiteral(
        "<库说明>\r\n    <创建人>a</创建人>\r\n    <创建日期>01-02-2024</创建日期>\r\n</库说明>\r\n"
        "<客房>\r\n<101>\r\n<房型>a</房型>\r\n</101>\r\n<102>\r\n</102>\r\n</客房>\r\n"
        "\r\n<空>\r\n</空>");  // the last line has no line end
    writeFile(QStringLiteral("c.rvl"), file);
    ageFile(QStringLiteral("c.rvl"));
    // The expected date and time are formatted from this moment in the local time zone, so the
    // test does not depend on where it runs.
    const QDateTime at = QDateTime::fromSecsSinceEpoch(1000000000);
    // The size is that of the encoded bytes on disk, which differs from the number of characters
    // as soon as the text holds Chinese.
    const QString size = QString::number(EncodeWireText(file).size());
    const QString db = QStringLiteral("c.rvl");
    struct Case {
        const char* code;
        QString value;
    } cases[] = {
        {"0", size},
        {"abc", size},  // not a number: 0
        {"1", QStringLiteral("14")},
        {"2", QStringLiteral("3")},
        {"3", QStringLiteral("4")},  // 创建人, 创建日期, 101, 102
        {"4", at.toString(QStringLiteral("yyyy-MM-dd"))},
        {" 5", at.toString(QStringLiteral("HH:mm:ss"))},
        {"6", at.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")) + QLatin1Char(' ') + size},
    };
    for (const Case& c : cases) {
        const StoreResult<QString> figure = store().CheckDatabaseFile(db, QString::fromUtf8(c.code));
        EXPECT_TRUE(figure.ok()) << c.code;
        EXPECT_EQ(figure.data, c.value) << c.code;
    }
    // A number outside 0 to 6 is refused, unlike text that is no number, which falls back to code
    // 0.
    for (const char* bad : {"7", "-1", "9"})
        EXPECT_EQ(store().CheckDatabaseFile(db, QString::fromUtf8(bad)).error, StoreError::BadFunctionCode);
    // For a missing file the size figure is "-1", so it can be told from an empty one; an empty
    // file has 0 lines.
    EXPECT_EQ(store().CheckDatabaseFile(QStringLiteral("none.rvl"), QStringLiteral("0")).data, QStringLiteral("-1"));
    writeFile(QStringLiteral("empty.rvl"), QString());
    EXPECT_EQ(store().CheckDatabaseFile(QStringLiteral("empty.rvl"), QStringLiteral("1")).data, QStringLiteral("0"));
}

TEST_F(StoreReadTest, CacheServesUnchangedFilesAndReplacesTheEntryUsedLongestAgo)
{
    for (int i = 0; i < 12; ++i)
        writeFile(QStringLiteral("f%1.rvl").arg(i), QStringLiteral("<a>%1</a>").arg(i));
    std::vector<std::pair<qint64, qint64>> shown;
    // The listener gets both running totals on each read: (1, 0) after the disk read, then (1, 1)
    // after the cache hit.
    store().setCounterListener([&](qint64 disk, qint64 cached) { shown.emplace_back(disk, cached); });

    store().ReadFileCached(QStringLiteral("f0.rvl"));
    store().ReadFileCached(QStringLiteral("f0.rvl"));
    EXPECT_EQ(store().ReadCount(), 1);
    EXPECT_EQ(store().ReadBuffCnt(), 1);
    ASSERT_EQ(shown.size(), 2u);
    EXPECT_EQ(shown.back(), std::make_pair(qint64(1), qint64(1)));

    // Ten more files bring the disk reads to 11, and all eleven texts are still held. Reading f0
    // again is a hit and makes it the most recent, which is what moves f1 to the end of the queue.
    for (int i = 1; i < 11; ++i)
        store().ReadFileCached(QStringLiteral("f%1.rvl").arg(i));
    store().ReadFileCached(QStringLiteral("f0.rvl"));  // f1 is now the oldest
    EXPECT_EQ(store().ReadCount(), 11);
    store().ReadFileCached(QStringLiteral("f11.rvl"));  // the twelfth file replaces f1
    EXPECT_EQ(store().ReadCount(), 12);
    store().ReadFileCached(QStringLiteral("f0.rvl"));
    store().ReadFileCached(QStringLiteral("f2.rvl"));
    EXPECT_EQ(store().ReadCount(), 12);
    // f1 is read last on purpose: as it was dropped, this read goes to disk (13) and would itself
    // push out another entry, upsetting the checks on f0 and f2.
    store().ReadFileCached(QStringLiteral("f1.rvl"));
    EXPECT_EQ(store().ReadCount(), 13);
}

TEST_F(StoreReadTest, CacheNoticesAFileReplacedWithTheSameSizeAndTime)
{
    writeFile(QStringLiteral("f.rvl"), QStringLiteral("<a>old</a>"));
    ageFile(QStringLiteral("f.rvl"));
    // This first read fills the cache; without it the read after the rename would go to disk
    // anyway and prove nothing.
    EXPECT_EQ(store().ReadFileCached(QStringLiteral("f.rvl")), QStringLiteral("<a>old</a>"));

    // Another program puts a new file of the same length in its place and
    // gives it the same time: only the inode tells.
    const QString other = path(QStringLiteral("g.rvl"));
    writeFile(QStringLiteral("g.rvl"), QStringLiteral("<a>new</a>"));
    ageFile(QStringLiteral("g.rvl"));
    // The rename puts a different inode under the old name, while both texts are 10 characters
    // long and carry the same time.
    ASSERT_EQ(::rename(QFile::encodeName(other).constData(), QFile::encodeName(path(QStringLiteral("f.rvl"))).constData()), 0);
    EXPECT_EQ(store().ReadFileCached(QStringLiteral("f.rvl")), QStringLiteral("<a>new</a>"));
}

TEST_F(StoreReadTest, EverySpellingReachesOneFileAndOneCacheEntry)
{
    writeFile(QStringLiteral("USER.RVL"),
              QStringLiteral("<操作员定义>\r\n<ADMIN>\r\n<密码>old</密码>\r\n</ADMIN>\r\n</操作员定义>\r\n"));
    const QString item = QStringLiteral("操作员定义");
    const QString key = QStringLiteral("ADMIN");
    EXPECT_TRUE(store().ReadRecordInFile(QStringLiteral("USER.RVL"), item, key).data.contains(QStringLiteral("old")));
    EXPECT_TRUE(store().ReadRecordInFile(QStringLiteral("user.rvl"), item, key).data.contains(QStringLiteral("old")));
    // Two spellings cost one disk read and one cache hit, so the cache entry belongs to the file
    // and not to the name as typed.
    EXPECT_EQ(store().ReadCount(), 1);
    EXPECT_EQ(store().ReadBuffCnt(), 1);

    ASSERT_TRUE(Wrote(store().SetRecordInFile(QStringLiteral("User.RVL"), item, key, QStringLiteral("<密码>new</密码>")),
                      RecordOutcome::Replaced));
    EXPECT_TRUE(store().ReadRecordInFile(QStringLiteral("user.rvl"), item, key).data.contains(QStringLiteral("new")));
    EXPECT_TRUE(store().ReadRecordInFile(QStringLiteral("USER.RVL"), item, key).data.contains(QStringLiteral("new")));
    // The write under a third spelling must land in the existing file. On a file system that tells
    // case apart, a second file would otherwise appear beside it.
    EXPECT_EQ(entries(work()), QStringList{QStringLiteral("USER.RVL")});
}

}  // namespace
}  // namespace tavo::testing
