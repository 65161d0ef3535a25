// The register on the in-memory store: the list read and ordered by key, a
// failed read told from an empty register, the add's search for a free key
// (listed, stored and unreadable keys are not free; a lost reply of our own
// write counts as stored; twenty keys at most), the merge of a completion and
// the archive into the key's month.
#include "client/office/rules/TaskRegister.h"
#include "client/office/rules/TimedTask.h"
#include "shared/protocol/ProtocolWords.h"
#include "shared/protocol/ReplyBlocks.h"
#include "shared/text/TaggedText.h"
#include "shared/text/TextUtil.h"
#include "tests/support/FakeRvlStore.h"

#include <gtest/gtest.h>

using namespace hostra;
using namespace hostra::office;
namespace cmd = tavo::protocol::cmd;
namespace arg = tavo::protocol::arg;

namespace {

const QString kDb = QStringLiteral("dsrwzl\\dsrwzl.RVL");

class TaskRegisterTest : public ::testing::Test {
protected:
    // A task in column order, as the add builds it.
    static QStringList Task(const QString& content)
    {
        QStringList cells(kTaskColumns);
        cells[kTaskKind] = "单次";
        cells[kTaskState] = "定时";
        cells[kTaskDate] = "2031-05-21";
        cells[kTaskTime] = "08:00:00";
        cells[kTaskContent] = content;
        cells[kTaskSetDate] = "2031-05-20";
        cells[kTaskDept] = "前厅部";
        cells[kTaskSetBy] = "张三";
        cells[kTaskDoneBy] = "张三";
        return cells;
    }
    QString stored(const QString& key, const QString& tag) const
    {
        const std::optional<QString> value = store.record(kDb, kTaskItem, key);
        return value ? tavo::GetTagValue(*value, tag) : QStringLiteral("<none>");
    }
    // The wait moves the clock on.
    TaskRegister::Wait wait = [this](int ms) {
        waits << ms;
        clock.set(clock.now().addMSecs(ms));
    };

    FakeRvlStore store;
    MemoryLoginState login;
    FixedClock clock{QDateTime(QDate(2031, 5, 20), QTime(9, 0, 0))};
    TaskRegister tasks{store, login, clock};
    QList<int> waits;
};

}  // namespace

TEST_F(TaskRegisterTest, TheListIsOrderedByKeyAndAFailedReadIsNoEmptyList)
{
    EXPECT_EQ(tasks.database(), kDb);
    ASSERT_TRUE(tasks.Load().has_value());
    EXPECT_TRUE(tasks.Load()->isEmpty());
    store.putItem(kDb, kTaskItem,
                  {{"310520090002", "<任务内容>新</任务内容><目标时间>10:00:00</目标时间>"},
                   {"310520090001", "<任务内容>旧</任务内容>"},
                   {"310520090003", ""}});
    const std::optional<QList<QStringList>> rows = tasks.Load();
    ASSERT_TRUE(rows.has_value());
    ASSERT_EQ(rows->size(), 2);
    EXPECT_EQ((*rows)[0][kTaskKey], "310520090001");
    EXPECT_EQ((*rows)[1][kTaskContent], "新");
    EXPECT_EQ((*rows)[1][kTaskTime], "10:00:00");

    store.scriptReply(cmd::kReadRecord, tavo::ErrorBlock(QStringLiteral("无法连接服务器")));
    EXPECT_FALSE(tasks.Load().has_value());
}

TEST_F(TaskRegisterTest, AnAddTakesTheNextFreeKeyFromTheClock)
{
    store.putItem(kDb, kTaskItem, {{"310520090000", "<任务内容>别人的</任务内容>"}});
    // The proposed key is stored, the next second is listed here, the one after is free.
    const QString key = tasks.Add(Task("开会<准备>"), "310520090000", {"310520090001"}, wait);
    EXPECT_EQ(key, "310520090002");
    EXPECT_EQ(waits, QList<int>({500, 500, 500, 500}));
    EXPECT_EQ(stored("310520090000", "任务内容"), "别人的");
    EXPECT_EQ(stored(key, "任务内容"), "开会＜准备＞");
    EXPECT_EQ(stored(key, "任务单号"), "");
    const QString value = store.record(kDb, kTaskItem, key).value_or("");
    EXPECT_FALSE(value.contains("处理结果"));
    EXPECT_LT(value.indexOf("任务种类"), value.indexOf("经办人"));
}

TEST_F(TaskRegisterTest, AnUnreadableKeyIsTakenAndTwentyKeysAtMost)
{
    store.scriptReply(cmd::kReadRecord, tavo::ErrorBlock(QStringLiteral("命令响应超时")), 1);
    // Within the same second the clock gives the same key again, read afresh.
    EXPECT_EQ(tasks.Add(Task("a"), "310520090000", {}, wait), "310520090000");
    EXPECT_EQ(waits.size(), 1);

    waits.clear();
    const int writes = store.requestCount(cmd::kReplaceRecord);
    store.interceptor = [](const FakeRvlStore::Request& request) -> std::optional<QString> {
        if (request.command == cmd::kReadRecord && request.arg(arg::kItem) == kTaskItem)
            return tavo::ErrorBlock(QStringLiteral("无法连接服务器"));
        return std::nullopt;
    };
    EXPECT_EQ(tasks.Add(Task("b"), "310520091000", {}, wait), "");
    EXPECT_EQ(waits.size(), kMaxTaskKeys - 1);
    EXPECT_EQ(store.requestCount(cmd::kReplaceRecord), writes);
}

TEST_F(TaskRegisterTest, ALostReplyOfOurOwnWriteCountsAsStored)
{
    store.scriptReplyAfterServing(cmd::kReplaceRecord, tavo::ErrorBlock(QStringLiteral("命令响应超时")), 1);
    EXPECT_EQ(tasks.Add(Task("c"), "310520090000", {}, wait), "310520090000");
    EXPECT_TRUE(waits.isEmpty());
    EXPECT_EQ(stored("310520090000", "任务内容"), "c");
}

TEST_F(TaskRegisterTest, ACompletionMergesAndAnEmptyCellRemovesItsElement)
{
    store.putItem(kDb, kTaskItem,
                  {{"310506080000", "<任务种类>每周</任务种类><任务状态>定时</任务状态><目标日期>2031-05-06</目标日期>"
                                    "<备忘>留着</备忘>"}});
    QStringList row = tasks.Load()->first();
    row[kTaskState].clear();
    row[kTaskResult] = "已办";
    EXPECT_EQ(tasks.Save(row), 0);
    EXPECT_EQ(stored("310506080000", "备忘"), "留着");
    EXPECT_EQ(stored("310506080000", "处理结果"), "已办");
    EXPECT_FALSE(store.record(kDb, kTaskItem, "310506080000").value_or("").contains("任务状态"));
}

TEST_F(TaskRegisterTest, TheArchiveMovesATaskIntoItsMonth)
{
    const QString value = "<任务状态>结束</任务状态><任务内容>年终</任务内容>";
    store.putItem(kDb, kTaskItem, {{"311215093000", value}});
    EXPECT_EQ(tasks.Archive("311215093000"), 0);
    EXPECT_EQ(tavo::PrepareRecordValue(store.record("dsrwzl\\31\\3112.RVL", kTaskItem, "311215093000").value_or("")),
              value);
    EXPECT_FALSE(store.record(kDb, kTaskItem, "311215093000").has_value());
    EXPECT_EQ(tasks.Archive("abc"), -1);
}
