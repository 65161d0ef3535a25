// List and combo box helpers.
#include "client/common/ui/ListHelpers.h"

#include <QComboBox>
#include <QListWidget>
#include <gtest/gtest.h>

using namespace hostra;

// Adding to a list box or combo box trims the text and drops blanks and exact repeats, and setting
// the drop height leaves room for fifteen entries.
TEST(ListHelpers, AddListUniqueTrimsAndSkipsDuplicates)
{
    QListWidget list;
    list.addItem("甲");
    AddListUnique(&list, " 甲 ");
    AddListUnique(&list, "   ");
    AddListUnique(&list, " 乙");
    AddListUnique(&list, "甲 乙");
    // The three are 甲, 乙 and 甲 乙: inner blanks are kept.
    ASSERT_EQ(list.count(), 3);
    EXPECT_EQ(list.item(1)->text(), "乙");

    QComboBox combo;
    combo.addItem("Abc");
    AddListUnique(&combo, "abc");  // exact comparison: a new entry
    AddListUnique(&combo, "Abc ");
    EXPECT_EQ(combo.count(), 2);

    QWidget window;
    SetComboDropHeight(&window, &combo);
    EXPECT_EQ(combo.maxVisibleItems(), 15);
}
