// The surveillance post and the snapshot browser against the in-process
// server, through the real client procedures.
#include "tests/client/core/ClientTestSupport.h"

#include "client/core/AppPaths.h"
#include "client/core/LoginState.h"
#include "client/core/ParameterSet.h"
#include "client/devices/ui/AutoCam.h"
#include "client/devices/ui/MCIPlayer.h"
#include "client/devices/ui/PicCap.h"
#include "client/devices/ui/PicView.h"
#include "shared/protocol/ProtocolWords.h"
#include "tests/support/FakeCaptureBackend.h"
#include "tests/support/FakeMediaBackend.h"
#include "tests/support/ForwardingProtocolApi.h"
#include "tests/support/RecordingMessageSink.h"
#include "tests/support/TestPictures.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QDirIterator>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QRegularExpression>
#include <QTimer>

using namespace hostra;
using namespace hostra::test;
namespace cmd = tavo::protocol::cmd;

namespace {

// Fixture for the surveillance post and the picture browser, with a real client and server but a
// fake camera and a fake sound device. SetUp hands pointers to its members to process-wide
// setters, and TearDown withdraws them before the members go. openPost() builds a post whose
// successive captures have the given file sizes; the tests then call its click and timer handlers
// directly and look at the uploads, the stored files and the status panel.
class SnapshotE2ETest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(root.isValid());
        AppPaths::setRootForTests(QDir(root.path()).filePath(QStringLiteral("client")));
        SetParaTexts(&params);
        SetCurrentLogin(&login);
        auto sound = std::make_unique<FakeMediaBackend>();
        // The player takes ownership in the next step; this raw pointer stays usable for checks
        // until the player is reset.
        speaker = sound.get();
        player = std::make_unique<MCIPlayer>(std::move(sound));
        SetPlayer(player.get());
        ASSERT_TRUE(server.start());
        ASSERT_EQ(client.exchange.ConnectServer(QStringLiteral("127.0.0.1"), server.port()), 0);
        ASSERT_EQ(Login(client.exchange, kUser, kPassword), 0);
    }
    void TearDown() override
    {
        // The post was built with a reference to the camera object, so it has to go first.
        post.reset();
        cam.reset();
        // The shared pointer is cleared before the player is destroyed, so it never points at a
        // dead object.
        SetPlayer(nullptr);
        player.reset();
        SetCurrentLogin(nullptr);
        SetParaTexts(nullptr);
        // A test's clock is a local of its body and must not stay installed for the next test.
        SetClock(nullptr);
        AppPaths::setRootForTests(QString());
    }
    void openPost(const QList<qint64>& sizes)
    {
        auto device = std::make_unique<FakeCaptureBackend>(1);
        camera = device.get();
        camera->fileSizes = sizes;
        cam = std::make_unique<AutoCam>(std::move(device));
        post = std::make_unique<PicCap>(client.api, *cam);
        // The unique_ptr owns the window; with this attribute set, closing the window would delete
        // it as well.
        post->setAttribute(Qt::WA_DeleteOnClose, false);
        // An hour is far longer than a test, so the ticks that count are the ones a test makes
        // itself.
        post->Timer1->setInterval(3600 * 1000);
    }
    // The pictures stored below the root folder, as relative paths.
    QStringList stored() const
    {
        QStringList files;
        // This is the folder on the server's side, so the list shows what really arrived.
        const QString folder = server.path(QStringLiteral("qtzp"));
        QDirIterator it(folder, QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext())
            files.append(QDir(folder).relativeFilePath(it.next()));
        return files;
    }
    QString panel() const { return post->StatusPanel1->text(); }

    QTemporaryDir root;
    ParameterTextMap params;
    MemoryLoginState login;
    tavo::ui::RecordingMessageSink messages;
    TestServer server;
    TestClient client;
    FakeMediaBackend* speaker = nullptr;
    std::unique_ptr<MCIPlayer> player;
    FakeCaptureBackend* camera = nullptr;
    std::unique_ptr<AutoCam> cam;
    std::unique_ptr<PicCap> post;
};


}  // namespace

