/*
 * Compares the width-to-height ratios of picture and box to find the extent that limits the size,
 * scales both extents by that one factor and halves the room left over on the other axis.
 */
#include "client/devices/rules/PictureFit.h"

#include <cmath>

namespace hostra {

bool HasRoom(const TwipsBox& box)
{
    return box.width > 0 && box.height > 0;
}

std::optional<TwipsBox> FitPicture(int pictureWidth, int pictureHeight, const TwipsBox& box)
{
    if (pictureWidth <= 0 || pictureHeight <= 0 || !HasRoom(box))
        return std::nullopt;
    const double w = pictureWidth;
    const double h = pictureHeight;
    TwipsBox fit;
    // A 100 by 200 picture in a 300 by 300 box: 0.5 is below 1, so k is 1.5, the size 150 by 300,
    // and left moves in by 75.
    if (w / h < double(box.width) / double(box.height)) {
        // Relatively taller than the box: full height, centred across.
        const float k = float(double(box.height) / h);
        fit.width = int(std::lround(k * w));
        fit.height = int(std::lround(k * h));
        fit.left = int(std::lround(box.left + box.width / 2.0 - k * w / 2.0));
        fit.top = box.top;
    } else {
        const float k = float(double(box.width) / w);
        fit.width = int(std::lround(k * w));
        fit.height = int(std::lround(k * h));
        fit.left = box.left;
        fit.top = int(std::lround(box.top + box.height / 2.0 - k * h / 2.0));
    }
    return fit;
}

}  // namespace hostra
