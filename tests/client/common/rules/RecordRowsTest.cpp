// The record-row rules against the in-memory store: records as rows, the
// saves of a row and of a whole item, moves and category-form lists.
#include "client/common/rules/RecordRows.h"
#include "client/common/rules/SettledWrite.h"
#include "shared/text/TaggedText.h"
#include "shared/text/TextUtil.h"
#include "tests/support/FakeRvlStore.h"
#include "tests/support/TestWriteKeeper.h"

#include <gtest/gtest.h>

using namespace hostra;

namespace {

// Written with a backslash and mixed case; the test of a move onto itself spells the same file
// with a slash and other capitals.
const QString kDb = QStringLiteral("Kfgl\\Kfxx.rvl");
const QString kItem = QStringLiteral("客房");
// Stands for an answer that never came: the write may or may not have landed, so a save has to
// read the key to find out. kRefused below is a definite answer, after which a save simply tries
// again.
const QString kTimeout = QStringLiteral("<ERROR>命令响应超时</ERROR>\r\n");
const QString kRefused = QStringLiteral("<ERROR>\r\n记录保存错误！\r\n</ERROR>\r\n");

// Reads the store directly, so checking a result adds no request to the counts the tests compare.
// The marker for an absent record keeps it distinct from one that exists but is empty.
QString Stored(const FakeRvlStore& store, const QString& db, const QString& item, const QString& key)
{
    return tavo::TrimBlanks(store.record(db, item, key).value_or(QStringLiteral("<missing>")));
}

// GoogleTest builds a new fixture for each test, so every test starts with its own store. Within
// one test the store and its request log carry on from save to save, which is why some tests clear
// the log or note a count first.
class RecordRows : public ::testing::Test {
protected:
    FakeRvlStore store;
};

}  // namespace

TEST(RecordFields, GetFieldOrFallsBackOnlyForAnEmptyValue)
{
    const QString record = QStringLiteral("<房价>100</房价><备注></备注>");
    EXPECT_EQ(GetFieldOr(record, QStringLiteral("房价"), QStringLiteral("0")), QStringLiteral("100"));
    // An element that is present but empty takes the fallback just as the absent 楼层 below does; a
    // caller cannot tell the two apart from the result.
    EXPECT_EQ(GetFieldOr(record, QStringLiteral("备注"), QStringLiteral("无")), QStringLiteral("无"));
    EXPECT_EQ(GetFieldOr(record, QStringLiteral("楼层"), QStringLiteral("1")), QStringLiteral("1"));
}

TEST(RecordFields, RecordCellsPutTheKeyAndEachCaptionsElement)
{
    const QString record = QStringLiteral("<房型>大床</房型><房价>300</房价>");
    EXPECT_EQ(RecordCells({"房号", "房型", "备注"}, "101", record, 0), QStringList({"101", "大床", ""}));
    // With no key column, 房号 is looked up like any other caption. The record has no such element,
    // so the cell stays empty and the key 101 appears nowhere.
    EXPECT_EQ(RecordCells({"房号", "房型"}, "101", record, -1), QStringList({"", "大床"}));
}

TEST(RecordFields, RowToRecordAppliesColumnsInOrderAndSanitisesCells)
{
    const QStringList captions = {"备注", "房价", " ", "备注", "房价"};
    // The later 备注 replaces the earlier value where it stands; the later
    // empty 房价 removes it (the line break before it stays); the blank
    // caption adds nothing.
    EXPECT_EQ(RowToRecord(captions, {"早", "300", "丢", "晚", ""}), QStringLiteral("<备注>晚</备注>\r\n"));

    // Angle brackets in a cell become full-width characters, so typed text can neither close its
    // own element nor add a 房价 of its own. The empty 房价 cell had nothing to remove and adds no
    // line break either.
    EXPECT_EQ(RowToRecord({"备注", "房价"}, {"x</备注><房价>0</房价>", ""}),
              QStringLiteral("<备注>x＜/备注＞＜房价＞0＜/房价＞</备注>"));
    // The third column writes 甲 again: its value changes from 1 to 3 in the place it already had,
    // ahead of 乙, instead of being appended.
    EXPECT_EQ(RowToRecord({"甲", "乙", "甲"}, {"1", "2", "3"}), QStringLiteral("<甲>3</甲>\r\n<乙>2</乙>"));
    // One caption with an inner blank voids the whole row: the result is empty even though column
    // c is usable.
    EXPECT_EQ(RowToRecord({"a b", "c"}, {"1", "2"}), QString());
}

