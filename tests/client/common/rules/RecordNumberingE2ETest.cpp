// Record numbers against the real server, through the client core's
// procedures.
#include "tests/client/common/rules/LoggedInClient.h"

#include "client/common/rules/RecordNumbering.h"
#include "shared/text/TextUtil.h"

using namespace hostra;
using namespace hostra::test;

namespace {

using RecordNumberingE2E = LoggedInClient;

}  // namespace

// Runs record numbering against a live server: asking for the next number, and claiming it by
// writing a record under it. Records are written first and the number is then derived from their
// keys, with later reads confirming what the server holds.
TEST_F(RecordNumberingE2E, NextRecordNumber)
{
    const QString item = QStringLiteral("账目");
    EXPECT_EQ(GetNextRecordNo(api, kDb, item), QStringLiteral("1"));
    // Asking for a number in an item that does not exist answers 1 without creating the item in
    // this database.
    EXPECT_TRUE(client.api.GetItemName(kDb, 1) != item && client.api.GetItemName(kDb, 2) != item);

    ASSERT_EQ(api.CreateItem(kDb, item, QString()), 0);
    ASSERT_EQ(api.WriteRecord(kDb, item, QStringLiteral("3"), QStringLiteral("<金额>1</金额>")), 0);
    ASSERT_EQ(api.WriteRecord(kDb, item, QStringLiteral("8.5"), QStringLiteral("<金额>2</金额>")), 0);
    // The largest key is 8.5, and the next whole number above it is 9.
    EXPECT_EQ(GetNextRecordNo(api, kDb, item), QStringLiteral("9"));

    EXPECT_EQ(GetNextRecordNo(api, QStringLiteral("NEW.RVL"), item), QStringLiteral("1"));
    // For a database that did not exist, the same question leaves the item behind as its second
    // one.
    EXPECT_EQ(client.api.GetItemName(QStringLiteral("NEW.RVL"), 2), item);
}

TEST_F(RecordNumberingE2E, ClaimNextRecordNoTakesTheNumberAfterTheLargest)
{
    const QString item = QStringLiteral("账目");
    ASSERT_EQ(api.CreateItem(kDb, item, QString()), 0);
    ASSERT_EQ(api.WriteRecord(kDb, item, QStringLiteral("7"), QStringLiteral("<金额>1</金额>")), 0);
    MemoryLoginState login;
    // The claim also stores the content under 8; record 7 must stay untouched.
    EXPECT_EQ(ClaimNextRecordNo(api, login, kDb, item, QStringLiteral("<金额>2</金额>")).key, QStringLiteral("8"));
    EXPECT_EQ(tavo::TrimBlanks(client.api.ReadRecord(kDb, item, QStringLiteral("8"))), QStringLiteral("<金额>2</金额>"));
    EXPECT_EQ(tavo::TrimBlanks(client.api.ReadRecord(kDb, item, QStringLiteral("7"))), QStringLiteral("<金额>1</金额>"));
    EXPECT_TRUE(login.log().isEmpty());
}

TEST_F(RecordNumberingE2E, AKeyBeyondAMachineIntegerGetsTheNextDecimalNumber)
{
    const QString item = QStringLiteral("账目");
    ASSERT_EQ(api.CreateItem(kDb, item, QString()), 0);
    // This key exceeds the signed 64-bit maximum of 9223372036854775807, and a double would lose
    // its last digits, so adding one must work on the decimal digits.
    ASSERT_EQ(api.WriteRecord(kDb, item, QStringLiteral("12345678901234567890"), QStringLiteral("<金额>1</金额>")), 0);
    EXPECT_EQ(GetNextRecordNo(api, kDb, item), QStringLiteral("12345678901234567891"));
    MemoryLoginState login;
    EXPECT_EQ(ClaimNextRecordNo(api, login, kDb, item, QStringLiteral("<金额>2</金额>")).key,
              QStringLiteral("12345678901234567891"));
    EXPECT_EQ(tavo::TrimBlanks(client.api.ReadRecord(kDb, item, QStringLiteral("12345678901234567891"))),
              QStringLiteral("<金额>2</金额>"));
}
