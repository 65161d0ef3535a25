// The call queries' rules: the quick query's conditions, categories and
// filters, and the day-by-day search that passes over unreadable records,
// stops when asked and names a day that held more calls than it lists.
#include "client/telephony/rules/CallPricing.h"
#include "client/telephony/rules/CallQuery.h"
#include "shared/protocol/ProtocolWords.h"
#include "shared/protocol/ReplyBlocks.h"
#include "tests/client/telephony/rules/CallTestData.h"
#include "tests/support/FakeRvlStore.h"
#include "tests/support/ForwardingProtocolApi.h"

#include <gtest/gtest.h>

using namespace hostra;
using namespace hostra::test;
namespace cmd = tavo::protocol::cmd;

namespace {

TEST(QuickQueryConditions, OneRowPerFilledBoxElseTheCalledNumber)
{
    EXPECT_EQ(QuickQueryConditions({}),
              "<记录查询条件>\r\n<00><关系>并且</关系>\r\n<对象>被叫号码</对象>\r\n<条件>非空</条件></00>\r\n"
              "</记录查询条件>\r\n");

    QuickQueryPanel panel;
    panel.owner = "客<房>";
    panel.minFee = "1.5";
    panel.maxDuration = "0:5";
    const std::optional<QString> text = QuickQueryConditions(panel);
    ASSERT_TRUE(text);
    EXPECT_EQ(*text,
              "<记录查询条件>\r\n<00><关系>并且</关系>\r\n<对象>所有者</对象>\r\n<条件>包含</条件>\r\n<目标>客＜房＞</目标></00>\r\n"
              "<01><关系>并且</关系>\r\n<对象>总话费</对象>\r\n<条件>数值不小于</条件>\r\n<目标>1.5</目标></01>\r\n"
              "<02><关系>并且</关系>\r\n<对象>通话时长</对象>\r\n<条件>不大于</条件>\r\n<目标>00:05:00</目标></02>\r\n"
              "</记录查询条件>\r\n");

    panel.minDuration = "5分钟";
    EXPECT_EQ(QuickQueryConditions(panel), std::nullopt);
}

TEST(QuickQueryCategories, TheFirstTwoCharactersOfEachSelectedEntry)
{
    EXPECT_EQ(QuickQueryCategories({"市话显示", "国内长话显示"}), ",市话,国内");
    EXPECT_EQ(QuickQueryCategories({}), "");
}

TEST(QuickQueryKeeps, TheStartMustLieInsideTheSpan)
{
    QuickQueryFilter filter;
    filter.categories = QuickQueryCategories({"市话显示", "国内长话显示"});
    filter.from = QDateTime(QDate(2031, 3, 5), QTime(22, 0));
    filter.to = QDateTime(QDate(2031, 3, 6), QTime(2, 0));
    const QDate day5(2031, 3, 5), day6(2031, 3, 6);
    const auto call = [](const char* date, const char* start, const char* category, const char* called = "88881234") {
        return QStringLiteral("<被叫号码>") + called + "</被叫号码><话始日期>" + date + "</话始日期><话始时间>" + start +
               "</话始时间><费率类别>" + category + "</费率类别>";
    };
    const struct {
        QString record;
        QDate day;
        bool kept;
    } cases[] = {
        {call("2031-03-05", "21:59:59", "市话"), day5, false},
        {call("2031-03-05", "22:00:00", "市话"), day5, true},
        {call("2031-03-06", "02:00:00", "国内"), day6, true},
        {call("2031-03-06", "02:00:01", "国内"), day6, false},
        // Across midnight, stored in the next day's database.
        {call("2031-03-05", "23:59:30", "国内"), day6, true},
        // Ended after midnight but started before the span.
        {call("2031-03-04", "23:59:30", "国内"), day5, false},
        {call("2031-03-05", "23:00:00", "国际"), day5, false},
        {call("2031-03-05", "23:00:00", "市话类别"), day5, true},
        // Without a readable start date: the time against the first day's.
        {call("昨天", "21:00:00", "市话"), day5, false},
        {call("昨天", "21:00:00", "市话"), day6, false},
        {call("昨天", "01:00:00", "市话"), day6, true},
    };
    for (const auto& c : cases)
        EXPECT_EQ(QuickQueryKeeps(c.record, c.day, filter), c.kept) << c.record.toStdString();

    filter.prefix = "010";
    EXPECT_FALSE(QuickQueryKeeps(call("2031-03-05", "23:00:00", "市话"), day5, filter));
    EXPECT_TRUE(QuickQueryKeeps(call("2031-03-05", "23:00:00", "国内", "01062345678"), day5, filter));
    filter.prefix.clear();
    filter.categories.clear();
    EXPECT_FALSE(QuickQueryKeeps(call("2031-03-05", "23:00:00", "市话"), day5, filter));
}

class RunCallQueryTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        for (int d = 0; d < 3; ++d) {
            const QString db = CallDayDatabase("Bill\\", first.addDays(d));
            store.setDatabase(db);
            for (int i = 1; i <= 3; ++i)
                store.WriteRecord(db, kCallItem, QString::number(i),
                                  CollectedCall("8001", QString::number(d * 10 + i), "2031-03-05", "10:00:00", "60"));
        }
    }
    CallQueryRun run()
    {
        CallQueryRun r;
        r.folder = "Bill\\";
        r.firstDay = first;
        r.lastDay = first.addDays(3);  // the last day has no database
        r.nameAt = [this](const QString& db, int n) { return store.GetRecordName(db, kCallItem, n); };
        r.row = [this](const QString& record) { rows << Tag(record, "被叫号码"); };
        return r;
    }

    const QDate first{2031, 3, 5};
    FakeRvlStore store;
    QStringList rows;
};

