// The back office's windows in the walk over every window that saves: the
// registers, personnel and the office.
#include "tests/client/SaveWalk.h"

#include "client/attendance/rules/AttendanceDayDb.h"
#include "client/office/rules/TimedTask.h"
#include "client/office/rules/WorkPlanTask.h"
#include "client/personnel/rules/StaffDatabases.h"
#include "client/registers/rules/RegisterMember.h"
#include "client/registers/rules/RegisterRules.h"
#include "client/registers/rules/ShopUnit.h"

#include <QComboBox>
#include <QDate>
#include <QLineEdit>

namespace hostra::test::walk {

namespace {

// 0001 张三 of the front office, with his card.
void SeedEmployee(DeskWalk& desk)
{
    const QString summary = QStringLiteral("<编号>0001</编号><姓名>张三</姓名><所在部门>前厅部</所在部门>"
                                           "<职务>服务员</职务><识别卡号>8800000001</识别卡号>");
    for (const QString& db : {StaffDatabases::Summary(), StaffDatabases::Detail()})
        ASSERT_EQ(desk.writeRecord(db, QStringLiteral("前厅部"), QStringLiteral("0001"), summary), 0);
}

}  // namespace

QList<Save> BackOfficeSaves()
{
    return {
        // The clock terminal: the card swiped (typed) and Enter.
        {QStringLiteral("FrmKq"), SeedEmployee,
         [](DeskWalk&, QWidget* w) -> QWidget* {
             QWidget* input = Child<QComboBox>(w, "KqBuf");
             TypeInto(input, QStringLiteral("8800000001"));
             return input;
         },
         {[](DeskWalk&) { return AttendanceDayDb(QDate::currentDate()); }, kClockItem, QStringLiteral("张三")},
         QString(), {}, false, nullptr, false,
         [](QWidget* input) { WindowKey(Qt::Key_Return, QStringLiteral("\r"), Qt::NoModifier, input); }},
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
             TypeInto(Child<QLineEdit>(w, "Bmmc"), QStringLiteral("工程部"));
             // The button takes a name at the window's next tick.
             QWidget* add = Child<QWidget>(w, "CmdAddBm");
             EXPECT_TRUE(WaitFor([add] { return add->isEnabled(); }));
             return add;
         },
         {[](DeskWalk&) { return StaffDatabases::Detail(); }, QString(), QStringLiteral("<工程部>")},
         QStringLiteral("修改创建部门成功")},
        {QStringLiteral("frmTimer"), nullptr,
         [](DeskWalk&, QWidget* w) -> QWidget* {
             QWidget* add = Child<QWidget>(w, "CmdAdd");
             WindowClick(add);
             TypeInto(Child<QComboBox>(w, "Rwnr"), QStringLiteral("晨会"));
             TypeInto(Child<QLineEdit>(w, "Mbsj"), QStringLiteral("23:59:00"));
             return add;
         },
         {[](DeskWalk&) { return office::TaskDatabase(); }, office::kTaskItem, QStringLiteral("晨会")}},
        {QStringLiteral("GzjhFrm"), nullptr,
         [](DeskWalk&, QWidget* w) -> QWidget* {
             TypeInto(Child<QComboBox>(w, "Zrr"), QStringLiteral("甲"));
             TypeInto(Child<QComboBox>(w, "Rwnr"), QStringLiteral("巡查"));
             return Child<QWidget>(w, "CmdAdd");
         },
         {[](DeskWalk&) { return office::PlanDatabase(); }, office::kPlanItem, QStringLiteral("巡查")},
         QStringLiteral("录入计划任务信息")},
        {QStringLiteral("frmYsk"), nullptr,
         [](DeskWalk&, QWidget* w) -> QWidget* {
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
