// The work-plan window against the in-process server: departments and staff
// written over the protocol, the category fallback, the scopes of an
// operator without rights and of one holding 所有计划 (granted in the
// operator's record on the server), phrase lists in the operator's phrase
// database, and a close refused while the list fills over a slow connection.
#include "tests/client/core/ClientTestSupport.h"

#include "client/common/rules/CategoryRules.h"
#include "client/core/AppPaths.h"
#include "client/common/ui/PhraseComboController.h"
#include "client/common/ui/WaitFrm.h"
#include "client/core/LoginSession.h"
#include "client/core/LoginState.h"
#include "client/core/ParameterSet.h"
#include "client/office/rules/WorkPlanScope.h"
#include "client/office/rules/WorkPlanTask.h"
#include "client/office/ui/GzjhFrm.h"
#include "client/personnel/ui/StaffLists.h"
#include "client/widgets/FlexGrid.h"
#include "client/widgets/ImageButton.h"
#include "shared/text/TaggedText.h"
#include "tests/support/ForwardingProtocolApi.h"
#include "tests/support/GridTestSupport.h"
#include "tests/support/RecordingMessageSink.h"

#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QTimer>
#include <memory>

using namespace hostra;
using namespace hostra::office;
using namespace hostra::test;

namespace {

// The tests use this staff database with one item per department, and each record under an item is
// one staff member keyed by a staff number.
const QString kSummary = QStringLiteral("Ygxx\\YgJmxx.RVL");
// The leading folder is the name of operator A, so these checks depend on A being the operator
// logged in by SetUp.
const QString kPhrases = QStringLiteral("甲\\工作计划惯用语.rvl");

// Builds the operator file that the fixture writes in GBK as USER.RVL. A and C differ in one point
// that matters here: C's rights hold a second line, 所有计划. Both share the password that logIn
// sends.
QString Users()
{
    const auto op = [](const QString& id, const QString& name, const QString& rights) {
        return "<" + id + ">\r\n<姓名>" + name + "</姓名>\r\n<部门>前厅部</部门>\r\n<密码>p</密码>\r\n<岗位码>" + rights +
               "</岗位码>\r\n</" + id + ">\r\n";
    };
    return "<库说明>\r\n</库说明>\r\n<操作员定义>\r\n" + op("A", "甲", "前台接待\r\n") +
           op("C", "丙", "前台接待\r\n所有计划\r\n") + "<ADMIN>\r\n<姓名>管理员</姓名>\r\n<密码>pw1</密码>\r\n</ADMIN>\r\n</操作员定义>\r\n";
}

// Keeps the box's own order and any duplicates, so a comparison checks order as well as content.
QStringList Items(const QComboBox* box)
{
    QStringList items;
    for (int i = 0; i < box->count(); ++i)
        items << box->itemText(i);
    return items;
}

// sendEvent delivers the press before it returns, so the caller can check the effect on the next
// line. No release event is sent.
void Key(QWidget* target, int key, const QString& text = QString())
{
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, text);
    QApplication::sendEvent(target, &press);
}

// The field searches answer late; meanwhile the test may act.
class SlowQueries final : public ForwardingProtocolApi {
public:
    using ForwardingProtocolApi::ForwardingProtocolApi;
    // Runs once per search, in the middle of the wait. An empty function turns the hook off.
    std::function<void()> whileWaiting;
    int queries = 0;

    QString QueryRecords(const QString& d, const QString& i, const QString& c, int n) override
    {
        ++queries;
        // The 10 ms timer falls due inside the 80 ms wait, so the callback acts while the caller
        // is still waiting for its answer. singleShot takes its own copy, so clearing whileWaiting
        // later does not cancel a call already scheduled.
        if (whileWaiting)
            QTimer::singleShot(10, whileWaiting);
        Pause(80);
        return ForwardingProtocolApi::QueryRecords(d, i, c, n);
    }
};

