// The camera window over the fake capture device.
#include "client/core/AppPaths.h"
#include "client/core/ClockService.h"
#include "client/devices/ui/AutoCam.h"
#include "tests/support/FakeCaptureBackend.h"
#include "tests/support/RecordingMessageSink.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QImage>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QScreen>
#include <QTemporaryDir>
#include <QTimer>
#include <gtest/gtest.h>

using namespace hostra;
using tavo::ui::RecordingMessageSink;

namespace {

// Drives the camera window through connecting, snapshots, the timed wait and the layout, with a
// fake capture device instead of hardware. The fixture hands the device to the window but keeps a
// raw pointer to it, so a test can script failures and driver counts and then read back the calls
// the device recorded. A fixed clock makes the photo names predictable, and the photos land in a
// run folder under a temporary root. A capture gives a photo name only after a successful
// CamConnect; where that failed, the answer is kNul.
const QString kNul = QStringLiteral("Nul");

// Sent straight to the widget and handled before sendEvent returns, so no focus or real mouse is
// needed. It still passes through QApplication, where application-wide event filters see it. A
// press without a release is enough, as QPushButton::pressed fires on the press.
void Click(QWidget* target)
{
    const QPointF at(2, 2);
    QMouseEvent press(QEvent::MouseButtonPress, at, target->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    QApplication::sendEvent(target, &press);
}

class AutoCamTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(root.isValid());
        // A root of its own for each test, so that photos() lists the files of that test alone.
        AppPaths::setRootForTests(root.path());
        SetClock(&clock);
        auto device = std::make_unique<FakeCaptureBackend>(2);
        // Taken before the move, which leaves device empty.
        fake = device.get();
        cam = std::make_unique<AutoCam>(std::move(device));
        caller.show();
    }
    void TearDown() override
    {
        cam.reset();
        // The clock is a member of the fixture and dies with it, so the global clock must let go
        // of it here.
        SetClock(nullptr);
        // Comes before the root is reset, because the run folder lies below that root.
        AppPaths::clearRunTempDir();
        AppPaths::setRootForTests(QString());
    }
    // QDir sorts by name unless told otherwise; the list comparisons rely on that order, not on
    // the order of capture.
    QStringList photos() const { return QDir(AppPaths::runTempDir()).entryList(QDir::Files); }

    QTemporaryDir root;
    FixedClock clock{QDateTime(QDate(2024, 3, 7), QTime(10, 15, 30))};
    RecordingMessageSink messages;
    QWidget caller;
    // Not owned: the device belongs to cam, so this pointer is dead once cam is reset.
    FakeCaptureBackend* fake = nullptr;
    std::unique_ptr<AutoCam> cam;
};

}  // namespace

TEST_F(AutoCamTest, ConnectTakesTheFirstDriverForAnUnknownNumberAndSitsBottomLeft)
{
    // The fake has two drivers, so neither 0 nor 5 names one and both end at index 0.
    for (int device : {0, 5}) {
        SCOPED_TRACE(device);
        fake->connectCalls.clear();
        EXPECT_TRUE(cam->CamConnect(&caller, device, false));
        EXPECT_EQ(fake->connectCalls, QList<int>{0});
        EXPECT_EQ(fake->connectedIndex(), 0);
        ASSERT_TRUE(cam->isVisible());
        const QRect area = cam->screen()->availableGeometry();
        EXPECT_EQ(cam->x(), area.left() + cam->marginX());
        // The bottom edge sits marginY plus marginX above the end of the area. With a top of 0, a
        // height of 1000 and margins of 10 and 30 it lies at 960. top() + height() is used because
        // QRect::bottom() is one less.
        EXPECT_EQ(cam->y() + cam->height(), area.top() + area.height() - cam->marginY() - cam->marginX());
        EXPECT_EQ(cam->width(), cam->findChild<QWidget*>(QStringLiteral("Capture1"))->width() + cam->marginX());

        // Connected already: nothing is connected or shown again.
        cam->hide();
        // False here does not mean that no camera is connected: index 0 stays connected, although
        // driver 2 was asked for.
        EXPECT_FALSE(cam->CamConnect(&caller, 2, true));
        EXPECT_EQ(fake->connectCalls, QList<int>{0});
        EXPECT_FALSE(cam->isVisible());
        // Shown again, so that the hiding checked next is the work of CamDisConnect.
        cam->show();
        cam->CamDisConnect();
        EXPECT_FALSE(cam->isVisible());
        EXPECT_EQ(fake->connectedIndex(), -1);
    }
    EXPECT_TRUE(messages.calls.isEmpty());
}

