/*
 * Checks the helpers shared by the client's windows: fitting, sorting, scrolling and searching
 * grids, loading a text file into a grid, filling templates, and small text, list, waiting, focus
 * and window-opening functions. The grid tests fill a FlexGrid, call a helper and read widths,
 * cells or scroll position back. Where fonts or real time would make a result vary, a fake
 * measurer or a stepping clock takes their place. What is installed through a global setter is a
 * local object, so it is removed with nullptr before the test ends. The sort state is global too
 * and is reset before each sorting test.
 */
#include "tests/support/GridTestSupport.h"

#include "client/common/ui/CommonSub.h"
#include "client/widgets/ImageButton.h"
#include "client/core/ClockService.h"
#include "shared/text/WireCodec.h"
#include "shared/ui/MessageSink.h"

#include <QComboBox>
#include <QFile>
#include <QLineEdit>
#include <QListWidget>
#include <QPropertyAnimation>
#include <QTemporaryDir>
#include <QTimer>
#include <QVBoxLayout>
#include <gtest/gtest.h>

using namespace hostra;
using namespace hostra::test;
using tavo::ui::RecordingMessageSink;

namespace {

// 100 twips per display column; remembers what it measured.
class FakeMeasurer : public TextMeasurer {
public:
    double TextTwips(const QString& text, const QFont&) const override
    {
        measured << text;
        return DisplayWidth(text) * 100.0;
    }
    // Mutable because TextTwips is const; the list shows which cells were chosen for measuring.
    mutable QStringList measured;
};

void WriteGbk(const QString& path, const QString& text)
{
    QFile file(path);
    // ASSERT_TRUE leaves only this helper, so after a failure the calling test goes on without the
    // file. On success the QFile closes as the function ends, before a loader opens the path.
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(tavo::EncodeWireText(text));
}

}  // namespace

// ---- AutoFitGrid ----

TEST(AutoFitGrid, FitsTheWidestTextOfEachColumn)
{
    FlexGrid grid;
    // The first caption takes 12 display columns, so it measures 1200 twips and the fit adds 100.
    // "abc" comes to 300 + 100 = 400 in the same way.
    FillGrid(grid, {{"营业收入金额", "", "abc", "abc", "abc"},
                    {"12", "", "", "", ""},
                    {"合计", "", "", "", ""},
                    {"3.5", "", "", "", ""}});
    grid.SetColWidth(1, 900);
    grid.SetColWidth(2, 390);  // 10 twips off the fit: kept
    grid.SetColWidth(3, 389);  // 11 twips off: refitted
    // This one is 11 twips above the fit of 400, which shows that the tolerance of 10 holds in
    // both directions.
    grid.SetColWidth(4, 411);
    FakeMeasurer measurer;
    AutoFitGrid(grid, measurer);
    EXPECT_EQ(grid.ColWidth(0), 1200 + 100);  // the caption, not "合计" or the numbers
    EXPECT_EQ(grid.ColWidth(1), 0);           // every cell empty, caption included
    EXPECT_EQ(grid.ColWidth(2), 390);
    EXPECT_EQ(grid.ColWidth(3), 400);
    EXPECT_EQ(grid.ColWidth(4), 400);
    EXPECT_EQ(measurer.measured, QStringList({"营业收入金额", "abc", "abc", "abc"}));  // one text per column
}

TEST(AutoFitGrid, OnEqualWidthsTheUpperCellIsMeasured)
{
    FlexGrid grid;
    // "ab" and "cd" both take two display columns; the later one does not replace the first.
    FillGrid(grid, {{"", "x"}, {"ab", "y"}, {"cd", "z"}});
    FakeMeasurer measurer;
    AutoFitGrid(grid, measurer);
    EXPECT_EQ(measurer.measured.first(), "ab");
}

TEST(AutoFitGrid, KeepsTheFirstVisibleRowAndSkipsHugeGrids)
{
    FlexGrid grid;
    grid.resize(300, 200);
    grid.SetRows(300);
    // The texts repeat in lengths from 1 to 40, so the widest measures 4000 twips, and it is found
    // although the grid is scrolled elsewhere.
    for (int r = 0; r < grid.Rows(); ++r)
        grid.SetTextMatrix(r, 1, QString(r % 40 + 1, QLatin1Char('w')));
    grid.show();
    grid.SetTopRow(120);
    FakeMeasurer measurer;
    AutoFitGrid(grid, measurer);
    EXPECT_EQ(grid.ColWidth(1), 4000 + 100);
    EXPECT_EQ(grid.TopRow(), 120);

    FlexGrid huge;
    // The limit is 2000 rows inclusive: one row more and the grid keeps its widths, while at 2000
    // the 14 columns of text give 1400 + 100 = 1500.
    huge.SetRows(2001);
    huge.SetTextMatrix(5, 1, "long text here");
    const int before = huge.ColWidth(1);
    AutoFitGrid(huge, measurer);
    EXPECT_EQ(huge.ColWidth(1), before);
    huge.SetRows(2000);
    AutoFitGrid(huge, measurer);
    EXPECT_EQ(huge.ColWidth(1), 1500);
}

