// The front desk's and the folios' windows in the walk over every window
// that saves.
#include "tests/client/SaveWalk.h"

#include "client/folios/rules/ChargeKind.h"
#include "client/folios/rules/FolioPaths.h"
#include "client/folios/rules/FolioRegister.h"
#include "client/frontdesk/rules/ReservationStore.h"
#include "client/frontdesk/rules/RoomRecordService.h"
#include "client/widgets/FlexGrid.h"
#include "tests/support/GridTestSupport.h"

#include <QComboBox>
#include <QDate>
#include <QLineEdit>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>

namespace hostra::test::walk {

QString OpenFolio()
{
    return QDate::currentDate().toString(QStringLiteral("yyMMdd")) + QStringLiteral("080000");
}

void SeedOpenFolio(DeskWalk& desk)
{
    const QString guest = QStringLiteral("<客人姓名>赵六</客人姓名><付费客人>1</付费客人>");
    ASSERT_EQ(desk.writeRecord(folios::FolioRegisterDb(), folios::kRegisterItem, OpenFolio(),
                               QStringLiteral("<201><床位01>") + guest + QStringLiteral("</床位01></201><基本信息>") +
                                   guest + QStringLiteral("</基本信息>")),
              0);
}

QList<Save> DeskSaves()
{
    return {
        {QStringLiteral("QdjzFrm"), SeedOpenFolio,
         [](DeskWalk&, QWidget* w) -> QWidget* {
             TypeInto(Child<QComboBox>(w, "Jzh"), OpenFolio());
             TypeInto(Child<QComboBox>(w, "Cymc"), QStringLiteral("酒水"));
             TypeInto(Child<QLineEdit>(w, "Xfje"), QStringLiteral("45"));
             return Child<QPushButton>(w, "XfAdd");
         },
         {[](DeskWalk&) { return folios::FolioChargeDb(OpenFolio()); }, folios::ChargeItemName(folios::ChargeKind::Catering),
          QStringLiteral("<金额>45.00</金额>")},
         QStringLiteral("签单记账增加操作")},
        {QStringLiteral("FyxxFrm"), SeedOpenFolio,
         [](DeskWalk&, QWidget* w) -> QWidget* {
             TypeInto(Child<QComboBox>(w, "Jzh"), OpenFolio());
             QTabBar* tabs = Child<QTabWidget>(w, "SSTab1")->tabBar();
             WindowClick(tabs, tabs->tabRect(2).center());
             TypeInto(Child<QComboBox>(w, "Cymc"), QStringLiteral("中餐"));
             TypeInto(Child<QLineEdit>(w, "Xfje"), QStringLiteral("88"));
             return Child<QPushButton>(w, "XfAdd");
         },
         {[](DeskWalk&) { return folios::FolioChargeDb(OpenFolio()); }, folios::ChargeItemName(folios::ChargeKind::Catering),
          QStringLiteral("<金额>88.00</金额>")},
         QStringLiteral("餐饮娱乐服务增加操作")},
        {QStringLiteral("RoomSet"), nullptr,
         [](DeskWalk&, QWidget* w) -> QWidget* {
             TypeInto(Child<QLineEdit>(w, "Fjh"), QStringLiteral("909"));
             TypeInto(Child<QLineEdit>(w, "Lch"), QStringLiteral("9"));
             TypeInto(Child<QLineEdit>(w, "Cws"), QStringLiteral("2"));
             auto* type = Child<QComboBox>(w, "Fjlx");
             if (type->isEditable())
                 TypeInto(type, QStringLiteral("标准间"));
             else
                 type->setCurrentIndex(0);
             return Child<QWidget>(w, "CmdAdd");
         },
         {[](DeskWalk&) { return RoomDatabase(); }, kRoomItem, QStringLiteral("<房间号>909</房间号>")}},
        {QStringLiteral("frmYD"), nullptr,
         [](DeskWalk&, QWidget* w) -> QWidget* {
             QWidget* add = Child<QWidget>(w, "CmdAdd");
             WindowClick(add);
             TypeInto(Child<QLineEdit>(w, "Krdw"), QStringLiteral("东方公司"));
             TypeInto(Child<QLineEdit>(w, "Ydr"), QStringLiteral("李四"));
             TypeInto(Child<QLineEdit>(w, "Dfjs"), QStringLiteral("1"));
             // A room held for it, picked on the rooms' page.
             QTabBar* tabs = Child<QTabWidget>(w, "SSTab1")->tabBar();
             WindowClick(tabs, tabs->tabRect(2).center());
             ClickCell(*Child<FlexGrid>(w, "KfQd"), 1, 0);
             WindowClick(tabs, tabs->tabRect(0).center());
             return add;
         },
         {[](DeskWalk&) { return ReservationDatabase(); }, kReservationItem, QStringLiteral("<客人单位>东方公司</客人单位>")}},
    };
}

}  // namespace hostra::test::walk
