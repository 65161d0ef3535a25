// The media player over the recording device, and once over Qt Multimedia
// with the shipped alarm sound.
#include "client/core/AppPaths.h"
#include "client/core/EventPump.h"
#include "client/devices/ui/MCIPlayer.h"
#include "client/devices/ui/QtMediaBackend.h"
#include "tests/support/FakeMediaBackend.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPointer>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace hostra;

namespace {

// Drives the player through its name field. A new text in Mfile stops and closes the device, picks
// the device type from the file ending, shows it in Mfmt, and opens and plays the file if it is
// found. Completion, a device error or a failing command empties the field, and that change again
// stops and closes. The fixture's tests read the resulting command lists from a fake device; the
// last test runs the same path over Qt Multimedia.
const QStringList kStopClose{kMediaStop, kMediaClose};
// Stop and close lead even when nothing was open, so a new name never has to know what played
// before.
const QStringList kPlayCommands{kMediaStop, kMediaClose, kMediaOpen, kMediaPlay};

class MCIPlayerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(root.isValid());
        AppPaths::setRootForTests(root.path());
        // The endings are in mixed case because the choice of device must ignore it; talk.wma
        // exists but has no device type.
        for (const char* name : {"clip.AVI", "tune.Mid", "talk.wma", "a.wav", "b.WAV"})
            touch(QString::fromUtf8(name));
        auto device = std::make_unique<FakeMediaBackend>();
        fake = device.get();
        player = new MCIPlayer(std::move(device));
    }
    void TearDown() override
    {
        // Null if the window has already deleted itself, as with AutoExit, and deleting null does
        // nothing.
        delete player.data();
        AppPaths::setRootForTests(QString());
    }
    static void touch(const QString& name)
    {
        const QString path = QDir(AppPaths::workDir()).filePath(name);
        // Names such as "wave/x.wav" need their folder first, since opening a QFile does not
        // create it.
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // Enough for the fake, with which the file only has to exist.
        f.write("RIFF");
    }
    static QString local(const QString& name) { return QDir(AppPaths::workDir()).filePath(name); }

    QTemporaryDir root;
    FakeMediaBackend* fake = nullptr;
    QPointer<MCIPlayer> player;
};

}  // namespace

TEST_F(MCIPlayerTest, TheEndingChoosesTheDeviceAndOnlyKnownDevicesPlay)
{
    struct Case {
        const char* name;
        QString type;
    };
    const Case cases[] = {{"clip.AVI", QStringLiteral("AVIVideo")},
                          {"tune.Mid", QStringLiteral("Sequencer")},
                          {"a.wav", QStringLiteral("WaveAudio")},
                          {"talk.wma", QString()}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        player->Mfile->clear();
        // Clearing the name causes commands of its own; they are taken away here so that only
        // those of the new name are compared.
        fake->takeCommands();
        player->Mfile->setText(QString::fromUtf8(c.name));
        EXPECT_EQ(player->Mfmt->currentText(), c.type);
        if (c.type.isEmpty()) {
            EXPECT_EQ(fake->takeCommands(), kStopClose);
            EXPECT_FALSE(fake->playing);
        } else {
            EXPECT_EQ(fake->takeCommands(), kPlayCommands);
            EXPECT_EQ(fake->openDeviceType, c.type);
            EXPECT_EQ(fake->openFileName, local(QString::fromUtf8(c.name)));
            EXPECT_TRUE(fake->playing);
        }
    }
}

TEST_F(MCIPlayerTest, AMissingFilePlaysNothingAndEachNewNameStopsAndClosesFirst)
{
    // The ending is a known one, so it is the missing file alone that prevents open and play.
    player->Mfile->setText(QStringLiteral("gone.wav"));
    EXPECT_EQ(fake->takeCommands(), kStopClose);
    EXPECT_TRUE(fake->openDeviceType.isEmpty());

    player->Mfile->setText(QStringLiteral("a.wav"));
    player->Mfile->setText(QStringLiteral("b.WAV"));
    // Two full sequences: the stop and close that begin the second one end a.wav before b.WAV is
    // opened.
    EXPECT_EQ(fake->takeCommands(), kPlayCommands + kPlayCommands);
    EXPECT_EQ(fake->openFileName, local(QStringLiteral("b.WAV")));
    // Emptying the name stops and closes.
    player->Mfile->clear();
    EXPECT_EQ(fake->takeCommands(), kStopClose);
    EXPECT_FALSE(fake->playing);
    EXPECT_TRUE(player->Mfmt->currentText().isEmpty());
}

TEST_F(MCIPlayerTest, CompletionClearsTheNameSoTheSameNamePlaysAgain)
{
    player->Mfile->setText(QStringLiteral("a.wav"));
    fake->takeCommands();
    fake->fireCompletion();
    EXPECT_TRUE(player->Mfile->text().isEmpty());
    EXPECT_TRUE(player->Mfmt->currentText().isEmpty());
    // These commands come from the emptied field: its change is handled like any new name, only
    // with nothing to open.
    EXPECT_EQ(fake->takeCommands(), kStopClose);
    player->Mfile->setText(QStringLiteral("a.wav"));
    EXPECT_EQ(fake->takeCommands(), kPlayCommands);
    EXPECT_TRUE(fake->playing);
}

