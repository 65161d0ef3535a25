// A timed task and a work plan whose add the server did not confirm (the
// claim's reply lost, the reads that would settle it refused: the clerk told
// "保存未确认"), against the real server: retried with the same fields after
// the program started again (its windows gone, its keeper read anew from
// the workstation's file), the task or plan is stored once and the clerk is
// told that it stood and nothing was stored again. Another task or plan
// added first tells the kept one saved, named as the clerk knows it (a work
// plan by its number, person and task), and is stored under a number of its
// own; once told, the kept one is no longer any click's: the same task or
// plan added after that is one of its own.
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
#include <QDir>
#include <QFile>
#include <QFileInfo>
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

QStringList RetryText(const QString& what)
{
    return {KeptRetryFoundText(what)};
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

TEST_F(TimedTaskRetry, AnAddRetriedAfterARestartIsStoredOnceAndToldItStood)
{
    ASSERT_EQ(unconfirmedAdd(QStringLiteral("叫醒")), QStringList{kSaveUnconfirmedNoted});
    const QString key = window->Rwdh()->text();
    restart();
    run.clock().advanceMs(60000);
    EXPECT_EQ(add(QStringLiteral("叫醒")), RetryText(QStringLiteral("定时任务%1（叫醒 2027-03-09 07:00:00）").arg(key)));
    EXPECT_EQ(contents(), QStringList{QStringLiteral("叫醒")});
    EXPECT_EQ(window->Rwdh()->text(), key);
    // Listed once, as stored.
    int listed = 0;
    for (int r = 1; r < window->RwxxQd()->Rows(); ++r)
        listed += window->RwxxQd()->TextMatrix(r, kTaskKey) == key;
    EXPECT_EQ(listed, 1);
}

TEST_F(TimedTaskRetry, AnotherTaskAddedFirstTellsTheKeptOneAndIsStoredItselfAndTheKeptOneIsNoClicksAfterThat)
{
    ASSERT_EQ(unconfirmedAdd(QStringLiteral("叫醒")), QStringList{kSaveUnconfirmedNoted});
    const QString key = window->Rwdh()->text();
    restart();
    run.clock().advanceMs(60000);
    EXPECT_EQ(add(QStringLiteral("送花")), KeptText(QStringLiteral("定时任务%1（叫醒 2027-03-09 07:00:00）").arg(key), true));
    EXPECT_EQ(contents(), (QStringList{QStringLiteral("叫醒"), QStringLiteral("送花")}));
    EXPECT_NE(window->Rwdh()->text(), key);
    // Told: a task added with the same fields is a task of its own.
    run.clock().advanceMs(60000);
    EXPECT_EQ(add(QStringLiteral("叫醒")), QStringList());
    EXPECT_EQ(contents(), (QStringList{QStringLiteral("叫醒"), QStringLiteral("送花"), QStringLiteral("叫醒")}));
}

// The workstation's keeper file cut short (a disk fault) before the program
// starts again: the start tells in one box that the unconfirmed saves could
// not be checked, naming the file and where it was moved whole; the window
// then settles nothing (the program goes on with an empty keeper), and a
// save it cannot confirm afterwards is noted in a file of its own that the
// next start trusts.
TEST_F(TimedTaskRetry, AKeeperFileCutShortBeforeARestartIsMovedAsideAndToldAndTheProgramGoesOn)
{
    ASSERT_EQ(unconfirmedAdd(QStringLiteral("叫醒")), QStringList{kSaveUnconfirmedNoted});
    const QString path = run.keeperPath();
    QByteArray whole;
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::ReadWrite));
        whole = file.readAll();
        ASSERT_TRUE(file.resize(whole.size() / 2));
    }
    const int mark = run.mark();
    restart();
    const QStringList told = run.messagesSince(mark);
    ASSERT_EQ(told.size(), 1);
    EXPECT_EQ(run.sink().calls.last().title, kKeeperFileUntrustedTitle);
    EXPECT_TRUE(told.first().contains(path));
    const QStringList aside =
        QFileInfo(path).dir().entryList({WriteKeeper::kFileName + QStringLiteral(".2*")}, QDir::Files);
    ASSERT_EQ(aside.size(), 1);
    EXPECT_TRUE(told.first().contains(QFileInfo(path).dir().filePath(aside.first())));
    EXPECT_TRUE(run.keeper().entries().isEmpty());

    run.clock().advanceMs(60000);
    EXPECT_EQ(unconfirmedAdd(QStringLiteral("送花")), QStringList{kSaveUnconfirmedNoted});
    EXPECT_TRUE(run.keeper().allInFile());
    const int again = run.mark();
    restart();
    EXPECT_TRUE(run.messagesSince(again).isEmpty());
    ASSERT_EQ(run.keeper().entries().size(), 1);
    EXPECT_EQ(run.keeper().entries().first().operation, KeptOperation::Claim);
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

