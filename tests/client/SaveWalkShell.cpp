// The system windows in the walk over every window that saves: the account
// editor, the parameter window's workday calendar, the category editor and
// the print-format editor.
#include "tests/client/SaveWalk.h"

#include "client/common/rules/CategoryRules.h"
#include "client/core/ParameterSet.h"
#include "client/core/WorkdayCalendar.h"
#include "client/widgets/FlexGrid.h"
#include "shared/tree/DatabaseTree.h"
#include "tests/support/GridTestSupport.h"

#include <QComboBox>
#include <QDateEdit>
#include <QLineEdit>
#include <QListWidget>
#include <QTabBar>
#include <QTabWidget>

namespace hostra::test::walk {

namespace {

// The first field of a record in the tree (a node without children whose
// parent is no item): the clerk's pick.
tavo::TreeNode* FirstField(tavo::DatabaseTree& tree)
{
    // A queue, not a stack: children join at the end and items leave from the front, so the tree
    // is searched level by level and the shallowest field wins, the leftmost among equals.
    QList<QTreeWidgetItem*> open;
    for (int i = 0; i < tree.topLevelItemCount(); ++i)
        open.append(tree.topLevelItem(i));
    while (!open.isEmpty()) {
        QTreeWidgetItem* item = open.takeFirst();
        // A field needs a parent and a grandparent. In item, record, field the last one has both
        // and is returned; an empty record has only the item above it and is passed over. The
        // parent is tested first so that a top-level item is not followed through a null pointer.
        if (item->childCount() == 0 && item->parent() && item->parent()->parent())
            return static_cast<tavo::TreeNode*>(item);
        for (int i = 0; i < item->childCount(); ++i)
            open.append(item->child(i));
    }
    // An empty tree, or one with no leaf that deep, ends here; the caller has to test for null.
    return nullptr;
}

}  // namespace

// The fills do every step up to the last click and return the button that saves, so the walk can
// look at the filled boxes before it clicks.
QList<Save> ShellSaves()
{
    return {
        {QStringLiteral("Userfrm"), nullptr,
         [](DeskWalk&, QWidget* w) -> QWidget* {
             // The check looks for this ID as the tag <OP2> in the stored record, so the two texts
             // have to change together.
             TypeInto(Child<QLineEdit>(w, "UserID"), QStringLiteral("OP2"));
             TypeInto(Child<QLineEdit>(w, "UserName"), QStringLiteral("张三丰"));
             TypeInto(Child<QComboBox>(w, "UserDept"), QStringLiteral("前厅部"));
             TypeInto(Child<QLineEdit>(w, "UserPass"), QStringLiteral("op2"));
             // Added to the list (and logged), then the list is saved.
             WindowClick(Child<QWidget>(w, "CmdAdd"));
             // Looked at after CmdAdd has been clicked. A disabled button ignores clicks in Qt, so
             // this expectation tells a button that could not be pressed from a save that stored
             // nothing.
             QWidget* save = Child<QWidget>(w, "CmdFile");
             EXPECT_TRUE(save->isEnabled());
             return save;
         },
         {[](DeskWalk& desk) { return desk.serverTree->UserDatabase(); }, QStringLiteral("操作员定义"),
          QStringLiteral("<OP2>")},
         QString(),
         {QStringLiteral("用户信息清单已经保存成功！")}},
        {QStringLiteral("ParaFrm"), nullptr,
         [](DeskWalk&, QWidget* w) -> QWidget* {
             QTabBar* tabs = Child<QTabWidget>(w, "SSTab1")->tabBar();
             // The last tab, whatever their number: with three tabs the index is 2. The fields
             // below are on this page, so it is brought up before anything is typed.
             WindowClick(tabs, tabs->tabRect(tabs->count() - 1).center());
             TypeInto(Child<QComboBox>(w, "Rqsm"), QStringLiteral("调休"));
             auto* date = Child<QDateEdit>(w, "Tsrq");
             // WindowKey is given the window and not the field, so the date has to hold the focus
             // before the arrow key is sent; the same goes for the weekday box below.
             EXPECT_TRUE(FocusOn(date));
             // A day ahead, the day field stepped up by the arrow key.
             WindowKey(Qt::Key_Up, QString(), Qt::NoModifier, w);
             auto* weekday = Child<QComboBox>(w, "Hsxq");
             EXPECT_TRUE(FocusOn(weekday));
             WindowKey(Qt::Key_Down, QString(), Qt::NoModifier, w);
             // The day goes into the list first; the button returned then saves the list.
             WindowClick(Child<QWidget>(w, "AddRq"));
             return Child<QWidget>(w, "SaveRq");
         },
         {[](DeskWalk&) {
              // The two parameters are joined with nothing between them, so any separator has to
              // be in their own texts. They are read when the check runs.
              return Parameters().text(QStringLiteral("XtsjLj")) + Parameters().text(QStringLiteral("GzrDB"));
          },
          kWorkdayItem, QStringLiteral("调休")},
         WorkdayCalendar::kSaveLog,
         {},
         true},
        {QStringLiteral("FlmcFrm"), nullptr,
         [](DeskWalk&, QWidget* w) -> QWidget* {
             auto* list = Child<QComboBox>(w, "FlmcQd");
             // The index both loops below steer to; findText gives -1 when the category is not in
             // the list.
             const int at = list->findText(QStringLiteral("计量单位"));
             EXPECT_GE(at, 0);
             EXPECT_TRUE(FocusOn(list));
             // The category picked in the list.
             while (list->currentIndex() < at)
                 WindowKey(Qt::Key_Down, QString(), Qt::NoModifier, w);
             // At most one of the two loops has work to do. From 0 to a target of 2 the first
             // presses Down twice and this one is skipped; from 5 this one presses Up three times.
             while (list->currentIndex() > at)
                 WindowKey(Qt::Key_Up, QString(), Qt::NoModifier, w);
             // CmdAdd comes before the typing, and the grid then takes the focus so that the name
             // and its closing Enter go to it.
             WindowClick(Child<QWidget>(w, "CmdAdd"));
             auto* grid = Child<FlexGrid>(w, "FlxxQd");
             EXPECT_TRUE(FocusOn(grid));
             WindowType(QStringLiteral("箱\r"), w);
             return Child<QWidget>(w, "CmdSave");
         },
         {[](DeskWalk&) { return CategoryDatabase(); }, QStringLiteral("计量单位"), QStringLiteral("箱")},
         QStringLiteral("修改分类名称定义"),
         {QStringLiteral("分类名称修改成功")}},
        {QStringLiteral("PrtForm"), nullptr,
         [](DeskWalk&, QWidget* w) -> QWidget* {
             auto* formats = Child<QComboBox>(w, "FmtFile");
             EXPECT_GT(formats->count(), 0);
             // The first one picked from the list, and Enter.
             EXPECT_TRUE(FocusOn(formats));
             WindowKey(Qt::Key_Down, QString(), Qt::NoModifier, w);
             // Read after the arrow key has moved the choice; the check adds this text to the
             // folder to name the database it reads.
             Chosen("format") = formats->currentText();
             WindowKey(Qt::Key_Return, QStringLiteral("\r"), Qt::NoModifier, w);
             auto* tree = Child<tavo::DatabaseTree>(w, "RVLTrVw");
             tavo::TreeNode* field = FirstField(*tree);
             EXPECT_NE(field, nullptr);
             // The expectation above does not end the function, so the null is handed on before
             // the climb below would follow it.
             if (!field)
                 return nullptr;
             // Climbs from the field to its top-level item. Which item that is depends on the
             // format loaded, so its name is kept in Chosen and the check fetches it by a function
             // when it runs, leaving the fixed item name empty.
             QTreeWidgetItem* item = field;
             while (item->parent())
                 item = item->parent();
             Chosen("item") = item->text(0);
             // Picked in the tree (as a click picks it) and opened by Enter.
             EXPECT_TRUE(FocusOn(tree));
             // The field has to be the current item before Enter is sent, since that key acts on
             // the tree's current item.
             tree->setCurrentItem(field);
             WindowKey(Qt::Key_Return, QStringLiteral("\r"), Qt::NoModifier, w);
             auto* value = Child<QLineEdit>(w, "FldValue");
             // With the loaded value selected, the typed text replaces it instead of being added
             // to it.
             value->selectAll();
             TypeInto(value, QStringLiteral("改过"));
             // The change is applied to the field first, and only then is the button that saves
             // the format returned.
             WindowClick(Child<QWidget>(w, "Modify_field"));
             return Child<QWidget>(w, "Save_cmd");
         },
         {[](DeskWalk&) { return ParaTexts().Text(QStringLiteral("DygsLj")) + Chosen("format"); },
          QString(), QStringLiteral("改过"), [] { return Chosen("item"); }}},
    };
}

}  // namespace hostra::test::walk
