// The customer record and the saving of a card over the in-memory store.
#include "client/partners/rules/GroupCustomer.h"
#include "client/common/rules/SettledWrite.h"
#include "shared/protocol/ProtocolWords.h"
#include "shared/text/TaggedText.h"
#include "tests/support/FakeRvlStore.h"
#include "tests/support/TestWriteKeeper.h"

#include <gtest/gtest.h>

using namespace hostra;
using namespace hostra::partners;
namespace cmd = tavo::protocol::cmd;

namespace {

const QString kDb = QStringLiteral("tdxx\\TdxxDB.Rvl");
const QString kTimeout = QStringLiteral("<ERROR>命令响应超时</ERROR>");

class GroupCustomerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        SetParaTexts(&paras);
        login.setUserName(QStringLiteral("张三"));
    }
    void TearDown() override { SetParaTexts(nullptr); }

    void store(int count)
    {
        QList<QPair<QString, QString>> records;
        for (int n = 1; n <= count; ++n) {
            const QString key = NumberKey(CustomerNumberRange(), n);
            records.append({key, QStringLiteral("<编号>%1</编号>\r\n<单位名称>单位%2</单位名称>").arg(key).arg(n)});
        }
        fake.putItem(kDb, kCustomerItem, records);
    }
    static QString Record(const QString& key) { return QStringLiteral("<编号>%1</编号>\r\n<单位名称>新单位</单位名称>").arg(key); }
    // The stored value as the card wrote it (the store keeps it between line breaks).
    QString stored(const QString& key) const
    {
        return fake.record(kDb, kCustomerItem, key).value_or(QString()).trimmed();
    }

    ParameterTextMap paras;
    FakeRvlStore fake;
    MemoryLoginState login;
};

}  // namespace

TEST(GroupCustomerPlaces, DatabasesAndItemsFromTheParameters)
{
    ParameterTextMap paras;
    SetParaTexts(&paras);
    EXPECT_EQ(CustomerDatabase(), QStringLiteral("tdxx\\TdxxDB.Rvl"));
    EXPECT_EQ(CustomerRecentDatabase(), QStringLiteral("tdxx\\最近访问记录.RVL"));
    EXPECT_EQ(CustomerRecentItem(QStringLiteral("张三")), QStringLiteral("张三最近访问记录"));
    EXPECT_EQ(CustomerRecentItem(QStringLiteral("王 五")), QStringLiteral("王_五最近访问记录"));
    EXPECT_EQ(CustomerRecentItem(QStringLiteral("a<b>/c")), QStringLiteral("a_b__c最近访问记录"));
    SetParaTexts(nullptr);
}

TEST(GroupCustomerKeys, OnlyEightCharactersThatMakeATag)
{
    EXPECT_TRUE(IsCustomerKey(QStringLiteral("93100001")));
    for (const char* bad : {"9310001", "931000011", "9310<001", "9310/001", "9310 001", ""})
        EXPECT_FALSE(IsCustomerKey(QString::fromLatin1(bad))) << bad;
}

TEST(GroupCustomerRecord, KeepsForeignTagsRemovesEmptiedOnesAndDisarmsMarkup)
{
    const QString stored =
        QStringLiteral("<编号>93100001</编号>\r\n<传真>0931-1</传真>\r\n<信用额度>5000</信用额度>");
    CustomerFields fields;
    fields.insert(QStringLiteral("编号"), QStringLiteral("93100001"));
    fields.insert(QStringLiteral("单位名称"), QStringLiteral("兰州<b>公司"));
    fields.insert(QStringLiteral("建立日期"), QStringLiteral("2027-3-5"));
    const QString record = BuildCustomerRecord(stored, fields);
    EXPECT_EQ(tavo::GetTagValue(record, QStringLiteral("信用额度")), QStringLiteral("5000"));
    EXPECT_FALSE(record.contains(QStringLiteral("<传真>")));
    EXPECT_EQ(tavo::GetTagValue(record, QStringLiteral("单位名称")), QStringLiteral("兰州＜b＞公司"));
    EXPECT_EQ(tavo::GetTagValue(record, QStringLiteral("建立日期")), QStringLiteral("2027-03-05"));
    EXPECT_FALSE(record.contains(QStringLiteral("<简码>")));

    // A stored value holding a verdict's text keeps it: it is data (a failed
    // read never reaches here).
    const QString marked = QStringLiteral("<备注><ERROR>数据库操作错误</ERROR></备注>");
    EXPECT_EQ(tavo::GetTagValue(BuildCustomerRecord(marked, fields), QStringLiteral("备注")),
              QStringLiteral("<ERROR>数据库操作错误</ERROR>"));
}