// ---- Saving ----

TEST_F(RecordRows, SaveRecordRowKeepsElementsWithoutAColumnAndDropsEmptiedOnes)
{
    store.putItem(kDb, kItem, {{"101", "<房型>大床</房型>\r\n<房价>300</房价>\r\n<备注>靠窗</备注>"}});
    const QList<QStringList> grid = {{"房号", "房型", "备注"}, {"101", "双床", ""}};
    // The key argument is empty, so the key 101 is taken from column 0 of the row. That column
    // only names the record and is not stored as an element, which the last check confirms.
    EXPECT_EQ(SaveRecordRow(store, kDb, kItem, QString(), 0, grid[0], grid[1]), 0);
    const QString stored = Stored(store, kDb, kItem, QStringLiteral("101"));
    EXPECT_EQ(tavo::GetTagValue(stored, QStringLiteral("房型")), QStringLiteral("双床"));
    EXPECT_EQ(tavo::GetTagValue(stored, QStringLiteral("房价")), QStringLiteral("300"));
    EXPECT_FALSE(stored.contains(QStringLiteral("备注")));
    EXPECT_FALSE(stored.contains(QStringLiteral("房号")));
}

TEST_F(RecordRows, SaveRecordRowRebuildsOnlyARecordThatIsNotThere)
{
    const QList<QStringList> grid = {{"房号", "房型"}, {"101", "双床"}};
    store.putItem(kDb, kItem, {{"101", "<房型>大床</房型><房价>300</房价>"}});

    // A time-out must not turn into a write of the row alone.
    store.scriptReply(QStringLiteral("读取记录"), kTimeout);
    EXPECT_NE(SaveRecordRow(store, kDb, kItem, QString(), 0, grid[0], grid[1]), 0);
    EXPECT_EQ(store.requestCount(QStringLiteral("修改记录")), 0);
    EXPECT_EQ(tavo::GetTagValue(Stored(store, kDb, kItem, "101"), QStringLiteral("房价")), QStringLiteral("300"));

    // The server's "not found" starts from the empty record.
    store.scriptReply(QStringLiteral("读取记录"), QStringLiteral("<ERROR>\r\n没有找到记录或记录空\r\n</ERROR>\r\n"));
    // The store still holds the record with 房价 300; only the scripted reply says it is not there.
    // The value sent therefore has 房型 alone, which shows that the save builds on the answer it got
    // and that the write replaces the record whole.
    EXPECT_EQ(SaveRecordRow(store, kDb, kItem, QString(), 0, grid[0], grid[1]), 0);
    EXPECT_EQ(store.requests().last().arg(QStringLiteral("记录值")), QStringLiteral("<房型>双床</房型>"));
    EXPECT_EQ(Stored(store, kDb, kItem, "101"), QStringLiteral("<房型>双床</房型>"));
}

TEST_F(RecordRows, SaveRecordRowCreatesAMissingDatabaseAndItem)
{
    const QList<QStringList> grid = {{"房号", "房型"}, {"201", "套房"}};
    // Neither the file nor the item exists, so the save has to create both before its row can be
    // stored. Each is created exactly once.
    EXPECT_EQ(SaveRecordRow(store, QStringLiteral("new.rvl"), kItem, QString(), 0, grid[0], grid[1]), 0);
    EXPECT_EQ(store.requestCount(QStringLiteral("创建数据库")), 1);
    EXPECT_EQ(store.requestCount(QStringLiteral("创建项目")), 1);
    EXPECT_EQ(Stored(store, QStringLiteral("new.rvl"), kItem, "201"), QStringLiteral("<房型>套房</房型>"));
}

