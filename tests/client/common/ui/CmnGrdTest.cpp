// The common result grid window: command words, column list, statistics,
// CmnGrdPrint and the close rules.
#include "tests/support/GridTestSupport.h"

#include "client/common/ui/CmnGrd.h"
#include "client/common/rules/CmnGrdRules.h"
#include "client/common/ui/GridSort.h"
#include "client/widgets/ImageButton.h"
#include "client/core/EventPump.h"

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QTabWidget>
#include <QTimer>
#include <gtest/gtest.h>

using namespace hostra;
using namespace hostra::test;

namespace {

// Works on the one shared CmnGrd window. SetUp fetches and shows it, and TearDown unloads it so
// that ticks, order and tags do not leak into the next test. Tests fill the data grid Grd, give a
// command word, and then look at the lists and at GrdView, which shows the ticked columns.
class CmnGrdTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        grd = &CmnGrd::Instance();
        // The window has to be visible: the mouse helpers need laid-out rectangles, and the close
        // tests check visibility.
        grd->show();
    }
    void TearDown() override { CmnGrd::Unload(); }

    // A fill of three columns, column 2 (index 1) empty in every data row.
    void FillThree()
    {
        FillGrid(*grd->Grd(), {{"房号", "备注", "房价"}, {"101", "", "300"}, {"102", "", "280"}, {"103", "", "500"}});
    }
    void Command(const QString& word)
    {
        // The window takes its orders from the tag when the timer fires. Calling the handler
        // directly spares the wait for the 500 ms tick and keeps the tests free of timing.
        grd->SetTimer1Tag(word);
        grd->Timer1_Timer();
    }
    QStringList Entries(const QListWidget* list) const
    {
        QStringList texts;
        for (int i = 0; i < list->count(); ++i)
            texts << list->item(i)->text();
        return texts;
    }
    QList<bool> Ticks() const
    {
        QList<bool> ticks;
        for (int i = 0; i < grd->SelList()->count(); ++i)
            ticks << (grd->SelList()->item(i)->checkState() == Qt::Checked);
        return ticks;
    }
    QStringList ViewCaptions() const
    {
        QStringList texts;
        for (int c = 0; c < grd->GrdView()->Cols(); ++c)
            texts << grd->GrdView()->TextMatrix(0, c);
        return texts;
    }
    // visualItemRect gives viewport coordinates, so the events built from this point have to go to
    // the list's viewport and not to the list itself.
    QPoint EntryCentre(int row) const { return grd->SelList()->visualItemRect(grd->SelList()->item(row)).center(); }
    // Press on one entry, move with the button held, release on another.
    void Drag(int from, int to)
    {
        QWidget* port = grd->SelList()->viewport();
        SendMouse(port, QEvent::MouseButtonPress, EntryCentre(from));
        SendMouse(port, QEvent::MouseMove, EntryCentre(to));
        SendMouse(port, QEvent::MouseButtonRelease, EntryCentre(to));
    }
    // The row is counted as the grid does, with the caption as row 0. ToModelRow turns it into the
    // model's own row before the cell's rectangle is asked for.
    void DoubleClickView(int row)
    {
        FlexGrid& view = *grd->GrdView();
        const QPoint at = view.visualRect(view.Matrix().index(view.Matrix().ToModelRow(row), 1)).center();
        // Qt delivers a double click as a first click followed by a double-click event and a
        // release, so the plain click comes first.
        ClickAt(view.viewport(), at);
        SendMouse(view.viewport(), QEvent::MouseButtonDblClick, at);
        SendMouse(view.viewport(), QEvent::MouseButtonRelease, at);
    }

    // Not owned by the fixture. After an Unload the pointer is stale, and a test that still needs
    // the window has to fetch Instance() again.
    CmnGrd* grd = nullptr;
};

}  // namespace

