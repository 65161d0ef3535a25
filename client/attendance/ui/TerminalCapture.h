// The terminal's camera as the registration's capture function.
#pragma once

#include "client/attendance/rules/ClockRegistration.h"

class QLabel;

namespace hostra {

class AutoCam;

// Switches the live video off, takes a still into the label (TakePic) and
// switches the video back on when the camera window's 实时动态 box is ticked.
// Gives the photo's full path in the capture folder, "Nul" without a camera,
// "" after a failed capture.
ClockRegistration::Capture TerminalCapture(AutoCam& cam, QLabel* image);

}  // namespace hostra
