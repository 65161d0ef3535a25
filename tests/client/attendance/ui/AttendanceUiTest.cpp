// The attendance library's devices: the program's feedback over the media
// player, the photo fetch for display, and the terminal's camera capture
// feeding registrations, over the fake devices and the in-memory store.
#include "client/attendance/rules/ClockRecord.h"
#include "client/attendance/ui/DownZhaop.h"
#include "client/attendance/ui/ProgramClockFeedback.h"
#include "client/attendance/ui/TerminalCapture.h"
#include "client/core/AppPaths.h"
#include "client/core/ClockService.h"
#include "client/core/LoginState.h"
#include "client/core/ParameterSet.h"
#include "client/devices/ui/AutoCam.h"
#include "client/devices/ui/MCIPlayer.h"
#include "client/personnel/rules/StaffDatabases.h"
#include "shared/protocol/ProtocolWords.h"
#include "tests/support/FakeCaptureBackend.h"
#include "tests/support/FakeMediaBackend.h"
#include "tests/support/FakeRvlStore.h"
#include "tests/support/RecordingClockFeedback.h"
#include "tests/support/RecordingMessageSink.h"
#include "tests/support/RecordingPopupNotifier.h"

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace hostra;
namespace cmd = tavo::protocol::cmd;

namespace {

// Holds what the attendance devices read from process-wide places: the application folders, the
// parameter texts and the clock. SetUp points these at the fixture's members and TearDown takes
// them back before the members are destroyed. The clock stands at 07:58:00 on 2031-05-06, which is
// why the names below begin with 310506075800.
class AttendanceUi : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(root.isValid());
        AppPaths::setRootForTests(root.path());
        SetParaTexts(&texts);
        SetClock(&clock);
    }
    void TearDown() override
    {
        SetClock(nullptr);
        SetParaTexts(nullptr);
        // Cleared while the test root is still set; the next line gives that root up.
        AppPaths::clearRunTempDir();
        AppPaths::setRootForTests(QString());
    }
    // Writes the same four bytes whatever the extension, so a test chooses the kind of file by its
    // name alone. The parent folder is made first because a name may carry one, as in Wave/成功.wav.
    // A failed open ends this helper only, not the calling test.
    static void touch(const QString& name)
    {
        const QString path = QDir(AppPaths::workDir()).filePath(name);
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("MThd");
    }
    // Lists files lying directly in the work folder; those in subfolders such as Wave are not
    // counted.
    QStringList workFiles() const
    {
        return QDir(AppPaths::workDir()).entryList(QDir::Files);
    }

    QTemporaryDir root;
    ParameterTextMap texts;
    FixedClock clock{QDateTime(QDate(2031, 5, 6), QTime(7, 58, 0))};
    tavo::ui::RecordingMessageSink messages;
    RecordingPopupNotifier notifier;
};

class FeedbackTest : public AttendanceUi {
protected:
    void SetUp() override
    {
        AttendanceUi::SetUp();
        auto device = std::make_unique<FakeMediaBackend>();
        // The plain pointer is taken before the player receives ownership. It stays usable for
        // scripting failures and reading commands until TearDown deletes the player.
        fake = device.get();
        player = new MCIPlayer(std::move(device));
        SetPlayer(player);
    }
    void TearDown() override
    {
        // The registration goes first, so that the shared player pointer never names a deleted
        // object.
        SetPlayer(nullptr);
        delete player;
        AttendanceUi::TearDown();
    }

    FakeMediaBackend* fake = nullptr;
    MCIPlayer* player = nullptr;
    int beeps = 0;
    QWidget owner;
    // The beep is passed in as a function, so a test counts beeps instead of hearing them. The
    // owner is declared above and therefore outlives the feedback that points to it.
    ProgramClockFeedback feedback{&owner, [this] { ++beeps; }};
};

}  // namespace

TEST_F(FeedbackTest, APlayableSoundPlaysWithoutABeepAndAgainWhenRepeated)
{
    touch(QStringLiteral("Wave/成功.wav"));
    // The sound is named with a backslash while the file was created with a forward slash; both
    // must reach the same file.
    feedback.playSound(QStringLiteral("Wave\\成功.wav"));
    feedback.playSound(QStringLiteral("Wave\\成功.wav"));
    EXPECT_EQ(fake->commands.count(kMediaPlay), 2);
    EXPECT_EQ(beeps, 0);
    fake->fireCompletion();
    fake->fireError();  // someone else's sound failing later is not ours
    EXPECT_EQ(beeps, 0);
}