TEST_F(SnapshotE2ETest, TimedModeCapturesOnEveryThirdTickAndStoresInTheHourFolder)
{
    openPost({10000, 20000, 30000});
    // A setting of 2 means two idle ticks between captures: tick 1 captures, 2 and 3 wait, 4
    // captures, and so on to 7.
    post->Sec->setText(QStringLiteral("2"));
    QList<int> captureTicks;
    for (int tick = 1; tick <= 7; ++tick) {
        const qsizetype before = camera->captures.size();
        post->Timer1_Timer();
        if (camera->captures.size() > before)
            captureTicks.append(tick);
    }
    EXPECT_EQ(captureTicks, (QList<int>{1, 4, 7}));
    // Uploads are counted, not files, because three captures within one second leave a single
    // file.
    EXPECT_EQ(server.finished(cmd::kUpload), 3);
    // Names are HHmmss.JPG in the folder yy/MM/dd/HH of the server's clock;
    // pictures in the same second replace each other.
    const QStringList files = stored();
    ASSERT_FALSE(files.isEmpty());
    const QRegularExpression name(QStringLiteral("^\\d\\d/\\d\\d/\\d\\d/(\\d\\d)/(\\d\\d)\\d{4}\\.JPG$"));
    for (const QString& file : files) {
        const QRegularExpressionMatch m = name.match(file);
        ASSERT_TRUE(m.hasMatch()) << file.toStdString();
        // The hour folder and the first two digits of the name must agree, as in
        // 26/12/14/15/152000.JPG, where both are 15.
        EXPECT_EQ(m.captured(1), m.captured(2));
    }
    EXPECT_TRUE(panel().startsWith(QStringLiteral("最后一次拍照：")));
    EXPECT_TRUE(panel().contains(QStringLiteral(" 图片文件：")));
}

TEST_F(SnapshotE2ETest, APictureCloserThanTheThresholdIsSkipped)
{
    // The threshold of 100 is measured against the last stored picture. 20099 differs from 20000
    // by 99 and is skipped; 20100 differs by exactly 100 and is stored. Measured against the
    // skipped 20099 the difference would be 1, and the third picture would be lost.
    openPost({20000, 20099, 20100});
    post->ZipFact->setText(QStringLiteral("100"));
    post->CapCmd_Click();
    ASSERT_EQ(server.finished(cmd::kUpload), 1);
    EXPECT_EQ(post->alarmCountdown(), QStringLiteral("2"));
    post->CapCmd_Click();
    EXPECT_EQ(server.finished(cmd::kUpload), 1);
    EXPECT_TRUE(panel().endsWith(QStringLiteral(" 图片因静止而忽略!变化系数：99"))) << panel().toStdString();
    // A skipped picture does not count towards the alarm; the countdown moves only when one is
    // stored.
    EXPECT_EQ(post->alarmCountdown(), QStringLiteral("2"));
    post->CapCmd_Click();
    EXPECT_EQ(server.finished(cmd::kUpload), 2);
    EXPECT_EQ(post->lastStoredLength(), 20100);
    EXPECT_EQ(post->alarmCountdown(), QStringLiteral("1"));
    // The local capture is removed after an upload and after a skip alike.
    EXPECT_TRUE(QDir(AppPaths::workDir()).entryList(QDir::Files).isEmpty());
}

TEST_F(SnapshotE2ETest, OnlyAValidServerTimeNamesTheCaptureAndNoWorkFolderFileIsTouched)
{
    // The server's clock as a test sets it; the date stays the real one.
    class TimeApi final : public ForwardingProtocolApi {
    public:
        using ForwardingProtocolApi::ForwardingProtocolApi;
        QString time;
        QString GetServerTime() override { return time; }
    } api(client.api);
    // The steps of openPost() are repeated here because the post has to be built on the api with
    // the scripted clock.
    auto device = std::make_unique<FakeCaptureBackend>(1);
    camera = device.get();
    camera->fileSizes = {10000, 20000, 30000};
    cam = std::make_unique<AutoCam>(std::move(device));
    post = std::make_unique<PicCap>(api, *cam);
    post->setAttribute(Qt::WA_DeleteOnClose, false);
    post->Timer1->setInterval(3600 * 1000);

    // Files beside and above the work folder that a name built from the
    // server's characters would have hit.
    const QDir work(AppPaths::workDir());
    // The first path is what joining character pairs 1-2, 4-5 and 7-8 of "..x/vx12" gives: "..",
    // "/v" and "12". The second is the plain name for 10:59:59.
    const QStringList planted{work.filePath(QStringLiteral("../v12.JPG")), work.filePath(QStringLiteral("105959.JPG"))};
    for (const QString& path : planted) {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << path.toStdString();
        file.write("keep");
    }
    // Joined the same way, the second text would give the absolute path /srv/x.
    for (const char* bad : {"..x/vx12", "/s?rv?/x"}) {
        api.time = QString::fromLatin1(bad);
        post->CapCmd_Click();
        // The time is checked before the camera is used, so a bad one leaves no picture to clean
        // up.
        EXPECT_TRUE(camera->captures.isEmpty()) << bad;
    }
    EXPECT_EQ(server.finished(cmd::kUpload), 0);

    api.time = QStringLiteral("10:59:59");
    post->CapCmd_Click();
    // The planted 105959.JPG is not the capture's: it takes a fresh name.
    ASSERT_EQ(camera->captures.size(), 1);
    // Something stands before the time in the local name, which keeps it apart from the planted
    // file.
    EXPECT_TRUE(camera->captures[0].endsWith(QStringLiteral("-105959.JPG"))) << camera->captures[0].toStdString();
    // The capture's own file is gone again after the upload, and the planted one is still there.
    EXPECT_EQ(work.entryList(QDir::Files), QStringList{QStringLiteral("105959.JPG")});
    EXPECT_EQ(server.finished(cmd::kUpload), 1);
    const QStringList files = stored();
    ASSERT_EQ(files.size(), 1);
    // The name on the server has no such prefix. The folder is checked from the hour on, since the
    // date is the real one.
    EXPECT_TRUE(files[0].endsWith(QStringLiteral("/10/105959.JPG"))) << files[0].toStdString();
    for (const QString& path : planted) {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << path.toStdString();
        EXPECT_EQ(file.readAll(), QByteArray("keep")) << path.toStdString();
    }
}

