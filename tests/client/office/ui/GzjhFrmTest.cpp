// The work-plan window offscreen over the in-memory store: the load with its
// department lists, rights and phrase lists, the category fallback, the
// scopes and the labels of a refresh, the locks of a shown task, the detail
// pointer, the list's mouse and keys, the acceptor's signature, the unit
// pickers, printing and the registration.
#include "client/common/rules/KeptRetry.h"
#include "client/common/rules/SettledWrite.h"
#include "client/common/ui/CmnGrd.h"
#include "client/common/ui/CmnQuery.h"
#include "client/common/ui/WaitFrm.h"
#include "client/common/ui/GridSort.h"
#include "client/common/ui/PhraseComboController.h"
#include "client/core/LoginSession.h"
#include "client/core/LoginState.h"
#include "client/core/ParameterSet.h"
#include "client/office/rules/WorkPlanScope.h"
#include "client/office/rules/WorkPlanTask.h"
#include "client/office/ui/GzjhFrm.h"
#include "client/office/ui/Register.h"
#include "client/office/ui/gzjhxx.h"
#include "client/shell/WindowRegistry.h"
#include "client/widgets/FlexGrid.h"
#include "client/widgets/ImageButton.h"
#include "client/common/ui/GridRows.h"
#include "shared/protocol/ProtocolWords.h"
#include "shared/protocol/ReplyBlocks.h"
#include "shared/text/TaggedText.h"
#include "tests/support/FakeRvlStore.h"
#include "tests/support/GridTestSupport.h"
#include "tests/support/RecordingMessageSink.h"
#include "tests/support/TestWait.h"

#include <QApplication>
#include <QComboBox>
#include <QDateEdit>
#include <QGroupBox>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTimer>
#include <gtest/gtest.h>
#include <memory>

using namespace hostra;
using namespace hostra::office;
using hostra::test::Column;
namespace cmd = tavo::protocol::cmd;

namespace {

// Drives the work-plan window over a fake store and checks its controls, the stored records, the
// messages and the operator's log. A test puts its records into the store, sets the rights and
// then calls open(), whose constructor already loads the first list; later steps call the window's
// handlers or send events. Protocol, parameter texts, current login and settle timing are
// process-wide, so the fixture sets them up and puts them back. Handlers that open a modal window
// block, so a timer started beforehand acts inside them. The last tests lose or refuse replies and
// follow an unconfirmed save into the next click.
const QString kPlanDb = QStringLiteral("Jhrw\\Jhrw.Rvl");
// Holds one item for each department with its staff as records. The unit lists take the item names
// and the person lists take the staff.
const QString kSummary = QStringLiteral("Ygxx\\YgJmxx.RVL");
// Task numbers are made of date and time, so with the clock at 10:00:00 on this day the first
// number issued is 310520100000.
const QDate kToday{2031, 5, 20};

// The issuer is 乙, so the operator 甲 has not issued these tasks. There is no 完成日期 unless extra
// brings one, which keeps the task open for the list search. An empty state still writes its
// element.
QString Task(const QString& state, const QString& responsible, const QString& extra = QString())
{
    return "<接受状态>" + state + "</接受状态><目标日期>2031-06-01</目标日期><任务内容>检修</任务内容><责任人>" +
           responsible + "</责任人><主办单位>前厅部</主办单位>" + extra + "<部门>前厅部</部门><下达>乙</下达><日期>2031-05-20</日期>";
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
    // The event goes straight to the widget and is handled before sendEvent returns, so no focus
    // is needed. Key code and text are given apart, because a handler may look at either.
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, text);
    QApplication::sendEvent(target, &press);
}

void DoubleClickAt(QWidget* target, QPoint pos)
{
    // This is the order in which Qt delivers a double click: the second press arrives as the
    // double-click event, followed by its own release.
    test::SendMouse(target, QEvent::MouseButtonPress, pos);
    test::SendMouse(target, QEvent::MouseButtonRelease, pos);
    test::SendMouse(target, QEvent::MouseButtonDblClick, pos);
    test::SendMouse(target, QEvent::MouseButtonRelease, pos);
}

void DoubleClickRow(FlexGrid& grid, int row)
{
    // Grid rows count the caption row as row 0, so the row is translated to a model row first.
    // visualRect gives viewport coordinates, which is why the mouse events go to the viewport.
    const QModelIndex index = grid.Matrix().index(grid.Matrix().ToModelRow(row), 1);
    DoubleClickAt(grid.viewport(), grid.visualRect(index).center());
}

bool HasDetailCursor(const QWidget* w)
{
    // The attribute has to be tested too, because cursor() also gives a shape for a widget that
    // has no cursor of its own.
    return w->testAttribute(Qt::WA_SetCursor) && w->cursor().shape() == Qt::BitmapCursor;
}

class GzjhFrmTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Without the pause, tests that read a lost write back do not spend real time between the
        // reads.
        WriteSettleTiming().pauseMs = 0;
        SetParaTexts(&paras);
        SetProtocol(&store);
        login.setUserName("甲");
        session.userName = "甲";
        session.dept = "前厅部";
        // 丁 belongs to 客房部 and works part-time in 前厅部, so this person is expected in the staff
        // lists of both units.
        store.putItem(kSummary, "前厅部", {{"001", "<姓名>甲</姓名><所在部门>前厅部</所在部门>"}});
        store.putItem(kSummary, "客房部",
                      {{"002", "<姓名>丙</姓名><所在部门>客房部</所在部门>"},
                       {"003", "<姓名>丁</姓名><所在部门>客房部</所在部门><兼职部门1>前厅部</兼职部门1>"}});
    }
    void TearDown() override
    {
        // The window goes first, while the protocol, the parameter texts and the login it may use
        // are still set. The result and query windows are shared single instances that outlive it,
        // so they are unloaded if a test loaded them.
        window.reset();
        if (CmnGrd::Loaded())
            CmnGrd::Unload();
        if (CmnQuery::Loaded())
            CmnQuery::Unload();
        SetProtocol(nullptr);
        SetParaTexts(nullptr);
        SetCurrentLogin(nullptr);
        // The timing is process-wide too; without this line the zero pause would carry over into
        // other tests.
        WriteSettleTiming() = timing;
    }
    // The operator logged in as the program's (who saved a kept write), for
    // the rest of the test.
    void bindLogin() { SetCurrentLogin(&login); }
    GzjhFrm& open()
    {
        // The new window is built before the old one is released, so tests that open twice reset
        // the pointer first.
        window = std::make_unique<GzjhFrm>(store, login, session, clock, scope);
        // The window's own delays move the fixed clock instead of sleeping, which lets a search
        // for a free number come to the next second.
        window->SetDelay([this](int ms) { clock.advanceMs(ms); });
        return *window;
    }
    QStringList keys() const { return Column(*window->JhrwQd(), kPlanKey); }
    // The shown task accepted by the operator, up to the button.
    int prepareAcceptance(const QString& number)
    {
        // The task is issued by 乙 and held by 丙, so 甲 has no role in it and a change by 甲 is
        // judged as an acceptance.
        store.putItem(kPlanDb, kPlanItem, {{number, Task("下达", "丙")}});
        session.rights = "所有计划";
        GzjhFrm& w = open();
        // With the right to all plans and 所有部门, the refresh lists open tasks by their having an
        // issuer, whoever they belong to.
        w.Dw()->setEditText("所有部门");
        w.FreshCmd_Click();
        w.JhrwQd()->SetRow(1);
        w.JhrwQd_DblClick();
        w.Ysdw()->setEditText("前厅部");
        // The click signs the acceptor field with the operator's name. The acceptance is then
        // complete on screen but not yet saved.
        w.Ysr_Click();
        return FindGridCol(*w.JhrwQd(), "完成日期");
    }

    // Copied when the fixture is constructed, which is before SetUp sets the pause to 0, so
    // TearDown can write the former values back.
    SettleTiming timing = WriteSettleTiming();
    ParameterTextMap paras;
    FakeRvlStore store;
    FixedClock clock{QDateTime(kToday, QTime(10, 0, 0))};
    MemoryLoginState login;
    LoginSession session;
    // Kept outside the window, so that the next scope is still known when a test closes the window
    // and opens another.
    PlanScopeState scope;
    tavo::ui::RecordingMessageSink sink;
    std::unique_ptr<GzjhFrm> window;
};