TEST_F(FeedbackTest, ASoundThePlayerCannotPlayBeepsAndShowsNoBox)
{
    // Missing, and of a kind no device plays.
    feedback.playSound(QStringLiteral("Wave\\失败.wav"));
    touch(QStringLiteral("Wave/提示.mp3"));
    feedback.playSound(QStringLiteral("Wave\\提示.mp3"));
    EXPECT_EQ(beeps, 2);
    // Neither sound got as far as the device: the two beeps came without a single open command.
    EXPECT_FALSE(fake->commands.contains(kMediaOpen));

    // A MIDI file the device refuses to open, and one that fails once playing.
    touch(QStringLiteral("Wave/生日歌.mid"));
    // The refusal happens inside playSound, so the third beep is there as soon as the call
    // returns.
    fake->failingCommands = {kMediaOpen};
    feedback.playSound(QStringLiteral("Wave\\生日歌.mid"));
    EXPECT_EQ(beeps, 3);
    fake->failingCommands.clear();
    // With the refusal lifted the same file starts, and the count stays at 3 until the device
    // reports its error later.
    feedback.playSound(QStringLiteral("Wave\\生日歌.mid"));
    EXPECT_EQ(beeps, 3);
    fake->fireError(QStringLiteral("无法解码"));
    EXPECT_EQ(beeps, 4);
    // A sound that has already failed is finished with: a second error report adds no beep, so the
    // count stays at 4.
    fake->fireError(QStringLiteral("无法解码"));
    EXPECT_EQ(beeps, 4);
    EXPECT_TRUE(messages.calls.isEmpty());
    EXPECT_TRUE(notifier.alerts.isEmpty() && notifier.balloons.isEmpty());
}

TEST_F(FeedbackTest, NoticesGoToTheMessageWindow)
{
    // The two calls take different ways out: PopupMsg becomes an alert that carries the feedback's
    // owner window, PromptMsg becomes a balloon with the given title.
    feedback.PopupMsg(QStringLiteral("103"), QStringLiteral("信息保存失败，请重新登记！"), QStringLiteral("3"),
                      QStringLiteral("提示"));
    ASSERT_EQ(notifier.alerts.size(), 1);
    EXPECT_TRUE(notifier.alerts.first().text.contains(QStringLiteral("信息保存失败，请重新登记！")));
    EXPECT_EQ(notifier.alerts.first().owner, &owner);
    feedback.PromptMsg(QStringLiteral("照片上传到服务器时失败!"), 48, QStringLiteral("提示"));
    ASSERT_EQ(notifier.balloons.size(), 1);
    EXPECT_EQ(notifier.balloons.first().title, QStringLiteral("提示"));
}

TEST_F(AttendanceUi, DownZhaopFetchesABareNameAndRefusesAnyOther)
{
    FakeRvlStore store;
    // The server folder comes from the first four characters of the photo name: 310506075800-1.JPG
    // lies under Kqzp\\3105.
    store.putFile(QStringLiteral("Kqzp\\3105\\310506075800-1.JPG"), "JPEGDATA");
    QWidget owner;

    const QString local = DownZhaop(store, &owner, QStringLiteral("310506075800-1.JPG"));
    EXPECT_EQ(local, AppPaths::localFileFor(QStringLiteral("310506075800-1.JPG")));
    QFile fetched(local);
    ASSERT_TRUE(fetched.open(QIODevice::ReadOnly));
    EXPECT_EQ(fetched.readAll(), QByteArray("JPEGDATA"));
    fetched.close();
    // A successful fetch leaves its file to the caller. It is removed here so that the later
    // checks for an empty work folder mean something.
    QFile::remove(local);
    EXPECT_TRUE(notifier.balloons.isEmpty());

    // Emptied so that any request seen from here on belongs to the calls that follow. An empty
    // name is no error: it gives an empty path with neither request nor balloon.
    store.clearRequests();
    EXPECT_EQ(DownZhaop(store, &owner, QString()), QString());
    EXPECT_TRUE(store.requests().isEmpty());
    EXPECT_TRUE(notifier.balloons.isEmpty());

    // Names with either kind of separator, or the parent folder itself, are refused before
    // anything is sent. Unlike the empty name, each one is told to the user in one balloon.
    for (const QString& bad : {QStringLiteral("..\\..\\x.JPG"), QStringLiteral("3105/x.JPG"), QStringLiteral("..")}) {
        notifier.balloons.clear();
        EXPECT_EQ(DownZhaop(store, &owner, bad), QString());
        EXPECT_TRUE(store.requests().isEmpty());
        ASSERT_EQ(notifier.balloons.size(), 1);
        EXPECT_TRUE(notifier.balloons.first().message.contains(QStringLiteral("读取失败，若需要查看，请再次点击本行！")));
        EXPECT_TRUE(workFiles().isEmpty());
    }

    notifier.balloons.clear();
    EXPECT_EQ(DownZhaop(store, &owner, QStringLiteral("310506075801-1.JPG")), QString());
    // A well-formed name that the server lacks costs exactly one download, and the balloon then
    // names the full server path.
    EXPECT_EQ(store.requestCount(cmd::kDownload), 1);
    ASSERT_EQ(notifier.balloons.size(), 1);
    EXPECT_EQ(notifier.balloons.first().message,
              QStringLiteral("照片文件Kqzp\\3105\\310506075801-1.JPG读取失败，若需要查看，请再次点击本行！"));
    EXPECT_TRUE(workFiles().isEmpty());
}

