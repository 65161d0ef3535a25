// The searches of the query windows against the in-memory store: rows handed
// to the sink as found, the row limit, the stop test and faults.
#include "client/common/rules/CmnSearch.h"
#include "client/common/rules/QueryCondition.h"
#include "tests/support/FakeRvlStore.h"

#include <gtest/gtest.h>
#include <stdexcept>

using namespace hostra;

namespace {

// Runs the query searches against a fake store and checks which rows come out and how each search
// ends. Search() builds the request and Sink() collects the rows, both wired to the fixture's
// members, so a test steers a search through stop or the store's hooks and reads the outcome from
// rows, starts and the request counts. rows keeps growing across searches, so it has to be cleared
// between two that both find something.
const QString kDb = QStringLiteral("Ygxx\\Ygxx.rvl");
const QString kItem = QStringLiteral("市场部");

QString FieldContains(const QString& field, const QString& text)
{
    int n = 0;
    return QStringLiteral("<记录查询条件>") + AddSQL(QString(), n, QStringLiteral("并且"), field,
                                                    QStringLiteral("包含"), text) +
           QStringLiteral("</记录查询条件>");
}

class CmnSearchRules : public ::testing::Test {
protected:
    void SetUp() override
    {
        store.putItem(kDb, kItem,
                      {{"001", "<姓名>张三</姓名>\r\n<地址>北京\r\n  朝阳</地址>"},
                       {"002", "<姓名>李四</姓名>\r\n<地址>上海</地址>"},
                       {"003", "<姓名>张五</姓名>"}});
    }

    GridSearch Search(const QString& conditions, int keyCol, const QStringList& captions = {"编号", "姓名", "地址"})
    {
        // 5000 is the row limit and 1 the rows already held, which tests override through rowLimit
        // and rowsHeld. The lambdas capture the fixture, so a later change to stop is seen by a
        // search already built.
        return {kDb, kItem, conditions, captions, keyCol, 5000, 1, [this] { return stop; }, [this] { ++starts; }};
    }
    SearchRowSink Sink()
    {
        return [this](const QStringList& cells) { rows.append(cells); };
    }

    FakeRvlStore store;
    QList<QStringList> rows;
    bool stop = false;
    int starts = 0;
};

}  // namespace

TEST_F(CmnSearchRules, HandsOnEachHitUnderTheCaptionsWithTheKey)
{
    EXPECT_EQ(CmnSearch(store, Search(FieldContains("姓名", "张"), 0), Sink()), SearchEnd::Done);
    // The line break and indent inside 001's address come out as one space, and 003, which has no
    // 地址, gets an empty cell rather than a shorter row.
    EXPECT_EQ(rows, QList<QStringList>({{"001", "张三", "北京 朝阳"}, {"003", "张五", ""}}));
    EXPECT_EQ(starts, 1);
    EXPECT_EQ(store.requestCount("字段查找"), 1);

    // With no key column every column comes from the record; keyword sets
    // take the keyword search.
    rows.clear();
    // 编号 is no tag in these records, so with key column -1 its cell stays empty.
    EXPECT_EQ(CmnSearch(store, Search(WriteConditionSets("张", "", ""), -1), Sink()), SearchEnd::Done);
    EXPECT_EQ(rows, QList<QStringList>({{"", "张三", "北京 朝阳"}, {"", "张五", ""}}));
    EXPECT_EQ(store.requestCount("查找记录"), 1);
}

TEST_F(CmnSearchRules, AMissingDatabaseDoesNothing)
{
    GridSearch search = Search(FieldContains("姓名", "张"), 0);
    search.database = "nothere.rvl";
    EXPECT_EQ(CmnSearch(store, search, Sink()), SearchEnd::NoDatabase);
    EXPECT_TRUE(rows.isEmpty());
    EXPECT_EQ(starts, 0);
    EXPECT_EQ(store.requestCount("字段查找"), 0);
    EXPECT_EQ(CmnSearchSub(store, search, "<记录查询字段>工作经历</记录查询字段>", 1, Sink()), SearchEnd::NoDatabase);
    EXPECT_EQ(starts, 0);
}

TEST_F(CmnSearchRules, TheStopTestIsAskedOnceEventsRanAfterEachRow)
{
    int asked = 0;
    GridSearch search = Search(WriteConditionSets("", "张,李", ""), 0);
    // The second question is answered with stop, so two rows and two yields show one yield and one
    // question per row.
    search.stopRequested = [&] { return ++asked == 2; };
    EXPECT_EQ(CmnSearch(store, search, Sink()), SearchEnd::Stopped);
    EXPECT_EQ(rows.size(), 2);
    EXPECT_EQ(store.yieldCount(), 2);

    // A stop the operator asks for while events run ends the search after the
    // row found last.
    rows.clear();
    search.stopRequested = [this] { return stop; };
    // stop turns true inside the first yield. A stop test asked before the events ran would miss
    // it and let a second row in.
    store.onYield = [this] { stop = true; };
    EXPECT_EQ(RunGridSearch(store, search, Sink()), SearchEnd::Stopped);
    EXPECT_EQ(rows.size(), 1);
}

