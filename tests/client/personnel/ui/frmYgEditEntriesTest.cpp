// The table editor's entries over the in-memory store: work history,
// training and rewards with the work-history panel, status changes and
// transfers, issued materials with their panel, log records and deposits,
// the welfare entry and panel with the amount boxes' expressions, and typing
// into the résumé and family grids.
#include "tests/client/personnel/ui/PersonnelTestSupport.h"

#include "client/core/ClockService.h"
#include "client/personnel/rules/TopLevelElements.h"
#include "client/personnel/ui/SubTableRowEditor.h"
#include "client/personnel/ui/frmYgEdit.h"
#include "client/widgets/FlexGrid.h"

#include <QAbstractButton>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QCoreApplication>
#include <QDateEdit>
#include <QFocusEvent>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QTabWidget>

// Stands in the global namespace because GoogleTest finds PrintTo through the argument's own
// namespace, and QString lives in the global one. With it, a failed comparison prints readable
// text.
inline void PrintTo(const QString& text, std::ostream* os)
{
    *os << '"' << text.toStdString() << '"';
}

using namespace hostra;
using namespace hostra::test;
using tavo::ui::MsgAnswer;

namespace {

// Takes in column 0, the row number, so a whole-row comparison also notices a renumbering.
QStringList RowOf(const FlexGrid* g, int row)
{
    QStringList cells;
    for (int c = 0; c < g->Cols(); ++c)
        cells << g->TextMatrix(row, c);
    return cells;
}

// Starts at row 1 to leave out the caption; a grid with no data rows gives an empty list.
QStringList Column(const FlexGrid* g, int col)
{
    QStringList cells;
    for (int r = 1; r < g->Rows(); ++r)
        cells << g->TextMatrix(r, col);
    return cells;
}

// Drives one editor over the in-memory store by its control names and by events sent straight to
// the widgets. Message boxes are answered from sink.answers, which must be filled before the
// action that asks, and balloons are collected in notifier.
class EntriesTest : public PersonnelTest {
protected:
    void SetUp() override
    {
        PersonnelTest::SetUp();
        // A failed ASSERT in the base SetUp only leaves that function, so it has to be asked for
        // here before its results are used.
        if (HasFatalFailure())
            return;
        // Clock, remembered values, parameters, user name and departments are all in place before
        // the editor is built, as its constructor may already read them. TableEditorValues() lives
        // outside the editor and is reset here and in TearDown, so that no test sees what another
        // one left.
        SetClock(&clock);
        TableEditorValues() = TableEditorKeep();
        paras.set(QStringLiteral("Yhdwmc"), QStringLiteral("示例酒店"));
        login.setUserName(QStringLiteral("张经理"));
        department("餐饮部", {{"0031", "王五", "餐饮部"}});
        department("客房部", {{"0040", "赵六", "客房部"}});
        department("保安部", {{"0041", "钱二", "保安部"}});
        editor = std::make_unique<frmYgEdit>(store);
        editor->SetLuru(QStringLiteral("CLERK"));
    }
    void TearDown() override
    {
        // The editor goes first, while the clock and the base fixture's store it was built on
        // still exist.
        editor.reset();
        SetClock(nullptr);
        TableEditorValues() = TableEditorKeep();
        PersonnelTest::TearDown();
    }
    // EXPECT rather than ASSERT, since ASSERT cannot be used in a function that returns a value.
    // An unknown name is reported here, and the null pointer still goes back to the caller.
    QWidget* w(const char* name) const
    {
        QWidget* widget = editor->control(QString::fromLatin1(name));
        EXPECT_NE(widget, nullptr) << name;
        return widget;
    }
    // text and set go through the row editor's own field access, so a test treats combo boxes such
    // as YgBm like any other field.
    QString text(const char* name) const { return SubTableRowEditor::FieldText(w(name)); }
    void set(const char* name, const QString& value) { SubTableRowEditor::SetFieldText(w(name), value); }
    void click(const char* name) { qobject_cast<QAbstractButton*>(w(name))->click(); }
    // Puts both ends of the selection on the same row, so a delete or change sees exactly one row
    // selected.
    static void select(FlexGrid* g, int row)
    {
        g->SetRow(row);
        g->SetRowSel(row);
    }
    // Sends the event directly, so the handler runs without an active window or real keyboard
    // focus; hasFocus() is not changed by it.
    static void focusIn(QWidget* box)
    {
        QFocusEvent in(QEvent::FocusIn, Qt::TabFocusReason);
        QCoreApplication::sendEvent(box, &in);
    }
    // Runs the event loop afterwards so that anything the leave handler queues is done before the
    // next check.
    static void focusOut(QWidget* box)
    {
        QFocusEvent out(QEvent::FocusOut, Qt::TabFocusReason);
        QCoreApplication::sendEvent(box, &out);
        QCoreApplication::processEvents();
    }
    static void key(QWidget* target, int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier,
                    const QString& text = QString())
    {
        QKeyEvent press(QEvent::KeyPress, key, modifiers, text);
        QCoreApplication::sendEvent(target, &press);
    }
    // Sends one key press per character with key code 0, so the text alone tells the receiver what
    // was typed.
    static void type(QWidget* target, const QString& text)
    {
        for (const QChar c : text)
            key(target, 0, Qt::NoModifier, QString(c));
    }
    // setCurrentIndex does not emit activated, which Qt keeps for a choice made by the user, so
    // the signal is emitted by hand. A failed ASSERT only leaves this helper, not the test.
    void chooseStatus(const QString& status)
    {
        const int index = editor->Zt->findText(status);
        ASSERT_GE(index, 0);
        editor->Zt->setCurrentIndex(index);
        emit editor->Zt->activated(index);
    }
    QStringList balloonTexts() const
    {
        QStringList texts;
        for (const auto& b : notifier.balloons)
            texts << b.title + QLatin1Char('|') + b.message;
        return texts;
    }
    QStringList messageCalls() const
    {
        QStringList texts;
        for (const auto& c : sink.calls)
            texts << c.title + QLatin1Char('|') + c.text;
        return texts;
    }

