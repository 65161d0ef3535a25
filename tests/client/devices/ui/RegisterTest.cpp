// The main menu opens the surveillance post and the snapshot browser by
// their target names, over the program's camera and protocol procedures.
#include "client/core/AppPaths.h"
#include "client/core/ClockService.h"
#include "client/core/LoginState.h"
#include "client/core/ParameterSet.h"
#include "client/devices/ui/AutoCam.h"
#include "client/devices/ui/PicCap.h"
#include "client/devices/ui/PicView.h"
#include "client/devices/ui/Register.h"
#include "client/shell/WindowRegistry.h"
#include "shared/protocol/ProtocolWords.h"
#include "tests/support/FakeCaptureBackend.h"
#include "tests/support/FakeRvlStore.h"

#include <QLabel>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace hostra;

// Opens both device windows through the WindowRegistry by their string names, as a menu would.
// RegisterDevices makes the names known, and the windows then work over the process-wide camera,
// protocol, login and clock, which must therefore be installed before open() is called.
TEST(RegisterDevices, TheMenuOpensTheSurveillancePostAndTheBrowser)
{
    QTemporaryDir root;
    AppPaths::setRootForTests(root.path());
    FixedClock clock(QDateTime(QDate(2026, 12, 14), QTime(9, 0, 0)));
    SetClock(&clock);
    FakeRvlStore store;
    SetProtocol(&store);
    MemoryLoginState login;
    SetCurrentLogin(&login);
    // With no drivers the post reports the missing camera on its panel, which shows that it was
    // given this AutoCam.
    AutoCam cam(std::make_unique<FakeCaptureBackend>(0));
    SetCam(&cam);

    WindowRegistry windows;
    RegisterDevices(windows);
    QWidget menu;
    auto* post = qobject_cast<PicCap*>(windows.open(QStringLiteral("PicCap"), QStringLiteral("前台监控"), &menu));
    // The cast gives null for a window of another type, and the fatal check stops the test before
    // the pointer is used.
    ASSERT_NE(post, nullptr);
    EXPECT_EQ(post->windowTitle(), QStringLiteral("前厅摄像监控控制"));
    EXPECT_EQ(post->StatusPanel1->text(), QStringLiteral("没有可用的摄像头"));
    auto* view = qobject_cast<PicView*>(windows.open(QStringLiteral("PicView"), QStringLiteral("前厅照片"), &menu));
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->currentFolder(), QStringLiteral("qtzp\\26\\12\\14\\09\\"));
    // Opening the browser lists its hour once, and the post adds no listing of its own.
    EXPECT_EQ(store.requestCount(tavo::protocol::cmd::kListDatabases), 1);
    EXPECT_TRUE(post->close());
    EXPECT_TRUE(view->close());

    // The shared pointers refer to locals of this test, so they are cleared before those go out of
    // scope, and after both windows are closed.
    SetCam(nullptr);
    SetCurrentLogin(nullptr);
    SetProtocol(nullptr);
    SetClock(nullptr);
    AppPaths::setRootForTests(QString());
}
