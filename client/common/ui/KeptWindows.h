// Windows made once and kept for the rest of the run instead of for one use:
// a window of one instance for the program (the query window, the result
// list, the folio view, the fee window), a card its owner keeps loaded and
// hidden for its next use (the employee card), the print preview kept until
// the next job, the password window the login keeps. No owner's close takes
// them away, so they outlive the operator who typed into them. Each says
// here, when it is made, what the end of an operator's work at the desk
// does to it, so that the next operator finds nothing of what the last one
// typed:
// - unloaded: deleted, so that its holder's QPointer empties and the next
//   use builds it anew (the rule);
// - cleared of what was typed, for a window that must stay loaded (the
//   reminder window, whose timer runs on for every operator).
// Windows that work on without an operator (the clock terminal and what it
// uses) and the desk's own (the login window, the menu, the transport and
// message windows) are not kept here.
#pragma once

#include <functional>

class QWidget;

namespace hostra {

// The window is unloaded when the operator leaves the desk. Registering it
// again is harmless; the seam holds it weakly.
void UnloadWhenOperatorLeaves(QWidget* window);

// The window stays loaded when the operator leaves the desk; `clear` empties
// what he typed into it.
void ClearWhenOperatorLeaves(QWidget* window, std::function<void()> clear);

// The operator's work has ended (his windows closed as their own closes
// do): every window kept here is unloaded or cleared, the one made last
// first (it may use those made before it). A window still shown is in use
// and stays as it is. Run outside any wait and any handler of those windows.
void EndOperatorWorkInKeptWindows();

// What the operator's leaving does to a window.
enum class KeptWindowFate { NotKept, Unloaded, Cleared };
KeptWindowFate FateOf(const QWidget* window);

}  // namespace hostra