TEST(AutoFitGrid, RealFontMetricsGrowWithTheText)
{
    FlexGrid grid;
    FillGrid(grid, {{"i", "WWWWWWWWWW"}});
    AutoFitGrid(grid);
    EXPECT_GT(grid.ColWidth(0), 100);
    // Real metrics differ between machines, so only the relation between a narrow and a wide text
    // is checked.
    EXPECT_GT(grid.ColWidth(1), grid.ColWidth(0) * 3);

    FakeMeasurer measurer;  // the seam for windows' tests
    SetGridTextMeasurer(&measurer);
    AutoFitGrid(grid);
    SetGridTextMeasurer(nullptr);
    EXPECT_EQ(grid.ColWidth(1), 1100);
}

// ---- SortGridByHeader ----

class SortByHeader : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The state outlives a grid, so without this reset the first press could continue the
        // cycle of an earlier test.
        LastGridSort() = GridSortCycle();
        grid.SetLogicalDpi(96);
        grid.resize(600, 300);
        // The values separate number order from text order: "10" comes after "9" as a number but
        // before it as text.
        FillGrid(grid, {{"号", "名", "值", "备注"},
                        {"1", "b", "10", "x"},
                        {"2", "a", "9", "y"},
                        {"3", "C", "1.5", "z"},
                        {"合计", "", "20.5", ""}});
        grid.show();
    }
    FlexGrid grid;
};

TEST_F(SortByHeader, PressesOnTheSameCaptionCycleTheModes)
{
    // Modes 1 and 3 go up by number and 2 and 4 go down; 5 and 6 do the same by text, so "9" moves
    // behind "20.5" in mode 5. The seventh press is back at mode 1.
    const QList<QStringList> expected = {
        {"1.5", "9", "10", "20.5"}, {"20.5", "10", "9", "1.5"}, {"1.5", "9", "10", "20.5"},
        {"20.5", "10", "9", "1.5"}, {"1.5", "10", "20.5", "9"}, {"9", "20.5", "10", "1.5"},
        {"1.5", "9", "10", "20.5"},
    };
    for (int i = 0; i < 7; ++i) {
        ClickHeader(grid, 2);
        SortGridByHeader(grid);
        EXPECT_EQ(LastGridSort().mode, i % 6 + 1);
        EXPECT_EQ(Column(grid, 2), expected[i]) << "press " << i + 1;
    }
    EXPECT_EQ(grid.TextMatrix(0, 2), "值");
    // The total row sorts with the data; every row moved whole.
    EXPECT_EQ(grid.TextMatrix(4, 0), "合计");

    // A press on a different caption starts again at mode 1 instead of going on from the last
    // mode.
    ClickHeader(grid, 1);
    SortGridByHeader(grid);
    EXPECT_EQ(LastGridSort().col, 1);
    EXPECT_EQ(LastGridSort().mode, 1);
    // In a column of names mode 1 compares text: the empty cell comes first and the capital C
    // before the small letters.
    EXPECT_EQ(Column(grid, 1), QStringList({"", "C", "a", "b"}));
}

TEST_F(SortByHeader, TheCycleIsSharedByEveryGrid)
{
    FlexGrid other;
    FillGrid(other, {{"a", "b", "c"}, {"2", "2", "2"}, {"1", "1", "1"}});
    other.show();
    // This press counts as the first on column 2, so the press on the same column of the other
    // grid is taken as the second and sorts downwards.
    ClickHeader(other, 2);
    SortGridByHeader(other);
    ClickHeader(grid, 2);
    SortGridByHeader(grid);
    EXPECT_EQ(LastGridSort().mode, 2);
    EXPECT_EQ(Column(grid, 2), QStringList({"20.5", "10", "9", "1.5"}));
}

