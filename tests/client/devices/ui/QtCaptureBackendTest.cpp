// The camera window over Qt Multimedia on a machine without a video device.
#include "client/core/AppPaths.h"
#include "client/devices/ui/AutoCam.h"
#include "client/devices/ui/QtCaptureBackend.h"
#include "tests/support/RecordingMessageSink.h"

#include <QDir>
#include <QCameraDevice>
#include <QMediaDevices>
#include <QPushButton>
#include <QTemporaryDir>
#include <QWidget>
#include <gtest/gtest.h>

using namespace hostra;

// Exercises the real QtCaptureBackend behind AutoCam where there is no video device, which needs
// no fake. Connecting must fail without showing the window, the photo calls must answer with the
// text "Nul", and neither a message nor a temporary file may remain.
TEST(QtCaptureBackend, WithoutAVideoDeviceNothingShowsAndNoPhotoIsTaken)
{
    // The expectations hold only for zero devices, so a machine with a camera skips the test
    // instead of failing it.
    if (!QMediaDevices::videoInputs().isEmpty())
        GTEST_SKIP() << "this machine has a video device";
    QTemporaryDir root;
    ASSERT_TRUE(root.isValid());
    AppPaths::setRootForTests(root.path());
    tavo::ui::RecordingMessageSink messages;
    {
        // The inner scope destroys the camera window before the final checks, so they also cover
        // what its destruction does.
        AutoCam cam(std::make_unique<QtCaptureBackend>());
        QWidget caller;
        EXPECT_EQ(cam.Capture1().driverCount(), 0);
        EXPECT_FALSE(cam.Capture1().connectDriver(0));
        EXPECT_FALSE(cam.CamConnect(&caller, 0, true));
        EXPECT_FALSE(cam.isVisible());
        EXPECT_EQ(cam.Capture1().connectedIndex(), -1);
        EXPECT_EQ(cam.GetPhoto(), QStringLiteral("Nul"));
        EXPECT_EQ(cam.TakePhoto(), QStringLiteral("Nul"));
        EXPECT_EQ(cam.TakePic(nullptr), QStringLiteral("Nul"));
        QString error;
        EXPECT_FALSE(cam.Capture1().captureToFile(QDir(root.path()).filePath(QStringLiteral("x.JPG")), &error));
        EXPECT_FALSE(error.isEmpty());
        cam.PicSupp()->click();  // no device: no format list
        cam.CamDisConnect();
    }
    EXPECT_TRUE(messages.calls.isEmpty());
    EXPECT_TRUE(QDir(AppPaths::runTempDir()).entryList(QDir::Files).isEmpty());
    AppPaths::setRootForTests(QString());
}