TEST_F(SnapshotE2ETest, TheThirdStoredPicturePlaysTheAlarm)
{
    openPost({10000, 20000, 30000, 40000});
    post->CapCmd_Click();
    post->CapCmd_Click();
    // Two stored pictures are still silent; the third brings the countdown to its end.
    EXPECT_TRUE(speaker->fileNames.isEmpty());
    post->CapCmd_Click();
    EXPECT_EQ(server.finished(cmd::kUpload), 3);
    EXPECT_EQ(player->Mfile->text(), QStringLiteral("wave\\狗叫.wav"));
    // The relative name with a backslash is opened as a Qt resource path with forward slashes.
    EXPECT_EQ(speaker->openFileName, QStringLiteral(":/wave/狗叫.wav"));
    EXPECT_TRUE(speaker->playing);
    // Unticked, stored pictures sound nothing.
    speaker->fireCompletion();
    post->DogActv->setChecked(false);
    for (int i = 0; i < 3; ++i)
        post->CapCmd_Click();
    // The count stays at the one sound from before the box was unticked.
    EXPECT_EQ(speaker->fileNames.size(), 1);
}

TEST_F(SnapshotE2ETest, TheBrowserListsAtMostAThousandPicturesAndShowsTheOneClicked)
{
    // The browser takes its first date and hour from this clock, so it has to be installed before
    // the window is built.
    FixedClock clock(QDateTime(QDate(2026, 12, 14), QTime(15, 20, 0)));
    SetClock(&clock);
    const QString folder = server.path(QStringLiteral("qtzp/26/12/14/15"));
    ASSERT_TRUE(QDir().mkpath(folder));
    const QByteArray jpeg = JpegBytes(QSize(160, 120), Qt::blue);
    // The files are written straight into the server's folder, 200 more than the list may hold,
    // under the distinct names 150000.JPG to 151199.JPG.
    for (int i = 0; i < 1200; ++i) {
        QFile f(QDir(folder).filePath(QStringLiteral("15%1.JPG").arg(i, 4, 10, QLatin1Char('0'))));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(jpeg);
    }
    PicView view(client.api);
    view.setAttribute(Qt::WA_DeleteOnClose, false);
    view.Timer1->setInterval(3600 * 1000);
    EXPECT_EQ(view.windowTitle(), QStringLiteral("前厅历史照片浏览"));
    EXPECT_EQ(view.PicPath->date(), QDate(2026, 12, 14));
    EXPECT_EQ(view.Hr->currentText(), QStringLiteral("15"));
    EXPECT_EQ(view.Hr->count(), 24);
    EXPECT_EQ(view.currentFolder(), QStringLiteral("qtzp\\26\\12\\14\\15\\"));
    EXPECT_EQ(view.PicList->count(), 1000);
    // Opening the window asks for the list once, although both the date and the hour are filled
    // in.
    EXPECT_EQ(server.finished(cmd::kListDatabases), 1);

    // Selecting a row is enough to fetch and show its picture; no click handler is called here.
    view.PicList->setCurrentRow(7);
    const QString name = view.PicList->item(7)->text();
    EXPECT_EQ(server.finished(cmd::kDownload), 1);
    EXPECT_FALSE(view.ImgZp->pixmap().isNull());
    // The window itself is never shown, so isVisible() would be false; this asks whether the
    // picture would appear with it.
    EXPECT_TRUE(view.ImgZp->isVisibleTo(&view));
    EXPECT_EQ(view.StatusPanel1->text(), QStringLiteral("2026-12-14 ") + name);
    // The picture passes through no lasting file: temp.pic is gone once it is shown.
    EXPECT_FALSE(QFileInfo::exists(QDir(AppPaths::workDir()).filePath(QStringLiteral("temp.pic"))));
    EXPECT_TRUE(view.Timer1->isActive());

    // Another hour: an empty folder gives an empty list.
    view.Hr->setCurrentIndex(16);
    view.Hr_Click();
    EXPECT_EQ(view.PicList->count(), 0);
    EXPECT_EQ(view.currentFolder(), QStringLiteral("qtzp\\26\\12\\14\\16\\"));
}