TEST_F(CmnGrdTest, StartsWithItsControlsAndDefaults)
{
    EXPECT_EQ(grd->windowTitle(), "参考清单");
    EXPECT_TRUE(grd->Grd()->isHidden());
    EXPECT_FALSE(grd->GrdView()->isHidden());
    EXPECT_TRUE(grd->PrtPar()->isHidden());
    ASSERT_EQ(grd->PrtPar()->count(), 1);
    EXPECT_EQ(grd->PrtPar()->tabText(0), "打 印 参 数 设 定");
    EXPECT_EQ(grd->StatusGrd()->Rows(), 8);
    EXPECT_EQ(grd->StatusGrd()->Cols(), 2);
    EXPECT_EQ(grd->StatusGrd()->TextMatrix(7, 0), "极  差");
    EXPECT_EQ(grd->StatusGrd()->ColWidth(0), 650);
    EXPECT_EQ(grd->Font(1)->currentText(), "黑体");
    EXPECT_EQ(grd->Font(2)->currentText(), "宋体");
    EXPECT_EQ(grd->Font(3)->currentText(), "黑体");
    EXPECT_EQ(grd->Bt()->text(), "参考清单");
    EXPECT_EQ(grd->Timer1()->interval(), 500);
    EXPECT_TRUE(grd->Timer1()->isActive());
    EXPECT_EQ(grd->DragIndex(), -1);
    EXPECT_EQ(grd->ViewOnly(), 0);
    // The lookup goes by object name, so renaming one of these widgets fails here; the streamed
    // name tells which.
    for (const char* name : {"Print_cmd", "PrtSet", "FileSave", "CmdStop", "AllSet", "AllClr", "AutoSet"})
        EXPECT_NE(grd->findChild<QWidget*>(QString::fromLatin1(name)), nullptr) << name;
}

TEST_F(CmnGrdTest, CheckTicksTheColumnsWithDataAndShowsThem)
{
    FillThree();
    Command("Check");
    EXPECT_EQ(Entries(grd->SelList()), QStringList({"房号", "备注", "房价"}));
    EXPECT_EQ(Entries(grd->AligList()), QStringList({"房号", "备注", "房价"}));
    EXPECT_EQ(Ticks(), QList<bool>({true, false, true}));
    EXPECT_EQ(ViewCaptions(), QStringList({"房号", "房价"}));
    // Column 1 of the view is 房价, which is column 2 in Grd. With 备注 left out, the later columns
    // move up.
    EXPECT_EQ(Column(*grd->GrdView(), 1), QStringList({"300", "280", "500"}));
    // Check is carried out once: the word is cleared, so the next tick does nothing more.
    EXPECT_EQ(grd->Timer1Tag(), "");
    EXPECT_FALSE(grd->GrdView()->isHidden());
    EXPECT_EQ(grd->GrdView()->FixedRows(), 1);
}

TEST_F(CmnGrdTest, FreshAfterARefillKeepsTheUsersTicksAndOrder)
{
    FillThree();
    Command("Check");
    Drag(2, 0);  // 房价 first
    // Entry 1 is 房号 by now, since the drag above has moved 房价 to the top. The order of these two
    // steps matters.
    grd->SelList()->item(1)->setCheckState(Qt::Unchecked);  // untick 房号
    ASSERT_EQ(ViewCaptions(), QStringList({"房价"}));

    // The refill puts text into 备注. Check would tick that column, whereas Fresh must leave it
    // unticked as the user last saw it.
    FillGrid(*grd->Grd(), {{"房号", "备注", "房价"}, {"201", "新", "180"}});
    Command("Fresh");
    EXPECT_EQ(Entries(grd->SelList()), QStringList({"房价", "房号", "备注"}));
    EXPECT_EQ(Ticks(), QList<bool>({true, false, false}));
    EXPECT_EQ(ViewCaptions(), QStringList({"房价"}));
    EXPECT_EQ(Column(*grd->GrdView(), 0), QStringList({"180"}));
}

TEST_F(CmnGrdTest, WaitShowsTheDataGridAndItsCountsEverySecond)
{
    FillThree();
    Command("Wait");
    EXPECT_FALSE(grd->Grd()->isHidden());
    EXPECT_TRUE(grd->GrdView()->isHidden());
    EXPECT_EQ(grd->StatusGrd()->TextMatrix(0, 1), "3");
    // While waiting, this cell counts the caption too: three data rows and one caption make 4, and
    // SetRows(9) below gives 9.
    EXPECT_EQ(grd->StatusGrd()->TextMatrix(1, 1), "4");
    EXPECT_EQ(grd->Timer1()->interval(), 1000);
    // Unlike Check, Wait stays in the tag, so each later tick refreshes the counts until another
    // word replaces it.
    EXPECT_EQ(grd->Timer1Tag(), "Wait");

    grd->Grd()->SetRows(9);
    grd->Timer1_Timer();
    EXPECT_EQ(grd->StatusGrd()->TextMatrix(1, 1), "9");
    Command("Check");
    EXPECT_EQ(grd->Timer1()->interval(), 500);
}

