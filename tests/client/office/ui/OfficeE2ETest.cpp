// The timed-task window against the in-process server: two stations that
// propose the same key in the same second and both find it free, and a
// reminder while the server is away and after it is back.
#include "client/core/LoginSession.h"
#include "client/devices/ui/MCIPlayer.h"
#include "client/office/rules/TimedTask.h"
#include "client/office/ui/frmTimer.h"
#include "client/widgets/FlexGrid.h"
#include "shared/text/TaggedText.h"
#include "tests/client/frontdesk/ui/FrontdeskServerTest.h"
#include "tests/support/FakeMediaBackend.h"
#include "tests/support/ForwardingProtocolApi.h"
#include "tests/support/GridTestSupport.h"
#include "tests/support/RecordingMessageSink.h"

#include <QComboBox>
#include <QLineEdit>
#include <functional>
#include <memory>

using namespace hostra;
using namespace hostra::office;
using namespace hostra::test;

namespace {

// Drives timed-task windows against a server on the loopback address, with test-set clocks and a
// fake media backend, so that keys, waits and sounds are exact. The fixture owns the player and
// hands out windows, each tied to a protocol object and a clock that the test supplies. One test
// runs a second station's whole click inside the first station's write; the other stops and
// restarts the server between two timer calls. Results are read both from the windows and, through
// the fixture's own client, from the server.
const QDate kToday{2031, 5, 20};

// Runs something just before the first create-only write goes out.
class BeforeFirstReplace final : public ForwardingProtocolApi {
public:
    using ForwardingProtocolApi::ForwardingProtocolApi;
    ReplaceOutcome ReplaceRecord(const QString& d, const QString& i, const QString& k, const QString& v) override
    {
        if (before) {
            // The hook is moved out and cleared before it runs, so a write made from inside it
            // through this same object passes straight on instead of starting it again.
            const std::function<void()> run = std::move(before);
            before = nullptr;
            run();
        }
        return ForwardingProtocolApi::ReplaceRecord(d, i, k, v);
    }
    // A create-only write is a conditional replace.
    CompareWrite ReplaceRecordIf(const QString& d, const QString& i, const QString& k, const QString& v,
                                 const QString& e) override
    {
        // Both overrides share the one hook: whichever kind of write comes first uses it up.
        if (before) {
            const std::function<void()> run = std::move(before);
            before = nullptr;
            run();
        }
        return ForwardingProtocolApi::ReplaceRecordIf(d, i, k, v, e);
    }
    std::function<void()> before;
};

class OfficeE2E : public FrontdeskServerTest {
protected:
    void SetUp() override
    {
        FrontdeskServerTest::SetUp();
        // A fatal assertion in the base only leaves the base's function, so it has to be checked
        // here before going on.
        if (HasFatalFailure())
            return;
        session.userName = QStringLiteral("管理员");
        auto device = std::make_unique<FakeMediaBackend>();
        // The raw pointer is taken before ownership moves into the player; it must not be used
        // once the player is deleted.
        fake = device.get();
        player = new MCIPlayer(std::move(device));
        SetPlayer(player);
    }
    void TearDown() override
    {
        // Unregistered before it is deleted, so no dangling player stays set. After an early
        // return from SetUp the pointer is still null and the delete does nothing.
        SetPlayer(nullptr);
        delete player;
        FrontdeskServerTest::TearDown();
    }
    // A station's window over its procedures and clock; waits move the clock.
    std::unique_ptr<frmTimer> station(ProtocolApi& api, FixedClock& clock)
    {
        auto window = std::make_unique<frmTimer>(api, login, session, clock);
        // The clock is captured by reference, so it must outlive the window: tests declare clocks
        // first.
        window->SetDelay([&clock](int ms) { clock.set(clock.now().addMSecs(ms)); });
        window->SetBeep([this] { ++beeps; });
        return window;
    }
    QString stored(const QString& key, const QString& tag)
    {
        return tavo::GetTagValue(client.api.ReadRecord(TaskDatabase(), kTaskItem, key), tag);
    }

    MemoryLoginState login;
    LoginSession session;
    tavo::ui::RecordingMessageSink sink;
    FakeMediaBackend* fake = nullptr;
    MCIPlayer* player = nullptr;
    int beeps = 0;
};

}  // namespace