TEST_F(AutoCamTest, TheSecondDriverAndTheFallbackSearch)
{
    // A working first choice keeps the preview of "实时动态".
    EXPECT_TRUE(cam->CamConnect(&caller, 2, false));
    // Device numbers count from one and the fake's indexes from zero, so 2 becomes 1.
    EXPECT_EQ(fake->connectCalls, QList<int>{1});
    EXPECT_TRUE(fake->preview());
    cam->CamDisConnect();

    // A failing first choice: the drivers in turn, with the preview asked for.
    fake->connectCalls.clear();
    // With both indexes failing, the chosen 1 is tried first and then the search runs 0, 1. Index
    // 1 is therefore tried twice before CamConnect gives up.
    fake->failingConnects = {1, 0};
    EXPECT_FALSE(cam->CamConnect(&caller, 2, false));
    EXPECT_EQ(fake->connectCalls, (QList<int>{1, 0, 1}));
    EXPECT_FALSE(cam->isVisible());
    fake->connectCalls.clear();
    fake->failingConnects = {1};
    EXPECT_TRUE(cam->CamConnect(&caller, 2, false));
    EXPECT_EQ(fake->connectCalls, (QList<int>{1, 0}));
    // After the fallback the preview follows the third argument, which was false; in the direct
    // connect above the same false left it on.
    EXPECT_FALSE(fake->preview());
    EXPECT_TRUE(cam->isVisible());
    EXPECT_EQ(caller.cursor().shape(), Qt::ArrowCursor);
}

TEST_F(AutoCamTest, WithoutADriverNothingShowsAndEveryCaptureSaysNul)
{
    fake->drivers = 0;
    EXPECT_FALSE(cam->CamConnect(&caller, 0, true));
    EXPECT_FALSE(cam->isVisible());
    QLabel image;
    EXPECT_EQ(cam->GetPhoto(), kNul);
    EXPECT_EQ(cam->SetPhoto(&image, 0, 0, 1000, 1000), kNul);
    EXPECT_EQ(cam->TakePic(&image), kNul);
    EXPECT_EQ(cam->TakePhoto(), kNul);
    cam->CamPic(QStringLiteral("a.jpg"));
    // CamPic has no result to compare, so the evidence is that the device was never asked for a
    // picture.
    EXPECT_TRUE(fake->captures.isEmpty());
    EXPECT_TRUE(messages.calls.isEmpty());
}

TEST_F(AutoCamTest, PhotosAreNamedFromTheClientClockInTheRunFolder)
{
    ASSERT_TRUE(cam->CamConnect(&caller, 0, true));
    // The name is the clock's two-digit year, month, day, hour, minute and second: 2024-03-07
    // 10:15:30 gives 240307101530.
    EXPECT_EQ(cam->GetPhoto(), QStringLiteral("240307101530.JPG"));
    const QString path = QDir(AppPaths::runTempDir()).filePath(QStringLiteral("240307101530.JPG"));
    EXPECT_EQ(fake->captures, QStringList{path});
    QImage photo;
    ASSERT_TRUE(photo.load(path));
    EXPECT_EQ(photo.size(), QSize(160, 120));
    // The slash matters: without it a sibling folder whose name merely begins like the work folder
    // would pass.
    EXPECT_TRUE(AppPaths::runTempDir().startsWith(AppPaths::workDir() + QLatin1Char('/')));

    // Names are only as fine as a second, so the clock has to move on for the next photo to get a
    // file of its own.
    clock.advanceMs(60 * 1000);
    QWidget form;
    QLabel image(&form);
    // A child widget counts as visible only when its parents are shown, which the isVisible()
    // check below needs.
    form.show();
    EXPECT_EQ(cam->SetPhoto(&image, 0, 0, 1440, 1440), QStringLiteral("240307101630.JPG"));
    EXPECT_EQ(image.pixmap().size(), QSize(160, 120));
    EXPECT_TRUE(image.isVisible());

    clock.advanceMs(1000);
    QLabel shown;
    EXPECT_EQ(cam->TakePic(&shown), QStringLiteral("240307101631.JPG"));
    EXPECT_FALSE(shown.pixmap().isNull());

    cam->CamPic(QStringLiteral("110105198001010021.jpg"));
    EXPECT_EQ(photos(), (QStringList{QStringLiteral("110105198001010021.jpg"), QStringLiteral("240307101530.JPG"),
                                    QStringLiteral("240307101630.JPG"), QStringLiteral("240307101631.JPG")}));
    EXPECT_TRUE(messages.calls.isEmpty());
}

