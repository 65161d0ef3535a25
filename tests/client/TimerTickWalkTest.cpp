// A window whose timer talks to the server goes on while the clerk saves in
// another window: while that save waits for the server, the timer ticks but
// sends nothing (no request of it goes inside another's wait), and its work
// goes on once the save is over. The night audit, opened from the menu and
// running, while a room is added in the room list; the surveillance post's
// timed camera likewise.
#include "tests/client/SaveWalk.h"

#include "client/devices/ui/AutoCam.h"
#include "client/devices/ui/PicCap.h"
#include "client/folios/rules/NightAudit.h"
#include "client/folios/ui/YstjFrm.h"
#include "client/frontdesk/rules/RoomRecordService.h"
#include "tests/support/FakeCaptureBackend.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>
#include <QDirIterator>
#include <QLineEdit>
#include <QRadioButton>

using namespace hostra;
using namespace hostra::test;
using namespace hostra::test::walk;

namespace {

// What the other window's timer did while the save waited.
struct InsideTheWait {
    bool reached = false;  // the save's write was held
    int ticks = 0;         // the timer's ticks inside the wait
    qsizetype sent = 0;    // requests that went to the server meanwhile
    int worked = 0;        // the work the timer's window did meanwhile
};

class TimerTickWalk : public DeskWalk {
protected:
    // The room list, opened from the menu, filled with a new room 909.
    QWidget* roomListFilled()
    {
        QWidget* rooms = open(QStringLiteral("RoomSet"));
        EXPECT_NE(rooms, nullptr);
        if (!rooms)
            return nullptr;
        TypeInto(Child<QLineEdit>(rooms, "Fjh"), QStringLiteral("909"));
        TypeInto(Child<QLineEdit>(rooms, "Lch"), QStringLiteral("9"));
        TypeInto(Child<QLineEdit>(rooms, "Cws"), QStringLiteral("2"));
        auto* type = Child<QComboBox>(rooms, "Fjlx");
        if (type->isEditable())
            TypeInto(type, QStringLiteral("标准间"));
        else
            type->setCurrentIndex(0);
        return rooms;
    }

    // The clerk clicks to add the room; the server holds the room's write,
    // and the client waits for it until `timer` has ticked three times more.
    // What the wait saw is returned: `work` counts what the timer's window
    // has done, `inside` looks at it at the end of the wait.
    InsideTheWait saveRoomWhileTicking(QWidget* rooms, QTimer* timer, const std::function<int()>& work,
                                       const std::function<void()>& inside)
    {
        InsideTheWait seen;
        int ticks = 0;
        const QMetaObject::Connection counting = QObject::connect(timer, &QTimer::timeout, [&ticks] { ++ticks; });
        const QPointer<QWidget> list(rooms);
        relay->holdNext(
            [list](const RelayedRequest& r) {
                return HoldingRelay::IsWrite(r) && r.database == RoomDatabase() && list && IsWindowBusy(list);
            },
            [&] {
                seen.reached = true;
                const qsizetype before = relay->requests().size();
                const int ticksBefore = ticks;
                const int workBefore = work();
                // Still inside the client's wait for the held reply.
                WaitUntil([&] { return ticks >= ticksBefore + 3; }, 20000);
                seen.ticks = ticks - ticksBefore;
                seen.sent = relay->requests().size() - before;
                seen.worked = work() - workBefore;
                inside();
            },
            100);
        EXPECT_TRUE(ShowActive(rooms));
        WindowClick(Child<QWidget>(rooms, "CmdAdd"));
        QObject::disconnect(counting);
        return seen;
    }

    QStringList serverPictures() const
    {
        QStringList found;
        QDirIterator it(serverDir, {QStringLiteral("*.jpg"), QStringLiteral("*.JPG")}, QDir::Files,
                        QDirIterator::Subdirectories);
        while (it.hasNext())
            found.append(it.next());
        return found;
    }
};

}  // namespace

