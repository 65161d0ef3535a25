/*
 * Checks the grid widget from two sides: its own numbering of rows and columns, and the Qt view
 * and model beneath it. With one fixed row, grid row 0 is shown by the horizontal header and is
 * not a model row, so tests convert a grid row with ToModelRow before they ask for an index or a
 * rectangle. The ShownGrid tests use a visible, filled grid for mouse, width and painting checks,
 * while the others build their own. Order matters when a range is set: SetRow resets RowSel and
 * SetCol resets ColSel, so the range end is set after its start.
 */
#include "tests/support/GridTestSupport.h"

#include "client/widgets/FlexGrid.h"

#include <QHeaderView>
#include <QIcon>
#include <QImage>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QPixmap>
#include <gtest/gtest.h>
#include <memory>

using namespace hostra;
using namespace hostra::test;

namespace {

// A grid on screen (offscreen platform), 96 dpi, captions in row 0.
class ShownGrid : public ::testing::Test {
protected:
    // The dpi is fixed so that the widths in pixels come out the same on every machine. 101 rows
    // are far more than 300 pixels can show, which the scrolling tests need, and a cell's text
    // names its own row and column.
    void SetUp() override
    {
        grid.SetLogicalDpi(96);
        grid.resize(500, 300);
        grid.SetCols(4);
        grid.SetRows(101);
        for (int r = 0; r < grid.Rows(); ++r)
            for (int c = 0; c < grid.Cols(); ++c)
                grid.SetTextMatrix(r, c, r == 0 ? QStringLiteral("列%1").arg(c) : QStringLiteral("%1-%2").arg(r).arg(c));
        grid.show();
    }
    FlexGrid grid;
};

// Counts the emissions of a signal.
template <typename Signal>
std::shared_ptr<int> Count(FlexGrid& grid, Signal signal)
{
    // The counter is shared between the caller and the connected lambda, because the connection
    // lives on after this function returns.
    auto count = std::make_shared<int>(0);
    QObject::connect(&grid, signal, &grid, [count] { ++*count; });
    return count;
}

}  // namespace

TEST(FlexGrid, StartsLikeTheClassicControl)
{
    FlexGrid grid;
    EXPECT_EQ(grid.Rows(), 2);
    EXPECT_EQ(grid.Cols(), 2);
    EXPECT_EQ(grid.FixedRows(), 1);
    EXPECT_EQ(grid.FixedCols(), 1);
    // The first cell that is not fixed is the current one.
    EXPECT_EQ(grid.Row(), 1);
    EXPECT_EQ(grid.Col(), 1);
}

TEST_F(ShownGrid, RowZeroIsAFrozenHeaderWhileTheRowsScroll)
{
    QHeaderView* header = grid.horizontalHeader();
    ASSERT_TRUE(header->isVisible());
    EXPECT_EQ(grid.model()->headerData(2, Qt::Horizontal).toString(), "列2");
    EXPECT_EQ(grid.model()->rowCount(), 100);  // row 0 is not a scrolling row

    // Grid row 50 is the model's row 49, as the caption row is not counted there. The point just
    // inside the top left corner must then hit the cell "50-0".
    grid.SetTopRow(50);
    EXPECT_EQ(grid.TopRow(), 50);
    EXPECT_TRUE(header->isVisible());
    EXPECT_EQ(grid.model()->headerData(2, Qt::Horizontal).toString(), "列2");
    const QModelIndex top = grid.indexAt(QPoint(5, 2));
    EXPECT_EQ(grid.model()->data(top).toString(), "50-0");

    grid.SetTextMatrix(0, 2, "新标题");
    EXPECT_EQ(grid.model()->headerData(2, Qt::Horizontal).toString(), "新标题");

    // Without a fixed row, row 0 turns into an ordinary scrolling row: the header goes and the
    // model has 101 rows instead of 100.
    grid.SetFixedRows(0);
    EXPECT_FALSE(header->isVisible());
    EXPECT_EQ(grid.model()->rowCount(), 101);
}