TEST_F(GroupCustomerTest, AddingTakesTheFirstFreeNumber)
{
    store(3);
    const CustomerSave saved = AddCustomer(fake, login, &Record);
    EXPECT_EQ(saved.outcome, CustomerSave::Outcome::Saved);
    EXPECT_EQ(saved.key, QStringLiteral("93100004"));
    EXPECT_EQ(stored(QStringLiteral("93100004")), Record(QStringLiteral("93100004")));
}

TEST_F(GroupCustomerTest, ANumberTakenMeanwhileIsComputedAgainAndTheOtherCustomerStays)
{
    store(3);
    const QString other = QStringLiteral("<编号>93100004</编号>\r\n<单位名称>别人的单位</单位名称>");
    int built = 0;
    const CustomerSave saved = AddCustomer(fake, login, [&](const QString& key) {
        // Another terminal saves under the same number just before the claim.
        if (built++ == 0)
            fake.WriteRecord(kDb, kCustomerItem, key, other);
        return Record(key);
    });
    EXPECT_EQ(saved.outcome, CustomerSave::Outcome::Saved);
    EXPECT_EQ(saved.key, QStringLiteral("93100005"));
    EXPECT_EQ(stored(QStringLiteral("93100004")), other);
    EXPECT_EQ(stored(QStringLiteral("93100005")), Record(QStringLiteral("93100005")));
    EXPECT_TRUE(login.log().isEmpty());
}

TEST_F(GroupCustomerTest, FailedReadsAndWritesSaveNothing)
{
    struct Case {
        const char* name;
        QString command;
        int times;
    };
    for (const Case& c : {Case{"probe", cmd::kReadRecord, 1}, Case{"check before the claim", cmd::kReadRecord, -1},
                          Case{"claim", cmd::kReplaceRecord, 2}}) {
        fake.removeDatabase(kDb);
        store(3);
        int reads = 0;
        if (c.times == -1) {
            // The numbering answers, the read just before the claim fails.
            fake.interceptor = [&reads](const FakeRvlStore::Request& request) -> std::optional<QString> {
                if (request.command == cmd::kReadRecord && request.arg(QStringLiteral("记录")) == "93100004" && ++reads == 2)
                    return kTimeout;
                return std::nullopt;
            };
        } else {
            fake.interceptor = nullptr;
            fake.scriptReply(c.command, kTimeout, c.times);
        }
        const CustomerSave saved = AddCustomer(fake, login, &Record);
        fake.interceptor = nullptr;
        EXPECT_EQ(saved.outcome, CustomerSave::Outcome::Failed) << c.name;
        EXPECT_FALSE(fake.record(kDb, kCustomerItem, QStringLiteral("93100004")).has_value()) << c.name;
    }
}