class WorkPlanE2E : public ::testing::Test {
protected:
    // The operator file must be on disk before logIn needs the accounts, and the connection must
    // stand before the login. Each test therefore starts as operator A.
    void SetUp() override
    {
        ASSERT_TRUE(root.isValid());
        AppPaths::setRootForTests(QDir(root.path()).filePath(QStringLiteral("client")));
        // Hands out a pointer to a fixture member, which is why TearDown has to set it back to
        // null before the fixture is destroyed.
        SetParaTexts(&paras);
        WriteGbkFile(server.path("USER.RVL"), Users());
        ASSERT_TRUE(server.start());
        ASSERT_EQ(client.exchange.ConnectServer(QStringLiteral("127.0.0.1"), server.port()), 0);
        logIn("A");
    }
    // Both settings outlive the fixture object. Left in place, they would point the next test at a
    // destroyed map and a deleted folder.
    void TearDown() override
    {
        SetParaTexts(nullptr);
        AppPaths::setRootForTests(QString());
    }
    // Fills the session from the operator record on the server, so rights such as 所有计划 come from
    // Users(). A second call switches the same connection to another operator; it must come before
    // open() if the window is to start with the new rights.
    void logIn(const QString& id)
    {
        ASSERT_EQ(Login(client.exchange, id, "p"), 0);
        session.fill(id, client.api.ReadUserRecord(id));
        login.setUserName(session.userName);
    }
    // The two create calls go unchecked because repeated writes find the database and item already
    // there. Only the record write decides success. Items come into being in the order of their
    // first write, which the department lists rely on.
    void write(const QString& db, const QString& item, const QString& key, const QString& value)
    {
        client.api.CreateDatabase(db);
        client.api.CreateItem(db, item, QString());
        ASSERT_EQ(client.api.WriteRecord(db, item, key, value), 0);
    }
    std::unique_ptr<GzjhFrm> open(ProtocolApi& api)
    {
        auto window = std::make_unique<GzjhFrm>(api, login, session, clock, scope);
        // The window's waits advance the fixed clock instead of sleeping, so a retry that waits a
        // second sees the next second at once. The function captures the fixture, so the window
        // must not outlive it.
        window->SetDelay([this](int ms) { clock.advanceMs(ms); });
        return window;
    }
    std::unique_ptr<GzjhFrm> open() { return open(client.api); }
    // Plants one task for each case the scopes tell apart: 甲 responsible, 甲 assisting, 甲
    // responsible but finished, and 甲 not involved. All four are issued by 乙 in 前厅部.
    void plantTasks()
    {
        const auto task = [](const QString& content, const QString& fields) {
            return "<接受状态>下达</接受状态><任务内容>" + content + "</任务内容>" + fields +
                   "<主办单位>前厅部</主办单位><部门>前厅部</部门><下达>乙</下达><日期>2031-05-20</日期>";
        };
        // A key is the issue time as two digits each for year, month, day, hour, minute and
        // second: 310520100000 is 2031-05-20 10:00:00. The next keys are one minute apart.
        write(PlanDatabase(), kPlanItem, "310520100000", task("甲负责", "<责任人>甲</责任人>"));
        write(PlanDatabase(), kPlanItem, "310520100100", task("甲协办", "<责任人>丁</责任人><协办人>甲</协办人>"));
        // The completion date is what keeps this task out of the lists of open tasks.
        write(PlanDatabase(), kPlanItem, "310520100200",
              task("甲已完成", "<责任人>甲</责任人><完成日期>2031-05-21</完成日期>"));
        write(PlanDatabase(), kPlanItem, "310520100300", task("乙负责", "<责任人>乙</责任人>"));
    }
    // The listed tasks' contents; the server puts a new record first, so the
    // order is not compared.
    static QStringList contents(const GzjhFrm& w)
    {
        QStringList listed = Column(*w.JhrwQd(), kPlanContent);
        listed.sort();
        return listed;
    }
    // Brings an expected list into the same order as contents(), so the test can name the tasks in
    // any order.
    static QStringList sorted(QStringList texts)
    {
        texts.sort();
        return texts;
    }