TEST_F(ShownGrid, ColumnWidthIsKeptInTwipsAndShownAtTheLogicalDpi)
{
    // There are 1440 twips to the inch, so this is 96 pixels at 96 dpi and 192 at 192 dpi. The
    // width in twips stays as it was set when the dpi changes.
    grid.SetColWidth(2, 1440);
    EXPECT_EQ(grid.ColWidth(2), 1440);
    EXPECT_EQ(grid.columnWidth(2), 96);
    grid.SetLogicalDpi(192);
    EXPECT_EQ(grid.ColWidth(2), 1440);
    EXPECT_EQ(grid.columnWidth(2), 192);

    // Width 0 hides the column, and a later width has to show it again: 720 twips at 192 dpi are
    // 96 pixels.
    grid.SetColWidth(2, 0);
    EXPECT_EQ(grid.ColWidth(2), 0);
    EXPECT_TRUE(grid.isColumnHidden(2));
    grid.SetColWidth(2, 720);
    EXPECT_FALSE(grid.isColumnHidden(2));
    EXPECT_EQ(grid.columnWidth(2), 96);

    // The operator dragging a column edge: the model follows, in twips.
    grid.horizontalHeader()->resizeSection(1, 48);
    EXPECT_EQ(grid.ColWidth(1), 360);  // 48 px at 192 dpi
}

TEST_F(ShownGrid, NewColumnsGetTheDefaultWidth)
{
    grid.SetCols(6);
    EXPECT_EQ(grid.ColWidth(5), FlexGridModel::kDefaultColWidth);
    EXPECT_EQ(grid.columnWidth(5), FlexGridModel::kDefaultColWidth * 96 / 1440);
}

TEST_F(ShownGrid, HeaderPressReportsRowZeroAndTheSection)
{
    auto clicks = Count(grid, &FlexGrid::Click);
    auto ups = Count(grid, &FlexGrid::MouseUp);
    // Grid row 0 has no model index, so the press arrives through the header and still has to
    // raise the same Click and MouseUp as a cell.
    ClickHeader(grid, 2);
    EXPECT_EQ(grid.MouseRow(), 0);
    EXPECT_EQ(grid.MouseCol(), 2);
    EXPECT_EQ(*clicks, 1);
    EXPECT_EQ(*ups, 1);
    EXPECT_EQ(grid.Row(), 1);  // a header press does not move the current cell

    // The view is scrolled first, to show that MouseRow gives the grid's row and not the position
    // on the screen.
    grid.SetTopRow(30);
    ClickCell(grid, 33, 3);
    EXPECT_EQ(grid.MouseRow(), 33);
    EXPECT_EQ(grid.MouseCol(), 3);
    EXPECT_EQ(grid.Row(), 33);
    EXPECT_EQ(grid.Col(), 3);
}

TEST_F(ShownGrid, DoubleClickRaisesOneClickAndOneDblClick)
{
    auto clicks = Count(grid, &FlexGrid::Click);
    auto doubles = Count(grid, &FlexGrid::DblClick);
    const QModelIndex index = grid.Matrix().index(grid.Matrix().ToModelRow(3), 2);
    const QPoint p = grid.visualRect(index).center();
    ClickAt(grid.viewport(), p);
    // Qt sends the second press of a double click as this event, followed by a normal release.
    // That last release must not raise a second Click.
    SendMouse(grid.viewport(), QEvent::MouseButtonDblClick, p);
    SendMouse(grid.viewport(), QEvent::MouseButtonRelease, p);
    EXPECT_EQ(*clicks, 1);
    EXPECT_EQ(*doubles, 1);
    EXPECT_EQ(grid.MouseRow(), 3);
}

