// Clock events against the in-process server: two terminals registering in
// the same server second, and two terminals opening the same new day.
#include "client/attendance/rules/ClockRecord.h"
#include "shared/protocol/ProtocolWords.h"
#include "shared/text/TaggedText.h"
#include "shared/text/TextUtil.h"
#include "shared/text/TimeStamp.h"
#include "tests/client/attendance/rules/AttendanceTestSupport.h"
#include "tests/client/core/ClientTestSupport.h"
#include "tests/support/ForwardingProtocolApi.h"

#include <QFile>

using namespace hostra;
using namespace hostra::test;
namespace cmd = tavo::protocol::cmd;
using tavo::GetTagValue;

namespace {

const QDateTime kServerNow(QDate(2031, 5, 6), QTime(8, 0, 0));

// One terminal's connection: counts what it sends of interest and lets the
// test run another terminal just before its first 替换记录 (the compare-and-set
// that claims a key).
class TerminalApi final : public ForwardingProtocolApi {
public:
    using ForwardingProtocolApi::ForwardingProtocolApi;
    std::function<void()> beforeFirstReplace;
    int creations = 0;
    int replaces = 0;
    // The first 创建数据库 answered with an error without reaching the server.
    bool refuseFirstCreation = false;
    // The first 替换记录 served, its reply lost.
    bool loseFirstReplaceReply = false;

    int CreateDatabase(const QString& d) override
    {
        if (++creations == 1 && refuseFirstCreation)
            return 1;
        return ForwardingProtocolApi::CreateDatabase(d);
    }
    CompareWrite ReplaceRecordIf(const QString& d, const QString& i, const QString& k, const QString& v,
                                 const QString& e) override
    {
        if (++replaces == 1 && beforeFirstReplace)
            beforeFirstReplace();
        const CompareWrite outcome = ForwardingProtocolApi::ReplaceRecordIf(d, i, k, v, e);
        if (replaces == 1 && loseFirstReplaceReply)
            return {};
        return outcome;
    }
};

class ClockRegistrationE2E : public ::testing::Test {
protected:
    void SetUp() override
    {
        tavo::SetTimeStampSource([] { return kServerNow; });
        SetParaTexts(&texts);
        SetClock(&clock);
        ASSERT_TRUE(server.start());
        for (TestClient* c : {&first, &second}) {
            ASSERT_EQ(c->exchange.ConnectServer(QStringLiteral("127.0.0.1"), server.port()), 0);
            ASSERT_EQ(Login(c->exchange, kUser, kPassword), 0);
        }
        ProtocolApi& api = first.api;
        ASSERT_EQ(api.CreateDatabase(StaffDatabases::Summary()), 0);
        ASSERT_EQ(api.CreateItem(StaffDatabases::Summary(), kFrontDesk, QString()), 0);
        for (const auto& [number, name] : {std::pair{u"0001", u"张三"}, std::pair{u"0002", u"李四"}}) {
            const QString n = QString::fromUtf16(number);
            ASSERT_EQ(api.WriteRecord(StaffDatabases::Summary(), kFrontDesk, n, Employee(n, QString::fromUtf16(name))), 0);
        }
    }
    void TearDown() override
    {
        SetClock(nullptr);
        SetParaTexts(nullptr);
        tavo::SetTimeStampSource({});
    }

    TerminalFields employee(const QString& number, const QString& name) const
    {
        TerminalFields f;
        f.number = number;
        f.name = name;
        f.department = kFrontDesk;
        f.mode = QStringLiteral("键盘操作");
        return f;
    }
    // A terminal's seams: its log and a calendar without special days.
    static void bind(ClockRegistration& terminal, MemoryLoginState& log)
    {
        terminal.setLogin(&log);
        terminal.setWorkdayLookup([](const QString&, QString&) { return 0; });
    }
    // A registers 0001 张三; B registers 0002 李四 completely after A has
    // looked ahead and before A claims. A's result first.
    std::pair<RegistrationResult, RegistrationResult> race(TerminalApi& apiA, ClockRegistration& a,
                                                           ClockRegistration& b)
    {
        RegistrationResult second;
        apiA.beforeFirstReplace = [&] {
            TerminalFields fb = employee(QStringLiteral("0002"), QStringLiteral("李四"));
            second = b.registerEvent(fb, 1);
        };
        TerminalFields fa = employee(QStringLiteral("0001"), QStringLiteral("张三"));
        const RegistrationResult first = a.registerEvent(fa, 1);
        apiA.beforeFirstReplace = {};
        return {first, second};
    }
    QString stored(const QString& key)
    {
        return tavo::TrimBlanks(first.api.ReadRecord(QStringLiteral("Kqxx\\3105\\310506.rvl"), kClockItem, key));
    }

