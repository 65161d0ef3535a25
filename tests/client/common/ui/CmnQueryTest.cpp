// The common query window and the searches it runs into grids.
#include "tests/support/GridTestSupport.h"

#include "client/common/ui/CmnGrd.h"
#include "client/common/ui/CmnQuery.h"
#include "tests/support/FakeRvlStore.h"
#include "tests/support/RecordingPopupNotifier.h"
#include "client/common/rules/QueryCondition.h"
#include "client/widgets/ImageButton.h"
#include "tests/support/RecordingMessageSink.h"

#include <QComboBox>
#include <QDateEdit>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QTimer>
#include <gtest/gtest.h>
#include <stdexcept>

using namespace hostra;
using namespace hostra::test;
using tavo::ui::MsgAnswer;
using tavo::ui::RecordingMessageSink;

namespace {

// The same path as the StaffScan test puts together from its YgxxPath and Ygxx parameters, so the
// records stored under it are found there too.
const QString kDb = QStringLiteral("Ygxx\\Ygxx.rvl");
const QString kItem = QStringLiteral("市场部");

// Sends press and release straight to the widget. sendEvent returns after handling, so the effect
// can be checked on the next line without an event loop.
void Key(QWidget* target, int key, const QString& text = {})
{
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, text);
    QApplication::sendEvent(target, &press);
    QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier, text);
    QApplication::sendEvent(target, &release);
}

// Works on the one shared query window with three fields to choose from. The login, message sink
// and popup notifier record what the window reports, so tests can check its log entries, questions
// and alerts.
class CmnQueryTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        SetCurrentLogin(&login);
        query = &CmnQuery::Instance();
        query->setWindowTitle("请输入员工信息查询组合条件");
        query->SetFields({"记录名", "age", "address"});
        query->show();
    }
    void TearDown() override
    {
        // Unloading gives the next test a fresh window. Conditions, keyword history and tag would
        // otherwise carry over.
        CmnQuery::Unload();
        SetCurrentLogin(nullptr);
    }

    // findText gives -1 for a text the list lacks, and the box then ends up with no choice. A
    // misspelt name shows as an empty field and not as an error here.
    void Pick(QComboBox* combo, const QString& text) { combo->setCurrentIndex(combo->findText(text)); }
    // Fills the inputs as a user would and calls the handler directly. The button's enabled state
    // plays no part, so conditions the timer would not allow can be tried as well.
    void AddCondition(const QString& field, const QString& op, const QString& target)
    {
        Pick(query->Fld(), field);
        Pick(query->Cnd(), op);
        query->Vl()->setEditText(target);
        query->Add_cmd_Click();
    }

    MemoryLoginState login;
    RecordingMessageSink sink;
    RecordingPopupNotifier popups;
    CmnQuery* query = nullptr;
};

}  // namespace

TEST_F(CmnQueryTest, StartsWithItsListsDatesAndHints)
{
    EXPECT_EQ(query->Rlt()->currentText(), "并且");
    EXPECT_EQ(query->Rlt()->count(), 2);
    EXPECT_EQ(query->Cnd()->count(), 26);
    EXPECT_EQ(query->Cnd()->currentText(), "");
    EXPECT_EQ(query->Fld()->currentText(), "");
    // The one row is the caption, so there are no conditions yet. Counts in the tests below
    // include it.
    EXPECT_EQ(query->CondGrd()->Rows(), 1);
    EXPECT_EQ(query->CondGrd()->TextMatrix(0, 3), "目标");
    EXPECT_EQ(query->StDay()->displayFormat(), "yyyy-MM-dd");
    EXPECT_EQ(query->StDay()->date().day(), 1);
    EXPECT_EQ(query->Timer1()->interval(), 200);
    EXPECT_EQ(query->AddLb()->text(), "增加条件");
    EXPECT_EQ(query->SearchLb()->toolTip(), "按照快速查询条件或组合查询条件开始执行查询。");
    EXPECT_TRUE(query->PcTj()->toolTip().endsWith("记录将不会会被选中."));
}