// The top-level element names of a record, in order.
QStringList ElementNames(const QString& record)
{
    QStringList names;
    // Positions count from 1, and the first empty name marks the end of the record.
    for (int n = 1;; ++n) {
        const QString name = tavo::ClientTag::GetTagNameAt(record, n);
        if (name.isEmpty())
            break;
        names << name;
    }
    return names;
}

}  // namespace

TEST_F(GzjhFrmTest, TheLoadFillsTheUnitListsTheDepartmentAndTheFirstList)
{
    // The second task belongs to 乙 and names no assistant, so the first list, which looks for 甲 as
    // responsible person or assistant, leaves it out.
    store.putItem(kPlanDb, kPlanItem, {{"310520100000", Task("", "甲")}, {"310520110000", Task("", "乙")}});
    GzjhFrm& w = open();
    EXPECT_EQ(w.windowTitle(), "工作计划管理");
    EXPECT_TRUE(w.isVisible());
    EXPECT_TRUE(w.isEnabled());
    EXPECT_FALSE(w.Busy());
    EXPECT_EQ(w.cz()->text(), "甲");
    for (QComboBox* unit : {w.Zbdw(), w.Xbdw(), w.Ysdw()}) {
        EXPECT_EQ(Items(unit), QStringList({"前厅部", "客房部"})) << unit->objectName().toStdString();
        EXPECT_EQ(unit->currentText(), "");
    }
    // 所有部门 is added for the filter alone; the three unit lists checked above do not offer it.
    EXPECT_EQ(Items(w.Dw()), QStringList({"前厅部", "客房部", "所有部门"}));
    EXPECT_EQ(w.Dw()->currentText(), "前厅部");
    EXPECT_EQ(Items(w.Jszt()), PlanStates());
    EXPECT_EQ(w.Jszt()->currentIndex(), -1);

    // A fresh scope state moves on with the first refresh already, so the load shows scope 1 and
    // not scope 0.
    EXPECT_EQ(w.Ti()->text(), "主办、协办任务清单");
    EXPECT_EQ(w.JhrwQd()->Matrix().RowTexts(0), PlanCaptions());
    EXPECT_EQ(keys(), QStringList({"310520100000"}));
    EXPECT_EQ(w.JhrwQd()->TextMatrix(1, kPlanContent), "检修");
    EXPECT_EQ(w.TmLbl()->text(), "共有条目：1");
    EXPECT_EQ(w.RqLbl()->text(), "今天是：" + QLocale().toString(kToday, QLocale::LongFormat));
    EXPECT_EQ(w.Mbrq()->date(), kToday);
    EXPECT_TRUE(w.Timer1()->isActive());
    EXPECT_EQ(w.Timer1()->interval(), 300);
    EXPECT_EQ(w.Rwxj()->toolTip(), "显示更详细的计划内容信息，如联系人、电话、细节等");
    EXPECT_EQ(w.FreshCmd()->toolTip(), "刷新清单,便于看到网络传来的其它最新清单.连续多次点击，分别显示多种方式任务列表");

    // The field search: the operator's rows of scope 1, then the open-task row.
    int searches = 0;
    // Loading also reads staff and phrases, so just the field queries on the plan database are
    // counted. Exactly one shows that the load refreshes the list once.
    for (const FakeRvlStore::Request& r : store.requests()) {
        if (r.command != cmd::kFieldQuery || r.arg(tavo::protocol::arg::kDatabase) != kPlanDb)
            continue;
        ++searches;
        EXPECT_EQ(r.arg(tavo::protocol::arg::kItem), "计划任务信息");
        EXPECT_TRUE(r.text.contains("<目标>甲</目标>"));
        EXPECT_TRUE(r.text.contains("完成日期"));
    }
    EXPECT_EQ(searches, 1);
}

TEST_F(GzjhFrmTest, RightsEnableTheDepartmentAndTheArchive)
{
    // The rights are a text with one right on each line. 所有计划 opens the department box and 整理计划
    // the archive button; 部门计划 beside it opens neither. The cases also cover a trailing line break
    // and a right between others.
    struct Case {
        const char* rights;
        bool dw, range;
    } cases[] = {{"", false, false},
                 {"所有计划\r\n", true, false},
                 {"整理计划\r\n部门计划", false, true},
                 {"前台接待\r\n所有计划\r\n整理计划", true, true}};
    for (const Case& c : cases) {
        session.rights = QString::fromUtf8(c.rights);
        GzjhFrm& w = open();
        EXPECT_EQ(w.Dw()->isEnabled(), c.dw) << c.rights;
        EXPECT_EQ(w.CmdRange()->isEnabled(), c.range) << c.rights;
        window.reset();
    }
}

TEST_F(GzjhFrmTest, WithoutDepartmentsTheCategoryFillsTheUnitLists)
{
    // With the summary database gone, the unit names come from the 内容 elements of the category's
    // records, and 所有部门 is still added to the filter.
    store.removeDatabase(kSummary);
    store.putItem("Tavo\\Flmcxx.Rvl", "部门名称",
                  {{"记录01", "<编号>1</编号><内容>总经办</内容>"}, {"记录02", "<编号>2</编号><内容>财务部</内容>"}});
    GzjhFrm& w = open();
    for (QComboBox* unit : {w.Zbdw(), w.Xbdw(), w.Ysdw()})
        EXPECT_EQ(Items(unit), QStringList({"总经办", "财务部"}));
    EXPECT_EQ(Items(w.Dw()), QStringList({"总经办", "财务部", "所有部门"}));
}