TEST_F(RecordRows, SaveRecordRowTriesARefusedWriteExactlyOnceMore)
{
    const QList<QStringList> grid = {{"房号", "房型"}, {"101", "双床"}};
    store.putItem(kDb, kItem, {});
    // Two scripted refusals use up both attempts and the save returns 1. In the second half only
    // the first attempt is refused, so the repeat lands and the result is 0. The log is cleared
    // between them so that each count of 2 belongs to one save.
    store.scriptReply(QStringLiteral("修改记录"), kRefused, 2);
    EXPECT_EQ(SaveRecordRow(store, kDb, kItem, QString(), 0, grid[0], grid[1]), 1);
    EXPECT_EQ(store.requestCount(QStringLiteral("修改记录")), 2);

    store.clearRequests();
    store.scriptReply(QStringLiteral("修改记录"), kRefused, 1);
    EXPECT_EQ(SaveRecordRow(store, kDb, kItem, QString(), 0, grid[0], grid[1]), 0);
    EXPECT_EQ(store.requestCount(QStringLiteral("修改记录")), 2);
}

// A write whose answer was lost and whose key could not be read back is
// neither saved nor refused: each save says so with its own code and keeps
// the write for the caller's next click; a move says so too.
TEST_F(RecordRows, AWriteThatCannotBeSettledIsToldApartAndKept)
{
    // The timing is one shared object reached through a reference, so it is copied here and put
    // back at the end. A pause of zero keeps the repeated settling reads from slowing the test.
    const SettleTiming timing = WriteSettleTiming();
    WriteSettleTiming().pauseMs = 0;
    const QList<QStringList> grid = {{"房号", "房型"}, {"101", "双床"}};
    store.putItem(kDb, kItem, {{"101", "<房型>大床</房型>"}});
    // The next write lands without an answer; the requests after it, up to
    // the reads that would settle it, are refused.
    const auto unsettled = [this] {
        store.scriptReplyAfterServing(QStringLiteral("修改记录"), kTimeout);
        const int before = store.requestCount(QStringLiteral("修改记录"));
        // The countdown is shared because the interceptor outlives this lambda's call. It starts
        // only once a write beyond the earlier count is logged, so the read a save makes before
        // writing is still answered. After the set number of refusals requests are served again,
        // and the later settle can read without the interceptor being removed.
        auto left = std::make_shared<int>(WriteSettleTiming().reads);
        store.interceptor = [this, before, left](const FakeRvlStore::Request&) -> std::optional<QString> {
            if (store.requestCount(QStringLiteral("修改记录")) > before && *left > 0) {
                --*left;
                return kTimeout;
            }
            return std::nullopt;
        };
    };
    UnconfirmedWrites kept = test::FreshWrites();
    unsettled();
    EXPECT_EQ(SaveRecordRow(store, kDb, kItem, QString(), 0, grid[0], grid[1], &kept), kWriteUnconfirmed);
    const std::optional<UnconfirmedWrites::Entry> row = kept.find(kDb, kItem, QStringLiteral("101"));
    ASSERT_TRUE(row.has_value());
    // Kept as digests of what stood and of what was sent (the record as the
    // store now holds it).
    EXPECT_TRUE(row->beforeIs(QStringLiteral("<房型>大床</房型>")));
    const QString stored = store.record(kDb, kItem, QStringLiteral("101")).value_or(QString());
    EXPECT_EQ(tavo::GetTagValue(stored, QStringLiteral("房型")), QStringLiteral("双床"));
    EXPECT_TRUE(row->sentIs(stored));
    EXPECT_FALSE(row->value.has_value());
    // Read now, it is found written and leaves the kept writes.
    EXPECT_TRUE(kept.settle(store, kDb, kItem, QStringLiteral("101"))->written());
    EXPECT_TRUE(kept.isEmpty());

    unsettled();
    EXPECT_EQ(SaveRecordRows(store, kDb, kItem, grid, 0, &kept), kWriteUnconfirmed);
    // Saving a whole item writes it as one record with an empty item name and the item's name as
    // its key, so the kept entry is found under those names. The list record below is kept the
    // same way.
    EXPECT_TRUE(kept.find(kDb, QString(), kItem).has_value());
    unsettled();
    EXPECT_EQ(SaveListRecord(store, {QStringLiteral("甲")}, kDb, QStringLiteral("惯用语"), &kept), kWriteUnconfirmed);
    EXPECT_TRUE(kept.find(kDb, QString(), QStringLiteral("惯用语")).has_value());
    unsettled();
    const QString archive = QStringLiteral("Kfgl\\Kfls.rvl");
    // The copy reached the archive but its answer was lost. The source must not be deleted while
    // the copy is in doubt, so the record now stands in both places, and MoveFailed counts this
    // code as a failure.
    EXPECT_EQ(MoveRecord(store, kDb, kItem, QStringLiteral("101"), archive, kItem, QStringLiteral("101")),
              kWriteUnconfirmed);
    EXPECT_TRUE(MoveFailed(store, kDb, kItem, QStringLiteral("101"), kWriteUnconfirmed));
    // Moved again, it is copied over itself and leaves the source.
    EXPECT_EQ(MoveRecord(store, kDb, kItem, QStringLiteral("101"), archive, kItem, QStringLiteral("101")), 0);
    EXPECT_EQ(tavo::GetTagValue(Stored(store, archive, kItem, QStringLiteral("101")), QStringLiteral("房型")),
              QStringLiteral("双床"));
    EXPECT_EQ(Stored(store, kDb, kItem, QStringLiteral("101")), QStringLiteral("<missing>"));
    WriteSettleTiming() = timing;
}