    QTemporaryDir root;
    ParameterTextMap paras;
    TestServer server;
    TestClient client;
    // Task numbers and completion dates are taken from this time: a task issued now gets
    // 310522090000, and an acceptance is dated 2031-05-22.
    FixedClock clock{QDateTime(QDate(2031, 5, 22), QTime(9, 0))};
    MemoryLoginState login;
    LoginSession session;
    // The same object is passed to each window a test opens, including the second stations built
    // by hand.
    PlanScopeState scope;
    // Calls add up over a whole test. A later check of an unchanged size therefore means that no
    // further message appeared.
    tavo::ui::RecordingMessageSink sink;
};

}  // namespace

TEST_F(WorkPlanE2E, UnitListsHoldTheDepartmentsInTheServersOrderAndStaffWithPartTimers)
{
    // The lists load in the window's constructor, so the staff must be written before open().
    write(kSummary, "前厅部", "001", "<姓名>甲</姓名><所在部门>前厅部</所在部门>");
    write(kSummary, "前厅部", "002", "<姓名>戊</姓名><所在部门>前厅部</所在部门><兼职部门1>客房部</兼职部门1>");
    write(kSummary, "客房部", "003", "<姓名>己</姓名><所在部门>客房部</所在部门>");
    write(kSummary, "餐饮部", "004", "<姓名>庚</姓名><所在部门>餐饮部</所在部门>");
    std::unique_ptr<GzjhFrm> w = open();
    const QStringList departments = {"前厅部", "客房部", "餐饮部"};
    EXPECT_EQ(Items(w->Zbdw()), departments);
    EXPECT_EQ(Items(w->Xbdw()), departments);
    EXPECT_EQ(Items(w->Ysdw()), departments);
    // Only the department filter gets the extra entry 所有部门; a task's own units must be real
    // departments.
    EXPECT_EQ(Items(w->Dw()), departments + QStringList{"所有部门"});
    EXPECT_EQ(w->Dw()->currentText(), "前厅部");
    // A has no right to other departments' plans, so the filter stays fixed on A's own department.
    EXPECT_FALSE(w->Dw()->isEnabled());

    // 戊 works in 前厅部 and part-time in 客房部: listed once, before 己.
    w->Zbdw()->setCurrentIndex(1);
    // Qt emits activated only for a user's choice, not for setCurrentIndex, so the signal is
    // raised by hand to make the staff list follow.
    emit w->Zbdw()->activated(1);
    EXPECT_EQ(Items(w->Zrr()), QStringList({"戊", "己"}));
    QComboBox names;
    // The same loader is run into a bare combo box, which checks its result apart from the
    // window's signal handling.
    LoadYglstByBm(client.api, "客房部", w->Zbdw(), &names);
    EXPECT_EQ(Items(&names), QStringList({"戊", "己"}));
}

TEST_F(WorkPlanE2E, WithoutDepartmentsTheCategoryFillsTheUnitLists)
{
    // No staff summary is written in this test, so the unit lists have to come from this category.
    // The text shown is the 内容 field, not the 编号.
    write(CategoryDatabase(), "部门名称", "记录01", "<编号>1</编号><内容>总经办</内容>");
    std::unique_ptr<GzjhFrm> w = open();
    EXPECT_EQ(Items(w->Zbdw()), QStringList({"总经办"}));
    EXPECT_EQ(Items(w->Ysdw()), QStringList({"总经办"}));
    EXPECT_EQ(Items(w->Dw()), QStringList({"总经办", "所有部门"}));
}

TEST_F(WorkPlanE2E, AnOperatorWithoutRightsSeesTheirOpenTasksScopeByScope)
{
    plantTasks();
    std::unique_ptr<GzjhFrm> w = open();
    EXPECT_EQ(w->Ti()->text(), "主办、协办任务清单");
    // 甲已完成 drops out because it has a completion date, and 乙负责 because 甲 has no part in it.
    EXPECT_EQ(contents(*w), sorted({"甲负责", "甲协办"}));
    EXPECT_EQ(w->TmLbl()->text(), "共有条目：2");
    EXPECT_FALSE(w->CmdRange()->isEnabled());

    QStringList titles;
    QList<QStringList> lists;
    for (int i = 0; i < 3; ++i) {
        // Each click moves on to the next scope and lists it, so three clicks show the three
        // scopes after the opening one.
        w->FreshCmd_Click();
        titles << w->Ti()->text();
        lists << contents(*w);
    }
    EXPECT_EQ(titles, QStringList({"责任任务清单", "本人任务清单", "相关任务清单"}));
    // 甲协办 is missing from the first two lists because 甲 only assists there; the third scope counts
    // assisting as well.
    EXPECT_EQ(lists, QList<QStringList>({{"甲负责"}, {"甲负责"}, sorted({"甲负责", "甲协办"})}));
}

