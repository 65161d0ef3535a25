// The record-grid procedures against the in-memory store.
#include "tests/support/GridTestSupport.h"

#include "tests/support/FakeRvlStore.h"
#include "client/common/ui/QueryCondition.h"
#include "client/common/ui/TAVOapp.h"
#include "shared/text/TaggedText.h"
#include "shared/text/TextUtil.h"

#include <QListWidget>
#include <gtest/gtest.h>

using namespace hostra;
using namespace hostra::test;

namespace {

const QString kDb = QStringLiteral("Kfgl\\Kfxx.rvl");
const QString kItem = QStringLiteral("客房");
// Time-outs, refusals and missing records all arrive as an ERROR element, so the code under test
// has to tell them apart by the text inside.
const QString kTimeout = QStringLiteral("<ERROR>命令响应超时</ERROR>\r\n");
const QString kRefused = QStringLiteral("<ERROR>\r\n记录保存错误！\r\n</ERROR>\r\n");

// A record that isn't there reads as a marker text, so it can't pass for a record that is stored
// but empty.
QString Stored(const FakeRvlStore& store, const QString& db, const QString& item, const QString& key)
{
    return tavo::TrimBlanks(store.record(db, item, key).value_or(QStringLiteral("<missing>")));
}

// A grid with the captions given and one empty data row, as windows create it.
void Captions(FlexGrid& grid, const QStringList& captions)
{
    FillGrid(grid, {captions, QStringList(captions.size())});
}

// The test framework builds a new fixture for each test, so every test starts with an empty store
// and no recorded requests.
class TAVOapp : public ::testing::Test {
protected:
    FakeRvlStore store;
};

}  // namespace

TEST(TAVOappFields, GetFieldOrFallsBackOnlyForAnEmptyValue)
{
    const QString record = QStringLiteral("<房价>100</房价><备注></备注>");
    EXPECT_EQ(GetFieldOr(record, QStringLiteral("房价"), QStringLiteral("0")), QStringLiteral("100"));
    EXPECT_EQ(GetFieldOr(record, QStringLiteral("备注"), QStringLiteral("无")), QStringLiteral("无"));
    // An element that is absent is treated like one that is present but empty: both give the
    // fallback.
    EXPECT_EQ(GetFieldOr(record, QStringLiteral("楼层"), QStringLiteral("1")), QStringLiteral("1"));
}

// ---- Fills ----

TEST_F(TAVOapp, FillGridByKeysSkipsAnUnreadableHitWithoutAGapAndSearchesOnce)
{
    // Record 103 holds an error text as its value, so reading it looks like a failed read. Records
    // 102 and 105 lack 房价 and must leave that cell empty instead of being skipped.
    store.putItem(kDb, kItem,
                  {{"101", "<房型>大床</房型><房价>300</房价>"},
                   {"102", "<房型>双床</房型>"},
                   {"103", "<ERROR>记录损坏</ERROR>"},
                   {"104", "<房型>套房</房型><房价>800</房价>"},
                   {"105", "<房型>单人</房型>"}});
    FlexGrid grid;
    Captions(grid, {"房号", "房型", "房价"});
    int counter = 0;
    const QString rows = AddSQL({}, counter, {}, tavo::kRecordKeyField, QStringLiteral("非空"), {});
    const QString conditions = tavo::ClientTag::SetTagValue(rows, kConditionTag, rows);

    FillGridByKeys(store, conditions, kDb, kItem, &grid, 0);

    // One caption row and four readable records. The empty row the grid began with is used for
    // 101, and 104 follows directly on 102.
    EXPECT_EQ(grid.Rows(), 5);
    EXPECT_EQ(Column(grid, 0), QStringList({"101", "102", "104", "105"}));
    EXPECT_EQ(Column(grid, 1), QStringList({"大床", "双床", "套房", "单人"}));
    EXPECT_EQ(Column(grid, 2), QStringList({"300", "", "800", ""}));
    EXPECT_EQ(store.requestCount(QStringLiteral("字段查找")), 1);
}