TEST_F(CmnSearchRules, AFaultingStepEndsTheSearchAsStoppedKeepingTheRowsFound)
{
    store.interceptor = [](const FakeRvlStore::Request& request) -> std::optional<QString> {
        // 李四 matches, but reading the record throws before a row can be handed on. Returning
        // nullopt leaves the other commands to the store.
        if (request.command == QStringLiteral("缓冲读取记录"))
            throw std::runtime_error("read failed");
        return std::nullopt;
    };
    EXPECT_EQ(CmnSearch(store, Search(FieldContains("姓名", "李"), 0), Sink()), SearchEnd::Stopped);
    EXPECT_TRUE(rows.isEmpty());

    store.interceptor = nullptr;
    // This fault comes after the first row reached the sink, so 张三 stays and 张五 is not reached.
    store.onYield = [] { throw std::runtime_error("events failed"); };
    EXPECT_EQ(CmnSearch(store, Search(FieldContains("姓名", "张"), 0), Sink()), SearchEnd::Stopped);
    EXPECT_EQ(rows, QList<QStringList>({{"001", "张三", "北京 朝阳"}}));
}

TEST_F(CmnSearchRules, TheRowLimitCountsTheRowsTheGridHolds)
{
    QList<QPair<QString, QString>> records;
    for (int i = 0; i < 10; ++i)
        records.append({QString::number(100 + i), "<姓名>王" + QString::number(i) + "</姓名>"});
    store.putItem(kDb, "外地", records);
    GridSearch search = Search(FieldContains("姓名", "王"), 0);
    search.item = "外地";
    // 4998 held rows plus two hits make 5000, still within the limit. The third makes 5001 and
    // ends the search, though it has already been handed on.
    search.rowsHeld = 4998;
    EXPECT_EQ(CmnSearch(store, search, Sink()), SearchEnd::TooMany);
    EXPECT_EQ(rows.size(), 3);  // the 5001st grid row ends it

    rows.clear();
    search.rowsHeld = 1;
    search.rowLimit = 30000;
    EXPECT_EQ(CmnSearch(store, search, Sink()), SearchEnd::Done);
    EXPECT_EQ(rows.size(), 10);
}

TEST_F(CmnSearchRules, SubSearchGivesOneRowPerMatchingSubRecord)
{
    store.putItem(kDb, "人事",
                  {{"E01", "<姓名>张三</姓名>\r\n<工作经历>\r\n"
                           "<1>\r\n<单位>甲酒店</单位>\r\n<职务>经理</职务>\r\n</1>\r\n"
                           "<2>\r\n<单位>丙公司</单位>\r\n<职务>经理</职务>\r\n</2>\r\n"
                           "<3>\r\n<单位>丁酒店</单位>\r\n<职务>主管</职务>\r\n</3>\r\n</工作经历>"},
                   {"E02", "<姓名>李四</姓名>"}});
    int n = 0;
    const QString sub = "<记录查询条件>" + AddSQL(QString(), n, "并且", "单位", "包含", "酒店") +
                        "</记录查询条件>\r\n<记录查询字段>工作经历</记录查询字段>\r\n";
    // Both people match the main condition, but E02 has no 工作经历 and so yields no row in the
    // sub-search.
    GridSearch search = Search(WriteConditionSets("", "张,李", ""), 0, {"编号", "姓名", "单位", "职务"});
    search.item = "人事";
    // The 2 splits the captions: 编号 and 姓名 come from the record, 单位 and 职务 from each matching
    // sub-record. Sub-record 2 drops out because 丙公司 lacks 酒店.
    EXPECT_EQ(CmnSearchSub(store, search, sub, 2, Sink()), SearchEnd::Done);
    EXPECT_EQ(rows, QList<QStringList>({{"E01", "张三", "甲酒店", "经理"}, {"E01", "张三", "丁酒店", "主管"}}));
    EXPECT_EQ(starts, 1);

    // The limit is looked at after each record: its sub-records all come in.
    rows.clear();
    search.rowLimit = 1;
    EXPECT_EQ(CmnSearchSub(store, search, sub, 2, Sink()), SearchEnd::TooMany);
    EXPECT_EQ(rows.size(), 2);

    // Without a sub-field: the plain search, one row per record, every cell
    // from the record itself.
    rows.clear();
    search.rowLimit = 5000;
    EXPECT_EQ(CmnSearchSub(store, search, QString(), 2, Sink()), SearchEnd::Done);
    // With no sub-field, 单位 and 职务 show the first values in the record's text, here those of
    // sub-record 1.
    EXPECT_EQ(rows, QList<QStringList>({{"E01", "张三", "甲酒店", "经理"}, {"E02", "李四", "", ""}}));
}