TEST_F(SortByHeader, APressOnADataRowSortsNothing)
{
    ClickHeader(grid, 2);
    SortGridByHeader(grid);
    const QStringList before = Column(grid, 2);
    ClickCell(grid, 2, 3);
    SortGridByHeader(grid);
    EXPECT_EQ(Column(grid, 2), before);
    EXPECT_EQ(LastGridSort().mode, 1);
}

// ---- EnsureRowVisible ----

TEST(EnsureRowVisible, ScrollsTheCurrentRowIntoView)
{
    FlexGrid grid;
    grid.resize(300, 200);
    grid.SetRows(100);
    grid.show();
    const int below = grid.VisibleRows() - 1;
    // With fewer visible rows, row 62 - below used further down would not lie inside the view.
    ASSERT_GT(below, 2);

    grid.SetTopRow(10);
    grid.SetRow(10);
    EnsureRowVisible(grid);
    EXPECT_EQ(grid.TopRow(), 9);  // one row above the current one stays in view

    grid.SetTopRow(1);
    grid.SetRow(1);
    EnsureRowVisible(grid);
    EXPECT_EQ(grid.TopRow(), 1);  // the row above is fixed

    grid.SetRow(60);
    EnsureRowVisible(grid);
    // The grid scrolls only as far as needed. With 8 visible rows, for example, below is 7 and the
    // top row becomes 53, so that row 60 is the eighth from there.
    EXPECT_EQ(grid.TopRow(), 60 - below);

    // This is two rows under the new top row, so nothing has to move.
    grid.SetRow(62 - below);  // already in view
    EnsureRowVisible(grid);
    EXPECT_EQ(grid.TopRow(), 60 - below);
}

TEST(EnsureRowVisible, DoesNotUncoverAFixedRowAboveTheCurrentOne)
{
    FlexGrid grid;  // row 0 is the header, row 1 a fixed row that scrolls
    grid.resize(300, 200);
    grid.SetRows(100);
    grid.SetFixedRows(2);
    grid.show();
    grid.SetTopRow(2);
    grid.SetRow(2);
    EnsureRowVisible(grid);
    EXPECT_EQ(grid.TopRow(), 2);
    // Row 3 has the ordinary row 2 above it, so here the grid does scroll up by one; in the case
    // before, the row above was fixed.
    grid.SetTopRow(3);
    grid.SetRow(3);
    EnsureRowVisible(grid);
    EXPECT_EQ(grid.TopRow(), 2);
}

// ---- FindGridCol ----

TEST(FindGridCol, MatchesCaptionsExactly)
{
    FlexGrid grid;
    // 姓名 occurs twice and the first column is the one found. A difference in case or an extra
    // space is a miss, which gives -1.
    FillGrid(grid, {{"房号", "Name", "姓名", "姓名"}});
    EXPECT_EQ(FindGridCol(grid, "姓名"), 2);
    EXPECT_EQ(FindGridCol(grid, "name"), -1);
    EXPECT_EQ(FindGridCol(grid, " 房号"), -1);
    EXPECT_EQ(FindGridCol(grid, "记录号"), -1);
}

// ---- LoadTextGrid ----

class LoadText : public ::testing::Test {
protected:
    QString File(const QString& name, const QString& text)
    {
        const QString path = dir.filePath(name);
        WriteGbk(path, text);
        return path;
    }
    QTemporaryDir dir;
    RecordingMessageSink sink;
    FlexGrid grid;
};

TEST_F(LoadText, CutsLinesAtTheCaptionColumns)
{
    // 房号 at column 1, 姓名 at 7, 备注 at 15; in the second line 华 takes
    // columns 14-15 and so stays with 姓名.
    const QString path = File("list.txt",
                              "房号  姓名    备注\r\n"
                              "101   张三    VIP \r\n"
                              "\r\n"
                              "102   a王小明华  备用\r\n");
    LoadTextGrid(path, grid);
    // The blank line makes no row, and the number in the notice leaves out the caption row.
    ASSERT_EQ(grid.Rows(), 3);
    ASSERT_EQ(grid.Cols(), 3);
    EXPECT_EQ(Column(grid, 0, 0), QStringList({"房号", "101", "102"}));
    EXPECT_EQ(Column(grid, 1, 0), QStringList({"姓名", "张三", "a王小明华"}));
    EXPECT_EQ(Column(grid, 2, 0), QStringList({"备注", "VIP", "备用"}));
    ASSERT_EQ(sink.calls.size(), 1);
    EXPECT_EQ(sink.calls[0].text, "加载完毕，共：2行");
    EXPECT_EQ(sink.calls[0].title, "提示");
}

