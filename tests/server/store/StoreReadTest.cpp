#include "tests/server/store/StoreTestUtil.h"

namespace tavo::testing {
namespace {

QString err(const char* text)
{
    return QStringLiteral("<ERROR>\r\n") + QString::fromUtf8(text) + QStringLiteral("\r\n</ERROR>\r\n");
}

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
        QString expected;
    } cases[] = {
        {"客房", "102", QStringLiteral("<102>\r\n<房型>套房</房型>\r\n</102>\r\n")},
        // With no item the first element of the name anywhere counts, also inside another item's value.
        {"", "102", QStringLiteral("<102>藏在值里</102>\r\n")},
        // The whole-item form.
        {"", "空项目", QStringLiteral("<空项目>\r\n</空项目>\r\n")},
        {"客房", "103", err("没有找到记录或记录空")},  // no closing tag in the item
        {"空项目", "101", err("没有找到记录或记录空")},  // only in another item
        {"无此项目", "101", err("没有找到记录或记录空")},
        {"客房", "", err("没有找到记录或记录空")},
        // The item's own closing tag ends the range: the key may not run past it.
        {"客房", "客房", err("没有找到记录或记录空")},
    };
    for (const Case& c : cases)
        EXPECT_EQ(store().ReadRecordInFile(QStringLiteral("rooms.rvl"), QString::fromUtf8(c.item), QString::fromUtf8(c.key)),
                  c.expected) << c.item << "/" << c.key;

    EXPECT_EQ(store().ReadRecordInFile(QStringLiteral("none.rvl"), QStringLiteral("客房"), QStringLiteral("101")),
              err("数据库不存在"));
    EXPECT_EQ(store().ReadRecordInFile(QString(), QStringLiteral("客房"), QStringLiteral("101")), err("数据库不存在"));
    writeFile(QStringLiteral("empty.rvl"), QString());
    EXPECT_EQ(store().ReadRecordInFile(QStringLiteral("empty.rvl"), QStringLiteral("客房"), QStringLiteral("101")),
              err("数据库操作错误"));
}

TEST_F(StoreReadTest, ListRecordsInFileNamesDirectChildrenAndReportsEmptyOrMissingItems)
{
    writeFile(QStringLiteral("rooms.rvl"), kRooms);
    const QString db = QStringLiteral("rooms.rvl");
    // 103 is not closed within the item, so the list stops before it.
    EXPECT_EQ(store().ListRecordsInFile(db, QStringLiteral("客房")),
              QStringLiteral("<记录清单>\r\n101\r\n102\r\n</记录清单>\r\n"));
    EXPECT_EQ(store().ListRecordsInFile(db, QString()),
              QStringLiteral("<记录清单>\r\n库说明\r\n客房\r\n空项目\r\n</记录清单>\r\n"));
    EXPECT_EQ(store().ListRecordsInFile(db, QStringLiteral("空项目")),
              QStringLiteral("<记录清单>\r\n</记录清单>\r\n") + err("项目没有记录"));
    EXPECT_EQ(store().ListRecordsInFile(db, QStringLiteral("无此项目")),
              QStringLiteral("<记录清单>\r\n</记录清单>\r\n") + err("指定的项目不存在"));
    EXPECT_EQ(store().ListRecordsInFile(QStringLiteral("none.rvl"), QString()), err("数据库操作错误"));
}

TEST_F(StoreReadTest, LongListReachesTheSinkInPiecesThatAddUpToTheWholeList)
{
    QString file = QStringLiteral("<库说明>\r\n</库说明>\r\n<项目>\r\n");
    for (int i = 0; i < 2000; ++i)
        file += QStringLiteral("<K%1>\r\nv\r\n</K%1>\r\n").arg(i, 9, 10, QLatin1Char('0'));
    file += QStringLiteral("</项目>\r\n");
    writeFile(QStringLiteral("long.rvl"), file);

    const QString whole = store().ListRecordsInFile(QStringLiteral("long.rvl"), QStringLiteral("项目"));
    QStringList pieces;
    const QString rest = store().ListRecordsInFile(QStringLiteral("long.rvl"), QStringLiteral("项目"),
                                                   [&](const QString& piece) { pieces.append(piece); });
    // At least two pieces: one or more sent, and the rest returned.
    ASSERT_GE(pieces.size(), 1);
    EXPECT_FALSE(rest.isEmpty());
    EXPECT_TRUE(pieces.front().startsWith(QStringLiteral("<记录清单>\r\nK000000000\r\n")));
    for (const QString& piece : pieces)
        EXPECT_GE(piece.size(), RecordStore::kListPieceLength);
    EXPECT_TRUE(rest.endsWith(QStringLiteral("K000001999\r\n</记录清单>\r\n")));
    EXPECT_EQ(pieces.join(QString()) + rest, whole);
    EXPECT_EQ(whole.count(QStringLiteral("\r\n")), 2002);
}

