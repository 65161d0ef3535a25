// The pricing cycle against the in-process server: calls written by the
// collector stand-in are priced twenty a tick, bad ones are reported once and
// left as stored, an earlier day is left only once its file is quiet, and the
// priced list is fitted once a pass is through; and the stand-in as the
// program callfeed.
#include "tests/client/core/ClientTestSupport.h"

#include "client/common/ui/WaitFrm.h"
#include "client/core/ClockService.h"
#include "client/core/LoginState.h"
#include "client/core/ParameterSet.h"
#include "client/telephony/rules/AccntConfig.h"
#include "client/telephony/rules/CallPricing.h"
#include "client/telephony/rules/CollectorFeed.h"
#include "client/telephony/ui/Accntfrm.h"
#include "client/widgets/FlexGrid.h"
#include "shared/text/Money.h"
#include "shared/text/TaggedText.h"
#include "shared/text/WireCodec.h"
#include "tests/client/telephony/rules/CallTestData.h"
#include "tests/client/telephony/ui/TelephonyTestSupport.h"
#include "tests/support/CountingMeasurer.h"
#include "tests/support/GridTestSupport.h"
#include "tests/support/RecordingBeeper.h"
#include "tests/support/RecordingMessageSink.h"

#include <QCheckBox>
#include <QDateEdit>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTabWidget>
#include <QTimer>
#include <memory>

using namespace hostra;
using namespace hostra::test;
using tavo::ui::RecordingMessageSink;

namespace {

const QString kStation = QStringLiteral("Bill\\STATION.RVL");
const QString kFeeDb = QStringLiteral("Bill\\FEE.RVL");

// The grid's rows as the whole text of an item, in row order.
QString ItemText(const QList<QStringList>& rows)
{
    // Each record is written as its opening tag, a line break, its value, its closing tag and
    // another line break. SetUp hands the result to WriteRecord with the item's name as key, so a
    // whole item is stored in one call.
    QString text;
    for (const auto& [key, value] : GridRecords(rows))
        text += tavo::OpenTag(key) + QStringLiteral("\r\n") + value + tavo::CloseTag(key) + QStringLiteral("\r\n");
    return text;
}

// The fields vary with i at different rates, so extension, number, start and length combine
// differently from call to call. Call 0 is 8002 to 88881234 at 08:00:00 for 31 seconds, call 1 is
// 8001 to 01062345678 at 08:01:37 for 48, and call 29 starts at 08:46:53 and lasts 524. Every
// third call, from 0 on, goes to the short number. The start time would wrap past midnight from
// call 594 on.
QList<CollectorCall> Calls(int count, const QDate& day)
{
    QList<CollectorCall> calls;
    for (int i = 0; i < count; ++i)
        calls << CollectorCall{{"分机号", i % 2 ? "8001" : "8002"},
                               {"被叫号码", i % 3 ? "01062345678" : "88881234"},
                               {"话始日期", day.toString("yyyy-MM-dd")},
                               {"话始时间", QTime(8, 0).addSecs(97 * i).toString("HH:mm:ss")},
                               {"通话时长", QString::number(31 + 17 * i)}};
    return calls;
}

// Each test gets its own server, logged-in client, clock and sinks, and the window under test
// comes last, built by open() when the test is ready for it. Calls reach the server through
// feed(), the window prices them on a tick, and stored() reads the outcome back from the server
// rather than from the window.
class PricingE2ETest : public ::testing::Test {
protected:
    // The order matters: the server must run before its port is known, the connection must stand
    // before the login, and the items are written through the logged-in client. The station and
    // fee items have to exist before open(), since pricing needs the extensions and the rates.
    void SetUp() override
    {
        SetParaTexts(&paras);
        SetCurrentLogin(&login);
        ASSERT_TRUE(server.start());
        ASSERT_EQ(client.exchange.ConnectServer(QStringLiteral("127.0.0.1"), server.port()), 0);
        ASSERT_EQ(Login(client.exchange, kUser, kPassword), 0);
        SetProtocol(&client.api);
        const auto item = [this](const QString& db, const QString& name, const QList<QStringList>& rows) {
            client.api.CreateDatabase(db);
            client.api.CreateItem(db, name, QString());
            ASSERT_EQ(client.api.WriteRecord(db, QString(), name, ItemText(rows)), 0);
        };
        item(kStation, QStringLiteral("分机信息"), SampleUserList());
        item(kFeeDb, QStringLiteral("系统参数"), SampleFeePara());
        item(kFeeDb, QStringLiteral("费率定义"), SampleFeeList());
        // Tests compare the complete History(), so a message left by an earlier test would make
        // them fail.
        delete &WaitFrm::Instance();  // a fresh message history
    }
    // The window goes first, while the client, clock and configuration it was built with still
    // exist. The global pointers are then cleared because their targets are members of this
    // fixture and die with it.
    void TearDown() override
    {
        window.reset();
        SetProtocol(nullptr);
        SetCurrentLogin(nullptr);
        SetParaTexts(nullptr);
    }
    // With the timer stopped, a pass runs only when a test calls Timer1_Timer(), which makes the
    // row and beep counts after each tick exact. Tests may still move the clock after this call,
    // and the window follows it.
    void open()
    {
        window = std::make_unique<Accntfrm>(client.api, clock, config);
        window->Timer1()->stop();  // the test ticks by hand
        window->SetBeeper(&beeper);
    }
    // Stores the calls in the database of the given day and returns their record keys, which the
    // tests use later to read each call back. A call that could not be written fails the test
    // here, before any pricing is judged.
    QStringList feed(const QList<CollectorCall>& calls, const QDate& day)
    {
        const FeedResult result = FeedCalls(client.api, login, CallDayDatabase("Bill\\", day), calls);
        EXPECT_EQ(result.failed, 0);
        return result.keys;
    }
    QString stored(const QDate& day, const QString& key)
    {
        return client.api.ReadRecord(CallDayDatabase("Bill\\", day), kCallItem, key);
    }
    // The time of the file's last write as HH:mm:ss, without a date and in whole seconds. Callers
    // therefore have to join it with a day themselves.
    QString fileTime(const QDate& day) { return client.api.CheckDatabase(CallDayDatabase("Bill\\", day), 5); }

