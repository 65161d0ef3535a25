// Pricing the collector's call records: completing one record, the checks of
// the collector's values, the passes over a day database with their skip set
// and write retry, the day advance and the display filter.
#include "client/core/ClockService.h"
#include "client/telephony/rules/AccntConfig.h"
#include "client/core/CommandExchange.h"
#include "client/telephony/rules/CallPricing.h"
#include "shared/protocol/ProtocolWords.h"
#include "shared/protocol/ReplyBlocks.h"
#include "shared/text/TextUtil.h"
#include "tests/client/telephony/rules/CallTestData.h"
#include "tests/support/FakeRvlStore.h"
#include "tests/support/TestWriteKeeper.h"
#include "tests/support/RecordingMessageSink.h"

#include <gtest/gtest.h>

using namespace hostra;
using namespace hostra::test;
using tavo::ui::RecordingMessageSink;
namespace cmd = tavo::protocol::cmd;

namespace {

// Checks how collected call records are priced, with new sample tables and a fixed clock for each
// test. The first tests fill one record in place and look at the completed values, or at the
// refusal reason and the unchanged record. Plain function tests of the day path, the file age and
// the display filter follow. The derived fixture runs whole passes over a fake store, where a call
// with an empty 标志 counts as unpriced; its skip set, and the pending writes where a test hands
// them in, carry over from one pass to the next.
class CallPricingTest : public ::testing::Test {
protected:
    // Changes the record in place. No value back means it was priced; otherwise the text is the
    // reason for refusing it.
    std::optional<QString> fill(QString& record) { return FillCallRecord(record, tables, config, clock); }

