// The work-plan window against the in-process server: departments and staff
// written over the protocol, the category fallback, the scopes of an
// operator without rights and of one holding 所有计划 (granted in the
// operator's record on the server), phrase lists in the operator's phrase
// database, and a close refused while the list fills over a slow connection.
#include "tests/client/core/ClientTestSupport.h"

#include "client/common/rules/CategoryRules.h"
#include "client/core/AppPaths.h"
#include "client/common/ui/PhraseComboController.h"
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

const QString kSummary = QStringLiteral("Ygxx\\YgJmxx.RVL");
const QString kPhrases = QStringLiteral("甲\\工作计划惯用语.rvl");

QString Users()
{
    const auto op = [](const QString& id, const QString& name, const QString& rights) {
        return "<" + id + ">\r\n<姓名>" + name + "</姓名>\r\n<部门>前厅部</部门>\r\n<密码>p</密码>\r\n<岗位码>" + rights +
               "</岗位码>\r\n</" + id + ">\r\n";
    };
    return "<库说明>\r\n</库说明>\r\n<操作员定义>\r\n" + op("A", "甲", "前台接待\r\n") +
           op("C", "丙", "前台接待\r\n所有计划\r\n") + "<ADMIN>\r\n<姓名>管理员</姓名>\r\n<密码>pw1</密码>\r\n</ADMIN>\r\n</操作员定义>\r\n";
}

QStringList Items(const QComboBox* box)
{
    QStringList items;
    for (int i = 0; i < box->count(); ++i)
        items << box->itemText(i);
    return items;
}

void Key(QWidget* target, int key, const QString& text = QString())
{
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, text);
    QApplication::sendEvent(target, &press);
}

// The field searches answer late; meanwhile the test may act.
class SlowQueries final : public ForwardingProtocolApi {
public:
    using ForwardingProtocolApi::ForwardingProtocolApi;
    std::function<void()> whileWaiting;
    int queries = 0;

    QString QueryRecords(const QString& d, const QString& i, const QString& c, int n) override
    {
        ++queries;
        if (whileWaiting)
            QTimer::singleShot(10, whileWaiting);
        Pause(80);
        return ForwardingProtocolApi::QueryRecords(d, i, c, n);
    }
};

class WorkPlanE2E : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(root.isValid());
        AppPaths::setRootForTests(QDir(root.path()).filePath(QStringLiteral("client")));
        SetParaTexts(&paras);
        WriteGbkFile(server.path("USER.RVL"), Users());
        ASSERT_TRUE(server.start());
        ASSERT_EQ(client.exchange.ConnectServer(QStringLiteral("127.0.0.1"), server.port()), 0);
        logIn("A");
    }
    void TearDown() override
    {
        SetParaTexts(nullptr);
        AppPaths::setRootForTests(QString());
    }
    void logIn(const QString& id)
    {
        ASSERT_EQ(Login(client.exchange, id, "p"), 0);
        session.fill(id, client.api.ReadUserRecord(id));
        login.setUserName(session.userName);
    }
    void write(const QString& db, const QString& item, const QString& key, const QString& value)
    {
        client.api.CreateDatabase(db);
        client.api.CreateItem(db, item, QString());
        ASSERT_EQ(client.api.WriteRecord(db, item, key, value), 0);
    }
    std::unique_ptr<GzjhFrm> open(ProtocolApi& api)
    {
        return std::make_unique<GzjhFrm>(api, login, session, clock, scope);
    }
    std::unique_ptr<GzjhFrm> open() { return open(client.api); }
    void plantTasks()
    {
        const auto task = [](const QString& content, const QString& fields) {
            return "<接受状态>下达</接受状态><任务内容>" + content + "</任务内容>" + fields +
                   "<主办单位>前厅部</主办单位><部门>前厅部</部门><下达>乙</下达><日期>2031-05-20</日期>";
        };
        write(PlanDatabase(), kPlanItem, "310520100000", task("甲负责", "<责任人>甲</责任人>"));
        write(PlanDatabase(), kPlanItem, "310520100100", task("甲协办", "<责任人>丁</责任人><协办人>甲</协办人>"));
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
    static QStringList sorted(QStringList texts)
    {
        texts.sort();
        return texts;
    }

    QTemporaryDir root;
    ParameterTextMap paras;
    TestServer server;
    TestClient client;
    FixedClock clock{QDateTime(QDate(2031, 5, 22), QTime(9, 0))};
    MemoryLoginState login;
    LoginSession session;
    PlanScopeState scope;
};

}  // namespace

