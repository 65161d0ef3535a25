// The personnel table editor over the in-memory store: its sheet, frame and
// grids, loading and building the record both editors share, the enabling
// rules, the close handshake with the staff list, the identity fields, the
// shifts with their buffer that outlives the window, and the camera capture
// removed at the unload.
#include "tests/client/personnel/ui/PersonnelTestSupport.h"

#include "client/core/ClockService.h"
#include "client/personnel/ui/EmployeeEditorFactory.h"
#include "client/personnel/ui/FrmYgxx.h"
#include "client/personnel/ui/SubTableRowEditor.h"
#include "client/personnel/ui/frmYgEdit.h"
#include "client/widgets/FlexGrid.h"
#include "client/widgets/ImageButton.h"
#include "shared/protocol/ProtocolWords.h"
#include "shared/text/TextUtil.h"
#include "tests/support/KeyboardInput.h"

#include <QApplication>
#include <QBuffer>
#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QDateEdit>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QScrollBar>
#include <QTabWidget>
#include <QTimer>

// Exercises the table editor through its handlers and named controls, over a fake store with two
// departments of one employee each and a third known by name only. A typical test calls open() for
// a fresh window, loads a record with SetYgxx or marks a new entry with a tag of one space, acts
// on it, and compares the grids or the record that GetYgxx builds. Answers to questions, inputs
// and file choices are queued in the sink before the action that asks for them. The clock, the
// shift buffer, the input mode and the editor registration are global and must be put back.
inline void PrintTo(const QString& text, std::ostream* os)
{
    *os << '"' << text.toStdString() << '"';
}

using namespace hostra;
using namespace hostra::test;
namespace cmd = tavo::protocol::cmd;
using tavo::ui::MsgAnswer;
using tavo::ui::MsgButtons;

namespace {

// Row 0 gives the column captions; data rows start at 1, with the row number in column 0.
QStringList RowOf(const FlexGrid* g, int row)
{
    QStringList cells;
    for (int c = 0; c < g->Cols(); ++c)
        cells << g->TextMatrix(row, c);
    return cells;
}

// Only the top level counts: 应收保证金 and 已收保证金 also occur inside the rows of 物资领用, and a plain text
// search could return a row's amount in place of the total.
QString Sub(const QString& record, const QString& tag)
{
    return TopLevelValue(record, tag);
}

class frmYgEditTest : public PersonnelTest {
protected:
    void SetUp() override
    {
        PersonnelTest::SetUp();
        if (HasFatalFailure())
            return;
        SetClock(&clock);
        // Keeps the wait for a picture short, since the capture tests really go through it.
        cam.setTakePhotoWaitMs(10);
        // The copied shifts live outside the window, so without this reset a paste could see what
        // an earlier test had copied.
        TableEditorValues() = TableEditorKeep();
        // These numbers matter to the tests: 0415 is the highest, so a new entry is offered 416,
        // and 0031 serves as the number already taken.
        department("餐饮部", {{"0031", "王五", "餐饮部"}});
        department("保安部", {{"0415", "赵六", "保安部"}});
        // A department only the summary database lists.
        store.putItem(kSummary, QStringLiteral("客房部"), {});
    }
    void TearDown() override
    {
        // The window is destroyed before the clock it may read is withdrawn.
        editor.reset();
        SetClock(nullptr);
        TableEditorValues() = TableEditorKeep();
        PersonnelTest::TearDown();
    }
    // The new window is built before the old one is destroyed by the assignment. References from
    // an earlier call dangle afterwards, so a loop must take a fresh one in each round.
    frmYgEdit& open()
    {
        editor = std::make_unique<frmYgEdit>(store);
        editor->SetLuru(QStringLiteral("CLERK"));
        return *editor;
    }
    // Looks in the window that open() made last, so open() must have been called first.
    QWidget* w(const char* name) const { return editor->control(QString::fromLatin1(name)); }
    QString text(const char* name) const { return SubTableRowEditor::FieldText(w(name)); }
    // Goes through the row editor's helper, so a test can fill line edits, combo boxes and date
    // boxes with the same call.
    void set(const char* name, const QString& value) { SubTableRowEditor::SetFieldText(w(name), value); }

    FixedClock clock{QDateTime(QDate(2024, 5, 2), QTime(9, 0, 0))};
    std::unique_ptr<frmYgEdit> editor;
};

QStringList Items(const QComboBox* box)
{
    QStringList items;
    for (int i = 0; i < box->count(); ++i)
        items << box->itemText(i);
    return items;
}

}  // namespace