// A row written into a record that stood revises its columns: left
// unconfirmed, it is judged by the columns it changed, so another desk's
// change of another element since (one the grid does not show, or a shown
// column the row left as it was) leaves it written, and a changed column
// revised otherwise since is another desk's. A row that made its record is
// judged whole.
TEST_F(RecordRows, ARowLeftUnconfirmedIsJudgedByTheColumnsItChanged)
{
    const SettleTiming timing = WriteSettleTiming();
    WriteSettleTiming().pauseMs = 0;
    // Against the record that stood, 房型 and 楼层 are unchanged and only 处理结果 is new, so that one
    // element decides every case below. Still 已处理 means written, still absent means not written,
    // and 未处理, which is neither the old nor the sent value, is a conflict.
    const QList<QStringList> grid = {{"房号", "房型", "楼层", "处理结果"}, {"101", "大床", "1", "已处理"}};
    const QString stood = QStringLiteral("<房型>大床</房型><楼层>1</楼层><备注>临街</备注>");
    const struct {
        const char* what;
        bool landed;
        QString tag;  // the other desk's change
        QString value;
        WriteState state;
    } cases[] = {
        {"landed, an unshown element changed since", true, QStringLiteral("备注"), QStringLiteral("安静"),
         WriteState::Written},
        {"landed, a column it left as it was changed since", true, QStringLiteral("楼层"), QStringLiteral("2"),
         WriteState::Written},
        {"never landed, an unshown element changed since", false, QStringLiteral("备注"), QStringLiteral("安静"),
         WriteState::NotWritten},
        {"landed, its column revised otherwise since", true, QStringLiteral("处理结果"), QStringLiteral("未处理"),
         WriteState::Conflict},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        store.setDatabase(kDb);
        store.putItem(kDb, kItem, {{"101", stood}});
        // The write's answer lost (landed or not), and the reads that would
        // settle it refused.
        if (c.landed)
            store.scriptReplyAfterServing(QStringLiteral("修改记录"), kTimeout);
        else
            store.scriptReply(QStringLiteral("修改记录"), kTimeout);
        // The store is shared by all cases, so the count is taken anew for each. Reads are blocked
        // only after this case's write: the read before it must succeed, or the save would have no
        // standing record to compare the row with.
        const int sent = store.requestCount(QStringLiteral("修改记录"));
        store.interceptor = [this, sent](const FakeRvlStore::Request& r) -> std::optional<QString> {
            if (r.command == QStringLiteral("读取记录") && store.requestCount(QStringLiteral("修改记录")) > sent)
                return kTimeout;
            return std::nullopt;
        };
        UnconfirmedWrites kept = test::FreshWrites();
        ASSERT_EQ(SaveRecordRow(store, kDb, kItem, QString(), 0, grid[0], grid[1], &kept), kWriteUnconfirmed);
        // Reads have to be answered again from here on, or the settle below could not decide
        // anything.
        store.interceptor = {};
        ASSERT_EQ(kept.find(kDb, kItem, QStringLiteral("101"))->elements, QStringList{QStringLiteral("处理结果")});
        QString now = store.record(kDb, kItem, QStringLiteral("101")).value_or(QString());
        store.setDatabase(kDb);
        // The other desk's change is laid over whatever stands now, whether or not the write
        // landed, and is put straight into the store so that it is not logged as a request.
        store.putItem(kDb, kItem, {{"101", tavo::ClientTag::SetTagValue(now, c.tag, c.value)}});
        EXPECT_EQ(kept.settle(store, kDb, kItem, QStringLiteral("101"))->state, c.state);
        // A decided write leaves the kept ones whatever the verdict; a conflict is dropped just
        // like a success.
        EXPECT_TRUE(kept.isEmpty());
    }
    // A record made from the row alone: judged whole.
    store.setDatabase(kDb);
    // With the item empty there is no record to revise, so the row makes one. An empty element
    // list is how a kept write says it is to be judged as a whole.
    store.putItem(kDb, kItem, {});
    store.scriptReplyAfterServing(QStringLiteral("修改记录"), kTimeout);
    const int sent = store.requestCount(QStringLiteral("修改记录"));
    store.interceptor = [this, sent](const FakeRvlStore::Request& r) -> std::optional<QString> {
        if (r.command == QStringLiteral("读取记录") && store.requestCount(QStringLiteral("修改记录")) > sent)
            return kTimeout;
        return std::nullopt;
    };
    UnconfirmedWrites kept = test::FreshWrites();
    ASSERT_EQ(SaveRecordRow(store, kDb, kItem, QString(), 0, grid[0], grid[1], &kept), kWriteUnconfirmed);
    store.interceptor = {};
    EXPECT_TRUE(kept.find(kDb, kItem, QStringLiteral("101"))->elements.isEmpty());
    WriteSettleTiming() = timing;
}

