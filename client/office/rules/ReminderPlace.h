// Where a due reminder comes up: clear of the work on the screen. The
// reminder window is brought up above the others without the keyboard, so
// anything it covers cannot be clicked; it goes where it covers neither the
// main menu nor the window in use.
#pragma once

#include <QPoint>
#include <QRect>
#include <QSize>

namespace hostra::office {

// The top left corner of the reminder's frame (frame size `reminder`) in the
// screen's available area: a place inside the area that overlaps neither the
// menu's frame nor the frame of the window in use (either may be empty: no
// such window). Of such places a corner of the area comes first (bottom
// right, bottom left, top right, top left), else the first place beside the
// window in use (right, left, below, above), else beside the menu, else any
// other place lined up with their edges. Without a free place: the corner
// of the area whose place covers the least of the two windows (in that
// order among equals). A reminder larger than the area keeps its top left
// corner inside it.
QPoint ReminderFrameAt(const QRect& area, const QRect& menu, const QRect& inUse, const QSize& reminder);

}  // namespace hostra::office