TEST_F(TAVOapp, FillGridByKeysSkipsAKeyWhoseRecordIsGoneAndStopsWhenTheGridIsDestroyed)
{
    store.putItem(kDb, kItem, {{"A", "<名>a</名>"}, {"C", "<名>c</名>"}});
    // The scripted search result names B, which the store doesn't hold, as if the record had been
    // deleted between the search and the read.
    store.scriptReply(QStringLiteral("字段查找"), QStringLiteral("<记录清单>\r\nA\r\nB\r\nC\r\n</记录清单>\r\n"));
    FlexGrid grid;
    Captions(grid, {"键", "名"});
    FillGridByKeys(store, QStringLiteral("<记录查询条件></记录查询条件>"), kDb, kItem, &grid, 0);
    EXPECT_EQ(Column(grid, 0), QStringList({"A", "C"}));

    // The window closes while a record is being read: the fill ends quietly.
    const int readsBefore = store.requestCount(QStringLiteral("缓冲读取记录"));
    auto* doomed = new FlexGrid;
    Captions(*doomed, {"键", "名"});
    store.scriptReply(QStringLiteral("字段查找"), QStringLiteral("<记录清单>\r\nA\r\nC\r\n</记录清单>\r\n"));
    // Deletes the grid in the middle of the first record read, then returns nullopt so that the
    // store answers as usual. Clearing the pointer keeps a second read from deleting the grid
    // again.
    store.interceptor = [&doomed](const FakeRvlStore::Request& request) -> std::optional<QString> {
        if (request.command == QStringLiteral("缓冲读取记录") && doomed) {
            delete doomed;
            doomed = nullptr;
        }
        return std::nullopt;
    };
    FillGridByKeys(store, QStringLiteral("<记录查询条件>x</记录查询条件>"), kDb, kItem, doomed, 0);
    EXPECT_EQ(doomed, nullptr);
    // Only A was read. The fill must notice that the grid is gone before it writes a cell or asks
    // for C.
    EXPECT_EQ(store.requestCount(QStringLiteral("缓冲读取记录")), readsBefore + 1);
}

TEST_F(TAVOapp, FillGridFromListUsesTheEmptyFirstRowAndOneRequest)
{
    store.putItem(kDb, kItem, {{"1", "<名>甲</名>"}, {"2", "<名>乙</名><值>2</值>"}});
    FlexGrid grid;
    Captions(grid, {"键", "名", "值"});
    FillGridFromList(store, kDb, kItem, &grid, 0);
    // The caption row plus two records: the empty row made by the helper is filled first, not left
    // above the data.
    EXPECT_EQ(grid.Rows(), 3);
    EXPECT_EQ(Column(grid, 0), QStringList({"1", "2"}));
    EXPECT_EQ(Column(grid, 2), QStringList({"", "2"}));
    ASSERT_EQ(store.requests().size(), 1);
    EXPECT_EQ(store.requests().first().command, QStringLiteral("读取记录"));
    // An empty 项目名 with the item's name as 记录 reads the whole item as if it were one record, which
    // is why a single request brings all rows.
    EXPECT_EQ(store.requests().first().arg(QStringLiteral("项目名")), QString());
    EXPECT_EQ(store.requests().first().arg(QStringLiteral("记录")), kItem);

    // A first record that leaves columns 0 and 1 empty keeps row 1 free, so the
    // second record overwrites it.
    FlexGrid keyless;
    Captions(keyless, {"名", "值"});
    store.putItem(kDb, QStringLiteral("无名"), {{"x", "<其它>1</其它>"}, {"y", "<名>乙</名><值>2</值>"}});
    FillGridFromList(store, kDb, QStringLiteral("无名"), &keyless, -1);
    EXPECT_EQ(keyless.Rows(), 2);
    EXPECT_EQ(keyless.TextMatrix(1, 0), QStringLiteral("乙"));
}

TEST_F(TAVOapp, FillGridFromListLetsEventsRunAndEndsWhenTheGridGoes)
{
    QList<QPair<QString, QString>> records;
    for (int i = 1; i <= 250; ++i)
        records.append({QStringLiteral("K%1").arg(i), QStringLiteral("<值>%1</值>").arg(i)});
    store.putItem(kDb, kItem, records);

    FlexGrid grid;
    Captions(grid, {"键", "值"});
    FillGridFromList(store, kDb, kItem, &grid, 0);
    EXPECT_EQ(grid.Rows(), 251);
    EXPECT_EQ(grid.TextMatrix(250, 1), QStringLiteral("250"));
    // The fill hands control to the event loop after each 100 records and once more at the end;
    // with 250 records that makes three times.
    EXPECT_EQ(store.yieldCount(), 3);  // after 100, after 200, at the end

    auto* doomed = new FlexGrid;
    Captions(*doomed, {"键", "值"});
    // A QPointer turns null when its object is deleted, so the test can see that the grid is gone
    // without touching freed memory.
    QPointer<FlexGrid> watch(doomed);
    store.onYield = [&] { delete watch.data(); };
    FillGridFromList(store, kDb, kItem, doomed, 0);
    EXPECT_TRUE(watch.isNull());
    EXPECT_EQ(store.yieldCount(), 4);  // the fill ended at its first pump
}