    TelephonyFolders folders;
    ParameterTextMap paras;
    TestServer server;
    TestClient client;
    // The time stands still from construction until a test sets it, so a run that crosses midnight
    // keeps the same today().
    FixedClock clock{QDateTime::currentDateTime()};
    AccntConfig config;
    MemoryLoginState login;
    RecordingMessageSink sink;
    RecordingBeeper beeper;
    std::unique_ptr<Accntfrm> window;
};

TEST_F(PricingE2ETest, ThirtyCallsArePricedTwentyAndThenTen)
{
    const QDate today = clock.today();
    const QStringList keys = feed(Calls(30, today), today);
    ASSERT_EQ(keys.size(), 30);
    open();
    window->Timer1_Timer();
    // Row counts include the heading row: 20 priced calls give 21 rows, and all 30 give 31.
    EXPECT_EQ(window->LjjfQd()->Rows(), 21);
    EXPECT_EQ(beeper.beeps, 20);
    EXPECT_EQ(window->BillDateTag(), "");  // more may wait
    window->Timer1_Timer();
    EXPECT_EQ(window->LjjfQd()->Rows(), 31);
    EXPECT_EQ(beeper.beeps, 30);
    // The second tick finds only ten calls, fewer than its twenty, so the pass is through and the
    // tag now holds an eight-character text where it was empty before.
    EXPECT_EQ(window->BillDateTag().size(), 8);

    for (const QString& key : keys) {
        const QString record = stored(today, key);
        EXPECT_EQ(Tag(record, "标志"), "计费处理") << key.toStdString();
        // The total must equal the sum of the seven fee parts as stored, compared as text, so the
        // two-decimal form is checked as well as the amount.
        QList<tavo::Money> parts;
        for (const char* tag : {"通话费", "手续费", "浮动费", "过线费", "附加费", "建设费", "地方费"})
            parts << tavo::Money::Read(Tag(record, tag));
        EXPECT_EQ(Tag(record, "总话费"), tavo::Money::Sum(parts)->toString()) << key.toStdString();
        // Without this, a call with every part and the total at 0.00 would pass the sum check.
        EXPECT_NE(Tag(record, "总话费"), "0.00");
    }
    EXPECT_TRUE(sink.calls.isEmpty());
    EXPECT_EQ(window->MousePointer(), 0);
}

TEST_F(PricingE2ETest, BadCallsAmongTheFirstHoldUpNoneOfTheOthers)
{
    const QDate today = clock.today();
    const QString date = today.toString("yyyy-MM-dd");
    // The server lists the newest records first: the bad ones come first.
    const QStringList good = feed(Calls(30, today), today);
    // Each of these calls has exactly one unreadable field: a semicolon in the number, an hour of
    // 25, a duration in words. Fed after the thirty good ones, they become records 31 to 33, and
    // each must be reported for its own field.
    const QStringList bad = feed({{{"分机号", "8001"}, {"被叫号码", "0106;2345"}, {"话始日期", date},
                                   {"话始时间", "10:00:00"}, {"通话时长", "60"}},
                                  {{"分机号", "8001"}, {"被叫号码", "88881234"}, {"话始日期", date},
                                   {"话始时间", "25:00:00"}, {"通话时长", "60"}},
                                  {{"分机号", "8001"}, {"被叫号码", "88881234"}, {"话始日期", date},
                                   {"话始时间", "10:00:00"}, {"通话时长", "一分钟"}}},
                                 today);
    // Confirms that the newest record is at position 1. If the bad calls came last instead, the
    // test would no longer show that they hold nothing up.
    ASSERT_EQ(client.api.GetRecordName(CallDayDatabase("Bill\\", today), kCallItem, 1), bad.last());
    QStringList before;
    for (const QString& key : bad)
        before << stored(today, key);
    open();
    // There are 33 records and two ticks have room for forty, so every good call must be priced by
    // then, whether or not a bad one counts towards the twenty.
    window->Timer1_Timer();
    window->Timer1_Timer();
    for (const QString& key : good)
        EXPECT_EQ(Tag(stored(today, key), "标志"), "计费处理") << key.toStdString();
    window->Timer1_Timer();  // the bad ones are not tried again
    for (int i = 0; i < bad.size(); ++i)
        EXPECT_EQ(stored(today, bad[i]), before[i]);
    // Exactly three messages after three ticks shows that each bad call was reported once. Record
    // 33 leads because the server lists the newest first.
    EXPECT_EQ(WaitFrm::Instance().History(), QStringList({"电话计费:话单33无法计费：通话时长不可识别",
                                                          "电话计费:话单32无法计费：话始时间不可识别",
                                                          "电话计费:话单31无法计费：被叫号码不可识别"}));
    EXPECT_EQ(window->UnpriceableCount(), 3);
}

TEST_F(PricingE2ETest, AnEarlierDayIsLeftOnlyOnceItsFileIsQuiet)
{
    const QDate today = clock.today();
    const QDate yesterday = today.addDays(-1);
    feed(Calls(3, yesterday), yesterday);
    open();
    window->BillDate()->setDate(yesterday);
    const QString written = fileTime(yesterday);
    ASSERT_EQ(written.size(), 8);
    // One minute after the last write the file does not yet count as quiet, so the tick prices the
    // three calls but stays on yesterday.
    clock.set(QDateTime(today, QTime::fromString(written, "HH:mm:ss").addSecs(60)));
    window->Timer1_Timer();
    EXPECT_EQ(window->BillDate()->date(), yesterday);
    EXPECT_EQ(window->LjjfQd()->Rows(), 4);

    // The collector stores a late call into yesterday meanwhile, a second later
    // at least (the file time counts whole seconds).
    Pause(1100);
    // This call arrives after a finished pass. The next tick must notice the changed file and
    // price it, though nothing was left to do before.
    const QStringList late = feed(Calls(1, yesterday), yesterday);
    window->Timer1_Timer();
    EXPECT_EQ(window->BillDate()->date(), yesterday);
    EXPECT_EQ(Tag(stored(yesterday, late.first()), "标志"), "计费处理");

    const QTime lastWrite = QTime::fromString(fileTime(yesterday), "HH:mm:ss");
    // The ten minutes run from the late call's write, not from the first three, and the limit
    // itself counts as quiet. With a last write at 14:00:00 the window stays at 14:09:59 and moves
    // on at 14:10:00.
    clock.set(QDateTime(today, lastWrite.addSecs(9 * 60 + 59)));
    window->Timer1_Timer();
    EXPECT_EQ(window->BillDate()->date(), yesterday);
    clock.set(QDateTime(today, lastWrite.addSecs(10 * 60)));
    window->Timer1_Timer();
    EXPECT_EQ(window->BillDate()->date(), today);
    // Today is not left however long it stays quiet, as there is no later day to go to.
    clock.set(QDateTime(today, lastWrite.addSecs(30 * 60)));
    window->Timer1_Timer();
    window->Timer1_Timer();
    EXPECT_EQ(window->BillDate()->date(), today);
    // The heading, three first calls and the late one: rows priced for yesterday stay listed after
    // the date has moved on.
    EXPECT_EQ(window->LjjfQd()->Rows(), 5);
}

}  // namespace