    ParameterTextMap texts;
    FixedClock clock{kServerNow.addSecs(-3)};
    MemoryLoginState login;
    RecordingClockFeedback feedbackA, feedbackB;
    TestServer server;
    TestClient first;
    TestClient second;
};

}  // namespace

TEST_F(ClockRegistrationE2E, TwoTerminalsInTheSameSecondStoreBothEventsOneSecondApart)
{
    const QString db = QStringLiteral("Kqxx\\3105\\310506.rvl");
    const QString planted = QStringLiteral("<编号>0900</编号>\r\n<实到时间>08:00:00</实到时间>");
    ASSERT_EQ(first.api.CreateDatabase(db), 0);
    ASSERT_EQ(first.api.WriteRecord(db, kClockItem, QStringLiteral("310506080000"), planted), 0);

    TerminalApi apiA(first.api);
    TerminalApi apiB(second.api);
    ClockRegistration terminalA(apiA, clock, feedbackA);
    ClockRegistration terminalB(apiB, clock, feedbackB);
    for (ClockRegistration* t : {&terminalA, &terminalB})
        bind(*t, login);
    const auto [a, b] = race(apiA, terminalA, terminalB);

    ASSERT_EQ(b.outcome, RegistrationResult::Outcome::Stored);
    ASSERT_EQ(a.outcome, RegistrationResult::Outcome::Stored);
    EXPECT_EQ(b.key, QStringLiteral("310506080001"));
    EXPECT_EQ(a.key, QStringLiteral("310506080002"));
    // A's compare found B's event under the key it had seen free: nothing
    // was written over, and A claimed the next second.
    EXPECT_EQ(apiA.replaces, 2);
    EXPECT_EQ(GetTagValue(stored(b.key), QStringLiteral("编号")), QStringLiteral("0002"));
    EXPECT_EQ(GetTagValue(stored(a.key), QStringLiteral("编号")), QStringLiteral("0001"));
    for (const QString& key : {a.key, b.key})
        EXPECT_EQ(GetTagValue(stored(key), QStringLiteral("实到时间")), QStringLiteral("08:00:00"));
    EXPECT_EQ(stored(QStringLiteral("310506080000")), planted);
    EXPECT_EQ(feedbackA.calls, QStringList{QStringLiteral("sound:Wave\\成功.wav")});
    EXPECT_EQ(feedbackB.calls, QStringList{QStringLiteral("sound:Wave\\成功.wav")});
}

TEST_F(ClockRegistrationE2E, TwoNamersOnANewDayEachAskOnceAndTheDayHoldsBothItemsAndEvents)
{
    TerminalApi apiA(first.api);
    TerminalApi apiB(second.api);
    ClockRegistration terminalA(apiA, clock, feedbackA);
    ClockRegistration terminalB(apiB, clock, feedbackB);
    for (ClockRegistration* t : {&terminalA, &terminalB})
        bind(*t, login);
    QStringList keys;
    for (int round = 0; round < 2; ++round) {
        TerminalFields fa = employee(QStringLiteral("0001"), QStringLiteral("张三"));
        keys.append(terminalA.registerEvent(fa, round + 1).key);
        TerminalFields fb = employee(QStringLiteral("0002"), QStringLiteral("李四"));
        keys.append(terminalB.registerEvent(fb, round + 1).key);
    }
    EXPECT_EQ(apiA.creations, 1);
    EXPECT_EQ(apiB.creations, 1);
    EXPECT_EQ(keys, (QStringList{QStringLiteral("310506080000"), QStringLiteral("310506080001"),
                                 QStringLiteral("310506080002"), QStringLiteral("310506080003")}));
    const QString db = QStringLiteral("Kqxx\\3105\\310506.rvl");
    EXPECT_EQ(first.api.GetItemName(db, 1), QStringLiteral("库说明"));
    EXPECT_EQ(first.api.GetItemName(db, 2), kClockItem);
    EXPECT_EQ(first.api.GetItemName(db, 3), kAbsenceItem);
    EXPECT_EQ(first.api.GetItemName(db, 4), QString());
    for (const QString& key : keys)
        EXPECT_FALSE(stored(key).isEmpty()) << key.toStdString();
    EXPECT_TRUE(QFile::exists(server.path(QStringLiteral("Kqxx/3105/310506.rvl"))));
}

