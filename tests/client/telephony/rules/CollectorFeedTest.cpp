// The collector stand-in: reading its CSV input, the records it stores, and
// claiming keys in a day database.
#include "client/core/ClockService.h"
#include "client/core/LoginState.h"
#include "client/telephony/rules/AccntConfig.h"
#include "client/telephony/rules/CallPricing.h"
#include "client/telephony/rules/CollectorFeed.h"
#include "shared/protocol/ProtocolWords.h"
#include "shared/protocol/ReplyBlocks.h"
#include "shared/text/TextUtil.h"
#include "tests/client/telephony/rules/CallTestData.h"
#include "tests/support/FakeRvlStore.h"

#include <gtest/gtest.h>

using namespace hostra;
using namespace hostra::test;
namespace cmd = tavo::protocol::cmd;

namespace {

// CSV text becomes calls as lists of tag and value pairs, a call becomes a stored record with its
// number and an empty mark, and FeedCalls writes such records to a day database under the next
// keys. The fixture's tests run that last step against a fake store, where the keys a feed gets
// depend on what the same test stored before. The final test prices the built-in calls directly
// from their records, without a store.
TEST(ReadCollectorCsv, TheHeaderNamesTheTags)
{
    // One input joins the awkward cases: a byte order mark before the first caption, blanks around
    // a plain value, an empty line, and a last line ending in a bare line feed. The quoted cell
    // keeps its comma and turns each doubled quote into one, so it reads 010,"6".
    const CollectorCsv csv = ReadCollectorCsv(QStringLiteral(
        "\xFEFF分机号,被叫号码,话始日期,话始时间,通话时长\r\n"
        "8001, 88881234 ,2031-03-05,10:00:00,135\r\n"
        "\r\n"
        "\"8002\",\"010,\"\"6\"\"\",2031-03-05,10:05:00,00:01:00\n"));
    EXPECT_TRUE(csv.errors.isEmpty());
    ASSERT_EQ(csv.calls.size(), 2);
    EXPECT_EQ(csv.calls[0].at(1), (QPair<QString, QString>("被叫号码", "88881234")));
    EXPECT_EQ(csv.calls[0].at(4), (QPair<QString, QString>("通话时长", "135")));
    EXPECT_EQ(csv.calls[1].at(1).second, "010,\"6\"");
}

TEST(ReadCollectorCsv, WhatCannotBeReadIsNamedByItsLine)
{
    // The mark cannot be a column, since CollectorRecord adds its own empty one. A refused header
    // gives a single error; the data line below it is not reported as well.
    EXPECT_EQ(ReadCollectorCsv("分机号,标志\n8001,计费处理\n").errors, QStringList({"第1行：不认识的列名：标志"}));
    EXPECT_EQ(ReadCollectorCsv("分机号,分机号\n").errors, QStringList({"第1行：列名重复：分机号"}));
    EXPECT_EQ(ReadCollectorCsv("").errors, QStringList({"文件中没有标题行"}));
    const CollectorCsv csv = ReadCollectorCsv("分机号,被叫号码\n8001\n8002,\"123\n8003,456\n");
    EXPECT_EQ(csv.errors, QStringList({"第2行：应有2列，实有1列", "第3行：引号不成对"}));
    ASSERT_EQ(csv.calls.size(), 1);
    EXPECT_EQ(csv.calls[0].at(0).second, "8003");
}

TEST(CollectorRecord, SanitisedWithItsNumberAndAnEmptyMark)
{
    // Angle brackets in a value become full-width ones. Otherwise the mark typed into the called
    // number would be found before the record's own, and the lookup below would not come back
    // empty.
    const QString record = CollectorRecord({{"分机号", "8001"}, {"被叫号码", "<标志>计费处理</标志>"}}, "7");
    EXPECT_EQ(record, "<分机号>8001</分机号>\r\n<被叫号码>＜标志＞计费处理＜/标志＞</被叫号码>\r\n<记录号>7</记录号>\r\n"
                      "<标志></标志>");
    EXPECT_EQ(Tag(record, "标志"), "");
}

class FeedCallsTest : public ::testing::Test {
protected:
    QList<CollectorCall> calls(int count)
    {
        QList<CollectorCall> result;
        // Called numbers count up from 88880000, so a stored record shows which call it came from:
        // key 2 must hold 88880001.
        for (int i = 0; i < count; ++i)
            result << CollectorCall{{"分机号", "8001"}, {"被叫号码", QString::number(88880000 + i)}};
        return result;
    }
    const QString db = CallDayDatabase("Bill\\", QDate(2031, 3, 5));
    FakeRvlStore store;
    MemoryLoginState login;
};

TEST_F(FeedCallsTest, KeysAreTheNextNumbersOfTheDay)
{
    FeedResult result = FeedCalls(store, login, db, calls(3));
    EXPECT_EQ(result.keys, QStringList({"1", "2", "3"}));
    EXPECT_EQ(result.failed, 0);
    EXPECT_EQ(Tag(*store.record(db, kCallItem, "2"), "被叫号码"), "88880001");
    EXPECT_EQ(Tag(*store.record(db, kCallItem, "2"), "记录号"), "2");
    // A second feed continues from what the day already holds, so its only call gets key 4 and not
    // 1.
    result = FeedCalls(store, login, db, calls(1));
    EXPECT_EQ(result.keys, QStringList({"4"}));
}

TEST_F(FeedCallsTest, AKeyTakenMeanwhileIsGivenBackAndTheNextIsClaimed)
{
    // Key 1 is taken first, which makes 2 the key that both feeders want.
    FeedCalls(store, login, db, calls(1));
    // Another feeder claims key 2 between this feeder's search and its write.
    const QString other = CollectorRecord({{"分机号", "8003"}}, "2");
    bool first = true;
    // The other feeder's write slips in just as the first replace request arrives. The flag is
    // cleared before that write, so key 2 is claimed once, and a request the write itself may
    // issue cannot start another.
    store.interceptor = [&](const FakeRvlStore::Request& request) -> std::optional<QString> {
        if (request.command == cmd::kReplaceRecord && first) {
            first = false;
            store.WriteRecord(db, kCallItem, "2", other);
        }
        return std::nullopt;
    };
    const FeedResult result = FeedCalls(store, login, db, calls(1));
    EXPECT_EQ(result.keys, QStringList({"3"}));
    // Both sides go through the same preparation, so only a real change of the other feeder's
    // record fails here. A missing record compares as empty text instead of being dereferenced.
    EXPECT_EQ(tavo::PrepareRecordValue(store.record(db, kCallItem, "2").value_or("")), tavo::PrepareRecordValue(other));
}

TEST_F(FeedCallsTest, AReplyLostAfterTheWriteCountsAsWritten)
{
    store.setDatabase(db);
    // The store carries out the write and only then is the reply replaced by a timeout error, so
    // the feeder is told of a failure although the record exists.
    store.scriptReplyAfterServing(cmd::kReplaceRecord, tavo::ErrorLine(QStringLiteral("命令响应超时")), 1);
    const FeedResult result = FeedCalls(store, login, db, calls(1));
    EXPECT_EQ(result.keys, QStringList({"1"}));
    EXPECT_EQ(result.failed, 0);
    // An empty second name shows that the call was not written again under another key.
    EXPECT_EQ(store.GetRecordName(db, kCallItem, 2), "");
}

TEST(BuiltInCalls, ThreeArePricedAndTheBadDateIsNot)
{
    const PricingTables tables = SampleTables();
    AccntConfig config;
    FixedClock clock(QDateTime(QDate(2031, 3, 5), QTime(12, 0)));
    QStringList outcomes;
    for (const CollectorCall& call : BuiltInCalls(QDate(2031, 3, 5))) {
        QString record = CollectorRecord(call, "1");
        // No value means that the record was filled in; otherwise the text is the reason it was
        // not.
        const std::optional<QString> reason = FillCallRecord(record, tables, config, clock);
        outcomes << (reason ? *reason : Tag(record, "话始日期") + " " + Tag(record, "话始时间") + " " +
                                            Tag(record, "话终日期") + " " + Tag(record, "话终时间") + " " +
                                            Tag(record, "所有者"));
    }
    // The first call lasts 135 seconds, from 09:15:00 to 09:17:15. The third starts on the eve of
    // the given date and ends after midnight, so its end date differs from its start date. The
    // last has times but no owner, hence the trailing blank.
    EXPECT_EQ(outcomes, QStringList({"2031-03-05 09:15:00 2031-03-05 09:17:15 前台",
                                     "2031-03-05 10:27:20 2031-03-05 10:30:30 客房部",
                                     "2031-03-04 23:59:30 2031-03-05 00:00:30 客房部", "话始日期不可识别",
                                     "2031-03-05 14:00:00 2031-03-05 14:00:45 "}));
}

}  // namespace