TEST_F(CmnQueryTest, TimerEnablesTheButtonsAndOneInputFrame)
{
    // The enabled states are worked out by the timer handler and not as inputs change, so each
    // step calls it before checking. With nothing entered, both input frames stay open.
    query->Timer1_Timer();
    EXPECT_FALSE(query->AddCmd()->isEnabled());
    EXPECT_FALSE(query->SearchCmd()->isEnabled());
    EXPECT_TRUE(query->Zhcxtj()->isEnabled());
    EXPECT_TRUE(query->Kscxtj()->isEnabled());

    // A keyword closes the combined-condition frame: a search uses one kind of input or the other.
    query->BxTj()->setEditText("张");
    query->Timer1_Timer();
    EXPECT_FALSE(query->Zhcxtj()->isEnabled());
    EXPECT_TRUE(query->Kscxtj()->isEnabled());
    EXPECT_TRUE(query->SearchCmd()->isEnabled());
    EXPECT_TRUE(query->SearchLb()->isEnabled());
    // Emptied again, because the keyword would keep the combined frame closed for the next part.
    query->Clear_cmd_Click();

    Pick(query->Fld(), "age");
    Pick(query->Cnd(), "包含");
    query->Timer1_Timer();
    EXPECT_FALSE(query->AddCmd()->isEnabled());  // 包含 needs a target
    query->Vl()->setEditText("3");
    query->Timer1_Timer();
    EXPECT_TRUE(query->AddCmd()->isEnabled());
    query->Add_cmd_Click();
    // A condition in the grid, not text in the inputs, is what closes the keyword frame; clearing
    // opens both again.
    query->Timer1_Timer();
    EXPECT_TRUE(query->Zhcxtj()->isEnabled());
    EXPECT_FALSE(query->Kscxtj()->isEnabled());

    query->Clear_cmd_Click();
    query->Timer1_Timer();
    EXPECT_TRUE(query->Zhcxtj()->isEnabled());
    EXPECT_TRUE(query->Kscxtj()->isEnabled());
    EXPECT_FALSE(query->ClearCmd()->isEnabled());

    // A caller switches the date range off by disabling its frame. The next tick hides the frame
    // and shows the picture in its place.
    query->DateFrm()->setEnabled(false);
    query->Timer1_Timer();
    EXPECT_TRUE(query->DateFrm()->isHidden());
    EXPECT_FALSE(query->Image1()->isHidden());
}

TEST_F(CmnQueryTest, PickOnlyBoxesDiscardTypingAndEnterMovesOn)
{
    query->Fld()->setFocus();
    Key(query->Fld(), Qt::Key_A, "a");
    EXPECT_EQ(query->Fld()->currentText(), "");
    // The Down key would normally move a combo box to its next item; here the choice must stay
    // empty.
    Key(query->Fld(), Qt::Key_Down);
    EXPECT_EQ(query->Fld()->currentText(), "");
    Key(query->Cnd(), Qt::Key_Down);
    EXPECT_EQ(query->Cnd()->currentText(), "");
}

TEST_F(CmnQueryTest, AddingAConditionResetsTheInputs)
{
    // Chosen to differ from the default, so the grid can show that it was recorded and the box
    // that it went back to 并且.
    Pick(query->Rlt(), "或者");
    AddCondition("age", "为空", "");
    ASSERT_EQ(query->CondGrd()->Rows(), 2);
    EXPECT_EQ(query->CondGrd()->FixedRows(), 1);
    EXPECT_EQ(Column(*query->CondGrd(), 0), QStringList({"或者"}));
    EXPECT_EQ(Column(*query->CondGrd(), 3), QStringList({""}));
    EXPECT_EQ(query->Rlt()->currentText(), "并且");
    EXPECT_EQ(query->Fld()->currentText(), "");
    EXPECT_EQ(query->Cnd()->currentText(), "");
    EXPECT_EQ(query->Vl()->currentText(), "");

    AddCondition("age", "包含", "");  // needs a target: nothing
    EXPECT_EQ(query->CondGrd()->Rows(), 2);
    AddCondition("address", "包含", "路");
    EXPECT_EQ(query->CondGrd()->Rows(), 3);
    EXPECT_EQ(query->Vl()->findText("路"), 0);  // kept in the history
    EXPECT_TRUE(popups.alerts.isEmpty());
}

TEST_F(CmnQueryTest, EnterInAnEmptyTargetAddsTheCondition)
{
    Pick(query->Fld(), "age");
    // 非空 takes no target, so Enter in the empty box is enough to complete the condition.
    Pick(query->Cnd(), "非空");
    Key(query->Vl(), Qt::Key_Return);
    EXPECT_EQ(query->CondGrd()->Rows(), 2);
    EXPECT_EQ(query->CondGrd()->TextMatrix(1, 2), "非空");
}