TEST_F(ShownGrid, ShiftClickExtendsTheSelectionAndKeepsTheCurrentCell)
{
    ClickCell(grid, 5, 1);
    // Cell (5, 1) stays the anchor and only the end moves: rows 5 to 8 by columns 1 to 3 make 12
    // selected cells.
    ClickCell(grid, 8, 3, Qt::ShiftModifier);
    EXPECT_EQ(grid.Row(), 5);
    EXPECT_EQ(grid.Col(), 1);
    EXPECT_EQ(grid.RowSel(), 8);
    EXPECT_EQ(grid.ColSel(), 3);
    EXPECT_EQ(grid.selectionModel()->selectedIndexes().size(), 4 * 3);

    // Dragging from a cell extends the selection the same way.
    const auto centre = [&](int row, int col) {
        return grid.visualRect(grid.Matrix().index(grid.Matrix().ToModelRow(row), col)).center();
    };
    // A press without Shift starts a new range at its own cell, so nothing of the earlier one is
    // left: rows 2 to 4 by columns 2 and 3.
    SendMouse(grid.viewport(), QEvent::MouseButtonPress, centre(2, 2));
    SendMouse(grid.viewport(), QEvent::MouseMove, centre(4, 3));
    SendMouse(grid.viewport(), QEvent::MouseButtonRelease, centre(4, 3));
    EXPECT_EQ(grid.Row(), 2);
    EXPECT_EQ(grid.Col(), 2);
    EXPECT_EQ(grid.RowSel(), 4);
    EXPECT_EQ(grid.ColSel(), 3);
    EXPECT_EQ(grid.selectionModel()->selectedIndexes().size(), 3 * 2);
}

TEST_F(ShownGrid, FixedColumnIsPaintedAsHeaderAndKeptOutOfTheSelection)
{
    // A click on the fixed column stands for its row: the row becomes
    // current, selected over the other columns.
    const auto clicks = Count(grid, &FlexGrid::Click);
    ClickCell(grid, 5, 0);
    EXPECT_EQ(grid.MouseCol(), 0);
    EXPECT_EQ(*clicks, 1);
    EXPECT_EQ(grid.Row(), 5);
    EXPECT_EQ(grid.Col(), 1);
    EXPECT_EQ(grid.RowSel(), 5);
    EXPECT_EQ(grid.ColSel(), 3);
    // Columns 1 to 3 of row 5, without the fixed column that was clicked.
    EXPECT_EQ(grid.selectionModel()->selectedIndexes().size(), 3);

    // A double click there acts on that row, not on the one current before.
    int rowAtDouble = -1;
    // The row is noted inside the handler, since what counts is which row is current at the moment
    // DblClick is raised.
    QObject::connect(&grid, &FlexGrid::DblClick, &grid, [&] { rowAtDouble = grid.Row(); });
    const QPoint p = grid.visualRect(grid.Matrix().index(grid.Matrix().ToModelRow(7), 0)).center();
    ClickAt(grid.viewport(), p);
    SendMouse(grid.viewport(), QEvent::MouseButtonDblClick, p);
    SendMouse(grid.viewport(), QEvent::MouseButtonRelease, p);
    EXPECT_EQ(rowAtDouble, 7);

    grid.SetRow(2);
    // Code may put the current cell in the fixed column, unlike a click. The range then spans
    // columns 0 to 3, but only 1 to 3 are selected, giving 3 rows by 3 columns.
    grid.SetCol(0);
    grid.SetRowSel(4);
    grid.SetColSel(3);
    for (const QModelIndex& i : grid.selectionModel()->selectedIndexes())
        EXPECT_GT(i.column(), 0);
    EXPECT_EQ(grid.selectionModel()->selectedIndexes().size(), 3 * 3);
    // Only the fixed cell has a background of its own in the model, which gives it the look of a
    // header.
    EXPECT_TRUE(grid.model()->data(grid.model()->index(3, 0), Qt::BackgroundRole).isValid());
    EXPECT_FALSE(grid.model()->data(grid.model()->index(3, 1), Qt::BackgroundRole).isValid());

    // Arrow keys never land in the fixed column.
    grid.SetCol(1);
    QKeyEvent left(QEvent::KeyPress, Qt::Key_Left, Qt::NoModifier);
    QApplication::sendEvent(&grid, &left);
    EXPECT_EQ(grid.Col(), 1);
    QKeyEvent down(QEvent::KeyPress, Qt::Key_Down, Qt::NoModifier);
    QApplication::sendEvent(&grid, &down);
    EXPECT_EQ(grid.Row(), 3);
}

