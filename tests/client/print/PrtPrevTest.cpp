// The preview window and the print dialog: layout, toolbar, keys, the page
// range, the printer set-up and the direct print.
#include "tests/client/print/PrtTestSupport.h"

#include "client/print/PrtJob.h"
#include "client/print/PrtMeasure.h"
#include "client/print/PrtWriters.h"

#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPrinter>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QTimer>
#include <QToolButton>

#include <cmath>

namespace hostra::test {
namespace {

using Kind = tavo::ui::RecordingMessageSink::Kind;

class PrtPrevTest : public PrtTest {
protected:
    void TearDown() override
    {
        // The shared printer must not keep a test's PDF file name for the next test.
        PrtPrinter().setOutputFileName(QString());
        PrtTest::TearDown();
    }

    // A job of that many pages; page p holds a black block p cm from the top.
    static void WriteJob(int pages)
    {
        FakePrtMeasure measure;
        OpenPrtBuffer(21, 29.7f);
        for (int p = 1; p <= pages; ++p) {
            StartPrtPage(QStringLiteral(" "), QStringLiteral(" "));
            // Blocks are half a centimetre high and start a whole centimetre apart, so those of
            // different pages never overlap and the block's place alone tells the page.
            DrawPrtFillBox(1, float(p), 3, float(p) + 0.5f, 0, QStringLiteral("BF"), 0);
            PrintInLeft(1, 10, QStringLiteral("page %1").arg(p), QString(), 12, false);
            EndPrtPage(QStringLiteral(" "), QStringLiteral(" "));
        }
    }

    // Counts the job's pages and shows the preview without waiting.
    PrtPrev* Shown(int pages)
    {
        WriteJob(pages);
        // Nothing here calls load, so the preview picked up below is the one that counting the
        // pages brought in. The count therefore has to come before loaded().
        EXPECT_EQ(CountPrtPages(), pages);
        PrtPrev* prev = PrtPrev::loaded();
        // The callers stop at their ASSERT_NE when they get null.
        if (!prev)
            return nullptr;
        prev->show();
        // Lets the show and resize events run, so that the layout is settled before a test reads
        // positions.
        QApplication::processEvents();
        return prev;
    }

    static QString StatusLine(PrtPrev* prev)
    {
        QStringList parts;
        // The labels are found by object name and joined in reading order, giving a line like
        // "page: 1 of 4 zoom: 42%". A renamed label would give null here and crash the test.
        for (const char* name : {"Label1", "aPag", "Label3", "tPag", "Label5", "zPag"})
            parts << prev->findChild<QLabel*>(QLatin1String(name))->text();
        return parts.join(QLatin1Char(' '));
    }

    static void Key(QWidget* target, Qt::Key key, Qt::KeyboardModifiers mods = Qt::NoModifier)
    {
        // sendEvent returns after the handlers have run, so a test can check the effect on the
        // next line. The event stays on the stack, as sendEvent does not take it over.
        QKeyEvent press(QEvent::KeyPress, key, mods);
        QApplication::sendEvent(target, &press);
    }