TEST_F(WorkPlanE2E, AllPlansWithAllDepartmentsListsEveryOpenTaskWithAnIssuer)
{
    plantTasks();
    logIn("C");
    // Stops here if the right did not arrive from the server, since the lists below would then
    // fail for a misleading reason.
    ASSERT_TRUE(session.hasRight("所有计划"));
    std::unique_ptr<GzjhFrm> w = open();
    EXPECT_TRUE(w->Dw()->isEnabled());
    EXPECT_FALSE(w->CmdRange()->isEnabled());
    EXPECT_EQ(w->Dw()->currentText(), "前厅部");
    w->Dw()->setEditText("所有部门");
    // There are four scopes, so four clicks come back to the opening one, now listed with 所有部门 as
    // the filter. That brings in 乙负责, while the finished task stays out.
    for (int i = 0; i < 4; ++i)
        w->FreshCmd_Click();
    EXPECT_EQ(w->Ti()->text(), "主办、协办任务清单");
    EXPECT_EQ(contents(*w), sorted({"甲负责", "甲协办", "乙负责"}));
}

TEST_F(WorkPlanE2E, PhrasesAreStoredInTheOperatorsDatabaseAndOfferedAgain)
{
    std::unique_ptr<GzjhFrm> w = open();
    w->show();
    QApplication::setActiveWindow(w.get());
    w->Jdsm()->setFocus();
    ASSERT_EQ(w->focusWidget(), w->Jdsm());
    // The spaces are there to show that the phrase is trimmed before it is stored.
    w->Jdsm()->setEditText(" 已联系 ");
    Key(w->Jdsm(), Qt::Key_Return, "\r");
    const QString stored = client.api.ReadRecord(kPhrases, QString(), "进度说明");
    // One record holds the field's whole phrase list: numbered tags 记录01, 记录02 and so on, each
    // with its text in 内容.
    EXPECT_EQ(tavo::GetTagValue(tavo::GetTagValue(stored, "记录01"), "内容"), "已联系");
    EXPECT_NE(w->focusWidget(), w->Jdsm());

    w->Jdsm()->setEditText("待回复");
    // Stores the second phrase without a key press. The next window reads both from the database,
    // in the order they were entered.
    w->Phrases(w->Jdsm())->EnterPhrase();
    std::unique_ptr<GzjhFrm> second = open();
    EXPECT_EQ(Items(second->Jdsm()), QStringList({"已联系", "待回复"}));

    // Esc on a listed phrase rewrites the list without it.
    second->Jdsm()->setCurrentIndex(0);
    Key(second->Jdsm(), Qt::Key_Escape);
    EXPECT_EQ(second->Jdsm()->currentText(), "");
    const QString rewritten = client.api.ReadRecord(kPhrases, QString(), "进度说明");
    // The remaining phrase moves up from 记录02 to 记录01, so the numbering has no gap.
    EXPECT_EQ(tavo::GetTagValue(tavo::GetTagValue(rewritten, "记录01"), "内容"), "待回复");
    EXPECT_EQ(tavo::GetTagValue(rewritten, "记录02"), "");
}

