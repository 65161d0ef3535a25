// Where the client's windows appear. One rule for every framed window and
// message box, run each time a window is loaded and shown:
//  - a dialog opens centred over its owner's window (a message box without
//    an owner over the active window);
//  - a window that placed itself (the login window in the middle of the
//    screen, the main menu where the operator left it) keeps that place;
//  - any other window opens beside its owner's window, at its top, on the
//    side where the free strip of the screen is wide enough for it (the
//    right, else the left), and from the screen's left edge when neither is;
//    a window without an owner goes beside the main menu the same way, or
//    centred on the screen while there is no menu;
// and the whole frame, title bar included, lies inside the screen's available
// area (clear of panels). Until the window manager has decorated a window its
// frame is taken from a window it has decorated; once the real frame is known
// the window is fitted again; a shown window whose frame comes to lie off the
// area all the same (it grew, or its frame became known late) is moved back
// in, its size kept. A window that is only hidden and shown again comes back
// where it was.
#pragma once

#include <QMargins>
#include <QPoint>
#include <QRect>

class QApplication;
class QWidget;

namespace hostra {

// The frame moved the least so that it lies inside the area; a frame larger
// than the area keeps its top left corner inside it.
QRect FitInside(const QRect& frame, const QRect& area);

// The screen area the window may use: its screen's available geometry.
QRect AvailableArea(const QWidget* window);

// The window's frame: its own once decorated, else the frame of a window the
// window manager has decorated (none without one).
QMargins FrameMargins(const QWidget* window);

// Where the window's frame goes: the outer rectangle of size outerSize placed
// by the rule above, with the owner's frame (empty without an owner).
enum class Placement { OverOwner, OwnPlace, BesideOwner };
QRect PlacedFrame(Placement placement, const QRect& ownPlace, const QSize& outerSize, const QRect& owner,
                  const QRect& area);

// Applies the rule to a window about to show (the shell's filter does it for
// every window; callers that show a window themselves may call it before
// show()). Does nothing for a window placed already and not hidden since.
void PlaceWindow(QWidget* window);

// Runs the rule for every window the application shows.
void InstallWindowPlacement(QApplication& app);

// Moves the window in when part of its frame lies outside its available area.
void KeepOnScreen(QWidget* window);
// Centres the window over its owner's window (over the screen without one),
// then keeps it on the screen. The window keeps this place when shown.
void CentreOnOwner(QWidget* window, const QWidget* owner);
// Centres the window on its screen's available area; it keeps this place.
void CentreOnScreen(QWidget* window);

// Whose a window that comes up by itself is: an operator's (a reminder
// falling due) comes up only while an operator works at the desk
// (OperatorAtDesk), the desk's own (the transport window) always.
enum class ShownFor { Operator, Desk };

// Shows the window above the others without taking the keyboard from the
// window that has it: it stays on top until it is hidden. The window in use
// is not activated again unless the window manager (or platform) activated
// the shown one all the same. Nothing for the window in use.
void ShowWithoutActivating(QWidget* window, ShownFor shownFor = ShownFor::Operator);
// The same, with the window's frame brought up at that place (kept on the
// screen); a window up on top already stays where it is.
void ShowWithoutActivating(QWidget* window, const QPoint& frameAt, ShownFor shownFor = ShownFor::Operator);

// Ends the stay on top of a window shown without the keyboard while it stays
// shown where it is: other windows may come over it again.
void EndOnTop(QWidget* window);

// Shows the window without the keyboard under the window given (which keeps
// the keyboard it has, and its boxes in front of it): a window on top ends
// its stay on top, one hidden comes up where the rule puts it.
void ShowUnder(QWidget* window, QWidget* above);

// The main menu's window while it is shown, other than the given window;
// none otherwise.
const QWidget* ShownMainMenu(const QWidget* window = nullptr);

}  // namespace hostra
