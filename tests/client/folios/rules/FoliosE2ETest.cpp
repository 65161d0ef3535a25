// Posting, reversing, the guest history and the departures against the
// in-process server: where the records land, in what order, and what two
// terminals posting at the same moment leave behind.
#include "client/common/rules/ReadChecked.h"
#include "client/folios/rules/ChargeKind.h"
#include "client/folios/rules/ChargeLedger.h"
#include "client/folios/rules/FolioPaths.h"
#include "client/folios/rules/GuestHistory.h"
#include "shared/text/Money.h"
#include "shared/text/TaggedText.h"
#include "tests/client/core/ClientTestSupport.h"
#include "tests/client/folios/rules/FoliosTestSupport.h"
#include "tests/support/ForwardingProtocolApi.h"
#include "tests/support/RecordingMessageSink.h"

#include <QFile>

using namespace hostra;
using namespace hostra::folios;
using namespace hostra::test;
using tavo::GetTagValue;
using tavo::ClientTag::GetTagNameAt;

namespace {

// Runs the charge ledger and the guest history over real client connections to a server started
// anew for each test, then reads the stored records back through the first client. Two clients are
// logged in, so one can play the other terminal. A collision is made without threads: a wrapper
// round the first client's api runs the other terminal's whole operation inside a chosen write,
// just before that write is sent. The clock is fixed and moved by hand, so each date in a database
// path is known beforehand.
const QString kFolio = QStringLiteral("270309081500");
const QString kBroadband = QStringLiteral("宽带网络费用");
const QString kDeposit = QStringLiteral("信用押金信息");

// A connection whose n-th 替换记录 first lets another terminal do its work.
class InterleavedApi final : public ForwardingProtocolApi {
public:
    using ForwardingProtocolApi::ForwardingProtocolApi;
    // Counts from 1 over both kinds of replace together. The counter is raised before the
    // comparison, so 0 leaves the hook off.
    int hookAt = 0;
    std::function<void()> meanwhile;

    ReplaceOutcome ReplaceRecord(const QString& d, const QString& i, const QString& k, const QString& v) override
    {
        // The hook runs before the write is forwarded, so whatever the caller worked out from
        // earlier reads is already out of date when its write arrives. The counter passes hookAt
        // once, so a repeated write does not start the other terminal again.
        if (++m_replaces == hookAt && meanwhile)
            meanwhile();
        return ForwardingProtocolApi::ReplaceRecord(d, i, k, v);
    }
    // A numbered record is claimed by a conditional replace.
    CompareWrite ReplaceRecordIf(const QString& d, const QString& i, const QString& k, const QString& v,
                                 const QString& e) override
    {
        // Shares the counter with ReplaceRecord: a plain replace followed by a conditional one are
        // writes 1 and 2.
        if (++m_replaces == hookAt && meanwhile)
            meanwhile();
        return ForwardingProtocolApi::ReplaceRecordIf(d, i, k, v, e);
    }

private:
    int m_replaces = 0;
};

class FoliosE2E : public ::testing::Test {
protected:
    // A failed ASSERT here keeps the test body from running, so no test works on a client that is
    // not connected and logged in.
    void SetUp() override
    {
        ASSERT_TRUE(server.start());
        for (TestClient* c : {&first, &second}) {
            ASSERT_EQ(c->exchange.ConnectServer(QStringLiteral("127.0.0.1"), server.port()), 0);
            ASSERT_EQ(Login(c->exchange, kUser, kPassword), 0);
        }
    }

    // Any outcome but Found gives an empty string, so a test that expects a record compares its
    // text or a tag of it.
    QString read(const QString& db, const QString& item, const QString& key)
    {
        const CheckedRead r = ReadChecked(first.api, db, item, key);
        return r.outcome == ReadOutcome::Found ? tavo::TrimBlanks(r.value) : QString();
    }
    // Record names are asked for by position from 1, and the first empty name ends the list.
    QStringList keys(const QString& db, const QString& item)
    {
        QStringList names;
        for (int n = 1;; ++n) {
            const QString name = first.api.GetRecordName(db, item, n);
            if (name.isEmpty())
                return names;
            names.append(name);
        }
    }