TEST(FlexGrid, SettingRowOrColResetsItsSelectionEndAndRaisesCellEvents)
{
    FlexGrid grid;
    grid.SetRows(10);
    grid.SetCols(5);
    QStringList events;
    // The handlers note Row as they run: LeaveCell must still see the old row and EnterCell
    // already the new one. A handler that tidies the cell being left depends on this.
    QObject::connect(&grid, &FlexGrid::LeaveCell, [&] { events << QStringLiteral("leave %1").arg(grid.Row()); });
    QObject::connect(&grid, &FlexGrid::EnterCell, [&] { events << QStringLiteral("enter %1").arg(grid.Row()); });
    QObject::connect(&grid, &FlexGrid::RowColChange, [&] { events << "change"; });

    grid.SetRow(3);
    EXPECT_EQ(events, QStringList({"leave 1", "enter 3", "change"}));
    grid.SetRowSel(7);
    grid.SetColSel(4);
    // SetCol resets only ColSel, from 4 to 2, while RowSel stays 7 until SetRow(5) resets it in
    // turn.
    grid.SetCol(2);  // keeps RowSel
    EXPECT_EQ(grid.RowSel(), 7);
    EXPECT_EQ(grid.ColSel(), 2);
    grid.SetRow(5);
    EXPECT_EQ(grid.RowSel(), 5);

    events.clear();
    grid.SetRow(5);  // same cell: nothing happens
    EXPECT_TRUE(events.isEmpty());
    // Ten rows are numbered 0 to 9, so 10 is the first number outside.
    grid.SetRow(10);  // out of range: ignored
    EXPECT_EQ(grid.Row(), 5);
}

TEST(FlexGrid, ShrinkingRowsClampsFixedRowsAndTheCurrentCell)
{
    FlexGrid grid;
    grid.SetRows(10);
    grid.SetFixedRows(3);
    grid.SetRow(8);
    // Two rows cannot hold three fixed ones, so the fixed count drops to 2, and the current row
    // goes from 8 to 1, the last one left.
    grid.SetRows(2);
    EXPECT_EQ(grid.FixedRows(), 2);
    EXPECT_EQ(grid.Row(), 1);
    // A grid may be emptied completely in both directions. When it grows again its cells start
    // empty and can be written as before.
    grid.SetRows(0);
    EXPECT_EQ(grid.FixedRows(), 0);
    grid.SetCols(0);
    EXPECT_EQ(grid.FixedCols(), 0);
    grid.SetRows(3);
    grid.SetCols(2);
    EXPECT_EQ(grid.TextMatrix(2, 1), "");
    grid.SetTextMatrix(2, 1, "x");
    EXPECT_EQ(grid.TextMatrix(2, 1), "x");
    EXPECT_EQ(grid.TextMatrix(3, 1), "");  // outside reads empty
}

TEST(FlexGrid, TopRowSetWhileHiddenIsAppliedWhenShown)
{
    FlexGrid grid;
    grid.resize(400, 200);
    grid.SetRows(200);
    // The grid has not been shown yet, so the wanted row has to be remembered: it reads back as
    // 120 at once and must still hold after show().
    grid.SetTopRow(120);
    EXPECT_EQ(grid.TopRow(), 120);
    grid.show();
    EXPECT_EQ(grid.TopRow(), 120);
}

TEST(FlexGrid, KeyPressDeliversEveryTypedCharacter)
{
    FlexGrid grid;
    QList<int> keys;
    QObject::connect(&grid, &FlexGrid::KeyPress, [&](int code) { keys << code; });

    QInputMethodEvent commit;
    // An input method commits a whole word at once. It is handed on as one KeyPress per character,
    // here the codes of 标 and 准.
    commit.setCommitString(QStringLiteral("标准"));
    QApplication::sendEvent(&grid, &commit);
    EXPECT_EQ(keys, QList<int>({0x6807, 0x51C6}));
    keys.clear();

    struct Key {
        int key;
        Qt::KeyboardModifiers modifiers;
        QString text;
    };
    // Seven presses give six codes. Enter is 13 and Ctrl+Enter 10, although the latter event
    // carries no text, and the arrow key gives none.
    const QList<Key> typed = {
        {Qt::Key_A, Qt::NoModifier, "a"},
        {Qt::Key_Return, Qt::NoModifier, "\r"},
        {Qt::Key_Return, Qt::ControlModifier, ""},
        {Qt::Key_Backspace, Qt::NoModifier, "\b"},
        {Qt::Key_Escape, Qt::NoModifier, "\x1b"},
        {Qt::Key_Space, Qt::NoModifier, " "},
        {Qt::Key_Down, Qt::NoModifier, ""},  // navigation: no character
    };
    for (const Key& k : typed) {
        QKeyEvent event(QEvent::KeyPress, k.key, k.modifiers, k.text);
        QApplication::sendEvent(&grid, &event);
    }
    EXPECT_EQ(keys, QList<int>({'a', 13, 10, 8, 27, 32}));
    // Qt offers input methods only to a widget that answers true here. Without it, Chinese text
    // could not be typed into the grid.
    EXPECT_TRUE(static_cast<QWidget&>(grid).inputMethodQuery(Qt::ImEnabled).toBool());
}

