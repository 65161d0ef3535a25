// The row of picture buttons over their captions.
#include "tests/support/GridTestSupport.h"

#include "client/widgets/PictureButtonRow.h"

#include <QStyle>
#include <gtest/gtest.h>

using namespace hostra;
using namespace hostra::test;

// Builds rows of picture buttons and captions inside a plain window and checks what the row hands
// back and where it places things. Each test adds its pairs first and only then makes the row the
// window's layout. One-pair adds return the button and its caption, while the table form writes
// them into the caller's pointers. Grid row 0 holds the buttons, grid row 1 their captions, and
// each further pair takes the next column.
TEST(PictureButtonRow, EachButtonStandsOverItsCaptionInItsOwnColumn)
{
    QWidget window;
    auto* row = new PictureButtonRow;
    const QIcon icon = window.style()->standardIcon(QStyle::SP_DialogSaveButton);
    const auto [save, saveLb] = row->add(&window, {.name = "CmdSave",
                                                   .icon = icon,
                                                   .toolTip = "保存修改",
                                                   .caption = "保存",
                                                   .captionName = "LbSave",
                                                   .captionToolTip = "保存修改"});
    const auto [print, printLb] = row->add(&window, {.name = "CmdPrint", .caption = "打印", .captionName = "LbPrint"});
    window.setLayout(row);

    EXPECT_EQ(save->objectName(), "CmdSave");
    EXPECT_EQ(save->toolTip(), "保存修改");
    EXPECT_FALSE(save->icon().isNull());
    EXPECT_EQ(saveLb->objectName(), "LbSave");
    EXPECT_EQ(saveLb->text(), "保存");
    EXPECT_EQ(saveLb->toolTip(), "保存修改");
    // The print pair was added without a captionToolTip, so its caption has to come out with no
    // tip at all.
    EXPECT_TRUE(printLb->toolTip().isEmpty());
    EXPECT_EQ(save->parentWidget(), &window);
    EXPECT_EQ(printLb->parentWidget(), &window);

    // itemAtPosition takes the grid row first, then the column: save is at (0, 0) with its caption
    // at (1, 0), and print, added second, is at (0, 1) with its caption at (1, 1).
    EXPECT_EQ(row->itemAtPosition(0, 0)->widget(), save);
    EXPECT_EQ(row->itemAtPosition(1, 0)->widget(), saveLb);
    EXPECT_EQ(row->itemAtPosition(0, 1)->widget(), print);
    EXPECT_EQ(row->itemAtPosition(1, 1)->widget(), printLb);
    EXPECT_EQ(row->itemAtPosition(0, 0)->alignment(), Qt::AlignHCenter);
}

TEST(PictureButtonRow, ACaptionClicksItsButtonUnlessTheWindowRunsItsClicks)
{
    QWidget window;
    auto* row = new PictureButtonRow;
    const auto [linked, linkedLb] = row->add(&window, {.name = "Add_cmd", .caption = "增加", .captionName = "Add_lb"});
    // With captionClicksButton off the caption gets no button, so Button() is null below and a
    // click on it leaves unlinkedRuns at 0.
    const auto [unlinked, unlinkedLb] = row->add(
        &window, {.name = "Clear_cmd", .caption = "清空", .captionName = "Clear_lb", .captionClicksButton = false});
    window.setLayout(row);
    window.show();
    int linkedRuns = 0, unlinkedRuns = 0;
    QObject::connect(linked, &QAbstractButton::clicked, [&] { ++linkedRuns; });
    QObject::connect(unlinked, &QAbstractButton::clicked, [&] { ++unlinkedRuns; });

    EXPECT_EQ(linkedLb->Button(), linked);
    EXPECT_EQ(unlinkedLb->Button(), nullptr);
    ClickAt(linkedLb, QPoint(2, 2));
    ClickAt(unlinkedLb, QPoint(2, 2));
    EXPECT_EQ(linkedRuns, 1);
    EXPECT_EQ(unlinkedRuns, 0);
    // A disabled button must not be run through its caption either: the second click on the linked
    // caption leaves the count at 1.
    linked->setEnabled(false);
    ClickAt(linkedLb, QPoint(2, 2));
    EXPECT_EQ(linkedRuns, 1);
}

TEST(PictureButtonRow, ATableFillsTheWindowsMembersInOrder)
{
    QWidget window;
    auto* row = new PictureButtonRow;
    // The pointers start as null so that the assertions after the call can tell that add() filled
    // them.
    ImageButton* add = nullptr;
    ImageButton* clear = nullptr;
    CaptionLabel* addLb = nullptr;
    CaptionLabel* clearLb = nullptr;
    row->add(&window,
             {
                 {add, addLb, "Add_cmd", QStyle::SP_FileDialogNewFolder, "增加一行", "增加", "Add_lb"},
                 {clear, clearLb, "Clear_cmd", QStyle::SP_DialogResetButton, "清空全部", "清空", "Clear_lb"},
             },
             true, false);
    window.setLayout(row);
    // ASSERT ends the test here on a null pointer, before the lines below dereference it.
    ASSERT_NE(add, nullptr);
    ASSERT_NE(clearLb, nullptr);
    EXPECT_EQ(add->objectName(), "Add_cmd");
    EXPECT_EQ(clear->toolTip(), "清空全部");
    EXPECT_FALSE(clear->icon().isNull());
    EXPECT_EQ(addLb->text(), "增加");
    EXPECT_EQ(clearLb->objectName(), "Clear_lb");
    EXPECT_EQ(clearLb->toolTip(), "清空全部");  // the caption shares its button's tip
    EXPECT_EQ(addLb->Button(), nullptr);       // the window runs the captions' clicks
    EXPECT_EQ(row->itemAtPosition(0, 1)->widget(), clear);
    EXPECT_EQ(row->itemAtPosition(1, 0)->widget(), addLb);
}