// The terminal's first 创建数据库 of the day answered with an error: the day
// is not taken for created, so the swipes that follow are stored all the same.
TEST_F(ClockRegistrationE2E, AFailedFirstCreationOfTheDayLosesNoSwipe)
{
    TerminalApi api(first.api);
    api.refuseFirstCreation = true;
    ClockRegistration terminal(api, clock, feedbackA);
    bind(terminal, login);
    QStringList keys;
    for (int swipe = 0; swipe < 3; ++swipe) {
        TerminalFields f = employee(QStringLiteral("0001"), QStringLiteral("张三"));
        const RegistrationResult r = terminal.registerEvent(f, swipe + 1);
        EXPECT_EQ(r.outcome, RegistrationResult::Outcome::Stored) << swipe;
        EXPECT_EQ(r.row.last(), r.key);
        keys.append(r.key);
    }
    EXPECT_EQ(keys, (QStringList{QStringLiteral("310506080000"), QStringLiteral("310506080001"),
                                 QStringLiteral("310506080002")}));
    for (const QString& key : keys)
        EXPECT_EQ(GetTagValue(stored(key), QStringLiteral("编号")), QStringLiteral("0001")) << key.toStdString();
    // Refused once, created by the first swipe's second try, then known.
    EXPECT_EQ(api.creations, 2);
    const QString db = QStringLiteral("Kqxx\\3105\\310506.rvl");
    EXPECT_EQ(first.api.GetItemName(db, 3), kAbsenceItem);
    EXPECT_EQ(feedbackA.calls, QStringList(3, QStringLiteral("sound:Wave\\成功.wav")));
}

// Another terminal stores its event under the key this terminal found free,
// just before this terminal's compare-and-set, whose reply is lost: the
// compare was refused where the record is kept, so the other event stands,
// the record read again tells it from this terminal's own, and this event
// goes one second on. Both swipes are kept and both terminals said so.
TEST_F(ClockRegistrationE2E, AnotherTerminalsEventJustBeforeALostReplyIsKept)
{
    TerminalApi apiA(first.api);
    TerminalApi apiB(second.api);
    apiA.loseFirstReplaceReply = true;
    ClockRegistration terminalA(apiA, clock, feedbackA);
    ClockRegistration terminalB(apiB, clock, feedbackB);
    MemoryLoginState loginB;
    bind(terminalA, login);
    bind(terminalB, loginB);
    const auto [a, b] = race(apiA, terminalA, terminalB);

    ASSERT_EQ(a.outcome, RegistrationResult::Outcome::Stored);
    ASSERT_EQ(b.outcome, RegistrationResult::Outcome::Stored);
    EXPECT_EQ(b.key, QStringLiteral("310506080000"));
    EXPECT_EQ(a.key, QStringLiteral("310506080001"));
    EXPECT_EQ(GetTagValue(stored(b.key), QStringLiteral("编号")), QStringLiteral("0002"));
    EXPECT_EQ(GetTagValue(stored(a.key), QStringLiteral("编号")), QStringLiteral("0001"));
    EXPECT_EQ(feedbackA.calls, QStringList{QStringLiteral("sound:Wave\\成功.wav")});
    EXPECT_EQ(feedbackB.calls, QStringList{QStringLiteral("sound:Wave\\成功.wav")});
    // Nothing could be displaced: nothing to note.
    EXPECT_TRUE(login.log().isEmpty());
    EXPECT_TRUE(loginB.log().isEmpty());
}

// A plain lost reply, no other terminal: the record read again holds this
// terminal's own event, stored once.
TEST_F(ClockRegistrationE2E, ALostReplyAloneStoresTheEventOnce)
{
    TerminalApi api(first.api);
    api.loseFirstReplaceReply = true;
    ClockRegistration terminal(api, clock, feedbackA);
    bind(terminal, login);
    TerminalFields f = employee(QStringLiteral("0001"), QStringLiteral("张三"));
    const RegistrationResult r = terminal.registerEvent(f, 1);
    ASSERT_EQ(r.outcome, RegistrationResult::Outcome::Stored);
    EXPECT_EQ(r.key, QStringLiteral("310506080000"));
    EXPECT_EQ(GetTagValue(stored(r.key), QStringLiteral("编号")), QStringLiteral("0001"));
    EXPECT_TRUE(tavo::TrimBlanks(first.api.ReadRecord(QStringLiteral("Kqxx\\3105\\310506.rvl"), kClockItem,
                                                      QStringLiteral("310506080001")))
                    .contains(QStringLiteral("ERROR")));
    EXPECT_EQ(api.replaces, 1);
    EXPECT_TRUE(login.log().isEmpty());
    EXPECT_EQ(feedbackA.calls, QStringList{QStringLiteral("sound:Wave\\成功.wav")});
}
