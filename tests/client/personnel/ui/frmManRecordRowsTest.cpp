// The record card's row editors over the in-memory store: the five
// sub-tables, the shifts with their clipboard, the status changes and
// transfers, years of service and contract dates, the welfare amounts and
// the issued materials with their deposits and log records.
#include "tests/client/personnel/ui/PersonnelTestSupport.h"

#include "client/core/ClockService.h"
#include "client/personnel/ui/SubTableRowEditor.h"
#include "client/personnel/ui/frmManRecord.h"
#include "client/widgets/FlexGrid.h"
#include "client/widgets/ImageButton.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QDateEdit>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QTabWidget>
#include <QTimeEdit>

// Exercises the row editors of an employee's record card by filling fields, clicking buttons and
// reading back grid rows, notices, questions and log records. Controls are reached by object name,
// which lets one table-driven test cover five sub-tables. A fixed clock, login name and parameter
// make prefilled and computed values predictable, and scripted answers must be in the sink before
// the action that asks. Derived fixtures add a loaded employee or a helper that issues materials.
// PrintTo makes googletest show a QString as text; it stays in the global namespace, beside
// QString, so that argument-dependent lookup finds it.
inline void PrintTo(const QString& text, std::ostream* os)
{
    *os << '"' << text.toStdString() << '"';
}

using namespace hostra;
using namespace hostra::test;
using tavo::ui::MsgAnswer;
using Kind = tavo::ui::RecordingMessageSink::Kind;

namespace {

// Owns the card and the clock for the tests below. The card works on the base fixture's store, so
// its lifetime has to end inside that of the base.
class CardRowsTest : public PersonnelTest {
protected:
    void SetUp() override
    {
        PersonnelTest::SetUp();
        // A fatal assertion in the base only leaves the base's own function, so the failure has to
        // be tested here before going on.
        if (HasFatalFailure())
            return;
        // Clock, parameter, login name and departments are all in place before the card is built.
        SetClock(&clock);
        paras.set(QStringLiteral("Yhdwmc"), QStringLiteral("示例酒店"));
        login.setUserName(QStringLiteral("张经理"));
        department("餐饮部", {{"0031", "王五", "餐饮部"}});
        department("保安部", {{"0040", "赵六", "保安部"}});
        card = std::make_unique<frmManRecord>(store);
        // This text ends up in the last column of added rows, 录入员.
        card->SetLuru(QStringLiteral("CLERK"));
    }
    void TearDown() override
    {
        // The card is destroyed first, while the clock and the store it was built on still exist.
        card.reset();
        SetClock(nullptr);
        PersonnelTest::TearDown();
    }

    // Uses EXPECT because a googletest ASSERT cannot be used in a function that returns a value.
    QWidget* w(const QString& name) const
    {
        QWidget* widget = card->control(name);
        EXPECT_NE(widget, nullptr) << name.toStdString();
        return widget;
    }
    // Reading and writing go through the editor's own field access, so one call by name serves
    // line edits, combo boxes and date boxes alike, with dates given as text such as 2020-01-02.
    QString text(const QString& name) const { return SubTableRowEditor::FieldText(w(name)); }
    void set(const QString& name, const QString& value) { SubTableRowEditor::SetFieldText(w(name), value); }
    QLineEdit* line(const char* name) const { return qobject_cast<QLineEdit*>(w(QString::fromLatin1(name))); }
    QDateEdit* date(const char* name) const { return qobject_cast<QDateEdit*>(w(QString::fromLatin1(name))); }
    // QAbstractButton::click does nothing on a disabled button, so a click that works also shows
    // that the button was enabled.
    void click(const char* name) { qobject_cast<QAbstractButton*>(w(QString::fromLatin1(name)))->click(); }
    static QStringList rowOf(const FlexGrid* g, int row)
    {
        QStringList cells;
        for (int c = 0; c < g->Cols(); ++c)
            cells << g->TextMatrix(row, c);
        return cells;
    }
    // Moves the current row and the selection end together, leaving a one-row selection. It does
    // not stand for a mouse click: a test that needs the click's effect emits Click or calls the
    // handler itself.
    static void select(FlexGrid* g, int row)
    {
        g->SetRow(row);
        g->SetRowSel(row);
    }
    // The event is sent straight to the widget, so the card need not be shown or hold the real
    // focus. Pending events are then run, so that anything deferred on leaving the box is done
    // before the checks.
    void focusOut(QWidget* box)
    {
        QFocusEvent out(QEvent::FocusOut, Qt::TabFocusReason);
        QCoreApplication::sendEvent(box, &out);
        QCoreApplication::processEvents();
    }
    void focusIn(QWidget* box)
    {
        QFocusEvent in(QEvent::FocusIn, Qt::TabFocusReason);
        QCoreApplication::sendEvent(box, &in);
    }
    // Chooses an entry of the status list as the operator does.
    void chooseStatus(const QString& status)
    {
        // Setting the index from code does not emit activated, which Qt keeps for a choice by the
        // user, so it is emitted by hand afterwards. The assertion leaves only this helper, not
        // the calling test.
        const int index = card->Zt->findText(status);
        ASSERT_GE(index, 0);
        card->Zt->setCurrentIndex(index);
        emit card->Zt->activated(index);
    }
    QStringList balloonTexts() const
    {
        QStringList texts;
        for (const auto& b : notifier.balloons)
            texts << b.title + QLatin1Char('|') + b.message;
        return texts;
    }