    // A member, so a test can add rows or cut the tables down before it calls fill; the next test
    // starts from the sample again.
    PricingTables tables = SampleTables();
    AccntConfig config;
    FixedClock clock{QDateTime(QDate(2031, 3, 5), QTime(12, 0))};
    RecordingMessageSink sink;
};

TEST_F(CallPricingTest, ACompletedCallCarriesItsOwnerEndAreaFeesAndMark)
{
    // The end time adds the 61 seconds really spoken, giving 10:01:01; the 66 seconds rounded up
    // for billing count in the fees alone.
    QString record = CollectedCall("8002", "01062345678", "2031-03-05", "10:00:00", "00:01:01");
    ASSERT_EQ(fill(record), std::nullopt);
    EXPECT_EQ(Tag(record, "所有者"), "客房部");
    EXPECT_EQ(Tag(record, "使用者"), "李四");
    EXPECT_EQ(Tag(record, "话终日期"), "2031-03-05");
    EXPECT_EQ(Tag(record, "话终时间"), "10:01:01");
    EXPECT_EQ(Tag(record, "通话地区"), "北京");
    EXPECT_EQ(Tag(record, "费率类别"), "国内");
    // 66 s in 6-second steps are 1.1 units: start charge 0.20 and 0.1 × 0.30.
    EXPECT_EQ(Tag(record, "通话费"), "0.23");
    // The stored parts add up to 0.23 + 0.02 + 0.03 + 0.05 + 0.02 + 0.02 + 0.00 = 0.37, whereas
    // rounding the unrounded sum of 0.3759 would give 0.38.
    EXPECT_EQ(Tag(record, "浮动费"), "0.02");  // 0.023
    EXPECT_EQ(Tag(record, "附加费"), "0.03");  // 0.033
    EXPECT_EQ(Tag(record, "手续费"), "0.05");
    EXPECT_EQ(Tag(record, "过线费"), "0.02");  // 0.022
    EXPECT_EQ(Tag(record, "建设费"), "0.02");  // 0.0179
    EXPECT_EQ(Tag(record, "地方费"), "0.00");
    // The unrounded parts come to 0.3759; the total is the sum of the parts
    // as stored.
    EXPECT_EQ(Tag(record, "总话费"), "0.37");
    EXPECT_EQ(Tag(record, "标志"), "计费处理");
}

TEST_F(CallPricingTest, DurationStartAndEndAreCompletedFromWhatTheCollectorWrote)
{
    struct Case {
        QString startDate, startTime, endDate, endTime, duration;
        QString wantStartDate, wantStartTime, wantEndDate, wantEndTime, wantDuration;
    };
    // A bare number is a duration in seconds, so 135 becomes 00:02:15. Whichever of start and end
    // is missing is worked out from the other, across midnight in both directions: 23:59:30 plus a
    // minute ends on the 6th, and 00:00:30 less a minute starts on the 4th. A start the collector
    // wrote keeps its own spelling, such as 2004/3/5 and 9:05, while the computed end is written
    // in full form.
    const Case cases[] = {
        {"2004-03-05", "09:00:00", "", "", "135", "2004-03-05", "09:00:00", "2004-03-05", "09:02:15", "00:02:15"},
        {"2004-03-05", "23:59:30", "", "", "00:01:00", "2004-03-05", "23:59:30", "2004-03-06", "00:00:30", "00:01:00"},
        {"", "", "2004-03-05", "00:00:30", "00:01:00", "2004-03-04", "23:59:30", "2004-03-05", "00:00:30", "00:01:00"},
        {"2004/3/5", "9:05", "", "", "0", "2004/3/5", "9:05", "2004-03-05", "09:05:00", "00:00:00"},
    };
    for (const Case& c : cases) {
        QString record = QStringLiteral("<分机号>8001</分机号>\r\n<被叫号码>88881234</被叫号码>\r\n<话始日期>") +
                         c.startDate + "</话始日期>\r\n<话始时间>" + c.startTime + "</话始时间>\r\n<话终日期>" +
                         c.endDate + "</话终日期>\r\n<话终时间>" + c.endTime + "</话终时间>\r\n<通话时长>" +
                         c.duration + "</通话时长>";
        ASSERT_EQ(fill(record), std::nullopt) << record.toStdString();
        EXPECT_EQ(Tag(record, "话始日期"), c.wantStartDate);
        EXPECT_EQ(Tag(record, "话始时间"), c.wantStartTime);
        EXPECT_EQ(Tag(record, "话终日期"), c.wantEndDate);
        EXPECT_EQ(Tag(record, "话终时间"), c.wantEndTime);
        EXPECT_EQ(Tag(record, "通话时长"), c.wantDuration);
    }
}

TEST_F(CallPricingTest, TheLongestPrefixWinsAndTheUpperOfEqualOnes)
{
    // A second row for 010, appended below the sample's own. Were the lower of two equal prefixes
    // to win, the first case would come out as 另一个北京 and 国际.
    tables.feeList << QStringList{"010", "国际", "9.00", "另一个北京"};
    const struct {
        const char* called;
        const char* area;
        const char* category;
    } cases[] = {
        {"01062345678", "北京", "国内"},   // 010 before 0, and the upper 010
        {"0755123456", "国内长途", "国内"},
        {"0044123", "国际", "国际"},
        {"88881234", "本市", "市话类别"},  // no prefix
    };
    for (const auto& c : cases) {
        QString record = CollectedCall("8001", c.called, "2031-03-05", "10:00:00", "60");
        ASSERT_EQ(fill(record), std::nullopt);
        EXPECT_EQ(Tag(record, "通话地区"), QString::fromUtf8(c.area)) << c.called;
        EXPECT_EQ(Tag(record, "费率类别"), QString::fromUtf8(c.category)) << c.called;
    }
}

TEST_F(CallPricingTest, AnUnknownExtensionKeepsTheCollectorsOwner)
{
    // The 所有者 is appended by hand to stand for one the collector wrote. Having no owner in the
    // tables is no reason to refuse: the call is still priced, its 使用者 stays empty and 总台 is not
    // overwritten.
    QString record = CollectedCall("8009", "88881234", "2031-03-05", "10:00:00", "60") + "<所有者>总台</所有者>";
    ASSERT_EQ(fill(record), std::nullopt);
    EXPECT_EQ(Tag(record, "所有者"), "总台");
    EXPECT_EQ(Tag(record, "使用者"), "");
    EXPECT_EQ(Tag(record, "标志"), "计费处理");
}

TEST_F(CallPricingTest, ValuesWithoutTheirFormLeaveTheRecordUnpriced)
{
    // Each row spoils one value and leaves the others good, so the reason must name that value.
    // The limits count as well as the form: 86400 seconds is a full day and too long, 0:60:00 has
    // a minute field of 60, 2031-02-30 is well formed but no such day, and 24:00:00 is no time of
    // day.
    const struct {
        QString extension, called, date, start, duration, reason;
    } cases[] = {
        {"80a1", "88881234", "2031-03-05", "10:00:00", "60", "分机号码不可识别"},
        {"8001", "8888 1234", "2031-03-05", "10:00:00", "60", "被叫号码不可识别"},
        {"8001", "8888;rm", "2031-03-05", "10:00:00", "60", "被叫号码不可识别"},
        {"8001", "88881234", "2031-03-05", "10:00:00", "", "通话时长不可识别"},
        {"8001", "88881234", "2031-03-05", "10:00:00", "0:60:00", "通话时长不可识别"},
        {"8001", "88881234", "2031-03-05", "10:00:00", "86400", "通话时长不可识别"},
        {"8001", "88881234", "2031-03-05", "10:00:00", "12.5", "通话时长不可识别"},
        {"8001", "88881234", "2031-02-30", "10:00:00", "60", "话始日期不可识别"},
        {"8001", "88881234", "昨天", "10:00:00", "60", "话始日期不可识别"},
        {"8001", "88881234", "2031-03-05", "24:00:00", "60", "话始时间不可识别"},
    };
    for (const auto& c : cases) {
        // The untouched copy shows that a refused record comes back exactly as it was, with no
        // half-filled elements.
        const QString stored = CollectedCall(c.extension, c.called, c.date, c.start, c.duration);
        QString record = stored;
        EXPECT_EQ(fill(record), c.reason) << c.reason.toStdString();
        EXPECT_EQ(record, stored);
    }
    // With an empty start the end must be readable instead.
    const QString endless = CollectedCall("8001", "88881234", "2031-03-05", "", "60") + "<话终日期>2031-03-05</话终日期>";
    // The start date is present and just its time is missing, yet that is enough to make the end
    // the value needed. The end has a date but no time, so the reason names 话终时间 and not 话始时间.
    QString record = endless;
    EXPECT_EQ(fill(record), QStringLiteral("话终时间不可识别"));
    EXPECT_EQ(record, endless);
    // "*" and "#" are dialled too.
    record = CollectedCall("8001", "*99#", "2031-03-05", "10:00:00", "60");
    EXPECT_EQ(fill(record), std::nullopt);
}

TEST_F(CallPricingTest, AParameterTableTooShortLeavesTheRecordUnpriced)
{
    // Indexes 0 to 79 remain. Parameter rows lie at 7 × kind + category, so the billing step of a
    // local call, kind 12 and category 1, would be at 85.
    tables.feePara = tables.feePara.mid(0, 80);  // no billing-step rows
    const QString stored = CollectedCall("8001", "88881234", "2031-03-05", "10:00:00", "60");
    QString record = stored;
    EXPECT_EQ(fill(record), QStringLiteral("计费参数表不全或有误"));
    EXPECT_EQ(record, stored);
}

TEST(CallDayDatabase, DayFoldersAndTheUnpricedCondition)
{
    // Folders for the two-digit year and the month, then a file named by year, month and day. The
    // base must bring its own trailing backslash, as here.
    EXPECT_EQ(CallDayDatabase("Bill\\", QDate(2004, 3, 5)), "Bill\\04\\03\\040305.rvl");
    // The condition selects records whose 标志 is empty. Filling a record sets that element, which
    // is what takes a priced call out of the next query.
    EXPECT_EQ(UnpricedCondition(),
              "<记录查询条件>\r\n<00>\r\n<关系>或者</关系>\r\n<对象>标志</对象>\r\n<条件>为空</条件>\r\n</00>\r\n"
              "</记录查询条件>\r\n");
}

TEST(DayFileSettled, TenMinutesModuloADay)
{
    // The age is the current time less the file's time, wrapped at midnight, and the file is
    // settled from ten minutes on. From 23:57 to 00:06 is 9 minutes and too early, to 00:07 is 10
    // and enough. A file time two minutes ahead of the clock, 00:05 against 00:03, wraps to 23
    // hours 58 minutes and so counts as settled. A time that cannot be read is not settled.
    const struct {
        const char* file;
        QTime now;
        bool settled;
    } cases[] = {
        {"23:57:00", QTime(0, 6), false}, {"23:57:00", QTime(0, 7), true},   {"00:05:00", QTime(0, 3), true},
        {"12:00:00", QTime(12, 9, 59), false}, {"12:00:00", QTime(12, 10), true}, {"12:00:00", QTime(12, 0), false},
        {"-1", QTime(12, 0), false},           {"", QTime(12, 0), false},        {"25:00:00", QTime(12, 0), false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(DayFileSettled(QString::fromUtf8(c.file), c.now), c.settled) << c.file << " " << c.now.toString().toStdString();
}

TEST(MatchDisplayFilter, EachFilledBoxTestsItsElement)
{
    const QString record = QStringLiteral(
        "<分机号>8002</分机号><所有者>客房部</所有者><使用者>李四</使用者><被叫号码>01062345678</被叫号码>"
        "<通话时长>02:01:00</通话时长><费率类别>国内</费率类别>");
    // Starts from an empty filter and lets the case fill its own boxes, so a result depends on
    // those boxes alone.
    const auto with = [](auto change) {
        CallDisplayFilter filter;
        change(filter);
        return filter;
    };
    // The boxes compare differently. 客房 is found within the owner 客房部, but a number must match
    // from its first digit: 010 fits 01062345678 while 1062, which occurs further in, does not.
    // The duration 02:01:00 counts as 2, so a minimum of 2 passes and a maximum of 1 fails.
    const struct {
        CallDisplayFilter filter;
        bool shown;
    } cases[] = {
        {CallDisplayFilter{}, true},
        {with([](auto& f) { f.extension = "800"; }), true},
        {with([](auto& f) { f.extension = "8003"; }), false},
        {with([](auto& f) { f.owner = "客房"; }), true},
        {with([](auto& f) { f.user = "张"; }), false},
        {with([](auto& f) { f.number = "010"; }), true},
        {with([](auto& f) { f.number = "1062"; }), false},
        // Val of the duration is its hours.
        {with([](auto& f) { f.minDuration = "2"; }), true},
        {with([](auto& f) { f.minDuration = "3"; }), false},
        {with([](auto& f) { f.maxDuration = "1"; }), false},
        // Full-width digits filter as their ASCII values.
        {with([](auto& f) { f.minDuration = "３"; }), false},
        {with([](auto& f) { f.maxDuration = "１"; }), false},
        {with([](auto& f) { f.minDuration = "２"; }), true},
        {with([](auto& f) {
             // Entries and selection flags pair up by position. Here 市话显示 is chosen and 国内长话显示 is
             // not, so a 国内 call is hidden; the next case swaps the flags and shows it.
             f.categoryEntries = {"市话显示", "国内长话显示"};
             f.categorySelected = {true, false};
         }),
         false},
        {with([](auto& f) {
             f.categoryEntries = {"市话显示", "国内长话显示"};
             f.categorySelected = {false, true};
         }),
         true},
    };
    for (const auto& c : cases)
        EXPECT_EQ(MatchDisplayFilter(record, c.filter), c.shown);
    // Without an owner a call is shown only with 黑账显示.
    const QString black = QStringLiteral("<分机号>8009</分机号><费率类别>国内</费率类别>");
    // An empty filter showed the record with an owner above, so the missing 所有者 alone hides this
    // one.
    EXPECT_FALSE(MatchDisplayFilter(black, CallDisplayFilter{}));
    EXPECT_TRUE(MatchDisplayFilter(black, with([](auto& f) { f.showWithoutOwner = true; })));
}

class PricingPassTest : public CallPricingTest {
protected:
    // The store has to be registered and know the day database before a test writes its first
    // call.
    void SetUp() override
    {
        SetProtocol(&store);
        store.setDatabase(db);
    }
    // Runs before the members are destroyed, so the registered pointer does not outlast the store.
    void TearDown() override { SetProtocol(nullptr); }

    // Stores unpriced calls under the keys first to first + count - 1. The writes go through the
    // store like those of a pass, so scripted write replies must be set after this call or the
    // setup would use them up.
    void addCalls(int count, int first = 1)
    {
        QList<QPair<QString, QString>> records;
        for (int i = first; i < first + count; ++i)
            records.append({QString::number(i), CollectedCall("8001", "88881234", "2031-03-05", "10:00:00", "60")});
        for (const auto& [key, value] : records)
            ASSERT_EQ(store.WriteRecord(db, kCallItem, key, value), 0);
    }
    // Runs one pass with the fixture's skip set, so a second call in the same test sees what the
    // first one skipped. The hooks note each refusal as key:reason and each priced call by its
    // 记录号.
    PricingPassResult pass(UnconfirmedWrites* pending = nullptr)
    {
        PricingPassHooks hooks;
        hooks.tables = [this] { return tables; };
        hooks.unpriceable = [this](const QString& key, const QString& reason) { reports << key + ":" + reason; };
        hooks.priced = [this](const QString& record) { priced << Tag(record, "记录号"); };
        return RunPricingPass(store, db, skipped, hooks, config, clock, pending);
    }
    // Asks for the first match, the second and so on until the reply is empty. Calls in the skip
    // set are counted too, since their 标志 is still empty.
    int unpriced()
    {
        int n = 0;
        for (int i = 1; !store.QueryRecords(db, kCallItem, UnpricedCondition(), i).isEmpty(); ++i)
            ++n;
        return n;
    }

    const QString db = CallDayDatabase("Bill\\", QDate(2031, 3, 5));
    FakeRvlStore store;
    UnpriceableCalls skipped;
    QStringList reports;
    QStringList priced;
};

TEST_F(PricingPassTest, ABacklogIsWorkedOffTwentyAPass)
{
    // Five more than a pass takes: the first ends Full after 20, the second prices the other 5 and
    // ends because no names are left.
    addCalls(25);
    PricingPassResult result = pass();
    EXPECT_EQ(result.end, PricingPassResult::End::Full);
    EXPECT_EQ(result.priced, 20);
    EXPECT_EQ(unpriced(), 5);
    result = pass();
    EXPECT_EQ(result.end, PricingPassResult::End::NamesRanOut);
    EXPECT_EQ(result.priced, 5);
    EXPECT_EQ(unpriced(), 0);
    EXPECT_TRUE(reports.isEmpty());
}

TEST_F(PricingPassTest, BadRecordsAreSkippedReportedOnceAndLeftAsStored)
{
    // Keys 4 to 25 are good and 1 to 3 will be bad. The first pass still prices 20 and reports all
    // three, so refused calls do not use up places in the twenty; 2 good ones remain for the
    // second.
    addCalls(22, 4);
    const QStringList bad = {"1", "2", "3"};
    const QString badValues[] = {CollectedCall("8001", "8888x", "2031-03-05", "10:00:00", "60"),
                                 CollectedCall("8001", "88881234", "2031-13-05", "10:00:00", "60"),
                                 CollectedCall("8001", "88881234", "2031-03-05", "10:00:00", "abc")};
    for (int i = 0; i < 3; ++i)
        ASSERT_EQ(store.WriteRecord(db, kCallItem, bad[i], badValues[i]), 0);
    // Drops the setup's own writes of keys 1 to 3, which would otherwise fail the check below that
    // no bad key was written.
    store.clearRequests();
    PricingPassResult result = pass();
    EXPECT_EQ(result.priced, 20);
    EXPECT_EQ(reports.size(), 3);
    result = pass();
    EXPECT_EQ(result.end, PricingPassResult::End::NamesRanOut);
    EXPECT_EQ(result.priced, 2);
    reports.sort();
    EXPECT_EQ(reports, QStringList({"1:被叫号码不可识别", "2:话始日期不可识别", "3:通话时长不可识别"}));  // once each
    EXPECT_EQ(unpriced(), 3);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(tavo::PrepareRecordValue(store.record(db, kCallItem, bad[i]).value_or("")),
                  tavo::PrepareRecordValue(badValues[i]));
    // Nothing was written under a bad key.
    for (const FakeRvlStore::Request& request : store.requests()) {
        if (request.command == cmd::kSetRecord)
            EXPECT_FALSE(bad.contains(request.arg(tavo::protocol::arg::kKey)));
    }
    // Once the tables are saved the bad records are tried again.
    skipped.clear();
    // Emptied together with the skip set, so that the three reports counted next can come from the
    // new pass alone.
    reports.clear();
    pass();
    EXPECT_EQ(reports.size(), 3);
}

// A call whose stored values hold a verdict's text is a call: it is priced.
// A read that gets no answer (refused, or its reply lost after the store
// served it) leaves the call for a later pass, which prices it.
TEST_F(PricingPassTest, AReadWithoutAnAnswerIsMissedAndVerdictTextIsPriced)
{
    for (const bool lost : {false, true}) {
        SCOPED_TRACE(lost ? "lost" : "refused");
        store.setDatabase(db);
        ASSERT_EQ(store.WriteRecord(db, kCallItem, "1",
                                    CollectedCall("8001", "88881234", "2031-03-05", "10:00:00", "60") +
                                        "<备注><ERROR>线路故障</ERROR></备注>"),
                  0);
        addCalls(1, 2);
        // A lost reply is scripted after the store has served the read, a refusal in place of
        // serving it. The pass must treat both alike: one call missed, the other priced.
        if (lost)
            store.scriptReplyAfterServing(cmd::kReadRecord, kTimeoutReply);
        else
            store.scriptReply(cmd::kReadRecord, kNoConnectionReply);
        PricingPassResult result = pass();
        EXPECT_TRUE(result.missed);
        EXPECT_EQ(result.priced, 1);
        result = pass();
        EXPECT_FALSE(result.missed);
        EXPECT_EQ(result.priced, 1);
        EXPECT_EQ(unpriced(), 0);
        // The remark with its inner tags comes through the filling and writing unchanged.
        EXPECT_EQ(Tag(store.record(db, kCallItem, "1").value_or(""), "备注"), "<ERROR>线路故障</ERROR>");
    }
    EXPECT_TRUE(reports.isEmpty());
}

TEST_F(PricingPassTest, AFailedWriteIsTriedOnceMoreThenTheOperatorIsTold)
{
    addCalls(3);
    // One failure hits the first try of the first call; its second try succeeds, so all three are
    // priced and no message appears.
    store.scriptReply(cmd::kSetRecord, tavo::ErrorBlock(QStringLiteral("记录设定失败")), 1);
    PricingPassResult result = pass();
    EXPECT_EQ(result.priced, 3);  // the second write went through
    EXPECT_TRUE(sink.calls.isEmpty());

    addCalls(2, 10);
    // Two failures use up both tries of one call. The pass then stops without pricing the other
    // call, shows one message, and leaves both unpriced and out of the skip set.
    store.scriptReply(cmd::kSetRecord, tavo::ErrorBlock(QStringLiteral("记录设定失败")), 2);
    result = pass();
    EXPECT_EQ(result.end, PricingPassResult::End::WriteFailed);
    EXPECT_EQ(result.priced, 0);
    ASSERT_EQ(sink.calls.size(), 1);
    EXPECT_EQ(sink.calls[0].text, "数据不能保存，请重新链接数据库服务器!");
    EXPECT_EQ(sink.calls[0].title, "意外错误");
    EXPECT_EQ(unpriced(), 2);
    EXPECT_EQ(skipped.size(), 0);  // tried again by the next pass
}

// A priced call written without an answer, its check unanswered too: the
// pass ends told unconfirmed; the next pass reads the kept call first and
// shows it priced and told, without writing it again.
TEST_F(PricingPassTest, APricedCallThatCouldNotBeConfirmedIsShownByTheNextPass)
{
    // The timing is returned by reference and shared, so the old values are kept here and restored
    // on the last line.
    const SettleTiming timing = WriteSettleTiming();
    WriteSettleTiming().pauseMs = 0;
    addCalls(2);
    UnconfirmedWrites pending = test::FreshWrites();
    store.scriptReplyAfterServing(cmd::kSetRecord, kTimeoutReply);
    // Counts the two setup writes, so that anything above it is a write by a pass.
    const int before = store.requestCount(cmd::kSetRecord);
    int refused = WriteSettleTiming().reads;
    // Lets requests through until the pass has sent its write, then answers as many with a timeout
    // as the check has reads. With each of those reads used up, the pass cannot learn that the
    // store did take the call.
    store.interceptor = [&](const FakeRvlStore::Request&) -> std::optional<QString> {
        if (store.requestCount(cmd::kSetRecord) > before && refused > 0) {
            --refused;
            return kTimeoutReply;
        }
        return std::nullopt;
    };
    PricingPassResult result = pass(&pending);
    EXPECT_EQ(result.end, PricingPassResult::End::WriteFailed);
    EXPECT_EQ(result.priced, 0);
    ASSERT_EQ(sink.calls.size(), 1);
    EXPECT_EQ(sink.calls[0].text, kSaveUnconfirmedNoted);
    EXPECT_TRUE(priced.isEmpty());

    store.interceptor = nullptr;
    sink.calls.clear();
    result = pass(&pending);
    EXPECT_EQ(result.end, PricingPassResult::End::NamesRanOut);
    // The call confirmed from the first pass counts here, together with the one priced now.
    EXPECT_EQ(result.priced, 2);
    EXPECT_EQ(priced.size(), 2);  // the call found written, then the other one
    // One write in each pass. A third would mean that the call already in the store had been
    // written again.
    EXPECT_EQ(store.requestCount(cmd::kSetRecord), before + 2);
    EXPECT_EQ(unpriced(), 0);
    // The call found written is told.
    ASSERT_EQ(sink.calls.size(), 1);
    EXPECT_TRUE(sink.calls[0].text.startsWith(QStringLiteral("上次未确认的保存已经核对：话单")))
        << sink.calls[0].text.toStdString();
    EXPECT_TRUE(sink.calls[0].text.endsWith(QStringLiteral(" 已经保存"))) << sink.calls[0].text.toStdString();
    WriteSettleTiming() = timing;
}

TEST_F(PricingPassTest, ARecordThatCannotBeReadStaysForALaterPass)
{
    addCalls(2);
    store.scriptReply(cmd::kReadRecord, tavo::ErrorBlock(QStringLiteral("没有找到记录或记录空")), 1);
    PricingPassResult result = pass();
    EXPECT_EQ(result.priced, 1);
    EXPECT_TRUE(reports.isEmpty());
    // A failed read says nothing about the call's values, so it gives no report and no entry in
    // the skip set; an entry would keep the next pass from pricing the call.
    EXPECT_EQ(skipped.size(), 0);
    result = pass();
    EXPECT_EQ(result.priced, 1);
    EXPECT_EQ(unpriced(), 0);
}

}  // namespace