    FixedClock clock{QDateTime(QDate(2024, 5, 2), QTime(9, 0, 0))};
    std::unique_ptr<frmYgEdit> editor;
};

// Two work-history entries, so the second is the last one, which the panel shows. The second
// part-time post is filled and the first is left out.
const QString kSunBa = QStringLiteral(
    "<编号>0052</编号>\r\n<姓名>孙八</姓名>\r\n<状态>试用期</状态>\r\n<所在部门>餐饮部</所在部门>\r\n"
    "<职务>厨师</职务>\r\n<兼职部门2>客房部</兼职部门2>\r\n<兼职职务2>领班</兼职职务2>\r\n"
    "<工作经历><01><工作开始>2020-01-01</工作开始>\r\n<工作部门>前厅部</工作部门>\r\n<经历说明>入职</经历说明></01>\r\n"
    "<02><工作开始>2022-03-01</工作开始>\r\n<工作部门>餐饮部</工作部门>\r\n<经历说明>调入</经历说明></02></工作经历>");

}  // namespace

// ---- work history, training, rewards ----

TEST_F(EntriesTest, EachKindAddsWithItsOwnRequiredFieldsAndDeletesOnlyADataRow)
{
    frmYgEdit& e = *editor;
    e.SetYgxx(kSunBa);
    ASSERT_EQ(e.Gzjl->Rows(), 3);

    // 奖惩名称 is not required; the other three are emptied after the add,
    // 证明人 stays.
    set("Jcjb", "部门级");
    set("Jcdw", "餐饮部");
    set("Jcsm", "表现好");
    set("Jczm", "张");
    // The test sets neither number, date nor clerk: 01 comes from the add, 2024-05-02 is the
    // clock's day and CLERK was given to SetLuru.
    click("AddJc");
    ASSERT_EQ(e.Jcjl->Rows(), 2);
    EXPECT_EQ(RowOf(e.Jcjl, 1), (QStringList{"01", "2024-05-02", "", "部门级", "餐饮部", "表现好", "张", "CLERK"}));
    EXPECT_EQ((QStringList{text("Jcjb"), text("Jcdw"), text("Jcsm"), text("Jczm")}),
              (QStringList{"", "", "", "张"}));

    // 调入部门 and 调入岗位 are required in this editor.
    set("Grszbm", "餐饮部");
    set("Grzw", "厨师");
    set("Grjlsm", "调岗");
    set("Drbm", "客房部");
    // Drzw is still empty, and that alone makes the add fail; the row count stays at 3.
    click("AddGzjl");
    EXPECT_EQ(e.Gzjl->Rows(), 3);
    EXPECT_EQ(balloonTexts(), QStringList{"提示|各项信息不能有空白！"});
    EXPECT_EQ(notifier.balloons.last().seconds, 3);

    // The training delete of an empty grid, and its own required text.
    click("DelPxjl");
    set("Grpxdw", "培训中心");
    click("AddPxjl");
    // mid(1) skips the balloon of the refused work-history add above. What remains is the refused
    // delete, then the refused add, in the order of the clicks.
    EXPECT_EQ(balloonTexts().mid(1), (QStringList{"提示|不能在删除", "提示|各项信息不能为空"}));
    EXPECT_EQ(e.Pxjl->Rows(), 1);

    // A delete with the caption row current does nothing.
    select(e.Gzjl, 0);
    click("DelGzjl");
    EXPECT_EQ(e.Gzjl->Rows(), 3);
    // A delete of a data row takes it back into the fields.
    select(e.Gzjl, 1);
    click("DelGzjl");
    EXPECT_EQ(e.Gzjl->Rows(), 2);
    EXPECT_EQ(text("Grjlsm"), "入职");
    EXPECT_EQ(text("Gzsj"), "2020-01-01");
}