TEST_F(WorkPlanRetry, AnIssueRetriedAfterARestartIsStoredAndLoggedOnceAndToldItStood)
{
    run.channel().leaveUnknown(cmd::kReplaceRecord, WriteSettleTiming().reads);
    ASSERT_EQ(issue(QStringLiteral("更换灯泡")), QStringList{kSaveUnconfirmedNoted});
    ASSERT_TRUE(run.channel().leftUnknown());
    ASSERT_EQ(contents(), QStringList{QStringLiteral("更换灯泡")});
    const QString number = Keys(run, PlanDatabase(), kPlanItem).value(0);
    restart();
    run.clock().advanceMs(60000);
    EXPECT_EQ(issue(QStringLiteral("更换灯泡")), RetryText(QStringLiteral("计划任务%1（张工：更换灯泡）").arg(number)));
    EXPECT_EQ(contents(), QStringList{QStringLiteral("更换灯泡")});
    EXPECT_EQ(issued(), QStringList{QStringLiteral("计划：") + number});
}

// With another plan issued first, the kept plan is told by its number,
// person and task, so the clerk knows which plan stands and does not issue
// it again; a clerk who does issue it again (it was told) stores a plan of
// its own.
TEST_F(WorkPlanRetry, AnotherPlanIssuedFirstTellsAndLogsTheKeptOneByNumberPersonAndTask)
{
    run.channel().leaveUnknown(cmd::kReplaceRecord, WriteSettleTiming().reads);
    ASSERT_EQ(issue(QStringLiteral("更换灯泡")), QStringList{kSaveUnconfirmedNoted});
    ASSERT_TRUE(run.channel().leftUnknown());
    const QString number = Keys(run, PlanDatabase(), kPlanItem).value(0);
    restart();
    run.clock().advanceMs(60000);
    EXPECT_EQ(issue(QStringLiteral("检修空调")), KeptText(QStringLiteral("计划任务%1（张工：更换灯泡）").arg(number), true));
    EXPECT_EQ(contents(), (QStringList{QStringLiteral("更换灯泡"), QStringLiteral("检修空调")}));
    QStringList logged = issued();
    ASSERT_EQ(logged.size(), 2);
    EXPECT_EQ(logged.first(), QStringLiteral("计划：") + number);

    run.clock().advanceMs(60000);
    EXPECT_EQ(issue(QStringLiteral("更换灯泡")), QStringList());
    EXPECT_EQ(contents(), (QStringList{QStringLiteral("更换灯泡"), QStringLiteral("检修空调"), QStringLiteral("更换灯泡")}));
    EXPECT_EQ(issued().size(), 3);
}

// In the same window, the fields still hold the number of the issue left
// unconfirmed: another plan issued a minute later finds that plan stored
// under it, and takes a number of its own without asking whether to add a
// record under a number that already exists.
TEST_F(WorkPlanRetry, AnotherPlanInTheSameWindowTakesANumberOfItsOwnUnasked)
{
    run.channel().leaveUnknown(cmd::kReplaceRecord, WriteSettleTiming().reads);
    ASSERT_EQ(issue(QStringLiteral("更换灯泡")), QStringList{kSaveUnconfirmedNoted});
    const QString number = Keys(run, PlanDatabase(), kPlanItem).value(0);
    ASSERT_EQ(window->XdrqTag(), number);
    run.clock().advanceMs(60000);
    EXPECT_EQ(issue(QStringLiteral("检修电梯")), KeptText(QStringLiteral("计划任务%1（张工：更换灯泡）").arg(number), true));
    const QStringList numbers = Keys(run, PlanDatabase(), kPlanItem);
    ASSERT_EQ(numbers.size(), 2);
    EXPECT_EQ(contents(), (QStringList{QStringLiteral("更换灯泡"), QStringLiteral("检修电梯")}));
    EXPECT_EQ(issued(), (QStringList{QStringLiteral("计划：") + number, QStringLiteral("计划：") + numbers.last()}));
}

}  // namespace

}  // namespace hostra::test::faults
