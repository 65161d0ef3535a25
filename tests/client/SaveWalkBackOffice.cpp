// The back office's windows in the walk over every window that saves: the
// registers, personnel and the office.
#include "tests/client/SaveWalk.h"

#include "client/office/rules/TimedTask.h"
#include "client/office/rules/WorkPlanTask.h"
#include "client/personnel/rules/StaffDatabases.h"
#include "client/registers/rules/RegisterMember.h"
#include "client/registers/rules/RegisterRules.h"
#include "client/registers/rules/ShopUnit.h"

#include <QComboBox>
#include <QLineEdit>

namespace hostra::test::walk {

QList<Save> BackOfficeSaves()
{
    return {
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