    // The block of page p lies 2 to 4 cm from the paper's left edge and
    // p + 1 to p + 1.5 cm from its top.
    static bool ShowsPage(const QImage& image, int page, double paperWidthCm = 21)
    {
        // Centimetres are scaled by the picture's own width, so the check works at every zoom. For
        // page 2 in a picture 630 pixels wide there are 30 pixels a centimetre, and the middle of
        // the block is at (90, 97).
        const double pxPerCm = image.width() / paperWidthCm;
        const QPoint at(int(3 * pxPerCm), int((page + 1.25) * pxPerCm));
        // A point outside the picture counts as not shown. The limit of 100 accepts any dark
        // pixel, so smoothing or scaling does not matter.
        return image.valid(at) && qGray(image.pixel(at)) < 100;
    }
};

TEST_F(PrtPrevTest, LoadPlacesTheControlsByTheTwipsRules)
{
    PrtPrev& prev = PrtPrev::load();
    EXPECT_EQ(prev.windowTitle(), QStringLiteral("打印预览"));
    EXPECT_EQ(prev.zVal()->currentText(), QStringLiteral("整页"));
    EXPECT_FLOAT_EQ(PrtEngine().PaperWidth, 21);
    EXPECT_FLOAT_EQ(PrtEngine().PaperHeight, 29.7f);

    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    EXPECT_NEAR(prev.width(), screen.width() * 0.9, 1);
    EXPECT_NEAR(prev.height(), screen.height() * 0.9, 1);
    EXPECT_NEAR(prev.x() + prev.width() / 2.0, screen.center().x(), 1);
    EXPECT_NEAR(prev.y() + prev.height() / 2.0, screen.center().y(), 1);

    // Positions are set in whole pixels, so a value in twips can be off by up to one pixel; the
    // 0.01 absorbs floating-point error.
    const double onePx = prev.pxToTwips(1) + 0.01;
    auto tw = [&](int px) { return prev.pxToTwips(px); };
    const double inner = tw(prev.width());
    const double innerH = tw(prev.height());
    const QRect p = prev.Prv()->geometry();
    EXPECT_NEAR(tw(p.x()), 25, onePx);
    EXPECT_NEAR(tw(p.y()), tw(prev.Cmd(0)->height()), onePx);
    EXPECT_NEAR(tw(p.width()), inner - (tw(prev.vBar()->width()) + 50), onePx);
    // Twice the tolerance, because several rounded pixel sizes enter the sum.
    EXPECT_NEAR(tw(p.height()),
                innerH - (tw(prev.hBar()->height()) + tw(prev.Cmd(0)->height()) + 216), 2 * onePx);
    // The bars must touch the page area without a gap, so these are compared in exact pixels.
    EXPECT_EQ(prev.vBar()->x(), p.x() + p.width());
    EXPECT_EQ(prev.vBar()->y(), p.y());
    EXPECT_EQ(prev.vBar()->height(), p.height());
    EXPECT_EQ(prev.hBar()->x(), p.x());
    EXPECT_EQ(prev.hBar()->y(), p.y() + p.height());
    EXPECT_EQ(prev.hBar()->width(), p.width());
}

TEST_F(PrtPrevTest, ToolbarHoldsTheButtonsWithTheirIconsAndTips)
{
    PrtPrev& prev = PrtPrev::load();
    // Buttons lie 288 twips apart within a group and 324 across a gap, as from 576 to 900. Index 9
    // is left out because no such button exists.
    const struct {
        int index;
        int left;
        const char* tip;
    } buttons[] = {{0, 0, "刷新<CR>"},        {1, 288, "放大(+)"},      {2, 576, "缩小(-)"}, {3, 900, "打印"},
                   {4, 1188, "选择打印机"},    {5, 1512, "首页"},        {6, 1800, "前一页(PgUp)"},
                   {7, 2088, "下一页(PgDn)"}, {8, 2376, "尾页"},        {10, 3024, "关闭"}};
    for (const auto& b : buttons) {
        QToolButton* cmd = prev.Cmd(b.index);
        ASSERT_NE(cmd, nullptr) << b.index;
        EXPECT_EQ(cmd->toolTip(), QString::fromUtf8(b.tip));
        EXPECT_FALSE(cmd->icon().isNull()) << b.index;
        EXPECT_NEAR(prev.pxToTwips(cmd->x()), b.left, prev.pxToTwips(1));
        EXPECT_EQ(cmd->objectName(), QStringLiteral("Cmd_%1").arg(b.index));
    }
    EXPECT_EQ(prev.Cmd(9), nullptr);
    prev.Cmd_Click(9);  // no such button: nothing happens
    EXPECT_EQ(PrtPrev::loaded(), &prev);
}

TEST_F(PrtPrevTest, StatusLineShowsTheFirstPageAtTheWholePageZoom)
{
    PrtPrev* prev = Shown(4);
    ASSERT_NE(prev, nullptr);
    // The whole page fits the room left of vBar and above hBar.
    const double top = prev->pxToTwips(prev->Prv()->y());
    // Free height in percent of the paper's height, both in twips. With 7000 twips free, a 29.7 cm
    // page of about 16840 twips gives 41.6, shown as 42.
    const double heightFit = (prev->pxToTwips(prev->hBar()->y()) - top - 50) * 100 / (29.7 * 567);
    const double widthFit = (prev->pxToTwips(prev->vBar()->x()) - 100) * 100 / (21 * 567);
    // The smaller of the two percentages is the one at which both sides fit.
    const int n = int(std::lround(std::min(heightFit, widthFit)));
    EXPECT_EQ(StatusLine(prev), QStringLiteral("page: 1 of 4 zoom: %1%").arg(n));
    EXPECT_TRUE(ShowsPage(prev->Prv()->page(), 1));
}

TEST_F(PrtPrevTest, ZoomButtonsAndKeysStepThroughTheList)
{
    PrtPrev* prev = Shown(1);
    ASSERT_NE(prev, nullptr);
    QComboBox* z = prev->zVal();
    z->setCurrentIndex(z->findText(QStringLiteral("200")));
    QStringList seen;
    // Four clicks for three remaining entries: the last one must stay selected when there is
    // nothing after it.
    for (int i = 0; i < 4; ++i) {
        prev->Cmd_Click(1);
        seen << z->currentText();
    }
    EXPECT_EQ(seen, (QStringList{"页宽", "页高", "整页", "整页"}));
    prev->Cmd_Click(2);
    EXPECT_EQ(z->currentText(), QStringLiteral("页高"));

    // The first entry is 25, so zooming out from here must leave the list alone, by button and by
    // key.
    z->setCurrentIndex(0);
    prev->Cmd_Click(2);
    EXPECT_EQ(z->currentText(), QStringLiteral("25"));
    // Key 109 does what button 2 does, and 107 what button 1 does.
    prev->Form_KeyDown(109);
    EXPECT_EQ(z->currentText(), QStringLiteral("25"));
    prev->Form_KeyDown(107);
    EXPECT_EQ(z->currentText(), QStringLiteral("50"));
    EXPECT_EQ(prev->zPag()->text(), QStringLiteral("50%"));  // and redrawn

    // With no entry selected zooming in selects the first, zooming out nothing.
    z->setCurrentIndex(-1);
    prev->Cmd_Click(2);
    EXPECT_EQ(z->currentIndex(), -1);
    prev->Cmd_Click(1);
    EXPECT_EQ(z->currentText(), QStringLiteral("25"));
    z->setCurrentIndex(-1);
    prev->Form_KeyDown(107);
    EXPECT_EQ(z->currentText(), QStringLiteral("25"));
}

TEST_F(PrtPrevTest, PageButtonsAndKeysStopAtBothEnds)
{
    PrtPrev* prev = Shown(4);
    ASSERT_NE(prev, nullptr);
    QComboBox* pages = prev->ePag();
    // The steps build on one another, starting from page 1: next, last, previous, first, then the
    // two keys.
    const struct {
        int cmd;  // toolbar index, or -key code
        const char* page;
    } steps[] = {{7, "2"}, {8, "4"}, {6, "3"}, {5, "1"}, {-34, "2"}, {-33, "1"}};
    for (const auto& s : steps) {
        if (s.cmd >= 0)
            prev->Cmd_Click(s.cmd);
        else
            prev->Form_KeyDown(-s.cmd);
        EXPECT_EQ(pages->currentText(), QString::fromUtf8(s.page)) << s.cmd;
        EXPECT_EQ(prev->aPag()->text(), QString::fromUtf8(s.page)) << s.cmd;
        // The list and the label could change without a new drawing, so the picture itself is
        // checked for the page's block.
        EXPECT_TRUE(ShowsPage(prev->Prv()->page(), pages->currentText().toInt())) << s.cmd;
    }

    // At either end the buttons and keys that would leave the job do nothing,
    // not even a redraw.
    for (const auto& [index, ends] : {std::pair{0, std::vector<int>{5, 6, -33}}, std::pair{3, std::vector<int>{7, 8, -34}}}) {
        pages->setCurrentIndex(index);
        for (int cmd : ends) {
            // A redraw writes the page number into this label, so a label still empty afterwards
            // proves that none took place. It is cleared after the page is chosen, since that
            // choice can redraw.
            prev->aPag()->clear();
            if (cmd >= 0)
                prev->Cmd_Click(cmd);
            else
                prev->Form_KeyDown(-cmd);
            EXPECT_EQ(pages->currentIndex(), index) << cmd;
            EXPECT_TRUE(prev->aPag()->text().isEmpty()) << cmd;
        }
    }
}

TEST_F(PrtPrevTest, EscapeInTheZoomListClosesTheModalPreview)
{
    WriteJob(2);
    bool sent = false;
    QTimer keys;
    // EndPrtDoc does not return until the preview is closed, so the key has to be sent by a timer
    // that fires inside its event loop.
    QObject::connect(&keys, &QTimer::timeout, [&] {
        PrtPrev* prev = PrtPrev::loaded();
        if (!sent && prev && prev->isVisible()) {
            // Set before processEvents, which may fire the timer again and enter this function a
            // second time.
            sent = true;
            prev->activateWindow();
            prev->zVal()->setFocus();
            QApplication::processEvents();
            EXPECT_EQ(QApplication::focusWidget(), prev->zVal());
            // Falls back to the list itself when the window did not get the focus, so that the
            // preview still closes and the test does not hang.
            Key(QApplication::focusWidget() ? QApplication::focusWidget() : prev->zVal(), Qt::Key_Escape);
        }
    });
    keys.start(0);
    EndPrtDoc();
    // Without this check the test would also pass if the preview had never been shown.
    EXPECT_TRUE(sent);
    EXPECT_EQ(PrtPrev::loaded(), nullptr);
}

TEST_F(PrtPrevTest, KeysReachTheWindowFirstAndThenTheFocusedList)
{
    PrtPrev* prev = Shown(3);
    ASSERT_NE(prev, nullptr);
    // At 200 percent the page is taller than the view, so the scroll bar has a range to move in.
    prev->zVal()->setCurrentIndex(prev->zVal()->findText(QStringLiteral("200")));
    QScrollBar* v = prev->vBar();
    ASSERT_GT(v->maximum(), 0);  // the page is taller than the view

    prev->activateWindow();
    prev->ePag()->setFocus();
    QApplication::processEvents();
    ASSERT_EQ(QApplication::focusWidget(), prev->ePag());
    Key(prev->ePag(), Qt::Key_End);  // the window's key: vBar to its maximum
    EXPECT_EQ(v->value(), v->maximum());
    Key(prev->ePag(), Qt::Key_Home);
    EXPECT_EQ(v->value(), v->minimum());
    Key(prev->ePag(), Qt::Key_Down);  // the window scrolls; the list takes the next page
    EXPECT_EQ(prev->ePag()->currentText(), QStringLiteral("2"));
    EXPECT_EQ(prev->aPag()->text(), QStringLiteral("2"));
    // The list has the focus, yet the keypad plus zooms from 200 to the next entry: the window
    // handles the key first.
    Key(prev->ePag(), Qt::Key_Plus, Qt::KeypadModifier);
    EXPECT_EQ(prev->zVal()->currentText(), QStringLiteral("页宽"));
}

TEST_F(PrtPrevTest, ScrollKeysMoveThePageWithoutRedrawing)
{
    PrtPrev* prev = Shown(1);
    ASSERT_NE(prev, nullptr);
    prev->zVal()->setCurrentIndex(prev->zVal()->findText(QStringLiteral("200")));
    QScrollBar* v = prev->vBar();
    QScrollBar* h = prev->hBar();
    ASSERT_GT(v->maximum(), 0);
    ASSERT_GT(h->maximum(), 0);
    // The resting position, which the picture must return to when the bar is back at 0.
    const int top = prev->Prv()->y();
    // Stays empty for as long as nothing redraws; checked after the last scroll key.
    prev->aPag()->clear();

    prev->Form_KeyDown(35);
    EXPECT_EQ(v->value(), v->maximum());
    // The bar counts twips and the picture moves against it, from 50 twips below the toolbar. A
    // value of 3000 puts its top 2950 twips above the toolbar's lower edge.
    EXPECT_EQ(prev->Prv()->y(), prev->Cmd(0)->height() + qRound(prev->twipsToPx(50 - v->maximum())));
    prev->Form_KeyDown(38);
    // One key press moves by a whole page step and stops at 0 when less than that is left.
    EXPECT_EQ(v->value(), std::max(0, v->maximum() - v->pageStep()));
    prev->Form_KeyDown(36);
    EXPECT_EQ(v->value(), 0);
    EXPECT_EQ(prev->Prv()->y(), top);
    // At the top the key must not push the value below 0.
    prev->Form_KeyDown(38);
    EXPECT_EQ(v->value(), 0);
    prev->Form_KeyDown(40);
    EXPECT_EQ(v->value(), std::min(v->maximum(), v->pageStep()));

    prev->Form_KeyDown(39);
    EXPECT_EQ(h->value(), std::min(h->maximum(), h->pageStep()));
    // Sideways the same rule holds, with a resting offset of 25 twips.
    EXPECT_EQ(prev->Prv()->x(), qRound(prev->twipsToPx(25 - h->value())));
    prev->Form_KeyDown(37);
    EXPECT_EQ(h->value(), 0);
    EXPECT_TRUE(prev->aPag()->text().isEmpty());  // nothing was redrawn

    prev->Form_KeyDown(13);  // Enter redraws, from the page's top-left corner
    EXPECT_EQ(prev->aPag()->text(), QStringLiteral("1"));
    // Redrawing also takes the scroll position back to the top.
    EXPECT_EQ(v->value(), 0);
}

TEST_F(PrtPrevTest, SmallWindowKeepsItsLayoutAndRedraws)
{
    PrtPrev* prev = Shown(2);
    ASSERT_NE(prev, nullptr);
    const QRect hBar = prev->hBar()->geometry();
    const QRect vBar = prev->vBar()->geometry();
    const QPoint page = prev->Prv()->pos();
    prev->aPag()->clear();

    // Only the width falls below 1000 twips; one side that is too small is enough to leave the
    // layout as it was.
    prev->resize(qRound(prev->twipsToPx(900)), qRound(prev->twipsToPx(5000)));
    QApplication::processEvents();
    // Makes sure the window really became that narrow, since a minimum size could have held it
    // wider.
    ASSERT_LT(prev->pxToTwips(prev->width()), 1000);
    EXPECT_EQ(prev->hBar()->geometry(), hBar);
    EXPECT_EQ(prev->vBar()->geometry(), vBar);
    EXPECT_EQ(prev->Prv()->pos(), page);
    // The label was cleared above, so the number shows that the page was redrawn although nothing
    // moved.
    EXPECT_EQ(prev->aPag()->text(), QStringLiteral("1"));

    // A window above 1000 twips both ways lays the bars out again.
    prev->resize(qRound(prev->twipsToPx(9000)), qRound(prev->twipsToPx(7000)));
    QApplication::processEvents();
    const double onePx = prev->pxToTwips(1) + 0.01;
    const double inner = prev->pxToTwips(prev->width());
    const double innerH = prev->pxToTwips(prev->height());
    const double cmd = prev->pxToTwips(prev->Cmd(0)->height());
    const double bar = prev->pxToTwips(prev->vBar()->width());
    const double hBarH = prev->pxToTwips(prev->hBar()->height());
    // A bar 240 twips wide in a 9000-twip window starts at 9000 - 265 = 8735, which leaves 25
    // twips to its right.
    EXPECT_NEAR(prev->pxToTwips(prev->vBar()->x()), inner - (bar + 25), onePx);
    EXPECT_NEAR(prev->pxToTwips(prev->vBar()->height()), innerH - (cmd + 216 + hBarH), 2 * onePx);
    EXPECT_NEAR(prev->pxToTwips(prev->hBar()->y()), innerH - (216 + hBarH), onePx);
    EXPECT_NEAR(prev->pxToTwips(prev->hBar()->width()), inner - (bar + 50), onePx);
}

TEST_F(PrtPrevTest, PrinterSetupGoesThroughTheMessageSinkAndCancelChangesNothing)
{
    PrtPrev* prev = Shown(1);
    ASSERT_NE(prev, nullptr);
    const QString pdf = m_root.filePath("chosen.pdf");
    // No answer has been set in the sink yet, and it then reports a cancelled choice. The request
    // is recorded all the same.
    prev->Cmd_Click(4);  // cancelled
    EXPECT_EQ(m_messages.of(Kind::PrinterSetup).size(), 1);
    EXPECT_TRUE(PrtPrinter().outputFileName().isEmpty());

    // Stands in for the operator: it changes the printer it is handed, and true means the choice
    // was accepted.
    m_messages.printerAnswer = [&](QPrinter& printer) {
        printer.setOutputFileName(pdf);
        return true;
    };
    // The print dialog's button takes the same way through the sink, so the count goes up to 2.
    PrtSet::load().Command3_Click();
    EXPECT_EQ(m_messages.of(Kind::PrinterSetup).size(), 2);
    // The choice stays the program's printer for the runs that follow.
    EXPECT_EQ(PrtPrinter().outputFileName(), pdf);
}

TEST_F(PrtPrevTest, PrintButtonShowsThePrintDialogModally)
{
    PrtPrev* prev = Shown(4);
    ASSERT_NE(prev, nullptr);
    bool modal = false;
    QTimer closer;
    // The click on the print button blocks while the dialog is open, so this timer looks at the
    // dialog and closes it from inside the modal loop.
    QObject::connect(&closer, &QTimer::timeout, [&] {
        PrtSet* set = PrtSet::loaded();
        if (set && set->isVisible()) {
            // Read before Escape is sent, as the key unloads the dialog and set must not be used
            // after that.
            modal = set->isModal() && set->tPag()->text() == QStringLiteral("4");
            // Lowered first, so that finding it raised afterwards can only come from closing the
            // dialog.
            PrtEngine().PrtStopFlag = false;
            Key(set, Qt::Key_Escape);
        }
    });
    closer.start(0);
    prev->Cmd_Click(3);
    EXPECT_TRUE(modal);
    EXPECT_EQ(PrtSet::loaded(), nullptr);
    EXPECT_TRUE(PrtEngine().PrtStopFlag);  // Escape unloaded it
    // Closing the print dialog leaves the preview that opened it in place.
    EXPECT_EQ(PrtPrev::loaded(), prev);
}

TEST_F(PrtPrevTest, CloseButtonUnloadsThePreview)
{
    PrtPrev* prev = Shown(1);
    ASSERT_NE(prev, nullptr);
    prev->Cmd_Click(10);
    EXPECT_EQ(PrtPrev::loaded(), nullptr);
}

// ---- the print dialog ----

QStringList Entries(const QComboBox* list)
{
    QStringList out;
    for (int i = 0; i < list->count(); ++i)
        out << list->itemText(i);
    return out;
}

TEST_F(PrtPrevTest, PrintDialogOffersEveryPageAndKeepsTheRangeInOrder)
{
    // The job is counted first, because the dialog fills its page lists from that count.
    ASSERT_NE(Shown(5), nullptr);
    PrtSet& set = PrtSet::load();
    EXPECT_EQ(set.windowTitle(), QStringLiteral("打印机参数设定"));
    EXPECT_EQ(set.tPag()->text(), QStringLiteral("5"));
    const QStringList pages{"1", "2", "3", "4", "5"};
    EXPECT_EQ(Entries(set.sPag()), pages);
    EXPECT_EQ(Entries(set.ePag()), pages);
    EXPECT_EQ(set.sPag()->currentText(), QStringLiteral("1"));
    EXPECT_EQ(set.ePag()->currentText(), QStringLiteral("5"));

    set.ePag()->setCurrentIndex(1);
    EXPECT_EQ(set.ePag()->currentText(), QStringLiteral("2"));
    // Choosing page 4 as the first while the last is 2 would reverse the range, so the last moves
    // to 4.
    set.sPag()->setCurrentIndex(3);  // the last page is pulled up to the first
    EXPECT_EQ(set.ePag()->currentText(), QStringLiteral("4"));
    set.sPag()->setCurrentIndex(0);  // and is never pulled down
    EXPECT_EQ(set.ePag()->currentText(), QStringLiteral("4"));
    set.ePag()->setEditText(QStringLiteral("0"));  // typed below the first
    EXPECT_EQ(set.ePag()->currentText(), QStringLiteral("1"));

    set.sPag()->setCurrentIndex(1);
    set.ePag()->setCurrentIndex(3);
    // The sink keeps each printed page as a picture, so the range can be checked without a
    // printer. Pages 2 to 4 give three pictures, and picture i must show page i + 2.
    ImagePageSink sink;
    set.Command1_Click(sink);
    ASSERT_EQ(sink.pages.size(), 3);
    for (int i = 0; i < 3; ++i)
        EXPECT_TRUE(ShowsPage(sink.pages[i], i + 2)) << i;
    EXPECT_EQ(PrtSet::loaded(), nullptr);  // the run unloads the dialog
}

TEST_F(PrtPrevTest, CurrentPageButtonNarrowsTheRangeToThePreviewedPage)
{
    PrtPrev* prev = Shown(5);
    ASSERT_NE(prev, nullptr);
    // Index 2 is page 3; the dialog's button must take over this page and not the first one.
    prev->ePag()->setCurrentIndex(2);
    PrtSet& set = PrtSet::load();
    set.Command4_Click();
    EXPECT_EQ(set.sPag()->currentText(), QStringLiteral("3"));
    EXPECT_EQ(set.ePag()->currentText(), QStringLiteral("3"));
    ImagePageSink sink;
    set.Command1_Click(sink);
    ASSERT_EQ(sink.pages.size(), 1);
    EXPECT_TRUE(ShowsPage(sink.pages[0], 3));
}

TEST_F(PrtPrevTest, ReversedRangePrintsNothing)
{
    ASSERT_NE(Shown(5), nullptr);
    PrtSet& set = PrtSet::load();
    set.ePag()->setCurrentIndex(1);
    {
        // A range the lists' rule did not see.
        const QSignalBlocker quiet(set.sPag());
        set.sPag()->setEditText(QStringLiteral("4"));
    }
    // Raised beforehand, so that a run which lowered it would be noticed below.
    PrtEngine().PrtStopFlag = true;
    ImagePageSink sink;
    set.Command1_Click(sink);
    EXPECT_TRUE(sink.pages.isEmpty());
    EXPECT_EQ(PrtSet::loaded(), &set);  // nothing ran, so nothing unloaded it
    EXPECT_TRUE(PrtEngine().PrtStopFlag);
    EXPECT_TRUE(m_messages.calls.isEmpty());
}

TEST_F(PrtPrevTest, UnloadingThePrintDialogByEscapeSetsTheStopFlag)
{
    ASSERT_NE(Shown(2), nullptr);
    PrtSet& set = PrtSet::load();
    set.show();
    // Lowered first, so that the check at the end sees the effect of Escape and not an older
    // value.
    PrtEngine().PrtStopFlag = false;
    Key(&set, Qt::Key_Escape);
    EXPECT_EQ(PrtSet::loaded(), nullptr);
    EXPECT_TRUE(PrtEngine().PrtStopFlag);
}

// ---- direct print ----

TEST_F(PrtPrevTest, DirectPrintPrintsEveryPageWithoutAChoice)
{
    WriteJob(3);
    ImagePageSink sink;
    PrintDirect(sink);
    ASSERT_EQ(sink.pages.size(), 3);
    for (int i = 0; i < 3; ++i)
        EXPECT_TRUE(ShowsPage(sink.pages[i], i + 1)) << i;
    EXPECT_EQ(PrtSet::loaded(), nullptr);
    // The direct print loads the preview to hold the page list but never shows it, and it leaves
    // it loaded after the run.
    PrtPrev* prev = PrtPrev::loaded();
    ASSERT_NE(prev, nullptr);
    EXPECT_FALSE(prev->isVisible());
    EXPECT_EQ(prev->ePag()->count(), 3);
    EXPECT_TRUE(m_messages.calls.isEmpty()) << m_messages.messageTexts().join(",").toStdString();
}

TEST_F(PrtPrevTest, DirectPrintOfAnEmptyJobOnlyTellsTheOperator)
{
    // The buffer is opened but no page is started, so there is nothing to count.
    OpenPrtBuffer(21, 29.7f);
    ImagePageSink sink;
    PrintDirect(sink);
    EXPECT_TRUE(sink.pages.isEmpty());
    // Comparing with a list of one entry also proves that the message came just once.
    EXPECT_EQ(m_messages.messageTexts(), QStringList{"没有可以打印的内容!"});
    EXPECT_EQ(PrtSet::loaded(), nullptr);
    // With no pages neither window is left loaded, unlike after a direct print that had pages.
    EXPECT_EQ(PrtPrev::loaded(), nullptr);
}

}  // namespace
}  // namespace hostra::test