    // The years of service and the prefilled history date below are worked out from this day, 2
    // May 2024.
    FixedClock clock{QDateTime(QDate(2024, 5, 2), QTime(9, 30, 0))};
    std::unique_ptr<frmManRecord> card;
};

// ---- the five sub-tables ----

struct SubTableCase {
    // Object names of the add button, the delete button and the grid.
    const char* add;
    const char* del;
    const char* gridName;
    // field, value
    QList<QPair<QString, QString>> fields;
    // Each of these, left empty on its own, must get the add refused.
    QStringList required;
    // The fields a successful add empties; the others keep their values for the next row. The list
    // differs from the required one: Grjlzm is cleared in the work history although it is not
    // required.
    QStringList cleared;
    // Selects which notifier list is checked: a balloon gives its time as 3 seconds, an alert as
    // 3000 milliseconds.
    NoticeChannel channel;
    QString title;
    QString notice;
};

// One entry for each sub-table. Training is the only one that gives its notice as an alert, and
// the family table the only one with another title, requiring just relation and name. The values
// are compared with the fields after being set, so each must be in the form its field gives back.
QList<SubTableCase> SubTableCases()
{
    using P = QPair<QString, QString>;
    return {
        {"AddGzjl", "DelGzjl", "Gzjl",
         {P{"Gzsj", "2020-01-02"}, P{"Ydw", "示例酒店"}, P{"Grszbm", "餐饮部"}, P{"Grzw", "领班"},
          P{"Cobzc", "技术员"}, P{"Grjlsm", "调动"}, P{"Grjlzm", "李"}, P{"Drbm", "保安部"}, P{"Drzw", "员工"}},
         {"Grszbm", "Grzw", "Cobzc", "Grjlsm"},
         {"Grszbm", "Grzw", "Cobzc", "Grjlsm", "Grjlzm"},
         NoticeChannel::Balloon, "提示", "各项信息不能有空白！"},
        {"AddJl", "DelJl", "Grjl",
         {P{"Lsks", "2001-09-01"}, P{"Lsjs", "2004-07-01"}, P{"Grdw", "某中学"}, P{"Grdwdd", "兰州"},
          P{"Grjlxxsm", "读书"}, P{"Grxxzm", "王"}},
         {"Grdw", "Grdwdd", "Grjlxxsm"},
         {"Grdw", "Grdwdd", "Grjlxxsm", "Grxxzm"},
         NoticeChannel::Balloon, "提示", "各项信息不能有空白！"},
        {"AddPxjl", "DelPxjl", "Pxjl",
         {P{"Pxsj", "2022-03-04"}, P{"Grpxdw", "培训中心"}, P{"Grzszm", "证书"}, P{"GrZsbh", "Z-1"},
          P{"Grpxzt", "有效"}, P{"Grpxf", "300"}, P{"Grpxs", "24"}, P{"Grpxsm", "消防"}},
         {"Grpxdw", "Grpxf", "Grpxs", "Grpxsm"},
         {"Grpxdw", "Grzszm", "Grpxf", "Grpxs", "Grpxsm"},
         NoticeChannel::Alert, "提示", "各项信息不能为空"},
        {"AddJc", "DelJc", "Jcjl",
         {P{"Hjsj", "2023-12-30"}, P{"Jcmc", "先进员工"}, P{"Jcjb", "部门级"}, P{"Jcdw", "餐饮部"},
          P{"Jcsm", "表现好"}, P{"Jczm", "张"}},
         {"Jcjb", "Jcdw", "Jcsm"},
         {"Jcmc", "Jcjb", "Jcdw", "Jcsm"},
         NoticeChannel::Balloon, "提示", "各项信息不能有空白！"},
        {"AddQs", "DelQs", "Jtqk",
         {P{"Qsgx", "母亲"}, P{"Qsxm", "王母"}, P{"Qssr", "1960-05"}, P{"Qswh", "高中"}, P{"Qsqk", "退休"}},
         {"Qsgx", "Qsxm"},
         {"Qsgx", "Qsxm", "Qssr"},
         NoticeChannel::Balloon, "错误提示", "主要信息（关系、姓名）不能有空白！"},
    };
}

}  // namespace