TEST_F(CmnGrdTest, DraggingAnEntryMovesItWithItsTick)
{
    FillThree();
    Command("Check");
    Drag(2, 0);
    EXPECT_EQ(Entries(grd->SelList()), QStringList({"房价", "房号", "备注"}));
    // The ticks were true, false, true. Moving the last entry to the front takes its tick along,
    // which gives true, true, false.
    EXPECT_EQ(Ticks(), QList<bool>({true, true, false}));
    EXPECT_EQ(ViewCaptions(), QStringList({"房价", "房号"}));
    EXPECT_EQ(grd->DragIndex(), -1);

    // A release on the entry where the press began changes nothing.
    const QPoint at = EntryCentre(1);
    SendMouse(grd->SelList()->viewport(), QEvent::MouseButtonPress, at);
    SendMouse(grd->SelList()->viewport(), QEvent::MouseButtonRelease, at);
    EXPECT_EQ(Entries(grd->SelList()), QStringList({"房价", "房号", "备注"}));
    EXPECT_EQ(Ticks(), QList<bool>({true, true, false}));
    // A completed drag resets the index to -1, but a press and release on one entry leaves the
    // pressed position standing.
    EXPECT_EQ(grd->DragIndex(), 1);
}

TEST_F(CmnGrdTest, AlignmentEntriesCycleOnClicks)
{
    FillThree();
    Command("Check");
    QListWidget* list = grd->AligList();
    QStringList seen;
    // Five clicks go once round the cycle: four marks after the caption, then the bare caption
    // again.
    for (int i = 0; i < 5; ++i) {
        ClickAt(list->viewport(), list->visualItemRect(list->item(2)).center());
        seen << list->item(2)->text();
    }
    EXPECT_EQ(seen, QStringList({"房价->", "房价<-", "房价<>", "房价 -", "房价"}));
}

TEST_F(CmnGrdTest, TickButtons)
{
    FillThree();
    Command("Check");
    grd->AllSet()->click();
    EXPECT_EQ(ViewCaptions(), QStringList({"房号", "备注", "房价"}));
    grd->AllClr()->click();
    EXPECT_EQ(Ticks(), QList<bool>({false, false, false}));
    grd->AutoSet()->click();
    // Goes back to the rule Check uses: 备注 holds no data, so it stays unticked.
    EXPECT_EQ(Ticks(), QList<bool>({true, false, true}));
}

TEST_F(CmnGrdTest, StatisticsAreComputedOncePerCell)
{
    FillGrid(*grd->Grd(), {{"房号", "金额"}, {"101", "12"}, {"102", "¥30.5"}, {"103", "abc"}, {"104", "30.5元"}});
    Command("Check");
    ClickCell(*grd->GrdView(), 2, 1);
    FlexGrid& stats = *grd->StatusGrd();
    EXPECT_EQ(stats.TextMatrix(0, 1), "2");
    EXPECT_EQ(stats.TextMatrix(1, 1), "4");
    EXPECT_EQ(stats.TextMatrix(2, 1), "¥30.5");  // the upper of two equal values
    EXPECT_EQ(stats.TextMatrix(3, 1), "abc");
    EXPECT_EQ(stats.TextMatrix(4, 1), "76");
    EXPECT_EQ(stats.TextMatrix(5, 1), "19.00");
    EXPECT_EQ(stats.TextMatrix(6, 1), "");
    EXPECT_EQ(stats.TextMatrix(7, 1), "");

    // Changed behind the window's back. If entering the same cell computed again, the largest
    // value would now be 1000 and not ¥30.5.
    grd->GrdView()->SetTextMatrix(1, 1, "1000");
    grd->GrdView_EnterCell();  // the same cell again: nothing recomputed
    EXPECT_EQ(stats.TextMatrix(2, 1), "¥30.5");

    // The whole clicked row is selected.
    EXPECT_EQ(grd->GrdView()->Row(), 2);
    EXPECT_EQ(grd->GrdView()->ColSel(), 1);
}

TEST_F(CmnGrdTest, ACaptionClickSortsTheViewAndAStatisticsClickShowsTheValue)
{
    FillGrid(*grd->Grd(), {{"房号", "房价"}, {"101", "30"}, {"102", "5"}, {"合计", "35"}});
    Command("Check");
    // The last sort is remembered outside the window and outlives it. Resetting it makes this
    // click a first one, so the result does not depend on an earlier test.
    LastGridSort() = {};
    ClickHeader(*grd->GrdView(), 1);
    // The order is by number; as text, "30" would come before "5".
    EXPECT_EQ(Column(*grd->GrdView(), 1), QStringList({"5", "30", "35"}));
    EXPECT_EQ(Column(*grd->GrdView(), 0), QStringList({"102", "101", "合计"}));  // the total row sorts too

    // Entering a cell of the column computes its statistics, so this click has to come before the
    // one on the statistics grid.
    ClickCell(*grd->GrdView(), 1, 1);
    FlexGrid& stats = *grd->StatusGrd();
    ClickAt(stats.viewport(), stats.visualRect(stats.Matrix().index(stats.Matrix().ToModelRow(4), 1)).center());
    // Row 4 holds the sum, and the 合计 row is counted like the others: 30 + 5 + 35 = 70.
    EXPECT_EQ(stats.toolTip(), "70");
}