TEST_F(EntriesTest, TheWorkHistoryPanelMirrorsTheLastEntryAndWritesBackEveryChange)
{
    frmYgEdit& e = *editor;
    e.SetYgxx(kSunBa);
    // The boxes do not follow the column order: box 2 shows column 1, box 5 column 6, and boxes 3
    // and 4 further down write columns 8 and 9.
    EXPECT_EQ(e.Gzdd.at(0)->text(), "餐饮部");
    EXPECT_EQ(e.Gzdd.at(2)->text(), "2022-03-01");
    EXPECT_EQ(e.Gzdd.at(5)->text(), "调入");

    // setText alone is enough: the write-back follows the text change and does not wait for the
    // box to be left. It goes to the last entry, row 2, and row 1 keeps its text.
    e.Gzdd.at(5)->setText("内部调入");
    EXPECT_EQ(e.Gzjl->TextMatrix(2, 6), "内部调入");
    EXPECT_EQ(e.Gzjl->TextMatrix(1, 6), "入职");

    // Focus defaults of the empty boxes: the remembered department and
    // post, today.
    focusIn(e.Gzdd.at(3));
    focusIn(e.Gzdd.at(4));
    EXPECT_EQ(e.Gzjl->TextMatrix(2, 8), "餐饮部");
    EXPECT_EQ(e.Gzjl->TextMatrix(2, 9), "厨师");
    // The box held 2022-03-01 and has to be emptied first, because the default goes into an empty
    // box only.
    e.Gzdd.at(2)->clear();
    focusIn(e.Gzdd.at(2));
    EXPECT_EQ(e.Gzjl->TextMatrix(2, 1), "2024-05-02");
    // A box with text keeps it.
    focusIn(e.Gzdd.at(3));
    EXPECT_EQ(e.Gzdd.at(3)->text(), "餐饮部");

    // An add refreshes the panel with the new entry.
    set("Grszbm", "餐饮部");
    set("Grzw", "厨师");
    set("Grjlsm", "晋升");
    set("Drbm", "餐饮部");
    set("Drzw", "主厨");
    click("AddGzjl");
    ASSERT_EQ(e.Gzjl->Rows(), 4);
    // The panel has moved on to row 3, the entry just added, so further edits in it would go there
    // and no longer to row 2.
    EXPECT_EQ(e.Gzdd.at(4)->text(), "主厨");
    EXPECT_EQ(e.Gzjl->TextMatrix(3, 10), "CLERK");
}

// ---- status changes and transfers ----

TEST_F(EntriesTest, AStatusChangeAndAPartTimeChangeAreRecordedAsWorkHistory)
{
    frmYgEdit& e = *editor;
    e.SetYgxx(kSunBa);
    // The answer is queued before the choice, because the question is asked while activated is
    // being handled.
    sink.answers = {MsgAnswer::Yes};
    chooseStatus("全职聘用");
    EXPECT_EQ(sink.messageTexts(), QStringList{"是否要记录员工：孙八 任职状态从 试用期 变化到 全职聘用?"});
    ASSERT_EQ(e.Gzjl->Rows(), 4);
    EXPECT_EQ(e.Gzjl->TextMatrix(3, 6), "工作状态从 试用期 变化到 全职聘用");
    // The company comes from the parameter Yhdwmc and the witness in column 7 is the logged-in
    // user, both set in SetUp; neither is part of the employee record.
    EXPECT_EQ(e.Gzjl->TextMatrix(3, 2), "示例酒店");
    EXPECT_EQ(e.Gzjl->TextMatrix(3, 7), "张经理");
    EXPECT_EQ(e.Gzdd.at(5)->text(), "工作状态从 试用期 变化到 全职聘用");

    sink.answers = {MsgAnswer::Yes};
    set("JzBm2", "餐饮部");
    // Changing the text asks nothing yet; the question comes when the box is left and compares
    // with the department from the record.
    focusOut(w("JzBm2"));
    EXPECT_EQ(sink.messageTexts().last(), "是否调整员工的兼职岗位：孙八 从 客房部 改为 餐饮部?");
    ASSERT_EQ(e.Gzjl->Rows(), 5);
    // Columns 3 and 4 hold the old department and post, 8 and 9 the new ones. Only the department
    // changed, so 领班 from the record stands on both sides.
    const QStringList row = RowOf(e.Gzjl, 4);
    EXPECT_EQ(row.at(3), "客房部");
    EXPECT_EQ(row.at(4), "领班");
    EXPECT_EQ(row.at(8), "餐饮部");
    EXPECT_EQ(row.at(9), "领班");
    EXPECT_EQ(row.at(6), "兼职岗位调整");
    EXPECT_EQ(e.YgxxTab->currentIndex(), 5);
}

// The record has no 职务, so the transfer lacks a post. The Yes is followed by the same
// required-field check as a manual add, which refuses the row.
TEST_F(EntriesTest, ATransferWithoutAPostIsRefusedAndItsFieldsStayOnTheWorkHistoryTab)
{
    frmYgEdit& e = *editor;
    e.SetYgxx(QStringLiteral("<编号>0053</编号>\r\n<姓名>周九</姓名>\r\n<所在部门>餐饮部</所在部门>"));
    const int rows = e.Gzjl->Rows();
    sink.answers = {MsgAnswer::Yes};
    set("YgBm", "保安部");
    focusOut(e.YgBm);
    EXPECT_EQ(sink.messageTexts(), QStringList{"是否要将员工：周九 从 餐饮部 调往 保安部?"});
    EXPECT_EQ(e.Gzjl->Rows(), rows);
    EXPECT_EQ(balloonTexts(), QStringList{"提示|各项信息不能有空白！"});
    // The work-history tab is brought forward with the departments and the description already
    // filled in, so the user only has to complete what is lacking.
    EXPECT_EQ(e.YgxxTab->currentIndex(), 5);
    EXPECT_EQ(text("Grszbm"), "餐饮部");
    EXPECT_EQ(text("Drbm"), "保安部");
    EXPECT_EQ(text("Grjlsm"), "工作内部调动");
}

