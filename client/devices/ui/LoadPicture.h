// load_picture on a QLabel: the picture file scaled into a box given in twips
// (relative to the label's parent), converted at the screen's logical DPI.
#pragma once

#include "client/devices/rules/PictureFit.h"

#include <QString>

class QLabel;

namespace hostra {

// A box without room (width or height 0 or less) leaves the label untouched.
// Otherwise the picture is cleared; "" and "Nul" stop there, keeping the
// label's size and visibility. A file that loads is shown fitted into the
// box, stretched; a file that cannot be read leaves the label hidden.
void load_picture(QLabel* image, const QString& fileName, const TwipsBox& box);
void load_picture(QLabel* image, const QString& fileName, int left, int top, int maxWidth, int maxHeight);

}  // namespace hostra