TEST(FlexGrid, BusyStateShowsTheWaitCursor)
{
    FlexGrid grid;
    // MousePointer and Busy are two views of one state: setting 11 makes the grid busy, and ending
    // the busy state puts the pointer back to 0.
    grid.SetMousePointer(11);
    EXPECT_TRUE(grid.Busy());
    EXPECT_EQ(grid.viewport()->cursor().shape(), Qt::WaitCursor);
    grid.SetBusy(false);
    EXPECT_EQ(grid.MousePointer(), 0);
    EXPECT_EQ(grid.viewport()->cursor().shape(), Qt::ArrowCursor);
    grid.SetTag("已修改");
    EXPECT_EQ(grid.Tag(), "已修改");
}

TEST(FlexGrid, GeneralAlignmentPutsNumbersRightAndTextLeft)
{
    FlexGrid grid;
    FillGrid(grid, {{"a", "b"}, {"12.5", "abc"}});
    // Model row 0 is grid row 1 here, the first row below the captions.
    const auto align = [&](int col) {
        return Qt::Alignment(grid.model()->data(grid.model()->index(0, col), Qt::TextAlignmentRole).toInt());
    };
    EXPECT_TRUE(align(0) & Qt::AlignRight);
    EXPECT_TRUE(align(1) & Qt::AlignLeft);
    // A set alignment takes the place of the one derived from the cell's text.
    grid.SetColAlignment(1, 4);  // centre both ways
    EXPECT_EQ(align(1), Qt::AlignHCenter | Qt::AlignVCenter);
}

// ---- sorting ----

namespace {

// Rows 1..n hold (id, key); sorts rows 1..n by the key column.
QStringList SortedIds(const QStringList& keys, int mode)
{
    // Sorts a small grid by its second column and returns the ids in their new order, so an
    // expected list reads as the old row numbers: r3 first means that the third key came out on
    // top.
    FlexGrid grid;
    QList<QStringList> rows = {{"id", "key"}};
    for (int i = 0; i < keys.size(); ++i)
        rows << QStringList{QStringLiteral("r%1").arg(i + 1), keys[i]};
    FillGrid(grid, rows);
    // The rows from Row to RowSel are sorted by the column Col. RowSel has to follow SetRow, which
    // would reset it, whereas SetCol leaves it alone.
    grid.SetRow(1);
    grid.SetRowSel(grid.Rows() - 1);
    grid.SetCol(1);
    grid.Sort(mode);
    // An id leads back to its original key: "r3" gives 3 and so keys[2]. A sort that moved only
    // the key column would fail here.
    for (int r = 1; r < grid.Rows(); ++r)  // whole rows moved
        EXPECT_EQ(grid.TextMatrix(r, 1), keys[grid.TextMatrix(r, 0).mid(1).toInt() - 1]);
    return Column(grid, 0);
}

}  // namespace