TEST_F(CmnGrdTest, CmnGrdPrintCopiesTheSelectedRowsOfEveryColumn)
{
    FlexGrid source;
    FillGrid(source, {{"房号", "房型", "房价"}, {"101", "a", "1"}, {"102", "b", "2"}, {"103", "c", "3"},
                      {"104", "d", "4"}, {"105", "e", "5"}});
    // Selects rows 2 to 4 and columns 1 to 2. The rows decide what is copied (102 to 104), while
    // the column limits are ignored: 房号 in column 0 is copied as well.
    source.SetRow(2);
    source.SetCol(1);
    source.SetRowSel(4);
    source.SetColSel(2);

    // A QPointer turns null when its object is destroyed, which lets the last check see that the
    // window is gone without touching it.
    const QPointer<CmnGrd> window(grd);
    bool sawModal = false;
    QList<QStringList> copied;
    int viewOnly = -1;
    // CmnGrdPrint blocks in a modal loop, and this shot fires inside it. The contents must be read
    // before the close, and without the close the call would not return.
    QTimer::singleShot(0, [&] {
        sawModal = window && window->isVisible() && QApplication::activeModalWidget() == window;
        viewOnly = window->ViewOnly();
        for (int c = 0; c < window->Grd()->Cols(); ++c)
            copied << Column(*window->Grd(), c, 0);
        window->close();
    });
    grd->CmnGrdPrint(source, "打印房价");
    EXPECT_TRUE(sawModal);
    EXPECT_EQ(viewOnly, 1);
    EXPECT_EQ(copied, QList<QStringList>({{"房号", "102", "103", "104"}, {"房型", "b", "c", "d"},
                                          {"房价", "2", "3", "4"}}));
    // Deferred deletion waits for an event loop. Sending those events by hand destroys the window
    // now, so that the check can see it.
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(window);  // unloaded once closed
}

TEST_F(CmnGrdTest, CmnGrdPrintWithOneSelectedCellCopiesEveryRow)
{
    FlexGrid source;
    FillGrid(source, {{"房号", "房价"}, {"101", "1"}, {"102", "2"}, {"103", "3"}});
    // No RowSel or ColSel is set, so the selection is a single cell. That counts as no selection,
    // and the result is the caption plus three data rows, 4 in all.
    source.SetRow(2);
    source.SetCol(1);
    int rows = 0;
    QString title;
    QTimer::singleShot(0, [&] {
        CmnGrd& shown = CmnGrd::Instance();
        rows = shown.Grd()->Rows();
        title = shown.windowTitle();
        shown.close();
    });
    grd->CmnGrdPrint(source, "房价");
    EXPECT_EQ(rows, 4);
    EXPECT_EQ(title, "房价");
}

TEST_F(CmnGrdTest, CmnGrdPrintOfACaptionOnlyGridShowsNothing)
{
    // Hidden first, so that a showing would be noticed. No closing shot is queued, because the
    // call must return without entering a modal loop.
    grd->hide();
    FlexGrid source;
    FillGrid(source, {{"房号", "房价"}});
    grd->CmnGrdPrint(source, "空");
    EXPECT_FALSE(grd->isVisible());
    // The start title is still there: the call gives up before it takes over the new one.
    EXPECT_EQ(grd->windowTitle(), "参考清单");
}

TEST_F(CmnGrdTest, ClosingDuringAFillAsksTheFillerToStop)
{
    FillThree();
    Command("Check");
    // A leftover picked row, set so that its clearing by the close can be seen.
    grd->GrdView()->SetTag("2");
    // The tag alone marks a fill as running; the timer handler is not called. The close is then
    // refused and answered with Abort, the word a filler looks for between rows.
    grd->SetTimer1Tag("Wait");
    EXPECT_FALSE(grd->close());
    EXPECT_TRUE(grd->isVisible());
    EXPECT_EQ(grd->Timer1Tag(), "Abort");
    EXPECT_EQ(grd->GrdView()->Tag(), "");
    EXPECT_EQ(grd->SelList()->count(), 0);  // the next activation refills it
}