    tavo::ui::RecordingMessageSink sink;
    // Declared before the clients because members are destroyed in reverse order: both clients go
    // first, while their server still exists.
    TestServer server;
    TestClient first;
    TestClient second;
    MemoryLoginState login;
    // Decides the day's journal: 9 March 2027 gives 270309.rvl. A test that needs the next day
    // sets it forward.
    FixedClock clock{QDateTime(QDate(2027, 3, 9), QTime(8, 15))};
    // Handed to each ledger a test builds, those of both terminals included.
    JournalBacklog backlog;
};

// A complete broadband entry with three amounts, 40.00 + 5.00 = 45.00, so that a reversal has to
// negate each of them. Room 301 also marks whose entry it is when a second terminal posts the same
// charge for 302.
QString Broadband()
{
    return BuildChargeRecord(ChargeKind::Broadband, {{QStringLiteral("费用名称"), QStringLiteral("宽带")},
                                                     {QStringLiteral("房间号"), QStringLiteral("301")},
                                                     {QStringLiteral("基本金额"), QStringLiteral("40.00")},
                                                     {QStringLiteral("服务费"), QStringLiteral("5.00")},
                                                     {QStringLiteral("金额"), QStringLiteral("45.00")}});
}

}  // namespace

// Follows one charge through both of its records, the folio's entry and the journal's copy, and
// then through a deletion made on a later day.
TEST_F(FoliosE2E, AChargeIsPostedToTheNewFolioAndItsJournalThenReversedNextDay)
{
    ChargeLedger ledger(first.api, login, clock, backlog);
    // Another folio's broadband entry of the day comes first in the journal.
    ASSERT_EQ(ledger.SaveBills(QStringLiteral("270308200000"), 3, Broadband()).code(), 0);

    // The two numbers differ on purpose. The folio is new and starts at 1, while the journal is
    // shared by the day's folios and already holds one entry, so a mix-up of the two keys would
    // show.
    const PostingResult posted = ledger.SaveBills(kFolio, 3, Broadband());
    EXPECT_EQ(posted.code(), 0);
    EXPECT_EQ(posted.key, QStringLiteral("1"));
    EXPECT_EQ(posted.journalKey, QStringLiteral("2"));
    EXPECT_TRUE(QFile::exists(server.path(QStringLiteral("kzxx/27/03/09/270309081500.rvl"))));
    const QString entry = read(QStringLiteral("kzxx\\27\\03\\09\\270309081500.rvl"), kBroadband, QStringLiteral("1"));
    // The folio's entry ends with its own number in the folio, not the journal's.
    EXPECT_TRUE(entry.endsWith(QStringLiteral("<序号>1</序号>"))) << entry.toStdString();
    const QString journal9 = QStringLiteral("kzxx\\宽带网络费用\\27\\03\\270309.rvl");
    const QString copy = read(journal9, kBroadband, QStringLiteral("2"));
    // The copy is numbered for the journal, 2 instead of 1, and adds the folio's number, which is
    // what leads from a journal entry back to its folio.
    EXPECT_TRUE(copy.endsWith(QStringLiteral("<序号>2</序号>\r\n<结账号>270309081500</结账号>"))) << copy.toStdString();

    // On the next day the reversal has to open a journal of its own, 270310.rvl, where it becomes
    // entry 1.
    clock.set(QDateTime(QDate(2027, 3, 10), QTime(9, 0)));
    const PostingResult deleted = ledger.DelBills(kFolio, 3, posted.key);
    EXPECT_EQ(deleted.code(), 0);
    EXPECT_EQ(deleted.journalKey, QStringLiteral("1"));
    // The entry itself is gone from the folio; only the journals still tell of the charge.
    EXPECT_EQ(read(QStringLiteral("kzxx\\27\\03\\09\\270309081500.rvl"), kBroadband, QStringLiteral("1")), QString());
    const QString reversal = read(QStringLiteral("kzxx\\宽带网络费用\\27\\03\\270310.rvl"), kBroadband, QStringLiteral("1"));
    EXPECT_EQ(GetTagValue(reversal, QStringLiteral("基本金额")), QStringLiteral("-40.00"));
    EXPECT_EQ(GetTagValue(reversal, QStringLiteral("服务费")), QStringLiteral("-5.00"));
    EXPECT_EQ(GetTagValue(reversal, QStringLiteral("金额")), QStringLiteral("-45.00"));
    EXPECT_EQ(GetTagValue(reversal, QStringLiteral("结账号")), kFolio);
    // The day's journal is never changed by the deletion.
    EXPECT_EQ(keys(journal9, kBroadband).size(), 2);
    EXPECT_EQ(GetTagValue(read(journal9, kBroadband, QStringLiteral("2")), QStringLiteral("金额")), QStringLiteral("45.00"));
}