TEST_F(CardRowsTest, TheFiveSubTablesAddClickAndDeleteByTheirOwnRules)
{
    // The phases build on each other within one grid: the row count, heading included, goes from 1
    // to 2 with the first add, to 3 and 4 with the next two, and back to 3 with the delete.
    for (const SubTableCase& t : SubTableCases()) {
        SCOPED_TRACE(t.gridName);
        auto* g = qobject_cast<FlexGrid*>(w(QString::fromLatin1(t.gridName)));
        const auto fill = [&] {
            for (const auto& [field, value] : t.fields)
                set(field, value);
        };
        // Each required field empty in turn: the sub-table's notice, no row,
        // no field changed.
        for (const QString& req : t.required) {
            SCOPED_TRACE(req.toStdString());
            // Refilling in each round makes the field under test the only empty one.
            fill();
            set(req, QString());
            notifier.alerts.clear();
            notifier.balloons.clear();
            click(t.add);
            // The one row is the heading.
            EXPECT_EQ(g->Rows(), 1);
            if (t.channel == NoticeChannel::Balloon) {
                ASSERT_EQ(notifier.balloons.size(), 1);
                EXPECT_EQ(notifier.balloons[0].title, t.title);
                EXPECT_EQ(notifier.balloons[0].message, t.notice);
                EXPECT_EQ(notifier.balloons[0].seconds, 3);
            } else {
                ASSERT_EQ(notifier.alerts.size(), 1);
                EXPECT_TRUE(notifier.alerts[0].text.contains(t.title) && notifier.alerts[0].text.contains(t.notice));
                EXPECT_EQ(notifier.alerts[0].milliseconds, 3000);
            }
            // A refused add must clear nothing: the tested field is still empty and every other
            // one still holds its value.
            for (const auto& [field, value] : t.fields)
                EXPECT_EQ(text(field), field == req ? QString() : value) << field.toStdString();
        }
        // A blank counts as filled; after the add exactly the cleared fields
        // are empty.
        fill();
        set(t.required.first(), QStringLiteral(" "));
        click(t.add);
        ASSERT_EQ(g->Rows(), 2);
        EXPECT_EQ(g->TextMatrix(1, 0), "01");
        EXPECT_EQ(g->TextMatrix(1, g->Cols() - 1), "CLERK");
        // The first required field held a blank instead of its value. It is among the cleared
        // fields in all five cases, so it is never compared with the value it did not have.
        for (const auto& [field, value] : t.fields) {
            if (t.cleared.contains(field))
                EXPECT_EQ(text(field), QString()) << field.toStdString();
            else
                EXPECT_EQ(text(field), value) << field.toStdString();
        }
        EXPECT_EQ(g->Row(), 0) << "an added row does not become current";
        // A row click and an add reproduce the row, except 序号 and 录入员.
        fill();
        click(t.add);
        ASSERT_EQ(g->Rows(), 3);
        // Changing the clerk between the two adds shows that the copy takes the present clerk and
        // not the one in the source row.
        card->SetLuru(QStringLiteral("OTHER"));
        select(g, 2);
        // Emptied so that only the row click can bring these values back.
        for (const QString& field : t.cleared)
            set(field, QString());
        emit g->Click();
        click(t.add);
        ASSERT_EQ(g->Rows(), 4);
        const QStringList source = rowOf(g, 2);
        const QStringList copy = rowOf(g, 3);
        // The slice drops the first and the last cell, the two columns that are meant to differ.
        EXPECT_EQ(copy.mid(1, copy.size() - 2), source.mid(1, source.size() - 2));
        EXPECT_EQ(copy.first(), "03");
        EXPECT_EQ(copy.last(), "OTHER");
        card->SetLuru(QStringLiteral("CLERK"));
        // Delete takes row 02 back into the fields; nothing is renumbered.
        select(g, 2);
        for (const QString& field : t.cleared)
            set(field, QString());
        click(t.del);
        ASSERT_EQ(g->Rows(), 3);
        EXPECT_EQ(g->TextMatrix(1, 0), "01");
        // Row 02 is gone and 03 has moved up to grid row 2 with its old number.
        EXPECT_EQ(g->TextMatrix(2, 0), "03");
        for (const auto& [field, value] : t.fields)
            EXPECT_EQ(text(field), value) << field.toStdString();
    }
}

TEST_F(CardRowsTest, ResumeDatesAreTestedFirstAndTrainingRefusesToDeleteFromAnEmptyGrid)
{
    date("Lsks")->setDate(QDate(2005, 1, 2));
    date("Lsjs")->setDate(QDate(2005, 1, 1));
    // The end lies one day before the start. The date notice comes alone, and with 0 seconds
    // instead of the 3 of the blank-field notice.
    click("AddJl");
    EXPECT_EQ(balloonTexts(), QStringList{"请更正|时间设定错误！"});
    EXPECT_EQ(notifier.balloons[0].seconds, 0);
    EXPECT_EQ(card->Grjl->Rows(), 1);

    click("DelPxjl");
    ASSERT_EQ(notifier.alerts.size(), 1);
    EXPECT_TRUE(notifier.alerts[0].text.contains("不能删除") && notifier.alerts[0].text.contains("错误提示"));
    // Unlike training, the awards table ignores a delete on an empty grid, so the alert count
    // stays at 1.
    click("DelJc");
    EXPECT_EQ(notifier.alerts.size(), 1);
}

TEST_F(CardRowsTest, TheHundredthWorkHistoryRowIsNumbered100AndTheThousandthIsTheLast)
{
    // All four required fields are filled again in each pass because every add clears them.
    for (int i = 0; i < 100; ++i) {
        for (const char* f : {"Grszbm", "Grjlsm"})
            set(QString::fromLatin1(f), QStringLiteral("x"));
        set("Grzw", "y");
        set("Cobzc", "z");
        click("AddGzjl");
    }
    ASSERT_EQ(card->Gzjl->Rows(), 101);
    // Numbers are padded to two digits, 01 to 99, and simply grow to three here.
    EXPECT_EQ(card->Gzjl->TextMatrix(100, 0), "100");

    // Sets up the heading and 1000 rows directly instead of adding them one by one, so the next
    // add is the first one over the limit.
    card->Jcjl->SetRows(1001);
    for (const char* f : {"Jcjb", "Jcdw", "Jcsm"})
        set(QString::fromLatin1(f), QStringLiteral("x"));
    click("AddJc");
    EXPECT_EQ(card->Jcjl->Rows(), 1001);
    EXPECT_EQ(balloonTexts().last(), "提示|最多1000条记录！");
}

// ---- shifts ----