// ---- issued materials and deposits ----

const QString kMaterials = QStringLiteral(
    "<编号>0054</编号>\r\n<姓名>吴十</姓名>\r\n<物资领用><01><物资品种>手机领用</物资品种>\r\n<合计金额>2000.00</合计金额>\r\n"
    "<已收保证金>300</已收保证金></01>\r\n<02><物资品种>小灵通领用</物资品种>\r\n<合计金额>24.67</合计金额>\r\n"
    "<已收保证金>50</已收保证金></02>\r\n<03><物资品种>雨伞</物资品种>\r\n<领用状态>领用</领用状态></03></物资领用>");

TEST_F(EntriesTest, DepositsAreTheRowsFiguresReadOnlyAndFollowEveryChange)
{
    frmYgEdit& e = *editor;
    e.SetYgxx(kMaterials);
    // A lambda, so every call reads the boxes afresh instead of comparing an old copy.
    const auto deposits = [&] { return QStringList{e.Ysbzj->text(), e.Ysje->text(), e.YsbzjYe->text()}; };
    // Due is 2000.00 + 24.67 = 2024.67, collected is 300 + 50 = 350.00, and the balance is 2024.67
    // - 350.00 = 1674.67. The third row has neither figure and counts as zero.
    EXPECT_EQ(deposits(), (QStringList{"2024.67", "350.00", "1674.67"}));
    for (QLineEdit* box : {e.Ysbzj, e.Ysje, e.YsbzjYe})
        EXPECT_TRUE(box->isReadOnly());

    set("Lywz", "工作服");
    set("Lyxh", "XL");
    set("Lyzt", "领用");
    set("Lysl", "2");
    set("Lydj", "15");
    // The amount is quantity times price, 2 x 15 = 30.00. It raises the due sum to 2054.67 and the
    // balance to 1704.67, while the collected sum stays.
    click("AddWz");
    ASSERT_EQ(e.WzQd->Rows(), 5);
    EXPECT_EQ(e.WzQd->TextMatrix(4, 5), "30.00");
    EXPECT_EQ(deposits(), (QStringList{"2054.67", "350.00", "1704.67"}));
    ASSERT_EQ(login.log().size(), 1);
    EXPECT_EQ(login.log()[0].content, "增加员工领用物资");
    EXPECT_EQ(login.log()[0].remark, "物资：工作服，型号：XL，数量：2");
    EXPECT_EQ(text("Lywz"), "");

    // A panel write-back of the current row's amount.
    e.Wzpb.at(0)->setText("工作服");
    // The cell takes the text as typed, 40 without decimals, and the sums are formatted on their
    // own: 2054.67 - 30 + 40 = 2064.67.
    e.Wzpb.at(5)->setText("40");
    EXPECT_EQ(e.WzQd->TextMatrix(4, 5), "40");
    EXPECT_EQ(deposits(), (QStringList{"2064.67", "350.00", "1714.67"}));

    const QString back = e.GetYgxx();
    EXPECT_EQ(TopLevelValue(back, "应收保证金"), "2064.67");
    EXPECT_EQ(TopLevelValue(back, "已收保证金"), "350.00");
    EXPECT_EQ(TopLevelValue(back, "应收保证金余额"), "1714.67");

    // A delete of the first row: its collected deposit goes with it.
    select(e.WzQd, 1);
    // Row 1 takes 2000.00 out of the due sum and 300 out of the collected one: 2064.67 becomes
    // 64.67, 350.00 becomes 50.00, and 14.67 is left.
    click("DelWz");
    EXPECT_EQ(deposits(), (QStringList{"64.67", "50.00", "14.67"}));
    EXPECT_EQ(login.log().last().content, "删除员工领用物资");
}