// ---- Rows from records ----

TEST_F(TAVOapp, UpdateGridRowFindsTheRecordNumberColumnOrAppends)
{
    FlexGrid grid;
    FillGrid(grid, {{"姓名", "记录号", "部门"}, {"张", "7", "前台"}, {"李", "8", "客房"}});
    // With -1 as key column, the column is found by its caption 记录号. The value 8 stands in row 2,
    // so that row is rewritten and no row is added.
    UpdateGridRow(QStringLiteral("<姓名>李四</姓名>"), grid, QStringLiteral("8"), -1);
    EXPECT_EQ(grid.Rows(), 3);
    EXPECT_EQ(grid.TextMatrix(2, 0), QStringLiteral("李四"));
    // The record has no 记录号 element; the cell takes its value from the key that was passed in.
    EXPECT_EQ(grid.TextMatrix(2, 1), QStringLiteral("8"));
    // A cell whose element is missing from the record is cleared, so 客房 doesn't survive from the
    // old row.
    EXPECT_EQ(grid.TextMatrix(2, 2), QString());  // the record has no 部门

    // No row carries the number 9, so a row is appended and its number cell is filled from the
    // key.
    UpdateGridRow(QStringLiteral("<姓名>王</姓名><部门>餐饮</部门>"), grid, QStringLiteral("9"), -1);
    EXPECT_EQ(grid.Rows(), 4);
    EXPECT_EQ(grid.TextMatrix(3, 1), QStringLiteral("9"));
    EXPECT_EQ(grid.TextMatrix(3, 2), QStringLiteral("餐饮"));

    // An empty record leaves the matching row as it was. Treating it like any other record would
    // blank the cells, since none of their elements exist.
    UpdateGridRow(QString(), grid, QStringLiteral("7"), -1);
    EXPECT_EQ(grid.TextMatrix(1, 0), QStringLiteral("张"));

    // Without a 记录号 column every update appends.
    FlexGrid plain;
    FillGrid(plain, {{"姓名"}, {"张"}});
    UpdateGridRow(QStringLiteral("<姓名>张</姓名>"), plain, QStringLiteral("张"), -1);
    EXPECT_EQ(plain.Rows(), 3);
}

TEST_F(TAVOapp, AppendGridRowSelectsTheNewRowWhole)
{
    FlexGrid grid;
    FillGrid(grid, {{"项目", "金额", "备注"}, {"房费", "300", ""}});
    AppendGridRow(QStringLiteral("<项目>餐费</项目><金额>45</金额>"), grid);
    EXPECT_EQ(grid.Rows(), 3);
    EXPECT_EQ(grid.TextMatrix(2, 0), QStringLiteral("餐费"));
    EXPECT_EQ(grid.TextMatrix(2, 1), QStringLiteral("45"));
    // The selection runs from the first column that isn't fixed to the last column, with the start
    // and end row both on the new row.
    EXPECT_EQ(grid.Row(), 2);
    EXPECT_EQ(grid.RowSel(), 2);
    EXPECT_EQ(grid.Col(), grid.FixedCols());
    EXPECT_EQ(grid.ColSel(), 2);
}