TEST_F(CardRowsTest, AShiftRowTakesItsTimesModeAndWeekdays)
{
    card->Kssj->setTime(QTime(6, 30));
    card->Jssj->setTime(QTime(14, 30));
    card->findChild<QRadioButton*>("Kqfs_2")->setChecked(true);
    // Gives all seven boxes a known state, so that the digits checked below depend only on the two
    // set next.
    for (int i = 0; i < 7; ++i)
        card->findChild<QCheckBox*>(QStringLiteral("Xq_%1").arg(i))->setCheckState(Qt::Unchecked);
    card->findChild<QCheckBox*>("Xq_5")->setCheckState(Qt::Checked);
    card->findChild<QCheckBox*>("Xq_6")->setCheckState(Qt::PartiallyChecked);
    set("Bcmc", "早班");
    click("TjSd");
    ASSERT_EQ(card->Kqsd->Rows(), 2);
    // The last cell has one digit for each box from Xq_0 to Xq_6: 0 for unchecked, 1 for checked,
    // 2 for greyed. These are not Qt's enum values, where partially checked is 1 and checked is 2.
    // With Xq_5 checked and Xq_6 greyed this gives 0000012. The third cell and both 30s come from
    // fields the test leaves alone.
    EXPECT_EQ(rowOf(card->Kqsd, 1),
              (QStringList{"01", "早班", "0", "06:30:00", "30", "14:30:00", "30", "倒班", "0000012"}));

    // The same name again is refused with the timed alert; a trailing blank
    // makes another name.
    click("TjSd");
    // The second click meets the same name because an add leaves Bcmc filled.
    EXPECT_EQ(card->Kqsd->Rows(), 2);
    ASSERT_EQ(notifier.alerts.size(), 1);
    EXPECT_TRUE(notifier.alerts[0].text.contains("班次名称不能相同！") && notifier.alerts[0].text.contains("错误名称"));
    set("Bcmc", "早班 ");
    click("TjSd");
    EXPECT_EQ(card->Kqsd->Rows(), 3);
    set("Bcmc", "");
    click("TjSd");
    // A blank name is told by a balloon, while the repeated name above used an alert.
    EXPECT_EQ(balloonTexts(), QStringList{"错误提示|信息项不能空白"});

    // Delete without a current row points to the last row; with one it takes
    // the shift back, greyed weekday included, and keeps 序号 in sequence.
    click("ScSd");
    EXPECT_EQ(notifier.alerts.size(), 2);
    EXPECT_TRUE(notifier.alerts[1].text.contains("请从最后一条开始删除"));
    // Mode and weekdays are first set to other values, so what is found after the delete can only
    // have come from the removed row.
    card->findChild<QRadioButton*>("Kqfs_0")->setChecked(true);
    for (int i = 0; i < 7; ++i)
        card->findChild<QCheckBox*>(QStringLiteral("Xq_%1").arg(i))->setCheckState(Qt::Checked);
    select(card->Kqsd, 1);
    click("ScSd");
    ASSERT_EQ(card->Kqsd->Rows(), 2);
    // The shift whose name ends in a blank moves up and becomes 01, whereas the sub-tables keep
    // the old numbers after a delete.
    EXPECT_EQ(rowOf(card->Kqsd, 1).mid(0, 2), (QStringList{"01", "早班 "}));
    EXPECT_EQ(text("Bcmc"), "早班");
    EXPECT_EQ(card->Kssj->time(), QTime(6, 30));
    EXPECT_TRUE(card->findChild<QRadioButton*>("Kqfs_2")->isChecked());
    EXPECT_EQ(card->findChild<QCheckBox*>("Xq_6")->checkState(), Qt::PartiallyChecked);
    EXPECT_EQ(card->findChild<QCheckBox*>("Xq_0")->checkState(), Qt::Unchecked);
}

TEST_F(CardRowsTest, TheShiftClipboardOutlivesClearAndPasteSkipsNamesAlreadyThere)
{
    // Both shifts go to the clipboard with KbSd; Qksd then empties the grid and leaves SdClip as
    // it is.
    for (const char* name : {"早班", "夜班"}) {
        set("Bcmc", QString::fromUtf8(name));
        click("TjSd");
    }
    click("KbSd");
    click("Qksd");
    EXPECT_EQ(card->Kqsd->Rows(), 1);
    EXPECT_FALSE(card->SdClip.isEmpty());

    // The next employee's card holds 夜班 already.
    card->SetYgxx(QStringLiteral("<编号>0044</编号>\r\n<考勤时段><01><班次名称>夜班</班次名称>\r\n"
                                 "<开始时间>22:00:00</开始时间></01></考勤时段>"));
    ASSERT_EQ(card->Kqsd->Rows(), 2);
    notifier.alerts.clear();
    click("ZtSd");
    // The clipboard holds 早班 and 夜班. 夜班 is already in the grid and costs one alert, 早班 is appended
    // as 02, so the count goes from 2 to 3.
    ASSERT_EQ(card->Kqsd->Rows(), 3);
    EXPECT_EQ(rowOf(card->Kqsd, 2).mid(0, 2), (QStringList{"02", "早班"}));
    EXPECT_EQ(card->Kqsd->Row(), 2) << "a pasted row becomes current";
    ASSERT_EQ(notifier.alerts.size(), 1);
    EXPECT_TRUE(notifier.alerts[0].text.contains("班次名称不能相同！"));
    // The stored shift keeps its own cells in the record.
    const QString back = card->GetYgxx();
    // The start time 22:00:00 is the one loaded with this employee, so the skipped clipboard shift
    // has not overwritten it.
    EXPECT_TRUE(back.contains("<01><班次名称>夜班</班次名称>\r\n<开始时间>22:00:00</开始时间>"));
    EXPECT_TRUE(back.contains("<02><班次名称>早班</班次名称>"));
}

// ---- status changes and transfers ----

class CardStatusTest : public CardRowsTest {
protected:
    // Loads an employee with a name, a post and a department, the values that the questions and
    // the prefill are built from.
    void SetUp() override
    {
        CardRowsTest::SetUp();
        if (HasFatalFailure())
            return;
        // The record has no status, so the first choice is asked as an entry and not as a change.
        // Cobzc is emptied afterwards so that a confirmed change is refused until a test fills it.
        card->SetYgxx(QStringLiteral("<编号>0044</编号>\r\n<姓名>钱七</姓名>\r\n<职务>领班</职务>\r\n"
                                     "<所在部门>餐饮部</所在部门>\r\n<兼职部门1>餐饮部</兼职部门1>"));
        set("Cobzc", QString());
    }
};

