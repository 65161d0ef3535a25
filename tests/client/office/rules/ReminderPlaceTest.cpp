// Where a due reminder comes up: clear of the main menu and the window in
// use where the screen has room, else the corner covering the least of them.
#include "client/office/rules/ReminderPlace.h"

#include <gtest/gtest.h>

using hostra::office::ReminderFrameAt;

namespace {

// All rectangles share the screen's coordinates. A null menu or inUse means there is nothing to
// avoid, and at is the expected top left of the reminder.
struct Case {
    const char* name;
    QRect area;
    QRect menu;
    QRect inUse;
    QSize reminder;
    QPoint at;
};

TEST(ReminderFrameAt, PlacesTheReminderClearOfTheMenuAndTheWindowInUse)
{
    const QRect screen(0, 0, 1600, 1000);
    const QSize small(400, 300);
    const QRect menuLeft(0, 0, 240, 1000);
    // The bottom right corner is 1600 - 400 = 1200 and 1000 - 300 = 700. With the menu on the
    // right, both left corners are free and the lower one wins. A place beside a window touches
    // it: 700 - 400 = 300. For the 900x620 reminder, the bottom right corner covers 660x420 of the
    // window in use, the top right one 660x600, so the first is taken.
    const Case cases[] = {
        {"nothing to avoid: the bottom right corner", screen, QRect(), QRect(), small, QPoint(1200, 700)},
        {"the menu left, the window in use beside it at the top", screen, menuLeft, QRect(240, 0, 900, 620), small,
         QPoint(1200, 700)},
        {"the window in use in the bottom right: the top right corner", screen, menuLeft, QRect(1000, 500, 600, 500),
         small, QPoint(1200, 0)},
        {"no corner free: beside the window in use, on its left", screen, menuLeft, QRect(700, 0, 900, 1000), small,
         QPoint(300, 0)},
        {"no corner free, nothing beside the window in use: below it", screen, QRect(0, 700, 1600, 300),
         QRect(0, 0, 1600, 300), small, QPoint(0, 300)},
        {"the menu is the window in use", screen, menuLeft, menuLeft, small, QPoint(1200, 700)},
        {"no window in use: only the menu is avoided", screen, QRect(1200, 0, 400, 1000), QRect(), small,
         QPoint(0, 700)},
        {"an area below a panel", QRect(0, 30, 1600, 970), menuLeft, QRect(0, 600, 1600, 400), small,
         QPoint(1200, 30)},
        // No free place: the corner covering the least.
        {"the 900x620 window on 1280x800 beside the menu", QRect(0, 0, 1280, 800), QRect(0, 0, 240, 800),
         QRect(240, 0, 800, 600), QSize(900, 620), QPoint(380, 180)},
        {"equal cover: the bottom right corner first", QRect(0, 0, 1000, 800), QRect(), QRect(0, 0, 1000, 800),
         small, QPoint(600, 500)},
        {"larger than the area: its top left corner inside", QRect(0, 0, 800, 600), QRect(0, 0, 150, 600),
         QRect(200, 100, 300, 200), QSize(900, 620), QPoint(0, 0)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QPoint at = ReminderFrameAt(c.area, c.menu, c.inUse, c.reminder);
        EXPECT_EQ(at, c.at);
        const QRect frame(at, c.reminder);
        // A reminder larger than the area cannot lie inside it, so for that case only the position
        // is checked.
        if (c.reminder.width() <= c.area.width() && c.reminder.height() <= c.area.height())
            EXPECT_TRUE(c.area.contains(frame));
    }
}

// Every free place found is free; on a screen of many layouts the reminder
// overlaps a window only when no place of its size avoids both.
TEST(ReminderFrameAt, OverlapsAWindowOnlyWhenNoPlaceAvoidsBoth)
{
    const QRect area(0, 0, 1280, 800);
    const QSize reminder(420, 320);
    // A plain search, independent of the rule under test. The edges of the area and of both
    // windows lie on multiples of 10, so a step of 10 misses no free place. QRect's bottom and
    // right are inclusive, hence the - 1: the last y tried is 480, as 480 + 320 - 1 = 799.
    const auto freeSomewhere = [&](const QRect& menu, const QRect& inUse) {
        for (int y = area.top(); y + reminder.height() - 1 <= area.bottom(); y += 10)
            for (int x = area.left(); x + reminder.width() - 1 <= area.right(); x += 10) {
                const QRect r(QPoint(x, y), reminder);
                if (!r.intersects(menu) && !r.intersects(inUse))
                    return true;
            }
        return false;
    };
    int free = 0;
    int crowded = 0;
    // 5 menu positions, 7 by 3 window positions and 3 sizes make 315 layouts. The window in use
    // may reach beyond the area, as at x 900 with width 900.
    for (int mx = 0; mx <= 1000; mx += 250)
        for (int ux = 0; ux <= 900; ux += 150)
            for (int uy = 0; uy <= 500; uy += 250)
                for (const QSize used : {QSize(300, 300), QSize(700, 500), QSize(900, 700)}) {
                    const QRect menu(mx, 0, 240, 800);
                    const QRect inUse(QPoint(ux, uy), used);
                    const QRect r(ReminderFrameAt(area, menu, inUse, reminder), reminder);
                    SCOPED_TRACE(testing::Message() << "menu x " << mx << ", in use " << ux << "," << uy << " "
                                                    << used.width() << "x" << used.height());
                    EXPECT_TRUE(area.contains(r));
                    const bool clear = !r.intersects(menu) && !r.intersects(inUse);
                    // Checked both ways: a free place must be used when there is one, and a clear
                    // result where the search found none would show that the search missed a
                    // place. Crowded, for example, is a 900x700 window at 0,0 with the menu at x
                    // 500: 380 pixels remain on the right and 100 below, too few for 420x320.
                    if (freeSomewhere(menu, inUse)) {
                        EXPECT_TRUE(clear);
                        ++free;
                    } else {
                        EXPECT_FALSE(clear);
                        ++crowded;
                    }
                }
    // Both counts must be above zero, or one branch above would have passed without being tested.
    EXPECT_GT(free, 0);
    EXPECT_GT(crowded, 0);
}

}  // namespace