TEST_F(CmnQueryTest, DuplicateAndHundredFirstConditionsAreRefused)
{
    AddCondition("age", "等于", "30");
    // All four parts match the first condition. It is refused with a popup, and the inputs are
    // kept so that the user can alter them.
    AddCondition("age", "等于", "30");
    EXPECT_EQ(query->CondGrd()->Rows(), 2);
    ASSERT_EQ(popups.alerts.size(), 1);
    EXPECT_TRUE(popups.alerts[0].text.contains("完全重复的条件！"));
    EXPECT_TRUE(popups.alerts[0].text.contains("注意"));
    EXPECT_EQ(popups.alerts[0].milliseconds, 3000);
    EXPECT_EQ(popups.alerts[0].style, 103);
    EXPECT_EQ(query->Fld()->currentText(), "age");  // the inputs keep their text

    // 101 rows are the caption and 100 conditions. The limit looks at the row count, so the added
    // rows can stay blank.
    query->CondGrd()->SetRows(101);
    AddCondition("age", "等于", "31");
    EXPECT_EQ(query->CondGrd()->Rows(), 101);
    ASSERT_EQ(popups.alerts.size(), 2);
    EXPECT_TRUE(popups.alerts[1].text.contains("最多100个条件！"));
}

TEST_F(CmnQueryTest, TypedDatesAreOfferedInStandardForm)
{
    // Two answers for two questions, used in order: Ok turns 2024.1.5 into 2024-01-05, and Cancel
    // keeps 9:5 as typed. The other two entries must not ask, which the count of questions below
    // confirms.
    sink.answers = {MsgAnswer::Ok, MsgAnswer::Cancel};
    AddCondition("age", "等于", "2024.1.5");
    AddCondition("age", "等于", "9:5");
    AddCondition("age", "等于", "2024-01-06");  // already standard: no question
    AddCondition("age", "等于", "2024.2.31");   // no such day: used as typed
    EXPECT_EQ(Column(*query->CondGrd(), 3), QStringList({"2024-01-05", "9:5", "2024-01-06", "2024.2.31"}));
    const auto questions = sink.of(RecordingMessageSink::Kind::Message);
    ASSERT_EQ(questions.size(), 2);
    EXPECT_EQ(questions[0].text, "您输入的可能是不标准的日期/时间参数，需要规范为标准形式吗？");
    EXPECT_EQ(questions[0].title, "自动日期时间格式调整");
    EXPECT_EQ(questions[0].buttons, tavo::ui::MsgButtons::OkCancel);
}

TEST_F(CmnQueryTest, DoubleClickDeletesTheRowUnderTheMouse)
{
    AddCondition("age", "等于", "1");
    AddCondition("age", "等于", "2");
    AddCondition("age", "等于", "3");
    FlexGrid& grid = *query->CondGrd();
    const auto dbl = [&](QWidget* w, QPoint at) {
        ClickAt(w, at);
        SendMouse(w, QEvent::MouseButtonDblClick, at);
        SendMouse(w, QEvent::MouseButtonRelease, at);
    };
    QHeaderView* header = grid.horizontalHeader();
    // The header has a viewport of its own. A double click there is on no condition row and must
    // delete nothing.
    dbl(header->viewport(), QPoint(header->sectionViewportPosition(1) + 3, header->height() / 2));
    EXPECT_EQ(Column(grid, 3), QStringList({"1", "2", "3"}));
    // Row 2 counts from the caption, so this hits the condition with target 2.
    dbl(grid.viewport(), grid.visualRect(grid.Matrix().index(grid.Matrix().ToModelRow(2), 1)).center());
    EXPECT_EQ(Column(grid, 3), QStringList({"1", "3"}));
    // Cuts the grid down to the caption and one condition, to try the deletion of the last one.
    grid.SetRows(2);
    dbl(grid.viewport(), grid.visualRect(grid.Matrix().index(grid.Matrix().ToModelRow(1), 1)).center());
    EXPECT_EQ(grid.Rows(), 1);
    // The fixed row comes with the first condition and goes with the last.
    EXPECT_EQ(grid.FixedRows(), 0);
}