TEST_F(GzjhFrmTest, EveryRefreshShowsTheNextScopeAndClearsTheShownTask)
{
    // 甲 is responsible for the first task, assistant in the second and acceptor of the third. This
    // gives each scope its count: 1 for the responsible scopes 2 and 3, 3 for scope 0 and 2 for
    // scope 1.
    store.putItem(kPlanDb, kPlanItem,
                  {{"310520100000", Task("下达", "甲")},
                   {"310520110000", Task("", "乙", "<协办人>甲</协办人>")},
                   {"310520120000", Task("", "乙", "<验收人>甲</验收人>")}});
    GzjhFrm& w = open();
    EXPECT_EQ(keys(), QStringList({"310520100000", "310520110000"}));
    // A task is shown first so that the checks after the refreshes can tell cleared fields from
    // fields that were never filled. 13 is the character code of Enter.
    w.JhrwQd()->SetRow(1);
    w.JhrwQd_KeyPress(13);
    ASSERT_EQ(w.XdrqTag(), "310520100000");
    QStringList titles;
    QList<int> counts;
    for (int i = 0; i < 4; ++i) {
        w.FreshCmd_Click();
        titles << w.Ti()->text();
        counts << w.JhrwQd()->Rows() - 1;
    }
    EXPECT_EQ(titles, QStringList({"责任任务清单", "本人任务清单", "相关任务清单", "主办、协办任务清单"}));
    EXPECT_EQ(counts, QList<int>({1, 1, 3, 2}));
    EXPECT_EQ(w.TmLbl()->text(), "共有条目：2");
    EXPECT_EQ(w.XdrqTag(), "");
    EXPECT_EQ(w.Rwnr()->currentText(), "");
    EXPECT_EQ(w.Jszt()->currentIndex(), -1);
    EXPECT_TRUE(w.Zbdw()->isEnabled());
    EXPECT_FALSE(w.Yzfrm()->isEnabled());

    // The scope lives on when the window is opened again.
    window.reset();
    // The last refresh showed scope 1, so the load of the new window moves on to scope 2 instead
    // of starting over.
    EXPECT_EQ(open().Ti()->text(), "责任任务清单");
}

TEST_F(GzjhFrmTest, AShownTaskLocksItsIssueOrAcceptanceFields)
{
    // The three tasks stand for the three lock cases: a state without a done date, no state at
    // all, and a finished acceptance. All three were issued by 乙 for 甲.
    store.putItem(kPlanDb, kPlanItem,
                  {{"310520100000", Task("延期", "甲", "<协办人>丙</协办人><验收人>乙</验收人>")},
                   {"310520110000", Task("", "甲", "<任务细节><单位>甲公司</单位></任务细节>")},
                   {"310520120000", Task("完成", "甲", "<验收单位>客房部</验收单位>")}});
    session.rights = "所有计划";
    GzjhFrm& w = open();
    w.Dw()->setEditText("所有部门");
    w.FreshCmd_Click();  // scope 2: every open task with an issuer
    ASSERT_EQ(keys(), QStringList({"310520100000", "310520110000", "310520120000"}));
    // The controls are checked in two groups, those that describe the task and those that accept
    // it, because a shown task locks or frees each group as a whole.
    const QList<QWidget*> issue = {w.Xdfrm(), w.Zbdw(), w.Zrr(), w.Rwnr(), w.Xbdw(), w.Xbr(), w.Xbyq()};
    const QList<QWidget*> acceptance = {w.Yzfrm(), w.Ysdw(), w.Yssm()};
    const auto enabled = [](const QList<QWidget*>& controls) {
        QList<bool> out;
        for (QWidget* c : controls)
            out << c->isEnabled();
        return out;
    };

    w.JhrwQd()->SetRow(1);
    w.JhrwQd_DblClick();
    EXPECT_EQ(w.Jszt()->currentText(), "延期");
    EXPECT_EQ(w.Xbr()->currentText(), "丙");
    EXPECT_EQ(w.Ysr()->text(), "乙");
    EXPECT_EQ(w.Xd()->text(), "乙");
    EXPECT_EQ(w.Xdrq()->text(), "2031-05-20");
    EXPECT_EQ(w.Mbrq()->date(), QDate(2031, 6, 1));
    // A task that already has a state can no longer be reworded, but it can still be accepted and
    // its progress and state changed.
    EXPECT_EQ(enabled(issue), QList<bool>(7, false));
    EXPECT_EQ(enabled(acceptance), QList<bool>(3, true));
    EXPECT_TRUE(w.Jdsm()->isEnabled());
    EXPECT_TRUE(w.Jszt()->isEnabled());
    EXPECT_EQ(w.RwxjTag(), "");

    w.JhrwQd()->SetRow(2);
    w.JhrwQd_DblClick();
    // Without a state the issue fields stay open. The details are taken from the record's 任务细节 and
    // kept as text on the button's tag.
    EXPECT_EQ(enabled(issue), QList<bool>(7, true));
    EXPECT_EQ(w.RwxjTag(), "<单位>甲公司</单位>");

    // As if accepted since the list was filled.
    w.JhrwQd()->SetTextMatrix(3, kPlanDoneDate, "2031-05-20");
    // The list search leaves out tasks with a done date, so the date was put into the cell above.
    // Showing the row then locks both groups, which means the locks follow the row.
    w.JhrwQd()->SetRow(3);
    w.JhrwQd_DblClick();
    EXPECT_EQ(w.Wcrq()->text(), "2031-05-20");
    EXPECT_EQ(w.Ysdw()->currentText(), "客房部");
    EXPECT_EQ(enabled(acceptance), QList<bool>(3, false));
    EXPECT_EQ(enabled(issue), QList<bool>(7, false));
}

TEST_F(GzjhFrmTest, TheDetailButtonShowsItsPointerWhileTheTaskHasDetails)
{
    store.putItem(kPlanDb, kPlanItem, {{"310520110000", Task("", "甲", "<任务细节><电话>123</电话></任务细节>")}});
    GzjhFrm& w = open();
    // Called by hand before a task is shown: with an empty detail text the timer must leave the
    // button without a pointer.
    w.Timer1_Timer();
    EXPECT_FALSE(HasDetailCursor(w.Rwxj()));
    w.JhrwQd()->SetRow(1);
    w.JhrwQd_DblClick();
    ASSERT_EQ(w.RwxjTag(), "<电话>123</电话>");
    // The timer sets the pointer within its interval.
    WaitFor([&] { return HasDetailCursor(w.Rwxj()); }, 1000);
    EXPECT_TRUE(HasDetailCursor(w.Rwxj()));
    EXPECT_FALSE(GzjhFrm::DetailCursor().pixmap().isNull());
    // The refresh empties the detail text and the next timer call takes the pointer away. Calling
    // the handler directly avoids another wait.
    w.FreshCmd_Click();
    w.Timer1_Timer();
    EXPECT_FALSE(w.Rwxj()->testAttribute(Qt::WA_SetCursor));
}

TEST_F(GzjhFrmTest, TheListShowsATaskOnADoubleClickOrEnterAndSortsOnTheHeader)
{
    GzjhFrm& w = open();
    // No data row: nothing happens.
    store.clearRequests();
    // The store has no plans yet, so the grid holds just the caption row. The handlers must not
    // read it as a task or send a request.
    w.JhrwQd_Click();
    w.JhrwQd_DblClick();
    w.JhrwQd_KeyPress(13);
    EXPECT_TRUE(store.requests().isEmpty());
    EXPECT_EQ(w.XdrqTag(), "");

    store.putItem(kPlanDb, kPlanItem, {{"310520100000", Task("", "甲")}, {"310520090000", Task("", "甲", "<进度说明>已联系</进度说明>")}});
    // Four refreshes go once round the scopes, so the list is back at scope 1, where both of 甲's
    // tasks show. They come in stored order, 10:00 before 09:00, which makes the later sort
    // visible.
    for (int i = 0; i < 4; ++i)
        w.FreshCmd_Click();
    ASSERT_EQ(keys(), QStringList({"310520100000", "310520090000"}));
    w.JhrwQd()->SetRow(2);
    w.JhrwQd_Click();  // a single click shows nothing
    EXPECT_EQ(w.XdrqTag(), "");

    // A double click on the header sorts and leaves the fields.
    LastGridSort() = GridSortCycle{};
    // The sort cycle is shared between grids and was reset above, so this double click sorts
    // upwards whatever was sorted before.
    QHeaderView* header = w.JhrwQd()->horizontalHeader();
    DoubleClickAt(header->viewport(), QPoint(header->sectionViewportPosition(kPlanKey) + 3, header->height() / 2));
    EXPECT_EQ(keys(), QStringList({"310520090000", "310520100000"}));
    EXPECT_EQ(w.XdrqTag(), "");

    DoubleClickRow(*w.JhrwQd(), 1);
    EXPECT_EQ(w.XdrqTag(), "310520090000");
    EXPECT_EQ(w.Jdsm()->currentText(), "已联系");
    // The second task has no progress note, so showing it must empty the field that the first task
    // filled.
    w.JhrwQd()->SetRow(2);
    Key(w.JhrwQd(), Qt::Key_Return, "\r");
    EXPECT_EQ(w.XdrqTag(), "310520100000");
    EXPECT_EQ(w.Jdsm()->currentText(), "");
}