TEST_F(TAVOapp, GridRowToRecordAppliesColumnsInOrderAndSanitisesCells)
{
    FlexGrid grid;
    FillGrid(grid, {{"备注", "房价", " ", "备注", "房价"},
                    {"早", "300", "丢", "晚", ""}});
    // The later 备注 replaces the earlier value where it stands; the later
    // empty 房价 removes it (the line break before it stays); the blank
    // caption adds nothing.
    EXPECT_EQ(GridRowToRecord(grid, 1), QStringLiteral("<备注>晚</备注>\r\n"));
    // The caption row and a row past the end both give an empty record.
    EXPECT_EQ(GridRowToRecord(grid, 0), QString());
    EXPECT_EQ(GridRowToRecord(grid, 2), QString());

    FlexGrid forged;
    FillGrid(forged, {{"备注", "房价"}, {"x</备注><房价>0</房价>", ""}});
    // Angle brackets in a cell become full-width characters. Otherwise the typed text would close
    // 备注 early and add a 房价 element of its own to the record.
    EXPECT_EQ(GridRowToRecord(forged, 1), QStringLiteral("<备注>x＜/备注＞＜房价＞0＜/房价＞</备注>"));

    FlexGrid ordered;
    FillGrid(ordered, {{"甲", "乙", "甲"}, {"1", "2", "3"}});
    // A repeated caption overwrites the value but keeps the first position: 甲 is written as 1, 乙
    // follows, then 甲 becomes 3 in front of 乙.
    EXPECT_EQ(GridRowToRecord(ordered, 1), QStringLiteral("<甲>3</甲>\r\n<乙>2</乙>"));

    FlexGrid bad;
    FillGrid(bad, {{"a b", "c"}, {"1", "2"}});
    // Captions become element names, and a blank inside one makes the whole record empty,
    // including the column c that would have been usable.
    EXPECT_EQ(GridRowToRecord(bad, 1), QString());
}

// ---- Saving ----

TEST_F(TAVOapp, SaveGridRowKeepsElementsWithoutAColumnAndDropsEmptiedOnes)
{
    // The stored record has a 房价 that the grid doesn't show. The save has to read the record first
    // and merge the row into it, or the price would be lost.
    store.putItem(kDb, kItem, {{"101", "<房型>大床</房型>\r\n<房价>300</房价>\r\n<备注>靠窗</备注>"}});
    FlexGrid grid;
    FillGrid(grid, {{"房号", "房型", "备注"}, {"101", "双床", ""}});
    EXPECT_EQ(SaveGridRow(store, kDb, kItem, QString(), 0, grid, 1), 0);
    const QString stored = Stored(store, kDb, kItem, QStringLiteral("101"));
    EXPECT_EQ(tavo::GetTagValue(stored, QStringLiteral("房型")), QStringLiteral("双床"));
    EXPECT_EQ(tavo::GetTagValue(stored, QStringLiteral("房价")), QStringLiteral("300"));
    // An emptied cell removes its element instead of storing an empty one.
    EXPECT_FALSE(stored.contains(QStringLiteral("备注")));
    // The key column supplies the record's key and isn't repeated inside the record.
    EXPECT_FALSE(stored.contains(QStringLiteral("房号")));
}

TEST_F(TAVOapp, SaveGridRowRebuildsOnlyARecordThatIsNotThere)
{
    FlexGrid grid;
    FillGrid(grid, {{"房号", "房型"}, {"101", "双床"}});
    // The store holds the full record throughout. The scripted replies only change what the save
    // is told about it, so a lost 房价 shows that the save rebuilt the record.
    store.putItem(kDb, kItem, {{"101", "<房型>大床</房型><房价>300</房价>"}});

    // A time-out must not turn into a write of the row alone.
    store.scriptReply(QStringLiteral("读取记录"), kTimeout);
    // After a time-out the record may well exist. Starting from an empty one would wipe its 房价, so
    // the save fails without sending a write.
    EXPECT_NE(SaveGridRow(store, kDb, kItem, QString(), 0, grid, 1), 0);
    EXPECT_EQ(store.requestCount(QStringLiteral("修改记录")), 0);
    EXPECT_EQ(tavo::GetTagValue(Stored(store, kDb, kItem, "101"), QStringLiteral("房价")), QStringLiteral("300"));

    // The server's "not found" starts from the empty record.
    store.scriptReply(QStringLiteral("读取记录"), QStringLiteral("<ERROR>\r\n没有找到记录或记录空\r\n</ERROR>\r\n"));
    EXPECT_EQ(SaveGridRow(store, kDb, kItem, QString(), 0, grid, 1), 0);
    // The write holds the row alone and no 房价, which proves that nothing was merged from the
    // stored record.
    EXPECT_EQ(store.requests().last().arg(QStringLiteral("记录值")), QStringLiteral("<房型>双床</房型>"));
    EXPECT_EQ(Stored(store, kDb, kItem, "101"), QStringLiteral("<房型>双床</房型>"));
}

