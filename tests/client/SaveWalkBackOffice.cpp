// The back office's windows in the walk over every window that saves: the
// registers, personnel and the office.
#include "tests/client/SaveWalk.h"

#include "client/attendance/rules/AbsenceList.h"
#include "client/attendance/rules/AttendanceDayDb.h"
#include "client/office/rules/TimedTask.h"
#include "client/office/rules/WorkPlanTask.h"
#include "client/personnel/rules/StaffDatabases.h"
#include "client/registers/rules/RegisterMember.h"
#include "client/registers/rules/RegisterRules.h"
#include "client/personnel/ui/EmployeeEditorFactory.h"
#include "client/personnel/ui/frmManRecord.h"
#include "client/registers/rules/ShopUnit.h"

#include <QComboBox>
#include <QDate>
#include <QLineEdit>
#include <QTabBar>
#include <QTabWidget>

namespace hostra::test::walk {

namespace {

// 0001 张三 of the front office, with his card.
void SeedEmployee(DeskWalk& desk)
{
    // The number 0001 is also the record's name and the department is also the item it is written
    // under, so all three must be changed together. The card number is the one the clock
    // terminal's save types.
    const QString summary = QStringLiteral("<编号>0001</编号><姓名>张三</姓名><所在部门>前厅部</所在部门>"
                                           "<职务>服务员</职务><识别卡号>8800000001</识别卡号>");
    // The same text goes into the summary and the detail database, under the department as item. A
    // failed write ends this function at once, so the second database may then be left without the
    // record.
    for (const QString& db : {StaffDatabases::Summary(), StaffDatabases::Detail()})
        ASSERT_EQ(desk.writeRecord(db, QStringLiteral("前厅部"), QStringLiteral("0001"), summary), 0);
}

// 0001 张三 of the front office, on a day shift of every weekday: the
// attendance check offers it for his absences.
void SeedEmployeeOnShift(DeskWalk& desk)
{
    // All seven days are set because the absence is entered for yesterday, which can be any day of
    // the week depending on when the walk runs.
    const QString summary = QStringLiteral(
        "<编号>0001</编号><姓名>张三</姓名><所在部门>前厅部</所在部门><职务>服务员</职务>"
        "<考勤时段><01><班次名称>全天班</班次名称><开始时间>08:00:00</开始时间><结束时间>17:00:00</结束时间>"
        "<星期设定>1111111</星期设定></01></考勤时段>");
    for (const QString& db : {StaffDatabases::Summary(), StaffDatabases::Detail()})
        ASSERT_EQ(desk.writeRecord(db, QStringLiteral("前厅部"), QStringLiteral("0001"), summary), 0);
}

// A list box picked from the keyboard: its first entry, where it shows none.
void PickFirst(QComboBox* box)
{
    // A fatal assertion returns from this helper only. The fill that called it goes on to its next
    // field, so one missing box can bring further failures after it.
    ASSERT_NE(box, nullptr);
    ASSERT_TRUE(FocusOn(box));
    // Down is pressed only at index -1, where it moves to entry 0. Pressed on a box that already
    // shows entry 0, it would move on to entry 1.
    if (box->currentIndex() < 0)
        WindowKey(Qt::Key_Down, QString(), Qt::NoModifier, box);
    // A box without entries still has no text after the key, and is reported here by its object
    // name.
    EXPECT_FALSE(box->currentText().isEmpty()) << box->objectName().toStdString();
}

// The day the attendance check opens on.
QString Yesterday()
{
    return QDate::currentDate().addDays(-1).toString(QStringLiteral("yyyy-MM-dd"));
}

}  // namespace

QList<Save> BackOfficeSaves()
{
    // Each entry fills Save by position: window, seed, fill, stored, log, told, keptOpen, opens,
    // hidesWhenSaved, act, closesOpened. Whatever an entry leaves off at the end keeps its
    // default, so a field added in the middle of Save shifts the values here. A null seed means
    // the window needs no records beforehand.
    return {
        // The clock terminal: the card swiped (typed) and Enter.
        {QStringLiteral("FrmKq"), SeedEmployee,
         [](DeskWalk&, QWidget* w) -> QWidget* {
             // Only the card number is typed, never the name. Finding 张三 in today's clock item
             // therefore shows that the number was matched to the seeded employee.
             QWidget* input = Child<QComboBox>(w, "KqBuf");
             TypeInto(input, QStringLiteral("8800000001"));
             // The field itself is returned, not a button, because this entry's act sends Return
             // to it.
             return input;
         },
         {[](DeskWalk&) { return AttendanceDayDb(QDate::currentDate()); }, kClockItem, QStringLiteral("张三")},
         QString(), {}, false, nullptr, false,
         [](QWidget* input) { WindowKey(Qt::Key_Return, QStringLiteral("\r"), Qt::NoModifier, input); }},
        // The staff list: a new employee on its card, whose 关闭 answered 是
        // hands him to the list, which saves him; the clerk closes the list.
        {QStringLiteral("FrmYgxx"), SeedEmployee,
         [](DeskWalk& desk, QWidget* w) -> QWidget* {
             // The input mode is set before CmdAdd is clicked, since the steps after the click
             // look for the card as a child of the list window.
             StaffInputMode() = kCardInput;
             WindowClick(Child<QWidget>(w, "CmdAdd"));
             auto* card = w->findChild<frmManRecord*>();
             EXPECT_TRUE(card && card->isVisible());
             // The lambda returns a value, so the fatal assertions of GoogleTest can't be used in
             // it. The expectation above only records the failure, and this test keeps the null
             // card from being used.
             if (!card)
                 return nullptr;
             // The record is looked for under 前厅部, so the first department offered has to be the
             // one the seed wrote.
             PickFirst(Child<QComboBox>(card, "YgBm"));
             TypeInto(Child<QLineEdit>(card, "YgXm"), QStringLiteral("李四"));
             // Nothing is typed into YgBh: the card must have put a number there by itself.
             EXPECT_FALSE(Child<QLineEdit>(card, "YgBh")->text().isEmpty());
             // The answer is queued before the button is returned, because the question comes up
             // only once the walk clicks it. The same question is listed in what the save tells.
             desk.messages.answers.append(tavo::ui::MsgAnswer::Yes);
             return Child<QWidget>(card, "bc_cmd");
         },
         {[](DeskWalk&) { return StaffDatabases::Detail(); }, QStringLiteral("前厅部"), QStringLiteral("李四")},
         QStringLiteral("新增员工信息"), {QStringLiteral("保存当前新员工记录吗？")}, false, nullptr, false, nullptr,
         true},
        // The attendance check: an absence added by hand to the day it
        // shows, yesterday.
        {QStringLiteral("frmCheck"), SeedEmployeeOnShift,
         [](DeskWalk&, QWidget* w) -> QWidget* {
             // Index 1 is the second page. It must be showing before the boxes below are used, as
             // a widget on a hidden page can't take the focus.
             QTabBar* tabs = Child<QTabWidget>(w, "KqTab")->tabBar();
             WindowClick(tabs, tabs->tabRect(1).center());
             PickFirst(Child<QComboBox>(w, "YgBh"));
             PickFirst(Child<QComboBox>(w, "Qqbc"));
             PickFirst(Child<QComboBox>(w, "Qqlb"));
             // This is the one text typed here, the other fields being picked from lists, so it is
             // what the check looks for in yesterday's absences.
             TypeInto(Child<QLineEdit>(w, "Qqsm"), QStringLiteral("家中有事"));
             return Child<QWidget>(w, "AddQq");
         },
         {[](DeskWalk&) { return AbsenceListDatabase(Yesterday()); }, kAbsenceItem, QStringLiteral("家中有事")},
         QStringLiteral("手工增加处理缺勤记录操作")},
        {QStringLiteral("ShopSet"), nullptr,
         [](DeskWalk&, QWidget* w) -> QWidget* {
             TypeInto(Child<QLineEdit>(w, "Pm"), QStringLiteral("A01"));
             TypeInto(Child<QLineEdit>(w, "Lch"), QStringLiteral("1"));
             TypeInto(Child<QLineEdit>(w, "Mj"), QStringLiteral("30"));
             return Child<QWidget>(w, "CmdAdd");
         },
         {[](DeskWalk&) { return ShopUnitDatabase(); }, kShopUnitItem, QStringLiteral("A01")}},
        {QStringLiteral("frmBm"), nullptr,
         [](DeskWalk&, QWidget* w) -> QWidget* {
             // A department is found as an item of the staff database, not as a record. The stored
             // item is therefore left empty and the name is looked for as <工程部> among the item
             // names.
             TypeInto(Child<QLineEdit>(w, "Bmmc"), QStringLiteral("工程部"));
             // The button takes a name at the window's next tick.
             QWidget* add = Child<QWidget>(w, "CmdAddBm");
             // A click on a disabled button does nothing, so without this wait the save could be
             // lost. If the wait runs out, the failure is recorded and the button is returned all
             // the same.
             EXPECT_TRUE(WaitFor([add] { return add->isEnabled(); }));
             return add;
         },
         {[](DeskWalk&) { return StaffDatabases::Detail(); }, QString(), QStringLiteral("<工程部>")},
         QStringLiteral("修改创建部门成功")},
        {QStringLiteral("frmTimer"), nullptr,
         [](DeskWalk&, QWidget* w) -> QWidget* {
             // CmdAdd is clicked twice: here, before the fields are filled, and again by the walk,
             // which clicks the returned button to save them.
             QWidget* add = Child<QWidget>(w, "CmdAdd");
             WindowClick(add);
             TypeInto(Child<QComboBox>(w, "Rwnr"), QStringLiteral("晨会"));
             // With this time the task still lies ahead, unless the walk runs in the last minute
             // of the day.
             TypeInto(Child<QLineEdit>(w, "Mbsj"), QStringLiteral("23:59:00"));
             return add;
         },
         {[](DeskWalk&) { return office::TaskDatabase(); }, office::kTaskItem, QStringLiteral("晨会")}},
        {QStringLiteral("GzjhFrm"), nullptr,
         [](DeskWalk&, QWidget* w) -> QWidget* {
             // Here the fields are filled straight away and CmdAdd is clicked once, by the walk.
             TypeInto(Child<QComboBox>(w, "Zrr"), QStringLiteral("甲"));
             TypeInto(Child<QComboBox>(w, "Rwnr"), QStringLiteral("巡查"));
             return Child<QWidget>(w, "CmdAdd");
         },
         {[](DeskWalk&) { return office::PlanDatabase(); }, office::kPlanItem, QStringLiteral("巡查")},
         QStringLiteral("录入计划任务信息")},
        {QStringLiteral("frmYsk"), nullptr,
         [](DeskWalk&, QWidget* w) -> QWidget* {
             // This window and the two after it share RegisterDatabase and differ by their member.
             // Database and item must come from the same member, or the check reads another
             // register.
             QWidget* add = Child<QWidget>(w, "CmdAdd");
             WindowClick(add);
             TypeInto(Child<QLineEdit>(w, "Je"), QStringLiteral("250"));
             TypeInto(Child<QComboBox>(w, "Yskyy"), QStringLiteral("房费"));
             TypeInto(Child<QComboBox>(w, "Mqzt"), QStringLiteral("未收"));
             return add;
         },
         {[](DeskWalk&) { return RegisterDatabase(ReceivablesMember()); }, ReceivablesMember().item, QStringLiteral("房费")}},
        {QStringLiteral("frmWX"), nullptr,
         [](DeskWalk&, QWidget* w) -> QWidget* {
             QWidget* add = Child<QWidget>(w, "CmdAdd");
             WindowClick(add);
             TypeInto(Child<QLineEdit>(w, "Fh"), QStringLiteral("101"));
             TypeInto(Child<QComboBox>(w, "Wxyy"), QStringLiteral("漏水"));
             TypeInto(Child<QComboBox>(w, "Mqzt"), QStringLiteral("待修"));
             return add;
         },
         {[](DeskWalk&) { return RegisterDatabase(RepairsMember()); }, RepairsMember().item, QStringLiteral("漏水")}},
        {QStringLiteral("frmShw"), nullptr,
         [](DeskWalk&, QWidget* w) -> QWidget* {
             QWidget* add = Child<QWidget>(w, "CmdAdd");
             WindowClick(add);
             TypeInto(Child<QLineEdit>(w, "Swms"), QStringLiteral("黑色钱包"));
             TypeInto(Child<QComboBox>(w, "Sddd"), QStringLiteral("大堂"));
             return add;
         },
         {[](DeskWalk&) { return RegisterDatabase(LostFoundMember()); }, LostFoundMember().item, QStringLiteral("黑色钱包")}},
    };
}

}  // namespace hostra::test::walk