TEST_F(AutoCamTest, FailedCapturesTellWhatThePartsSay)
{
    ASSERT_TRUE(cam->CamConnect(&caller, 0, true));

    fake->failingCaptures = 1;
    cam->CamPic(QStringLiteral("x.jpg"));
    ASSERT_EQ(messages.calls.size(), 1);
    EXPECT_EQ(messages.calls[0].text, QStringLiteral("Err01:CapturePRO控件没有安装！"));
    EXPECT_EQ(messages.calls[0].title, QStringLiteral("提示"));
    EXPECT_TRUE(cam->Dynamic()->isHidden());
    EXPECT_TRUE(cam->PicSupp()->isHidden());

    // The name even after a failed capture; the next capture shows the controls.
    fake->failingCaptures = 1;
    // GetPhoto fails without a message, as the count still being 1 further down shows. A returned
    // name is thus no proof that the file exists.
    EXPECT_EQ(cam->GetPhoto(), QStringLiteral("240307101530.JPG"));
    EXPECT_FALSE(cam->Dynamic()->isHidden());
    EXPECT_FALSE(cam->PicSupp()->isHidden());
    fake->failingCaptures = 1;
    QLabel image;
    EXPECT_EQ(cam->SetPhoto(&image, 0, 0, 1000, 1000), QStringLiteral("240307101530.JPG"));
    EXPECT_EQ(messages.calls.size(), 1);

    fake->failingCaptures = 1;
    // A failed capture gives an empty string here, which callers can tell from kNul, the answer
    // when no device is connected.
    EXPECT_EQ(cam->TakePic(&image), QString());
    ASSERT_EQ(messages.calls.size(), 2);
    EXPECT_EQ(messages.calls[1].text, QStringLiteral("Err00:CapturePRO控件没有安装！设备没有响应"));
    EXPECT_EQ(messages.calls[1].title, QStringLiteral("错误提示"));

    // Nobody clicks in this test, so the full wait is spent; 10 ms keeps it short.
    cam->setTakePhotoWaitMs(10);
    fake->failingCaptures = 1;
    EXPECT_EQ(cam->TakePhoto(), QString());
    ASSERT_EQ(messages.calls.size(), 3);
    EXPECT_EQ(messages.calls[2].text, QStringLiteral("Err03:CapturePRO控件没有安装！"));
    EXPECT_EQ(messages.calls[2].title, QStringLiteral("提示"));
    EXPECT_TRUE(cam->Dynamic()->isHidden());
    EXPECT_TRUE(photos().isEmpty());
}

TEST_F(AutoCamTest, TakePhotoEndsOnAClickOnTheWindowOrTheVideo)
{
    ASSERT_TRUE(cam->CamConnect(&caller, 0, true));
    cam->setTakePhotoWaitMs(20000);  // far longer than the click takes to come
    for (QWidget* target : {static_cast<QWidget*>(cam.get()), cam->findChild<QWidget*>(QStringLiteral("Capture1"))}) {
        ASSERT_TRUE(target);
        // Has to be queued before TakePhoto, which returns only when its wait is over; the timer
        // fires inside that wait.
        QTimer::singleShot(100, target, [target] { Click(target); });
        QElapsedTimer elapsed;
        elapsed.start();
        EXPECT_EQ(cam->TakePhoto(), QStringLiteral("240307101530.JPG"));
        // Half of the 20 second wait, so only the click can have ended it in time.
        EXPECT_LT(elapsed.elapsed(), 10000);
    }
    EXPECT_TRUE(messages.calls.isEmpty());
}