TEST_F(WorkPlanE2E, UnitListsHoldTheDepartmentsInTheServersOrderAndStaffWithPartTimers)
{
    write(kSummary, "前厅部", "001", "<姓名>甲</姓名><所在部门>前厅部</所在部门>");
    write(kSummary, "前厅部", "002", "<姓名>戊</姓名><所在部门>前厅部</所在部门><兼职部门1>客房部</兼职部门1>");
    write(kSummary, "客房部", "003", "<姓名>己</姓名><所在部门>客房部</所在部门>");
    write(kSummary, "餐饮部", "004", "<姓名>庚</姓名><所在部门>餐饮部</所在部门>");
    std::unique_ptr<GzjhFrm> w = open();
    const QStringList departments = {"前厅部", "客房部", "餐饮部"};
    EXPECT_EQ(Items(w->Zbdw()), departments);
    EXPECT_EQ(Items(w->Xbdw()), departments);
    EXPECT_EQ(Items(w->Ysdw()), departments);
    EXPECT_EQ(Items(w->Dw()), departments + QStringList{"所有部门"});
    EXPECT_EQ(w->Dw()->currentText(), "前厅部");
    EXPECT_FALSE(w->Dw()->isEnabled());

    // 戊 works in 前厅部 and part-time in 客房部: listed once, before 己.
    w->Zbdw()->setCurrentIndex(1);
    emit w->Zbdw()->activated(1);
    EXPECT_EQ(Items(w->Zrr()), QStringList({"戊", "己"}));
    QComboBox names;
    LoadYglstByBm(client.api, "客房部", w->Zbdw(), &names);
    EXPECT_EQ(Items(&names), QStringList({"戊", "己"}));
}

TEST_F(WorkPlanE2E, WithoutDepartmentsTheCategoryFillsTheUnitLists)
{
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
    EXPECT_EQ(contents(*w), sorted({"甲负责", "甲协办"}));
    EXPECT_EQ(w->TmLbl()->text(), "共有条目：2");
    EXPECT_FALSE(w->CmdRange()->isEnabled());

    QStringList titles;
    QList<QStringList> lists;
    for (int i = 0; i < 3; ++i) {
        w->FreshCmd_Click();
        titles << w->Ti()->text();
        lists << contents(*w);
    }
    EXPECT_EQ(titles, QStringList({"责任任务清单", "本人任务清单", "相关任务清单"}));
    EXPECT_EQ(lists, QList<QStringList>({{"甲负责"}, {"甲负责"}, sorted({"甲负责", "甲协办"})}));
}

TEST_F(WorkPlanE2E, AllPlansWithAllDepartmentsListsEveryOpenTaskWithAnIssuer)
{
    plantTasks();
    logIn("C");
    ASSERT_TRUE(session.hasRight("所有计划"));
    std::unique_ptr<GzjhFrm> w = open();
    EXPECT_TRUE(w->Dw()->isEnabled());
    EXPECT_FALSE(w->CmdRange()->isEnabled());
    EXPECT_EQ(w->Dw()->currentText(), "前厅部");
    w->Dw()->setEditText("所有部门");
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
    w->Jdsm()->setEditText(" 已联系 ");
    Key(w->Jdsm(), Qt::Key_Return, "\r");
    const QString stored = client.api.ReadRecord(kPhrases, QString(), "进度说明");
    EXPECT_EQ(tavo::GetTagValue(tavo::GetTagValue(stored, "记录01"), "内容"), "已联系");
    EXPECT_NE(w->focusWidget(), w->Jdsm());

    w->Jdsm()->setEditText("待回复");
    w->Phrases(w->Jdsm())->EnterPhrase();
    std::unique_ptr<GzjhFrm> second = open();
    EXPECT_EQ(Items(second->Jdsm()), QStringList({"已联系", "待回复"}));

    // Esc on a listed phrase rewrites the list without it.
    second->Jdsm()->setCurrentIndex(0);
    Key(second->Jdsm(), Qt::Key_Escape);
    EXPECT_EQ(second->Jdsm()->currentText(), "");
    const QString rewritten = client.api.ReadRecord(kPhrases, QString(), "进度说明");
    EXPECT_EQ(tavo::GetTagValue(tavo::GetTagValue(rewritten, "记录01"), "内容"), "待回复");
    EXPECT_EQ(tavo::GetTagValue(rewritten, "记录02"), "");
}

TEST_F(WorkPlanE2E, EscOnTheOnlyPhraseWritesNothingAndItComesBack)
{
    std::unique_ptr<GzjhFrm> w = open();
    w->Rwnr()->setEditText("巡查");
    ASSERT_TRUE(w->Phrases(w->Rwnr())->EnterPhrase());
    const int finished = server.finished("修改记录");
    Key(w->Rwnr(), Qt::Key_Escape);
    EXPECT_EQ(w->Rwnr()->count(), 0);
    EXPECT_EQ(w->Rwnr()->currentText(), "");
    EXPECT_EQ(server.finished("修改记录"), finished);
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
        for (QWidget* top : QApplication::topLevelWidgets()) {
            auto* found = qobject_cast<GzjhFrm*>(top);
            if (found && found->isVisible())
                closes << found->close();
        }
    };
    std::unique_ptr<GzjhFrm> w = open(slow);
    ASSERT_GE(slow.queries, 1);
    ASSERT_FALSE(closes.isEmpty());
    EXPECT_EQ(closes, QList<bool>(closes.size(), false));
    EXPECT_TRUE(w->isVisible());
    EXPECT_EQ(contents(*w), sorted({"甲负责", "甲协办"}));
    // A refresh is refused the same way; afterwards the window closes.
    closes.clear();
    w->FreshCmd_Click();
    EXPECT_EQ(closes, QList<bool>(closes.size(), false));
    EXPECT_FALSE(closes.isEmpty());
    slow.whileWaiting = nullptr;
    EXPECT_FALSE(w->Busy());
    EXPECT_TRUE(w->close());
}