TEST_F(WorkPlanE2E, EscOnTheOnlyPhraseWritesNothingAndItComesBack)
{
    std::unique_ptr<GzjhFrm> w = open();
    w->Rwnr()->setEditText("巡查");
    ASSERT_TRUE(w->Phrases(w->Rwnr())->EnterPhrase());
    // Counted after the phrase is stored, so any later rise could only come from the Esc key.
    const int finished = server.finished("修改记录");
    Key(w->Rwnr(), Qt::Key_Escape);
    EXPECT_EQ(w->Rwnr()->count(), 0);
    EXPECT_EQ(w->Rwnr()->currentText(), "");
    EXPECT_EQ(server.finished("修改记录"), finished);
    // The first window is gone before the next one opens, so the phrase that reappears must come
    // from the database.
    w.reset();
    EXPECT_EQ(Items(open()->Rwnr()), QStringList({"巡查"}));
}

TEST_F(WorkPlanE2E, ClosingWhileTheListFillsIsRefused)
{
    plantTasks();
    SlowQueries slow(client.api);
    QList<bool> closes;
    // The window loads in its constructor: each slow search tries to close it.
    slow.whileWaiting = [&] {
        // w is still null while the constructor runs, so the window has to be found among the
        // top-level widgets.
        for (QWidget* top : QApplication::topLevelWidgets()) {
            auto* found = qobject_cast<GzjhFrm*>(top);
            if (found && found->isVisible())
                closes << found->close();
        }
    };
    std::unique_ptr<GzjhFrm> w = open(slow);
    ASSERT_GE(slow.queries, 1);
    ASSERT_FALSE(closes.isEmpty());
    // The number of searches is not fixed, so the expected list takes its length from the recorded
    // one. An empty list would match too, which is why emptiness is checked separately.
    EXPECT_EQ(closes, QList<bool>(closes.size(), false));
    EXPECT_TRUE(w->isVisible());
    EXPECT_EQ(contents(*w), sorted({"甲负责", "甲协办"}));
    // A refresh is refused the same way; afterwards the window closes.
    closes.clear();
    w->FreshCmd_Click();
    EXPECT_EQ(closes, QList<bool>(closes.size(), false));
    EXPECT_FALSE(closes.isEmpty());
    // Without this, a further search would try to close the window again. The last two checks need
    // it idle.
    slow.whileWaiting = nullptr;
    EXPECT_FALSE(w->Busy());
    EXPECT_TRUE(w->close());
}

namespace {

// Runs something just before the first create-only write goes out.
class BeforeFirstReplace final : public ForwardingProtocolApi {
public:
    using ForwardingProtocolApi::ForwardingProtocolApi;
    ReplaceOutcome ReplaceRecord(const QString& d, const QString& i, const QString& k, const QString& v) override
    {
        if (before) {
            // The hook is moved out and cleared before it runs, so a write made inside it cannot
            // start it again. The explicit null is needed because a moved-from std::function is
            // not guaranteed to be empty.
            const std::function<void()> run = std::move(before);
            before = nullptr;
            run();
        }
        return ForwardingProtocolApi::ReplaceRecord(d, i, k, v);
    }
    // A create-only write is a conditional replace.
    CompareWrite ReplaceRecordIf(const QString& d, const QString& i, const QString& k, const QString& v,
                                 const QString& e) override
    {
        // Shares the one hook with ReplaceRecord, so whichever kind of write comes first uses it
        // up.
        if (before) {
            const std::function<void()> run = std::move(before);
            before = nullptr;
            run();
        }
        return ForwardingProtocolApi::ReplaceRecordIf(d, i, k, v, e);
    }
    // Empty until a test sets it, so the window can be opened and filled in before the hook is
    // armed.
    std::function<void()> before;
};

// Refuses the first writes into the history databases.
class RefusedHistoryWrites final : public ForwardingProtocolApi {
public:
    using ForwardingProtocolApi::ForwardingProtocolApi;
    int WriteRecord(const QString& d, const QString& i, const QString& k, const QString& v) override
    {
        // Matches the monthly history files, such as Jhrw\Jhrw\31\3105.rvl. Writes to other
        // databases pass through and use up no refusal.
        if (d.startsWith(QStringLiteral("Jhrw\\Jhrw\\")) && refusals > 0) {
            --refusals;
            // A nonzero result means failure to the caller, and nothing has reached the server.
            return 1;
        }
        return ForwardingProtocolApi::WriteRecord(d, i, k, v);
    }
    // Zero lets all writes through; a test sets it just before the step that should fail.
    int refusals = 0;
};

// Shows the list row of a task in the entry fields.
void ShowTask(GzjhFrm& w, const QString& number)
{
    // Grid row 0 is the header, so the first task is row 1. A number that is not listed gives -1 +
    // 1 = 0, which the next check catches.
    const int row = int(Column(*w.JhrwQd(), kPlanKey).indexOf(number)) + 1;
    ASSERT_GT(row, 0) << number.toStdString();
    w.JhrwQd()->SetRow(row);
    w.JhrwQd_DblClick();
    // The tag holds the number of the task now shown. A failed ASSERT here ends only this helper,
    // and the calling test carries on.
    ASSERT_EQ(w.XdrqTag(), number);
}

}  // namespace