TEST_F(CmnGrdTest, AModalShowingAfterAModelessOneIsShownOnANewNativeWindow)
{
    FillThree();
    Command("Wait");
    // Asking for winId forces the native window to exist, so there is an id to compare with.
    const WId modeless = grd->winId();
    bool shownModal = false;
    // Starts equal to the modeless id, so that a shot which never ran fails the comparison below.
    WId modal = modeless;
    // Naming grd as context drops the shot if the window is destroyed before it fires.
    QTimer::singleShot(0, grd, [&] {
        shownModal = grd->isVisible() && QApplication::activeModalWidget() == grd;
        modal = grd->winId();
        grd->close();
    });
    // Straight from the modeless showing, as a filler ends.
    grd->SetTimer1Tag("Check");
    grd->ShowModal();
    EXPECT_TRUE(shownModal);
    EXPECT_NE(modal, modeless);
    EXPECT_FALSE(grd->isVisible());
}

// The stop button and the close both leave Abort in the tag. CloseAsked is what lets a filler tell
// them apart, and setting Wait again resets it.
TEST_F(CmnGrdTest, OnlyACloseDuringAFillIsToldAsSuch)
{
    FillThree();
    grd->SetTimer1Tag("Wait");
    grd->CmdStop()->show();
    ClickAt(grd->CmdStop(), QPoint(3, 3));
    EXPECT_EQ(grd->Timer1Tag(), "Abort");
    EXPECT_FALSE(grd->CloseAsked());

    grd->SetTimer1Tag("Wait");
    grd->close();
    EXPECT_EQ(grd->Timer1Tag(), "Abort");
    EXPECT_TRUE(grd->CloseAsked());
    // The next fill starts afresh.
    grd->SetTimer1Tag("Wait");
    EXPECT_FALSE(grd->CloseAsked());
}

TEST_F(CmnGrdTest, ClosingWhileBusyIsRefused)
{
    FillThree();
    Command("Check");
    grd->SetBusy(true);
    EXPECT_EQ(grd->cursor().shape(), Qt::WaitCursor);
    EXPECT_FALSE(grd->close());
    EXPECT_TRUE(grd->isVisible());
    // A close refused for being busy leaves the column list alone, while one refused during a fill
    // empties it.
    EXPECT_EQ(grd->SelList()->count(), 3);
    grd->SetBusy(false);
    EXPECT_TRUE(grd->close());
    EXPECT_FALSE(grd->isVisible());
}

TEST_F(CmnGrdTest, PickModeDoubleClickLeavesTheRowAndHides)
{
    FillGrid(*grd->Grd(), {{"房号", "房价"}, {"101", "1"}, {"102", "2"}, {"103", "3"}, {"104", "4"}});
    Command("Check");
    // With 1 the grid is for viewing and a double click picks nothing. With 0 the same click
    // leaves the row number in the view's tag and hides the window for the caller to read it.
    grd->SetViewOnly(1);
    DoubleClickView(3);
    EXPECT_TRUE(grd->isVisible());
    EXPECT_EQ(grd->GrdView()->Tag(), "");

    grd->SetViewOnly(0);
    DoubleClickView(3);
    EXPECT_FALSE(grd->isVisible());
    EXPECT_EQ(grd->GrdView()->Tag(), "3");
}

TEST_F(CmnGrdTest, TheStopButtonAndTheCloseGetThroughWhileTheClientWaits)
{
    FillThree();
    Command("Check");
    grd->SetTimer1Tag("Wait");
    grd->CmdStop()->show();
    {
        // Input is held back until the closing brace. The stop button and the close have to get
        // through, or a long fill could not be ended by the user.
        BusyInputGuard busy;
        ClickAt(grd->AllClr(), QPoint(3, 3));  // kept out
        EXPECT_EQ(Ticks(), QList<bool>({true, false, true}));
        ClickAt(grd->CmdStop(), QPoint(3, 3));
        EXPECT_EQ(grd->Timer1Tag(), "Abort");
        EXPECT_TRUE(grd->CmdStop()->isHidden());

        // The stop click has already left Abort, so the tag is set back to make the close prove
        // itself.
        grd->SetTimer1Tag("Wait");
        grd->close();
        EXPECT_EQ(grd->Timer1Tag(), "Abort");
    }
}

TEST_F(CmnGrdTest, AttachHookSeesEveryNewWindow)
{
    QStringList attached;
    // The hook captures a local by reference and must be removed before the test ends, or the next
    // new window would call into a dead frame.
    CmnGrd::SetAttachHook([&](CmnGrd& window) { attached << window.PrintCmd()->objectName(); });
    // The fixture's window already exists and Instance() would just return it, so it is unloaded
    // to force a new one.
    CmnGrd::Unload();
    CmnGrd::Instance();
    CmnGrd::SetAttachHook(nullptr);
    EXPECT_EQ(attached, QStringList({"Print_cmd"}));
}