TEST_F(MCIPlayerTest, WithAutoExitCompletionUnloadsTheWindow)
{
    player->AutoExit->setChecked(true);
    player->Mfile->setText(QStringLiteral("a.wav"));
    fake->fireCompletion();
    // The window is deleted through a deferred delete event. No event loop is running here to
    // deliver it, so it is sent by hand.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(player.isNull());
}

TEST_F(MCIPlayerTest, ADeviceErrorClearsTheName)
{
    player->Mfile->setText(QStringLiteral("a.wav"));
    fake->takeCommands();
    fake->fireError();
    EXPECT_TRUE(player->Mfile->text().isEmpty());
    EXPECT_EQ(fake->takeCommands(), kStopClose);

    // A command that fails clears the name too, and nothing plays.
    fake->failingCommands = {kMediaOpen};
    // The open fails while the text is still being set, so the field is already empty when setText
    // returns.
    player->Mfile->setText(QStringLiteral("a.wav"));
    EXPECT_TRUE(player->Mfile->text().isEmpty());
    EXPECT_FALSE(fake->takeCommands().contains(kMediaPlay));
    EXPECT_FALSE(fake->playing);
}

TEST_F(MCIPlayerTest, RelativeNamesAreFoundInTheWorkFolderThenAmongTheShippedSounds)
{
    // Only one of the two is in the work folder; the other is shipped.
    touch(QStringLiteral("wave/闹铃.wav"));
    // The backslash has to become a slash before the file can be found on Linux.
    player->Mfile->setText(QStringLiteral("wave\\闹铃.wav"));
    EXPECT_EQ(fake->openFileName, local(QStringLiteral("wave/闹铃.wav")));
    player->Mfile->setText(QStringLiteral("wave\\狗叫.wav"));
    // Nothing of this name is in the work folder, so the search goes on to the program's
    // resources, whose paths begin with ":/".
    EXPECT_EQ(fake->openFileName, QStringLiteral(":/wave/狗叫.wav"));
    EXPECT_EQ(fake->openDeviceType, QStringLiteral("WaveAudio"));
    // Absolute names stand as they are.
    player->Mfile->setText(local(QStringLiteral("b.WAV")));
    EXPECT_EQ(fake->openFileName, local(QStringLiteral("b.WAV")));
    // An empty result means found in neither place.
    EXPECT_TRUE(MCIPlayer::FindMediaFile(QStringLiteral("wave\\无此文件.wav")).isEmpty());
}

TEST(MCIPlayerQt, TheShippedSoundEndsOrFailsAndTheNameEndsEmpty)
{
    QTemporaryDir root;
    AppPaths::setRootForTests(root.path());
    auto device = std::make_unique<QtMediaBackend>();
    // Kept for the signal connections only; the player owns the device after the move.
    QtMediaBackend* backend = device.get();
    MCIPlayer player(std::move(device));
    int completions = 0;
    int failures = 0;
    QObject::connect(backend, &MediaBackend::completed, [&] { ++completions; });
    QObject::connect(backend, &MediaBackend::failed, [&] { ++failures; });
    // The shipped sound is a wave file among the program's resources.
    ASSERT_EQ(MCIPlayer::FindMediaFile(QStringLiteral("wave\\闹铃.wav")), QStringLiteral(":/wave/闹铃.wav"));
    QFile shipped(QStringLiteral(":/wave/闹铃.wav"));
    ASSERT_TRUE(shipped.open(QIODevice::ReadOnly));
    const QByteArray header = shipped.read(12);
    EXPECT_TRUE(header.startsWith("RIFF") && header.endsWith("WAVE"));
    player.Mfile->setText(QStringLiteral("wave\\闹铃.wav"));
    // No audio device on a build machine: the end of the sound, or an error
    // (reported later by the device, or at once by the command).
    EXPECT_TRUE(WaitUntil([&] { return player.Mfile->text().isEmpty(); }, 15000));
    // The end and an error must not both be reported for one sound. Zero is allowed too, as a
    // command that fails at once clears the name without either signal.
    EXPECT_LE(completions + failures, 1);
    EXPECT_TRUE(player.Mfmt->currentText().isEmpty());

    // No MIDI synthesizer: the error path.
    QFile midi(QDir(AppPaths::workDir()).filePath(QStringLiteral("tune.mid")));
    ASSERT_TRUE(midi.open(QIODevice::WriteOnly));
    // Only the tag that opens a MIDI file, with no music after it.
    midi.write("MThd");
    midi.close();
    player.Mfile->setText(QStringLiteral("tune.mid"));
    // Checked without waiting, unlike the wave file above: this failure has to arrive while the
    // name is being set.
    EXPECT_TRUE(player.Mfile->text().isEmpty());
    AppPaths::setRootForTests(QString());
}