TEST_F(WorkPlanE2E, TwoStationsIssuingInTheSameSecondKeepBothTasks)
{
    TestClient other;
    ASSERT_EQ(other.exchange.ConnectServer(QStringLiteral("127.0.0.1"), server.port()), 0);
    ASSERT_EQ(Login(other.exchange, "C", "p"), 0);
    // Starts at the same second as the fixture's clock but moves on its own, so B's waits do not
    // shift A's time.
    FixedClock clockB{clock.now()};
    MemoryLoginState loginB;
    loginB.setUserName("丙");
    // Copies A's department and rights and changes only the name, so the two stations differ in
    // the issuer alone.
    LoginSession sessionB = session;
    sessionB.userName = "丙";
    BeforeFirstReplace apiA(client.api);
    std::unique_ptr<GzjhFrm> a = open(apiA);
    GzjhFrm b(other.api, loginB, sessionB, clockB, scope);
    b.SetDelay([&clockB](int ms) { clockB.advanceMs(ms); });
    a->Zrr()->setEditText("甲");
    a->Rwnr()->setEditText("甲站任务");
    b.Zrr()->setEditText("丙");
    b.Rwnr()->setEditText("乙站任务");
    // A has found its number free; B takes the same number and stores first.
    apiA.before = [&] { b.CmdAdd_Click(); };
    // The notice history is shared by the whole process, so only the entries added after this
    // point are compared.
    const int noticesBefore = int(WaitFrm::Instance().History().size());
    // A settles on 310522090000, but the hook lets B store under that number first. A's
    // conditional write is then refused, the clock moves on one second, and A stores under
    // 310522090001.
    a->CmdAdd_Click();
    EXPECT_TRUE(sink.calls.isEmpty());

    const QString first = "310522090000";
    const QString second = "310522090001";
    EXPECT_EQ(tavo::GetTagValue(client.api.ReadRecord(PlanDatabase(), kPlanItem, first), "任务内容"), "乙站任务");
    EXPECT_EQ(tavo::GetTagValue(client.api.ReadRecord(PlanDatabase(), kPlanItem, second), "任务内容"), "甲站任务");
    const QStringList notices = WaitFrm::Instance().History().mid(noticesBefore);
    EXPECT_EQ(notices, QStringList({"提示:任务号自动调整为:" + second}));
    // One entry per station: A's refused first attempt leaves no trace in the log.
    EXPECT_EQ(login.log().size(), 1);
    EXPECT_EQ(loginB.log().size(), 1);
}

