// Checked reads: what a read tells apart, over the in-memory store and
// scripted server answers.
#include "client/common/rules/ReadChecked.h"
#include "shared/protocol/ProtocolWords.h"
#include "shared/text/TaggedText.h"
#include "tests/support/FakeRvlStore.h"

#include <gtest/gtest.h>

using namespace hostra;
namespace cmd = tavo::protocol::cmd;

namespace {

// Checks that a checked read keeps three results apart: a record that was found, one the server
// says is not there, and a read that failed and so proves nothing about the record. Answers come
// either from records put into the in-memory store or from a reply scripted for the read command,
// which stands in for errors the store would not produce by itself. Later tests cover empty
// values, very long items and absent databases.
const QString kDb = QStringLiteral("kfxx\\Kfjbxx.Rvl");
const QString kItem = QStringLiteral("客房基本信息");

struct ScriptedCase {
    const char* name;
    QString reply;  // "" = served by the store
    ReadOutcome outcome;
};

// GoogleTest finds this overload by argument-dependent lookup and prints the case name instead of
// the raw bytes of the struct.
void PrintTo(const ScriptedCase& c, std::ostream* os)
{
    *os << c.name;
}

class ReadCheckedTest : public ::testing::TestWithParam<ScriptedCase> {};

TEST_P(ReadCheckedTest, TellsFoundMissingAndFailed)
{
    FakeRvlStore store;
    store.putItem(kDb, kItem, {{QStringLiteral("101"), QStringLiteral("<房间号>101</房间号>")}});
    const ScriptedCase& c = GetParam();
    // Only the Stored case has an empty reply; it leaves the command unscripted, so the record put
    // above answers the read.
    if (!c.reply.isEmpty())
        store.scriptReply(cmd::kReadRecord, c.reply);
    const CheckedRead read = ReadChecked(store, kDb, kItem, QStringLiteral("101"));
    EXPECT_EQ(read.outcome, c.outcome);
    if (c.outcome != ReadOutcome::Found)
        EXPECT_TRUE(read.value.isEmpty());
}

// An absent database counts as Missing, just like an absent record. A timeout, a lost connection
// or a demand to log in again must be Failed, or a caller could take an unanswered read for an
// absent record.
INSTANTIATE_TEST_SUITE_P(
    Replies, ReadCheckedTest,
    ::testing::Values(ScriptedCase{"Stored", QString(), ReadOutcome::Found},
                      ScriptedCase{"NoRecord", QStringLiteral("<ERROR>没有找到记录或记录空</ERROR>"), ReadOutcome::Missing},
                      ScriptedCase{"NoDatabase", QStringLiteral("<ERROR>数据库不存在</ERROR>"), ReadOutcome::Missing},
                      ScriptedCase{"TimeOut", QStringLiteral("<ERROR>命令响应超时</ERROR>"), ReadOutcome::Failed},
                      ScriptedCase{"NoConnection", QStringLiteral("<ERROR>无法连接服务器</ERROR>"), ReadOutcome::Failed},
                      ScriptedCase{"Relogin", QStringLiteral("<ERROR>请重新登录！</ERROR>"), ReadOutcome::Failed}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ReadChecked, AFoundRecordKeepsItsValue)
{
    FakeRvlStore store;
    store.putItem(kDb, kItem, {{QStringLiteral("101"), QStringLiteral("<房间号>101</房间号>")}});
    const CheckedRead read = ReadChecked(store, kDb, kItem, QStringLiteral("101"));
    ASSERT_EQ(read.outcome, ReadOutcome::Found);
    EXPECT_TRUE(read.value.contains(QStringLiteral("<房间号>101</房间号>")));
}

TEST(ReadChecked, AnEmptyElementIsFoundWithAnEmptyValue)
{
    FakeRvlStore store;
    store.putItem(kDb, kItem, {});
    // ReadRecord hands back the whole reply for an empty value.
    store.scriptReply(cmd::kReadRecord, QStringLiteral("<101></101>\r\n"));
    const CheckedRead read = ReadChecked(store, kDb, kItem, QStringLiteral("101"));
    EXPECT_EQ(read.outcome, ReadOutcome::Found);
    EXPECT_TRUE(read.value.isEmpty());
}

TEST(ReadChecked, MissingMeansOnlyTheServersNotFoundAnswers)
{
    EXPECT_TRUE(IsNotFoundReply(QStringLiteral("<ERROR>没有找到记录或记录空</ERROR>")));
    EXPECT_TRUE(IsNotFoundReply(QStringLiteral("<ERROR>\r\n数据库不存在\r\n</ERROR>")));
    EXPECT_FALSE(IsNotFoundReply(QStringLiteral("<ERROR>数据库操作错误</ERROR>")));
    // The same words outside an ERROR element are ordinary text and not a not-found answer.
    EXPECT_FALSE(IsNotFoundReply(QStringLiteral("没有找到记录或记录空")));
}

}  // namespace

// ReadRecord hands back the whole reply when it is too long for the tag
// lookup; the read still finds the item's records in it.
TEST(ReadChecked, AnItemLongerThanTheTagLookupIsReadWhole)
{
    FakeRvlStore store;
    QList<QPair<QString, QString>> records;
    qsizetype length = 0;
    // Each record adds more than 200 characters, and the loop runs until the total reaches the
    // lookup limit. Keys padded to six digits keep the first and last tags distinct.
    for (int i = 0; length < tavo::kMaxLookupLength; ++i) {
        records.append({QStringLiteral("R%1").arg(i, 6, 10, QLatin1Char('0')),
                        QStringLiteral("<房间号>%1</房间号>").arg(i) + QString(200, QLatin1Char('x'))});
        length += records.last().second.size() + 20;
    }
    store.putItem(kDb, kItem, records);
    // With an empty item name the last argument names the item itself, so the value is all its
    // records without the item's own tags.
    const CheckedRead read = ReadChecked(store, kDb, QString(), kItem);
    ASSERT_EQ(read.outcome, ReadOutcome::Found);
    EXPECT_GE(read.value.size(), tavo::kMaxLookupLength);
    EXPECT_TRUE(read.value.contains(tavo::OpenTag(records.first().first)));
    EXPECT_TRUE(read.value.contains(tavo::CloseTag(records.last().first)));
    EXPECT_FALSE(read.value.contains(tavo::OpenTag(kItem)));
}

TEST(ReadChecked, TellsAMissingDatabaseFromAMissingRecord)
{
    FakeRvlStore store;
    // The item exists but is empty, so reading 101 fails on the record alone and noDatabase stays
    // false.
    store.putItem(kDb, kItem, {});
    EXPECT_TRUE(ReadChecked(store, QStringLiteral("none.rvl"), QString(), kItem).noDatabase);
    const CheckedRead missing = ReadChecked(store, kDb, kItem, QStringLiteral("101"));
    EXPECT_EQ(missing.outcome, ReadOutcome::Missing);
    EXPECT_FALSE(missing.noDatabase);
}