TEST_F(EntriesTest, ASettlementRewritesTheCurrentRowOnlyAndLogsOnlyWhenARowWasRewritten)
{
    frmYgEdit& e = *editor;
    e.SetYgxx(kMaterials);
    // Copies of the neighbouring rows, taken before the change, to prove below that the change
    // touched neither.
    const QStringList first = RowOf(e.WzQd, 1);
    const QStringList third = RowOf(e.WzQd, 3);
    select(e.WzQd, 2);
    // Selecting only moves the current row; the click handler is what loads that row into the
    // entry fields, so it is called by hand.
    e.WzQd_Click();
    EXPECT_EQ(text("Lywz"), "小灵通领用");
    set("Lyxh", "X1");
    set("Lyzt", "归还");
    set("Lyjsje", "20");
    sink.answers = {MsgAnswer::Yes};
    click("ModWz");
    EXPECT_EQ(sink.messageTexts(), QStringList{"要修改该行信息吗?"});
    EXPECT_EQ(e.WzQd->TextMatrix(2, 4), "归还");
    EXPECT_EQ(e.WzQd->TextMatrix(2, 11), "20");
    EXPECT_EQ(e.WzQd->TextMatrix(2, 0), "02");
    EXPECT_EQ(RowOf(e.WzQd, 1), first);
    EXPECT_EQ(RowOf(e.WzQd, 3), third);
    ASSERT_EQ(login.log().size(), 1);
    EXPECT_EQ(login.log()[0].content, "修改员工领用物资结算信息");

    // No data row current: no question, no row, no log record.
    select(e.WzQd, 0);
    set("Lywz", "手机");
    set("Lyxh", "X2");
    // The row is checked before the question: sink.calls stays at the one call from above. The
    // entry fields are emptied all the same.
    click("ModWz");
    EXPECT_EQ(sink.calls.size(), 1);
    EXPECT_EQ(login.log().size(), 1);
    EXPECT_EQ(text("Lywz"), "");
}

TEST_F(EntriesTest, TheMaterialsPanelTakesANameWhenLeftAndPutsBackAMissingFixedRow)
{
    frmYgEdit& e = *editor;
    e.SetYgxx(QStringLiteral("<编号>0055</编号>\r\n<姓名>郑一</姓名>"));
    // A record without materials still gets three rows: the two fixed names and a blank one for a
    // name typed in the panel.
    ASSERT_EQ(Column(e.WzQd, 1), (QStringList{"手机领用", "小灵通领用", ""}));

    QLineEdit* name = e.Wzpb.at(0);
    type(name, "工作服");
    // The name is held back while it is typed, so the grid never shows a half-typed one; leaving
    // the box writes it.
    EXPECT_EQ(Column(e.WzQd, 1), (QStringList{"手机领用", "小灵通领用", ""}));
    focusOut(name);
    EXPECT_EQ(Column(e.WzQd, 1), (QStringList{"手机领用", "小灵通领用", "工作服"}));
    e.Wzpb.at(3)->setText("2");
    e.Wzpb.at(4)->setText("15");
    // Entering the amount box computes it from boxes 3 and 4, 2 x 15 = 30.00. The five cells
    // compared next are columns 5 to 9, with quantity and price at the end.
    focusIn(e.Wzpb.at(5));
    EXPECT_EQ(e.Wzpb.at(5)->text(), "30.00");
    EXPECT_EQ(RowOf(e.WzQd, 3).mid(5, 5), (QStringList{"30.00", "", "", "2", "15"}));
    // Box 7 belongs to the 手机领用 row, so today's date lands in row 1 and not in the row edited just
    // before.
    focusIn(e.Wzpb.at(7));
    EXPECT_EQ(e.WzQd->TextMatrix(1, 3), "2024-05-02");

    // The 小灵通领用 row deleted, a change of box 9 puts it back at 2.
    select(e.WzQd, 2);
    click("DelWz");
    ASSERT_EQ(Column(e.WzQd, 1), (QStringList{"手机领用", "工作服"}));
    e.Wzpb.at(9)->setText("单位配发");
    EXPECT_EQ(Column(e.WzQd, 1), (QStringList{"手机领用", "小灵通领用", "工作服"}));
    // The inserted row has an empty number cell; only its name and the changed box are filled.
    EXPECT_EQ(RowOf(e.WzQd, 2).mid(0, 2), (QStringList{"", "小灵通领用"}));
    EXPECT_EQ(e.WzQd->TextMatrix(2, 6), "单位配发");
    // The rows below keep their own values.
    EXPECT_EQ(e.WzQd->TextMatrix(3, 8), "2");
}

TEST_F(EntriesTest, AFullMaterialsGridRefusesTheAddAndThePanelsInsertion)
{
    frmYgEdit& e = *editor;
    QString rows;
    // The width of 2 is a minimum: the tags run from 01 to 99 and then 100. No row bears a fixed
    // name, which matters for the panel step below.
    for (int i = 1; i <= 100; ++i)
        rows += QStringLiteral("<%1><物资品种>笔%1</物资品种></%1>").arg(i, 2, 10, QLatin1Char('0'));
    e.SetYgxx(QStringLiteral("<编号>0056</编号><物资领用>%1</物资领用>").arg(rows));
    ASSERT_EQ(e.WzQd->Rows(), 101);
    set("Lywz", "工作服");
    set("Lyxh", "XL");
    set("Lyzt", "领用");
    // All the required fields are filled, so the limit of 100 is the reason for the refusal. Box 9
    // then needs a 小灵通领用 row, finds none and would have to insert one, which meets the same limit.
    click("AddWz");
    e.Wzpb.at(9)->setText("x");
    EXPECT_EQ(e.WzQd->Rows(), 101);
    EXPECT_EQ(balloonTexts(), (QStringList{"提示|物资领用最多100条记录！", "提示|物资领用最多100条记录！"}));
    EXPECT_TRUE(login.log().isEmpty());
}