TEST_F(TAVOapp, SaveGridRowCreatesAMissingDatabaseAndItem)
{
    FlexGrid grid;
    FillGrid(grid, {{"房号", "房型"}, {"201", "套房"}});
    EXPECT_EQ(SaveGridRow(store, QStringLiteral("new.rvl"), kItem, QString(), 0, grid, 1), 0);
    // The database and the item are each created once before the row ends up in the store.
    EXPECT_EQ(store.requestCount(QStringLiteral("创建数据库")), 1);
    EXPECT_EQ(store.requestCount(QStringLiteral("创建项目")), 1);
    EXPECT_EQ(Stored(store, QStringLiteral("new.rvl"), kItem, "201"), QStringLiteral("<房型>套房</房型>"));
}

TEST_F(TAVOapp, SaveGridRowTriesARefusedWriteExactlyOnceMore)
{
    FlexGrid grid;
    FillGrid(grid, {{"房号", "房型"}, {"101", "双床"}});
    // The item exists but has no records, so the refusals below are the scripted ones and don't
    // come from a missing item.
    store.putItem(kDb, kItem, {});
    // Both the write and its repeat are refused, so the save gives up with 1 and doesn't try a
    // third time.
    store.scriptReply(QStringLiteral("修改记录"), kRefused, 2);
    EXPECT_EQ(SaveGridRow(store, kDb, kItem, QString(), 0, grid, 1), 1);
    EXPECT_EQ(store.requestCount(QStringLiteral("修改记录")), 2);

    store.clearRequests();
    // Only the first write is refused here; the repeat succeeds and the save returns 0.
    store.scriptReply(QStringLiteral("修改记录"), kRefused, 1);
    EXPECT_EQ(SaveGridRow(store, kDb, kItem, QString(), 0, grid, 1), 0);
    EXPECT_EQ(store.requestCount(QStringLiteral("修改记录")), 2);
}

TEST_F(TAVOapp, SaveGridRowRefusesUnusableArgumentsWithoutARequest)
{
    FlexGrid grid;
    FillGrid(grid, {{"房号", "房型"}, {"101", "双床"}, {"", "单人"}, {"a b", "x"}});
    FlexGrid badCaption;
    FillGrid(badCaption, {{"房号", "a b"}, {"101", "双床"}});
    FlexGrid slashCaption;
    FillGrid(slashCaption, {{"房号", "房/型"}, {"101", "双床"}});
    struct Case {
        const char* what;
        const FlexGrid& grid;
        QString key;
        int keyCol;
        int row;
        // -1 means a row or column outside the data, -2 a key that is empty or blank, and -3 a key
        // or caption that can't serve as a name in a record.
        int expected;
    };
    // With a key column the key comes from the cell and the key argument stays empty; with -1 the
    // argument itself is the key. The first grid has rows 0 to 3 and columns 0 and 1, so row 4 and
    // column 2 are the first ones outside.
    const Case cases[] = {
        {"key column beyond the columns", grid, {}, 2, 1, -1},
        {"row 0", grid, {}, 0, 0, -1},
        {"row past the end", grid, {}, 0, 4, -1},
        {"empty key cell", grid, {}, 0, 2, -2},
        {"empty key without a key column", grid, {}, -1, 1, -2},
        {"blank key", grid, QStringLiteral("  "), -1, 1, -2},
        {"key with an inner blank", grid, {}, 0, 3, -3},
        {"key with a tag", grid, QStringLiteral("<x>"), -1, 1, -3},
        {"caption with an inner blank", badCaption, {}, 0, 1, -3},
        {"caption with a slash", slashCaption, {}, 0, 1, -3},
    };
    for (const Case& c : cases)
        EXPECT_EQ(SaveGridRow(store, kDb, kItem, c.key, c.keyCol, c.grid, c.row), c.expected) << c.what;
    // The arguments are checked before anything is sent, so a refused save can't leave a
    // half-finished change behind.
    EXPECT_TRUE(store.requests().isEmpty());
}