// Deposits carry their sum in 信用金额 rather than 金额, so this checks that a reversal negates that tag
// as well, and that the two days together come to nothing.
TEST_F(FoliosE2E, ADeletedCreditLeavesTheJournalsSummingToZero)
{
    ChargeLedger ledger(first.api, login, clock, backlog);
    const QString credit = BuildChargeRecord(ChargeKind::Deposit, {{QStringLiteral("信用保证种类"), QStringLiteral("信用卡")},
                                                                   {QStringLiteral("信用金额"), QStringLiteral("2000.00")}});
    const PostingResult posted = ledger.SaveBills(kFolio, 0, credit);
    ASSERT_EQ(posted.code(), 0);
    clock.set(QDateTime(QDate(2027, 3, 10), QTime(7, 30)));
    ASSERT_EQ(ledger.DelBills(kFolio, 0, posted.key).code(), 0);

    const QString reversal = read(QStringLiteral("kzxx\\信用押金信息\\27\\03\\270310.rvl"), kDeposit, QStringLiteral("1"));
    EXPECT_EQ(GetTagValue(reversal, QStringLiteral("信用金额")), QStringLiteral("-2000.00"));
    // The credit was built without a 金额, and its reversal must read as a plain 0.00.
    EXPECT_EQ(GetTagValue(reversal, QStringLiteral("金额")), QStringLiteral("0.00"));

    QList<tavo::Money> amounts;
    for (const QString& day : {QStringLiteral("270309"), QStringLiteral("270310")}) {
        const QString db = QStringLiteral("kzxx\\信用押金信息\\27\\03\\") + day + QStringLiteral(".rvl");
        const QStringList names = keys(db, kDeposit);
        // Exactly one entry a day: the posting on the 9th, the reversal on the 10th. It has to
        // stop the test, since first() on an empty list is not allowed.
        ASSERT_EQ(names.size(), 1);
        const QString record = read(db, kDeposit, names.first());
        amounts.append(tavo::Money::Read(GetTagValue(record, QStringLiteral("信用金额"))));
        amounts.append(tavo::Money::Read(GetTagValue(record, QStringLiteral("实收金额"))));
    }
    // The 信用金额 pair is 2000.00 and -2000.00; the two 实收金额 must cancel as well for the sum to be
    // 0.00.
    EXPECT_EQ(tavo::Money::Sum(amounts)->toString(), QStringLiteral("0.00"));
}

TEST_F(FoliosE2E, TwoTerminalsPostingAtOnceKeepBothEntries)
{
    // The other terminal posts while this one holds its number for the folio
    // item (first write), or for the journal (second write).
    for (const int hookAt : {1, 2}) {
        SCOPED_TRACE(hookAt);
        // A folio of its own for each round, 270309081501 and then 270309081502, so that the
        // folio's item holds just the two entries of that round.
        const QString folio = QStringLiteral("27030908150%1").arg(hookAt);
        const QString folioDb = FolioChargeDb(folio);
        const QString journal = ChargeJournalDb(kBroadband, clock.today());
        // The journal, unlike the folio, goes on from round to round, so its growth is measured:
        // the second round starts from the entries the first one left.
        const QStringList journalBefore = keys(journal, kBroadband);
        // Built anew in each round because the count of writes has to start from 0.
        InterleavedApi here(first.api);
        ChargeLedger mine(here, login, clock, backlog);
        ChargeLedger theirs(second.api, login, clock, backlog);
        PostingResult other;
        here.hookAt = hookAt;
        // The other posting runs to its end in here, folio entry and journal copy both, and is
        // told apart by room 302.
        here.meanwhile = [&] { other = theirs.SaveBills(folio, 3, Broadband().replace(QStringLiteral("301"), QStringLiteral("302"))); };

        const PostingResult own = mine.SaveBills(folio, 3, Broadband());
        EXPECT_EQ(own.code(), 0);
        EXPECT_EQ(other.code(), 0);
        EXPECT_NE(own.key, other.key);
        EXPECT_NE(own.journalKey, other.journalKey);
        EXPECT_EQ(keys(folioDb, kBroadband).size(), 2);
        EXPECT_TRUE(read(folioDb, kBroadband, own.key).contains(QStringLiteral("301")));
        EXPECT_TRUE(read(folioDb, kBroadband, other.key).contains(QStringLiteral("302")));
        EXPECT_EQ(keys(journal, kBroadband).size(), journalBefore.size() + 2);
        // The number inside the text must match the key it is stored under. A writer that moved to
        // the next free key but kept the old text would fail here.
        EXPECT_TRUE(read(journal, kBroadband, own.journalKey).contains(QStringLiteral("<序号>") + own.journalKey));
        EXPECT_TRUE(read(journal, kBroadband, own.journalKey).contains(QStringLiteral("301")));
        EXPECT_TRUE(read(journal, kBroadband, other.journalKey).contains(QStringLiteral("302")));
    }
    EXPECT_TRUE(sink.calls.isEmpty());
    EXPECT_TRUE(login.log().isEmpty());
}