TEST_F(OfficeE2E, TwoStationsAddingInTheSameSecondKeepBothTasks)
{
    TestClient other;
    ASSERT_EQ(other.exchange.ConnectServer(QStringLiteral("127.0.0.1"), server.port()), 0);
    ASSERT_EQ(Login(other.exchange, kUser, kPassword), 0);
    FixedClock clockA{QDateTime(kToday, QTime(10, 0, 0))};
    FixedClock clockB{QDateTime(kToday, QTime(10, 0, 0))};
    BeforeFirstReplace apiA(client.api);
    std::unique_ptr<frmTimer> a = station(apiA, clockA);
    std::unique_ptr<frmTimer> b = station(other.api, clockB);
    const auto fill = [](frmTimer& w, const QString& content, const QString& time) {
        w.CmdAdd_Click();
        w.Rwnr()->setEditText(content);
        w.Mbsj()->setText(time);
    };
    fill(*a, QStringLiteral("甲站任务"), QStringLiteral("10:30:00"));
    fill(*b, QStringLiteral("乙站任务"), QStringLiteral("11:30:00"));
    // Without equal keys there would be no collision and the rest would prove nothing.
    ASSERT_EQ(a->Rwdh()->text(), b->Rwdh()->text());
    // A has found the key free; B finds it free too and stores first.
    apiA.before = [&] { b->CmdAdd_Click(); };
    // B's click runs to its end inside A's first write. B uses its own connection, so it does not
    // pass through the hook.
    a->CmdAdd_Click();
    EXPECT_TRUE(sink.calls.isEmpty());

    const QString keyB = b->Rwdh()->text();
    const QString keyA = a->Rwdh()->text();
    EXPECT_EQ(keyB, "310520100000");
    // The key is the clock as yyMMddHHmmss: 2031-05-20 10:00:00 gives 310520100000, and A ends one
    // second later.
    EXPECT_EQ(keyA, "310520100001");
    EXPECT_EQ(stored(keyA, "任务内容"), "甲站任务");
    EXPECT_EQ(stored(keyA, "目标时间"), "10:30:00");
    EXPECT_EQ(stored(keyB, "任务内容"), "乙站任务");
    EXPECT_EQ(stored(keyB, "目标时间"), "11:30:00");

    // Both stations list both after a load, in key order.
    std::unique_ptr<frmTimer> c = station(client.api, clockA);
    EXPECT_EQ(Column(*c->RwxxQd(), kTaskKey), QStringList({keyB, keyA}));
}

TEST_F(OfficeE2E, AReminderWhileTheServerIsAwayKeepsTheListAndComesAgain)
{
    FixedClock clock{QDateTime(kToday, QTime(10, 0, 0))};
    ASSERT_EQ(client.api.CreateDatabase(TaskDatabase()), 0);
    client.api.CreateItem(TaskDatabase(), kTaskItem, QString());
    // Due at 09:00, an hour before the clock's 10:00.
    ASSERT_EQ(client.api.WriteRecord(TaskDatabase(), kTaskItem, "310520090000",
                                     "<任务状态>定时</任务状态><目标日期>2031-05-20</目标日期>"
                                     "<目标时间>09:00:00</目标时间><任务内容>查房</任务内容>"),
              0);
    // Dated tomorrow, so it is listed but must not be the task reminded of.
    ASSERT_EQ(client.api.WriteRecord(TaskDatabase(), kTaskItem, "310520110000",
                                     "<任务状态>定时</任务状态><目标日期>2031-05-21</目标日期><任务内容>明天</任务内容>"),
              0);
    std::unique_ptr<frmTimer> w = station(client.api, clock);
    const QStringList listed = Column(*w->RwxxQd(), kTaskKey);
    ASSERT_EQ(listed, QStringList({"310520090000", "310520110000"}));

    // Kept so that the server comes back where the client already connects.
    const quint16 port = server.port();
    server.stop();
    w->Timer1_Timer();
    EXPECT_TRUE(w->isVisible());
    EXPECT_EQ(w->Rwnr()->currentText(), "查房");
    EXPECT_EQ(Column(*w->RwxxQd(), kTaskKey), listed);
    EXPECT_EQ(w->RwxxQd()->TextMatrix(1, kTaskContent), "查房");
    EXPECT_EQ(fake->fileNames.size(), 1);

    ASSERT_TRUE(server.start(port));
    // Hidden so that being visible again can only come from the second reminder.
    w->hide();
    w->Timer1_Timer();
    EXPECT_TRUE(w->isVisible());
    // The count runs on from the first reminder, so two means one more sound.
    EXPECT_EQ(fake->fileNames.size(), 2);
    EXPECT_EQ(beeps, 0);
    EXPECT_TRUE(sink.calls.isEmpty());
}