TEST_F(frmYgEditTest, TheSheetTheFrameAndTheGrids)
{
    frmYgEdit& e = open();
    EXPECT_EQ(e.windowTitle(), "员工个人信息表");
    struct Expected {
        FlexGrid* grid;
        int columns;
        QStringList some;
    };
    const Expected expected[] = {
        {e.Gzjl, 11, {"序号", "工作开始", "录入员"}},
        {e.Grjl, 8, {"序号", "经历开始", "经历结束", "相关单位"}},
        {e.Pxjl, 10, {"序号", "培训时间", "录入员"}},
        {e.Kqsd, 9, {"序号", "班次名称", "星期设定"}},
        {e.Jcjl, 8, {"序号", "获得时间", "录入员"}},
        {e.Jtqk, 7, {"序号", "关系", "录入员"}},
        {e.Flqd, 12, {"序号", "福利种类", "录入员"}},
        {e.WzQd, 14, {"序号", "物资品种", "合计金额", "领用说明", "录入员"}},
    };
    for (const Expected& x : expected) {
        SCOPED_TRACE(x.grid->objectName().toStdString());
        EXPECT_EQ(x.grid->Cols(), x.columns);
        // Before a record is loaded a grid holds its header only; the default rows come with the
        // load.
        EXPECT_EQ(x.grid->Rows(), 1);
        const QStringList header = RowOf(x.grid, 0);
        for (const QString& caption : x.some)
            EXPECT_TRUE(header.contains(caption)) << caption.toStdString();
    }
    EXPECT_EQ(RowOf(e.Grjl, 0).mid(0, 3), (QStringList{"序号", "经历开始", "经历结束"}));
    // The grid has no column for this value, yet a stored one must survive a save, as the next
    // test checks.
    EXPECT_FALSE(RowOf(e.WzQd, 0).contains("应收保证金"));
    // The departments are the summary database's items.
    for (QComboBox* box : {e.YgBm, e.JzBm1, e.JzBm2})
        EXPECT_EQ(Items(box), (QStringList{"餐饮部", "保安部", "客房部"}));

    // The sheet scrolls by eight pixels a step.
    EXPECT_GT(e.picWlzw->height(), e.ParWlzw_Wlzw->height());
    // The range is the hidden part of the sheet divided by the step of 8 and rounded. At value 10
    // the sheet therefore stands at y = -80.
    EXPECT_EQ(e.Wlzw_Vsl->maximum(), qRound((e.picWlzw->height() - e.ParWlzw_Wlzw->height()) / 8.0));
    e.Wlzw_Vsl->setValue(10);
    EXPECT_EQ(e.picWlzw->y(), -80);

    // The frame starts hidden; the captions open it at their tabs.
    EXPECT_TRUE(e.QtxxFrm->isHidden());
    EXPECT_EQ(e.YgxxTab->count(), 7);
    e.DdqkCmd_Click();
    EXPECT_FALSE(e.QtxxFrm->isHidden());
    EXPECT_EQ(e.YgxxTab->currentIndex(), 5);
    EXPECT_EQ(e.YgxxTab->tabText(5), "工作经历");
    e.Hide_cmd_Click();
    EXPECT_TRUE(e.QtxxFrm->isHidden());
    e.LdbzCmd_Click();
    EXPECT_EQ(e.YgxxTab->tabText(e.YgxxTab->currentIndex()), "劳动保障");
    // One year after the fixed clock's 2024-05-02, so the expected date moves with the fixture's
    // clock.
    EXPECT_EQ(qobject_cast<QDateEdit*>(w("Htjz"))->date(), QDate(2025, 5, 2));
}

TEST_F(frmYgEditTest, ACardWrittenRecordLoadsAndIsWrittenBackWithTheCardsTagsAndDeposits)
{
    frmYgEdit& e = open();
    // The stored totals 800 and 150 disagree with the material rows on purpose, and the name has
    // blanks around it. The load has to trim the name and work the totals out anew.
    const QString record = QStringLiteral(
        "<编号>0044</编号>\r\n<姓名> 钱七 </姓名>\r\n<状态>全职聘用</状态>\r\n<应收保证金>800</应收保证金>\r\n"
        "<已收保证金>150</已收保证金>\r\n<个人简历><01><经历开始时间>2001-09-01</经历开始时间>\r\n"
        "<经历结束时间>2004-07-01</经历结束时间>\r\n<相关单位>某中学</相关单位></01></个人简历>\r\n"
        "<物资领用><01><物资品种>手机</物资品种>\r\n<合计金额>2000.00</合计金额>\r\n<应收保证金>500</应收保证金>\r\n"
        "<已收保证金>300</已收保证金></01>\r\n<02><物资品种>工作服</物资品种>\r\n<合计金额>24.67</合计金额>\r\n"
        "<已收保证金>50</已收保证金></02></物资领用>");
    e.SetYgxx(record);
    EXPECT_EQ(e.YgXm->text(), "钱七");
    EXPECT_EQ(e.Zt->currentText(), "全职聘用");
    EXPECT_EQ(RowOf(e.Grjl, 1).mid(0, 4), (QStringList{"01", "2001-09-01", "2004-07-01", "某中学"}));
    // After the stored rows the grid offers an empty one that already has its number.
    EXPECT_EQ(RowOf(e.Grjl, 2), (QStringList{"02", "", "", "", "", "", "", ""}));
    EXPECT_EQ(e.WzQd->Rows(), 4);  // the two rows and the empty default row 03
    // Summed over the rows: 2000.00 + 24.67 = 2024.67 due, 300 + 50 = 350.00 received, and the
    // difference 1674.67 as balance. The due total comes from 合计金额, not from the rows' 应收保证金.
    EXPECT_EQ((QStringList{e.Ysbzj->text(), e.Ysje->text(), e.YsbzjYe->text()}),
              (QStringList{"2024.67", "350.00", "1674.67"}));
    EXPECT_TRUE(e.Ysbzj->isReadOnly());

    const QString back = e.GetYgxx();
    EXPECT_EQ(Sub(back, "姓名"), "钱七");
    const QString resume = Sub(back, "个人简历");
    // The caption 经历开始 is shorter than the stored tag 经历开始时间. Writing the caption as the tag would
    // make the value unreadable for the other editor.
    EXPECT_TRUE(resume.contains("<经历开始时间>2001-09-01</经历开始时间>")) << resume.toStdString();
    EXPECT_FALSE(resume.contains("<经历开始>"));
    const QString materials = Sub(back, "物资领用");
    // The 500 has no column in the grid, so the editor has to carry it from the load to the save.
    EXPECT_TRUE(materials.contains("<应收保证金>500</应收保证金>\r\n<已收保证金>300</已收保证金>"));
    // Row 03 was only the empty default row, and a row with nothing but its number is not written.
    EXPECT_FALSE(materials.contains("<03>"));
    EXPECT_EQ(Sub(back, "应收保证金"), "2024.67");
    EXPECT_EQ(Sub(back, "已收保证金"), "350.00");
    EXPECT_EQ(Sub(back, "应收保证金余额"), "1674.67");
}

