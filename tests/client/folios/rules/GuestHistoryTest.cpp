// The guest history and the day's departures against the in-memory store.
#include "client/folios/rules/FolioPaths.h"
#include "client/folios/rules/GuestHistory.h"
#include "tests/client/folios/rules/FoliosTestSupport.h"

#include <gtest/gtest.h>

using namespace hostra;
using namespace hostra::folios;
using namespace hostra::test;
namespace cmd = tavo::protocol::cmd;

// Checks how a guest's document becomes a database path, how settlements gather in one history
// record, and how departures are numbered within their day. The path rules are called directly;
// the rest goes through GuestHistory on a fresh in-memory store, so numbering starts from 1 in
// each test. That store can also lose an answer on demand and counts the requests it gets, which
// lets the tests tell a refusal made before any request from a failure met on the way.
TEST(GuestHistoryPaths, TheDatabaseIsCutFromASafeIdOnly)
{
    // An identity card of 15 digits has a two-digit year, so 7801 is cut from digits 7 to 10; one
    // of 18 has the century too, so it comes from digits 9 to 12. Another length, such as 16,
    // gives no path. A passport number is trimmed and put in capitals, then its first two
    // characters name the folder and its first eight the file: xy12345678 gives XY\XY123456.rvl.
    // Separators, colons, inner blanks and non-Latin characters give an empty path, since both
    // kind and id become part of a file name.
    const struct {
        const char* kind;
        const char* id;
        const char* db;  // "" when no history is kept
    } cases[] = {
        {"身份证", "120101780101123", "kszl\\身份证\\12\\7801.rvl"},
        {"身份证", "120101197801011234", "kszl\\身份证\\12\\7801.rvl"},
        {"身份证", "44030119850715001x", "kszl\\身份证\\44\\8507.rvl"},
        {"身份证", "1201011978010112", ""},
        {"护照证件", " xy12345678 ", "kszl\\护照证件\\XY\\XY123456.rvl"},
        {"护照证件", "g1234", ""},
        {"护照", "g1234567", ""},
        {"护照证件", " e 1234567", ""},
        {"护照证件", "E1234/567", ""},
        {"护照证件", "E1234567:", ""},
        {"护照证件", "AB12中文56", ""},
        {"..\\x", "E12345678", ""},
        {"护照/..", "E12345678", ""},
        {"护照..证", "E12345678", ""},
        {"护照:证", "E12345678", ""},
        {"护照\t证", "E12345678", ""},
        {"护照|证", "E12345678", ""},
    };
    for (const auto& c : cases) {
        // Names the row in a failure, as the loop's line is the same for each.
        SCOPED_TRACE(std::string(c.kind) + " " + c.id);
        EXPECT_EQ(GuestHistoryDb(QString::fromUtf8(c.kind), QString::fromUtf8(c.id)), QString::fromUtf8(c.db));
    }
    // The key keeps the whole number, trimmed and with a capital X, so one card typed in two ways
    // finds one record.
    EXPECT_EQ(GuestHistoryKey(QStringLiteral(" 44030119850715001x ")), QStringLiteral("44030119850715001X"));
    EXPECT_EQ(DeparturesDayDb(QDate(2027, 3, 5)), QStringLiteral("kszl\\ldjl\\270305.rvl"));
}

TEST(GuestHistory, ALaterSettlementKeepsTheNameAndAddsTheNextEntry)
{
    FakeRvlStore store;
    MemoryLoginState login;
    GuestHistory history(store, login);
    const QString db = QStringLiteral("kszl\\护照证件\\E1\\E1234567.rvl");
    // Blanks and a small letter on purpose: the later calls with E1234567 must reach this same
    // record.
    ASSERT_EQ(history.UpdateKrLsRec(QStringLiteral("张三"), QStringLiteral("护照证件"), QStringLiteral(" e1234567 "),
                                      QStringLiteral("2027-03-09"), QStringLiteral("270301120000")),
              HistoryOutcome::Written);
    ASSERT_EQ(history.UpdateKrLsRec(QStringLiteral("张叁"), QStringLiteral("护照证件"), QStringLiteral("E1234567"),
                                      QStringLiteral("2027-03-12"), QStringLiteral("270310090000")),
              HistoryOutcome::Written);
    // The same settlement again (a retry whose first write landed unseen)
    // adds no second entry.
    ASSERT_EQ(history.UpdateKrLsRec(QStringLiteral("张叁"), QStringLiteral("护照证件"), QStringLiteral("E1234567"),
                                      QStringLiteral("2027-03-12"), QStringLiteral("270310090000")),
              HistoryOutcome::Written);
    // The first name 张三 stays although later calls say 张叁, while the date moves on to the latest
    // settlement. The list ends at 002 after three calls.
    EXPECT_EQ(Stored(store, db, kGuestHistoryItem, QStringLiteral("E1234567")),
              QStringLiteral("<姓名>张三</姓名>\r\n<证件号码>E1234567</证件号码>\r\n<结账日期>2027-03-12</结账日期>\r\n"
                             "<结账号清单><001>270301120000</001>\r\n<002>270310090000</002></结账号清单>"));
    // A later settlement is added after it.
    ASSERT_EQ(history.UpdateKrLsRec(QStringLiteral("张叁"), QStringLiteral("护照证件"), QStringLiteral("E1234567"),
                                      QStringLiteral("2027-03-20"), QStringLiteral("270315090000")),
              HistoryOutcome::Written);
    // The number 003 also shows that the repeated settlement used up no place in the list.
    EXPECT_EQ(tavo::GetTagValue(Stored(store, db, kGuestHistoryItem, QStringLiteral("E1234567")), QStringLiteral("003")),
              QStringLiteral("270315090000"));
}

