// The picture pop-up, offscreen; ticks are driven by calling the timer slot.
#include "client/devices/ui/PicForm.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QScreen>
#include <QTemporaryDir>
#include <QTimer>
#include <gtest/gtest.h>

using namespace hostra;

namespace {

// Checks a picture window that is controlled through the text of its PicName field. Setting a path
// there loads the picture, sizes and places the window and shows it, while each timer tick adds to
// a count of visible seconds that finally hides it. SetUp stops the real timer, so the only ticks
// counted are those a test makes through ticks().
class PicFormTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        form.Timer1->stop();
    }
    QString picture(const QString& name, QSize size, QColor colour = Qt::darkGreen)
    {
        const QString path = dir.filePath(name);
        QImage image(size, QImage::Format_RGB32);
        image.fill(colour);
        // EXPECT rather than ASSERT, because a fatal assertion cannot be used in a function that
        // returns a value. PNG is lossless, so a pixel can later be compared with the exact fill
        // colour.
        EXPECT_TRUE(image.save(path, "PNG"));
        return path;
    }
    void ticks(int n)
    {
        for (int i = 0; i < n; ++i)
            form.Timer1_Timer();
    }
    QRect area() const { return form.screen()->availableGeometry(); }

    QTemporaryDir dir;
    PicForm form;
};

}  // namespace

TEST_F(PicFormTest, APictureShowsAtTheBottomLeftAtItsNaturalSize)
{
    const QString path = picture(QStringLiteral("p.png"), QSize(300, 200));
    form.PicName->setText(path);
    ASSERT_TRUE(form.isVisible());
    EXPECT_EQ(form.ImgZp->size(), QSize(300, 200));
    EXPECT_EQ(form.ImgZp->pixmap().size(), QSize(300, 200));
    EXPECT_EQ(form.size(), QSize(300 + form.marginX(), 200 + form.marginY()));
    EXPECT_EQ(form.x(), area().left() + form.marginX());
    // The bottom edge sits marginY plus marginX above the lower end of the usable screen area. It
    // depends on the window's height only through y, so a picture of another height keeps the same
    // bottom edge.
    EXPECT_EQ(form.y() + form.height(), area().top() + area().height() - form.marginY() - form.marginX());
    EXPECT_EQ(form.windowTitle(), path);
    EXPECT_EQ(form.Timer1->interval(), 1000);
}

TEST_F(PicFormTest, TheWindowHidesAtTheTickWhereTheVisibleSecondsPassThirty)
{
    form.PicName->setText(picture(QStringLiteral("p.png"), QSize(50, 50)));
    // The limit must be passed, not just reached: after 30 ticks the window is still up, and tick
    // 31 hides it.
    ticks(30);
    EXPECT_TRUE(form.isVisible());
    ticks(1);
    EXPECT_FALSE(form.isVisible());
    EXPECT_TRUE(form.PicName->text().isEmpty());
}

TEST_F(PicFormTest, ASecondPictureDoesNotRestartTheCount)
{
    form.PicName->setText(picture(QStringLiteral("p.png"), QSize(50, 50)));
    ticks(10);
    form.PicName->setText(picture(QStringLiteral("q.png"), QSize(60, 40)));
    EXPECT_EQ(form.ImgZp->size(), QSize(60, 40));
    // 10 ticks before the second picture and 20 after it make 30, so the next one hides the
    // window. A restarted count would have kept it up for 20 ticks more.
    ticks(20);
    EXPECT_TRUE(form.isVisible());
    ticks(1);
    EXPECT_FALSE(form.isVisible());
    // Hidden for a tick, the count starts afresh.
    ticks(1);
    EXPECT_EQ(form.visibleSeconds(), 0);
    form.PicName->setText(picture(QStringLiteral("p.png"), QSize(50, 50)));
    ticks(30);
    EXPECT_TRUE(form.isVisible());
}

TEST_F(PicFormTest, DeactivationHidesTheWindowAndEmptiesTheName)
{
    const QString path = picture(QStringLiteral("p.png"), QSize(50, 50));
    form.PicName->setText(path);
    QEvent deactivate(QEvent::WindowDeactivate);
    // sendEvent delivers the event before it returns, so the result can be checked without running
    // the event loop.
    QApplication::sendEvent(&form, &deactivate);
    EXPECT_FALSE(form.isVisible());
    EXPECT_TRUE(form.PicName->text().isEmpty());
    // So the same name shows again.
    form.PicName->setText(path);
    EXPECT_TRUE(form.isVisible());
}

TEST_F(PicFormTest, TheWindowKeepsItsOwnCopyOfThePicture)
{
    const QString path = picture(QStringLiteral("p.png"), QSize(120, 80));
    form.PicName->setText(path);
    ASSERT_TRUE(QFile::remove(path));
    form.setWindowTitle(QStringLiteral("拾物照片"));
    // Lets pending paint events run after the file is gone, which would expose a window that still
    // depended on it.
    QApplication::processEvents();
    EXPECT_TRUE(form.isVisible());
    EXPECT_EQ(form.ImgZp->pixmap().size(), QSize(120, 80));
    EXPECT_EQ(form.ImgZp->pixmap().toImage().pixelColor(5, 5), QColor(Qt::darkGreen));
    EXPECT_EQ(form.windowTitle(), QStringLiteral("拾物照片"));
}

TEST_F(PicFormTest, APictureTallerThanTheScreenKeepsItsSizeAndRisesAboveTheEdge)
{
    const int tall = area().height() + 200;
    form.PicName->setText(picture(QStringLiteral("tall.png"), QSize(100, tall)));
    ASSERT_TRUE(form.isVisible());
    EXPECT_EQ(form.ImgZp->size(), QSize(100, tall));
    EXPECT_EQ(form.height(), tall + form.marginY());
    // The bottom edge is fixed, so the extra height goes upwards: y is the area's top less 200,
    // less twice marginY and once marginX.
    EXPECT_LT(form.y(), area().top());
    EXPECT_EQ(form.y() + form.height(), area().top() + area().height() - form.marginY() - form.marginX());
}

TEST_F(PicFormTest, AMissingFileOrANonPictureKeepsTheOldPicture)
{
    const QString path = picture(QStringLiteral("p.png"), QSize(70, 30));
    form.PicName->setText(path);
    form.PicName->setText(dir.filePath(QStringLiteral("gone.png")));
    EXPECT_TRUE(form.isVisible());
    // A path with no file behind it empties the title, whereas an existing file that is no picture
    // puts its path there. In both cases the last good picture stays.
    EXPECT_TRUE(form.windowTitle().isEmpty());
    EXPECT_EQ(form.ImgZp->size(), QSize(70, 30));

    // Hidden first, so that the later visibility check proves that setting the name shows the
    // window even when nothing could be loaded.
    form.hide();
    const QString text = dir.filePath(QStringLiteral("notes.png"));
    QFile f(text);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("not a picture");
    // Closing flushes the buffered bytes, so the form finds the text and not an empty file.
    f.close();
    form.PicName->setText(text);
    EXPECT_TRUE(form.isVisible());
    EXPECT_EQ(form.windowTitle(), text);
    EXPECT_EQ(form.ImgZp->pixmap().size(), QSize(70, 30));

    form.PicName->clear();
    EXPECT_TRUE(form.windowTitle().isEmpty());
    EXPECT_TRUE(form.isVisible());
}