TEST_F(WorkPlanE2E, TheResponsiblePersonCannotAcceptInTheirOwnNameButAnotherPersonCan)
{
    const QString number = "310520100000";
    write(PlanDatabase(), kPlanItem, number,
          "<目标日期>2031-06-01</目标日期><任务内容>检修</任务内容><责任人>乙</责任人><主办单位>前厅部</主办单位>"
          "<部门>前厅部</部门><下达>甲</下达><日期>2031-05-20</日期>");
    // Only the local identity changes. The connection stays logged in as A, so the rules tested
    // here are the window's own.
    login.setUserName("乙");
    session.userName = "乙";
    std::unique_ptr<GzjhFrm> b = open();
    ShowTask(*b, number);
    ASSERT_TRUE(b->Zrr()->isEnabled());
    // The field now names 丙, yet the change must still be refused. The rule has to compare the
    // acceptor with the responsible person on record, or anyone could get round it by editing the
    // field first.
    b->Zrr()->setEditText("丙");
    b->Ysr_Click();
    ASSERT_EQ(b->Ysr()->text(), "乙");
    b->Ysdw()->setEditText("前厅部");
    b->CmdModify_Click();
    ASSERT_EQ(sink.calls.size(), 1);
    EXPECT_EQ(sink.calls[0].text, "验收人和责任人不能为同一个人!除非自己是下达人。");
    EXPECT_EQ(sink.calls[0].title, "参数不允许");
    QString stored = client.api.ReadRecord(PlanDatabase(), kPlanItem, number);
    EXPECT_EQ(tavo::GetTagValue(stored, "验收人"), "");
    EXPECT_EQ(tavo::GetTagValue(stored, "责任人"), "乙");
    // The window for 乙 goes before the identity changes, so no open window sees its operator
    // switch.
    b.reset();

    // 丁 holds no role: the change is an acceptance.
    login.setUserName("丁");
    session.userName = "丁";
    // Set in the session alone; the operator record on the server is not touched.
    session.rights = "所有计划";
    std::unique_ptr<GzjhFrm> d = open();
    d->Dw()->setEditText("所有部门");
    // A full round of the four scopes lists the tasks again with the new department filter.
    for (int i = 0; i < 4; ++i)
        d->FreshCmd_Click();
    ShowTask(*d, number);
    d->Ysr_Click();
    d->Ysdw()->setEditText("前厅部");
    d->CmdModify_Click();
    // Still the one message from the refused attempt, so the acceptance raised none.
    EXPECT_EQ(sink.calls.size(), 1);
    stored = client.api.ReadRecord(PlanDatabase(), kPlanItem, number);
    EXPECT_EQ(tavo::GetTagValue(stored, "接受状态"), "完成");
    EXPECT_EQ(tavo::GetTagValue(stored, "完成日期"), "2031-05-22");
    EXPECT_EQ(tavo::GetTagValue(stored, "验收人"), "丁");
    ASSERT_EQ(login.log().size(), 1);
    EXPECT_EQ(login.log().first().content, "修改计划任务信息");
    // The remark names each changed field followed by a space, including the last. The planted
    // task had no 接受状态, so setting it to 完成 counts as a change.
    EXPECT_EQ(login.log().first().remark, "计划：" + number + ",修改了:接受状态 完成日期 验收单位 验收人 ");
}

TEST_F(WorkPlanE2E, AnAcceptanceOverANoteWrittenElsewhereIsRefused)
{
    const QString number = "310520100000";
    write(PlanDatabase(), kPlanItem, number,
          "<任务内容>检修</任务内容><责任人>乙</责任人><进度说明>待联系</进度说明><主办单位>前厅部</主办单位>"
          "<下达>甲</下达>");
    // Station 1: 丁 with 所有计划 lists the task.
    login.setUserName("丁");
    session.userName = "丁";
    session.rights = "所有计划";
    std::unique_ptr<GzjhFrm> one = open();
    // The first station must read the task before the second one writes; its copy still says 待联系.
    ShowTask(*one, number);
    // Station 2: the responsible person writes a note meanwhile.
    MemoryLoginState login2;
    login2.setUserName("乙");
    LoginSession session2;
    session2.userName = "乙";
    session2.dept = "前厅部";
    // Both windows use one connection. The conflict lies in what each has read, not in who is
    // connected.
    GzjhFrm two(client.api, login2, session2, clock, scope);
    ShowTask(two, number);
    two.Jdsm()->setEditText("已上门");
    two.CmdModify_Click();
    ASSERT_TRUE(sink.calls.isEmpty());
    ASSERT_EQ(tavo::GetTagValue(client.api.ReadRecord(PlanDatabase(), kPlanItem, number), "进度说明"), "已上门");

    one->Ysr_Click();
    one->Ysdw()->setEditText("前厅部");
    one->CmdModify_Click();
    ASSERT_EQ(sink.calls.size(), 1);
    EXPECT_EQ(sink.calls[0].text, "该计划已被他人修改，请核对后再提交");
    EXPECT_EQ(sink.calls[0].title, "操作错误");
    // The row is looked up again because the refusal reloads the task. The grid must now show the
    // other person's note, so the user can check it.
    const int row = int(Column(*one->JhrwQd(), kPlanKey).indexOf(number)) + 1;
    EXPECT_EQ(one->JhrwQd()->TextMatrix(row, kPlanProgress), "已上门");
    const QString stored = client.api.ReadRecord(PlanDatabase(), kPlanItem, number);
    EXPECT_EQ(tavo::GetTagValue(stored, "进度说明"), "已上门");
    EXPECT_EQ(tavo::GetTagValue(stored, "完成日期"), "");
    // The acceptance can be made again once checked.
    EXPECT_EQ(one->Wcrq()->text(), "");
    // This is the first station's log; the note saved by 乙 is logged in login2.
    EXPECT_TRUE(login.log().isEmpty());
}