TEST_F(CardStatusTest, AStatusChoiceIsRememberedEvenWhenNotRecordedAndAYesPrefillsTheHistory)
{
    // The answers are used up in order: No for the first question, Yes for the second.
    sink.answers = {MsgAnswer::No, MsgAnswer::Yes};
    chooseStatus("试用期");
    chooseStatus("全职聘用");
    EXPECT_EQ(sink.messageTexts(), (QStringList{"是否要记录员工：钱七 进入任职状态 试用期?",
                                                "是否要记录员工：钱七 任职状态从 试用期 变化到 全职聘用?"}));
    EXPECT_EQ(sink.calls[1].title, "请确认");
    // 当时职称 is empty: the add's notice, no row, the history page in front.
    EXPECT_EQ(balloonTexts(), QStringList{"提示|各项信息不能有空白！"});
    // The Yes filled in the history fields and tried the add, which the empty Cobzc stopped, so
    // only the heading is there.
    EXPECT_EQ(card->Gzjl->Rows(), 1);
    EXPECT_EQ(card->YgxxTab->tabText(card->YgxxTab->currentIndex()), "工作经历");
    EXPECT_EQ(text("Gqpx"), "待培训");
    EXPECT_EQ(text("Grjlsm"), "工作状态从 试用期 变化到 全职聘用");
    // Both the old and the new department take the employee's present one, since only the status
    // changes.
    EXPECT_EQ(text("Grszbm"), "餐饮部");
    EXPECT_EQ(text("Drbm"), "餐饮部");
    EXPECT_EQ(text("Grzw"), "领班");
    EXPECT_EQ(text("Ydw"), "示例酒店");
    EXPECT_EQ(text("Grjlzm"), "张经理");
    // The day of the fixed clock.
    EXPECT_EQ(date("Gzsj")->date(), QDate(2024, 5, 2));

    // With 职称 filled a confirmed change is added; the remembered status
    // stays, so the next choice is again a change from 试用期.
    set("Cobzc", "技术员");
    sink.answers = {MsgAnswer::Yes};
    chooseStatus("辞职");
    EXPECT_EQ(sink.messageTexts().last(), "是否要记录员工：钱七 任职状态从 试用期 变化到 辞职?");
    ASSERT_EQ(card->Gzjl->Rows(), 2);
    // Column 6 of the work history holds Grjlsm, after the number, date, employer, department,
    // post and title.
    EXPECT_EQ(card->Gzjl->TextMatrix(1, 6), "工作状态从 试用期 变化到 辞职");
    // Choosing the remembered status asks nothing.
    const qsizetype asked = sink.calls.size();
    chooseStatus("试用期");
    EXPECT_EQ(sink.calls.size(), asked);
}

TEST_F(CardStatusTest, LeavingADepartmentBoxWithANewDepartmentAsksAndNoRestoresIt)
{
    sink.answers = {MsgAnswer::No};
    set("JzBm1", "保安部");
    // The question names the department the card remembers and the one now in the box, and comes
    // only when they differ.
    focusOut(card->JzBm1);
    EXPECT_EQ(sink.messageTexts(), QStringList{"是否调整员工的兼职岗位：钱七 从 餐饮部 改为 保安部?"});
    EXPECT_EQ(card->JzBm1->currentText(), "餐饮部");
    // Leaving it unchanged asks nothing.
    focusOut(card->JzBm1);
    // The No put 餐饮部 back, which equals the remembered value, so there is no second question.
    EXPECT_EQ(sink.calls.size(), 1);

    // A transfer answered Yes prefills from the remembered and shown values.
    set("Cobzc", "技术员");
    sink.answers = {MsgAnswer::Yes};
    set("YgBm", "保安部");
    focusOut(card->YgBm);
    EXPECT_EQ(sink.messageTexts().last(), "是否要将员工：钱七 从 餐饮部 调往 保安部?");
    ASSERT_EQ(card->Gzjl->Rows(), 2);
    // Columns 3 to 9. The old department comes from the remembered value and the new one from the
    // box, while the post 领班 stands on both sides because a transfer does not change it.
    EXPECT_EQ(rowOf(card->Gzjl, 1).mid(3, 7),
              (QStringList{"餐饮部", "领班", "技术员", "工作内部调动", "张经理", "保安部", "领班"}));
    EXPECT_EQ(card->YgBm->currentText(), "保安部");

    // Without a name nothing is asked.
    card->YgXm->clear();
    set("JzBm1", "保安部");
    focusOut(card->JzBm1);
    EXPECT_EQ(sink.calls.size(), 2);
}

TEST_F(CardStatusTest, ClosingTheTransferQuestionKeepsTheNewDepartmentUndecided)
{
    // A closed question is a third outcome beside Yes and No, and must not be treated as either.
    sink.answers = {MsgAnswer::Closed};
    set("YgBm", "保安部");
    focusOut(card->YgBm);
    ASSERT_EQ(sink.calls.size(), 1);
    EXPECT_TRUE(sink.calls[0].tellsClosed);
    // Neither restored nor recorded: the box keeps what was chosen.
    EXPECT_EQ(card->YgBm->currentText(), "保安部");
    EXPECT_EQ(card->Gzjl->Rows(), 1);
    // Leaving it again asks again; No then restores it.
    sink.answers = {MsgAnswer::No};
    focusOut(card->YgBm);
    // This list constructor makes two equal entries. The second question still starts from 餐饮部, so
    // closing the first did not change the remembered department.
    EXPECT_EQ(sink.messageTexts(), QStringList(2, "是否要将员工：钱七 从 餐饮部 调往 保安部?"));
    EXPECT_EQ(card->YgBm->currentText(), "餐饮部");
    EXPECT_EQ(card->Gzjl->Rows(), 1);
}