TEST_F(frmYgEditTest, AStoredFullWidthDepositCountsAsItsDigits)
{
    frmYgEdit& e = open();
    // The received amount is typed in full-width digits; it must count as 1200, leaving 1500.00 -
    // 1200.00 = 300.00, and the total is written back in ordinary digits.
    e.SetYgxx(QStringLiteral("<编号>0045</编号>\r\n<物资领用><01><物资品种>手机</物资品种>\r\n"
                             "<合计金额>1500.00</合计金额>\r\n<已收保证金>１２００</已收保证金></01></物资领用>"));
    EXPECT_EQ((QStringList{e.Ysbzj->text(), e.Ysje->text(), e.YsbzjYe->text()}),
              (QStringList{"1500.00", "1200.00", "300.00"}));
    const QString back = e.GetYgxx();
    EXPECT_EQ(Sub(back, "已收保证金"), "1200.00");
    EXPECT_EQ(Sub(back, "应收保证金余额"), "300.00");
}

TEST_F(frmYgEditTest, ARecordWithoutSubTablesShowsAndWritesTheDefaultRows)
{
    frmYgEdit& e = open();
    e.SetYgxx(QStringLiteral("<编号>0050</编号>\r\n<姓名>孙九</姓名>"));
    EXPECT_EQ(RowOf(e.Gzjl, 1).first(), "01");
    // The header and one blank row. The materials below have two preset names and a blank row,
    // which makes four, while the shifts get no default row at all.
    EXPECT_EQ(e.Gzjl->Rows(), 2);
    EXPECT_EQ(e.Flqd->TextMatrix(3, 1), "医疗保险");
    EXPECT_EQ(e.WzQd->Rows(), 4);
    EXPECT_EQ(e.Kqsd->Rows(), 1);
    EXPECT_EQ(e.Jtqk->Rows(), 2);
    EXPECT_EQ(e.YgGh->text(), "0050");

    const QString back = e.GetYgxx();
    // Preset rows are written even when untouched, because they hold a name. The blank default
    // rows hold nothing, so their tables come back empty in the loop below.
    EXPECT_EQ(Sub(back, "福利待遇"),
              "<01><福利种类>养老保险</福利种类></01>\r\n<02><福利种类>失业保险</福利种类></02>\r\n"
              "<03><福利种类>医疗保险</福利种类></03>");
    EXPECT_EQ(Sub(back, "物资领用"),
              "<01><物资品种>手机领用</物资品种></01>\r\n<02><物资品种>小灵通领用</物资品种></02>");
    for (const char* table : {"考勤时段", "工作经历", "个人简历", "培训简历", "奖惩纪录", "家庭情况"})
        EXPECT_EQ(Sub(back, QString::fromUtf8(table)), "") << table;
}