TEST(FlexGridSort, ModesOrderRowsStably)
{
    // The two 9s, r2 and r6, test stability: r2 has to come before r6 in the descending modes as
    // well.
    const QStringList keys = {"10", "9", "1.5", "a", "B", "9"};
    struct Case {
        int mode;
        QStringList ids;
    };
    // Modes 1, 3 and 5 ascend, and 2, 4 and 6 are their descending forms. Modes 5 and 6 compare as
    // text, so 1.5 comes before 10 and 10 before 9, because the point sorts before 0.
    const QList<Case> cases = {
        {1, {"r3", "r2", "r6", "r1", "r5", "r4"}},  // numbers by value, then "B" before "a"
        {2, {"r4", "r5", "r1", "r2", "r6", "r3"}},
        {3, {"r4", "r5", "r3", "r2", "r6", "r1"}},  // Val: a = B = 0, 1.5, 9, 9, 10
        {4, {"r1", "r2", "r6", "r3", "r4", "r5"}},
        {5, {"r3", "r1", "r2", "r6", "r4", "r5"}},  // ignoring case: "a" before "B"
        {6, {"r5", "r4", "r2", "r6", "r1", "r3"}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(SortedIds(keys, c.mode), c.ids) << "mode " << c.mode;
}

TEST(FlexGridSort, GenericModeIsATotalOrderOverMixedCells)
{
    // "1a" is not a number, so it counts as text and comes after 10, not between the numbers.
    EXPECT_EQ(SortedIds({"2", "10", "1a", "2"}, 1), QStringList({"r1", "r4", "r2", "r3"}));
    // Blanks around a number are ignored and 1e1 counts as 10, giving -1, 3, 10. The empty cell is
    // text and comes before "x".
    EXPECT_EQ(SortedIds({"", " 3 ", "-1", "1e1", "x"}, 1), QStringList({"r3", "r2", "r4", "r1", "r5"}));
    // Chinese text in the code page's order (李 before 张), not by code point.
    EXPECT_EQ(SortedIds({"张", "李"}, 1), QStringList({"r2", "r1"}));
}

TEST(FlexGridSort, OnlyRowsFromRowToRowSelMoveAndFixedRowsStay)
{
    FlexGrid grid;
    FillGrid(grid, {{"k"}, {"5"}, {"4"}, {"3"}, {"2"}, {"1"}});
    // The grid has a single column, which has to be an ordinary one to serve as the sort column.
    grid.SetFixedCols(0);
    grid.SetRow(4);
    grid.SetRowSel(2);  // reversed range
    grid.SetCol(0);
    // Rows 2 to 4 hold 4, 3, 2 and become 2, 3, 4. The 5 above and the 1 below are outside the
    // range and stay.
    grid.Sort(3);
    EXPECT_EQ(Column(grid, 0, 0), QStringList({"k", "5", "2", "3", "4", "1"}));
    grid.SetRow(0);  // a range starting in the fixed row leaves the captions alone
    grid.SetRowSel(5);
    grid.Sort(1);
    EXPECT_EQ(Column(grid, 0, 0), QStringList({"k", "1", "2", "3", "4", "5"}));
    // A mode that is not known leaves the order as it is.
    grid.Sort(7);  // unknown mode
    EXPECT_EQ(Column(grid, 0, 0), QStringList({"k", "1", "2", "3", "4", "5"}));
}

TEST(FlexGridSort, LargeGridKeepsEveryRowWhole)
{
    FlexGrid grid;
    grid.SetCols(3);
    grid.SetRows(30001);
    for (int r = 1; r < grid.Rows(); ++r) {
        // 7919 has no factor in common with 30000, so the 30000 rows get the keys 0 to 29999 in
        // mixed order, with none repeated. The third column is twice the key, which shows later
        // whether a row stayed whole.
        const int key = (r * 7919) % 30000;
        grid.Matrix().SetRowTexts(r, {QString::number(r), QString::number(key), QString::number(key * 2)});
    }
    grid.SetRow(1);
    grid.SetRowSel(30000);
    grid.SetCol(1);
    grid.Sort(4);
    for (int r = 1; r < grid.Rows(); ++r) {
        const int key = grid.TextMatrix(r, 1).toInt();
        EXPECT_EQ(grid.TextMatrix(r, 2).toInt(), key * 2);
        if (r > 1) {
            // An ASSERT, so that a wrong order stops the test at the first bad pair instead of
            // reporting thousands.
            ASSERT_LE(key, grid.TextMatrix(r - 1, 1).toInt());
        }
    }
}

TEST(FlexGrid, CellBackColourIsShownAndMovesWithItsRow)
{
    FlexGrid grid;
    grid.SetRows(4);
    grid.SetCols(3);
    for (int r = 1; r < 4; ++r)
        grid.SetTextMatrix(r, 1, QString::number(4 - r));
    // Red is on the row with "3" and blue on the one with "2", so the sort swaps the outer rows:
    // red goes to row 3 and blue stays in the middle.
    grid.SetCellBackColor(1, 1, Qt::red);
    grid.SetCellBackColor(2, 2, Qt::blue);
    const QModelIndex cell = grid.Matrix().index(grid.Matrix().ToModelRow(1), 1);
    EXPECT_EQ(grid.Matrix().data(cell, Qt::BackgroundRole).value<QColor>(), QColor(Qt::red));

    grid.Matrix().SortRows(1, 3, 1, 1);  // "3","2","1" become "1","2","3"
    EXPECT_EQ(grid.CellBackColor(3, 1), QColor(Qt::red));
    EXPECT_EQ(grid.CellBackColor(2, 2), QColor(Qt::blue));
    EXPECT_FALSE(grid.CellBackColor(1, 1).isValid());

    // Deletes the blue row. The red one moves up from 3 to 2, and its new place must not take over
    // the blue cell's colour.
    grid.Matrix().DeleteRowKeeping(2, 0);
    EXPECT_EQ(grid.CellBackColor(2, 1), QColor(Qt::red));
    EXPECT_FALSE(grid.CellBackColor(2, 2).isValid());

    // An invalid colour stands for none and removes the one that was set.
    grid.SetCellBackColor(2, 1, QColor());
    EXPECT_FALSE(grid.CellBackColor(2, 1).isValid());
    grid.SetCellBackColor(1, 2, Qt::green);
    grid.Clear();
    EXPECT_FALSE(grid.CellBackColor(1, 2).isValid());
    grid.SetCellBackColor(1, 2, Qt::green);
    // Dropping a row drops its colours, so the rows added afterwards must not find the green
    // again.
    grid.SetRows(1);
    grid.SetRows(3);
    EXPECT_FALSE(grid.CellBackColor(1, 2).isValid());
}

TEST(FlexGrid, CellPictureIsShownInFixedCellsAndMovesWithItsRow)
{
    FlexGrid grid;
    grid.SetRows(4);
    grid.SetCols(3);
    for (int r = 1; r < 4; ++r)
        grid.SetTextMatrix(r, 1, QString::number(4 - r));
    QPixmap dot(8, 8);
    dot.fill(Qt::darkGreen);
    const QIcon picture(dot);
    grid.SetCellPicture(1, 0, picture);  // column 0 is fixed
    grid.SetCellBackColor(1, 0, Qt::red);
    const auto decoration = [&](int row, int col) {
        return grid.Matrix().data(grid.Matrix().index(grid.Matrix().ToModelRow(row), col), Qt::DecorationRole);
    };
    // QIcon has no comparison operator. A copy shares its cache key, so equal keys mean the same
    // picture.
    EXPECT_TRUE(decoration(1, 0).value<QIcon>().cacheKey() == picture.cacheKey());
    EXPECT_FALSE(decoration(2, 0).isValid());

    grid.Matrix().SortRows(1, 3, 1, 1);  // row 1 goes to the end
    EXPECT_TRUE(grid.CellPicture(1, 0).isNull());
    EXPECT_FALSE(grid.CellPicture(3, 0).isNull());
    EXPECT_EQ(grid.CellBackColor(3, 0), QColor(Qt::red));

    // Removing the colour keeps the picture, and the other way round.
    grid.SetCellBackColor(3, 0, QColor());
    EXPECT_FALSE(grid.CellPicture(3, 0).isNull());
    grid.SetCellBackColor(3, 0, Qt::red);
    grid.SetCellPicture(3, 0, QIcon());
    EXPECT_TRUE(grid.CellPicture(3, 0).isNull());
    EXPECT_EQ(grid.CellBackColor(3, 0), QColor(Qt::red));

    // The picture is set again because it was just removed. Deleting the row above then takes it
    // from row 3 to row 2.
    grid.SetCellPicture(3, 0, picture);
    grid.Matrix().DeleteRowKeeping(2, -1);
    EXPECT_FALSE(grid.CellPicture(2, 0).isNull());
    grid.Clear();
    EXPECT_TRUE(grid.CellPicture(2, 0).isNull());
}

TEST_F(ShownGrid, ASelectedCellKeepsItsOwnColourWhenAskedTo)
{
    grid.SetFixedRows(0);
    const QColor status(0, 200, 0);
    grid.SetCellBackColor(3, 2, status);
    grid.SetRow(3);
    grid.SetCol(2);
    const QRect cell = grid.visualRect(grid.Matrix().index(grid.Matrix().ToModelRow(3), 2));
    // Away from the text and the frame: the middle of the cell's left part.
    const QPoint probe(cell.left() + 6, cell.center().y());
    // Paints the viewport anew at each call, so the same probe point shows the effect of the
    // setting changed in between.
    const auto shown = [&] { return grid.viewport()->grab().toImage().pixelColor(probe); };

    EXPECT_NE(shown(), status);  // the selection colour covers it by default
    grid.SetSelectionKeepsColours(true);
    EXPECT_EQ(shown(), status);
    // The selection still shows: a frame in the highlight colour.
    const QColor frame = grid.viewport()->grab().toImage().pixelColor(cell.left() + 1, cell.center().y());
    EXPECT_EQ(frame, grid.palette().color(QPalette::Active, QPalette::Highlight));
    // A cell without its own colour is selected as usual.
    grid.SetCol(3);
    EXPECT_NE(grid.viewport()->grab().toImage().pixelColor(
                  grid.visualRect(grid.Matrix().index(grid.Matrix().ToModelRow(3), 3)).left() + 6, probe.y()),
              grid.palette().color(QPalette::Base));
}

TEST(FlexGrid, RowDataMovesWithItsRowAndGoesWithIt)
{
    FlexGrid grid;
    grid.SetRows(4);
    grid.SetCols(2);
    for (int r = 1; r < 4; ++r) {
        grid.SetTextMatrix(r, 1, QString::number(4 - r));
        // The data matches the text of its row, "k3" beside "3", so it can be followed through the
        // sort.
        grid.Matrix().SetRowData(r, QStringLiteral("k%1").arg(4 - r));
    }
    grid.Matrix().SortRows(1, 3, 1, 1);
    EXPECT_EQ(grid.Matrix().RowData(1), QStringLiteral("k1"));
    EXPECT_EQ(grid.Matrix().RowData(3), QStringLiteral("k3"));
    // Takes out k1, now the first row. The others move up one place together with their data.
    grid.Matrix().DeleteRowKeeping(1, 0);
    EXPECT_EQ(grid.Matrix().RowData(1), QStringLiteral("k2"));
    EXPECT_EQ(grid.Matrix().RowData(2), QStringLiteral("k3"));
    EXPECT_EQ(grid.Matrix().RowData(3), QString());  // past the last row
    // A row dropped and added again starts without data; Clear drops it all.
    grid.SetRows(2);
    grid.SetRows(3);
    EXPECT_EQ(grid.Matrix().RowData(2), QString());
    grid.Clear();
    EXPECT_EQ(grid.Matrix().RowData(1), QString());
}

TEST(FlexGrid, CellBackColourOfTheSelectionColoursEveryCellOfItAndReadsTheCurrentCell)
{
    FlexGrid grid;
    grid.SetRows(5);
    grid.SetCols(4);
    grid.SetRow(3);
    grid.SetCol(2);
    // The range runs from (3, 2) back to (1, 1) and covers rows 1 to 3 by columns 1 and 2. Its
    // ends have to be put in order, or no cell would be coloured.
    grid.SetRowSel(1);  // the selection runs upwards and leftwards too
    grid.SetColSel(1);
    grid.SetCellBackColor(QColor(Qt::yellow));
    for (int r = 0; r < 5; ++r) {
        for (int c = 0; c < 4; ++c) {
            const bool inside = r >= 1 && r <= 3 && c >= 1 && c <= 2;
            EXPECT_EQ(grid.CellBackColor(r, c).isValid(), inside) << r << "," << c;
        }
    }
    // Without a row and column, the getter reads only the current cell, here (3, 2).
    EXPECT_EQ(grid.CellBackColor(), QColor(Qt::yellow));

    // SetRow and SetCol reset both range ends, so the selection shrinks to (2, 1). Only that cell
    // loses its colour, and (3, 1) below it stays yellow.
    grid.SetRow(2);  // a single cell
    grid.SetCol(1);
    grid.SetCellBackColor(QColor());
    EXPECT_FALSE(grid.CellBackColor().isValid());
    EXPECT_EQ(grid.CellBackColor(3, 1), QColor(Qt::yellow));
}