TEST_F(GzjhFrmTest, OnlyTheOperatorSignsTheAcceptorField)
{
    GzjhFrm& w = open();
    QLineEdit* ysr = w.Ysr();
    // Clicking signs with the operator's name. Backspace and Escape remove the signature, Space
    // puts it back, and typed letters or digits change nothing, whether the field is empty or
    // signed.
    test::ClickAt(ysr, QPoint(5, 5));
    EXPECT_EQ(ysr->text(), "甲");
    Key(ysr, Qt::Key_Backspace, "\b");
    EXPECT_EQ(ysr->text(), "");
    for (const auto& [key, text] : {std::pair{Qt::Key_A, "a"}, std::pair{Qt::Key_1, "1"}, std::pair{Qt::Key_Z, "Z"}})
        Key(ysr, key, text);
    EXPECT_EQ(ysr->text(), "");
    Key(ysr, Qt::Key_Space, " ");
    EXPECT_EQ(ysr->text(), "甲");
    Key(ysr, Qt::Key_X, "x");
    EXPECT_EQ(ysr->text(), "甲");
    Key(ysr, Qt::Key_Escape);
    EXPECT_EQ(ysr->text(), "");

    // Another person's signature stays.
    ysr->setText("乙");
    // The same click and keys leave the field alone when it holds a name other than the
    // operator's.
    test::ClickAt(ysr, QPoint(5, 5));
    for (int key : {int(Qt::Key_Backspace), int(Qt::Key_Escape), int(Qt::Key_Space)})
        Key(ysr, key, key == Qt::Key_Space ? " " : "");
    EXPECT_EQ(ysr->text(), "乙");
}

TEST_F(GzjhFrmTest, ChoosingAUnitListsItsStaffWithPartTimers)
{
    GzjhFrm& w = open();
    // The old entry shows that choosing an empty unit leaves the person list as it was instead of
    // clearing it.
    w.Zrr()->addItem("旧");
    w.Zbdw()->setCurrentIndex(-1);
    w.Zbdw()->setEditText(QString());
    w.Zbdw_Click();
    EXPECT_EQ(Items(w.Zrr()), QStringList({"旧"}));
    w.Zbdw()->setCurrentIndex(0);
    // setCurrentIndex does not emit activated, which Qt keeps for a choice by the user, so the
    // test emits it itself.
    emit w.Zbdw()->activated(0);
    // 丁 is listed here through 兼职部门1 and again below as a member of 客房部.
    EXPECT_EQ(Items(w.Zrr()), QStringList({"甲", "丁"}));
    w.Xbdw()->setCurrentIndex(1);
    emit w.Xbdw()->activated(1);
    EXPECT_EQ(Items(w.Xbr()), QStringList({"丙", "丁"}));
    // Choosing the acceptance unit fills in no acceptor, as that field is signed by the operator.
    emit w.Ysdw()->activated(0);
    EXPECT_EQ(w.Ysr()->text(), "");
}

TEST_F(GzjhFrmTest, PhraseFieldsKeepTheOperatorsListsInTheirOwnItems)
{
    // The database path starts with the operator's name, so each operator keeps separate phrases.
    const QString phrases = "甲\\工作计划惯用语.rvl";
    store.putItem(phrases, "协办要求", {{"记录01", "<内容>请配合</内容>"}});
    GzjhFrm& w = open();
    EXPECT_EQ(Items(w.Xbyq()), QStringList({"请配合"}));
    // Loading the phrases fills the list but must not put the first phrase into the field, where
    // it would be issued as a request.
    EXPECT_EQ(w.Xbyq()->currentText(), "");
    const QList<QPair<QComboBox*, QString>> fields = {
        {w.Rwnr(), "任务内容"}, {w.Xbyq(), "协办要求"}, {w.Yssm(), "验收说明"}, {w.Jdsm(), "进度说明"}};
    for (const auto& [box, list] : fields) {
        PhraseComboController* controller = w.Phrases(box);
        ASSERT_NE(controller, nullptr);
        EXPECT_EQ(controller->listName(), list);
        EXPECT_EQ(controller->database(), phrases);
    }
    w.Yssm()->setEnabled(true);
    w.Yssm()->setEditText(" 合格 ");
    // Enter stores the phrase without its outer blanks and under the list of its own field; the
    // list for 任务内容 gets no record.
    Key(w.Yssm(), Qt::Key_Return, "\r");
    EXPECT_TRUE(store.record(phrases, QString(), "验收说明")->contains("<内容>合格</内容>"));
    EXPECT_FALSE(store.record(phrases, QString(), "任务内容").has_value());
}

TEST_F(GzjhFrmTest, PrintHandsTheListToTheResultWindowAndLogs)
{
    store.putItem(kPlanDb, kPlanItem, {{"310520100000", Task("", "甲")}});
    GzjhFrm& w = open();
    QStringList copied;
    QString title;
    // The result window shows the copy modally; the test looks and closes it.
    QTimer closer;
    // The timer polls because CmdPrint_Click does not return while the result window is open; its
    // ticks run inside that window's event loop.
    QObject::connect(&closer, &QTimer::timeout, [&] {
        if (CmnGrd::Loaded() && CmnGrd::Instance().isVisible()) {
            copied = Column(*CmnGrd::Instance().Grd(), kPlanKey);
            title = CmnGrd::Instance().windowTitle();
            // Hiding ends the modal loop but keeps the shared instance, which TearDown unloads.
            CmnGrd::Instance().hide();
        }
    });
    closer.start(20);
    w.CmdPrint_Click();
    closer.stop();
    EXPECT_EQ(title, "计划任务信息清单");
    EXPECT_EQ(copied, QStringList({"310520100000"}));
    ASSERT_EQ(login.log().size(), 1);
    EXPECT_EQ(login.log().first(), (MemoryLoginState::LogRecord{"受理计划任务信息", "打印计划任务信息清单"}));
}

