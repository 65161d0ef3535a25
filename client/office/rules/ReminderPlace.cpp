#include "client/office/rules/ReminderPlace.h"

#include <QList>

#include <algorithm>

namespace hostra::office {

namespace {

// The frame moved the least so that it lies inside the area; one larger than
// the area keeps its top left corner inside it.
QRect Inside(QRect frame, const QRect& area)
{
    if (frame.right() > area.right())
        frame.moveRight(area.right());
    if (frame.bottom() > area.bottom())
        frame.moveBottom(area.bottom());
    if (frame.left() < area.left())
        frame.moveLeft(area.left());
    if (frame.top() < area.top())
        frame.moveTop(area.top());
    return frame;
}

qint64 Covered(const QRect& frame, const QRect& window)
{
    if (window.isEmpty() || !frame.intersects(window))
        return 0;
    const QRect both = frame.intersected(window);
    return qint64(both.width()) * both.height();
}

bool Clear(const QRect& frame, const QRect& area, const QRect& menu, const QRect& inUse)
{
    return area.contains(frame) && Covered(frame, menu) == 0 && Covered(frame, inUse) == 0;
}

}  // namespace

QPoint ReminderFrameAt(const QRect& area, const QRect& menu, const QRect& inUse, const QSize& reminder)
{
    const int w = reminder.width();
    const int h = reminder.height();
    const QList<QPoint> corners = {
        QPoint(area.right() - w + 1, area.bottom() - h + 1),
        QPoint(area.left(), area.bottom() - h + 1),
        QPoint(area.right() - w + 1, area.top()),
        area.topLeft(),
    };
    QList<QPoint> places = corners;
    // Beside a window: level with its top (right, left) or its left (below,
    // above), moved into the area along that edge.
    for (const QRect& window : {inUse, menu}) {
        if (window.isEmpty())
            continue;
        places.append(Inside(QRect(QPoint(window.right() + 1, window.top()), reminder), area).topLeft());
        places.append(Inside(QRect(QPoint(window.left() - w, window.top()), reminder), area).topLeft());
        places.append(Inside(QRect(QPoint(window.left(), window.bottom() + 1), reminder), area).topLeft());
        places.append(Inside(QRect(QPoint(window.left(), window.top() - h), reminder), area).topLeft());
    }
    // Any other place whose edges meet the area's or a window's.
    QList<int> xs = {area.left(), area.right() - w + 1};
    QList<int> ys = {area.top(), area.bottom() - h + 1};
    for (const QRect& window : {inUse, menu}) {
        if (window.isEmpty())
            continue;
        xs << window.right() + 1 << window.left() - w << window.left() << window.right() - w + 1;
        ys << window.bottom() + 1 << window.top() - h << window.top() << window.bottom() - h + 1;
    }
    for (const int y : ys) {
        for (const int x : xs)
            places.append(QPoint(x, y));
    }
    for (const QPoint& at : places) {
        if (Clear(QRect(at, reminder), area, menu, inUse))
            return at;
    }

    // No free place: the corner that covers the least of them.
    QPoint best;
    qint64 least = -1;
    for (const QPoint& corner : corners) {
        const QRect frame = Inside(QRect(corner, reminder), area);
        const qint64 covered = Covered(frame, menu) + Covered(frame, inUse);
        if (least < 0 || covered < least) {
            least = covered;
            best = frame.topLeft();
        }
    }
    return best;
}

}  // namespace hostra::office
