// A timed task and a work plan whose add the server did not confirm (the
// claim's reply lost, the reads that would settle it refused: the clerk told
// "保存未确认"), against the real server: retried with the same fields after
// the program started again (its windows gone, its keeper read anew from
// the workstation's file), the task or plan is stored once and the clerk is
// told it was saved; another task or plan added first tells the kept one
// saved and is stored under a number of its own.
#include "client/common/rules/SettledWrite.h"
#include "client/core/LoginSession.h"
#include "client/office/rules/TimedTask.h"
#include "client/office/rules/WorkPlanScope.h"
#include "client/office/rules/WorkPlanTask.h"
#include "client/office/ui/GzjhFrm.h"
#include "client/office/ui/frmTimer.h"
#include "client/widgets/FlexGrid.h"
#include "client/widgets/ImageButton.h"
#include "shared/protocol/ProtocolWords.h"
#include "shared/text/TaggedText.h"
#include "tests/support/FaultPlan.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QLineEdit>

#include <gtest/gtest.h>

namespace hostra::test::faults {

namespace {

using namespace office;
namespace cmd = tavo::protocol::cmd;

// The values of one element over the records of an item, in key order.
QStringList Stored(PlanRun& run, const QString& database, const QString& item, const QString& tag)
{
    QStringList values;
    const StoreSnapshot state = run.snapshot();
    const QString prefix = database.toUpper() + QLatin1Char('|') + item + QLatin1Char('|');
    for (auto it = state.cbegin(); it != state.cend(); ++it) {
        if (it.key().startsWith(prefix))
            values.append(tavo::GetTagValue(it.value(), tag));
    }
    return values;
}

// The keys of an item's records, in key order.
QStringList Keys(PlanRun& run, const QString& database, const QString& item)
{
    QStringList keys;
    const StoreSnapshot state = run.snapshot();
    const QString prefix = database.toUpper() + QLatin1Char('|') + item + QLatin1Char('|');
    for (auto it = state.cbegin(); it != state.cend(); ++it) {
        if (it.key().startsWith(prefix))
            keys.append(it.key().mid(prefix.size()));
    }
    return keys;
}

QStringList KeptText(const QString& what, bool saved)
{
    return {(saved ? KeptSaveFoundText : KeptSaveNotFoundText)(what)};
}

// ---- timed tasks ----

class TimedTaskRetry : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(run.ready());
        ASSERT_EQ(run.inspector().CreateDatabase(TaskDatabase()), 0);
        ASSERT_EQ(run.inspector().CreateItem(TaskDatabase(), kTaskItem, QString()), 0);
        open();
    }
    void TearDown() override
    {
        window.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    void open()
    {
        window = std::make_unique<frmTimer>(run.api(), run.login(), CurrentSession(), run.clock());
        window->SetDelay([this](int ms) { run.clock().advanceMs(ms); });
    }
    void restart()
    {
        window.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        run.restartKeeper();
        open();
    }
    // The clerk prepares a task, types it and adds it: the texts told.
    QStringList add(const QString& content)
    {
        window->CmdAdd()->click();
        window->Rwnr()->setEditText(content);
        window->Mbsj()->setText(QStringLiteral("07:00:00"));
        const int mark = run.mark();
        window->CmdAdd()->click();
        return run.messagesSince(mark);
    }
    QStringList unconfirmedAdd(const QString& content)
    {
        run.channel().leaveUnknown(cmd::kReplaceRecord, WriteSettleTiming().reads);
        const QStringList told = add(content);
        EXPECT_TRUE(run.channel().leftUnknown());
        return told;
    }
    QStringList contents() { return Stored(run, TaskDatabase(), kTaskItem, QStringLiteral("任务内容")); }

    PlanRun run;
    std::unique_ptr<frmTimer> window;
};

TEST_F(TimedTaskRetry, AnAddRetriedAfterARestartIsStoredOnceAndToldSaved)
{
    ASSERT_EQ(unconfirmedAdd(QStringLiteral("叫醒")), QStringList{kSaveUnconfirmedNoted});
    const QString key = window->Rwdh()->text();
    restart();
    run.clock().advanceMs(60000);
    EXPECT_EQ(add(QStringLiteral("叫醒")), KeptText(QStringLiteral("定时任务") + key, true));
    EXPECT_EQ(contents(), QStringList{QStringLiteral("叫醒")});
    EXPECT_EQ(window->Rwdh()->text(), key);
    // Listed once, as stored.
    int listed = 0;
    for (int r = 1; r < window->RwxxQd()->Rows(); ++r)
        listed += window->RwxxQd()->TextMatrix(r, kTaskKey) == key;
    EXPECT_EQ(listed, 1);
}

TEST_F(TimedTaskRetry, AnotherTaskAddedFirstTellsTheKeptOneAndIsStoredItself)
{
    ASSERT_EQ(unconfirmedAdd(QStringLiteral("叫醒")), QStringList{kSaveUnconfirmedNoted});
    const QString key = window->Rwdh()->text();
    restart();
    run.clock().advanceMs(60000);
    EXPECT_EQ(add(QStringLiteral("送花")), KeptText(QStringLiteral("定时任务") + key, true));
    EXPECT_EQ(contents(), (QStringList{QStringLiteral("叫醒"), QStringLiteral("送花")}));
    EXPECT_NE(window->Rwdh()->text(), key);
}

// ---- work plans ----

class WorkPlanRetry : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(run.ready());
        ProtocolApi& api = run.inspector();
        api.CreateDatabase(QStringLiteral("Ygxx\\YgJmxx.RVL"));
        api.CreateItem(QStringLiteral("Ygxx\\YgJmxx.RVL"), QStringLiteral("前台"), QString());
        ASSERT_EQ(api.WriteRecord(QStringLiteral("Ygxx\\YgJmxx.RVL"), QStringLiteral("前台"), QStringLiteral("001"),
                                  QStringLiteral("<姓名>张工</姓名><所在部门>前台</所在部门>")),
                  0);
        ASSERT_EQ(api.CreateDatabase(PlanDatabase()), 0);
        ASSERT_EQ(api.CreateItem(PlanDatabase(), kPlanItem, QString()), 0);
        open();
    }
    void TearDown() override
    {
        window.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    void open()
    {
        window = std::make_unique<GzjhFrm>(run.api(), run.login(), CurrentSession(), run.clock(), scope);
        window->SetDelay([this](int ms) { run.clock().advanceMs(ms); });
        window->show();
    }
    void restart()
    {
        window.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        run.restartKeeper();
        open();
    }
    QStringList issue(const QString& content)
    {
        window->Zrr()->setEditText(QStringLiteral("张工"));
        window->Rwnr()->setEditText(content);
        const int mark = run.mark();
        window->CmdAdd()->click();
        return run.messagesSince(mark);
    }
    QStringList issued()
    {
        QStringList lines;
        for (const MemoryLoginState::LogRecord& record : run.login().log())
            if (record.content == QStringLiteral("录入计划任务信息"))
                lines.append(record.remark);
        return lines;
    }
    QStringList contents() { return Stored(run, PlanDatabase(), kPlanItem, QStringLiteral("任务内容")); }

    PlanRun run;
    PlanScopeState scope;
    std::unique_ptr<GzjhFrm> window;
};