namespace {

// The collector stand-in finds the server where the client's Hotel.Cfg says;
// --host and --port given on the command line win over the file.
TEST_F(PricingE2ETest, CallfeedReachesTheServerTheClientsConfigurationNames)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    // The file is closed when the lambda returns, so its contents are on disk before the program
    // is started with its path.
    const auto config = [&folder](const QString& name, int port) {
        const QString path = folder.filePath(name);
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(tavo::EncodeWireText(QStringLiteral("<IP地址>127.0.0.1</IP地址>\r\n<端口地址>%1</端口地址>\r\n").arg(port)));
        return path;
    };
    // Any port other than the server's.
    const int wrongPort = server.port() == 65535 ? 1 : server.port() + 1;
    // Each case writes to a day of its own, so a record left by one case cannot satisfy the next.
    // The second case also creates Other.Cfg, which the third reads again without --port. The exit
    // code is 1 when the server is not reached and 2 when the configuration file is missing.
    const struct {
        const char* name;
        QStringList arguments;
        int exitCode;
        const char* day;
    } cases[] = {
        {"the file's port", {"--config", config("Hotel.Cfg", server.port())}, 0, "2031-03-06"},
        {"--port over the file's", {"--config", config("Other.Cfg", wrongPort), "--port", QString::number(server.port())},
         0, "2031-03-07"},
        {"the file's wrong port", {"--config", folder.filePath("Other.Cfg")}, 1, "2031-03-08"},
        {"a missing file", {"--config", folder.filePath("none.Cfg")}, 2, "2031-03-09"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QProcess feed;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        // The command line carries only the name of this variable; the password itself goes
        // through the environment.
        environment.insert(QStringLiteral("FEED_SECRET"), kPassword);
        feed.setProcessEnvironment(environment);
        feed.start(QStringLiteral(CALLFEED_PROGRAM),
                   c.arguments + QStringList{"--user", kUser, "--password-env", "FEED_SECRET", "--day",
                                             QString::fromLatin1(c.day), "--builtin"});
        ASSERT_TRUE(WaitFor([&] { return feed.state() == QProcess::NotRunning; }, 20000));
        const QString output = QString::fromUtf8(feed.readAllStandardOutput() + feed.readAllStandardError());
        EXPECT_EQ(feed.exitCode(), c.exitCode) << output.toStdString();
        const QDate day = QDate::fromString(QString::fromLatin1(c.day), QStringLiteral("yyyy-MM-dd"));
        // Record 5 is the last of the built-in calls, so finding it shows the run got to its end.
        // In the failing cases the read yields no such tag.
        EXPECT_EQ(Tag(stored(day, "5"), "分机号"), c.exitCode == 0 ? "8009" : "") << output.toStdString();
    }
}

// The collector stand-in as a program: logged in with the password from the
// environment, which it never prints.
TEST_F(PricingE2ETest, CallfeedWritesTheBuiltInCallsAsTheOperatorNamed)
{
    QProcess feed;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("FEED_SECRET"), kPassword);
    feed.setProcessEnvironment(environment);
    feed.start(QStringLiteral(CALLFEED_PROGRAM),
               {"--port", QString::number(server.port()), "--user", kUser, "--password-env", "FEED_SECRET", "--day",
                "2031-03-05", "--builtin"});
    ASSERT_TRUE(WaitFor([&] { return feed.state() == QProcess::NotRunning; }, 20000));
    const QString output = QString::fromUtf8(feed.readAllStandardOutput() + feed.readAllStandardError());
    EXPECT_EQ(feed.exitCode(), 0) << output.toStdString();
    EXPECT_FALSE(output.contains(kPassword));
    // The path follows from the day: 2031-03-05 gives folder 31, folder 03 and file 310305.
    EXPECT_TRUE(output.contains("5 calls written into Bill\\31\\03\\310305.rvl")) << output.toStdString();
    const QDate day(2031, 3, 5);
    EXPECT_EQ(Tag(stored(day, "1"), "通话时长"), "135");
    EXPECT_EQ(Tag(stored(day, "5"), "分机号"), "8009");
    EXPECT_EQ(Tag(stored(day, "5"), "记录号"), "5");