TEST_F(RunCallQueryTest, UnreadableRecordsAreNeitherListedNorCounted)
{
    store.interceptor = [](const FakeRvlStore::Request& request) -> std::optional<QString> {
        if (request.command == cmd::kReadRecord && request.arg(tavo::protocol::arg::kKey) == "2")
            return tavo::ErrorBlock(QStringLiteral("数据库访问异常错误！"));
        return std::nullopt;
    };
    EXPECT_EQ(RunCallQuery(store, run()), 6);
    EXPECT_EQ(rows.size(), 6);
    EXPECT_FALSE(rows.contains("2"));
    EXPECT_FALSE(rows.contains("12"));
}

// A day whose search or a call could not be read (the request refused, or
// its reply lost after the store served it) is named: the list lacks what
// it holds. A call whose values hold a verdict's text is listed.
TEST_F(RunCallQueryTest, ADayThatCouldNotBeReadIsNamedAndVerdictTextIsListed)
{
    const QString day6 = CallDayDatabase("Bill\\", first.addDays(1));
    store.WriteRecord(day6, kCallItem, "4",
                      CollectedCall("8001", "99", "2031-03-06", "10:00:00", "60") + "<备注><SUCCESS>ok</SUCCESS></备注>");
    for (const QString& word : {QString(cmd::kListRecords), QString(cmd::kReadRecord)}) {
        for (const bool lost : {false, true}) {
            SCOPED_TRACE(QStringLiteral("%1 %2").arg(word, lost ? "lost" : "refused").toStdString());
            int seen = 0;
            store.interceptor = [&](const FakeRvlStore::Request& r) -> std::optional<QString> {
                // The day of 2031-03-06: the second search, or its first call read.
                if (r.command != word || r.arg(tavo::protocol::arg::kDatabase).compare(day6, Qt::CaseInsensitive) != 0 ||
                    ++seen != 1)
                    return std::nullopt;
                return lost ? QStringLiteral("<ERROR>命令响应超时</ERROR>") : QStringLiteral("<ERROR>无法连接服务器</ERROR>");
            };
            rows.clear();
            QStringList unread;
            const int listed = RunCallQuery(store, run(), &unread);
            EXPECT_EQ(unread, QStringList{"2031-03-06"});
            EXPECT_LT(listed, 10);
            store.interceptor = nullptr;
            rows.clear();
            unread.clear();
            EXPECT_EQ(RunCallQuery(store, run(), &unread), 10);
            EXPECT_TRUE(unread.isEmpty());
            EXPECT_TRUE(rows.contains("99"));
        }
    }
}

TEST_F(RunCallQueryTest, AStopEndsTheSearchAcrossDays)
{
    CallQueryRun r = run();
    r.stopped = [this] { return rows.size() == 4; };
    EXPECT_EQ(RunCallQuery(store, r), 4);
    r.stopped = nullptr;
    r.keep = [](const QString& record, const QDate& day) { return day.day() == 6 && Tag(record, "被叫号码") != "12"; };
    rows.clear();
    EXPECT_EQ(RunCallQuery(store, r), 2);
}

// Days of calls named "1", "2", … served from memory: a large day at the
// speed of the server's index.
class CallDays final : public ForwardingProtocolApi {
public:
    using ForwardingProtocolApi::ForwardingProtocolApi;
    QHash<QString, int> counts;  // calls per day database

    QString nameAt(const QString& database, int n)
    {
        Made(ReadOutcome::Found);
        return n <= counts.value(database) ? QString::number(n) : QString();
    }
    QString ReadRecord(const QString&, const QString&, const QString& k) override
    {
        Made(ReadOutcome::Found);
        return CollectedCall("8001", k, "2031-03-10", "10:00:00", "60");
    }
};

// A day of 11,250 calls lists its first 10,000 and is named as cut; a day of
// exactly 10,000 lists them all and is not.
TEST_F(RunCallQueryTest, ADayOfMoreThan10000CallsListsTheFirstAndIsNamed)
{
    const QDate busy(2031, 3, 10);
    CallDays days(store);
    days.counts = {{CallDayDatabase("Bill\\", busy), 11250}, {CallDayDatabase("Bill\\", busy.addDays(1)), kMaxCallsPerDay}};
    CallQueryRun r = run();
    r.firstDay = busy;
    r.lastDay = busy.addDays(1);
    r.nameAt = [&days](const QString& db, int n) { return days.nameAt(db, n); };
    QStringList unread;
    QStringList cut;
    EXPECT_EQ(RunCallQuery(days, r, &unread, &cut), 2 * kMaxCallsPerDay);
    EXPECT_EQ(cut, QStringList{"2031-03-10"});
    EXPECT_TRUE(unread.isEmpty());
    EXPECT_EQ(rows.value(kMaxCallsPerDay - 1), QString::number(kMaxCallsPerDay));
    EXPECT_EQ(rows.value(kMaxCallsPerDay), QStringLiteral("1"));
}

}  // namespace
