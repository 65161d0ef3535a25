// load_picture on a label: the box in twips, the label in pixels.
#include "client/devices/ui/LoadPicture.h"
#include "client/widgets/FlexGrid.h"

#include <QDir>
#include <QImage>
#include <QLabel>
#include <QTemporaryDir>
#include <QWidget>
#include <gtest/gtest.h>

using namespace hostra;

namespace {

// Checks how load_picture places a photo on a label: scaled to the largest size that fits a box
// given in twips, keeping its proportions, and centred in the room left over. Each test loads
// pictures written on the spot and compares the label's geometry, pixmap and visibility. Several
// load a good picture first, so that a later call has something to change or leave alone. The
// label is a child of the form, which deletes it.
class LoadPictureTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        form.resize(800, 600);
        image = new QLabel(&form);
        image->setGeometry(10, 20, 30, 40);
        form.show();
    }
    QString picture(int w, int h)
    {
        const QString path = QDir(dir.path()).filePath(QStringLiteral("%1x%2.jpg").arg(w).arg(h));
        QImage picture(w, h, QImage::Format_RGB32);
        picture.fill(Qt::darkGreen);
        // EXPECT rather than ASSERT, because ASSERT can only be used in functions returning void.
        EXPECT_TRUE(picture.save(path, "JPG"));
        return path;
    }
    QRect pixels(int left, int top, int width, int height) const
    {
        const int dpi = image->logicalDpiX();
        return {FlexGrid::TwipsToPixels(left, dpi), FlexGrid::TwipsToPixels(top, dpi),
                FlexGrid::TwipsToPixels(width, dpi), FlexGrid::TwipsToPixels(height, dpi)};
    }

    QTemporaryDir dir;
    QWidget form;
    QLabel* image = nullptr;
};

}  // namespace

TEST_F(LoadPictureTest, APictureIsFittedIntoTheBoxAndStretched)
{
    const int L = 1440, T = 720;
    load_picture(image, picture(800, 400), L, T, 4000, 3000);
    // 800x400 is twice as wide as high, so the width of 4000 sets the limit and the height becomes
    // 2000. Half of the 1000 left over goes above, hence T + 500.
    EXPECT_EQ(image->geometry(), pixels(L, T + 500, 4000, 2000));
    EXPECT_TRUE(image->isVisible());
    EXPECT_TRUE(image->hasScaledContents());
    EXPECT_EQ(image->pixmap().size(), QSize(800, 400));

    load_picture(image, picture(200, 400), L, T, 4000, 3000);
    // Here the height of 3000 limits and the width becomes 1500; half of the remaining 2500 is the
    // 1250 on the left.
    EXPECT_EQ(image->geometry(), pixels(L + 1250, T, 1500, 3000));
}

TEST_F(LoadPictureTest, ABoxWithoutRoomTouchesNothing)
{
    load_picture(image, picture(800, 400), 0, 0, 4000, 3000);
    const QRect before = image->geometry();
    load_picture(image, picture(200, 400), 0, 0, 4000, 0);
    // An empty name would normally clear the picture, so this shows that the box is checked before
    // the name.
    load_picture(image, QString(), 0, 0, 0, 3000);
    EXPECT_EQ(image->geometry(), before);
    EXPECT_EQ(image->pixmap().size(), QSize(800, 400));
}

TEST_F(LoadPictureTest, NoPhotoClearsThePictureAndKeepsSizeAndVisibility)
{
    // "Nul" is what the camera window returns when no device is connected.
    for (const QString& none : {QString(), QStringLiteral("Nul")}) {
        load_picture(image, picture(800, 400), 0, 0, 4000, 3000);
        const QRect before = image->geometry();
        load_picture(image, none, 100, 100, 1000, 1000);
        EXPECT_TRUE(image->pixmap().isNull());
        EXPECT_EQ(image->geometry(), before);
        EXPECT_TRUE(image->isVisible());
    }
    image->hide();
    load_picture(image, QString(), 0, 0, 1000, 1000);
    // Visibility is kept both ways: a hidden label is not brought up by an empty name.
    EXPECT_TRUE(image->isHidden());
}

TEST_F(LoadPictureTest, AFileThatCannotBeReadLeavesTheLabelHiddenAndEmpty)
{
    load_picture(image, picture(800, 400), 0, 0, 4000, 3000);
    load_picture(image, QDir(dir.path()).filePath(QStringLiteral("missing.jpg")), 0, 0, 4000, 3000);
    EXPECT_TRUE(image->isHidden());
    EXPECT_TRUE(image->pixmap().isNull());
}