// The path comes from the id 440301198507150012: its first two digits give the folder 44, its
// ninth to twelfth the file 8507.
TEST_F(FoliosE2E, TheGuestHistoryIsKeptUnderTheCardHoldersProvinceAndBirthMonth)
{
    GuestHistory history(first.api, login);
    ASSERT_EQ(history.UpdateKrLsRec(QStringLiteral("张三"), QStringLiteral("身份证"), QStringLiteral("440301198507150012"),
                                    QStringLiteral("2027-03-09"), kFolio),
              HistoryOutcome::Written);
    EXPECT_TRUE(QFile::exists(server.path(QStringLiteral("kszl/身份证/44/8507.rvl"))));
    const QString record = read(QStringLiteral("kszl\\身份证\\44\\8507.rvl"), kGuestHistoryItem,
                                QStringLiteral("440301198507150012"));
    EXPECT_EQ(GetTagValue(record, QStringLiteral("姓名")), QStringLiteral("张三"));
    EXPECT_EQ(GetTagValue(GetTagValue(record, QStringLiteral("结账号清单")), QStringLiteral("001")), kFolio);
}

TEST_F(FoliosE2E, TwoCheckOutsOfOneGuestAtOnceKeepBothFoliosInTheHistory)
{
    // The other terminal adds its folio to the guest's history just before
    // this one writes: the write compares, and is made again on the record
    // that stands.
    const QString id = QStringLiteral("440301198507150012");
    InterleavedApi here(first.api);
    GuestHistory mine(here, login);
    GuestHistory theirs(second.api, login);
    // The first write is the one to disturb: by then this terminal has read a history without the
    // other folio, and writing that list unchanged would lose it.
    here.hookAt = 1;
    here.meanwhile = [&] {
        EXPECT_EQ(theirs.UpdateKrLsRec(QStringLiteral("张三"), QStringLiteral("身份证"), id,
                                       QStringLiteral("2027-03-09"), QStringLiteral("270309100000")),
                  HistoryOutcome::Written);
    };
    ASSERT_EQ(mine.UpdateKrLsRec(QStringLiteral("张三"), QStringLiteral("身份证"), id, QStringLiteral("2027-03-09"),
                                 kFolio),
              HistoryOutcome::Written);
    const QString record = read(QStringLiteral("kszl\\身份证\\44\\8507.rvl"), kGuestHistoryItem, id);
    const QString list = GetTagValue(record, QStringLiteral("结账号清单"));
    // The other terminal's write landed first and holds 001, so the repeated write has to add this
    // folio as 002 instead of putting its own 001 over it.
    EXPECT_EQ(GetTagValue(list, QStringLiteral("001")), QStringLiteral("270309100000"));
    EXPECT_EQ(GetTagValue(list, QStringLiteral("002")), kFolio);
}

TEST_F(FoliosE2E, DeparturesOfOneDayAreNumberedInTurnAlsoFromTwoTerminals)
{
    const QString block = QStringLiteral("<客人姓名>%1</客人姓名>\r\n<结账日期>2027-03-09</结账日期>");
    GuestHistory one(first.api, login);
    // Gives the day a first departure, so that the two terminals then compete for number 2 in a
    // list that already exists.
    ASSERT_EQ(one.SaveDtldKrQd(block.arg(QStringLiteral("甲"))), QStringLiteral("1"));

    InterleavedApi here(first.api);
    GuestHistory mine(here, login);
    GuestHistory theirs(second.api, login);
    QString otherKey;
    // Number 2 is taken just before this terminal's first write goes out, so that write must not
    // replace it and the guest moves on to 3.
    here.hookAt = 1;
    here.meanwhile = [&] { otherKey = theirs.SaveDtldKrQd(block.arg(QStringLiteral("丙"))); };
    const QString ownKey = mine.SaveDtldKrQd(block.arg(QStringLiteral("乙")));

    EXPECT_EQ(otherKey, QStringLiteral("2"));
    EXPECT_EQ(ownKey, QStringLiteral("3"));
    const QString db = QStringLiteral("kszl\\ldjl\\270309.rvl");
    EXPECT_EQ(keys(db, kDeparturesItem).size(), 3);
    // The keys alone would not show an overwritten entry, so each guest's name is looked for under
    // the number that terminal was given.
    EXPECT_TRUE(read(db, kDeparturesItem, QStringLiteral("2")).contains(QStringLiteral("丙")));
    EXPECT_TRUE(read(db, kDeparturesItem, QStringLiteral("3")).contains(QStringLiteral("乙")));
}
