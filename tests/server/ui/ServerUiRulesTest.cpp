// The window's plain rules: the outline, and the picture button's and
// status list's states.
#include "server/core/ServerLog.h"
#include "server/ui/PictureButton.h"
#include "server/ui/StatusList.h"
#include "server/ui/WindowOutline.h"

#include <QApplication>
#include <QMouseEvent>
#include <gtest/gtest.h>

namespace tavo {
namespace {

// ---- outline ----

TEST(WindowOutline, FollowsTheTabControlWithItsNotchesAndBevels)
{
    // Tab control at (5, 7), 600 x 400, in a window 430 pixels high:
    // x0 = 7, y0 = 430 - 400 - 3 + 7 = 34, x1 = 607, y1 = 435.
    const QPolygon outline = WindowOutline(QRect(5, 7, 600, 400), 430);
    // The last point repeats the first because QPolygon compares point by point, so the closing
    // corner counts. With x0 = 7 and y0 = 34 the top-left notch is 10 wide and 20 high, from x = 7
    // to 17 and down to y = 54. The bottom-right one runs from x = 597 and y = 415. The bevels are
    // 3 pixels each.
    const QPolygon expected({{20, 34},
                             {17, 37},
                             {17, 54},
                             {10, 54},
                             {7, 57},
                             {7, 435},
                             {597, 435},
                             {597, 415},
                             {607, 415},
                             {607, 37},
                             {604, 34},
                             {20, 34}});
    EXPECT_EQ(outline, expected);
}

TEST(WindowOutline, CutsTheTopLeftAndBottomRightNotchesOut)
{
    const QPolygon outline = WindowOutline(QRect(0, 0, 300, 200), 203);  // x0 = 2, y0 = 0
    // Here x1 = 302 and y1 = 201, so the top-left notch covers x 2 to 12 and y 0 to 20, and the
    // bottom-right one starts at x = 292 and y = 181. Every probe point lies off the edges, where
    // fill rounding could decide the result.
    const QRegion region(outline, Qt::OddEvenFill);
    EXPECT_TRUE(region.contains(QPoint(150, 100)));
    EXPECT_FALSE(region.contains(QPoint(5, 5)));      // top-left notch
    EXPECT_TRUE(region.contains(QPoint(5, 30)));      // below it
    EXPECT_FALSE(region.contains(QPoint(295, 195)));  // bottom-right notch
    EXPECT_TRUE(region.contains(QPoint(3, 199)));     // square bottom-left corner
    EXPECT_FALSE(region.contains(QPoint(301, 1)));    // top-right bevel
}

// ---- widgets ----

TEST(StatusList, CatchesUpWithTheLogsNewest501LinesInOrderWhateverTheBatch)
{
    // Lines added between two refreshes: one, a few, nearly a list, a whole
    // list, more than a list.
    for (const int batch : {1, 7, 499, 500, 501, 502, 1200}) {
        // Each batch size starts with a fresh log and list, so n is also the number of lines
        // logged so far.
        ServerLog log;
        StatusList list;
        int n = 0;
        for (int round = 0; round < 4; ++round) {
            for (int i = 0; i < batch; ++i)
                log.logSystem(QString::number(++n));
            // A full log keeps the same length while its content moves on, so the length alone
            // cannot tell how many lines are new. That is why the added count goes along.
            list.showLines(log.systemLines(), log.systemLinesAdded());
            ASSERT_EQ(list.lines(), log.systemLines()) << batch << " round " << round;
            EXPECT_EQ(list.latest(), log.systemLines().last());
        }
        EXPECT_EQ(list.count(), std::min(n, 501));
        // Each line's text is its own running number, which makes the oldest kept line
        // predictable. Four batches of 501 give n = 2004 and a first line of 1504; four batches of
        // 1 give n = 4 and a first line of 1.
        EXPECT_EQ(ServerLog::Texts({list.lines().first()}).first(), QString::number(std::max(1, n - 500)));
        // Nothing new: nothing changes.
        list.showLines(log.systemLines(), log.systemLinesAdded());
        EXPECT_EQ(list.lines(), log.systemLines());
    }
}

TEST(PictureButton, HoverSetsTheTagPressShowsPressedReleaseClearsBoth)
{
    PictureButton button;
    QPixmap normal(10, 10), hover(10, 10), pressed(10, 10);
    button.setPictures(normal, hover, pressed);
    button.resize(10, 10);
    int clicks = 0;
    QObject::connect(&button, &QAbstractButton::clicked, [&] { ++clicks; });

    // No button is held, so this is plain hovering. sendEvent delivers at once, without an event
    // loop, and leaves ownership here, so the same event can be sent again below.
    QMouseEvent move(QEvent::MouseMove, QPointF(5, 5), QPointF(5, 5), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(&button, &move);
    EXPECT_EQ(button.tag(), QStringLiteral("1"));
    EXPECT_EQ(button.showing(), PictureButton::Showing::Hover);

    QMouseEvent press(QEvent::MouseButtonPress, QPointF(5, 5), QPointF(5, 5), Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    QApplication::sendEvent(&button, &press);
    EXPECT_EQ(button.showing(), PictureButton::Showing::Pressed);

    // On a release Qt names the button that went up but no longer lists it among those held, hence
    // LeftButton followed by NoButton.
    QMouseEvent release(QEvent::MouseButtonRelease, QPointF(5, 5), QPointF(5, 5), Qt::LeftButton, Qt::NoButton,
                        Qt::NoModifier);
    QApplication::sendEvent(&button, &release);
    EXPECT_EQ(button.tag(), QString());
    EXPECT_EQ(button.showing(), PictureButton::Showing::Normal);
    EXPECT_EQ(clicks, 1);

    QApplication::sendEvent(&button, &move);
    button.clearHover();  // the mouse went on to the tab control
    EXPECT_EQ(button.tag(), QString());
    EXPECT_EQ(button.showing(), PictureButton::Showing::Normal);
}

}  // namespace
}  // namespace tavo
