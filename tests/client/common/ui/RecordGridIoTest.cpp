// The record grids' fills and saves against the in-memory store.
#include "tests/support/GridTestSupport.h"

#include "client/common/rules/QueryCondition.h"
#include "client/common/rules/RecentList.h"
#include "client/common/ui/RecordGridIo.h"
#include "shared/text/TaggedText.h"
#include "shared/text/TextUtil.h"
#include "tests/support/FakeRvlStore.h"

#include <QComboBox>
#include <QListWidget>
#include <QPointer>
#include <gtest/gtest.h>

using namespace hostra;
using namespace hostra::test;

namespace {

// Checks how records become grid rows and how rows and list entries become records again, over an
// in-memory store that counts requests and can refuse them or lose replies. A fill by keys
// searches once and then reads the records one by one, while a fill from a list gets the whole
// item in one request. Both can let other code run while they wait, so the grid may be destroyed
// in the middle and must not be touched afterwards. Row 0 holds the captions that tie columns to
// record elements.
const QString kDb = QStringLiteral("Kfgl\\Kfxx.rvl");
const QString kItem = QStringLiteral("客房");
// A grid with the captions given and one empty data row, as windows create it.
void Captions(FlexGrid& grid, const QStringList& captions)
{
    // The second list holds one empty text for each caption, which gives the fills a free row 1 to
    // start with.
    FillGrid(grid, {captions, QStringList(captions.size())});
}

class RecordGridIo : public ::testing::Test {
protected:
    // A record that does not exist reads as <missing>, so a comparison can tell it from one stored
    // empty.
    QString Stored(const QString& item, const QString& key) const
    {
        return tavo::TrimBlanks(store.record(kDb, item, key).value_or(QStringLiteral("<missing>")));
    }

    FakeRvlStore store;
};

}  // namespace

// ---- Fills ----

TEST_F(RecordGridIo, FillGridByKeysListsEveryHitWhateverTextItHoldsAndSearchesOnce)
{
    // A record holding the error block's text is a record: the server's
    // answer is judged by its frame.
    store.putItem(kDb, kItem,
                  {{"101", "<房型>大床</房型><房价>300</房价>"},
                   {"102", "<房型>双床</房型>"},
                   {"103", "<ERROR>记录损坏</ERROR>"},
                   {"104", "<房型>套房</房型><房价>800</房价>"},
                   {"105", "<房型>单人</房型>"}});
    FlexGrid grid;
    Captions(grid, {"房号", "房型", "房价"});
    int counter = 0;
    // The condition asks for a record key that is not empty. All five records have one, so all
    // five are hits.
    const QString rows = AddSQL({}, counter, {}, tavo::kRecordKeyField, QStringLiteral("非空"), {});
    const QString conditions = tavo::ClientTag::SetTagValue(rows, kConditionTag, rows);

    EXPECT_EQ(FillGridByKeys(store, conditions, kDb, kItem, &grid, 0), ReadOutcome::Found);

    // Five records and the caption row; the first record takes the empty row 1.
    EXPECT_EQ(grid.Rows(), 6);
    EXPECT_EQ(Column(grid, 0), QStringList({"101", "102", "103", "104", "105"}));
    // Record 103 has no 房型, so its cell stays empty, but it still gets its row.
    EXPECT_EQ(Column(grid, 1), QStringList({"大床", "双床", "", "套房", "单人"}));
    EXPECT_EQ(Column(grid, 2), QStringList({"300", "", "", "800", ""}));
    // One search serves the whole fill, however many records it finds.
    EXPECT_EQ(store.requestCount(QStringLiteral("字段查找")), 1);
}

// Each request of a fill refused, or its reply lost after the store served
// it: the fill says it could not read, and lists nothing it did not read.
struct FillFault {
    // Becomes part of the test's name, so it must differ from case to case.
    const char* name;
    bool byKeys;        // FillGridByKeys, else FillGridFromList
    const char* word;   // the request disturbed
    bool lost;
    QStringList listed; // column 0 afterwards
};

class RecordGridFill : public RecordGridIo, public ::testing::WithParamInterface<FillFault> {
protected:
    // The condition matches any record with a key, so both kinds of fill should list the same
    // records when nothing is disturbed.
    ReadOutcome fill(FlexGrid& grid)
    {
        int counter = 0;
        const QString rows = AddSQL({}, counter, {}, tavo::kRecordKeyField, QStringLiteral("非空"), {});
        const QString conditions = tavo::ClientTag::SetTagValue(rows, kConditionTag, rows);
        return GetParam().byKeys ? FillGridByKeys(store, conditions, kDb, kItem, &grid, 0)
                                 : FillGridFromList(store, kDb, kItem, &grid, 0);
    }
};