// An add whose claim got no answer and whose number could not be read back
// is kept: the next add reads it first and writes nothing while it stays
// unreadable; found stored, it is told (the card asks the clerk before an
// equal customer is added), and the add takes the next number.
TEST_F(GroupCustomerTest, AnAddThatCouldNotBeConfirmedIsFoundAndToldByTheNextAdd)
{
    const SettleTiming timing = WriteSettleTiming();
    WriteSettleTiming().pauseMs = 0;
    store(3);
    UnconfirmedWrites pending = test::FreshWrites();
    fake.loseAndRefuseNext(cmd::kReplaceRecord, WriteSettleTiming().reads);
    const CustomerSave first = AddCustomer(fake, login, &Record, &pending);
    EXPECT_EQ(first.outcome, CustomerSave::Outcome::Unconfirmed);
    EXPECT_EQ(first.key, QStringLiteral("93100004"));
    EXPECT_FALSE(pending.isEmpty());

    // Still unreadable: unconfirmed again, nothing written.
    fake.loseAndRefuseNext(cmd::kReadRecord, WriteSettleTiming().reads);
    const int writes = fake.requestCount(cmd::kReplaceRecord);
    EXPECT_EQ(AddCustomer(fake, login, &Record, &pending).outcome, CustomerSave::Outcome::Unconfirmed);
    EXPECT_EQ(fake.requestCount(cmd::kReplaceRecord), writes);

    fake.interceptor = nullptr;
    const CustomerSave again = AddCustomer(fake, login, &Record, &pending);
    EXPECT_EQ(again.outcome, CustomerSave::Outcome::Saved);
    ASSERT_TRUE(again.earlier.has_value());
    EXPECT_EQ(again.earlier->key, QStringLiteral("93100004"));
    EXPECT_TRUE(again.earlier->written);
    EXPECT_EQ(again.key, QStringLiteral("93100005"));
    EXPECT_EQ(fake.requestCount(cmd::kReplaceRecord), writes + 1);
    EXPECT_TRUE(pending.isEmpty());
    WriteSettleTiming() = timing;
}