TEST_F(GzjhFrmTest, TheMenuOpensTheWindowUnderItsTarget)
{
    // A window opened through the registry is not handed the fixture's clock, so the process-wide
    // one is set and cleared again at the end, before the fixture's clock is destroyed.
    SetClock(&clock);
    WindowRegistry windows;
    RegisterOffice(windows);
    ASSERT_TRUE(windows.has("GzjhFrm"));
    // QPointer turns null when the window is deleted, which is how the last check sees that
    // closing it also destroys it.
    QPointer<QWidget> opened = windows.open("GzjhFrm", "工作计划", nullptr);
    ASSERT_TRUE(opened);
    EXPECT_NE(qobject_cast<GzjhFrm*>(opened.data()), nullptr);
    opened->close();
    // A deletion put off with deleteLater waits for an event loop. None is running here, so the
    // posted deletion is delivered by hand.
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(opened.isNull());
    SetClock(nullptr);
}

TEST_F(GzjhFrmTest, AnIssueStoresTheRowInTableOrderWithItsDetailsLogsAndClearsTheFields)
{
    GzjhFrm& w = open();
    w.Zbdw()->setEditText("前厅部");
    w.Zrr()->setEditText("乙");
    w.Rwnr()->setEditText("检修空调");
    w.Jdsm()->setEditText("待联系");
    w.Mbrq()->setDate(QDate(2031, 6, 1));
    // The text has the form that the detail card produces, with its entry date and operator.
    w.SetRwxjTag("<单位>甲公司</单位><电话>123</电话><建立日期>2031-05-20</建立日期><操作员>甲</操作员>");
    w.CmdAdd_Click();
    EXPECT_TRUE(sink.calls.isEmpty());
    const std::optional<QString> record = store.record(kPlanDb, kPlanItem, "310520100000");
    ASSERT_TRUE(record.has_value());
    // The elements follow the table columns and not the order in which the fields were filled.
    // Fields left blank, such as the state, write no element, and the details come last.
    EXPECT_EQ(ElementNames(*record), QStringList({"目标日期", "任务内容", "责任人", "进度说明", "主办单位", "部门", "下达",
                                                  "日期", "任务细节"}));
    EXPECT_EQ(tavo::GetTagValue(*record, "下达"), "甲");
    EXPECT_EQ(tavo::GetTagValue(*record, "日期"), "2031-05-20");
    EXPECT_EQ(ElementNames(tavo::GetTagValue(*record, "任务细节")), QStringList({"单位", "电话", "建立日期", "操作员"}));
    ASSERT_EQ(login.log().size(), 1);
    EXPECT_EQ(login.log().first(), (MemoryLoginState::LogRecord{"录入计划任务信息", "计划：310520100000"}));
    EXPECT_EQ(keys(), QStringList({"310520100000"}));
    EXPECT_EQ(w.TmLbl()->text(), "共有条目：1");
    // With the shown number cleared, the next issue counts as a new task and does not ask about an
    // existing one.
    EXPECT_EQ(w.XdrqTag(), "");
    EXPECT_EQ(w.RwxjTag(), "");
    EXPECT_EQ(w.Rwnr()->currentText(), "");
    EXPECT_EQ(w.Zrr()->currentText(), "");
    EXPECT_EQ(w.Mbrq()->date(), kToday);
}

TEST_F(GzjhFrmTest, AnIssueNeedsAResponsiblePersonThenAContent)
{
    GzjhFrm& w = open();
    w.CmdAdd_Click();
    ASSERT_EQ(sink.calls.size(), 1);
    // The checks stop at the first failure. With both fields empty only the person is asked for,
    // and the content is reported once a person is given.
    EXPECT_EQ(sink.calls[0].text, "任务必须有人负责?");
    EXPECT_EQ(sink.calls[0].title, "缺少参数");
    w.Zrr()->setEditText("乙");
    w.CmdAdd_Click();
    ASSERT_EQ(sink.calls.size(), 2);
    EXPECT_EQ(sink.calls[1].text, "任务内容不能为空!");
    // Neither refused issue may write: the plan database is either absent or holds no plan item.
    EXPECT_FALSE(store.hasDatabase(kPlanDb) && store.databaseText(kPlanDb).contains("<计划任务信息>"));
    EXPECT_TRUE(login.log().isEmpty());
}

TEST_F(GzjhFrmTest, IssuingAShownTaskAgainAsksAndTakesTheNextFreeNumber)
{
    // The number is the one the fixed clock would give, so the new issue collides with the shown
    // task.
    store.putItem(kPlanDb, kPlanItem, {{"310520100000", Task("", "甲", "<验收人>乙</验收人>")}});
    GzjhFrm& w = open();
    w.JhrwQd()->SetRow(1);
    w.JhrwQd_DblClick();
    sink.answers = {tavo::ui::MsgAnswer::No};
    w.CmdAdd_Click();
    ASSERT_EQ(sink.calls.size(), 1);
    EXPECT_EQ(sink.calls[0].text, "该任务号已经存在，增加一个新的纪录吗？");
    EXPECT_EQ(sink.calls[0].title, "请选择");
    // After No the list still has its one task; the question comes before anything is stored.
    EXPECT_EQ(keys().size(), 1);

    // Yes: the clock still gives the shown number; the issue waits for the next.
    sink.answers = {tavo::ui::MsgAnswer::Yes};
    w.CmdAdd_Click();
    EXPECT_EQ(sink.calls.size(), 2);
    EXPECT_EQ(keys(), QStringList({"310520100000", "310520100001"}));
    // The counter counts the added task.
    EXPECT_EQ(w.TmLbl()->text(), "共有条目：2");
    // The window's delay moved the clock to 10:00:01, and the number it settled on is reported
    // through the shared wait window's history.
    EXPECT_TRUE(WaitFrm::Instance().History().contains("提示:任务号自动调整为:310520100001"));
    const QString copy = store.record(kPlanDb, kPlanItem, "310520100001").value_or("");
    EXPECT_EQ(tavo::GetTagValue(copy, "任务内容"), "检修");
    // The new task copies the content of the shown one but not its acceptor, since the copy has
    // not been accepted.
    EXPECT_EQ(tavo::GetTagValue(copy, "验收人"), "");
}

TEST_F(GzjhFrmTest, OnlyTheIssuerDeletesUnlessAllPlansAndTheCopyGoesToTheMonth)
{
    // Both tasks were issued by 乙.
    store.putItem(kPlanDb, kPlanItem,
                  {{"310420100000", Task("", "甲", "<任务细节><单位>甲公司</单位></任务细节>")},
                   {"310520110000", Task("", "甲")}});
    // 丙 neither issued these tasks nor is responsible for them. 部门计划 still lists both through the
    // unit 前厅部, so the refusal below comes from the delete rule and not from the list.
    login.setUserName("丙");
    session.userName = "丙";
    session.rights = "部门计划";
    GzjhFrm& w = open();
    ASSERT_EQ(keys().size(), 2);
    // One is added because keys() starts at the first data row, while the grid counts the caption
    // row as row 0.
    const int row = int(keys().indexOf("310420100000")) + 1;
    w.JhrwQd()->SetRow(row);
    // The row claims 丙 issued it; the stored issuer counts.
    w.JhrwQd()->SetTextMatrix(row, kPlanIssuer, "丙");
    w.cmdDel_Click();
    ASSERT_EQ(sink.calls.size(), 1);
    EXPECT_EQ(sink.calls[0].text, "为了防止误操作，系统只允许每个人删除本人下达的计划任务信息！");
    EXPECT_EQ(sink.calls[0].title, "操作禁止");
    EXPECT_TRUE(store.record(kPlanDb, kPlanItem, "310420100000").has_value());

    // The rights are changed while the window is open and count at the next click, with no reload.
    session.rights = "所有计划";
    w.cmdDel_Click();
    EXPECT_EQ(sink.calls.size(), 1);
    EXPECT_FALSE(store.record(kPlanDb, kPlanItem, "310420100000").has_value());
    // The copy goes to the month in the task's number, 3104, although the clock stands in May.
    EXPECT_TRUE(store.record("Jhrw\\Jhrw\\31\\3104.rvl", kPlanItem, "310420100000").has_value());
    EXPECT_EQ(keys(), QStringList({"310520110000"}));
    EXPECT_EQ(w.TmLbl()->text(), "共有条目：1");
    // The deleted task is put back into the fields with its details, so that it can be corrected
    // and issued again.
    EXPECT_EQ(w.Rwnr()->currentText(), "检修");
    EXPECT_EQ(w.RwxjTag(), "<单位>甲公司</单位>");
    EXPECT_TRUE(WaitFrm::Instance().History().contains("操作完成:计划任务已经删除，如果需要修改后可以重新添加！"));
    ASSERT_EQ(login.log().size(), 1);
    EXPECT_EQ(login.log().first(), (MemoryLoginState::LogRecord{"删除计划任务信息", "删除：310420100000"}));
}