TEST_P(RecordGridFill, AFillWithoutAnAnswerSaysSoAndListsOnlyWhatItRead)
{
    const FillFault& fault = GetParam();
    // The keys are ERROR and SUCCESS on purpose: a fill that looked for these words in the reply's
    // text would take a record for an outcome.
    store.putItem(kDb, kItem, {{"ERROR", "<名>甲</名>"}, {"SUCCESS", "<名>乙</名>"}});
    const QString reply = fault.lost ? QStringLiteral("<ERROR>命令响应超时</ERROR>")
                                     : QStringLiteral("<ERROR>无法连接服务器</ERROR>");
    // A lost reply means that the store served the request and the answer was replaced; a refused
    // one was not served. The fill must report both as failed.
    if (fault.lost)
        store.scriptReplyAfterServing(QString::fromUtf8(fault.word), reply);
    else
        store.scriptReply(QString::fromUtf8(fault.word), reply);
    FlexGrid grid;
    Captions(grid, {"键", "名"});
    EXPECT_EQ(fill(grid), ReadOutcome::Failed);
    // A single empty text stands for the free row 1, left as it was because nothing was read.
    EXPECT_EQ(Column(grid, 0), fault.listed);

    // Read again undisturbed, the records named ERROR and SUCCESS are rows.
    FlexGrid again;
    Captions(again, {"键", "名"});
    // The scripted reply was used up by the first fill, so this one gets real answers.
    EXPECT_EQ(fill(again), ReadOutcome::Found);
    EXPECT_EQ(Column(again, 0), QStringList({"ERROR", "SUCCESS"}));
    EXPECT_EQ(Column(again, 1), QStringList({"甲", "乙"}));
}

// When the list or the search fails, nothing is listed. When one record read fails, it is the
// first, ERROR; the fill goes on, lists SUCCESS and still returns Failed, so a partly filled grid
// does not pass for a whole one.
const FillFault kFillFaults[] = {
    {"list refused", false, "读取记录", false, {""}},
    {"list lost", false, "读取记录", true, {""}},
    {"search refused", true, "字段查找", false, {""}},
    {"search lost", true, "字段查找", true, {""}},
    {"record refused", true, "缓冲读取记录", false, {"SUCCESS"}},
    {"record lost", true, "缓冲读取记录", true, {"SUCCESS"}},
};

// Test names may not contain blanks, so "list refused" becomes listrefused.
INSTANTIATE_TEST_SUITE_P(Faults, RecordGridFill, ::testing::ValuesIn(kFillFaults),
                         [](const ::testing::TestParamInfo<FillFault>& info) {
                             QString name = QString::fromUtf8(info.param.name);
                             name.remove(QLatin1Char(' '));
                             return name.toStdString();
                         });

TEST_F(RecordGridIo, FillGridByKeysSkipsAKeyWhoseRecordIsGoneAndStopsWhenTheGridIsDestroyed)
{
    store.putItem(kDb, kItem, {{"A", "<名>a</名>"}, {"C", "<名>c</名>"}});
    // The scripted search result names B, which is not stored, as if it had been deleted between
    // the search and the read.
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
    // The grid is deleted inside the first record read, while the fill is waiting for its answer.
    // Setting the pointer to null keeps a later read from deleting it twice.
    store.interceptor = [&doomed](const FakeRvlStore::Request& request) -> std::optional<QString> {
        if (request.command == QStringLiteral("缓冲读取记录") && doomed) {
            delete doomed;
            doomed = nullptr;
        }
        return std::nullopt;
    };
    FillGridByKeys(store, QStringLiteral("<记录查询条件>x</记录查询条件>"), kDb, kItem, doomed, 0);
    EXPECT_EQ(doomed, nullptr);
    // A is asked for and C is not: the fill has to notice after the first read that its grid is
    // gone.
    EXPECT_EQ(store.requestCount(QStringLiteral("缓冲读取记录")), readsBefore + 1);
}

TEST_F(RecordGridIo, FillGridFromListUsesTheEmptyFirstRowAndOneRequest)
{
    store.putItem(kDb, kItem, {{"1", "<名>甲</名>"}, {"2", "<名>乙</名><值>2</值>"}});
    FlexGrid grid;
    Captions(grid, {"键", "名", "值"});
    FillGridFromList(store, kDb, kItem, &grid, 0);
    EXPECT_EQ(grid.Rows(), 3);
    EXPECT_EQ(Column(grid, 0), QStringList({"1", "2"}));
    EXPECT_EQ(Column(grid, 2), QStringList({"", "2"}));
    ASSERT_EQ(store.requests().size(), 1);
    EXPECT_EQ(store.requests().first().command, QStringLiteral("读取记录"));
    // The whole item is asked for as if it were a record: the item name stays empty and the record
    // name is 客房.
    EXPECT_EQ(store.requests().first().arg(QStringLiteral("项目名")), QString());
    EXPECT_EQ(store.requests().first().arg(QStringLiteral("记录")), kItem);

    // A first record that leaves columns 0 and 1 empty keeps row 1 free, so the
    // second record overwrites it.
    FlexGrid keyless;
    Captions(keyless, {"名", "值"});
    store.putItem(kDb, QStringLiteral("无名"), {{"x", "<其它>1</其它>"}, {"y", "<名>乙</名><值>2</值>"}});
    // With -1 the keys x and y go into no column, so nothing marks row 1 as used after the first
    // record.
    FillGridFromList(store, kDb, QStringLiteral("无名"), &keyless, -1);
    EXPECT_EQ(keyless.Rows(), 2);
    EXPECT_EQ(keyless.TextMatrix(1, 0), QStringLiteral("乙"));
}

