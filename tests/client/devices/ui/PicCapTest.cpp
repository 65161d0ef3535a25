// The surveillance post over the fake camera and the fake store: server
// clock edge cases, failed uploads, the random countdown and no camera.
#include "client/core/AppPaths.h"
#include "client/core/ClockService.h"
#include "client/core/LoginState.h"
#include "client/core/ParameterSet.h"
#include "client/devices/ui/AutoCam.h"
#include "client/devices/ui/MCIPlayer.h"
#include "client/devices/ui/PicCap.h"
#include "shared/protocol/ProtocolWords.h"
#include "shared/text/TaggedText.h"
#include "tests/support/FakeCaptureBackend.h"
#include "tests/support/FakeMediaBackend.h"
#include "tests/support/FakeRvlStore.h"
#include "tests/support/RecordingMessageSink.h"

#include <QCheckBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QSet>
#include <QTemporaryDir>
#include <QTimer>
#include <gtest/gtest.h>

using namespace hostra;
namespace cmd = tavo::protocol::cmd;
namespace reply = tavo::protocol::reply;

namespace {

// Drives a PicCap window whose camera and server are both fakes, so a capture can be followed from
// button or tick to stored file. A capture takes its moment from the store's server clock, has the
// camera write a file in the work folder, uploads it under a date and hour path and reports on the
// status panel. SetUp installs process-wide clock, parameters, login and player, which the window
// needs in place before open() builds it. Anything a test wants read at opening, such as params or
// sizes, must be set before open() too.
class PicCapTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(root.isValid());
        AppPaths::setRootForTests(root.path());
        SetClock(&clock);
        SetParaTexts(&params);
        SetCurrentLogin(&login);
        auto sound = std::make_unique<FakeMediaBackend>();
        speaker = sound.get();
        player = std::make_unique<MCIPlayer>(std::move(sound));
        SetPlayer(player.get());
        // One second before the hour, so a single added second moves a picture into the next hour
        // folder. The local clock stands at 14:00:00, so a name built from it instead of the
        // server's would show up as a wrong path.
        store.serverNow = QDateTime(QDate(2026, 12, 14), QTime(14, 59, 59));
    }
    void TearDown() override
    {
        // The window was built over cam, so it is destroyed first. The shared pointers are cleared
        // after both are gone, and the player's pointer is cleared before the player itself is
        // freed, so that none of them dangles.
        window.reset();
        cam.reset();
        SetPlayer(nullptr);
        player.reset();
        SetCurrentLogin(nullptr);
        SetParaTexts(nullptr);
        SetClock(nullptr);
        AppPaths::setRootForTests(QString());
    }
    // Opens the window over a camera with that many drivers; its own timer
    // stays out of the way, the test drives the ticks.
    void open(int drivers = 1)
    {
        auto device = std::make_unique<FakeCaptureBackend>(drivers);
        // The raw pointer is taken before the move, because AutoCam owns the backend afterwards.
        // It is valid only as long as cam lives.
        camera = device.get();
        camera->fileSizes = sizes;
        cam = std::make_unique<AutoCam>(std::move(device));
        window = std::make_unique<PicCap>(store, *cam);
        // The unique_ptr owns the window. If closing deleted it as well, the reset in TearDown
        // would delete it a second time.
        window->setAttribute(Qt::WA_DeleteOnClose, false);
        // The timer is stretched to an hour rather than stopped, because tests also check that it
        // is still active.
        window->Timer1->setInterval(3600 * 1000);
    }
    QString panel() const { return window->StatusPanel1->text(); }
    QStringList workFiles() const { return QDir(AppPaths::workDir()).entryList(QDir::Files); }

    QTemporaryDir root;
    FixedClock clock{QDateTime(QDate(2026, 12, 14), QTime(14, 0, 0))};
    ParameterTextMap params;
    MemoryLoginState login;
    tavo::ui::RecordingMessageSink messages;
    FakeRvlStore store;
    QList<qint64> sizes{10000, 20000, 30000, 40000, 50000, 60000};
    FakeMediaBackend* speaker = nullptr;
    std::unique_ptr<MCIPlayer> player;
    FakeCaptureBackend* camera = nullptr;
    std::unique_ptr<AutoCam> cam;
    std::unique_ptr<PicCap> window;
};

}  // namespace