// The night audit runs by its timer; a room is added meanwhile. No step of
// the audit runs inside the wait for the room's write, and the audit, not
// lost, runs to its end once the save is over.
TEST_F(TimerTickWalk, TheNightAuditSendsNothingInsideAnotherWindowsSaveAndEndsAfterIt)
{
    SeedStay(*this);
    ASSERT_FALSE(HasFatalFailure());
    QWidget* rooms = roomListFilled();
    ASSERT_NE(rooms, nullptr);
    ASSERT_FALSE(HasFatalFailure());
    messages.calls.clear();

    const QPointer<YstjFrm> audit =
        qobject_cast<YstjFrm*>(MenuWindows().open(QStringLiteral("YstjFrm"), QStringLiteral("YstjFrm"), login->menu()));
    ASSERT_NE(audit, nullptr);
    bool runningInside = false;
    const InsideTheWait seen = saveRoomWhileTicking(
        rooms, audit->Timer1(), [&] { return int(audit->LogLines().size()); },
        [&] { runningInside = audit->Busy() && !audit->Audit().Finished(); });
    ASSERT_TRUE(seen.reached) << "the room's write was not held; told: " << messages.messageTexts().join(",").toStdString();
    // The audit was under way while the save waited: its timer ticked there.
    EXPECT_TRUE(runningInside);
    EXPECT_GE(seen.ticks, 3);
    EXPECT_EQ(seen.sent, 0) << "a request went to the server inside the save's wait";
    EXPECT_EQ(seen.worked, 0) << "a step of the audit ran inside the save's wait";
    EXPECT_TRUE(stored(RoomDatabase(), kRoomItem, QStringLiteral("909")).contains(QStringLiteral("<楼层号>9</楼层号>")));

    // Back at the top, the audit goes on from the step it stood at to its end.
    ASSERT_TRUE(AtTheTop([&] { return !audit || audit->Audit().Finished(); }, 60000));
    ASSERT_NE(audit, nullptr);
    EXPECT_FALSE(audit->Busy());
    EXPECT_TRUE(reader.api.ReadRecord(folios::AuditMarkerDb(), QString(), folios::kAuditMarkerItem)
                    .contains(folios::kAuditDone));
    EXPECT_TRUE(audit->LogLines().join(QString()).contains(QStringLiteral("夜审结束！")));
}

// The surveillance post takes a picture at every tick it stands at zero; a
// room is added meanwhile. No picture is taken or uploaded inside the wait
// for the room's write; the next tick after it takes and stores one.
TEST_F(TimerTickWalk, TheTimedCameraUploadsNothingInsideAnotherWindowsSaveAndTakesItsPictureAfterIt)
{
    auto device = std::make_unique<FakeCaptureBackend>();
    FakeCaptureBackend* camera = device.get();
    static std::unique_ptr<AutoCam> cam;
    cam = std::make_unique<AutoCam>(std::move(device));
    SetCam(cam.get());

    QWidget* rooms = roomListFilled();
    ASSERT_NE(rooms, nullptr);
    ASSERT_FALSE(HasFatalFailure());
    QPointer<PicCap> post = qobject_cast<PicCap*>(open(QStringLiteral("PicCap")));
    ASSERT_NE(post, nullptr);
    // Timed: every tick that finds the count at zero takes a picture; the
    // ticks kept short, the count at zero.
    ASSERT_TRUE(post->Option1->isChecked());
    // Every picture stored, however like the last.
    WindowClick(post->ZipCmd);
    ASSERT_FALSE(post->ZipCmd->isChecked());
    post->Sec->setText(QStringLiteral("0"));
    post->Cnt->setText(QStringLiteral("0"));
    post->Timer1->start(50);
    messages.calls.clear();

    const InsideTheWait seen = saveRoomWhileTicking(
        rooms, post->Timer1, [&] { return int(camera->captures.size() + serverPictures().size()); }, [] {});
    ASSERT_TRUE(seen.reached) << "the room's write was not held; told: " << messages.messageTexts().join(",").toStdString();
    EXPECT_GE(seen.ticks, 3);
    EXPECT_EQ(seen.worked, 0) << "a picture was taken or stored inside the save's wait";
    EXPECT_EQ(seen.sent, 0) << "a request went to the server inside the save's wait";

    // Back at the top, the next tick takes a picture and uploads it.
    const qsizetype captured = camera->captures.size();
    const qsizetype sent = relay->requests().size();
    const auto uploaded = [&] {
        for (qsizetype i = sent; i < relay->requests().size(); ++i)
            if (relay->requests().at(i).word == tavo::protocol::cmd::kUpload)
                return true;
        return false;
    };
    ASSERT_TRUE(AtTheTop([&] { return camera->captures.size() > captured && uploaded(); }, 20000));
    EXPECT_FALSE(serverPictures().isEmpty());
    if (post) {
        post->Timer1->stop();
        post->close();
    }
}