TEST_F(WorkPlanRetry, AnIssueRetriedAfterARestartIsStoredAndLoggedOnce)
{
    run.channel().leaveUnknown(cmd::kReplaceRecord, WriteSettleTiming().reads);
    ASSERT_EQ(issue(QStringLiteral("更换灯泡")), QStringList{kSaveUnconfirmedNoted});
    ASSERT_TRUE(run.channel().leftUnknown());
    ASSERT_EQ(contents(), QStringList{QStringLiteral("更换灯泡")});
    const QString number = Keys(run, PlanDatabase(), kPlanItem).value(0);
    restart();
    run.clock().advanceMs(60000);
    EXPECT_EQ(issue(QStringLiteral("更换灯泡")), KeptText(QStringLiteral("计划任务") + number, true));
    EXPECT_EQ(contents(), QStringList{QStringLiteral("更换灯泡")});
    EXPECT_EQ(issued(), QStringList{QStringLiteral("计划：") + number});
}

TEST_F(WorkPlanRetry, AnotherPlanIssuedFirstTellsAndLogsTheKeptOneAndIsStoredItself)
{
    run.channel().leaveUnknown(cmd::kReplaceRecord, WriteSettleTiming().reads);
    ASSERT_EQ(issue(QStringLiteral("更换灯泡")), QStringList{kSaveUnconfirmedNoted});
    ASSERT_TRUE(run.channel().leftUnknown());
    const QString number = Keys(run, PlanDatabase(), kPlanItem).value(0);
    restart();
    run.clock().advanceMs(60000);
    EXPECT_EQ(issue(QStringLiteral("检修空调")), KeptText(QStringLiteral("计划任务") + number, true));
    EXPECT_EQ(contents(), (QStringList{QStringLiteral("更换灯泡"), QStringLiteral("检修空调")}));
    const QStringList logged = issued();
    ASSERT_EQ(logged.size(), 2);
    EXPECT_EQ(logged.first(), QStringLiteral("计划：") + number);
}

}  // namespace

}  // namespace hostra::test::faults