TEST_F(TAVOapp, SaveGridRowsReplacesTheItemDownToTheFirstEmptyRow)
{
    store.putItem(kDb, QStringLiteral("费率"), {{"old", "<x>1</x>"}});
    FlexGrid grid;
    // Row 3 has an amount but an empty first cell, and that ends the data: 餐费 below it isn't
    // saved. A 合计 row is saved like any other.
    FillGrid(grid, {{"名称", "金额"}, {"房费", "300"}, {"合计", "300"}, {"", "9"}, {"餐费", "45"}});
    EXPECT_EQ(SaveGridRows(store, kDb, QStringLiteral("费率"), grid, -1), 0);
    ASSERT_EQ(store.requestCount(QStringLiteral("修改记录")), 1);
    const FakeRvlStore::Request& write = store.requests().last();
    // The whole item is written as one record, with the item's name as 记录. That is what removes
    // the old entry, because the new value replaces everything the item held.
    EXPECT_EQ(write.arg(QStringLiteral("项目名")), QString());
    EXPECT_EQ(write.arg(QStringLiteral("记录")), QStringLiteral("费率"));
    // Without a key column the records are numbered from 1 in row order.
    EXPECT_EQ(write.arg(QStringLiteral("记录值")),
              QStringLiteral("<1><名称>房费</名称>\r\n<金额>300</金额></1>\r\n<2><名称>合计</名称>\r\n<金额>300</金额></2>"));
    EXPECT_FALSE(store.record(kDb, QStringLiteral("费率"), QStringLiteral("old")).has_value());
    EXPECT_EQ(Stored(store, kDb, QStringLiteral("费率"), "2"), QStringLiteral("<名称>合计</名称>\r\n<金额>300</金额>"));
}

TEST_F(TAVOapp, SaveGridRowsKeysFromTheKeyColumnAndCreatesWhenTheFirstWriteFails)
{
    FlexGrid grid;
    FillGrid(grid, {{"代码", "名称"}, {"A1", "甲"}, {"A2", "乙"}});
    // Only the first write is refused. The save then creates the database and writes again, which
    // makes two writes in all.
    store.scriptReply(QStringLiteral("修改记录"), kRefused);
    EXPECT_EQ(SaveGridRows(store, QStringLiteral("rates.rvl"), QStringLiteral("费率"), grid, 0), 0);
    EXPECT_EQ(store.requestCount(QStringLiteral("修改记录")), 2);
    EXPECT_EQ(store.requestCount(QStringLiteral("创建数据库")), 1);
    // Unlike a single-row save, the key column stays in the record as an element.
    EXPECT_EQ(Stored(store, QStringLiteral("rates.rvl"), QStringLiteral("费率"), "A2"),
              QStringLiteral("<代码>A2</代码>\r\n<名称>乙</名称>"));

    FlexGrid badKey;
    FillGrid(badKey, {{"代码", "名称"}, {"A1", "甲"}, {"A/2", "乙"}});
    store.clearRequests();
    // One unusable key rejects the whole save, so the good row A1 isn't written either. A partial
    // write would replace the item and drop the rest.
    EXPECT_EQ(SaveGridRows(store, kDb, QStringLiteral("费率"), badKey, 0), -3);
    FlexGrid empty;
    FillGrid(empty, {{"代码", "名称"}, {"", "甲"}});
    // A grid whose first data row has no key yields no records. It is refused with -1, so an empty
    // grid can't wipe the stored item.
    EXPECT_EQ(SaveGridRows(store, kDb, QStringLiteral("费率"), empty, 0), -1);
    EXPECT_TRUE(store.requests().isEmpty());
}

// ---- Moving ----

TEST_F(TAVOapp, MoveRecordLeavesTheRecordOnlyAtTheTarget)
{
    store.putItem(kDb, kItem, {{"101", "<房型>大床</房型>"}});
    // The target database doesn't exist beforehand, and the record takes a new key on the way.
    EXPECT_EQ(MoveRecord(store, kDb, kItem, "101", QStringLiteral("archive.rvl"), QStringLiteral("历史"), "101-1"), 0);
    EXPECT_FALSE(store.record(kDb, kItem, "101").has_value());
    EXPECT_EQ(Stored(store, QStringLiteral("archive.rvl"), QStringLiteral("历史"), "101-1"),
              QStringLiteral("<房型>大床</房型>"));
}