TEST_F(GzjhFrmTest, TheArchiveMovesCancelledAndAcceptedRowsAndLogs)
{
    // The first task qualifies by its state 取消. The second has 延期 without date or acceptor, and
    // the third has an acceptor but needs a done date as well.
    store.putItem(kPlanDb, kPlanItem,
                  {{"310520100000", Task("取消", "甲")}, {"310520110000", Task("延期", "甲")},
                   {"310520120000", Task("", "甲", "<验收人>乙</验收人>")}});
    session.rights = "整理计划";
    GzjhFrm& w = open();
    ASSERT_EQ(keys().size(), 3);
    ASSERT_TRUE(w.CmdRange()->isEnabled());
    // Accepted here since the refresh.
    const int accepted = int(keys().indexOf("310520120000")) + 1;
    // The done date is set both in the row and in the store after the load, because a task stored
    // with it beforehand would not have been listed.
    w.JhrwQd()->SetTextMatrix(accepted, kPlanDoneDate, "2031-05-20");
    ASSERT_EQ(store.WriteRecord(kPlanDb, kPlanItem, "310520120000",
                                Task("", "甲", "<验收人>乙</验收人><完成日期>2031-05-20</完成日期>")),
              0);
    // A row showing a state the server does not hold is judged as stored.
    w.JhrwQd()->SetTextMatrix(int(keys().indexOf("310520110000")) + 1, kPlanState, "完成");
    // The second row now reads 完成 on screen while 延期 is stored. Had the row decided, the task
    // would wrongly leave the plan database.
    w.CmdRange_Click();
    const QString history = "Jhrw\\Jhrw\\31\\3105.rvl";
    EXPECT_TRUE(store.record(history, kPlanItem, "310520100000").has_value());
    EXPECT_TRUE(store.record(history, kPlanItem, "310520120000").has_value());
    EXPECT_FALSE(store.record(kPlanDb, kPlanItem, "310520100000").has_value());
    EXPECT_TRUE(store.record(kPlanDb, kPlanItem, "310520110000").has_value());
    // The archive ends with a refresh, which moves on from scope 1 to scope 2 like any other and
    // lists the one task left.
    EXPECT_EQ(w.Ti()->text(), "责任任务清单");
    EXPECT_EQ(keys(), QStringList({"310520110000"}));
    // The whole run writes a single log record, not one for each task moved.
    ASSERT_EQ(login.log().size(), 1);
    EXPECT_EQ(login.log().first(), (MemoryLoginState::LogRecord{"整理计划任务信息", "整理分类计划"}));
}

TEST_F(GzjhFrmTest, TheHistoryQuerySearchesEachMonthOnceAndACancelledQueryStillLogs)
{
    // The two months lie either side of a new year, so the search has to change both the year
    // folder and the month file.
    store.putItem("Jhrw\\Jhrw\\31\\3112.rvl", kPlanItem, {{"311215093000", Task("完成", "甲")}});
    store.putItem("Jhrw\\Jhrw\\32\\3201.rvl", kPlanItem, {{"320105093000", Task("取消", "甲")}});
    GzjhFrm& w = open();
    QString caption;
    QStringList hits;
    // Queued before the click, since HistCmd_Click blocks in the query window; the call runs as
    // soon as that window's event loop starts.
    QTimer::singleShot(0, [&] {
        CmnQuery& query = CmnQuery::Instance();
        caption = query.windowTitle();
        query.StDay()->setDate(QDate(2031, 12, 20));
        query.EndDay()->setDate(QDate(2032, 1, 10));
        query.BxTj()->setEditText("检修");
        query.Search_cmd_Click();
    });
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        // While the query window is the active one the cast gives null and the tick does nothing.
        // Closing the result window lets HistCmd_Click return.
        if (auto* shown = qobject_cast<CmnGrd*>(QApplication::activeModalWidget())) {
            hits = Column(*shown->Grd(), 0);
            shown->close();
        }
    });
    poll.start(5);
    store.clearRequests();
    w.HistCmd_Click();
    poll.stop();
    QStringList searched;
    for (const FakeRvlStore::Request& r : store.requests()) {
        if (r.command == cmd::kFindRecords)
            searched << r.arg(tavo::protocol::arg::kDatabase);
    }
    EXPECT_EQ(caption, "请输入计划任务信息历史资料查询组合条件");
    // The range from 2031-12-20 to 2032-01-10 touches two months and gives two searches, not one
    // for each day.
    EXPECT_EQ(searched, QStringList({"Jhrw\\Jhrw\\31\\3112.rvl", "Jhrw\\Jhrw\\32\\3201.rvl"}));
    EXPECT_EQ(hits, QStringList({"311215093000", "320105093000"}));
    ASSERT_EQ(login.log().size(), 1);
    EXPECT_EQ(login.log().last(), (MemoryLoginState::LogRecord{"查询历史计划任务信息", "查询计划任务信息处理纪录"}));

    // The current query, cancelled: nothing searched, the log still written.
    QTimer::singleShot(0, [&] {
        caption = CmnQuery::Instance().windowTitle();
        CmnQuery::Instance().close();
    });
    store.clearRequests();
    w.CurrCmd_Click();
    EXPECT_EQ(caption, "请输入计划任务信息当前记录查询组合条件");
    // Closing the query window sends no search, yet a second log record follows, so the log notes
    // the query being opened and not its result.
    EXPECT_EQ(store.requestCount(cmd::kFindRecords), 0);
    ASSERT_EQ(login.log().size(), 2);
    EXPECT_EQ(login.log().last(), (MemoryLoginState::LogRecord{"查询当前计划任务信息记录", "查询计划任务信息处理纪录"}));
}