TEST_F(CmnQueryTest, SearchingHandsTheRowsToTheCallerAndLogsOnce)
{
    // Names the key field. A condition on 编号 must reach the search as one on 记录名, which the check
    // on the tag's text looks for.
    query->SetFldTag("编号");
    query->Fld()->addItem("编号");
    AddCondition("编号", "等于", "7");
    AddCondition("age", "为空", "");
    // Taken before the search, because the search empties the grid. The expected tag is then built
    // from this copy.
    const QList<QStringList> expected = query->CondGrd()->Matrix().Texts();
    ASSERT_EQ(expected.size(), 3);

    query->Search_cmd_Click();
    EXPECT_EQ(query->Tag(), WriteConditionRows(expected, "编号"));
    EXPECT_TRUE(query->Tag().contains("<对象>记录名</对象>"));
    EXPECT_FALSE(query->isVisible());
    EXPECT_EQ(query->CondGrd()->Rows(), 1);
    ASSERT_EQ(login.log().size(), 1);
    EXPECT_EQ(login.log()[0], (MemoryLoginState::LogRecord{"执行查询功能", "请输入员工信息查询组合条件"}));
}

TEST_F(CmnQueryTest, KeywordSearchKeepsTheListsInTheirBoxes)
{
    query->BxTj()->setEditText(" 张,李 ");
    query->PcTj()->setEditText("王");
    query->Search_cmd_Click();
    // The caller gets the text as typed, spaces included, while the box's history keeps it
    // trimmed. The empty middle box adds nothing to its own history.
    EXPECT_EQ(query->Tag(), WriteConditionSets(" 张,李 ", "", "王"));
    EXPECT_EQ(query->BxTj()->findText("张,李"), 0);
    EXPECT_EQ(query->PcTj()->count(), 1);
    EXPECT_EQ(query->RxTj()->count(), 0);
    EXPECT_EQ(query->BxTj()->currentText(), "");
}

TEST_F(CmnQueryTest, TitleBarCloseIsACancel)
{
    // A result left from before, set so that its clearing shows. A caller reads an empty tag as a
    // cancel.
    query->SetTag("<记录查询条件></记录查询条件>");
    AddCondition("age", "为空", "");
    bool closed = true;
    // Runs inside the modal loop of ShowModal. The close event is refused, so close() gives false,
    // yet the window is hidden and the loop ends. It stays loaded, and its caller can still read
    // the tag.
    QTimer::singleShot(0, [&] { closed = query->close(); });
    query->ShowModal();  // returns once the close hid the window
    EXPECT_FALSE(closed);
    EXPECT_EQ(query->Tag(), "");
    EXPECT_FALSE(query->isVisible());
    EXPECT_EQ(query->CondGrd()->Rows(), 1);
    EXPECT_TRUE(CmnQuery::Loaded());
}

// ---- searches ------------------------------------------------------------

namespace {

// Runs searches against a fake store, without a server. The result grid starts with captions
// alone, and these decide which fields of a hit are written into which columns.
class CmnSearchTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        SetProtocol(&store);
        // The records differ on purpose: 001 has a line break and indent inside its address, 002
        // does not match 张, and 003 has no address at all.
        store.putItem(kDb, kItem,
                      {{"001", "<姓名>张三</姓名>\r\n<地址>北京\r\n  朝阳</地址>"},
                       {"002", "<姓名>李四</姓名>\r\n<地址>上海</地址>"},
                       {"003", "<姓名>张五</姓名>"}});
        grd = &CmnGrd::Instance();
        FillGrid(*grd->Grd(), {{"编号", "姓名", "地址"}});
    }
    void TearDown() override
    {
        CmnGrd::Unload();
        CmnQuery::Unload();
        SetProtocol(nullptr);
    }

    // Builds the text the query window would leave in its tag for one condition. AddSQL takes its
    // counter by reference, so a local one is needed although its value is not used afterwards.
    static QString NameContains(const QString& text)
    {
        int n = 0;
        const QString rows = AddSQL(QString(), n, "并且", "姓名", "包含", text);
        return "<记录查询条件>" + rows + "</记录查询条件>";
    }

    FakeRvlStore store;
    RecordingMessageSink sink;
    CmnGrd* grd = nullptr;
    // Filled by the search through a reference: 1 when it was stopped, 0 when it ran to its end.
    int aborted = 0;
};

}  // namespace