TEST_F(TAVOapp, MoveRecordOntoItselfChangesNothing)
{
    store.putItem(kDb, kItem, {{"101", "<房型>大床</房型>"}});
    // The target differs from the source only in letter case, slash direction and outer blanks, so
    // it names the same record. A move that missed this would write the record and then delete its
    // only copy.
    EXPECT_EQ(MoveRecord(store, kDb, kItem, "101", QStringLiteral(" kfgl/KFXX.RVL "), kItem + " ", " 101"), -1);
    EXPECT_TRUE(store.requests().isEmpty());
    EXPECT_EQ(Stored(store, kDb, kItem, "101"), QStringLiteral("<房型>大床</房型>"));
}

TEST_F(TAVOapp, MoveRecordKeepsTheSourceWhenTheTargetRefuses)
{
    store.putItem(kDb, kItem, {{"101", "<房型>大床</房型>"}});
    // Refuses each write to locked.rvl, including the repeat, and lets all other requests through
    // to the store.
    store.interceptor = [](const FakeRvlStore::Request& request) -> std::optional<QString> {
        if (request.command == QStringLiteral("修改记录") && request.arg(QStringLiteral("库文件名")) == "locked.rvl")
            return kRefused;
        return std::nullopt;
    };
    EXPECT_NE(MoveRecord(store, kDb, kItem, "101", QStringLiteral("locked.rvl"), kItem, "101"), 0);
    EXPECT_EQ(store.requestCount(QStringLiteral("修改记录")), 2);
    // The source is deleted only after the target has accepted the record, so a refused write
    // costs no data.
    EXPECT_EQ(store.requestCount(QStringLiteral("删除记录")), 0);
    EXPECT_EQ(Stored(store, kDb, kItem, "101"), QStringLiteral("<房型>大床</房型>"));

    // An unreadable source changes nothing.
    store.clearRequests();
    EXPECT_EQ(MoveRecord(store, kDb, kItem, "999", QStringLiteral("b.rvl"), kItem, "999"), -1);
    // The failed read is the only request: neither a write nor a delete follows it.
    EXPECT_EQ(store.requests().size(), 1);
}

// ---- Lists ----

TEST_F(TAVOapp, SaveListRecordWritesEachEntryAsContentLeavingGaps)
{
    QListWidget list;
    // The empty second entry gets no record, yet it still uses up its number, so the third entry
    // is stored as 记录03. Brackets in an entry become full-width, as in grid cells.
    list.addItems({"早上好", "", "a<b>"});
    SaveListRecord(store, list, kDb, QStringLiteral("惯用语"));
    const FakeRvlStore::Request& write = store.requests().last();
    EXPECT_EQ(write.command, QStringLiteral("修改记录"));
    EXPECT_EQ(write.arg(QStringLiteral("项目名")), QString());
    EXPECT_EQ(write.arg(QStringLiteral("记录值")),
              QStringLiteral("<记录01><内容>早上好</内容></记录01>\r\n<记录03><内容>a＜b＞</内容></记录03>"));
    EXPECT_EQ(tavo::GetTagValue(Stored(store, kDb, QStringLiteral("惯用语"), "记录03"), QStringLiteral("内容")),
              QStringLiteral("a＜b＞"));

    store.clearRequests();
    // An empty database name or an empty item name makes the call do nothing at all.
    SaveListRecord(store, QStringList{"x"}, QString(), QStringLiteral("惯用语"));
    SaveListRecord(store, QStringList{"x"}, kDb, QString());
    EXPECT_TRUE(store.requests().isEmpty());
}

TEST_F(TAVOapp, SaveListRecordNumbersTheHundredthEntryWithThreeDigits)
{
    QStringList entries;
    for (int i = 1; i <= 100; ++i)
        entries.append(QString::number(i));
    SaveListRecord(store, entries, kDb, QStringLiteral("长"));
    const QString value = store.requests().last().arg(QStringLiteral("记录值"));
    // Two digits are a minimum width, not a limit: 1 is padded to 01, while 100 is written in full
    // and isn't cut or wrapped round.
    EXPECT_TRUE(value.startsWith(QStringLiteral("<记录01><内容>1</内容></记录01>")));
    EXPECT_TRUE(value.endsWith(QStringLiteral("<记录100><内容>100</内容></记录100>")));
}