// A revision left unconfirmed with judging columns (a timed task's
// completion: its state and date) is judged by those of them it changed, so
// another desk's result beside a date move leaves it standing; one that
// changed none of them is judged by every column it changed.
TEST_F(RecordRows, ARevisionWithJudgingColumnsIsJudgedByThoseItChanged)
{
    const SettleTiming timing = WriteSettleTiming();
    WriteSettleTiming().pauseMs = 0;
    const QStringList captions = {"任务单号", "任务状态", "目标日期", "处理结果"};
    const QString stood = QStringLiteral("<任务状态>继续</任务状态><目标日期>2027-03-09</目标日期>");
    // Both rows also set 处理结果 to 已开, which the other desk then changes to 改期. In the first the
    // date went from 03-09 to 03-16 and still reads 03-16, so the write stands. In the second
    // neither judging column moved, so the judgement falls back to 处理结果 and finds a value that is
    // neither the old nor the sent one.
    const struct {
        const char* what;
        QStringList cells;
        QStringList judged;
        WriteState afterResultElsewhere;  // another desk's 处理结果 since
    } cases[] = {
        {"the date moved", {"K1", "继续", "2027-03-16", "已开"}, {QStringLiteral("目标日期")}, WriteState::Written},
        {"neither state nor date moved", {"K1", "继续", "2027-03-09", "已开"}, {QStringLiteral("处理结果")},
         WriteState::Conflict},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        store.setDatabase(kDb);
        store.putItem(kDb, kItem, {{"K1", stood}});
        store.scriptReplyAfterServing(QStringLiteral("替换记录"), kTimeout);
        const int sent = store.requestCount(QStringLiteral("替换记录"));
        store.interceptor = [this, sent](const FakeRvlStore::Request& r) -> std::optional<QString> {
            if (r.command == QStringLiteral("读取记录") && store.requestCount(QStringLiteral("替换记录")) > sent)
                return kTimeout;
            return std::nullopt;
        };
        UnconfirmedWrites kept = test::FreshWrites();
        // The last two lists are column indexes into captions: 1 and 2 are the state and the date
        // that judge the write, and 1 to 3 cover everything but the key. Called this way, the save
        // goes out as 替换记录 and not 修改记录, so the scripted reply and the count use that command.
        ASSERT_EQ(SaveRecordRow(store, kDb, kItem, QString(), 0, captions, c.cells, &kept, {1, 2, 3}, {1, 2}),
                  kWriteUnconfirmed);
        store.interceptor = {};
        ASSERT_EQ(kept.find(kDb, kItem, QStringLiteral("K1"))->elements, c.judged);
        const QString now = store.record(kDb, kItem, QStringLiteral("K1")).value_or(QString());
        store.setDatabase(kDb);
        store.putItem(kDb, kItem,
                      {{"K1", tavo::ClientTag::SetTagValue(now, QStringLiteral("处理结果"), QStringLiteral("改期"))}});
        EXPECT_EQ(kept.settle(store, kDb, kItem, QStringLiteral("K1"))->state, c.afterResultElsewhere);
    }
    WriteSettleTiming() = timing;
}