TEST(GuestHistory, NothingIsWrittenForAnUnsafeIdOrAHistoryThatCannotBeRead)
{
    FakeRvlStore store;
    MemoryLoginState login;
    GuestHistory history(store, login);
    EXPECT_EQ(history.UpdateKrLsRec(QStringLiteral("甲"), QStringLiteral("护照证件"), QStringLiteral(" e 1234567"),
                                    QStringLiteral("2027-03-09"), QStringLiteral("270301120000")),
              HistoryOutcome::NotKept);
    EXPECT_EQ(history.UpdateKrLsRec(QStringLiteral("甲"), QStringLiteral("..\\x"), QStringLiteral("E1234567"),
                                    QStringLiteral("2027-03-09"), QStringLiteral("270301120000")),
              HistoryOutcome::NotKept);
    // Not even a read was sent: the id and the kind are judged before the store is asked.
    EXPECT_TRUE(store.requests().isEmpty());

    const QString db = QStringLiteral("kszl\\护照证件\\E1\\E1234567.rvl");
    store.putItem(db, kGuestHistoryItem, {{QStringLiteral("E1234567"), QStringLiteral("<姓名>乙</姓名>")}});
    // The record exists but its read gets no answer. Taking that for a guest without a history
    // would put a new record over 乙.
    store.scriptReply(cmd::kReadRecord, kTimeoutReply);
    EXPECT_EQ(history.UpdateKrLsRec(QStringLiteral("甲"), QStringLiteral("护照证件"), QStringLiteral("E1234567"),
                                    QStringLiteral("2027-03-09"), QStringLiteral("270301120000")),
              HistoryOutcome::Failed);
    EXPECT_EQ(store.requestCount(cmd::kSetRecord), 0);
    // Compares the record itself, so a write by any other command would show too.
    EXPECT_EQ(Stored(store, db, kGuestHistoryItem, QStringLiteral("E1234567")), QStringLiteral("<姓名>乙</姓名>"));
}

TEST(Departures, EachLeavingGuestIsListedUnderTheDayOfCheckOut)
{
    FakeRvlStore store;
    MemoryLoginState login;
    GuestHistory history(store, login);
    const QString db = QStringLiteral("kszl\\ldjl\\270305.rvl");
    const QString block = QStringLiteral("<客人姓名>张三</客人姓名><结账日期>2027-03-05</结账日期>");
    EXPECT_EQ(history.SaveDtldKrQd(block), QStringLiteral("1"));
    // The same text again is a second departure with its own number; equal blocks are not merged.
    EXPECT_EQ(history.SaveDtldKrQd(block), QStringLiteral("2"));
    EXPECT_EQ(Stored(store, db, kDeparturesItem, QStringLiteral("2")), block);
    // The day's database is named by the block's 结账日期. Without that tag, or with a date the
    // calendar lacks such as 30 February, there is no day to list the guest under, and the empty
    // key says so.
    EXPECT_EQ(history.SaveDtldKrQd(QStringLiteral("<客人姓名>李四</客人姓名>")), QString());
    EXPECT_EQ(history.SaveDtldKrQd(QStringLiteral("<结账日期>2027-02-30</结账日期>")), QString());
    // A lost answer after the store took the block lists the guest once.
    store.scriptReplyAfterServing(cmd::kReplaceRecord, kTimeoutReply);
    // The answer was lost but the block is stored, so the call has to find its own entry and
    // return 3. Trying the next number instead would leave the guest under 4 as well.
    EXPECT_EQ(history.SaveDtldKrQd(block), QStringLiteral("3"));
    EXPECT_FALSE(store.record(db, kDeparturesItem, QStringLiteral("4")).has_value());
}