// ---- welfare ----

TEST_F(EntriesTest, TheWelfarePanelWritesIntoItsOwnKindsRowOnly)
{
    frmYgEdit& e = *editor;
    e.SetYgxx(QStringLiteral("<编号>0057</编号>\r\n<姓名>王二</姓名>\r\n<福利待遇><01><福利种类>养老保险</福利种类>\r\n"
                             "<工资基数>3000</工资基数>\r\n<单位负担>600.00</单位负担>\r\n<合计金额>841.00</合计金额></01>"
                             "</福利待遇>"));
    // The fill shows the stored figures without computing them again.
    EXPECT_EQ(e.Fldy.at(3)->text(), "841.00");
    // The stored total is off on purpose: 20% and 8% of 3000 give 840.00, so a recomputation
    // during the fill would show up here.
    EXPECT_EQ(e.Flqd->TextMatrix(1, 9), "841.00");

    select(e.Flqd, 1);
    click("DelFl");
    ASSERT_EQ(Column(e.Flqd, 1), (QStringList{"失业保险", "医疗保险"}));
    const QStringList unemployment = RowOf(e.Flqd, 1);
    const QStringList medical = RowOf(e.Flqd, 2);
    // The 养老保险 row is gone, so the change puts it back in first place. From 4000 come 800.00,
    // 320.00 and 1120.00; the two rate columns stay empty, as the panel does not write its rates
    // there.
    e.Fldy.at(0)->setText("4000");
    ASSERT_EQ(Column(e.Flqd, 1), (QStringList{"养老保险", "失业保险", "医疗保险"}));
    EXPECT_EQ(RowOf(e.Flqd, 1).mid(4, 6), (QStringList{"4000", "", "", "800.00", "320.00", "1120.00"}));
    EXPECT_EQ(RowOf(e.Flqd, 2), unemployment);
    EXPECT_EQ(RowOf(e.Flqd, 3), medical);

    // Fixed rates; the total box entered takes the sum of the two shares.
    e.Fldy.at(6)->setText("333.33");
    // 2% of 333.33 is 6.6666, shown as 6.67, and 1% is 3.3333, shown as 3.33; the total is 10.00.
    EXPECT_EQ((QStringList{e.Fldy.at(7)->text(), e.Fldy.at(8)->text(), e.Fldy.at(9)->text()}),
              (QStringList{"6.67", "3.33", "10.00"}));
    e.Fldy.at(0)->setText("333.33");
    // Two ways to the total differ by a cent. From the base it is 28% of 333.33 = 93.3324, so
    // 93.33; entering the box adds the rounded shares instead, 66.67 + 26.67 = 93.34.
    EXPECT_EQ(e.Fldy.at(3)->text(), "93.33");
    focusIn(e.Fldy.at(3));
    EXPECT_EQ(e.Fldy.at(3)->text(), "93.34");
    EXPECT_EQ(e.Flqd->TextMatrix(1, 9), "93.34");
    e.Fldy.at(13)->setText("200");
    e.Fldy.at(14)->setText("60");
    // Here the shares are typed and the base is empty; the total follows them, 200 + 60 = 260.00,
    // while the share cells keep the text as typed.
    EXPECT_EQ(e.Fldy.at(15)->text(), "260.00");
    EXPECT_EQ(RowOf(e.Flqd, 3).mid(7, 3), (QStringList{"200", "60", "260.00"}));

    // 经办人 from the clerk, 办理日期 today, each into its own kind's row.
    focusIn(e.Fldy.at(10));
    EXPECT_EQ(e.Fldy.at(10)->text(), "CLERK");
    // Box 10 belongs to 失业保险 in row 2 and box 17 to 医疗保险 in row 3, so neither default goes to a
    // row that happens to be current.
    EXPECT_EQ(e.Flqd->TextMatrix(2, 10), "CLERK");
    focusIn(e.Fldy.at(17));
    EXPECT_EQ(e.Flqd->TextMatrix(3, 3), "2024-05-02");
}