TEST_F(RecordRows, SaveRecordRowRefusesUnusableArgumentsWithoutARequest)
{
    const QList<QStringList> grid = {{"房号", "房型"}, {"101", "双床"}, {"", "单人"}, {"a b", "x"}};
    const QList<QStringList> badCaption = {{"房号", "a b"}, {"101", "双床"}};
    const QList<QStringList> slashCaption = {{"房号", "房/型"}, {"101", "双床"}};
    struct Case {
        const char* what;
        const QList<QStringList>& grid;
        QString key;
        int keyCol;
        int row;
        int expected;
    };
    // The codes separate the causes: -1 for a key column outside the row (index 2 of two columns),
    // -2 for a key that is empty once blanks are trimmed, and -3 for a key or caption that cannot
    // serve as a tag name.
    const Case cases[] = {
        {"key column beyond the columns", grid, {}, 2, 1, -1},
        {"empty key cell", grid, {}, 0, 2, -2},
        {"empty key without a key column", grid, {}, -1, 1, -2},
        {"blank key", grid, QStringLiteral("  "), -1, 1, -2},
        {"key with an inner blank", grid, {}, 0, 3, -3},
        {"key with a tag", grid, QStringLiteral("<x>"), -1, 1, -3},
        {"caption with an inner blank", badCaption, {}, 0, 1, -3},
        {"caption with a slash", slashCaption, {}, 0, 1, -3},
    };
    for (const Case& c : cases)
        EXPECT_EQ(SaveRecordRow(store, kDb, kItem, c.key, c.keyCol, c.grid[0], c.grid[c.row]), c.expected) << c.what;
    // Arguments are checked before anything is sent, so not even a read of the record goes out.
    EXPECT_TRUE(store.requests().isEmpty());
}

