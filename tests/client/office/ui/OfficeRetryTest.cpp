// A timed task and a work plan whose save the server did not confirm (the
// write's reply lost, the reads that would settle it refused: the clerk
// told "保存未确认"), against the real server, as the clerk goes on later in
// the day: the window opened again, or after the program started again (its
// windows gone, its keeper read anew from the workstation's file), tells at
// once what it found, named as the clerk knows it (a work plan by its
// number, person and task). A task or plan equal to one found standing, or
// a change or completion of a task whose change was found standing, asks
// before it is stored: 否 stores nothing and says so, 是 stores it. Another
// task or plan is stored without a question.
#include "client/common/rules/KeptRetry.h"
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
#include "tests/support/GridTestSupport.h"
#include "tests/support/KeyboardInput.h"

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
using tavo::ui::MsgAnswer;

// The operator of PlanRun, who saved the kept writes.
const QString kOperator = QStringLiteral("收银员");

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

QString AnotherQuestion(const QString& naming)
{
    return QStringLiteral("上次未确认的%1已经保存（操作员：%2）。本次是否另记一笔？").arg(naming, kOperator);
}

QString ReviseQuestion(const QString& naming)
{
    return QStringLiteral("上次未确认的%1已经保存（操作员：%2）。本次是否再修改一次？").arg(naming, kOperator);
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
    // The texts the window told as it opened.
    QStringList open()
    {
        const int mark = run.mark();
        window = std::make_unique<frmTimer>(run.api(), run.login(), CurrentSession(), run.clock());
        window->SetDelay([this](int ms) { run.clock().advanceMs(ms); });
        return run.messagesSince(mark);
    }
    QStringList restart()
    {
        window.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        run.restartKeeper();
        return open();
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

TEST_F(TimedTaskRetry, AnAddRetriedAfterARestartIsToldAtOnceAndAskedFor)
{
    ASSERT_EQ(unconfirmedAdd(QStringLiteral("叫醒")), QStringList{kSaveUnconfirmedNoted});
    const QString key = window->Rwdh()->text();
    run.clock().advanceMs(60000);
    EXPECT_EQ(restart(), KeptText(QStringLiteral("定时任务%1（叫醒 2027-03-09 07:00:00）").arg(key), true));
    // Listed once, as stored.
    int listed = 0;
    for (int r = 1; r < window->RwxxQd()->Rows(); ++r)
        listed += window->RwxxQd()->TextMatrix(r, kTaskKey) == key;
    EXPECT_EQ(listed, 1);

    // The clerk adds it again, as "保存未确认" asked: 否 stores nothing.
    run.sink().noByDefaultAnswers = {MsgAnswer::No};
    const QString question = AnotherQuestion(QStringLiteral("定时任务") + key);
    EXPECT_EQ(add(QStringLiteral("叫醒")), (QStringList{question, kNotSavedThisTime}));
    EXPECT_EQ(run.sink().noByDefaultTexts(), QStringList{question});
    EXPECT_EQ(contents(), QStringList{QStringLiteral("叫醒")});

    // A second wake-up call meant: the clerk adds it once more (the key box
    // still holds the key not stored), and 是 stores it under a key of its
    // own.
    run.sink().noByDefaultAnswers = {MsgAnswer::Yes};
    const int mark = run.mark();
    window->CmdAdd()->click();
    EXPECT_EQ(run.messagesSince(mark), QStringList{question});
    EXPECT_EQ(contents(), (QStringList{QStringLiteral("叫醒"), QStringLiteral("叫醒")}));
    EXPECT_NE(window->Rwdh()->text(), key);
}

TEST_F(TimedTaskRetry, AnotherTaskAddedFirstIsStoredWithoutAQuestion)
{
    ASSERT_EQ(unconfirmedAdd(QStringLiteral("叫醒")), QStringList{kSaveUnconfirmedNoted});
    const QString key = window->Rwdh()->text();
    run.clock().advanceMs(60000);
    EXPECT_EQ(restart(), KeptText(QStringLiteral("定时任务%1（叫醒 2027-03-09 07:00:00）").arg(key), true));
    EXPECT_EQ(add(QStringLiteral("送花")), QStringList());
    EXPECT_TRUE(run.sink().noByDefaultTexts().isEmpty());
    EXPECT_EQ(contents(), (QStringList{QStringLiteral("叫醒"), QStringLiteral("送花")}));
    EXPECT_NE(window->Rwdh()->text(), key);
}

// A completion whose answer was lost, found standing by the window opened
// again: completing the same task once more would advance it twice, so it
// asks first; 否 leaves the task as the kept completion left it.
TEST_F(TimedTaskRetry, ACompletionFoundStandingAsksBeforeTheTaskIsAdvancedOnceMore)
{
    ASSERT_EQ(add(QStringLiteral("叫醒")), QStringList());
    const QString key = window->Rwdh()->text();
    window->Cljg()->setEditText(QStringLiteral("已叫醒"));
    run.channel().leaveUnknown(cmd::kReplaceRecord, WriteSettleTiming().reads);
    int mark = run.mark();
    window->CmdModify()->click();
    ASSERT_EQ(run.messagesSince(mark), QStringList{kSaveUnconfirmedNoted});
    ASSERT_EQ(Stored(run, TaskDatabase(), kTaskItem, QStringLiteral("处理结果")), QStringList{QStringLiteral("已叫醒")});

    EXPECT_EQ(restart(), KeptText(QStringLiteral("定时任务%1（叫醒 2027-03-09 07:00:00）").arg(key), true));
    window->Rwdh()->setText(key);
    window->Cljg()->setEditText(QStringLiteral("已叫醒"));
    run.sink().noByDefaultAnswers = {MsgAnswer::No};
    mark = run.mark();
    window->CmdModify()->click();
    const QString question = ReviseQuestion(QStringLiteral("定时任务%1的处理结果").arg(key));
    EXPECT_EQ(run.messagesSince(mark), (QStringList{question, kNotSavedThisTime}));
    EXPECT_EQ(run.sink().noByDefaultTexts(), QStringList{question});
}

// The told task deleted since at another desk: no equal task stands, so
// the same task added again is stored without a question, and the told
// write is forgotten.
TEST_F(TimedTaskRetry, AToldTaskDeletedSinceIsAddedAgainWithoutAQuestion)
{
    ASSERT_EQ(unconfirmedAdd(QStringLiteral("叫醒")), QStringList{kSaveUnconfirmedNoted});
    const QString key = window->Rwdh()->text();
    run.clock().advanceMs(60000);
    ASSERT_EQ(restart(), KeptText(QStringLiteral("定时任务%1（叫醒 2027-03-09 07:00:00）").arg(key), true));
    ASSERT_EQ(run.inspector().DeleteRecord(TaskDatabase(), kTaskItem, key), 0);

    EXPECT_EQ(add(QStringLiteral("叫醒")), QStringList());
    EXPECT_TRUE(run.sink().noByDefaultTexts().isEmpty());
    EXPECT_EQ(contents(), QStringList{QStringLiteral("叫醒")});
    EXPECT_TRUE(run.keeper().told().isEmpty());
}

// A completion found standing, and the task's row changed at another desk
// since (another result recorded): the row no longer holds what the told
// completion wrote, so the clerk's completion is made without a question.
TEST_F(TimedTaskRetry, ACompletionWhoseRowChangedSinceIsMadeWithoutAQuestion)
{
    ASSERT_EQ(add(QStringLiteral("叫醒")), QStringList());
    const QString key = window->Rwdh()->text();
    window->Cljg()->setEditText(QStringLiteral("已叫醒"));
    run.channel().leaveUnknown(cmd::kReplaceRecord, WriteSettleTiming().reads);
    int mark = run.mark();
    window->CmdModify()->click();
    ASSERT_EQ(run.messagesSince(mark), QStringList{kSaveUnconfirmedNoted});
    ASSERT_EQ(restart(), KeptText(QStringLiteral("定时任务%1（叫醒 2027-03-09 07:00:00）").arg(key), true));

    const QString stored = run.inspector().ReadRecord(TaskDatabase(), kTaskItem, key);
    ASSERT_EQ(run.inspector().WriteRecord(TaskDatabase(), kTaskItem, key,
                                          tavo::ClientTag::SetTagValue(stored, QStringLiteral("处理结果"),
                                                                       QStringLiteral("无人接听"))),
              0);
    restart();
    window->Rwdh()->setText(key);
    window->Cljg()->setEditText(QStringLiteral("已叫醒"));
    mark = run.mark();
    window->CmdModify()->click();
    EXPECT_TRUE(run.messagesSince(mark).isEmpty());
    EXPECT_TRUE(run.sink().noByDefaultTexts().isEmpty());
    EXPECT_EQ(Stored(run, TaskDatabase(), kTaskItem, QStringLiteral("处理结果")), QStringList{QStringLiteral("已叫醒")});
}

// How the clerk comes back to a completion told "保存未确认".
enum class Again { SameWindow, Reopened, Restarted };

// A weekly meeting completed with 继续 (目标日期 2027-03-09 moved to 03-16),
// its reply lost; another desk then writes 处理结果 改期 beside it. Judged by
// the state and date it set, the completion is found standing, whatever
// result stands beside it: the clerk's repeat of it, from the same window,
// the window opened again or the program started again, is told and asked
// first (否, the default, moves nothing), so the task moves one week, never
// two; only his 是 moves it once more.
class WeeklyCompletionRetry : public TimedTaskRetry, public ::testing::WithParamInterface<Again> {
protected:
    static inline const QString kKey = QStringLiteral("270301080000");
    void SetUp() override
    {
        TimedTaskRetry::SetUp();
        ASSERT_EQ(run.inspector().WriteRecord(
                      TaskDatabase(), kTaskItem, kKey,
                      QStringLiteral("<任务种类>每周</任务种类><任务状态>定时</任务状态><目标日期>2027-03-09</目标日期>"
                                     "<目标时间>08:00:00</目标时间><任务内容>周会</任务内容>"
                                     "<设定日期>2027-03-01</设定日期>")),
                  0);
        reopen();
    }
    QStringList reopen()
    {
        const QStringList told = open();
        EXPECT_TRUE(ShowActive(window.get()));
        return told;
    }
    void typeOver(QWidget* box, const QString& text)
    {
        WindowClick(box);
        WindowKey(Qt::Key_A, QString(), Qt::ControlModifier);
        WindowType(text);
    }
    // The clerk picks the task, completes it with 继续 and 已开 and clicks
    // 完成: the texts told.
    QStringList complete()
    {
        FlexGrid& list = *window->RwxxQd();
        const int row = int(Column(list, kTaskKey).indexOf(kKey)) + 1;
        EXPECT_GT(row, 0);
        ClickCell(list, row, 0);
        EXPECT_EQ(window->Rwdh()->text(), kKey);
        typeOver(window->Rwzt(), kStateContinue);
        typeOver(window->Cljg(), QStringLiteral("已开"));
        EXPECT_EQ(window->Rwzt()->currentText(), kStateContinue);
        EXPECT_EQ(window->Cljg()->currentText(), QStringLiteral("已开"));
        const int mark = run.mark();
        WindowClick(window->CmdModify());
        return run.messagesSince(mark);
    }
    QString stored(const QString& tag)
    {
        return tavo::GetTagValue(run.inspector().ReadRecord(TaskDatabase(), kTaskItem, kKey), tag);
    }
};

TEST_P(WeeklyCompletionRetry, TheTaskMovesOneWeekForOneCompletionUnlessTheClerkSaysYes)
{
    run.channel().leaveUnknown(cmd::kReplaceRecord, WriteSettleTiming().reads);
    ASSERT_EQ(complete(), QStringList{kSaveUnconfirmedNoted});
    ASSERT_TRUE(run.channel().leftUnknown());
    ASSERT_EQ(stored(QStringLiteral("目标日期")), QStringLiteral("2027-03-16"));

    const std::unique_ptr<DeskConnection> other = run.connectDesk();
    ASSERT_TRUE(other);
    const QString record = other->api().ReadRecord(TaskDatabase(), kTaskItem, kKey);
    ASSERT_EQ(other->api().WriteRecord(TaskDatabase(), kTaskItem, kKey,
                                       tavo::ClientTag::SetTagValue(record, QStringLiteral("处理结果"),
                                                                    QStringLiteral("改期"))),
              0);

    run.clock().advanceMs(60000);
    QStringList told;
    switch (GetParam()) {
    case Again::SameWindow: break;
    case Again::Reopened: told = reopen(); break;
    case Again::Restarted:
        told = restart();
        EXPECT_TRUE(ShowActive(window.get()));
        break;
    }
    run.sink().noByDefaultAnswers = {MsgAnswer::No};
    told += complete();
    const QString question = ReviseQuestion(QStringLiteral("定时任务%1的处理结果").arg(kKey));
    const QStringList expected = KeptText(QStringLiteral("定时任务%1（周会 2027-03-16 08:00:00）").arg(kKey), true) +
                                 QStringList{question, kNotSavedThisTime};
    EXPECT_EQ(told, expected);
    EXPECT_EQ(stored(QStringLiteral("目标日期")), QStringLiteral("2027-03-16"));
    EXPECT_EQ(stored(QStringLiteral("处理结果")), QStringLiteral("改期"));

    // The clerk means a second completion: 是 moves the task once more.
    run.sink().noByDefaultAnswers = {MsgAnswer::Yes};
    EXPECT_EQ(complete(), QStringList{question});
    EXPECT_EQ(stored(QStringLiteral("目标日期")), QStringLiteral("2027-03-23"));
    EXPECT_EQ(stored(QStringLiteral("处理结果")), QStringLiteral("已开"));
}

INSTANTIATE_TEST_SUITE_P(Again, WeeklyCompletionRetry,
                         ::testing::Values(Again::SameWindow, Again::Reopened, Again::Restarted),
                         [](const ::testing::TestParamInfo<Again>& info) {
                             switch (info.param) {
                             case Again::SameWindow: return std::string("SameWindow");
                             case Again::Reopened: return std::string("Reopened");
                             case Again::Restarted: return std::string("Restarted");
                             }
                             return std::string();
                         });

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
    ASSERT_EQ(run.keeper().entries().size(), 1);
    EXPECT_EQ(run.keeper().entries().first().operation, KeptOperation::Claim);
    // The new file is trusted at the next start: its add is settled and
    // told as the window opens.
    const QString key = window->Rwdh()->text();
    EXPECT_EQ(restart(), KeptText(QStringLiteral("定时任务%1（送花 2027-03-09 07:00:00）").arg(key), true));
    EXPECT_TRUE(run.keeper().entries().isEmpty());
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
    // The texts the window told as it opened.
    QStringList open()
    {
        const int mark = run.mark();
        window = std::make_unique<GzjhFrm>(run.api(), run.login(), CurrentSession(), run.clock(), scope);
        window->SetDelay([this](int ms) { run.clock().advanceMs(ms); });
        window->show();
        return run.messagesSince(mark);
    }
    QStringList restart()
    {
        window.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        run.restartKeeper();
        return open();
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

// The plan found standing is told and logged as the window opens, by its
// number, person and task, so the clerk knows which plan stands; issued
// again, the same plan asks first: 否 stores and logs nothing more.
TEST_F(WorkPlanRetry, AnIssueFoundStandingAfterARestartIsToldAndLoggedAtOnceAndAskedFor)
{
    run.channel().leaveUnknown(cmd::kReplaceRecord, WriteSettleTiming().reads);
    ASSERT_EQ(issue(QStringLiteral("更换灯泡")), QStringList{kSaveUnconfirmedNoted});
    ASSERT_TRUE(run.channel().leftUnknown());
    ASSERT_EQ(contents(), QStringList{QStringLiteral("更换灯泡")});
    const QString number = Keys(run, PlanDatabase(), kPlanItem).value(0);
    run.clock().advanceMs(60000);
    EXPECT_EQ(restart(), KeptText(QStringLiteral("计划任务%1（张工：更换灯泡）").arg(number), true));
    EXPECT_EQ(issued(), QStringList{QStringLiteral("计划：") + number});

    run.sink().noByDefaultAnswers = {MsgAnswer::No};
    const QString question = AnotherQuestion(QStringLiteral("计划任务") + number);
    EXPECT_EQ(issue(QStringLiteral("更换灯泡")), (QStringList{question, kNotSavedThisTime}));
    EXPECT_EQ(contents(), QStringList{QStringLiteral("更换灯泡")});
    EXPECT_EQ(issued(), QStringList{QStringLiteral("计划：") + number});
}

// The told plan deleted since at another desk: the same plan issued again
// is stored without a question.
TEST_F(WorkPlanRetry, AToldPlanDeletedSinceIsIssuedAgainWithoutAQuestion)
{
    run.channel().leaveUnknown(cmd::kReplaceRecord, WriteSettleTiming().reads);
    ASSERT_EQ(issue(QStringLiteral("更换灯泡")), QStringList{kSaveUnconfirmedNoted});
    const QString number = Keys(run, PlanDatabase(), kPlanItem).value(0);
    run.clock().advanceMs(60000);
    ASSERT_EQ(restart(), KeptText(QStringLiteral("计划任务%1（张工：更换灯泡）").arg(number), true));
    ASSERT_EQ(run.inspector().DeleteRecord(PlanDatabase(), kPlanItem, number), 0);

    EXPECT_EQ(issue(QStringLiteral("更换灯泡")), QStringList());
    EXPECT_TRUE(run.sink().noByDefaultTexts().isEmpty());
    EXPECT_EQ(contents(), QStringList{QStringLiteral("更换灯泡")});
    EXPECT_TRUE(run.keeper().told().isEmpty());
}

// Another plan issued first is no equal of the kept one: stored unasked.
// The same plan issued again is asked for, and 是 stores a plan of its own.
TEST_F(WorkPlanRetry, AnotherPlanIssuedFirstIsStoredUnaskedAndTheSamePlanIsAskedFor)
{
    run.channel().leaveUnknown(cmd::kReplaceRecord, WriteSettleTiming().reads);
    ASSERT_EQ(issue(QStringLiteral("更换灯泡")), QStringList{kSaveUnconfirmedNoted});
    ASSERT_TRUE(run.channel().leftUnknown());
    const QString number = Keys(run, PlanDatabase(), kPlanItem).value(0);
    run.clock().advanceMs(60000);
    EXPECT_EQ(restart(), KeptText(QStringLiteral("计划任务%1（张工：更换灯泡）").arg(number), true));
    EXPECT_EQ(issue(QStringLiteral("检修空调")), QStringList());
    EXPECT_EQ(contents(), (QStringList{QStringLiteral("更换灯泡"), QStringLiteral("检修空调")}));
    QStringList logged = issued();
    ASSERT_EQ(logged.size(), 2);
    EXPECT_EQ(logged.first(), QStringLiteral("计划：") + number);

    run.clock().advanceMs(60000);
    run.sink().noByDefaultAnswers = {MsgAnswer::Yes};
    EXPECT_EQ(issue(QStringLiteral("更换灯泡")), QStringList{AnotherQuestion(QStringLiteral("计划任务") + number)});
    EXPECT_EQ(contents(), (QStringList{QStringLiteral("更换灯泡"), QStringLiteral("检修空调"), QStringLiteral("更换灯泡")}));
    EXPECT_EQ(issued().size(), 3);
}

// A progress note whose answer was lost, found standing by the window
// opened again: another change of the same task asks first.
TEST_F(WorkPlanRetry, AChangeFoundStandingAsksBeforeTheTaskIsChangedOnceMore)
{
    CurrentSession().rights += QStringLiteral("所有计划\r\n");
    ASSERT_EQ(issue(QStringLiteral("更换灯泡")), QStringList());
    const QString number = Keys(run, PlanDatabase(), kPlanItem).value(0);
    const auto takeUp = [&] {
        for (int r = 1; r < window->JhrwQd()->Rows(); ++r)
            if (window->JhrwQd()->TextMatrix(r, kPlanKey) == number)
                DoubleClickCell(*window->JhrwQd(), r, 1);
        ASSERT_EQ(window->XdrqTag(), number);
    };
    takeUp();
    window->Jdsm()->setEditText(QStringLiteral("已订配件"));
    run.channel().leaveUnknown(cmd::kSetRecord, WriteSettleTiming().reads);
    int mark = run.mark();
    window->CmdModify()->click();
    ASSERT_EQ(run.messagesSince(mark), QStringList{kSaveUnconfirmedNoted});
    ASSERT_EQ(Stored(run, PlanDatabase(), kPlanItem, QStringLiteral("进度说明")), QStringList{QStringLiteral("已订配件")});

    EXPECT_EQ(restart(), KeptText(QStringLiteral("计划任务%1（张工：更换灯泡）").arg(number), true));
    takeUp();
    window->Jdsm()->setEditText(QStringLiteral("配件已到"));
    run.sink().noByDefaultAnswers = {MsgAnswer::No};
    mark = run.mark();
    window->CmdModify()->click();
    const QString question = ReviseQuestion(QStringLiteral("计划任务%1的修改").arg(number));
    EXPECT_EQ(run.messagesSince(mark), (QStringList{question, kNotSavedThisTime}));
    EXPECT_EQ(Stored(run, PlanDatabase(), kPlanItem, QStringLiteral("进度说明")), QStringList{QStringLiteral("已订配件")});

    run.sink().noByDefaultAnswers = {MsgAnswer::Yes};
    mark = run.mark();
    window->CmdModify()->click();
    EXPECT_EQ(run.messagesSince(mark), QStringList{question});
    EXPECT_EQ(Stored(run, PlanDatabase(), kPlanItem, QStringLiteral("进度说明")), QStringList{QStringLiteral("配件已到")});
}

// A deletion whose answer was lost (the task moved into its history all the
// same): the window opened after a restart tells it made and logs it as the
// click would have, once; the task is no longer listed.
TEST_F(WorkPlanRetry, ADeletionWhoseAnswerWasLostIsToldAndLoggedByTheWindowOpenedAgain)
{
    ASSERT_EQ(issue(QStringLiteral("更换灯泡")), QStringList());
    const QString number = Keys(run, PlanDatabase(), kPlanItem).value(0);
    for (int r = 1; r < window->JhrwQd()->Rows(); ++r)
        if (window->JhrwQd()->TextMatrix(r, kPlanKey) == number)
            ClickCell(*window->JhrwQd(), r, 1);
    run.channel().leaveUnknown(cmd::kDeleteRecord, WriteSettleTiming().reads);
    const int mark = run.mark();
    window->cmdDel()->click();
    ASSERT_EQ(run.messagesSince(mark), QStringList{kSaveUnconfirmedNoted});
    ASSERT_TRUE(contents().isEmpty());

    EXPECT_EQ(restart(), KeptText(QStringLiteral("删除计划任务") + number, true));
    EXPECT_FALSE(Column(*window->JhrwQd(), kPlanKey).contains(number));
    QStringList deleted;
    for (const MemoryLoginState::LogRecord& record : run.login().log())
        if (record.content == QStringLiteral("删除计划任务信息"))
            deleted.append(record.remark);
    EXPECT_EQ(deleted, QStringList{QStringLiteral("删除：") + number});
    // Told once: the window opened again says nothing more.
    EXPECT_TRUE(restart().isEmpty());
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