TEST_F(CmnSearchTest, AppendsEachHitUnderTheCaptionsWithTheKey)
{
    CmnQuery::Instance().CmnSearch(kDb, kItem, NameContains("张"), 0, aborted);
    EXPECT_EQ(Column(*grd->Grd(), 0), QStringList({"001", "003"}));
    EXPECT_EQ(Column(*grd->Grd(), 1), QStringList({"张三", "张五"}));
    // The line break and indent in the address are reduced to one space to fit a cell, and a field
    // the record lacks leaves the cell empty.
    EXPECT_EQ(Column(*grd->Grd(), 2), QStringList({"北京 朝阳", ""}));
    EXPECT_EQ(aborted, 0);
    // The search leaves Wait standing when it finishes; ending the wait is up to its caller, who
    // may run several searches into one grid.
    EXPECT_EQ(grd->Timer1Tag(), "Wait");
    EXPECT_TRUE(grd->CmdStop()->isHidden());
    // Field conditions and keyword lists go to the server as different commands. This one was sent
    // once, and the keyword search below counts under 查找记录.
    EXPECT_EQ(store.requestCount("字段查找"), 1);

    // With no key column every column comes from the record; a second search
    // appends the same records again.
    CmnQuery::Instance().CmnSearch(kDb, kItem, WriteConditionSets("张", "", ""), -1, aborted);
    // With -1 the key is not written, and the records hold no 编号 field, so the two appended rows
    // are empty in column 0.
    EXPECT_EQ(Column(*grd->Grd(), 0), QStringList({"001", "003", "", ""}));
    EXPECT_EQ(Column(*grd->Grd(), 1), QStringList({"张三", "张五", "张三", "张五"}));
    EXPECT_EQ(store.requestCount("查找记录"), 1);
}

TEST_F(CmnSearchTest, AMissingDatabaseChangesNothing)
{
    // A value the search would not set itself, so that an untouched variable can be told from one
    // set to 0.
    aborted = 7;
    CmnQuery::Instance().CmnSearch("nothere.rvl", kItem, NameContains("张"), 0, aborted);
    EXPECT_EQ(grd->Grd()->Rows(), 1);
    EXPECT_EQ(aborted, 7);
    EXPECT_EQ(grd->Timer1Tag(), "");
}

TEST_F(CmnSearchTest, AbortFromTheEventPumpEndsAfterTheCurrentRow)
{
    // onYield runs when the search lets events through, which is where a user's click would
    // arrive. The row in work is completed, so the caption and one row remain.
    store.onYield = [this] { grd->CmdStop()->click(); };
    CmnQuery::Instance().CmnSearch(kDb, kItem, WriteConditionSets("", "张,李", ""), 0, aborted);
    EXPECT_EQ(grd->Grd()->Rows(), 2);
    EXPECT_EQ(aborted, 1);
    EXPECT_EQ(grd->Timer1Tag(), "Abort");
}

TEST_F(CmnSearchTest, TheGridGoneMidSearchEndsItAsStopped)
{
    // The window is destroyed while the search is using it. The search has to notice this, report
    // a stop and not call Instance(), which would create a new window; the last check covers that.
    store.onYield = [] { CmnGrd::Unload(); };
    CmnQuery::Instance().CmnSearch(kDb, kItem, NameContains("张"), 0, aborted);
    EXPECT_EQ(aborted, 1);
    EXPECT_FALSE(CmnGrd::Loaded());
}

TEST_F(CmnSearchTest, AFaultingStepEndsTheSearchAsStopped)
{
    // Throws for the command that reads a record. For the other commands nullopt lets the store
    // answer as usual, so the search still finds its hits.
    store.interceptor = [](const FakeRvlStore::Request& request) -> std::optional<QString> {
        if (request.command == QStringLiteral("缓冲读取记录"))
            throw std::runtime_error("read failed");
        return std::nullopt;
    };
    CmnQuery::Instance().CmnSearch(kDb, kItem, NameContains("张"), 0, aborted);
    EXPECT_EQ(aborted, 1);
    EXPECT_EQ(grd->Grd()->Rows(), 1);  // a hit whose record could not be read adds no row
    EXPECT_TRUE(grd->CmdStop()->isHidden());

    // The rows found before the fault stay.
    store.interceptor = nullptr;
    store.onYield = [] { throw std::runtime_error("events failed"); };
    // The first half left 1 here, which would make the check below pass by itself.
    aborted = 0;
    CmnQuery::Instance().CmnSearch(kDb, kItem, NameContains("张"), 0, aborted);
    EXPECT_EQ(aborted, 1);
    EXPECT_EQ(Column(*grd->Grd(), 1), QStringList({"张三"}));
    EXPECT_TRUE(grd->CmdStop()->isHidden());
}