TEST_F(LoadText, KeepsImportedTextAsRead)
{
    // Only the caption line sets the columns. 地址 starts at column 17, after four columns of text
    // and twelve spaces, and so does x<y>z below it; the two spaces before "more" open no further
    // column.
    const QString path = File("mail.txt",
                              "名字            地址\r\n"
                              "王五 <a@b.cn>   x<y>z  more\r\n");
    LoadTextGrid(path, grid);
    EXPECT_EQ(grid.TextMatrix(1, 0), "王五 <a@b.cn>");
    EXPECT_EQ(grid.TextMatrix(1, 1), "x<y>z  more");  // beyond the last start: the last column
}

TEST_F(LoadText, ALongNumberAsFirstCaptionMeansNoCaptionLine)
{
    // The first line counts as data, so its number goes down into row 1 under the caption 手机. The
    // second text stays as a caption as well, which is why 张三 appears twice in column 1.
    const QString path = File("sms.txt", "13800138000 张三\r\n13900139000 李四\r\n");
    LoadTextGrid(path, grid);
    EXPECT_EQ(Column(grid, 0, 0), QStringList({"手机", "13800138000", "13900139000"}));
    EXPECT_EQ(Column(grid, 1, 0), QStringList({"张三", "张三", "李四"}));
    EXPECT_EQ(sink.messageTexts(), QStringList({"加载完毕，共：2行"}));
}

TEST_F(LoadText, MissingOrWildcardPathsAndBadFilesEndWithoutANotice)
{
    FillGrid(grid, {{"a", "b"}, {"1", "2"}, {"3", "4"}});
    LoadTextGrid(dir.filePath("*.txt"), grid);
    LoadTextGrid("", grid);
    EXPECT_EQ(grid.Rows(), 3);  // untouched

    // Unlike an empty or wildcard path, a missing file has already cleared the grid to a single
    // empty cell when the load ends.
    LoadTextGrid(dir.filePath("missing.txt"), grid);
    EXPECT_EQ(grid.Rows(), 1);
    EXPECT_EQ(grid.Cols(), 1);
    EXPECT_EQ(grid.TextMatrix(0, 0), "");

    QStringList captions;
    for (int i = 1; i <= 101; ++i)
        captions << QStringLiteral("c%1").arg(i);
    // There is one caption more than the 100 columns a grid may get, so loading ends with the
    // captions and no data row.
    LoadTextGrid(File("wide.txt", captions.join(' ') + "\r\nx\r\n"), grid);
    EXPECT_EQ(grid.Cols(), 100);
    EXPECT_EQ(grid.Rows(), 1);

    // A caption line of blanks gives no column to cut at, so the line after it is not loaded.
    LoadTextGrid(File("blank.txt", "    \r\n1 2\r\n"), grid);
    EXPECT_EQ(grid.Rows(), 1);

    LoadTextGrid(File("long.txt", "a b\r\n1 2\r\n" + QString(40000, 'x') + "\r\n3 4\r\n"), grid);
    EXPECT_EQ(grid.Rows(), 3);  // rows read before the overlong line stay
    EXPECT_EQ(grid.TextMatrix(1, 1), "2");

    EXPECT_TRUE(sink.calls.isEmpty());
}

// ---- ExpandTemplate ----

TEST(ExpandTemplate, ReplacesPlaceholdersColumnByColumn)
{
    FlexGrid grid;
    // Columns are replaced from left to right and inserted text is not searched for the same
    // placeholder again. 姓名 is finished by the time 备注 brings in {姓名}, so that stays as it is, as
    // does {备注} inside its own value. The column without a caption answers to {}, and an unknown
    // name is left alone.
    FillGrid(grid, {{"姓名", "备注", ""}, {"张三", "见{备注}与{姓名}", "X"}});
    QString tmpl = "{姓名}/{姓名}:{备注};{}{未知}";
    const QString result = ExpandTemplate(tmpl, grid, 1);
    EXPECT_EQ(result, "张三/张三:见{备注}与{姓名};X{未知}");
    // The template passed in is changed as well, so a caller that needs it for another row has to
    // keep a copy.
    EXPECT_EQ(tmpl, result);
}

// ---- small text and list helpers ----