// A record without 工号 shows its 编号 there, the editor's copy, which
// follows the number the clerk types until he types a 工号 of his own; a
// stored 工号 stays as stored.
TEST_F(frmYgEditTest, TheWorkNumberCopiedAtTheLoadFollowsTheNumberTyped)
{
    frmYgEdit& e = open();
    // Key events need an active window with the focus, so the window is shown before anything is
    // typed.
    ASSERT_TRUE(ShowActive(&e));
    // Replaces the text the way a clerk would, selecting it all and typing over it, because the
    // rule under test depends on typed input. A failed ASSERT leaves the lambda only.
    const auto retype = [&](QLineEdit* box, const QString& text) {
        ASSERT_TRUE(FocusOn(box));
        WindowKey(Qt::Key_A, QString(), Qt::ControlModifier, &e);
        WindowType(text, &e);
    };
    e.SetYgxx(QStringLiteral("<编号>0050</编号>\r\n<姓名>孙九</姓名>"));
    ASSERT_EQ(e.YgGh->text(), "0050");
    retype(e.YgBh, QStringLiteral("0051"));
    EXPECT_EQ(e.YgGh->text(), "0051");
    EXPECT_EQ(Sub(e.GetYgxx(), "工号"), "0051");
    // A 工号 typed by hand ends the link, so the next change of 编号 must leave G1 alone.
    retype(e.YgGh, QStringLiteral("G1"));
    retype(e.YgBh, QStringLiteral("0052"));
    EXPECT_EQ(e.YgGh->text(), "G1");

    // Here the stored 工号 merely equals the 编号. It is still a stored value, so equal texts must not
    // be taken for the editor's own copy.
    e.SetYgxx(QStringLiteral("<编号>0060</编号>\r\n<工号>0060</工号>"));
    retype(e.YgBh, QStringLiteral("0061"));
    EXPECT_EQ(e.YgGh->text(), "0060");
}

TEST_F(frmYgEditTest, StoredRowsAfterAMissingNumberSurviveTheLoadAndTheSave)
{
    struct Case {
        const char* table;
        QString stored;
        // A pointer to member lets a case name its grid before any window exists; it is applied to
        // the new window in each round.
        FlexGrid* frmYgEdit::*grid;
        QStringList firstColumn;  // the grid's rows, column 1
        QString written;
    };
    // A stored row numbered within the default rows takes its own place: welfare row 02 lands
    // between the presets 01 and 03. Work row 02 is shown below a blank 01, and since blanks are
    // not written it is saved as 01. The shift 04 is not shown but is saved as 03, so that 02 is
    // still missing and it stays behind a gap.
    const Case cases[] = {
        {"福利待遇", "<02>" + kWelfareRow02 + "</02>", &frmYgEdit::Flqd, {"养老保险", "失业保险", "医疗保险"},
         "<01><福利种类>养老保险</福利种类></01>\r\n<02>" + kWelfareRow02 +
             "</02>\r\n<03><福利种类>医疗保险</福利种类></03>"},
        {"工作经历", "<02>" + kWorkRow02 + "</02>", &frmYgEdit::Gzjl, {"", "2001-01-01"}, "<01>" + kWorkRow02 + "</01>"},
        {"物资领用", "<03>" + kMaterialRow03 + "</03>", &frmYgEdit::WzQd, {"手机领用", "小灵通领用", "工作服"},
         "<01><物资品种>手机领用</物资品种></01>\r\n<02><物资品种>小灵通领用</物资品种></02>\r\n<03>" +
             kMaterialRow03 + "</03>"},
        // Past the default rows a gap ends what is shown; the rest is kept
        // (the shifts past a missing number, as attendance ends them there).
        {"考勤时段", "<01><班次名称>早班</班次名称></01>\r\n<04><班次名称>夜班</班次名称></04>", &frmYgEdit::Kqsd,
         {"早班"}, "<01><班次名称>早班</班次名称></01>\r\n<03><班次名称>夜班</班次名称></03>"},
    };
    for (const Case& c : cases) {
        const QString table = QString::fromUtf8(c.table);
        SCOPED_TRACE(c.table);
        frmYgEdit& e = open();
        e.SetYgxx(QStringLiteral("<编号>0060</编号>\r\n<%1>%2</%1>").arg(table, c.stored));
        const FlexGrid* g = e.*c.grid;
        QStringList firstColumn;
        // Starts at 1 to leave out the header row.
        for (int r = 1; r < g->Rows(); ++r)
            firstColumn << g->TextMatrix(r, 1);
        EXPECT_EQ(firstColumn, c.firstColumn);
        EXPECT_EQ(Sub(e.GetYgxx(), table), c.written);
    }
}

// The post category takes the place of the design posts, also when a post
// is named like one of the protocol's marks.
TEST_F(frmYgEditTest, PostsNamedErrorOrSuccessFillThePostBoxes)
{
    // The posts are read while the window is being built, so the category has to be stored before
    // open().
    category("岗位定义", {"ERROR", "SUCCESS主管"});
    open();
    for (const char* name : {"YgZw", "Grzw"})
        EXPECT_EQ(Items(qobject_cast<QComboBox*>(w(name))), QStringList({"ERROR", "SUCCESS主管"})) << name;
}