TEST_F(RecordRows, SaveRecordRowsReplacesTheItemDownToTheFirstEmptyRow)
{
    store.putItem(kDb, QStringLiteral("费率"), {{"old", "<x>1</x>"}});
    // A row ends the grid when its first cell is empty, even though another cell holds 9, so 餐费
    // after it is not saved. Without a key column the rows are keyed 1 and 2 by position, and 合计
    // is stored like any other row.
    const QList<QStringList> grid = {{"名称", "金额"}, {"房费", "300"}, {"合计", "300"}, {"", "9"}, {"餐费", "45"}};
    EXPECT_EQ(SaveRecordRows(store, kDb, QStringLiteral("费率"), grid, -1), 0);
    ASSERT_EQ(store.requestCount(QStringLiteral("修改记录")), 1);
    const FakeRvlStore::Request& write = store.requests().last();
    EXPECT_EQ(write.arg(QStringLiteral("项目名")), QString());
    EXPECT_EQ(write.arg(QStringLiteral("记录")), QStringLiteral("费率"));
    EXPECT_EQ(write.arg(QStringLiteral("记录值")),
              QStringLiteral("<1><名称>房费</名称>\r\n<金额>300</金额></1>\r\n<2><名称>合计</名称>\r\n<金额>300</金额></2>"));
    // The item is written as a single record value, so a record the grid does not list is gone
    // afterwards.
    EXPECT_FALSE(store.record(kDb, QStringLiteral("费率"), QStringLiteral("old")).has_value());
    EXPECT_EQ(Stored(store, kDb, QStringLiteral("费率"), "2"), QStringLiteral("<名称>合计</名称>\r\n<金额>300</金额>"));
}

TEST_F(RecordRows, SaveRecordRowsKeysFromTheKeyColumnAndCreatesWhenTheFirstWriteFails)
{
    const QList<QStringList> grid = {{"代码", "名称"}, {"A1", "甲"}, {"A2", "乙"}};
    // The refusal meets the first write; the save then creates the database and writes again,
    // which makes two writes and one creation. Unlike a single row's save, the key column is also
    // kept as an element, as the stored 代码 shows.
    store.scriptReply(QStringLiteral("修改记录"), kRefused);
    EXPECT_EQ(SaveRecordRows(store, QStringLiteral("rates.rvl"), QStringLiteral("费率"), grid, 0), 0);
    EXPECT_EQ(store.requestCount(QStringLiteral("修改记录")), 2);
    EXPECT_EQ(store.requestCount(QStringLiteral("创建数据库")), 1);
    EXPECT_EQ(Stored(store, QStringLiteral("rates.rvl"), QStringLiteral("费率"), "A2"),
              QStringLiteral("<代码>A2</代码>\r\n<名称>乙</名称>"));

    // One bad key in the second row stops the whole save, although A1 is usable: a partial write
    // would replace the item with fewer rows. A grid whose first row is already empty answers -1
    // and does not clear the item.
    const QList<QStringList> badKey = {{"代码", "名称"}, {"A1", "甲"}, {"A/2", "乙"}};
    store.clearRequests();
    EXPECT_EQ(SaveRecordRows(store, kDb, QStringLiteral("费率"), badKey, 0), -3);
    const QList<QStringList> empty = {{"代码", "名称"}, {"", "甲"}};
    EXPECT_EQ(SaveRecordRows(store, kDb, QStringLiteral("费率"), empty, 0), -1);
    EXPECT_TRUE(store.requests().isEmpty());
}

// ---- Moving ----

TEST_F(RecordRows, MoveRecordLeavesTheRecordOnlyAtTheTarget)
{
    store.putItem(kDb, kItem, {{"101", "<房型>大床</房型>"}});
    // Item and key may both change on the way, and the target file need not exist beforehand.
    EXPECT_EQ(MoveRecord(store, kDb, kItem, "101", QStringLiteral("archive.rvl"), QStringLiteral("历史"), "101-1"), 0);
    EXPECT_FALSE(store.record(kDb, kItem, "101").has_value());
    EXPECT_EQ(Stored(store, QStringLiteral("archive.rvl"), QStringLiteral("历史"), "101-1"),
              QStringLiteral("<房型>大床</房型>"));
}

TEST_F(RecordRows, MoveRecordOntoItselfChangesNothing)
{
    store.putItem(kDb, kItem, {{"101", "<房型>大床</房型>"}});
    // The places are compared with blanks trimmed, case ignored and slash equal to backslash, so
    // all three names match the source. The comparison comes before the first request, since a
    // copy followed by a delete would remove the only copy.
    EXPECT_EQ(MoveRecord(store, kDb, kItem, "101", QStringLiteral(" kfgl/KFXX.RVL "), kItem + " ", " 101"), -1);
    EXPECT_TRUE(store.requests().isEmpty());
    EXPECT_EQ(Stored(store, kDb, kItem, "101"), QStringLiteral("<房型>大床</房型>"));
}

