// The bisection for the first free number over the in-memory store.
#include "client/partners/rules/FirstFreeNumber.h"
#include "client/partners/rules/GroupCustomer.h"
#include "shared/protocol/ProtocolWords.h"
#include "tests/support/FakeRvlStore.h"

#include <gtest/gtest.h>

using namespace hostra;
using namespace hostra::partners;
namespace cmd = tavo::protocol::cmd;

namespace {

const QString kDb = QStringLiteral("tdxx\\TdxxDB.Rvl");

class FirstFreeNumberTest : public ::testing::Test {
protected:
    // Customers 1..count stored.
    void store(int count)
    {
        // The numbers are stored without a gap, as the bisection relies on every number below the
        // free one being in use.
        QList<QPair<QString, QString>> records;
        for (int n = 1; n <= count; ++n) {
            const QString key = NumberKey(CustomerNumberRange(), n);
            records.append({key, QStringLiteral("<编号>%1</编号>").arg(key)});
        }
        fake.putItem(kDb, kCustomerItem, records);
    }
    FreeNumber find(const NumberRange& range = CustomerNumberRange())
    {
        return FirstFreeNumber(fake, kDb, kCustomerItem, range);
    }
    // Every probe below `free` answers "in use", the others "missing".
    void answerInUseBelow(int free, const NumberRange& range)
    {
        // Both values are captured by copy, because the interceptor runs after this call has
        // returned. Commands other than a record read get nullopt and so no made-up reply.
        fake.interceptor = [free, range](const FakeRvlStore::Request& request) -> std::optional<QString> {
            if (request.command != cmd::kReadRecord)
                return std::nullopt;
            // With the prefix cut off, the key becomes a plain count that compares with `free`:
            // 93120000 gives the range's upper number.
            const int sequence = request.arg(QStringLiteral("记录")).mid(range.prefix.size()).toInt();
            if (sequence < free)
                return QStringLiteral("<%1><编号>x</编号></%1>").arg(request.arg(QStringLiteral("记录")));
            // This is the verdict for a missing record, which marks a number as free; a timeout is
            // also an ERROR reply but must not.
            return QStringLiteral("<ERROR>没有找到记录或记录空</ERROR>");
        };
    }

    FakeRvlStore fake;
};

}  // namespace

TEST_F(FirstFreeNumberTest, FindsTheNumberAfterTheHighestInUse)
{
    struct Case {
        int stored;
        const char* expected;
    };
    for (const Case& c : {Case{0, "93100001"}, Case{1, "93100002"}, Case{7, "93100008"}, Case{12, "93100013"},
                          Case{100, "93100101"}}) {
        fake.removeDatabase(kDb);
        // With 0 stored the database does not exist at all, and the search must still give
        // 93100001.
        if (c.stored > 0)
            store(c.stored);
        const FreeNumber free = find();
        EXPECT_EQ(free.outcome, FreeNumber::Outcome::Found) << c.stored;
        EXPECT_EQ(free.number, QString::fromLatin1(c.expected)) << c.stored;
        // 93100001 to 93120000 is 20000 numbers, plus the outcome of none free; 2^14 is 16384, too
        // few to tell them apart, and 2^15 is enough, hence 15 reads.
        EXPECT_LE(free.reads, 15) << c.stored;
    }
}

TEST_F(FirstFreeNumberTest, AFailedProbeIsNeverTakenForAFreeNumber)
{
    store(7);
    fake.scriptReply(cmd::kReadRecord, QStringLiteral("<ERROR>命令响应超时</ERROR>"));
    const FreeNumber free = find();
    EXPECT_EQ(free.outcome, FreeNumber::Outcome::Failed);
    EXPECT_TRUE(free.number.isEmpty());
    // One read shows that the search stops at the failure instead of probing on.
    EXPECT_EQ(free.reads, 1);
}

TEST_F(FirstFreeNumberTest, TheUpperNumberIsProbedBeforeItIsHandedOut)
{
    NumberRange customers = CustomerNumberRange();
    answerInUseBelow(customers.upper, customers);
    FreeNumber free = find(customers);
    EXPECT_EQ(free.outcome, FreeNumber::Outcome::Found);
    EXPECT_EQ(free.number, QStringLiteral("93120000"));

    // Now 93120000 is in use as well, so no number is left.
    answerInUseBelow(customers.upper + 1, customers);
    free = find(customers);
    EXPECT_EQ(free.outcome, FreeNumber::Outcome::Exhausted);
    EXPECT_TRUE(free.number.isEmpty());

    // A range whose upper number is never handed out.
    const NumberRange suppliers{QString(), 6, 999999, false};
    // 999999 itself would answer "missing" here, yet the false flag keeps it from being handed
    // out.
    answerInUseBelow(suppliers.upper, suppliers);
    free = find(suppliers);
    EXPECT_EQ(free.outcome, FreeNumber::Outcome::Exhausted);
    answerInUseBelow(4321, suppliers);
    free = find(suppliers);
    EXPECT_EQ(free.outcome, FreeNumber::Outcome::Found);
    // The sequence 4321 is padded to the range's six digits.
    EXPECT_EQ(free.number, QStringLiteral("004321"));
}