TEST_F(GzjhFrmTest, TheDetailCardOpensWithDefaultsSavesInOrderAndItsCloseBoxCancels)
{
    GzjhFrm& w = open();
    QStringList opened;
    // The card is modal as well, so this step is queued before Rwxj_Click. It reads the defaults
    // first and only then edits the card.
    QTimer::singleShot(0, [&] {
        auto* card = qobject_cast<gzjhxx*>(QApplication::activeModalWidget());
        ASSERT_NE(card, nullptr);
        opened << card->windowTitle() << card->cjrq()->text() << card->czy()->text() << card->Dw()->text();
        card->Dw()->setText("甲公司");
        card->dh()->setText("0931-1234567");
        card->bc_cmd()->click();
    });
    w.Rwxj_Click();
    EXPECT_EQ(opened, QStringList({"计划任务详细内容", "2031-05-20", "甲", ""}));
    // The elements come in the card's own order, separated by line breaks, and fields left empty
    // write none. The entry date and the operator come from the defaults.
    EXPECT_EQ(w.RwxjTag(), "<单位>甲公司</单位>\r\n<电话>0931-1234567</电话>\r\n<建立日期>2031-05-20</建立日期>\r\n"
                           "<操作员>甲</操作员>");

    // Edited, then closed with the close box: the details stay as they were.
    QTimer::singleShot(0, [&] {
        auto* card = qobject_cast<gzjhxx*>(QApplication::activeModalWidget());
        ASSERT_NE(card, nullptr);
        opened << card->Dw()->text();
        card->Dw()->setText("乙公司");
        card->close();
    });
    const QString before = w.RwxjTag();
    w.Rwxj_Click();
    // The second card starts from the saved detail text and not from the defaults. Its edit to 乙公司
    // is dropped by the close.
    EXPECT_EQ(opened.last(), "甲公司");
    EXPECT_EQ(w.RwxjTag(), before);
    // Both cards must be gone after use; otherwise each click on the button would leave another
    // child in the window.
    EXPECT_EQ(w.findChildren<gzjhxx*>().size(), 0);
}

TEST_F(GzjhFrmTest, ThePostCodeTakesDigitsOnlyAndEnterMovesOn)
{
    gzjhxx card(store, clock, "甲");
    card.show();
    QApplication::setActiveWindow(&card);
    QLineEdit* code = card.Yzbm();
    code->setFocus();
    // The keys 7, a, 3 and minus leave 73: other characters are swallowed one by one without
    // disturbing the digits already there.
    for (const auto& [key, text] : {std::pair{Qt::Key_7, "7"}, std::pair{Qt::Key_A, "a"}, std::pair{Qt::Key_3, "3"},
                                    std::pair{Qt::Key_Minus, "-"}})
        Key(code, key, text);
    EXPECT_EQ(code->text(), "73");
    // Escape empties the field and goes no further, so the card stays open, as the check after it
    // shows.
    Key(code, Qt::Key_Escape);
    EXPECT_EQ(code->text(), "");
    EXPECT_TRUE(card.isVisible());
    Key(code, Qt::Key_Return, "\r");
    EXPECT_NE(card.focusWidget(), code);
    // A detail text fills every field; one without the entry date keeps it empty.
    card.SetGyByRec("<单位>甲公司</单位><邮编>730000</邮编><说明信息>先电话联系</说明信息>");
    EXPECT_EQ(card.Yzbm()->text(), "730000");
    EXPECT_EQ(card.Smxx()->toPlainText(), "先电话联系");
    // Filling the card from a text replaces the defaults too: no entry date in the text means an
    // empty field, not today's date.
    EXPECT_EQ(card.cjrq()->text(), "");
    EXPECT_EQ(card.czy()->text(), "");
    // Typed markup never forms elements.
    card.lxr()->setText("</单位><操作员>乙");
    // The contact field tries to close an element and add an operator of its own. ModRec must
    // write it as plain text, so no 操作员 element is found.
    EXPECT_EQ(tavo::GetTagValue(card.ModRec(QString()), "操作员"), "");
    // Text given to it is kept whatever marks it holds.
    EXPECT_EQ(tavo::GetTagValue(card.ModRec("<ERROR>x</ERROR>"), "ERROR"), "x");
}

// An acceptance whose store fails is not shown as saved: the row keeps the
// task as read and the fields drop the acceptance, so the same button
// stores it.
TEST_F(GzjhFrmTest, AFailedAcceptanceShowsTheStoredTaskAndTheSameButtonStoresIt)
{
    const QString number = "310520100000";
    store.putItem(kPlanDb, kPlanItem, {{number, Task("下达", "丙")}});
    session.rights = "所有计划";
    GzjhFrm& w = open();
    w.Dw()->setEditText("所有部门");
    w.FreshCmd_Click();
    ASSERT_EQ(keys(), QStringList({number}));
    w.JhrwQd()->SetRow(1);
    w.JhrwQd_DblClick();
    ASSERT_EQ(w.XdrqTag(), number);
    w.Ysdw()->setEditText("前厅部");
    w.Ysr_Click();
    ASSERT_EQ(w.Ysr()->text(), "甲");
    const int doneCol = FindGridCol(*w.JhrwQd(), "完成日期");
    ASSERT_GE(doneCol, 0);

    // Two failures cover the first write and its retry, so the click fails as a whole. The script
    // is then used up and the next click reaches the store.
    store.scriptReply(tavo::protocol::cmd::kSetRecord, tavo::ErrorBlock("写入失败"), 2);
    w.CmdModify()->click();
    ASSERT_EQ(sink.calls.size(), 1);
    EXPECT_EQ(sink.calls[0].text, "计划任务信息修改保存失败?");
    EXPECT_EQ(w.JhrwQd()->TextMatrix(1, kPlanState), "下达");
    // The row keeps the task as read. A done date shown here would mark as accepted a task that is
    // still open in the store.
    EXPECT_EQ(w.JhrwQd()->TextMatrix(1, doneCol), "");
    EXPECT_EQ(w.Wcrq()->text(), "");
    EXPECT_TRUE(login.log().isEmpty());

    // Nothing is entered again in between: the unit and the signature are still in the fields, so
    // the same click judges and stores the acceptance anew.
    w.CmdModify()->click();
    EXPECT_EQ(sink.calls.size(), 1);
    const QString stored = store.record(kPlanDb, kPlanItem, number).value_or("");
    EXPECT_EQ(tavo::GetTagValue(stored, "接受状态"), "完成");
    EXPECT_EQ(tavo::GetTagValue(stored, "完成日期"), "2031-05-20");
    EXPECT_EQ(w.JhrwQd()->TextMatrix(1, doneCol), "2031-05-20");
    EXPECT_EQ(login.log().size(), 1);
}

// The acceptance stored, its answer lost and the next request refused (the
// read that judges it): shown as stored and logged, no failure told.
TEST_F(GzjhFrmTest, AnAcceptanceWhoseAnswerIsLostAndWhoseCheckIsRefusedIsShownAsStored)
{
    const QString number = "310520100000";
    const int doneCol = prepareAcceptance(number);
    ASSERT_GE(doneCol, 0);
    // The write is carried out but its reply is lost, and the one request after it is refused. A
    // further read then finds the new record, which settles the save as done.
    store.loseAndRefuseNext(cmd::kSetRecord, 1);
    window->CmdModify()->click();
    EXPECT_TRUE(sink.calls.isEmpty()) << sink.messageTexts().join('|').toStdString();
    EXPECT_EQ(window->JhrwQd()->TextMatrix(1, kPlanState), "完成");
    EXPECT_EQ(window->JhrwQd()->TextMatrix(1, doneCol), "2031-05-20");
    EXPECT_EQ(tavo::GetTagValue(store.record(kPlanDb, kPlanItem, number).value_or(""), "接受状态"), "完成");
    EXPECT_EQ(login.log().size(), 1);
}