TEST_F(RecordGridIo, FillGridFromListLetsEventsRunAndEndsWhenTheGridGoes)
{
    QList<QPair<QString, QString>> records;
    // 250 records cross the pause after each hundred twice, and the end of the fill adds a third
    // one.
    for (int i = 1; i <= 250; ++i)
        records.append({QStringLiteral("K%1").arg(i), QStringLiteral("<值>%1</值>").arg(i)});
    store.putItem(kDb, kItem, records);

    FlexGrid grid;
    Captions(grid, {"键", "值"});
    FillGridFromList(store, kDb, kItem, &grid, 0);
    EXPECT_EQ(grid.Rows(), 251);
    EXPECT_EQ(grid.TextMatrix(250, 1), QStringLiteral("250"));
    EXPECT_EQ(store.yieldCount(), 3);  // after 100, after 200, at the end

    auto* doomed = new FlexGrid;
    Captions(*doomed, {"键", "值"});
    // Set to null by Qt when the grid dies, so the hook below can run again without deleting twice
    // and the test can see that the grid is gone.
    QPointer<FlexGrid> watch(doomed);
    store.onYield = [&] { delete watch.data(); };
    FillGridFromList(store, kDb, kItem, doomed, 0);
    EXPECT_TRUE(watch.isNull());
    // Three from the first fill and one from this one, which must not go on to a second hundred.
    EXPECT_EQ(store.yieldCount(), 4);  // the fill ended at its first pump
}

// ---- Rows from records ----

TEST_F(RecordGridIo, UpdateGridRowFindsTheRecordNumberColumnOrAppends)
{
    FlexGrid grid;
    FillGrid(grid, {{"姓名", "记录号", "部门"}, {"张", "7", "前台"}, {"李", "8", "客房"}});
    // Key 8 is looked up under the caption 记录号, found in row 2, and that row is rewritten in
    // place.
    UpdateGridRow(QStringLiteral("<姓名>李四</姓名>"), grid, QStringLiteral("8"), -1);
    EXPECT_EQ(grid.Rows(), 3);
    EXPECT_EQ(grid.TextMatrix(2, 0), QStringLiteral("李四"));
    EXPECT_EQ(grid.TextMatrix(2, 1), QStringLiteral("8"));
    EXPECT_EQ(grid.TextMatrix(2, 2), QString());  // the record has no 部门

    // No row has the number 9, so one is added and the number is written into its 记录号 cell.
    UpdateGridRow(QStringLiteral("<姓名>王</姓名><部门>餐饮</部门>"), grid, QStringLiteral("9"), -1);
    EXPECT_EQ(grid.Rows(), 4);
    EXPECT_EQ(grid.TextMatrix(3, 1), QStringLiteral("9"));
    EXPECT_EQ(grid.TextMatrix(3, 2), QStringLiteral("餐饮"));

    // An empty record changes nothing in the row it finds, unlike a record that merely lacks an
    // element, which empties that cell.
    UpdateGridRow(QString(), grid, QStringLiteral("7"), -1);
    EXPECT_EQ(grid.TextMatrix(1, 0), QStringLiteral("张"));

    // Without a 记录号 column every update appends.
    FlexGrid plain;
    FillGrid(plain, {{"姓名"}, {"张"}});
    UpdateGridRow(QStringLiteral("<姓名>张</姓名>"), plain, QStringLiteral("张"), -1);
    EXPECT_EQ(plain.Rows(), 3);
}

TEST_F(RecordGridIo, AppendGridRowSelectsTheNewRowWhole)
{
    FlexGrid grid;
    FillGrid(grid, {{"项目", "金额", "备注"}, {"房费", "300", ""}});
    AppendGridRow(QStringLiteral("<项目>餐费</项目><金额>45</金额>"), grid);
    EXPECT_EQ(grid.Rows(), 3);
    EXPECT_EQ(grid.TextMatrix(2, 0), QStringLiteral("餐费"));
    EXPECT_EQ(grid.TextMatrix(2, 1), QStringLiteral("45"));
    EXPECT_EQ(grid.Row(), 2);
    EXPECT_EQ(grid.RowSel(), 2);
    // The selection runs from the first column that is not fixed to the last one, here column 2,
    // so the new row is marked whole.
    EXPECT_EQ(grid.Col(), grid.FixedCols());
    EXPECT_EQ(grid.ColSel(), 2);
}