TEST_F(frmYgEditTest, ANewEmployeeHoldsOnlyWhatTheOperatorFilledIn)
{
    // With the design posts, and with the category's posts in their place.
    for (const bool postCategory : {false, true}) {
        SCOPED_TRACE(postCategory);
        if (postCategory)
            category("岗位定义", {"经理", "领班"});
        frmYgEdit& e = open();
        // A tag of one space marks a new entry, as opposed to a stored record being edited.
        e.SetTag(" ");
        EXPECT_EQ(text("YgZw"), "");
        EXPECT_EQ(text("Grzw"), "");
        EXPECT_EQ(text("Cobzc"), "工程师") << "the work-history entry keeps its design text";
        // The worked example's fields.
        set("YgBh", "0007");
        set("YgXm", "示例");
        set("Zt", "全职聘用");
        set("Cjgz", "2005-03-01");
        set("Zzmm", "团员");
        set("Dtsj", "2001-05-04");
        set("YgXb", "男");
        // The whole record is compared, so a date the operator did not set or a preset row that
        // slipped in would fail here. Tags follow the editor's own order, not that of the calls
        // above: 性别 is set last but comes before 入党团时间. The 工号 is the 编号 again, and the three
        // totals are written even at 0.00.
        EXPECT_EQ(e.GetYgxx(), "<编号>0007</编号>\r\n<工号>0007</工号>\r\n<姓名>示例</姓名>\r\n<状态>全职聘用</状态>\r\n"
                               "<参加工作>2005-03-01</参加工作>\r\n<政治面貌>团员</政治面貌>\r\n<性别>男</性别>\r\n"
                               "<入党团时间>2001-05-04</入党团时间>\r\n<应收保证金余额>0.00</应收保证金余额>\r\n"
                               "<应收保证金>0.00</应收保证金>\r\n<已收保证金>0.00</已收保证金>");
    }
}

TEST_F(frmYgEditTest, TheTimerEnablesTheDatesByTheirConditions)
{
    frmYgEdit& e = open();
    set("Hth", "HT-7");
    set("Htzy", "");
    set("Fyqk", "复原");
    set("Zzmm", "预备党员");
    // The handler is called directly so that the test need not wait for the 500 ms interval.
    e.Timer1_Timer();
    EXPECT_TRUE(e.Htsx->isEnabled());
    EXPECT_TRUE(e.Htjz->isEnabled());
    EXPECT_TRUE(w("Fzsj")->isEnabled());
    EXPECT_TRUE(w("Dtsj")->isEnabled());
    set("Hth", "");
    set("Htzy", "摘要");
    set("Fyqk", "无");
    set("Zzmm", "群众");
    // The contract number is now empty and only the summary is filled, which shows that the number
    // alone decides about the contract dates.
    e.Timer1_Timer();
    EXPECT_FALSE(e.Htsx->isEnabled());
    EXPECT_FALSE(w("Fzsj")->isEnabled());
    EXPECT_FALSE(w("Dtsj")->isEnabled());
    EXPECT_TRUE(e.Timer1->isActive());
    EXPECT_EQ(e.Timer1->interval(), 500);
}

TEST_F(frmYgEditTest, IdentityFields)
{
    frmYgEdit& e = open();
    e.SetTag(" ");
    // One more than the highest number in the store, 0415, gives 416 without the leading zero. The
    // proposal does not fill the 工号.
    e.YgBh_GotFocus();
    EXPECT_EQ(e.YgBh->text(), "416");
    EXPECT_EQ(e.YgGh->text(), "");
    e.YgXm_GotFocus();
    EXPECT_EQ(e.YgBh->text(), "416");

    e.YgBh->setText("0031");
    // Queued before the focus leaves the box, because the question is asked and answered inside
    // that call.
    sink.answers = {MsgAnswer::Yes};
    e.YgBh_LostFocus();
    EXPECT_EQ(sink.messageTexts(), QStringList{"编号0031已存在，是否调入该员工资料？"});
    EXPECT_EQ(e.YgXm->text(), "王五");
    // After the Yes the tag holds the stored record, so the window now edits employee 0031 and no
    // longer a new entry.
    EXPECT_EQ(tavo::PrepareRecordValue(e.Tag()), RecordOf({"0031", "王五", "餐饮部"}));
    EXPECT_EQ(e.YgBm->currentText(), "餐饮部");

    // Identity numbers have 15 or 18 digits, so these sixteen are rejected. The place remembered
    // on the next line shows that a rejected number changes nothing else.
    e.Sfzh->setText("1234567890123456");
    const QString place = SubTableRowEditor::FieldText(w("Jg"));
    e.Sfzh_LostFocus();
    ASSERT_EQ(notifier.balloons.size(), 1);
    EXPECT_EQ(notifier.balloons[0].message, "身份证号码有错误");
    EXPECT_EQ(notifier.balloons[0].title, "请认真核对");
    EXPECT_EQ(SubTableRowEditor::FieldText(w("Jg")), place);

    // A card code is confirmed by a message box.
    sink.calls.clear();
    // The code is read twice and the second reading confirms the first, so two equal inputs are
    // queued.
    sink.inputs = {QStringLiteral("99887"), QStringLiteral("99887")};
    e.CmdKaH_Click();
    EXPECT_EQ(e.CardCode(), "99887");
    ASSERT_EQ(sink.messageTexts(), QStringList{"该员工可以使用这张磁卡考勤了！"});
    EXPECT_EQ(sink.of(tavo::ui::RecordingMessageSink::Kind::Message)[0].title, "成功");
    EXPECT_EQ(Sub(e.GetYgxx(), "识别卡号"), "99887");
}

