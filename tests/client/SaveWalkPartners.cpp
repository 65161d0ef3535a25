// The customers' and suppliers' windows in the walk over every window that
// saves: each saves in the card its 增加 opens.
#include "tests/client/SaveWalk.h"

#include "client/partners/rules/GroupCustomer.h"
#include "client/partners/rules/Supplier.h"
#include "client/partners/rules/SupplyInfo.h"

#include <QApplication>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextEdit>

namespace hostra::test::walk {

namespace {

// A field of the card shown now.
QString CardField(const char* card, const char* field)
{
    // The card is found by objectName and the field by type and name; a card without such a line
    // edit is passed over. The result is empty when nothing matches.
    for (QWidget* top : QApplication::topLevelWidgets()) {
        if (top->objectName() == QLatin1String(card)) {
            if (auto* box = top->findChild<QLineEdit*>(QString::fromLatin1(field)))
                return box->text();
        }
    }
    return QString();
}

// The widget that opens the card. The walk clicks it in the main window, and the fill then
// receives the card, not that window.
QWidget* AddButton(DeskWalk&, QWidget* window)
{
    return Child<QWidget>(window, "zj_cmd");
}

}  // namespace

// The window named in an entry is the main one, while the fill works in the card opened from it;
// that is why the checks look for the card under another objectName.
QList<Save> PartnerSaves()
{
    return {
        {QStringLiteral("khxxmain"), nullptr,
         [](DeskWalk&, QWidget* card) -> QWidget* {
             TypeInto(Child<QLineEdit>(card, "khmc"), QStringLiteral("甘肃饭店大楼"));
             return Child<QWidget>(card, "bc_cmd");
         },
         {[](DeskWalk&) { return partners::CustomerDatabase(); }, partners::kCustomerItem,
          QStringLiteral("甘肃饭店大楼")},
         QString(), {}, false, AddButton, true},
        {QStringLiteral("Gysmain"), nullptr,
         [](DeskWalk&, QWidget* card) -> QWidget* {
             // Only the name is typed. The supplier's database depends on the number in khbh,
             // which the card holds, so it is read from there when the check runs, not when this
             // list is built.
             TypeInto(Child<QLineEdit>(card, "khmc"), QStringLiteral("兰州食品公司"));
             return Child<QWidget>(card, "bc_cmd");
         },
         {[](DeskWalk&) { return partners::SupplierDatabase(CardField("Gysxx", "khbh")); }, partners::kSupplierItem,
          QStringLiteral("兰州食品公司")},
         QString(), {QStringLiteral("记录保存成功！")}, false, AddButton, true},
        {QStringLiteral("Gyxxmain"), nullptr,
         [](DeskWalk&, QWidget* card) -> QWidget* {
             // As with the supplier, the database is found by a number the fill does not type,
             // here the card's xxbh, so the card must still exist when the check asks for it.
             TypeInto(Child<QLineEdit>(card, "khmc"), QStringLiteral("兰州食品公司"));
             return Child<QWidget>(card, "bc_cmd");
         },
         {[](DeskWalk&) { return partners::SupplyInfoDatabase(CardField("Gyxxxx", "xxbh")); },
          partners::kSupplyInfoItem, QStringLiteral("兰州食品公司")},
         QString(), {QStringLiteral("记录保存成功！")}, false, AddButton, true},
    };
}

}  // namespace hostra::test::walk