TEST_F(EntriesTest, WelfareAmountBoxesTakeExpressionsAndRefuseToBeLeftWithAnInvalidOne)
{
    frmYgEdit& e = *editor;
    e.SetYgxx(QStringLiteral("<编号>0058</编号>\r\n<姓名>李三</姓名>"));
    struct Case {
        int box;
        QString typed;
        QString shown;
    };
    // An empty amount becomes 0.00 and full-width digits are read as ordinary ones. Box 4 is not
    // an amount box, so its text passes unchanged.
    const Case cases[] = {{13, "120*2", "240.00"}, {15, "100+50", "150.00"}, {1, "", "0.00"},
                          {0, "3000", "3000.00"},  {4, "李", "李"},          {12, "１２００", "1200.00"}};
    // Each case is checked as soon as its box is left, because a later change of a base, such as
    // box 0, computes the shares beside it again.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.box);
        e.Fldy.at(c.box)->setText(c.typed);
        focusOut(e.Fldy.at(c.box));
        EXPECT_EQ(e.Fldy.at(c.box)->text(), c.shown);
    }
    EXPECT_TRUE(sink.calls.isEmpty());

    e.Fldy.at(13)->setText("2*");
    focusOut(e.Fldy.at(13));
    ASSERT_EQ(sink.calls.size(), 1);
    EXPECT_EQ(sink.calls[0].title, "请更正");
    EXPECT_TRUE(sink.calls[0].text.startsWith("表达式错误：")) << sink.calls[0].text.toStdString();
    // The faulty text stays in the box for correction and is not replaced by a number.
    EXPECT_EQ(e.Fldy.at(13)->text(), "2*");

    // Closing with Yes meanwhile keeps the editor open.
    e.show();
    // Cleared so that the two calls counted below belong to the close: first its own question,
    // answered Yes, then the complaint about the amount, which stops the close.
    sink.calls.clear();
    sink.answers = {MsgAnswer::Yes};
    e.close();
    EXPECT_TRUE(e.isVisible());
    ASSERT_EQ(sink.calls.size(), 2);
    EXPECT_EQ(sink.calls[1].title, "请更正");
    // Corrected, the close goes through.
    e.Fldy.at(13)->setText("2*3");
    sink.answers = {MsgAnswer::Yes};
    e.close();
    EXPECT_FALSE(e.isVisible());
}

TEST_F(EntriesTest, AnInvalidWelfareAmountKeepsTheFocus)
{
    frmYgEdit& e = *editor;
    e.show();
    // Qt gives keyboard focus only inside the active window. Some platforms grant none, hence the
    // skip below instead of a failure.
    QApplication::setActiveWindow(&e);
    e.Fldy.at(13)->setFocus(Qt::OtherFocusReason);
    QCoreApplication::processEvents();
    if (!e.Fldy.at(13)->hasFocus())
        GTEST_SKIP() << "no input focus on this platform";
    e.Fldy.at(13)->setText("2*");
    e.Fldy.at(14)->setFocus(Qt::TabFocusReason);
    QCoreApplication::processEvents();
    // One message only: giving the focus back to box 13 must not set off a second complaint.
    EXPECT_EQ(sink.calls.size(), 1);
    EXPECT_TRUE(e.Fldy.at(13)->hasFocus());
}

TEST_F(EntriesTest, TheWelfareEntryFrameRecomputesOnEveryOperandAndAddsByKind)
{
    frmYgEdit& e = *editor;
    e.SetYgxx(QStringLiteral("<编号>0059</编号>\r\n<姓名>刘四</姓名>"));
    set("Fljs", "3000");
    set("Fldw", "20");
    set("Flgr", "8");
    // 20% of 3000 is 600.00 and 8% is 240.00, together 840.00. Unlike the panel, this frame takes
    // its rates from the fields, and a new base alone is enough to compute all three again.
    EXPECT_EQ((QStringList{text("FldwJe"), text("FlgrJe"), text("Flhj")}), (QStringList{"600.00", "240.00", "840.00"}));
    set("Fljs", "4000");
    EXPECT_EQ((QStringList{text("FldwJe"), text("FlgrJe"), text("Flhj")}),
              (QStringList{"800.00", "320.00", "1120.00"}));

    set("Flzl", "住房公积金");
    click("AddFl");
    EXPECT_EQ(balloonTexts(), QStringList{"提示|主要信息（福利种类，办理状态）不能有空白！"});
    // The caption row and the three fixed insurance kinds; the refused add left no row behind.
    EXPECT_EQ(e.Flqd->Rows(), 4);
    set("Flzt", "已办理");
    click("AddFl");
    ASSERT_EQ(e.Flqd->Rows(), 5);
    // Base and rates are stored as typed, the computed amounts with two decimals. 经办人 stays empty,
    // since the entry sets only the clerk in the last column.
    EXPECT_EQ(RowOf(e.Flqd, 4), (QStringList{"04", "住房公积金", "已办理", "2024-05-02", "4000", "20", "8", "800.00",
                                              "320.00", "1120.00", "", "CLERK"}));
    EXPECT_EQ(text("Flzl"), "");
    EXPECT_EQ(text("Flzt"), "");
}

// ---- résumé and family ----