// A new entry: the number the sheet proposes as 编号 is entered is typed
// over, whether the clerk enters the box by a click or by Tab; what he
// typed himself stays when he clicks into it again.
TEST_F(frmYgEditTest, TheProposedNumberIsTypedOver)
{
    for (const bool byClick : {true, false}) {
        SCOPED_TRACE(byClick ? "entered by a click" : "entered by Tab");
        frmYgEdit& e = open();
        e.SetTag(" ");
        ASSERT_TRUE(ShowActive(&e));
        QWidget* before = TabStopBefore(e.YgBh, e.YgXm);
        ASSERT_TRUE(FocusOn(before));
        QCoreApplication::processEvents();
        // The box is still empty while the focus is elsewhere: the number is proposed on entry,
        // not when the window opens.
        ASSERT_TRUE(e.YgBh->text().isEmpty());
        if (byClick)
            WindowClick(e.YgBh);
        else
            WindowKey(Qt::Key_Tab, QStringLiteral("\t"), Qt::NoModifier, &e);
        QCoreApplication::processEvents();
        ASSERT_EQ(QApplication::focusWidget(), e.YgBh);
        // The proposal is selected, so the first key typed replaces it.
        EXPECT_EQ(e.YgBh->selectedText(), "416");
        WindowType(QStringLiteral("0050"), &e);
        EXPECT_EQ(e.YgBh->text(), "0050");

        ASSERT_TRUE(FocusOn(before));
        // The click lands at the left edge, which puts the cursor before the first digit. The 9
        // then gives 90050; had the text been selected again, only 9 would remain.
        WindowClick(e.YgBh, QPoint(2, e.YgBh->height() / 2));
        QCoreApplication::processEvents();
        EXPECT_TRUE(e.YgBh->selectedText().isEmpty());
        WindowType(QStringLiteral("9"), &e);
        EXPECT_EQ(e.YgBh->text(), "90050");
        // Removes the shown window, so that the second round starts without another active window
        // competing for the focus.
        editor.reset();
    }
}

// A card is registered only once it is known unused: a check whose reads got
// no answer is told and registers nothing.
TEST_F(frmYgEditTest, ACardCheckThatCannotReadRegistersNothing)
{
    frmYgEdit& e = open();
    const QString before = e.CardCode();
    // Set after the window is open, so that the failed reply is met by the card check.
    store.scriptReply(cmd::kListItems, QStringLiteral("<ERROR>命令响应超时</ERROR>"));
    sink.calls.clear();
    // Two inputs are queued although one should be used, so a check that wrongly went on would
    // find its second reading and be caught by the count below.
    sink.inputs = {QStringLiteral("99887"), QStringLiteral("99887")};
    e.CmdKaH_Click();
    EXPECT_EQ(sink.messageTexts(), QStringList{"员工信息读取失败，考勤卡没有登记，请重试！"});
    // Asked once: the confirmation swipe is not asked for.
    EXPECT_EQ(sink.of(tavo::ui::RecordingMessageSink::Kind::Input).size(), 1);
    EXPECT_EQ(e.CardCode(), before);
}

TEST_F(frmYgEditTest, ShiftsKeepTheirNamesUniqueAndTheBufferOutlivesTheWindow)
{
    frmYgEdit& e = open();
    // With all seven weekday boxes cleared, the weekday column must read seven zeros, one for each
    // box.
    for (int i = 0; i < 7; ++i)
        e.findChild<QCheckBox*>(QStringLiteral("Xq_%1").arg(i))->setChecked(false);
    set("Bcmc", "早班");
    e.TjSd_Click();
    ASSERT_EQ(e.Kqsd->Rows(), 2);
    EXPECT_EQ(e.Kqsd->TextMatrix(1, 8), "0000000");
    EXPECT_EQ(e.Kqsd->TextMatrix(1, 7), "常规");

    // Even the answer Yes must not let the second 早班 in; the grid stays at the header and one
    // shift.
    sink.answers = {MsgAnswer::Yes};
    e.TjSd_Click();
    EXPECT_EQ(e.Kqsd->Rows(), 2);
    ASSERT_EQ(sink.calls.size(), 1);
    EXPECT_EQ(sink.calls[0].text, "班次名称不能相同！");
    EXPECT_EQ(sink.calls[0].title, "错误名称");
    EXPECT_EQ(sink.calls[0].buttons, MsgButtons::YesNoCancel);

    set("Bcmc", "");
    e.TjSd_Click();
    ASSERT_EQ(notifier.balloons.size(), 1);
    EXPECT_EQ(notifier.balloons[0].title + notifier.balloons[0].message, "提示信息项不能空白");

    set("Bcmc", "夜班");
    e.TjSd_Click();
    // Copies both shifts, 早班 and 夜班, to the buffer, which must still hold them after the window is
    // destroyed on the next line.
    e.KbSd_Click();
    editor.reset();

    // The next use: 夜班 is there already, so only 早班 is pasted.
    frmYgEdit& next = open();
    next.SetYgxx(QStringLiteral("<编号>0050</编号>\r\n<考勤时段><01><班次名称>夜班</班次名称></01></考勤时段>"));
    next.ZtSd_Click();
    // The header, the loaded 夜班 and the pasted 早班, which takes the next number, 02. The duplicate
    // is skipped with an alert and does not stop the paste.
    ASSERT_EQ(next.Kqsd->Rows(), 3);
    EXPECT_EQ(RowOf(next.Kqsd, 2).mid(0, 2), (QStringList{"02", "早班"}));
    ASSERT_EQ(notifier.alerts.size(), 1);
    EXPECT_TRUE(notifier.alerts[0].text.contains("班次名称不能相同！"));
}

