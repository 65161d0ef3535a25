/*
 * Fits a picture file into a box measured in twips and then lays the label over the fitted area in
 * pixels, hiding it first and showing it again only when the last step is done.
 */
#include "client/devices/ui/LoadPicture.h"

#include "client/devices/rules/PhotoName.h"
#include "client/widgets/FlexGrid.h"

#include <QLabel>
#include <QPixmap>

namespace hostra {

void load_picture(QLabel* image, const QString& fileName, const TwipsBox& box)
{
    if (!image || !HasRoom(box))
        return;
    image->clear();
    if (IsNoPhoto(fileName))
        return;
    // Both returns below rely on this: a failed load and a picture without a fit each leave the
    // label hidden.
    image->hide();
    image->setScaledContents(false);
    QPixmap picture;
    if (!picture.load(fileName))
        return;
    image->setPixmap(picture);
    const std::optional<TwipsBox> fit = FitPicture(picture.width(), picture.height(), box);
    if (!fit)
        return;
    const int dpi = image->logicalDpiX();
    // A twip is 1/1440 inch, so at 96 dpi 4800 twips are 320 pixels.
    const auto px = [dpi](int twips) { return FlexGrid::TwipsToPixels(twips, dpi); };
    image->setGeometry(px(fit->left), px(fit->top), px(fit->width), px(fit->height));
    image->setScaledContents(true);
    image->show();
}

void load_picture(QLabel* image, const QString& fileName, int left, int top, int maxWidth, int maxHeight)
{
    load_picture(image, fileName, TwipsBox{left, top, maxWidth, maxHeight});
}

}  // namespace hostra