TEST_F(CardStatusTest, FocusDefaults)
{
    // An empty status gets 试用期 on focus, and because that is a default and not a choice, no
    // question follows.
    card->Zt->setCurrentText(QString());
    focusIn(card->Zt);
    EXPECT_EQ(card->Zt->currentText(), "试用期");
    EXPECT_TRUE(sink.calls.isEmpty());
    focusIn(w("Drbm"));
    focusIn(w("Drzw"));
    // Both fields were empty and take the employee's present department and post.
    EXPECT_EQ(text("Drbm"), "餐饮部");
    EXPECT_EQ(text("Drzw"), "领班");
    set("Drbm", "其他");
    focusIn(w("Drbm"));
    // The default fills an empty field only, so a value typed before survives a new focus.
    EXPECT_EQ(text("Drbm"), "其他");
}

TEST_F(CardRowsTest, YearsOfServiceAndContractDatesFollowTheOperator)
{
    card->Cjgz->setDate(QDate(2023, 8, 10));
    // The result fits a count of calendar months: August 2023 to May 2024 is 9, and 9 / 12 = 0.75
    // is shown as 0.8.
    EXPECT_EQ(card->Yggl->text(), "0.8");
    card->Cjgz->setDate(QDate(2024, 6, 1));
    // This date lies after the fixed clock's day, and the figure shown before is left standing.
    EXPECT_EQ(card->Yggl->text(), "0.8");

    card->Htsx->setDate(QDate(2025, 4, 1));
    card->Htjz->setDate(QDate(2026, 4, 1));
    card->Htjz->setDate(QDate(2025, 3, 1));
    // The end was moved to 2025-03-01, before the start of 2025-04-01, so the start is pulled to
    // one year before the new end.
    EXPECT_EQ(card->Htsx->date(), QDate(2024, 3, 1));
    card->Htsx->setDate(QDate(2025, 6, 1));
    // The same rule the other way: a start after the end pushes the end to one year after the
    // start.
    EXPECT_EQ(card->Htjz->date(), QDate(2026, 6, 1));

    // The fill's dates run no rule, but the fill shows the years of service.
    card->SetYgxx(QStringLiteral("<编号>0044</编号>\r\n<参加工作>2003-09-15</参加工作>\r\n"
                                 "<劳动合同号>H</劳动合同号>\r\n<合同生效>2025-04-01</合同生效>\r\n"
                                 "<合同截止>2025-03-01</合同截止>"));
    // September 2003 to May 2024 is 248 months, and 248 / 12 = 20.67 is shown as 20.7.
    EXPECT_EQ(card->Yggl->text(), "20.7");
    // The loaded end lies before the loaded start and both stay, because a stored record must be
    // shown as it was saved.
    EXPECT_EQ(card->Htsx->date(), QDate(2025, 4, 1));
    EXPECT_EQ(card->Htjz->date(), QDate(2025, 3, 1));
}

// ---- welfare ----

TEST_F(CardRowsTest, WelfareAmountsFollowTheBaseAndBothPercentages)
{
    set("Fljs", "4500");
    set("Fldw", "12");
    set("Flgr", "2");
    // 4500 × 12% = 540, 4500 × 2% = 90, and the total is their sum.
    EXPECT_EQ((QStringList{text("FldwJe"), text("FlgrJe"), text("Flhj")}),
              (QStringList{"540.00", "90.00", "630.00"}));
    set("Fljs", "5000");
    // Only the base was changed, and all three figures follow it.
    EXPECT_EQ((QStringList{text("FldwJe"), text("FlgrJe"), text("Flhj")}),
              (QStringList{"600.00", "100.00", "700.00"}));
    set("Fljs", "333.33");
    set("Fldw", "1.5");
    // 333.33 × 1.5% = 4.99995, rounded to two decimals.
    EXPECT_EQ(text("FldwJe"), "5.00");

    // An add keeps the amounts as computed and clears kind and state only; a
    // row click recomputes the amounts from the copied base.
    set("Fljs", "3000");
    set("Fldw", "20");
    set("Flgr", "8");
    set("Flzl", "养老保险金");
    set("Flzt", "已办理");
    click("AddFl");
    ASSERT_EQ(card->Flqd->Rows(), 2);
    // 3000 × 20% = 600 and 3000 × 8% = 240, together 840. The base and percentages are stored as
    // typed, the amounts with two decimals.
    EXPECT_EQ(rowOf(card->Flqd, 1).mid(4, 6), (QStringList{"3000", "20", "8", "600.00", "240.00", "840.00"}));
    EXPECT_EQ(text("Flzl"), "");
    EXPECT_EQ(text("Flzt"), "");
    EXPECT_EQ(text("Fljs"), "3000");
    set("Fljs", "1000");
    select(card->Flqd, 1);
    // The base was set to 1000 just before, which alone would give 200.00 for the employer's part;
    // the 600.00 below shows that the row's own base came back.
    card->Flqd_Click();
    EXPECT_EQ((QStringList{text("Flzl"), text("FldwJe"), text("Flhj")}),
              (QStringList{"养老保险金", "600.00", "840.00"}));
    set("Flzt", "");
    // The state is empty again, so the add is refused and the grid keeps its 2 rows.
    click("AddFl");
    EXPECT_EQ(card->Flqd->Rows(), 2);
    EXPECT_EQ(balloonTexts(), QStringList{"错误提示|主要信息（福利种类，办理状态）不能有空白！"});
}