TEST_F(frmYgEditTest, AHiddenUnloadDeletesTheCaptureButNotAChosenPicture)
{
    frmYgEdit& e = open();
    e.CmdShX_Click();
    const QString capture = e.newLocalPhoto();
    ASSERT_FALSE(capture.isEmpty());
    EXPECT_TRUE(QFile::exists(capture));
    EXPECT_FALSE(e.cameraBusy());
    QPointer<frmYgEdit> guard(&e);
    e.Unload();
    // Unload leaves the deletion to the event queue, so the unique_ptr has to give the window up
    // or it would be deleted twice. The reference e must not be used after the next line.
    editor.release();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(guard.isNull());
    EXPECT_FALSE(QFile::exists(capture));

    const QString chosen = QDir(root.path()).filePath("chosen.jpg");
    {
        QImage image(8, 6, QImage::Format_RGB32);
        image.fill(Qt::red);
        ASSERT_TRUE(image.save(chosen, "JPG"));
    }
    frmYgEdit& again = open();
    // Stands for the file picked in the dialog that ImgZp_Click opens.
    sink.files = {chosen};
    again.ImgZp_Click();
    EXPECT_EQ(again.newLocalPhoto(), chosen);
    again.Unload();
    editor.release();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // The chosen picture is the operator's own file, so only a capture the window made itself may
    // be removed.
    EXPECT_TRUE(QFile::exists(chosen));
}

TEST_F(frmYgEditTest, ANewEntryClosedWithNoIsDiscardedAndTheListUnloadsTheWindow)
{
    // The registration and the input mode are global and decide which editor the list opens; both
    // are undone at the end of this test.
    RegisterTableEditor();
    StaffInputMode() = kTableInput;
    login.setUserName(QStringLiteral("张管理"));
    FrmYgxx list(store, login, session);
    list.show();
    list.CmdAdd->click();
    // Returns the window the list has just opened and not another one, as the visibility check
    // below shows.
    auto* first = qobject_cast<frmYgEdit*>(MakeEmployeeEditor(kTableInput));
    ASSERT_NE(first, nullptr);
    ASSERT_TRUE(first->isVisible());
    EXPECT_EQ(first->Tag(), " ");
    EXPECT_EQ(first->Luru(), "张管理");
    first->findChild<QComboBox*>("Bcmc")->setCurrentText("加班");
    first->TjSd_Click();
    // Copied before the entry is discarded, so that the second window can show the buffer
    // surviving a No.
    first->KbSd_Click();
    first->YgBh->setText("0077");
    first->YgBm->setCurrentIndex(1);
    int closed = 0;
    QObject::connect(first, &EmployeeEditor::closed, first, [&closed] { ++closed; });
    QPointer<frmYgEdit> guard(first);
    sink.answers = {MsgAnswer::No};
    first->close();
    EXPECT_EQ(closed, 1);
    EXPECT_EQ(sink.messageTexts().last(), "保存当前新员工记录吗？");
    // The list may delete the window as soon as it hears of the close, so its fields are looked at
    // only if it still exists.
    if (guard) {
        EXPECT_TRUE(guard->isHidden());
        EXPECT_EQ(guard->Tag(), "");
        EXPECT_EQ(guard->YgBh->text(), "");
        EXPECT_EQ(guard->YgBm->currentIndex(), -1);
    }
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(guard.isNull()) << "the list unloads the window";
    EXPECT_TRUE(list.CmdAdd->isEnabled());

    // The next use is a new window, and the previous use's shifts paste.
    list.CmdAdd->click();
    auto* second = qobject_cast<frmYgEdit*>(MakeEmployeeEditor(kTableInput));
    ASSERT_NE(second, nullptr);
    second->ZtSd_Click();
    ASSERT_EQ(second->Kqsd->Rows(), 2);
    EXPECT_EQ(second->Kqsd->TextMatrix(1, 1), "加班");
    // The second window is a new entry as well, so closing it asks the same question and needs an
    // answer.
    sink.answers = {MsgAnswer::No};
    second->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // An empty factory takes the registration back, so later tests do not find this editor.
    RegisterEmployeeEditor(kTableInput, {});
    StaffInputMode().clear();
}

