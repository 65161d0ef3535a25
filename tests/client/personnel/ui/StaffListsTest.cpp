// The department and staff-name lists for other windows, into combo boxes
// and list widgets.
#include "tests/client/personnel/ui/PersonnelTestSupport.h"

#include "client/personnel/ui/StaffLists.h"

#include <QComboBox>
#include <QListWidget>

using namespace hostra;
using namespace hostra::test;

namespace {

QStringList Texts(const QComboBox& box)
{
    QStringList texts;
    for (int i = 0; i < box.count(); ++i)
        texts << box.itemText(i);
    return texts;
}

QStringList Texts(const QListWidget& list)
{
    QStringList texts;
    for (int i = 0; i < list.count(); ++i)
        texts << list.item(i)->text();
    return texts;
}

class StaffListsTest : public PersonnelTest {
protected:
    void SetUp() override
    {
        PersonnelTest::SetUp();
        // A fatal failure in the base SetUp returns from that function alone, so it is checked
        // here before the departments are filled.
        if (HasFatalFailure())
            return;
        // 李四 belongs to 前厅部 but names 客房部 in the fifth field; 005 below does so in the sixth. Both
        // count as staff of 客房部.
        department("前厅部", {{"002", "李四", "前厅部", "", "客房部"}, {"007", "周八", "前厅部"}});
        department("客房部", {{"003", "王五", "客房部", "", "客房部"}, {"001", "孙七", "客房部"}});
        department("餐饮部", {{"005", "李四", "餐饮部", "", "", "客房部"}});
    }
};

}  // namespace

TEST_F(StaffListsTest, DepartmentsAreAppendedAfterWhatTheListHolds)
{
    QComboBox combo;
    combo.addItem("（请选择）");
    LoadBmToList(&combo);
    EXPECT_EQ(Texts(combo), QStringList({"（请选择）", "前厅部", "客房部", "餐饮部"}));
    QListWidget list;
    LoadBmToList(store, &list);
    // The second call appends again without clearing or merging: three departments become six
    // entries.
    LoadBmToList(store, &list);
    EXPECT_EQ(Texts(list), QStringList({"前厅部", "客房部", "餐饮部", "前厅部", "客房部", "餐饮部"}));
}

TEST_F(StaffListsTest, StaffNamesOfADepartmentHoldEachNameOnce)
{
    QListWidget departments;
    LoadBmToList(&departments);
    QComboBox names;
    names.addItem("旧");
    // An empty department returns with the old entry still in place, while a named one replaces
    // it.
    LoadYglstByBm(QString(), &departments, &names);
    EXPECT_EQ(Texts(names), QStringList({"旧"}));
    // 李四 is a part-timer twice over; 王五 is staff and part-timer.
    LoadYglstByBm("客房部", &departments, &names);
    EXPECT_EQ(Texts(names), QStringList({"李四", "王五", "孙七"}));

    QComboBox departmentBox;
    // The given list decides where to look: with 餐饮部 alone, 005 is found as a part-timer of 客房部,
    // and 王五 and 孙七 are not.
    departmentBox.addItems({"餐饮部"});
    QListWidget nameList;
    nameList.addItem("旧");
    LoadYglstByBm(store, "客房部", &departmentBox, &nameList);
    EXPECT_EQ(Texts(nameList), QStringList({"李四"}));
}
