// The arithmetic of load_picture: a picture scaled to fit a box, keeping its
// proportions, centred across when it is relatively taller than the box and
// centred down otherwise. Everything in twips; the picture's size may be in
// any unit, only its proportions count.
#pragma once

#include <optional>

namespace hostra {

struct TwipsBox {
    int left = 0;
    int top = 0;
    int width = 0;
    int height = 0;

    friend bool operator==(const TwipsBox&, const TwipsBox&) = default;
};

// True when the box can take a picture at all (both extents above 0); a box
// without room leaves the control untouched.
bool HasRoom(const TwipsBox& box);

// Where the picture goes inside the box; std::nullopt when the picture has
// no extent (width or height 0 or less). The factor is held in single
// precision, as the control's size always was.
std::optional<TwipsBox> FitPicture(int pictureWidth, int pictureHeight, const TwipsBox& box);

}  // namespace hostra