TEST_F(PicCapTest, OpeningConnectsTheCameraAndWritesTheLog)
{
    params.set(QStringLiteral("CamDev"), QStringLiteral("2"));
    open(2);
    EXPECT_EQ(window->windowTitle(), QStringLiteral("前厅摄像监控控制"));
    // The CamDev parameter counts from one and the driver index from zero, so "2" connects driver
    // 1. That is why the camera is given two drivers here.
    EXPECT_EQ(camera->connectCalls, QList<int>{1});
    EXPECT_TRUE(cam->isVisible());
    EXPECT_EQ(window->Timer1->objectName(), QStringLiteral("Timer1"));
    EXPECT_TRUE(window->Timer1->isActive());
    // The whole list is compared, so a second record or a non-empty second field would fail as
    // well.
    EXPECT_EQ(login.log(), (QList<MemoryLoginState::LogRecord>{{QStringLiteral("启动监控拍照功能"), QString()}}));
    EXPECT_TRUE(window->Option1->isChecked());
    EXPECT_EQ(window->Sec->text(), QStringLiteral("3"));
    EXPECT_EQ(window->ZipFact->text(), QStringLiteral("50"));
    EXPECT_TRUE(panel().isEmpty());
    // Closing disconnects the camera.
    window->close();
    EXPECT_EQ(camera->connectedIndex(), -1);
    EXPECT_FALSE(cam->isVisible());
}

TEST_F(PicCapTest, PicturesAroundTheHourLandInTwoHourFolders)
{
    open();
    window->CapCmd_Click();
    store.serverNow = QDateTime(QDate(2026, 12, 14), QTime(15, 0, 0));
    window->CapCmd_Click();
    EXPECT_TRUE(store.file(QStringLiteral("qtzp\\26\\12\\14\\14\\145959.JPG")).has_value());
    // Folder and name both follow the server time: 14:59:59 gives folder 14 with 145959.JPG, and
    // 15:00:00 gives folder 15 with 150000.JPG.
    EXPECT_TRUE(store.file(QStringLiteral("qtzp\\26\\12\\14\\15\\150000.JPG")).has_value());
    EXPECT_EQ(panel(), QStringLiteral("最后一次拍照：2026-12-14 15:00:00 图片文件：150000.JPG"));
    // The capture file lived in the work folder for the capture only.
    ASSERT_EQ(camera->captures.size(), 2);
    EXPECT_EQ(QFileInfo(camera->captures.first()).absolutePath(), QFileInfo(AppPaths::workDir()).absoluteFilePath());
    EXPECT_TRUE(workFiles().isEmpty());
    EXPECT_FALSE(window->ImgZp->pixmap().isNull());
}

// The server's clock runs on 200 ms with each request, its time reply just
// before midnight and its date reply just after: the picture is filed at
// one moment, the next day's first second, never under the next day's
// date with the last second of the day before.
TEST_F(PicCapTest, APictureAtTheServersMidnightIsFiledAtOneMoment)
{
    open();
    store.serverNow = QDateTime(QDate(2026, 12, 14), QTime(23, 59, 59, 900));
    store.serverStepMs = 200;
    window->CapCmd_Click();
    // Comparing the full list of names also rules out a second copy filed under the old day. The
    // clock goes from 23:59:59.900 past midnight with one 200 ms step, so date and time cannot
    // simply be read once each and joined.
    EXPECT_EQ(store.fileNames(), QStringList{QStringLiteral("qtzp\\26\\12\\15\\00\\000000.JPG")});
    EXPECT_EQ(panel(), QStringLiteral("最后一次拍照：2026-12-15 00:00:00 图片文件：000000.JPG"));
}

TEST_F(PicCapTest, AnUnreadableServerClockSkipsTheCapture)
{
    open();
    store.scriptReply(cmd::kReadDate, tavo::protocol::kErrorMark + QStringLiteral("命令响应超时</ERROR>"), -1);
    window->CapCmd_Click();
    // One click sends two date requests, and the scripted error covers both. After that the click
    // gives up before the camera or the upload is touched, and the running timer leaves later
    // ticks free to try again.
    EXPECT_EQ(store.requestCount(cmd::kReadDate), 2);
    EXPECT_TRUE(camera->captures.isEmpty());
    EXPECT_EQ(store.requestCount(cmd::kUpload), 0);
    EXPECT_TRUE(window->Timer1->isActive());
}

TEST_F(PicCapTest, AFailedUploadSaysSoAndTheNextPictureIsComparedWithTheEarlierLength)
{
    // Set before open(), which copies the sizes into the camera.
    sizes = {10000, 10030};
    open();
    store.scriptReply(cmd::kUpload, tavo::protocol::kErrorMark + QStringLiteral("文件名错误</ERROR>"));
    window->CapCmd_Click();
    EXPECT_EQ(panel(), QStringLiteral("最后一次拍照：2026-12-14 14:59:59 上传失败"));
    // The length is recorded only once an upload succeeds, so the 10000 bytes of the lost picture
    // leave it at 0. The scripted error is used up by this upload, and the next one goes through.
    EXPECT_EQ(window->lastStoredLength(), 0);
    EXPECT_TRUE(store.fileNames().isEmpty());
    // The alarm step ran for the shown picture.
    EXPECT_EQ(window->alarmCountdown(), QStringLiteral("2"));
    EXPECT_TRUE(workFiles().isEmpty());

    // 30 bytes from the lost picture, but 10030 from the last stored one.
    store.serverNow = store.serverNow.addSecs(1);
    window->CapCmd_Click();
    EXPECT_EQ(panel(), QStringLiteral("最后一次拍照：2026-12-14 15:00:00 图片文件：150000.JPG"));
    EXPECT_EQ(window->lastStoredLength(), 10030);
}