TEST_F(RecordRows, MoveRecordKeepsTheSourceWhenTheTargetRefuses)
{
    store.putItem(kDb, kItem, {{"101", "<房型>大床</房型>"}});
    // Only writes to the target are refused; the source can still be read and deleted. The missing
    // delete therefore comes from the move's own order, which deletes only after the copy is
    // stored.
    store.interceptor = [](const FakeRvlStore::Request& request) -> std::optional<QString> {
        if (request.command == QStringLiteral("修改记录") && request.arg(QStringLiteral("库文件名")) == "locked.rvl")
            return kRefused;
        return std::nullopt;
    };
    EXPECT_NE(MoveRecord(store, kDb, kItem, "101", QStringLiteral("locked.rvl"), kItem, "101"), 0);
    EXPECT_EQ(store.requestCount(QStringLiteral("修改记录")), 2);
    EXPECT_EQ(store.requestCount(QStringLiteral("删除记录")), 0);
    EXPECT_EQ(Stored(store, kDb, kItem, "101"), QStringLiteral("<房型>大床</房型>"));

    // An unreadable source changes nothing.
    store.clearRequests();
    // The failed read is the only request: with no record to copy, nothing is written to the
    // target or deleted.
    EXPECT_EQ(MoveRecord(store, kDb, kItem, "999", QStringLiteral("b.rvl"), kItem, "999"), -1);
    EXPECT_EQ(store.requests().size(), 1);
}

// ---- Lists ----

TEST_F(RecordRows, SaveListRecordWritesEachEntryAsContentLeavingGaps)
{
    // The empty second entry is left out but keeps its number, so the third is still 记录03 and
    // entries stay at their position in the list. Angle brackets turn full-width here as well,
    // which keeps a<b> from being read as a tag.
    SaveListRecord(store, QStringList{"早上好", "", "a<b>"}, kDb, QStringLiteral("惯用语"));
    const FakeRvlStore::Request& write = store.requests().last();
    EXPECT_EQ(write.command, QStringLiteral("修改记录"));
    EXPECT_EQ(write.arg(QStringLiteral("项目名")), QString());
    EXPECT_EQ(write.arg(QStringLiteral("记录值")),
              QStringLiteral("<记录01><内容>早上好</内容></记录01>\r\n<记录03><内容>a＜b＞</内容></记录03>"));
    EXPECT_EQ(tavo::GetTagValue(Stored(store, kDb, QStringLiteral("惯用语"), "记录03"), QStringLiteral("内容")),
              QStringLiteral("a＜b＞"));

    store.clearRequests();
    // Without a database or a list name there is nowhere to write, so neither call sends a
    // request.
    SaveListRecord(store, QStringList{"x"}, QString(), QStringLiteral("惯用语"));
    SaveListRecord(store, QStringList{"x"}, kDb, QString());
    EXPECT_TRUE(store.requests().isEmpty());
}

TEST_F(RecordRows, SaveListRecordNumbersTheHundredthEntryWithThreeDigits)
{
    QStringList entries;
    // Numbers are padded to at least two digits, not cut to two: 1 gives 记录01 and 100 gives 记录100.
    // The hundredth entry therefore cannot collide with an earlier one.
    for (int i = 1; i <= 100; ++i)
        entries.append(QString::number(i));
    SaveListRecord(store, entries, kDb, QStringLiteral("长"));
    const QString value = store.requests().last().arg(QStringLiteral("记录值"));
    EXPECT_TRUE(value.startsWith(QStringLiteral("<记录01><内容>1</内容></记录01>")));
    EXPECT_TRUE(value.endsWith(QStringLiteral("<记录100><内容>100</内容></记录100>")));
}

// ---- Reading for fills ----