TEST_F(StoreReadTest, CheckDatabaseFileReportsEachFigure)
{
    const QString file = QStringLiteral(
        "<库说明>\r\n    <创建人>a</创建人>\r\n    <创建日期>01-02-2024</创建日期>\r\n</库说明>\r\n"
        "<客房>\r\n<101>\r\n<房型>a</房型>\r\n</101>\r\n<102>\r\n</102>\r\n</客房>\r\n"
        "\r\n<空>\r\n</空>");  // the last line has no line end
    writeFile(QStringLiteral("c.rvl"), file);
    ageFile(QStringLiteral("c.rvl"));
    const QDateTime at = QDateTime::fromSecsSinceEpoch(1000000000);
    const QString size = QString::number(EncodeWireText(file).size());
    const QString db = QStringLiteral("  c.rvl ");  // the name is trimmed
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
    for (const Case& c : cases)
        EXPECT_EQ(store().CheckDatabaseFile(db, QString::fromUtf8(c.code)),
                  QStringLiteral("<检查结果>") + c.value + QStringLiteral("</检查结果>")) << c.code;
    for (const char* bad : {"7", "-1", "9"})
        EXPECT_EQ(store().CheckDatabaseFile(db, QString::fromUtf8(bad)), QStringLiteral("<ERROR>错误的功能号</ERROR>"));
    EXPECT_EQ(store().CheckDatabaseFile(QStringLiteral("none.rvl"), QStringLiteral("0")),
              QStringLiteral("<检查结果>-1</检查结果>"));
    writeFile(QStringLiteral("empty.rvl"), QString());
    EXPECT_EQ(store().CheckDatabaseFile(QStringLiteral("empty.rvl"), QStringLiteral("1")),
              QStringLiteral("<检查结果>0</检查结果>"));
}

TEST_F(StoreReadTest, CacheServesUnchangedFilesAndReplacesTheEntryUsedLongestAgo)
{
    for (int i = 0; i < 12; ++i)
        writeFile(QStringLiteral("f%1.rvl").arg(i), QStringLiteral("<a>%1</a>").arg(i));
    std::vector<std::pair<qint64, qint64>> shown;
    store().setCounterListener([&](qint64 disk, qint64 cached) { shown.emplace_back(disk, cached); });

    store().ReadFileCached(QStringLiteral("f0.rvl"));
    store().ReadFileCached(QStringLiteral("f0.rvl"));
    EXPECT_EQ(store().ReadCount(), 1);
    EXPECT_EQ(store().ReadBuffCnt(), 1);
    ASSERT_EQ(shown.size(), 2u);
    EXPECT_EQ(shown.back(), std::make_pair(qint64(1), qint64(1)));

    for (int i = 1; i < 11; ++i)
        store().ReadFileCached(QStringLiteral("f%1.rvl").arg(i));
    store().ReadFileCached(QStringLiteral("f0.rvl"));  // f1 is now the oldest
    EXPECT_EQ(store().ReadCount(), 11);
    store().ReadFileCached(QStringLiteral("f11.rvl"));  // the twelfth file replaces f1
    EXPECT_EQ(store().ReadCount(), 12);
    store().ReadFileCached(QStringLiteral("f0.rvl"));
    store().ReadFileCached(QStringLiteral("f2.rvl"));
    EXPECT_EQ(store().ReadCount(), 12);
    store().ReadFileCached(QStringLiteral("f1.rvl"));
    EXPECT_EQ(store().ReadCount(), 13);
}

TEST_F(StoreReadTest, CacheNoticesAFileReplacedWithTheSameSizeAndTime)
{
    writeFile(QStringLiteral("f.rvl"), QStringLiteral("<a>old</a>"));
    ageFile(QStringLiteral("f.rvl"));
    EXPECT_EQ(store().ReadFileCached(QStringLiteral("f.rvl")), QStringLiteral("<a>old</a>"));

    // Another program puts a new file of the same length in its place and
    // gives it the same time: only the inode tells.
    const QString other = path(QStringLiteral("g.rvl"));
    writeFile(QStringLiteral("g.rvl"), QStringLiteral("<a>new</a>"));
    ageFile(QStringLiteral("g.rvl"));
    ASSERT_EQ(::rename(QFile::encodeName(other).constData(), QFile::encodeName(path(QStringLiteral("f.rvl"))).constData()), 0);
    EXPECT_EQ(store().ReadFileCached(QStringLiteral("f.rvl")), QStringLiteral("<a>new</a>"));
}

TEST_F(StoreReadTest, EverySpellingReachesOneFileAndOneCacheEntry)
{
    writeFile(QStringLiteral("USER.RVL"),
              QStringLiteral("<操作员定义>\r\n<ADMIN>\r\n<密码>old</密码>\r\n</ADMIN>\r\n</操作员定义>\r\n"));
    const QString item = QStringLiteral("操作员定义");
    const QString key = QStringLiteral("ADMIN");
    EXPECT_TRUE(store().ReadRecordInFile(QStringLiteral("USER.RVL"), item, key).contains(QStringLiteral("old")));
    EXPECT_TRUE(store().ReadRecordInFile(QStringLiteral("user.rvl"), item, key).contains(QStringLiteral("old")));
    EXPECT_EQ(store().ReadCount(), 1);
    EXPECT_EQ(store().ReadBuffCnt(), 1);

    ASSERT_EQ(store().SetRecordInFile(QStringLiteral("User.RVL"), item, key, QStringLiteral("<密码>new</密码>")),
              SetRecordResult::Replaced);
    EXPECT_TRUE(store().ReadRecordInFile(QStringLiteral("user.rvl"), item, key).contains(QStringLiteral("new")));
    EXPECT_TRUE(store().ReadRecordInFile(QStringLiteral("USER.RVL"), item, key).contains(QStringLiteral("new")));
    EXPECT_EQ(entries(work()), QStringList{QStringLiteral("USER.RVL")});
}

}  // namespace
}  // namespace tavo::testing