TEST_F(PicCapTest, CapturingDuringACountdownDoesNotResetIt)
{
    open();
    window->Cnt->setText(QStringLiteral("2"));
    window->CapCmd_Click();
    EXPECT_EQ(camera->captures.size(), 1);
    // A capture by button leaves a running countdown alone. The tick that follows takes 2 to 1 and
    // does not capture, so the one capture counted is the button's.
    EXPECT_EQ(window->Cnt->text(), QStringLiteral("2"));
    window->Timer1_Timer();
    EXPECT_EQ(window->Cnt->text(), QStringLiteral("1"));
    EXPECT_EQ(camera->captures.size(), 1);
}

TEST_F(PicCapTest, RandomModeSetsCountsWithinThreeAndThreePlusTheInterval)
{
    open();
    window->ZipCmd->setChecked(false);
    window->Option2->setChecked(true);
    window->Sec->setText(QStringLiteral("5"));
    QSet<int> counts;
    for (int draw = 0; draw < 40; ++draw) {
        // A count of 0 makes the next tick capture and draw a new count, so each pass of the loop
        // yields one draw and one picture.
        window->Cnt->setText(QStringLiteral("0"));
        // The fixed clock does not move by itself, and a seed taken from an unchanged time would
        // give the same count at each draw.
        clock.advanceMs(1237);
        window->Timer1_Timer();
        bool ok = false;
        const int n = window->Cnt->text().toInt(&ok);
        ASSERT_TRUE(ok);
        EXPECT_GE(n, 3);
        // With an interval of 5 the upper bound is 3 + 5 = 8, so a draw can give the six values 3
        // to 8.
        EXPECT_LE(n, 8);
        counts.insert(n);
    }
    EXPECT_EQ(camera->captures.size(), 40);
    EXPECT_GT(counts.size(), 2);  // seeded afresh at each draw
}

TEST_F(PicCapTest, ManualModeOnlyCountsDown)
{
    open();
    window->Option3->setChecked(true);
    window->Cnt->setText(QStringLiteral("1"));
    for (int i = 0; i < 3; ++i)
        window->Timer1_Timer();
    // The first tick takes 1 to 0. The other two find 0 and neither go below it nor take a
    // picture, unlike the timed modes, where a tick at 0 captures.
    EXPECT_EQ(window->Cnt->text(), QStringLiteral("0"));
    EXPECT_TRUE(camera->captures.isEmpty());
}

TEST_F(PicCapTest, TheCameraWindowToggleSurvivesACapture)
{
    open();
    window->DispCmd_Click();
    // Opening had already shown the camera window, so the first click on the toggle hides it.
    EXPECT_FALSE(cam->isVisible());
    window->CapCmd_Click();
    EXPECT_EQ(camera->captures.size(), 1);
    EXPECT_FALSE(cam->isVisible());
    window->DispCmd_Click();
    EXPECT_TRUE(cam->isVisible());
    // Hidden again, closing still releases the camera for later callers.
    window->DispCmd_Click();
    window->close();
    EXPECT_EQ(camera->connectedIndex(), -1);
    EXPECT_FALSE(cam->isVisible());
}

TEST_F(PicCapTest, WithoutACameraTheWindowSaysSoAndKeepsWorking)
{
    open(0);
    EXPECT_EQ(panel(), QStringLiteral("没有可用的摄像头"));
    window->Cnt->setText(QStringLiteral("2"));
    window->Timer1_Timer();
    EXPECT_EQ(window->Cnt->text(), QStringLiteral("1"));
    window->Timer1_Timer();
    window->Timer1_Timer();  // at 0: the capture stores nothing
    // The count goes 2, 1, 0, and the tick at 0 tries a capture and starts again from the default
    // interval of 3. The countdown restarts even though no picture was made.
    EXPECT_EQ(window->Cnt->text(), QStringLiteral("3"));
    window->Option3->setChecked(true);
    window->CapCmd_Click();
    EXPECT_EQ(store.requestCount(cmd::kUpload), 0);
    EXPECT_TRUE(workFiles().isEmpty());
    EXPECT_EQ(panel(), QStringLiteral("没有可用的摄像头"));
    EXPECT_FALSE(cam->isVisible());
    window->DispCmd_Click();
    EXPECT_TRUE(cam->isVisible());
    // A missing camera is reported on the panel only, so an unattended post is not held up by a
    // message box.
    EXPECT_TRUE(messages.calls.isEmpty());
}