TEST_F(EntriesTest, TypingIntoTheResumeGrid)
{
    frmYgEdit& e = *editor;
    e.SetYgxx(QStringLiteral("<编号>0060</编号>\r\n<姓名>陈五</姓名>\r\n<个人简历>"
                             "<01><经历开始>1990.09</经历开始></01><02><经历开始>1994.09</经历开始></02>"
                             "<03><经历开始>1998.09</经历开始></03><04><经历开始>2002.09</经历开始></04>"
                             "</个人简历>"));
    FlexGrid* g = e.Grjl;
    // The caption, four entries and one empty row at the end for new input.
    ASSERT_EQ(g->Rows(), 6);
    // An input-method commit lands whole.
    g->SetRow(1);
    g->SetCol(3);
    QInputMethodEvent commit;
    commit.setCommitString(QStringLiteral("北京大学"));
    QCoreApplication::sendEvent(g, &commit);
    EXPECT_EQ(g->TextMatrix(1, 3), "北京大学");
    // Copy from one cell, paste into another.
    key(g, Qt::Key_C, Qt::ControlModifier, QString(QChar(3)));
    EXPECT_EQ(QGuiApplication::clipboard()->text(), "北京大学");
    g->SetCol(4);
    // The key press carries control character 22 as its text, as a real Ctrl+V does. The exact
    // comparison shows that it does not end up in the cell.
    key(g, Qt::Key_V, Qt::ControlModifier, QString(QChar(22)));
    EXPECT_EQ(g->TextMatrix(1, 4), "北京大学");
    key(g, Qt::Key_Backspace);
    EXPECT_EQ(g->TextMatrix(1, 4), "北京大");
    // Backspace on an empty cell changes nothing.
    g->SetCol(5);
    key(g, Qt::Key_Backspace);
    EXPECT_EQ(RowOf(g, 1).at(5), "");
    EXPECT_EQ((QList<int>{g->Row(), g->Col()}), (QList<int>{1, 5}));
    // Tab moves on like Enter; the column 0 is never current.
    key(g, Qt::Key_Tab);
    EXPECT_EQ(g->Col(), 6);
    g->SetCol(0);
    EXPECT_EQ(g->Col(), 1);
    // A cell left loses its spaces at both ends.
    g->SetCol(6);
    type(g, "  abc  ");
    // Moving the column is what leaves the cell and triggers the trimming.
    g->SetCol(7);
    EXPECT_EQ(g->TextMatrix(1, 6), "abc");

    // Enter past the last column of the last row: the filled row 5 gets a
    // row 06; an empty one sends the cursor back to its column 1.
    g->SetRow(5);
    g->SetCol(1);
    type(g, "2006.09");
    g->SetCol(7);
    // Column 7 is the last one. Row 5 now has its 经历开始, so Enter there appends a row and goes to
    // its column 1.
    key(g, Qt::Key_Return);
    EXPECT_EQ(g->Rows(), 7);
    EXPECT_EQ(g->TextMatrix(6, 0), "06");
    EXPECT_EQ((QList<int>{g->Row(), g->Col()}), (QList<int>{6, 1}));
    g->SetCol(7);
    key(g, Qt::Key_Return);
    EXPECT_EQ(g->Rows(), 7);
    EXPECT_EQ((QList<int>{g->Row(), g->Col()}), (QList<int>{6, 1}));
    // A character typed into another column of the empty row lands there,
    // then the cursor goes to its column 1.
    g->SetCol(3);
    type(g, "x");
    EXPECT_EQ(g->TextMatrix(6, 3), "x");
    // The cursor moves only after the character is stored, so x is kept in column 3 although
    // typing goes on in column 1.
    EXPECT_EQ(g->Col(), 1);

    // Esc in column 1 of row 2: the record keeps the rows with a column 1.
    g->SetRow(2);
    g->SetCol(1);
    // Esc empties the cell and leaves the cursor on it. The export then skips row 2 and numbers on
    // without a gap, so 1998.09 from row 3 becomes 02. Row 6 has only its x in column 3 and is
    // skipped too, hence no 05.
    key(g, Qt::Key_Escape);
    EXPECT_EQ((QList<int>{g->Row(), g->Col()}), (QList<int>{2, 1}));
    const QString resume = TopLevelValue(e.GetYgxx(), "个人简历");
    // (The record keeps the column 经历开始 under the tag 经历开始时间.)
    EXPECT_TRUE(resume.startsWith("<01><经历开始时间>1990.09</经历开始时间>")) << resume.toStdString();
    EXPECT_TRUE(resume.contains("<02><经历开始时间>1998.09</经历开始时间></02>")) << resume.toStdString();
    EXPECT_TRUE(resume.contains("<03><经历开始时间>2002.09</经历开始时间></03>")) << resume.toStdString();
    EXPECT_TRUE(resume.contains("<04><经历开始时间>2006.09</经历开始时间></04>")) << resume.toStdString();
    EXPECT_FALSE(resume.contains("<05>"));
    EXPECT_FALSE(resume.contains("1994.09"));
}

TEST_F(EntriesTest, TheFamilyGridTypesTheSameWayAndTypedTextIsSanitised)
{
    frmYgEdit& e = *editor;
    e.SetYgxx(QStringLiteral("<编号>0061</编号>\r\n<姓名>杨六</姓名>"));
    FlexGrid* g = e.Jtqk;
    ASSERT_EQ(g->Rows(), 2);
    g->SetRow(1);
    g->SetCol(1);
    type(g, "母亲");
    // Enter moves from column 1 to column 2, where the next text is typed.
    key(g, Qt::Key_Return);
    type(g, "<王>");
    EXPECT_EQ((QList<int>{g->Row(), g->Col()}), (QList<int>{1, 2}));
    const QString family = TopLevelValue(e.GetYgxx(), "家庭情况");
    // The angle brackets are stored as full-width ones, so typed text cannot be taken for a tag of
    // the record. Columns left empty produce no tag.
    EXPECT_EQ(family, "<01><关系>母亲</关系>\r\n<亲属姓名>＜王＞</亲属姓名></01>");
}