// No read answers within the save: told unconfirmed, the row keeps the task
// as read; the same acceptance clicked again finds it stored, shows it, tells
// and logs it, and asks before the task is changed once more: 否 writes
// nothing again.
TEST_F(GzjhFrmTest, AnAcceptanceThatCouldNotBeConfirmedIsFoundStoredByTheNextClickAndAsked)
{
    // A kept write notes who saved it, and the question below names that operator, so the login
    // has to be known program-wide.
    bindLogin();
    const QString number = "310520100000";
    const int doneCol = prepareAcceptance(number);
    ASSERT_GE(doneCol, 0);
    // Refusing as many requests as the settle step has reads leaves it with no answer, so it can
    // report neither success nor failure.
    store.loseAndRefuseNext(cmd::kSetRecord, WriteSettleTiming().reads);
    window->CmdModify()->click();
    EXPECT_EQ(sink.messageTexts(), QStringList({kSaveUnconfirmedNoted}));
    EXPECT_EQ(window->JhrwQd()->TextMatrix(1, kPlanState), "下达");
    EXPECT_EQ(window->JhrwQd()->TextMatrix(1, doneCol), "");
    EXPECT_TRUE(login.log().isEmpty());

    sink.calls.clear();
    // This question has No as its default answer, so its reply is queued apart from the ordinary
    // answers.
    sink.noByDefaultAnswers = {tavo::ui::MsgAnswer::No};
    window->CmdModify()->click();
    const QString question = "上次未确认的计划任务310520100000的修改已经保存（操作员：" + login.UserName() +
                             "）。本次是否再修改一次？";
    // The order matters to the clerk: first that the earlier save was found, then the question,
    // and after No that nothing was saved this time.
    EXPECT_EQ(sink.messageTexts(),
              (QStringList{KeptSaveFoundText("计划任务310520100000（丙：检修）"), question, kNotSavedThisTime}));
    EXPECT_EQ(sink.noByDefaultTexts(), QStringList{question});
    EXPECT_EQ(window->JhrwQd()->TextMatrix(1, kPlanState), "完成");
    EXPECT_EQ(window->JhrwQd()->TextMatrix(1, doneCol), "2031-05-20");
    // The count covers both clicks. The single write is the first one, so the second click settled
    // the matter by reading.
    EXPECT_EQ(store.requestCount(cmd::kSetRecord), 1);
    ASSERT_EQ(login.log().size(), 1);
    EXPECT_EQ(login.log().first().content, "修改计划任务信息");
}

// A progress note left unconfirmed, then another note on the same task: the
// kept one is found standing, told (by the task's number, person and task)
// and logged as found, and the clerk is asked; 是 writes this click's note
// over the task as it now stands, logged too.
TEST_F(GzjhFrmTest, AnotherChangeAfterOneLeftUnconfirmedIsToldByNameAskedAndMadeItself)
{
    bindLogin();
    const QString number = "310520100000";
    // 甲 is responsible for this task, so a note with no acceptance fields is judged as progress
    // and not as an acceptance.
    store.putItem(kPlanDb, kPlanItem, {{number, Task("下达", "甲")}});
    session.rights = "所有计划";
    GzjhFrm& w = open();
    w.Dw()->setEditText("所有部门");
    w.FreshCmd_Click();
    w.JhrwQd()->SetRow(1);
    w.JhrwQd_DblClick();
    ASSERT_EQ(w.XdrqTag(), number);
    w.Jdsm()->setEditText("已订配件");
    store.loseAndRefuseNext(cmd::kSetRecord, WriteSettleTiming().reads);
    w.CmdModify()->click();
    ASSERT_EQ(sink.messageTexts(), QStringList({kSaveUnconfirmedNoted}));

    sink.calls.clear();
    sink.noByDefaultAnswers = {tavo::ui::MsgAnswer::Yes};
    // The note differs from the kept one, so the kept change has to be settled and told before
    // this one is written.
    w.Jdsm()->setEditText("已到货");
    w.CmdModify()->click();
    EXPECT_EQ(sink.messageTexts(),
              (QStringList{KeptSaveFoundText("计划任务310520100000（甲：检修）"),
                           "上次未确认的计划任务310520100000的修改已经保存（操作员：甲）。本次是否再修改一次？"}));
    EXPECT_EQ(tavo::GetTagValue(store.record(kPlanDb, kPlanItem, number).value_or(""), "进度说明"), "已到货");
    EXPECT_EQ(w.JhrwQd()->TextMatrix(1, kPlanProgress), "已到货");
    // One write for the lost note and one for the new note: the kept change is not sent again when
    // it is found standing.
    EXPECT_EQ(store.requestCount(cmd::kSetRecord), 2);
    // The two records read alike because both saves changed the same field. The first belongs to
    // the save found, the second to this click.
    EXPECT_EQ(login.log(), QList<MemoryLoginState::LogRecord>(
                               {{"修改计划任务信息", "计划：310520100000,修改了:进度说明 "},
                                {"修改计划任务信息", "计划：310520100000,修改了:进度说明 "}}));
}

// An issue whose claim got no answer and could not be read back: told
// unconfirmed and not listed; the retry finds it stored, lists, tells and
// logs it, named by its number, person and task, and asks whether to issue
// it once more: 否 leaves one task, one number, one log record.
TEST_F(GzjhFrmTest, AnIssueThatCouldNotBeConfirmedIsStoredOnceUnlessTheClerkSaysOtherwise)
{
    bindLogin();
    store.putItem(kPlanDb, kPlanItem, {});
    GzjhFrm& w = open();
    w.Zbdw()->setEditText("前厅部");
    w.Zrr()->setEditText("乙");
    w.Rwnr()->setEditText("检修空调");
    // An issue claims its number with the create-only command, so the lost reply is set on that
    // command and not on the ordinary write.
    store.loseAndRefuseNext(cmd::kReplaceRecord, WriteSettleTiming().reads);
    w.CmdAdd_Click();
    EXPECT_EQ(sink.messageTexts(), QStringList({kSaveUnconfirmedNoted}));
    // The task is in the store by now but stays off the list, since the window could not confirm
    // it.
    EXPECT_EQ(keys(), QStringList());
    EXPECT_TRUE(login.log().isEmpty());

    sink.calls.clear();
    // A minute later a second issue would take a number from 10:01 or after. Finding the first
    // number therefore depends on the kept save and not on the clock.
    clock.advanceMs(60000);
    w.CmdAdd_Click();
    EXPECT_EQ(sink.messageTexts(),
              (QStringList{KeptSaveFoundText("计划任务310520100000（乙：检修空调）"),
                           "上次未确认的计划任务310520100000已经保存（操作员：甲）。本次是否另记一笔？",
                           kNotSavedThisTime}));
    EXPECT_EQ(keys(), QStringList({"310520100000"}));
    // The content is counted in the raw database text, which would show a duplicate under another
    // number even if the list did not.
    EXPECT_EQ(store.databaseText(kPlanDb).count("<任务内容>检修空调</任务内容>"), 1);
    EXPECT_EQ(store.requestCount(cmd::kReplaceRecord), 1);
    EXPECT_EQ(login.log(), QList<MemoryLoginState::LogRecord>({{"录入计划任务信息", "计划：310520100000"}}));
}