TEST_F(AttendanceUi, TwoTerminalsPhotographingInOneSecondUploadUnderTheirOwnNames)
{
    FakeRvlStore store;
    // Server and terminals share one fixed time, so both photos get the stamp 310506075800 and
    // only the machine number can keep their names apart.
    store.serverNow = clock.now();
    store.putItem(StaffDatabases::Summary(), QStringLiteral("前厅部"),
                  {{QStringLiteral("0001"), QStringLiteral("<编号>0001</编号>\r\n<姓名>张三</姓名>")}});
    MemoryLoginState login;
    RecordingClockFeedback feedback;
    QWidget caller;
    QLabel image;
    QStringList photos;
    // Each capture refers to its camera. The cameras live on the heap, so a growing vector does
    // not move them, and they are declared before the terminals so that they are destroyed after
    // them.
    std::vector<std::unique_ptr<AutoCam>> cams;
    std::vector<std::unique_ptr<ClockRegistration>> terminals;
    for (const QString& machine : {QStringLiteral("00012345"), QStringLiteral("00067890")}) {
        cams.push_back(std::make_unique<AutoCam>(std::make_unique<FakeCaptureBackend>(1)));
        ASSERT_TRUE(cams.back()->CamConnect(&caller, 1, false));
        auto terminal = std::make_unique<ClockRegistration>(store, clock, feedback);
        terminal->setCapture(TerminalCapture(*cams.back(), &image));
        terminal->setMachineNumber(machine);
        terminal->setLogin(&login);
        // The lookup answers 0 for every day and leaves its second argument as it was.
        terminal->setWorkdayLookup([](const QString&, QString&) { return 0; });
        TerminalFields f;
        f.number = QStringLiteral("0001");
        f.name = QStringLiteral("张三");
        f.department = QStringLiteral("前厅部");
        const RegistrationResult r = terminal->registerEvent(f, 1);
        ASSERT_EQ(r.outcome, RegistrationResult::Outcome::Stored);
        // The photo's column is found by its caption, so the test does not depend on the column
        // order.
        photos.append(r.row.at(ClockRecord::ListHeaders().indexOf(clock_tag::kPhoto)));
        terminals.push_back(std::move(terminal));
    }
    EXPECT_EQ(photos, (QStringList{QStringLiteral("310506075800-00012345.JPG"),
                                   QStringLiteral("310506075800-00067890.JPG")}));
    QStringList uploaded = store.fileNames();
    // Sorted because the order in which the store names its files is not part of what is tested.
    uploaded.sort();
    EXPECT_EQ(uploaded, (QStringList{QStringLiteral("Kqzp\\3105\\310506075800-00012345.JPG"),
                                     QStringLiteral("Kqzp\\3105\\310506075800-00067890.JPG")}));
    EXPECT_FALSE(store.file(uploaded.first())->isEmpty());
    // The captures are gone from the capture folder once uploaded.
    EXPECT_TRUE(QDir(AppPaths::runTempDir()).entryList(QDir::Files).isEmpty());
    EXPECT_FALSE(image.pixmap().isNull());
    EXPECT_TRUE(messages.calls.isEmpty());
}