// ---- Rows out of the grid ----

TEST_F(RecordGridIo, SavesTakeTheGridsRowAndRefuseRowsOutsideTheData)
{
    store.putItem(kDb, kItem, {{"101", "<房型>大床</房型>\r\n<房价>300</房价>"}});
    FlexGrid grid;
    // Row 1 is 102 and row 2 is 101, so a save that took the wrong row would show up under the
    // wrong key.
    FillGrid(grid, {{"房号", "房型"}, {"102", "套房"}, {"101", "双床"}});
    EXPECT_EQ(GridRowToRecord(grid, 2), QStringLiteral("<房号>101</房号>\r\n<房型>双床</房型>"));
    // Row 0 is the captions and row 3 lies past the last one. Neither holds a record: the text is
    // empty, and the saves below return -1 before any request is sent.
    EXPECT_EQ(GridRowToRecord(grid, 0), QString());
    EXPECT_EQ(GridRowToRecord(grid, 3), QString());
    EXPECT_EQ(SaveGridRow(store, kDb, kItem, QString(), 0, grid, 0), -1);
    EXPECT_EQ(SaveGridRow(store, kDb, kItem, QString(), 0, grid, 3), -1);
    EXPECT_TRUE(store.requests().isEmpty());

    EXPECT_EQ(SaveGridRow(store, kDb, kItem, QString(), 0, grid, 2), 0);
    // 房型 comes from the grid, 房价 has no column and is kept, and the key stays out of the record.
    EXPECT_EQ(Stored(kItem, "101"), QStringLiteral("<房型>双床</房型>\r\n<房价>300</房价>"));
    EXPECT_FALSE(store.record(kDb, kItem, "102").has_value());

    // Saving all rows creates one record for each data row. Here the key column also stays inside
    // the record, as the 房号 element below shows, unlike the single row save above.
    EXPECT_EQ(SaveGridRows(store, kDb, QStringLiteral("全部"), grid, 0), 0);
    EXPECT_EQ(Stored(QStringLiteral("全部"), "102"), QStringLiteral("<房号>102</房号>\r\n<房型>套房</房型>"));
}

TEST_F(RecordGridIo, ListsAndComboBoxesSaveTheirEntries)
{
    QListWidget list;
    // The empty entry is left out but still counts, so the third one is stored as 记录03 and not
    // 记录02. Its angle brackets become full width.
    list.addItems({"早上好", "", "a<b>"});
    SaveListRecord(store, list, kDb, QStringLiteral("惯用语"));
    EXPECT_EQ(store.requests().last().arg(QStringLiteral("记录值")),
              QStringLiteral("<记录01><内容>早上好</内容></记录01>\r\n<记录03><内容>a＜b＞</内容></记录03>"));

    QComboBox combo;
    combo.addItems({"晚安"});
    // A combo box is saved in the same form as a list box.
    SaveListRecord(store, combo, kDb, QStringLiteral("惯用语"));
    EXPECT_EQ(store.requests().last().arg(QStringLiteral("记录值")), QStringLiteral("<记录01><内容>晚安</内容></记录01>"));
}

TEST_F(RecordGridIo, RecentListSavesTheFirstTwoColumnsAndKeepsThePointer)
{
    MemoryLoginState login;
    login.setUserName(QStringLiteral("张三"));
    const QString db = RecentListDatabase(QStringLiteral("张三"));
    // The user's own database and item are made first, so the save finds a place for its record.
    store.putItem(db, kRecentListItem, {});
    FlexGrid grid;
    FillGrid(grid, {{"名称", "编号", "备注"}, {"客户1", "K1", "x"}, {"客户2", "K2", "y"}});
    // A pointer other than the default shows whether the save puts back what it found.
    grid.SetMousePointer(2);
    SaveRecentList(store, login, grid, QStringLiteral("最近"));
    const auto value = store.record(db, kRecentListItem, QStringLiteral("最近"));
    ASSERT_TRUE(value.has_value());
    // The first column's text becomes the tag and the second its value, as in <客户2>K2</客户2>.
    EXPECT_EQ(tavo::GetTagValue(*value, QStringLiteral("客户2")), QStringLiteral("K2"));
    EXPECT_FALSE(value->contains(QStringLiteral("备注")));
    EXPECT_EQ(grid.MousePointer(), 2);
}