TEST(TextHelpers, Tables)
{
    // A full-width character takes two display columns and an ASCII one takes one.
    EXPECT_EQ(DisplayWidth(u"１a"), 3);
    EXPECT_EQ(DisplayWidth(u"ab张"), 4);
    EXPECT_EQ(DisplayWidth(u"\u0e01"), 1);  // GBK cannot encode it
    EXPECT_EQ(DisplayWidth(u""), 0);

    // Full-width digits do not count as digits and are dropped.
    EXPECT_EQ(DigitsOnly("１2３4"), "24");
    EXPECT_EQ(DigitsOnly("a-12 3"), "123");

    // TrimSpaces takes off plain spaces only; TrimBlanks also takes off tabs, line breaks and the
    // wide space U+3000.
    EXPECT_EQ(tavo::TrimSpaces(" \u3000x "), "\u3000x");
    EXPECT_EQ(tavo::TrimSpaces("\t x\r\n"), "\t x\r\n");
    EXPECT_EQ(TrimBlanks("\u3000张\r\n"), "张");
    EXPECT_EQ(TrimBlanks(" \t "), "");
}

TEST(ListHelpers, AddListUniqueTrimsAndSkipsDuplicates)
{
    QListWidget list;
    list.addItem("甲");
    AddListUnique(&list, " 甲 ");
    AddListUnique(&list, "   ");
    AddListUnique(&list, " 乙");
    // Only the ends are trimmed, so the space inside makes this a third entry of its own.
    AddListUnique(&list, "甲 乙");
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

// ---- waiting, focus and window opening ----

namespace {

// A clock that moves on by a step at every reading.
class SteppingClock : public ClockService {
public:
    SteppingClock(QDateTime start, qint64 stepMs) : m_at(std::move(start)), m_step(stepMs) {}
    QDateTime now() const override
    {
        ++readings;
        // The time is returned before the step is added, so the first reading is exactly the start
        // time.
        const QDateTime at = m_at;
        m_at = m_at.addMSecs(m_step);
        return at;
    }
    mutable int readings = 0;

private:
    mutable QDateTime m_at;
    qint64 m_step;
};

}  // namespace

TEST(DelayMs, WaitsByTheClientClockWhilePendingEventsRun)
{
    SteppingClock clock(QDateTime(QDate(2024, 3, 7), QTime(12, 0)), 100);
    SetClock(&clock);
    bool ran = false;
    // A zero timer fires only when events are processed, so it proves that the wait keeps the
    // event loop running.
    QTimer::singleShot(0, [&] { ran = true; });
    DelayMs(500);
    SetClock(nullptr);
    EXPECT_TRUE(ran);
    EXPECT_EQ(clock.readings, 7);  // start, then 0.1 .. 0.5 s waited, 0.6 s ends
}

TEST(DelayMs, EndsEarlyWhenTheClockPassesMidnight)
{
    SteppingClock clock(QDateTime(QDate(2024, 3, 7), QTime(23, 59, 59, 800)), 100);
    SetClock(&clock);
    DelayMs(500);
    SetClock(nullptr);
    // Only 0.2 of the 0.5 seconds have passed at that reading, so it is the change of day and not
    // the elapsed time that ends the wait.
    EXPECT_EQ(clock.readings, 3);  // 23:59:59.8, 23:59:59.9, then 00:00:00.0 ends it
}

TEST(FocusNext, MovesTheFocusToTheNextControl)
{
    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    auto* first = new QLineEdit;
    auto* second = new QLineEdit;
    layout->addWidget(first);
    layout->addWidget(second);
    window.show();
    QApplication::setActiveWindow(&window);
    first->setFocus();
    ASSERT_EQ(window.focusWidget(), first);
    FocusNext(first);
    EXPECT_EQ(window.focusWidget(), second);
    EXPECT_TRUE(first->isEnabled());
}

TEST(ExplodeWindow, ShowsTheWindowAndGrowsItToItsSize)
{
    QWidget window;
    const QRect full(100, 100, 300, 200);
    window.setGeometry(full);
    // One second is long enough for the animation to be still there when the test looks for it;
    // the test then sets its time itself and does not wait.
    ExplodeWindow(&window, 1000);
    EXPECT_TRUE(window.isVisible());
    auto* animation = window.findChild<QPropertyAnimation*>();
    ASSERT_NE(animation, nullptr);
    animation->setCurrentTime(0);
    EXPECT_LT(window.geometry().width(), full.width());
    // The window grows from its centre, so the centre is already right while the size is still
    // small.
    EXPECT_EQ(window.geometry().center(), full.center());
    animation->setCurrentTime(animation->duration());
    EXPECT_EQ(window.geometry(), full);

    QWidget plain;
    // A duration of 0 shows the window at once and creates no animation.
    ExplodeWindow(&plain, 0);
    EXPECT_TRUE(plain.isVisible());
    EXPECT_EQ(plain.findChild<QPropertyAnimation*>(), nullptr);
}