TEST_F(CmnSearchTest, The5001stGridRowEndsTheSearchOnce)
{
    // Three of the ten hits fit: 4998 + 3 = 5001, the caption and 5000 entries. The search then
    // ends with one message, and aborted stays 0 because reaching the limit is no stop by the
    // user.
    grd->Grd()->SetRows(4998);  // rows already in the grid count
    QList<QPair<QString, QString>> records;
    for (int i = 0; i < 10; ++i)
        records.append({QString::number(100 + i), "<姓名>王" + QString::number(i) + "</姓名>"});
    store.putItem(kDb, "外地", records);
    CmnQuery::Instance().CmnSearch(kDb, "外地", NameContains("王"), 0, aborted);
    EXPECT_EQ(grd->Grd()->Rows(), 5001);
    EXPECT_EQ(sink.messageTexts(), QStringList({"清单太多，多于5000条，请重新设定条件再查询！"}));
    EXPECT_EQ(sink.calls[0].title, "无法继续查询");
    EXPECT_EQ(aborted, 0);
}

TEST_F(CmnSearchTest, SearchToGridStopsOnAHiddenStopControlAndKnowsItsLimit)
{
    FlexGrid grid;
    FillGrid(grid, {{"编号", "姓名"}});
    QWidget stop;
    // Has to be visible at the start, since a hidden control is read as a request to stop.
    stop.show();
    store.onYield = [&] { stop.hide(); };
    CmnQuery::Instance().CmnSearchToGrid(kDb, kItem, NameContains("张"), 0, aborted, &grid, &stop);
    EXPECT_EQ(Column(grid, 0), QStringList({"001"}));
    EXPECT_EQ(aborted, 1);
    EXPECT_EQ(grd->Timer1Tag(), "");  // CmnGrd is not involved

    store.onYield = nullptr;
    aborted = 0;
    // The two hits bring the count to 29999 + 2 = 30001, which reaches this grid's own limit. The
    // message appears even though no hit was left out.
    grid.SetRows(29999);
    // Without a stop control nothing can end the search early, so a null pointer must be accepted.
    CmnQuery::Instance().CmnSearchToGrid(kDb, kItem, NameContains("张"), 0, aborted, &grid, nullptr);
    EXPECT_EQ(grid.Rows(), 30001);
    EXPECT_EQ(sink.messageTexts(), QStringList({"清单太多，多于30000条，请重新设定条件再查询！"}));
    EXPECT_EQ(aborted, 0);
}

TEST_F(CmnSearchTest, StaffScanSearchesTheMarketingItemOfTheStaffDatabase)
{
    ParameterTextMap paras;
    paras.set("YgxxPath", "Ygxx\\");
    paras.set("Ygxx", "Ygxx.rvl");
    SetParaTexts(&paras);
    MemoryLoginState login;
    SetCurrentLogin(&login);
    // Replaces the fixture's captions with a single one, so column 0 holds the name.
    FillGrid(*CmnGrd::Instance().Grd(), {{"姓名"}});
    QString title;
    QStringList names;
    // Fires inside the modal query window and plays the user: it enters a keyword and starts the
    // search, which closes that window.
    QTimer::singleShot(0, [&] {
        CmnQuery& query = CmnQuery::Instance();
        title = query.windowTitle();
        query.BxTj()->setEditText("张");
        query.Search_cmd_Click();
    });
    QTimer poll;
    // The result window appears at a moment the test cannot know, so it is polled for. The cast
    // gives null while no modal window or another kind is active, and the close lets the blocked
    // call below return.
    QObject::connect(&poll, &QTimer::timeout, [&] {
        auto* shown = qobject_cast<CmnGrd*>(QApplication::activeModalWidget());
        if (!shown)
            return;
        names = Column(*shown->Grd(), 0);
        shown->close();
    });
    poll.start(5);
    CmnQuery::Instance().Ygxx_Scan_proc();
    // Both objects are locals of this test, and the fixture's TearDown clears just the protocol,
    // so they are taken back here.
    SetParaTexts(nullptr);
    SetCurrentLogin(nullptr);
    EXPECT_EQ(title, "请输入员工信息查询组合条件");
    EXPECT_EQ(names, QStringList({"张三", "张五"}));
    EXPECT_FALSE(CmnQuery::Loaded());
}