TEST_F(CardRowsTest, TypingLimitsCutTypingOnly)
{
    QLineEdit* percent = line("Fldw");
    percent->clear();
    // The characters are sent as key events, since the limit applies to typing. The first three
    // pass and the 5 is dropped.
    for (const QChar ch : QStringLiteral("12.5")) {
        QKeyEvent key(QEvent::KeyPress, 0, Qt::NoModifier, QString(ch));
        QCoreApplication::sendEvent(percent, &key);
    }
    EXPECT_EQ(percent->text(), "12.");
    // Text set by code must not be cut, which rules out QLineEdit's maxLength, as that also
    // shortens text passed to setText.
    percent->setText(QStringLiteral("12.5"));
    EXPECT_EQ(percent->text(), "12.5");
}

// ---- issued materials ----

class CardMaterialsTest : public CardRowsTest {
protected:
    // Issues one item with quantity 1, so the amount of the row equals the price passed in. The
    // receivable deposit stays empty unless given.
    void issue(const QString& amount, const QString& collected, const QString& receivable = QString())
    {
        set("Lywz", "手机");
        set("Lyxh", "X1");
        set("Lyzt", "领用");
        set("Lysl", "1");
        set("Lydj", amount);
        set("Ysbzj", receivable);
        set("Ysje", collected);
        click("AddWz");
    }
};

TEST_F(CardMaterialsTest, TheAmountIsQuantityTimesPrice)
{
    set("Lysl", "3");
    set("Lydj", "0.125");
    // 3 × 0.125 = 0.375, rounded up to 0.38.
    EXPECT_EQ(text("Lyje"), "0.38");
    set("Lysl", "abc");
    // A quantity that is not a number counts as zero.
    EXPECT_EQ(text("Lyje"), "0.00");

    // An add writes 数量 × 单价 whatever was typed over the amount; a
    // refused add leaves the typed amount.
    set("Lysl", "3");
    set("Lyje", "999");
    // Refused because name, model and state are still empty, so the typed 999 stays until the
    // complete add below replaces it with 0.38.
    click("AddWz");
    EXPECT_EQ(text("Lyje"), "999");
    set("Lywz", "手机");
    set("Lyxh", "X1");
    set("Lyzt", "领用");
    click("AddWz");
    ASSERT_EQ(card->WzQd->Rows(), 2);
    EXPECT_EQ(card->WzQd->TextMatrix(1, 5), "0.38");
}

TEST_F(CardMaterialsTest, DepositTotalsComeFromTheRowsWhicheverRowWasClickedLast)
{
    issue("2000", "300", "500");
    issue("24.67", "50");
    ASSERT_EQ(card->WzQd->Rows(), 3);
    // The amount is computed and gets two decimals, while the two deposits are stored as they were
    // typed, an empty one staying empty.
    EXPECT_EQ(rowOf(card->WzQd, 1).mid(5, 3), (QStringList{"2000.00", "500", "300"}));
    EXPECT_EQ(rowOf(card->WzQd, 2).mid(5, 3), (QStringList{"24.67", "", "50"}));
    const auto figures = [this] { return QStringList{card->YsHj->text(), card->SsHj->text(), card->YsbzjYe->text()}; };
    // 2000 + 24.67 = 2024.67 is due, 300 + 50 = 350 was collected, and 2024.67 - 350 = 1674.67
    // remains. The receivable of 500 typed in the first row does not enter the balance.
    const QStringList expected{"2024.67", "350.00", "1674.67"};
    EXPECT_EQ(figures(), expected);
    EXPECT_EQ(text("Ysbzj"), "") << "the entry fields are not overwritten";
    EXPECT_EQ(text("Lywz"), "");
    EXPECT_EQ(text("Lyxh"), "");
    // Row 1 is clicked last, which is why the field checked after the loop shows its 500.
    for (int row : {2, 1}) {
        select(card->WzQd, row);
        card->WzQd_Click();
        EXPECT_EQ(figures(), expected);
    }
    EXPECT_EQ(text("Ysbzj"), "500");
    EXPECT_TRUE(card->GetYgxx().contains("<应收保证金余额>1674.67</应收保证金余额>"));
    // One record for each of the two issues; the row clicks add none.
    ASSERT_EQ(login.log().size(), 2);
    EXPECT_EQ(login.log()[0].content, "增加员工领用物资");
    EXPECT_EQ(login.log()[0].remark, "物资：手机，型号：X1，数量：1");
}

TEST_F(CardMaterialsTest, AmountsTypedInFullWidthCountAndAreStoredInAscii)
{
    issue("１５００", "１２００");
    ASSERT_EQ(card->WzQd->Rows(), 2);
    // 合计金额, 应收保证金, 已收保证金, … 数量, 单价.
    EXPECT_EQ(rowOf(card->WzQd, 1).mid(5, 3), (QStringList{"1500.00", "", "1200"}));
    // Quantity and price sit in columns 10 and 11, and the price typed in full width is stored as
    // plain 1500.
    EXPECT_EQ(rowOf(card->WzQd, 1).mid(10, 2), (QStringList{"1", "1500"}));
    // 1500 - 1200 = 300.
    EXPECT_EQ((QStringList{card->YsHj->text(), card->SsHj->text(), card->YsbzjYe->text()}),
              (QStringList{"1500.00", "1200.00", "300.00"}));
    const QString record = card->GetYgxx();
    // The tag 已收保证金 occurs twice in the record: at the top level with the total, 1200.00, and
    // inside 物资领用 with the row's own 1200. A plain text search could not tell them apart, hence
    // the top-level lookup.
    EXPECT_EQ(TopLevelValue(record, "已收保证金"), "1200.00");
    EXPECT_EQ(TopLevelValue(record, "应收保证金余额"), "300.00");
    EXPECT_TRUE(TopLevelValue(record, "物资领用").contains("<已收保证金>1200</已收保证金>"));
}

