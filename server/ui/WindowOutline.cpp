#include "server/ui/WindowOutline.h"

namespace tavo {

QPolygon WindowOutline(const QRect& tabArea, int windowHeight)
{
    constexpr int c = 10;  // notch width; the notch is 2c high
    constexpr int e = 3;   // bevel: 10 / 3 to the nearest whole pixel
    const int x0 = tabArea.left() + 2;
    const int y0 = windowHeight - tabArea.height() - 3 + tabArea.top();
    const int x1 = x0 + tabArea.width();
    const int y1 = y0 + tabArea.height() + 1;
    return QPolygon({
        {x0 + c + e, y0},
        {x0 + c, y0 + e},
        {x0 + c, y0 + 2 * c},
        {x0 + e, y0 + 2 * c},
        {x0, y0 + 2 * c + e},
        {x0, y1},
        {x1 - c, y1},
        {x1 - c, y1 - 2 * c},
        {x1, y1 - 2 * c},
        {x1, y0 + e},
        {x1 - e, y0},
        {x0 + c + e, y0},
    });
}

}  // namespace tavo