    // Priced with the beeper off: the unregistered extension is priced but
    // not listed without 黑账显示, and the bad date is reported.
    clock.set(QDateTime(day, QTime(12, 0)));
    // No date is set on the window here. It works on 2031-03-05 because the clock was moved there
    // before it was built.
    open();
    window->BeepOff()->setChecked(true);
    window->Timer1_Timer();
    EXPECT_EQ(Column(*window->LjjfQd(), 0), QStringList({"8003", "8002", "8001"}));
    EXPECT_EQ(Tag(stored(day, "5"), "标志"), "计费处理");
    // A call that cannot be priced keeps an empty mark, while the unlisted one above is marked as
    // priced.
    EXPECT_EQ(Tag(stored(day, "4"), "标志"), "");
    EXPECT_EQ(beeper.beeps, 0);
    EXPECT_EQ(WaitFrm::Instance().History(), QStringList({"电话计费:话单4无法计费：话始日期不可识别"}));

    // A wrong password is refused, and nothing is written.
    environment.insert(QStringLiteral("FEED_SECRET"), QStringLiteral("wrong-secret"));
    feed.setProcessEnvironment(environment);
    feed.start(QStringLiteral(CALLFEED_PROGRAM),
               {"--port", QString::number(server.port()), "--user", kUser, "--password-env", "FEED_SECRET", "--day",
                "2031-03-05", "--builtin"});
    ASSERT_TRUE(WaitFor([&] { return feed.state() == QProcess::NotRunning; }, 20000));
    const QString refused = QString::fromUtf8(feed.readAllStandardOutput() + feed.readAllStandardError());
    EXPECT_EQ(feed.exitCode(), 1);
    EXPECT_FALSE(refused.contains("wrong-secret"));
    // Positions count from 1 and the first run filled five, so a sixth record would mean the
    // refused run had written something.
    EXPECT_EQ(client.api.GetRecordName(CallDayDatabase("Bill\\", day), kCallItem, 6), "");
}

}  // namespace