TEST_F(WorkPlanE2E, ADeleteKeepsTheTaskWhenItsCopyCannotBeWritten)
{
    plantTasks();
    const QString number = "310520100000";  // 甲负责, issued by 乙
    login.setUserName("乙");
    session.userName = "乙";
    session.rights = "部门计划";
    RefusedHistoryWrites api(client.api);
    std::unique_ptr<GzjhFrm> w = open(api);
    const int row = int(Column(*w->JhrwQd(), kPlanKey).indexOf(number)) + 1;
    ASSERT_GT(row, 0);
    w->JhrwQd()->SetRow(row);
    // The first delete must use up both refusals, or the second could not succeed. So a single
    // failed write is tried again before the delete is given up.
    api.refusals = 2;
    w->cmdDel_Click();
    ASSERT_EQ(sink.calls.size(), 1);
    EXPECT_EQ(sink.calls[0].text, "数据删除失败,请再试一次！");
    // The copy goes into the history first and the task is removed only afterwards, so a failed
    // copy leaves the task in place.
    EXPECT_EQ(tavo::GetTagValue(client.api.ReadRecord(PlanDatabase(), kPlanItem, number), "任务内容"), "甲负责");
    EXPECT_TRUE(login.log().isEmpty());

    w->JhrwQd()->SetRow(row);
    w->cmdDel_Click();
    EXPECT_EQ(sink.calls.size(), 1);
    // The history file follows from the task number: 310520100000 belongs to year 31 and month
    // 3105.
    EXPECT_EQ(tavo::GetTagValue(client.api.ReadRecord("Jhrw\\Jhrw\\31\\3105.rvl", kPlanItem, number), "任务内容"),
              "甲负责");
    // Reading a record that no longer exists returns a text with an <ERROR> tag.
    EXPECT_TRUE(client.api.ReadRecord(PlanDatabase(), kPlanItem, number).contains("<ERROR>"));
    EXPECT_EQ(login.log().size(), 1);

    // Someone who did not issue the task may not delete it.
    login.setUserName("丙");
    session.userName = "丙";
    session.rights.clear();
    std::unique_ptr<GzjhFrm> other = open();
    // The department's tasks are listed in scope 1 under 部门计划.
    session.rights = "部门计划";
    // Stops at the wanted scope and gives up after one full round, so a missing title cannot loop
    // forever.
    for (int i = 0; i < 4 && other->Ti()->text() != "主办、协办任务清单"; ++i)
        other->FreshCmd_Click();
    session.rights.clear();
    const int otherRow = int(Column(*other->JhrwQd(), kPlanKey).indexOf("310520100300")) + 1;
    ASSERT_GT(otherRow, 0);
    other->JhrwQd()->SetRow(otherRow);
    other->cmdDel_Click();
    ASSERT_EQ(sink.calls.size(), 2);
    EXPECT_EQ(sink.calls[1].text, "为了防止误操作，系统只允许每个人删除本人下达的计划任务信息！");
    EXPECT_FALSE(client.api.ReadRecord(PlanDatabase(), kPlanItem, "310520100300").contains("<ERROR>"));
}