TEST_F(AutoCamTest, TakePhotoEndsOnTimeAndOtherInputStaysOut)
{
    ASSERT_TRUE(cam->CamConnect(&caller, 0, true));
    cam->setTakePhotoWaitMs(2000);
    bool callerClicked = false;
    QPushButton other(QStringLiteral("其他"));
    other.show();
    QObject::connect(&other, &QPushButton::pressed, [&] { callerClicked = true; });
    QApplication::processEvents();
    // Lands 200 ms into a wait of 2000 ms, while other input is being held back.
    QTimer::singleShot(200, &other, [&] { Click(&other); });
    QElapsedTimer elapsed;
    elapsed.start();
    EXPECT_EQ(cam->TakePhoto(), QStringLiteral("240307101530.JPG"));
    // Leaves 100 ms below the wait, the 5% by which a coarse Qt timer may be off.
    EXPECT_GE(elapsed.elapsed(), 1900);
    EXPECT_FALSE(callerClicked);
    // The swallowed click must not trigger a picture of its own either.
    EXPECT_EQ(fake->captures.size(), 1);
    // Once the wait is over the same click gets through.
    Click(&other);
    EXPECT_TRUE(callerClicked);
}

TEST_F(AutoCamTest, DynamicSwitchesThePreviewAndPicSuppOpensTheFormats)
{
    EXPECT_TRUE(fake->preview());
    // Switched once from code and once by a click, since both ways have to reach the device.
    cam->Dynamic()->setChecked(false);
    EXPECT_FALSE(fake->preview());
    cam->Dynamic()->click();
    EXPECT_TRUE(fake->preview());
    cam->PicSupp()->click();
    EXPECT_EQ(fake->formatDialogs, 1);
    EXPECT_EQ(cam->objectName(), QStringLiteral("AutoCam"));
    EXPECT_EQ(cam->Dynamic()->text(), QStringLiteral("实时动态"));
    EXPECT_EQ(cam->PicSupp()->text(), QStringLiteral("分辨力"));
}

TEST_F(AutoCamTest, TheSizeOfTheVideoLaysTheWindowOut)
{
    ASSERT_TRUE(cam->CamConnect(&caller, 0, true));
    QWidget* video = cam->findChild<QWidget*>(QStringLiteral("Capture1"));
    // The video drives the window, not the other way round: the window takes the new size plus its
    // margins.
    video->resize(640, 480);
    EXPECT_EQ(cam->size(), QSize(640 + cam->marginX(), 480 + cam->marginY()));
    const QRect area = cam->screen()->availableGeometry();
    // The same distance from the bottom as after connecting, so a larger video makes the window
    // grow upwards.
    EXPECT_EQ(cam->y() + cam->height(), area.top() + area.height() - cam->marginY() - cam->marginX());
    EXPECT_LE(cam->PicSupp()->geometry().right(), video->geometry().right());
    EXPECT_GT(cam->PicSupp()->x(), video->x() + 640 / 2);
}

TEST_F(AutoCamTest, TheFakeDeviceCanWriteFilesOfGivenSizes)
{
    // The surveillance tests compare the sizes of successive snapshots.
    ASSERT_TRUE(cam->CamConnect(&caller, 0, true));
    // Two sizes for three pictures: the last one repeats, giving 9000, 12000, 12000.
    fake->fileSizes = {9000, 12000};
    QStringList names;
    for (int i = 0; i < 3; ++i) {
        // Without the step all three pictures would share one name and overwrite each other.
        clock.advanceMs(1000);
        names.append(cam->GetPhoto());
    }
    EXPECT_EQ(QFileInfo(AutoCam::PhotoPath(names[0])).size(), 9000);
    EXPECT_EQ(QFileInfo(AutoCam::PhotoPath(names[1])).size(), 12000);
    EXPECT_EQ(QFileInfo(AutoCam::PhotoPath(names[2])).size(), 12000);
    QImage padded;
    // Bringing a file to a given size must leave it a readable picture.
    EXPECT_TRUE(padded.load(AutoCam::PhotoPath(names[0])));
}