TEST_F(frmYgEditTest, ClosingTheSaveQuestionGoesBackToTheSheetAndTheListWaits)
{
    RegisterTableEditor();
    StaffInputMode() = kTableInput;
    FrmYgxx list(store, login, session);
    list.show();
    const QString stored = RecordOf({"0031", "王五", "餐饮部"});
    list.CmdAdd->click();
    QPointer<frmYgEdit> sheet = qobject_cast<frmYgEdit*>(list.OpenEditor());
    ASSERT_NE(sheet, nullptr);
    sheet->YgBh->setText("0077");
    sheet->YgBm->setCurrentIndex(1);
    const QString department = sheet->YgBm->currentText();
    int closed = 0;
    QObject::connect(sheet, &EmployeeEditor::closed, sheet, [&closed] { ++closed; });
    // Both questions, the new entry's and a stored one's, go back on a close.
    for (const QString& tag : {QStringLiteral(" "), stored}) {
        SCOPED_TRACE(tag.toStdString());
        sheet->SetTag(tag);
        sink.answers = {MsgAnswer::Closed};
        // QWidget::close returns false when the window refuses, which tells going back to the
        // sheet apart from a discard.
        EXPECT_FALSE(sheet->close());
        // The question has to report being closed as an answer of its own; taken for a No, it
        // would discard the entry.
        EXPECT_TRUE(sink.calls.last().tellsClosed);
        EXPECT_TRUE(sheet->isVisible());
        EXPECT_EQ(closed, 0);
        EXPECT_EQ(sheet->Tag(), tag);
        EXPECT_EQ(sheet->YgBh->text(), "0077");
        EXPECT_EQ(sheet->YgBm->currentText(), department);
        // The list keeps adding disabled as long as the editor is open, and a refused close must
        // not release it.
        EXPECT_FALSE(list.CmdAdd->isEnabled());
    }
    EXPECT_EQ(sink.messageTexts(), QStringList({"保存当前新员工记录吗？", "保存当前记录可能发生的变化吗？"}));
    // No, once more, still discards.
    sheet->SetTag(QStringLiteral(" "));
    sink.answers = {MsgAnswer::No};
    sheet->close();
    EXPECT_EQ(closed, 1);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(list.CmdAdd->isEnabled());
    RegisterEmployeeEditor(kTableInput, {});
    StaffInputMode().clear();
    // The QPointer is null if the list has already deleted the window, and deleting null does
    // nothing; otherwise this frees it.
    delete sheet.data();
}

TEST_F(frmYgEditTest, TheLoadRaisesTheDateRulesAndACloseWhileTheCameraWorksIsRefused)
{
    frmYgEdit& e = open();
    e.SetYgxx(QStringLiteral("<编号>0050</编号>\r\n<参加工作>2023-08-10</参加工作>"));
    // Counted from the start of work up to the fixed 2024-05-02, so moving the fixture's clock
    // changes this figure.
    EXPECT_EQ(e.Yggl->text(), "0.8");

    e.SetTag(" ");
    e.show();
    // The camera waits for its picture while events run: a close request
    // meanwhile is refused without a question.
    QTimer::singleShot(0, &e, [&e] { e.close(); });
    e.CmdShX_Click();
    EXPECT_TRUE(e.isVisible());
    EXPECT_TRUE(sink.calls.isEmpty());
    EXPECT_FALSE(e.cameraBusy());
    // With the camera idle the same close now asks its question.
    sink.answers = {MsgAnswer::Yes};
    e.close();
    EXPECT_FALSE(e.isVisible());
    // After a Yes the tag keeps the mark of a new entry, whereas a No clears it.
    EXPECT_EQ(e.Tag(), " ");
    EXPECT_EQ(sink.messageTexts(), QStringList{"保存当前新员工记录吗？"});
}

TEST_F(frmYgEditTest, TheFocusLeavingTheFrameForTheSheetHidesIt)
{
    frmYgEdit& e = open();
    e.show();
    // Focus changes take effect only in an active window, so the window is activated before the
    // frame opens.
    QApplication::setActiveWindow(&e);
    e.WzlyCmd_Click();
    ASSERT_TRUE(e.QtxxFrm->isVisible());
    // This grid lies inside the frame, so moving the focus to it must leave the frame open.
    e.WzQd->setFocus(Qt::OtherFocusReason);
    QCoreApplication::processEvents();
    // Where the platform gives no focus the rule cannot be observed, so the test is skipped and
    // not failed.
    if (!e.WzQd->hasFocus())
        GTEST_SKIP() << "no input focus on this platform";
    EXPECT_TRUE(e.QtxxFrm->isVisible());
    // The name box is on the sheet outside the frame, so this is the move that has to hide it.
    e.YgXm->setFocus(Qt::OtherFocusReason);
    QCoreApplication::processEvents();
    EXPECT_FALSE(e.QtxxFrm->isVisible());
}