TEST_F(PricingE2ETest, APassFitsThePricedListOnceItsRowsAreIn)
{
    const QDate today = clock.today();
    ASSERT_EQ(feed(Calls(25, today), today).size(), 25);
    open();
    // A pass of twenty rows measures what a pass of five does: a fit per
    // row would measure the whole list again for each.
    CountingMeasurer measurer;
    int measured[2] = {0, 0};
    // The first tick prices twenty calls and the second the remaining five. The counter is cleared
    // before each so that the two passes can be compared with one another, without fixing an
    // absolute count.
    for (int& m : measured) {
        measurer.measured = 0;
        window->Timer1_Timer();
        m = measurer.measured;
    }
    ASSERT_EQ(window->LjjfQd()->Rows(), 26);
    EXPECT_EQ(measured[1], measured[0]);
    // Fitted to all its rows.
    FlexGrid& list = *window->LjjfQd();
    QList<int> widths;
    for (int c = 0; c < list.Cols(); ++c)
        widths << list.ColWidth(c);
    // The widths were noted as the last pass left them. Fitting again over all 26 rows must change
    // none, which would fail if the final five rows had been added after the fit.
    AutoFitGrid(list);
    for (int c = 0; c < list.Cols(); ++c)
        EXPECT_EQ(list.ColWidth(c), widths[c]) << c;
}