TEST_F(CardMaterialsTest, DeleteAndSettlementWriteTheirLogRecords)
{
    issue("2000", "300");
    set("Lywz", "工作服");
    set("Lyxh", "XL");
    set("Lyzt", "领用");
    set("Lysl", "2");
    set("Lydj", "80");
    set("Ysje", "0");
    click("AddWz");
    ASSERT_EQ(card->WzQd->Rows(), 3);
    // Drops the records of the two issues, so the counts below start with the settlement.
    login.clearLog();

    // A settlement with no current row asks nothing and logs nothing.
    set("Lywz", "手机");
    set("Lyxh", "X1");
    // The required fields are filled and an added row does not become current, so the missing row
    // is all that stops this one.
    click("ModWz");
    EXPECT_TRUE(sink.calls.isEmpty());
    EXPECT_TRUE(login.log().isEmpty());

    // Answered Yes it rewrites the current row and logs.
    select(card->WzQd, 1);
    // The click loads the row into the fields, so the settlement changes only the state and the
    // amount set after it.
    card->WzQd_Click();
    set("Lyzt", "归还");
    set("Lyjsje", "2000");
    sink.answers = {MsgAnswer::Yes};
    click("ModWz");
    EXPECT_EQ(sink.messageTexts(), QStringList{"要修改该行信息吗?"});
    EXPECT_EQ(card->WzQd->TextMatrix(1, 4), "归还");
    // Column 13 holds the settlement amount, and the row keeps its number 01.
    EXPECT_EQ(card->WzQd->TextMatrix(1, 13), "2000");
    EXPECT_EQ(card->WzQd->TextMatrix(1, 0), "01");
    ASSERT_EQ(login.log().size(), 1);
    EXPECT_EQ(login.log()[0].content, "修改员工领用物资结算信息");
    // Answered No nothing changes.
    sink.answers = {MsgAnswer::No};
    set("Lywz", "手机");
    set("Lyxh", "X1");
    set("Lyzt", "报废");
    click("ModWz");
    // The state 报废 was entered but not confirmed, so the row still shows the earlier settlement.
    EXPECT_EQ(card->WzQd->TextMatrix(1, 4), "归还");
    EXPECT_EQ(login.log().size(), 1);
    // After a No the entry fields keep what was typed.
    EXPECT_EQ(text("Lywz"), "手机");

    // A delete names the removed row's material in its remark.
    select(card->WzQd, 2);
    click("DelWz");
    ASSERT_EQ(card->WzQd->Rows(), 2);
    ASSERT_EQ(login.log().size(), 2);
    EXPECT_EQ(login.log()[1].content, "删除员工领用物资");
    EXPECT_EQ(login.log()[1].remark, "物资：工作服，型号：XL，数量：2");
    // The removed row was worth 2 × 80 = 160, so the total falls from 2160.00 to 2000.00.
    EXPECT_EQ(card->YsHj->text(), "2000.00");

    // An empty required field is refused before anything else.
    set("Lyxh", "");
    // The message list is not checked here; the refusal shows in the balloon.
    click("ModWz");
    EXPECT_EQ(balloonTexts().last(), "提示|主要信息（物资品名，领用状态,号码型号）不能有空白！");
}

TEST_F(CardMaterialsTest, TheHundredAndFirstIssueIsRefused)
{
    // Each pass fills all fields again through the helper. With the heading this makes 101 rows,
    // the most this grid takes, against 1000 records in the sub-tables.
    for (int i = 0; i < 100; ++i)
        issue("1", "0");
    ASSERT_EQ(card->WzQd->Rows(), 101);
    // Cleared so that an empty log afterwards proves that the refused issue wrote nothing.
    login.clearLog();
    issue("1", "0");
    EXPECT_EQ(card->WzQd->Rows(), 101);
    EXPECT_EQ(balloonTexts().last(), "提示|物资领用最多100条记录！");
    EXPECT_TRUE(login.log().isEmpty());
}

TEST_F(CardRowsTest, EveryPictureButtonTellsWhatItDoes)
{
    card->show();
    QCoreApplication::processEvents();
    const struct {
        const char* name;
        const char* tip;
    } cases[] = {
        {"TjSd", "按照当前详细参数信息增加一个时段设定。"},
        {"ScSd", "删除当前清单中选中的时段信息。"},
        {"Qksd", "删除当前清单中所有的时段信息。"},
        {"KbSd", "保存当前时段设定，用于其它员工设定的时候快速粘贴。"},
        {"ZtSd", "将已经保存到缓冲区的时段信息复制到当前清单中。"},
        {"AddFl", "添加本员工的劳动保障信息"},
        {"ModWz", "修改员工的物资领用记录，例如物资退回、结算等"},
        {"CmdBarCode", "生成员工编号的条形码！"},
        {"cmdSinglePrint", "[P].打印"},
        {"bc_cmd", "[C].关闭"},
        {"AddJl", "添加简历"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(w(QString::fromLatin1(c.name))->toolTip(), QString::fromUtf8(c.tip)) << c.name;
    // None is left without one.
    for (const ImageButton* button : card->findChildren<ImageButton*>()) {
        // Goes over every image button on the card and not just the table above, so a button added
        // later without a tip fails here by its object name.
        EXPECT_FALSE(button->toolTip().isEmpty()) << button->objectName().toStdString();
        // Shortcut keys appear in tips as [P] or [C]; a tip containing [& would still carry the
        // ampersand that marks an accelerator.
        EXPECT_FALSE(button->toolTip().contains(QLatin1String("[&"))) << button->objectName().toStdString();
    }
}