// A claim an earlier add kept (its reply lost, or its request refused, and
// its number unreadable): found stored, it is told as stored whatever
// customer it holds (the card asks the clerk before an equal customer is
// added), and this add takes the next number. Found not written, it is this
// add's to make again when it holds the same customer, its number, short
// code, date and operator aside (a retry the next day by another clerk is
// the same customer): nothing told, and this add takes its number; another
// customer's is told to be added again.
TEST_F(GroupCustomerTest, AKeptClaimFoundStoredIsNeverTakenForTheNextAdd)
{
    const SettleTiming timing = WriteSettleTiming();
    WriteSettleTiming().pauseMs = 0;
    const auto customer = [](const QString& name, const QString& day, const QString& clerk) {
        return [=](const QString& key) {
            CustomerFields fields;
            fields.insert(kCustomerNumberTag, key);
            fields.insert(QStringLiteral("简码"), name == QStringLiteral("甘肃饭店") ? QStringLiteral("GSFD") : QString());
            fields.insert(QStringLiteral("单位名称"), name);
            fields.insert(kCustomerDateTag, day);
            fields.insert(kCustomerOperatorTag, clerk);
            return BuildCustomerRecord(QString(), fields);
        };
    };
    struct Case {
        const char* name;
        bool landed;           // the kept claim's write reached the server
        const char* retried;   // the customer the next add holds
        const char* key;       // the number it is saved under
        std::optional<EarlierAdd> earlier;
        QStringList stored;    // the names under 93100004 and 93100005
    };
    const Case cases[] = {
        {"the same customer, found stored", true, "甘肃饭店", "93100005",
         EarlierAdd{"93100004", {}, "客户 93100004 甘肃饭店", true}, {"甘肃饭店", "甘肃饭店"}},
        {"another customer, the first found stored", true, "青海宾馆", "93100005",
         EarlierAdd{"93100004", {}, "客户 93100004 甘肃饭店", true}, {"甘肃饭店", "青海宾馆"}},
        {"another customer, the first not written", false, "青海宾馆", "93100004",
         EarlierAdd{"93100004", {}, "客户 93100004", false}, {"青海宾馆", ""}},
        {"the same customer, not written", false, "甘肃饭店", "93100004", std::nullopt, {"甘肃饭店", ""}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fake.removeDatabase(kDb);
        store(3);
        UnconfirmedWrites pending = test::FreshWrites();
        // Outlives the interceptor's use of it, through the add below.
        int refused = -1;
        if (c.landed) {
            fake.loseAndRefuseNext(cmd::kReplaceRecord, WriteSettleTiming().reads);
        } else {
            // The claim refused before it reached the store, and the reads after it.
            fake.interceptor = [&refused](const FakeRvlStore::Request& r) -> std::optional<QString> {
                if (refused < 0 && r.command == cmd::kReplaceRecord)
                    refused = WriteSettleTiming().reads + 1;
                if (refused > 0) {
                    --refused;
                    return kTimeout;
                }
                return std::nullopt;
            };
        }
        const CustomerSave first =
            AddCustomer(fake, login, customer(QStringLiteral("甘肃饭店"), QStringLiteral("2027-03-05"), QStringLiteral("张三")),
                        &pending);
        fake.interceptor = nullptr;
        ASSERT_EQ(first.outcome, CustomerSave::Outcome::Unconfirmed);

        const CustomerSave next = AddCustomer(
            fake, login, customer(QString::fromUtf8(c.retried), QStringLiteral("2027-03-06"), QStringLiteral("李四")),
            &pending);
        EXPECT_EQ(next.outcome, CustomerSave::Outcome::Saved);
        EXPECT_EQ(next.key, QString::fromUtf8(c.key));
        ASSERT_EQ(next.earlier.has_value(), c.earlier.has_value());
        if (c.earlier) {
            EXPECT_EQ(next.earlier->key, c.earlier->key);
            EXPECT_EQ(next.earlier->record, c.earlier->record);
            EXPECT_EQ(next.earlier->written, c.earlier->written);
        }
        for (int n = 0; n < 2; ++n)
            EXPECT_EQ(tavo::GetTagValue(stored(NumberKey(CustomerNumberRange(), 4 + n)), QStringLiteral("单位名称")),
                      c.stored.at(n));
        EXPECT_TRUE(pending.isEmpty());
    }
    WriteSettleTiming() = timing;
}

TEST_F(GroupCustomerTest, ModifyingReadsTheStoredRecordFirst)
{
    fake.putItem(kDb, kCustomerItem,
                 {{QStringLiteral("93100002"), QStringLiteral("<编号>93100002</编号>\r\n<外部标记>1</外部标记>")}});
    CustomerFields fields;
    fields.insert(QStringLiteral("编号"), QStringLiteral("93100002"));
    fields.insert(QStringLiteral("单位名称"), QStringLiteral("甘肃饭店"));
    const auto build = [&](const QString& old) { return BuildCustomerRecord(old, fields); };

    CustomerSave saved = ModifyCustomer(fake, QStringLiteral("93100002"), build);
    EXPECT_EQ(saved.outcome, CustomerSave::Outcome::Saved);
    EXPECT_EQ(tavo::GetTagValue(stored(QStringLiteral("93100002")), QStringLiteral("外部标记")), QStringLiteral("1"));

    // A failed read writes nothing, so the other program's tag is never lost.
    fake.clearRequests();
    fake.scriptReply(cmd::kReadRecord, kTimeout);
    fields.insert(QStringLiteral("单位名称"), QStringLiteral("兰州饭店"));
    saved = ModifyCustomer(fake, QStringLiteral("93100002"), build);
    EXPECT_EQ(saved.outcome, CustomerSave::Outcome::Failed);
    EXPECT_EQ(fake.requestCount(cmd::kSetRecord), 0);
    EXPECT_EQ(tavo::GetTagValue(stored(QStringLiteral("93100002")), QStringLiteral("单位名称")), QStringLiteral("甘肃饭店"));

    // A key that cannot be one sends nothing.
    fake.clearRequests();
    EXPECT_EQ(ModifyCustomer(fake, QStringLiteral("93<0002"), build).outcome, CustomerSave::Outcome::Failed);
    EXPECT_TRUE(fake.requests().isEmpty());
}
