// Posting and reversing charges against the in-memory store: which write went
// through, what a journal gets, and what a failure leaves behind.
#include "client/folios/rules/ChargeKind.h"
#include "client/folios/rules/ChargeLedger.h"
#include "client/folios/rules/FolioPaths.h"
#include "client/folios/rules/KeptRecords.h"
#include "client/common/rules/Calculator.h"
#include "client/common/rules/FolioClaims.h"
#include "client/common/rules/SettledWrite.h"
#include "shared/text/Money.h"
#include "shared/text/TaggedText.h"
#include "tests/client/folios/rules/FoliosTestSupport.h"
#include "tests/support/RecordingMessageSink.h"
#include "tests/support/TestWriteKeeper.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

using namespace hostra;
using namespace hostra::folios;
using namespace hostra::test;
namespace cmd = tavo::protocol::cmd;

namespace {

const QString kFolio = QStringLiteral("261214093000");
const QString kFolioDb = QStringLiteral("kzxx\\26\\12\\14\\261214093000.rvl");
const QString kCatering = QStringLiteral("餐饮娱乐费用");
const QString kJournal14 = QStringLiteral("kzxx\\餐饮娱乐费用\\26\\12\\261214.rvl");
const QString kJournal15 = QStringLiteral("kzxx\\餐饮娱乐费用\\26\\12\\261215.rvl");

QString Catering(const QString& amount)
{
    return BuildChargeRecord(ChargeKind::Catering, {{QStringLiteral("费用名称"), QStringLiteral("中餐")},
                                                    {QStringLiteral("日期"), QStringLiteral("2026-12-14")},
                                                    {QStringLiteral("金额"), amount},
                                                    {QStringLiteral("经办人"), QStringLiteral("王芳")}});
}

class ChargeLedgerTest : public ::testing::Test {
protected:
    tavo::ui::RecordingMessageSink sink;
    FakeRvlStore store;
    MemoryLoginState login;
    FixedClock clock{QDateTime(QDate(2026, 12, 14), QTime(9, 30))};
    JournalBacklog backlog;
    ChargeLedger ledger{store, login, clock, backlog};

};

// Refuses every write to the databases whose name holds the text.
void RefuseWritesTo(FakeRvlStore& store, const QString& part)
{
    store.interceptor = [part](const FakeRvlStore::Request& r) -> std::optional<QString> {
        if ((r.command == cmd::kReplaceRecord || r.command == cmd::kSetRecord) &&
            r.arg(tavo::protocol::arg::kDatabase).contains(part))
            return kRefused;
        return std::nullopt;
    };
}

// The keys of the item, in the store's order.
QStringList Keys(FakeRvlStore& store, const QString& db, const QString& item)
{
    QStringList keys;
    for (int n = 1;; ++n) {
        const QString key = store.GetRecordName(db, item, n);
        if (key.isEmpty())
            return keys;
        keys.append(key);
    }
}

}  // namespace

TEST_F(ChargeLedgerTest, PostingWritesTheEntryThenItsCopyWithTheJournalsOwnNumber)
{
    store.putItem(kJournal14, kCatering, {{QStringLiteral("4"), QStringLiteral("<金额>1.00</金额>")}});
    const PostingResult result = ledger.SaveBills(kFolio, 2, Catering(QStringLiteral("120.00")));
    EXPECT_EQ(result.code(), 0);
    EXPECT_EQ(result.key, QStringLiteral("1"));
    EXPECT_EQ(result.journalKey, QStringLiteral("5"));
    EXPECT_EQ(Stored(store, kFolioDb, kCatering, QStringLiteral("1")),
              QStringLiteral("<费用名称>中餐</费用名称>\r\n<日期>2026-12-14</日期>\r\n<金额>120.00</金额>\r\n"
                             "<经办人>王芳</经办人>\r\n<序号>1</序号>"));
    EXPECT_EQ(Stored(store, kJournal14, kCatering, QStringLiteral("5")),
              QStringLiteral("<费用名称>中餐</费用名称>\r\n<日期>2026-12-14</日期>\r\n<金额>120.00</金额>\r\n"
                             "<经办人>王芳</经办人>\r\n<序号>5</序号>\r\n<结账号>261214093000</结账号>"));
}

TEST_F(ChargeLedgerTest, ALedgerAsksOnceWhetherItsItemsExistAndLearnsNothingFromARefusal)
{
    store.setDatabase(kFolioDb);
    store.putItem(kJournal14, kCatering, {{QStringLiteral("1"), QStringLiteral("<金额>1.00</金额>")}});
    const auto words = [this] {
        QStringList list;
        for (const FakeRvlStore::Request& request : store.requests())
            list.append(request.command);
        return list;
    };
    // Refused answers teach nothing: the next posting asks again.
    store.scriptReply(cmd::kCreateItem, kRefused);
    RefuseWritesTo(store, kFolio);
    ASSERT_FALSE(ledger.SaveBills(kFolio, 2, Catering(QStringLiteral("10.00"))).folioWritten);
    store.interceptor = nullptr;
    store.clearRequests();
    ASSERT_EQ(ledger.SaveBills(kFolio, 2, Catering(QStringLiteral("20.00"))).code(), 0);
    EXPECT_EQ(words().first(), cmd::kCreateItem);
    // Every item is known now: a posting is its two claims, a search and a write each.
    store.clearRequests();
    const PostingResult third = ledger.SaveBills(kFolio, 2, Catering(QStringLiteral("30.00")));
    EXPECT_EQ(third.key, QStringLiteral("2"));
    EXPECT_EQ(third.journalKey, QStringLiteral("3"));
    EXPECT_EQ(words(), QStringList({cmd::kFieldQuery, cmd::kReplaceRecord, cmd::kFieldQuery, cmd::kReplaceRecord}));
}

TEST_F(ChargeLedgerTest, AnItemTheLedgerCreatedIsNumberedFromOneWithoutASearch)
{
    store.setDatabase(kFolioDb);
    store.putItem(kJournal14, kCatering, {});
    const PostingResult result = ledger.SaveBills(kFolio, 2, Catering(QStringLiteral("120.00")));
    EXPECT_EQ(result.key, QStringLiteral("1"));
    EXPECT_EQ(store.requestCount(cmd::kCreateItem), 2);
    // The folio's item was created just now; the journal's existed and is searched.
    EXPECT_EQ(store.requestCount(cmd::kFieldQuery), 1);
    EXPECT_EQ(Stored(store, kFolioDb, kCatering, QStringLiteral("1")),
              QStringLiteral("<费用名称>中餐</费用名称>\r\n<日期>2026-12-14</日期>\r\n<金额>120.00</金额>\r\n"
                             "<经办人>王芳</经办人>\r\n<序号>1</序号>"));
}

TEST_F(ChargeLedgerTest, AKindOrFolioOutsideTheTableWritesNothing)
{
    for (const auto& [folio, kind] : QList<QPair<QString, int>>{
             {kFolio, 7}, {kFolio, -1}, {QStringLiteral("26121409300"), 2}, {QStringLiteral("..\\..\\x\\1234"), 2}}) {
        SCOPED_TRACE(folio.toStdString() + " " + std::to_string(kind));
        const PostingResult result = ledger.SaveBills(folio, kind, Catering(QStringLiteral("1")));
        EXPECT_FALSE(result.folioWritten);
        EXPECT_NE(result.code(), 0);
        EXPECT_NE(ledger.DelBills(folio, kind, QStringLiteral("1")).code(), 0);
    }
    EXPECT_TRUE(store.requests().isEmpty());
}

TEST(ChargeLedgerFailures, PostingTable)
{
    struct Case {
        const char* name;
        std::function<void(FakeRvlStore&)> arrange;
        bool folioWritten;
        bool journalWritten;
        int code;
        QStringList folioKeys;
        QStringList journalKeys;
    };
    const QList<Case> cases = {
        {"folio write refused twice", [](FakeRvlStore& s) { s.scriptReply(cmd::kReplaceRecord, kRefused, 2); }, false,
         false, 2, {}, {}},
        {"journal write refused", [](FakeRvlStore& s) { RefuseWritesTo(s, QStringLiteral("餐饮娱乐费用\\")); }, true,
         false, 1, {QStringLiteral("1")}, {}},
        {"folio answer lost after the store changed",
         [](FakeRvlStore& s) { s.scriptReplyAfterServing(cmd::kReplaceRecord, kTimeoutReply); }, true, true, 0,
         {QStringLiteral("1")}, {QStringLiteral("1")}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case a hotel and a workstation of its own.
        test::NewTestKeeper();
        tavo::ui::RecordingMessageSink sink;
        FakeRvlStore store;
        MemoryLoginState login;
        FixedClock clock(QDateTime(QDate(2026, 12, 14), QTime(9, 30)));
        JournalBacklog backlog;
        ChargeLedger ledger(store, login, clock, backlog);
        c.arrange(store);

        const PostingResult result = ledger.SaveBills(kFolio, 2, Catering(QStringLiteral("88.00")));
        EXPECT_EQ(result.folioWritten, c.folioWritten);
        EXPECT_EQ(result.journalWritten, c.journalWritten);
        EXPECT_EQ(result.journalMissing(), c.folioWritten && !c.journalWritten);
        EXPECT_EQ(result.code(), c.code);
        EXPECT_EQ(Keys(store, kFolioDb, kCatering), c.folioKeys);
        EXPECT_EQ(Keys(store, kJournal14, kCatering), c.journalKeys);
        EXPECT_TRUE(sink.calls.isEmpty());
    }
}

TEST(ChargeLedgerFailures, AKeptJournalCopyGoesToItsOwnDayBeforeTheNextPosting)
{
    FakeRvlStore store;
    MemoryLoginState login;
    FixedClock clock(QDateTime(QDate(2026, 12, 14), QTime(23, 50)));
    JournalBacklog backlog;
    ChargeLedger ledger(store, login, clock, backlog);
    RefuseWritesTo(store, QStringLiteral("餐饮娱乐费用\\"));
    const PostingResult first = ledger.SaveBills(kFolio, 2, Catering(QStringLiteral("10.00")));
    ASSERT_TRUE(first.journalMissing());
    EXPECT_EQ(Stored(store, kFolioDb, kCatering, first.key).contains(QStringLiteral("<金额>10.00</金额>")), true);

    // Past midnight, with the journal writable again.
    store.interceptor = nullptr;
    clock.set(QDateTime(QDate(2026, 12, 15), QTime(0, 10)));
    store.clearRequests();
    const PostingResult second = ledger.SaveBills(kFolio, 2, Catering(QStringLiteral("20.00")));
    EXPECT_EQ(second.code(), 0);
    EXPECT_TRUE(backlog.isEmpty());
    EXPECT_EQ(Stored(store, kJournal14, kCatering, QStringLiteral("1")),
              QStringLiteral("<费用名称>中餐</费用名称>\r\n<日期>2026-12-14</日期>\r\n<金额>10.00</金额>\r\n"
                             "<经办人>王芳</经办人>\r\n<序号>1</序号>\r\n<结账号>261214093000</结账号>"));
    EXPECT_EQ(Keys(store, kJournal15, kCatering), QStringList{QStringLiteral("1")});
    EXPECT_TRUE(Stored(store, kJournal15, kCatering, QStringLiteral("1")).contains(QStringLiteral("<金额>20.00</金额>")));
    // The kept copy went first, under the folio's claim, given back before
    // the posting's own copy.
    QStringList journals;
    for (const auto& r : store.requests()) {
        if (r.command != cmd::kReplaceRecord)
            continue;
        QString db = r.arg(tavo::protocol::arg::kDatabase);
        if (db == FolioClaimDb())
            db = r.arg(tavo::protocol::arg::kValue).isEmpty() ? QStringLiteral("give back") : QStringLiteral("claim");
        if (journals.isEmpty() || journals.last() != db)
            journals.append(db);
    }
    EXPECT_EQ(journals, (QStringList{kFolioDb, "claim", kJournal14, "give back", kJournal15}));
}

TEST(ChargeLedgerFailures, DeletionTable)
{
    const QString entry = QStringLiteral("<费用名称>中餐</费用名称>\r\n<金额>50.00</金额>\r\n<序号>3</序号>");
    struct Case {
        const char* name;
        bool stored;
        std::function<void(FakeRvlStore&)> arrange;
        bool missing;
        bool deleted;
        bool reversed;
        int code;
    };
    const QList<Case> cases = {
        {"read times out", true, [](FakeRvlStore& s) { s.scriptReply(cmd::kReadRecord, kTimeoutReply); }, false,
         false, false, 2},
        {"entry missing", false, [](FakeRvlStore&) {}, true, false, false, 0},
        {"deletion refused twice", true,
         [](FakeRvlStore& s) {
             s.scriptReply(cmd::kDeleteRecord, tavo::OpenTag(tavo::protocol::kError) + QStringLiteral("删除失败") +
                                                   tavo::CloseTag(tavo::protocol::kError),
                           2);
         },
         false, false, false, 2},
        {"deletion answer lost", true,
         [](FakeRvlStore& s) { s.scriptReplyAfterServing(cmd::kDeleteRecord, kTimeoutReply); }, false, true, true, 0},
        {"reversal refused", true, [](FakeRvlStore& s) { RefuseWritesTo(s, QStringLiteral("餐饮娱乐费用\\")); }, false,
         true, false, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FakeRvlStore store;
        MemoryLoginState login;
        FixedClock clock(QDateTime(QDate(2026, 12, 15), QTime(8, 0)));
        JournalBacklog backlog;
        ChargeLedger ledger(store, login, clock, backlog);
        store.putItem(kFolioDb, kCatering, {});
        if (c.stored)
            ASSERT_EQ(store.WriteRecord(kFolioDb, kCatering, QStringLiteral("3"), entry), 0);
        c.arrange(store);
        store.clearRequests();

        const PostingResult result = ledger.DelBills(kFolio, 2, QStringLiteral("3"));
        EXPECT_EQ(result.missing, c.missing);
        EXPECT_EQ(result.folioWritten, c.deleted);
        EXPECT_EQ(result.journalWritten, c.reversed);
        EXPECT_EQ(result.code(), c.code);
        EXPECT_EQ(store.record(kFolioDb, kCatering, QStringLiteral("3")).has_value(), c.stored && !c.deleted);
        EXPECT_EQ(Keys(store, kJournal15, kCatering).size(), c.reversed ? 1 : 0);
        if (!c.deleted)
            EXPECT_EQ(store.requestCount(cmd::kReplaceRecord) + store.requestCount(cmd::kSetRecord), 0);
    }
}

// ---- a write whose answer never came, and its settling read refused ----

namespace {

const QString kDeposits = QStringLiteral("信用押金信息");

QString Deposit(const char* kind, const char* amountTag, const char* amount, const char* time)
{
    return BuildChargeRecord(ChargeKind::Deposit, {{QStringLiteral("信用保证种类"), QString::fromUtf8(kind)},
                                                   {QStringLiteral("支付方式"), QStringLiteral("现金")},
                                                   {QStringLiteral("日期"), QStringLiteral("2026-12-14")},
                                                   {QStringLiteral("时间"), QString::fromUtf8(time)},
                                                   {QString::fromUtf8(amountTag), QString::fromUtf8(amount)},
                                                   {QStringLiteral("经办人"), QStringLiteral("王芳")}});
}

// The sum of the tag over the item's records.
tavo::Money Sum(FakeRvlStore& store, const QString& db, const QString& item, const QString& tag)
{
    tavo::Money sum;
    for (const QString& key : Keys(store, db, item))
        sum = sum.plus(tavo::Money::Read(tavo::GetTagValue(Stored(store, db, item, key), tag))).value_or(sum);
    return sum;
}

class SettleTimingScope {
public:
    SettleTimingScope() : m_saved(WriteSettleTiming()) { WriteSettleTiming().pauseMs = 0; }
    ~SettleTimingScope() { WriteSettleTiming() = m_saved; }

private:
    SettleTiming m_saved;
};

}  // namespace

// A deposit of 300.00 or a credit of 5000.00 whose reply is lost, then the
// reads that would settle it refused: the clerk's retry never posts it twice
// (no 600.00 received for 300.00 paid), and its journal copy is written once.
TEST(ChargeLedgerTwoFaults, APostingWhoseAnswerNeverCameStandsOnceWithOneCopy)
{
    const SettleTimingScope timing;
    const int reads = WriteSettleTiming().reads;
    const QString journal = ChargeJournalDb(kDeposits, QDate(2026, 12, 14));
    struct Case {
        const char* name;
        const char* kind;
        const char* tag;
        const char* amount;
        bool served;
        int readsRefused;       // after the write
        int retryReadsRefused;  // at the first retry
        int clicks;             // until the posting is confirmed
    };
    const Case cases[] = {
        {"deposit landed, its re-send's read refused", "现金押金", "实收金额", "300.00", true, 1, 0, 1},
        {"deposit never arrived, one read refused", "现金押金", "实收金额", "300.00", false, 1, 0, 1},
        {"deposit landed, no read answered", "现金押金", "实收金额", "300.00", true, reads, 0, 2},
        {"deposit never arrived, no read answered", "现金押金", "实收金额", "300.00", false, reads, 0, 2},
        {"credit landed, the retry's reads refused too", "担保", "信用金额", "5000.00", true, reads, reads, 3},
        {"credit never arrived, the retry's reads refused too", "担保", "信用金额", "5000.00", false, reads, reads, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FakeRvlStore store;
        MemoryLoginState login;
        FixedClock clock(QDateTime(QDate(2026, 12, 14), QTime(9, 30)));
        JournalBacklog backlog;
        // The window's keeper: it lives across the clerk's clicks.
        UnconfirmedWrites pending = test::FreshWrites();
        {
            const LostWrite fault(store, kFolioDb, c.served, c.readsRefused);
            const PostingResult first = ChargeLedger(store, login, clock, backlog, &pending)
                                            .SaveBills(kFolio, 0, Deposit(c.kind, c.tag, c.amount, "09:30:00"));
            EXPECT_TRUE(fault.spent());
            EXPECT_EQ(first.unconfirmed, c.clicks > 1);
            EXPECT_EQ(first.folioWritten, c.clicks == 1);
        }
        int clicks = 1;
        for (; clicks < 5 && !pending.isEmpty(); ++clicks) {
            // The clerk clicks again a little later: the record is built anew.
            int readsLeft = clicks == 1 ? c.retryReadsRefused : 0;
            store.interceptor = [&](const FakeRvlStore::Request& r) -> std::optional<QString> {
                if (r.command == cmd::kReadRecord && readsLeft > 0) {
                    --readsLeft;
                    return kNoConnectionReply;
                }
                return std::nullopt;
            };
            const PostingResult retry = ChargeLedger(store, login, clock, backlog, &pending)
                                            .SaveBills(kFolio, 0, Deposit(c.kind, c.tag, c.amount, "09:31:00"));
            if (!pending.isEmpty()) {
                // Still unknown: nothing new was written.
                EXPECT_TRUE(retry.unconfirmed);
                EXPECT_EQ(Keys(store, kFolioDb, kDeposits).size(), c.served ? 1 : 0);
                continue;
            }
            EXPECT_EQ(retry.code(), 0);
            EXPECT_EQ(retry.key, QStringLiteral("1"));
            // What the window shows is the entry as it stands.
            EXPECT_EQ(tavo::TrimBlanks(retry.record), Stored(store, kFolioDb, kDeposits, QStringLiteral("1")));
        }
        EXPECT_EQ(clicks, c.clicks);
        EXPECT_EQ(Keys(store, kFolioDb, kDeposits), QStringList{QStringLiteral("1")});
        EXPECT_EQ(Sum(store, kFolioDb, kDeposits, QString::fromUtf8(c.tag)).toString(), QString::fromUtf8(c.amount));
        EXPECT_EQ(Keys(store, journal, kDeposits), QStringList{QStringLiteral("1")});
        EXPECT_EQ(Sum(store, journal, kDeposits, QString::fromUtf8(c.tag)).toString(), QString::fromUtf8(c.amount));
        EXPECT_TRUE(backlog.isEmpty());
    }
}

// The copy of an unconfirmed posting follows it from the backlog: written by
// another posting's journal write once the entry is found standing, it is
// not written again when the clerk's retry finds the entry.
TEST(ChargeLedgerTwoFaults, ACopyWrittenFromTheBacklogMeanwhileIsNotWrittenAgainByTheRetry)
{
    const SettleTimingScope timing;
    FakeRvlStore store;
    MemoryLoginState login;
    FixedClock clock(QDateTime(QDate(2026, 12, 14), QTime(9, 30)));
    JournalBacklog backlog;
    UnconfirmedWrites window = test::FreshWrites();
    {
        const LostWrite fault(store, kFolioDb, true, WriteSettleTiming().reads);
        EXPECT_TRUE(ChargeLedger(store, login, clock, backlog, &window)
                        .SaveBills(kFolio, 2, Catering(QStringLiteral("30.00")))
                        .unconfirmed);
    }
    store.interceptor = nullptr;
    // A deposit posted meanwhile (another window): the kept copy goes first.
    EXPECT_EQ(ChargeLedger(store, login, clock, backlog)
                  .SaveBills(kFolio, 0, Deposit("现金押金", "实收金额", "100.00", "09:35:00"))
                  .code(),
              0);
    EXPECT_TRUE(backlog.isEmpty());
    EXPECT_EQ(Keys(store, kJournal14, kCatering).size(), 1);
    const PostingResult retry =
        ChargeLedger(store, login, clock, backlog, &window).SaveBills(kFolio, 2, Catering(QStringLiteral("30.00")));
    EXPECT_EQ(retry.code(), 0);
    EXPECT_EQ(Keys(store, kFolioDb, kCatering), QStringList{QStringLiteral("1")});
    EXPECT_EQ(Keys(store, kJournal14, kCatering).size(), 1);
}

// A journal copy whose answer never came stays in the backlog as unconfirmed
// and is settled, never written again, before the next journal write.
TEST(ChargeLedgerTwoFaults, AJournalCopyWhoseAnswerNeverCameIsSettledNotWrittenAgain)
{
    const SettleTimingScope timing;
    for (const bool served : {true, false}) {
        SCOPED_TRACE(served ? "the copy landed" : "the copy never arrived");
        FakeRvlStore store;
        MemoryLoginState login;
        FixedClock clock(QDateTime(QDate(2026, 12, 14), QTime(9, 30)));
        JournalBacklog backlog;
        ChargeLedger ledger(store, login, clock, backlog);
        {
            const LostWrite fault(store, kJournal14, served, WriteSettleTiming().reads);
            const PostingResult first = ledger.SaveBills(kFolio, 2, Catering(QStringLiteral("30.00")));
            EXPECT_TRUE(fault.spent());
            // The entry stands; its copy is kept with the number it was sent under.
            EXPECT_TRUE(first.journalMissing());
            EXPECT_FALSE(first.unconfirmed);
            ASSERT_EQ(backlog.copies().size(), 1);
            EXPECT_EQ(backlog.copies().first().claimKey, QStringLiteral("1"));
        }
        store.interceptor = nullptr;
        const PostingResult second = ledger.SaveBills(kFolio, 2, Catering(QStringLiteral("45.00")));
        EXPECT_EQ(second.code(), 0);
        EXPECT_TRUE(backlog.isEmpty());
        EXPECT_EQ(Keys(store, kFolioDb, kCatering).size(), 2);
        EXPECT_EQ(Keys(store, kJournal14, kCatering).size(), 2);
        EXPECT_EQ(Sum(store, kJournal14, kCatering, QStringLiteral("金额")).toString(), QStringLiteral("75.00"));
    }
}

// A deletion whose answer never came: the row stays (unconfirmed), the
// retry finishes it and the reversal is written once, into the journal of
// the day of deletion, of an entry whose copy the journal of its own day
// holds.
TEST(ChargeLedgerTwoFaults, ADeletionWhoseAnswerNeverCameIsFinishedByTheRetryWithOneReversal)
{
    const SettleTimingScope timing;
    const QString entry =
        QStringLiteral("<费用名称>中餐</费用名称>\r\n<日期>2026-12-14</日期>\r\n<金额>50.00</金额>\r\n<序号>3</序号>");
    for (const bool served : {true, false}) {
        SCOPED_TRACE(served ? "the deletion landed" : "the deletion never arrived");
        FakeRvlStore store;
        MemoryLoginState login;
        FixedClock clock(QDateTime(QDate(2026, 12, 15), QTime(8, 0)));
        JournalBacklog backlog;
        store.putItem(kFolioDb, kCatering, {{QStringLiteral("3"), entry}});
        store.putItem(kJournal14, kCatering,
                      {{QStringLiteral("8"), QString(entry).replace(QStringLiteral("<序号>3</序号>"), QStringLiteral("<序号>8</序号>")) +
                                                 QStringLiteral("\r\n<结账号>") + kFolio + QStringLiteral("</结账号>")}});
        {
            const LostWrite fault(store, kFolioDb, served, WriteSettleTiming().reads);
            const PostingResult first = ChargeLedger(store, login, clock, backlog).DelBills(kFolio, 2, QStringLiteral("3"));
            EXPECT_TRUE(fault.spent());
            EXPECT_TRUE(first.unconfirmed);
            EXPECT_FALSE(first.folioWritten);
            EXPECT_TRUE(Keys(store, kJournal15, kCatering).isEmpty());
        }
        store.interceptor = nullptr;
        // The next click, with a new ledger as the window makes one per click.
        const PostingResult retry = ChargeLedger(store, login, clock, backlog).DelBills(kFolio, 2, QStringLiteral("3"));
        EXPECT_EQ(retry.code(), 0);
        EXPECT_EQ(retry.missing, served);
        // Found made: nothing is deleted again, and the window tells it found.
        EXPECT_EQ(retry.retryTaken, served);
        if (served)
            EXPECT_EQ(RetryTakenName(retry), QStringLiteral("删除 中餐 50.00"));
        EXPECT_FALSE(retry.journalMissing());
        EXPECT_FALSE(store.record(kFolioDb, kCatering, QStringLiteral("3")).has_value());
        EXPECT_EQ(Keys(store, kJournal15, kCatering).size(), 1);
        EXPECT_EQ(Sum(store, kJournal15, kCatering, QStringLiteral("金额")).toString(), QStringLiteral("-50.00"));
        EXPECT_TRUE(backlog.isEmpty());
    }
}

// Another posting clicked after an unconfirmed one: the earlier one is
// settled by itself, found standing it stays beside the new one and is
// handed back to be told, and it leaves the keeper. The clerk, told it
// stands, who posts the same charge again (later that day, the next day) is
// making a posting of his own: it is stored, never taken for the one told.
TEST(ChargeLedgerTwoFaults, AnotherPostingAfterAnUnconfirmedOneKeepsBothAndALaterEqualPostingIsItsOwn)
{
    const SettleTimingScope timing;
    for (const bool folioScope : {true, false}) {
        SCOPED_TRACE(folioScope ? "the folio's postings" : "a caller's own");
        test::NewTestKeeper();
        FakeRvlStore store;
        MemoryLoginState login;
        FixedClock clock(QDateTime(QDate(2026, 12, 14), QTime(9, 30)));
        JournalBacklog backlog;
        UnconfirmedWrites own = test::FreshWrites();
        UnconfirmedWrites* const pending = folioScope ? nullptr : &own;
        const UnconfirmedWrites kept = folioScope ? UnconfirmedWrites(FolioScope(kFolio)) : own;
        {
            const LostWrite fault(store, kFolioDb, true, WriteSettleTiming().reads);
            EXPECT_TRUE(ChargeLedger(store, login, clock, backlog, pending)
                            .SaveBills(kFolio, 2, Catering(QStringLiteral("30.00")))
                            .unconfirmed);
        }
        store.interceptor = nullptr;
        EXPECT_FALSE(kept.isEmpty());
        const PostingResult next =
            ChargeLedger(store, login, clock, backlog, pending).SaveBills(kFolio, 2, Catering(QStringLiteral("45.00")));
        EXPECT_EQ(next.code(), 0);
        ASSERT_TRUE(next.earlierEntry.has_value());
        EXPECT_EQ(next.earlierEntry->first, QStringLiteral("1"));
        EXPECT_EQ(next.key, QStringLiteral("2"));
        ASSERT_EQ(next.settledEarlier.size(), 1);
        EXPECT_EQ(next.settledEarlier.at(0).text(), QStringLiteral("上次未确认的保存已经核对：中餐 30.00 已经保存"));
        EXPECT_EQ(next.settledEarlier.at(0).key, QStringLiteral("1"));
        EXPECT_EQ(Sum(store, kFolioDb, kCatering, QStringLiteral("金额")).toString(), QStringLiteral("75.00"));
        EXPECT_EQ(Sum(store, kJournal14, kCatering, QStringLiteral("金额")).toString(), QStringLiteral("75.00"));
        // Told: nothing of it is kept, nothing of the folio unsettled.
        EXPECT_TRUE(kept.isEmpty());
        EXPECT_TRUE(TestKeeper().entries().isEmpty());
        EXPECT_FALSE(FolioHasUnsettled(kFolio, backlog));

        // The same charge again the next day, after a restart.
        test::RestartTestKeeper();
        clock.set(QDateTime(QDate(2026, 12, 15), QTime(12, 0)));
        const PostingResult again =
            ChargeLedger(store, login, clock, backlog, pending).SaveBills(kFolio, 2, Catering(QStringLiteral("30.00")));
        EXPECT_EQ(again.code(), 0);
        EXPECT_EQ(again.key, QStringLiteral("3"));
        EXPECT_FALSE(again.retryTaken);
        EXPECT_TRUE(again.settledEarlier.isEmpty());
        EXPECT_EQ(Keys(store, kFolioDb, kCatering).size(), 3);
        EXPECT_EQ(Sum(store, kJournal15, kCatering, QStringLiteral("金额")).toString(), QStringLiteral("30.00"));
    }
}

// A window's posting is never taken for a kept one in silence: a kept
// posting the ledger finds standing is told (with who made it) and the
// click is a posting of its own, however equal (the window asked first).
// Only a settlement resuming its own kept step (its pending writes) takes
// it, and only for the same entry, its number, date and time aside; an
// entry kept by an older program, without its digest, is no step's.
TEST(ChargeLedgerTwoFaults, AKeptPostingIsTakenOnlyByTheSettlementResumingItsOwnStep)
{
    const SettleTimingScope timing;
    const auto charge = [](const char* name, const char* amount, const char* day, const char* time) {
        return BuildChargeRecord(ChargeKind::Catering, {{QStringLiteral("费用名称"), QString::fromUtf8(name)},
                                                        {QStringLiteral("日期"), QString::fromUtf8(day)},
                                                        {QStringLiteral("时间"), QString::fromUtf8(time)},
                                                        {QStringLiteral("金额"), QString::fromUtf8(amount)},
                                                        {QStringLiteral("经办人"), QStringLiteral("王芳")}});
    };
    struct Case {
        const char* name;
        QString retry;
        bool settlement;  // the settlement's own pending writes, else a window's posting
        bool olderEntry;  // the kept entry as an older program wrote it
        bool taken;
    };
    const Case cases[] = {
        {"a window: the same charge a minute later", charge("中餐", "80.00", "2026-12-14", "09:31:00"), false, false, false},
        {"a window: another amount", charge("中餐", "60.00", "2026-12-14", "09:31:00"), false, false, false},
        {"a settlement: its same entry resumed", charge("中餐", "80.00", "2026-12-14", "09:31:00"), true, false, true},
        {"a settlement: another amount", charge("中餐", "60.00", "2026-12-14", "09:31:00"), true, false, false},
        {"a settlement: kept by an older program", charge("中餐", "80.00", "2026-12-14", "09:31:00"), true, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        test::NewTestKeeper();
        FakeRvlStore store;
        MemoryLoginState login;
        login.setUserName(QStringLiteral("王芳"));
        FixedClock clock(QDateTime(QDate(2026, 12, 14), QTime(9, 30)));
        JournalBacklog backlog;
        UnconfirmedWrites own(WriteScope::InMemory(QStringLiteral("settlement")));
        UnconfirmedWrites* pending = c.settlement ? &own : nullptr;
        {
            const LostWrite fault(store, kFolioDb, true, WriteSettleTiming().reads);
            ASSERT_TRUE(ChargeLedger(store, login, clock, backlog, pending)
                            .SaveBills(kFolio, 2, charge("中餐", "80.00", "2026-12-14", "09:30:00"))
                            .unconfirmed);
        }
        store.interceptor = nullptr;
        std::optional<UnconfirmedWrites> folio;
        UnconfirmedWrites& kept = pending ? own : folio.emplace(FolioScope(kFolio));
        ASSERT_EQ(kept.entries().size(), 1);
        EXPECT_EQ(kept.entries().first().subject, c.settlement ? QString() : QStringLiteral("中餐 80.00"));
        if (c.olderEntry) {
            KeptWrite older = kept.entries().first();
            older.retryDigest.clear();
            kept.keepAgain(older);
        }
        MemoryLoginState next;
        next.setUserName(QStringLiteral("李明"));
        const PostingResult retry = ChargeLedger(store, next, clock, backlog, pending).SaveBills(kFolio, 2, c.retry);
        EXPECT_EQ(retry.code(), 0);
        EXPECT_EQ(retry.retryTaken, c.taken);
        EXPECT_EQ(retry.key, c.taken ? QStringLiteral("1") : QStringLiteral("2"));
        EXPECT_EQ(Keys(store, kFolioDb, kCatering).size(), c.taken ? 1 : 2);
        // Not taken, the kept one is told as found, made by its own clerk;
        // taken, nothing is told of another save.
        ASSERT_EQ(retry.settledEarlier.size(), c.taken ? 0 : 1);
        if (!c.taken) {
            EXPECT_EQ(retry.settledEarlier.first().text(), QStringLiteral("上次未确认的保存已经核对：中餐 80.00 已经保存"));
            EXPECT_EQ(retry.settledEarlier.first().operatorName, QStringLiteral("王芳"));
        }
        EXPECT_TRUE(kept.isEmpty());
        EXPECT_TRUE(backlog.isEmpty());
        EXPECT_EQ(Keys(store, kJournal14, kCatering).size(), c.taken ? 1 : 2);
    }
}

TEST(ChargeLedgerReversal, EveryAmountIsNegatedAndADepositGetsAZeroAmount)
{
    const struct {
        const char* entry;
        const char* reversal;
    } cases[] = {
        {"<信用保证种类>押金</信用保证种类><实收金额>500.00</实收金额><信用金额>0.00</信用金额><序号>2</序号>",
         "<信用保证种类>押金</信用保证种类><实收金额>-500.00</实收金额><信用金额>0.00</信用金额><序号>2</序号>\r\n"
         "<结账号>F</结账号>\r\n<金额>0.00</金额>"},
        {"<费用名称>长途</费用名称><话费金额>12.5</话费金额><服务费>1.25</服务费><金额>13.75</金额><序号>4</序号>",
         "<费用名称>长途</费用名称><话费金额>-12.50</话费金额><服务费>-1.25</服务费><金额>-13.75</金额><序号>4</序号>\r\n"
         "<结账号>F</结账号>"},
        {"<基本金额>40.00</基本金额><服务费>5.00</服务费><金额>45.00</金额><序号>1</序号>",
         "<基本金额>-40.00</基本金额><服务费>-5.00</服务费><金额>-45.00</金额><序号>1</序号>\r\n<结账号>F</结账号>"},
        {"<金额>-0.00</金额><序号>9</序号>", "<金额>0.00</金额><序号>9</序号>\r\n<结账号>F</结账号>"},
        {"<金额>-20.00</金额><序号>9</序号>", "<金额>20.00</金额><序号>9</序号>\r\n<结账号>F</结账号>"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.entry);
        QString reversal;
        ASSERT_TRUE(ChargeLedger::ReversalOf(QString::fromUtf8(c.entry), QStringLiteral("F"), &reversal));
        EXPECT_EQ(reversal, QString::fromUtf8(c.reversal));
    }
    QString reversal;
    EXPECT_FALSE(ChargeLedger::ReversalOf(QStringLiteral("<金额>99999999999999999999</金额>"), QStringLiteral("F"),
                                          &reversal));
}

TEST(ChargeKinds, TheTableMapsCodesToItemsAndElementOrders)
{
    const char* items[] = {"信用押金信息", "房费明细信息", "餐饮娱乐费用", "宽带网络费用",
                           "电话计费信息", "团队结算信息", "客房服务费用"};
    for (int code = 0; code < 7; ++code)
        EXPECT_EQ(ChargeItemName(*ChargeKindOf(code)), QString::fromUtf8(items[code]));
    EXPECT_FALSE(ChargeKindOf(7).has_value());
    EXPECT_FALSE(ChargeElements(ChargeKind::Deposit).contains(QStringLiteral("金额")));
    EXPECT_EQ(ChargeElements(ChargeKind::Telephone).size(), 16);
    EXPECT_EQ(ChargeElements(ChargeKind::Telephone).last(), QStringLiteral("备注"));
    // The kind's order, whatever order the values come in; empty values and
    // foreign tags are left out.
    const QString record = BuildChargeRecord(ChargeKind::Broadband, {{QStringLiteral("金额"), QStringLiteral("45.00")},
                                                                     {QStringLiteral("服务费"), QStringLiteral("5.00")},
                                                                     {QStringLiteral("备注"), QString()},
                                                                     {QStringLiteral("结账号"), QStringLiteral("x")},
                                                                     {QStringLiteral("基本金额"), QStringLiteral("40.00")}});
    EXPECT_EQ(record, QStringLiteral("<基本金额>40.00</基本金额>\r\n<服务费>5.00</服务费>\r\n<金额>45.00</金额>"));
}

TEST(ChargeAmounts, ATypedExpressionBecomesMoneyThroughItsDecimalForm)
{
    EXPECT_EQ(tavo::Money::FromCalculated(CalcSub::CalcExpression(QStringLiteral("0.1+0.2")))->toString(),
              QStringLiteral("0.30"));
    EXPECT_EQ(tavo::Money::FromCalculated(CalcSub::CalcExpression(QStringLiteral("33.33")), 0.5)->toString(),
              QStringLiteral("16.67"));
    EXPECT_EQ(tavo::Money::FromCalculated(CalcSub::CalcExpression(QStringLiteral("（１００.００５）")), 0.5)->toString(),
              QStringLiteral("50.00"));
}

// The program ends with a posting left unconfirmed (its reply lost and its
// key unreadable) and a journal copy the journal refused; started again, it
// writes the copies it owes at the login and settles the posting when any
// window posts to that folio again: nothing posted twice, nothing missing
// from the journal.
TEST(ChargeLedgerKeeper, WhatAPostingLeftUnsettledIsFinishedAfterTheProgramStartsAgain)
{
    const SettleTimingScope timing;
    for (const bool served : {true, false}) {
        SCOPED_TRACE(served ? "the posting landed" : "the posting never arrived");
        test::NewTestKeeper();
        FakeRvlStore store;
        MemoryLoginState login;
        FixedClock clock(QDateTime(QDate(2026, 12, 14), QTime(9, 30)));
        {
            // The first program: a deposit whose journal copy is refused,
            // then a slip whose posting is left unconfirmed.
            JournalBacklog backlog;
            RefuseWritesTo(store, QStringLiteral("押金"));
            EXPECT_TRUE(ChargeLedger(store, login, clock, backlog)
                            .SaveBills(kFolio, 0, Deposit("现金押金", "实收金额", "100.00", "09:35:00"))
                            .journalMissing());
            {
                const LostWrite fault(store, kFolioDb, served, WriteSettleTiming().reads);
                EXPECT_TRUE(ChargeLedger(store, login, clock, backlog)
                                .SaveBills(kFolio, 2, Catering(QStringLiteral("80.00")))
                                .unconfirmed);
            }
            store.interceptor = nullptr;
            EXPECT_EQ(backlog.copies().size(), 2);
        }
        test::RestartTestKeeper();

        // The login writes what the journals lack.
        EXPECT_TRUE(WriteJournalBacklog(store, login, clock));
        EXPECT_TRUE(ProgramJournalBacklog().isEmpty());
        EXPECT_EQ(Keys(store, ChargeJournalDb(kDeposits, QDate(2026, 12, 14)), kDeposits).size(), 1);
        EXPECT_EQ(Keys(store, kJournal14, kCatering).size(), served ? 1 : 0);

        // The slip window opens the folio: settled and told first, then the
        // charge posted again asks when it stood (否: nothing stored), and
        // is stored once when it did not.
        ASSERT_EQ(UnconfirmedWrites(FolioScope(kFolio)).entries().size(), 1);
        const QString madeBy = UnconfirmedWrites(FolioScope(kFolio)).entries().first().operatorName;
        tavo::ui::RecordingMessageSink sink;
        TellSettledEarlier(SettleFolioKeptPostings(store, kFolio, login, clock), login);
        EXPECT_EQ(sink.messageTexts(),
                  QStringList{QStringLiteral("上次未确认的保存已经核对：结账号%1 中餐 80.00 %2")
                                  .arg(kFolio, served ? QStringLiteral("已经保存") : QStringLiteral("没有保存，请重新操作"))});
        EXPECT_TRUE(UnconfirmedWrites(FolioScope(kFolio)).isEmpty());
        sink.calls.clear();
        const bool posts = MayPostAgain(store, kFolio, kCatering, Catering(QStringLiteral("80.00")));
        EXPECT_EQ(posts, !served);
        EXPECT_EQ(sink.noByDefaultTexts(),
                  served ? QStringList{QStringLiteral("上次未确认的中餐 80.00已经保存（操作员：%1）。本次是否另记一笔？")
                                           .arg(madeBy)}
                         : QStringList{});
        if (posts) {
            const PostingResult retry =
                ChargeLedger(store, login, clock).SaveBills(kFolio, 2, Catering(QStringLiteral("80.00")));
            EXPECT_EQ(retry.code(), 0);
            EXPECT_EQ(retry.key, QStringLiteral("1"));
        }
        EXPECT_EQ(Keys(store, kFolioDb, kCatering), QStringList{QStringLiteral("1")});
        EXPECT_EQ(Keys(store, kJournal14, kCatering).size(), 1);
        EXPECT_TRUE(ProgramJournalBacklog().isEmpty());
    }
}

// The journal copies a settlement closing a folio owes for entries other
// desks posted: one is written into the journal of the entry's day only where
// neither that journal nor the next day's holds it (one journal record
// answering for one entry), and the backlog of the desk that posted it, run
// afterwards, writes nothing twice. A copy standing in another journal it may
// be in (the day before, a later day up to today) is found there; a journal
// that cannot be read leaves the copy unwritten, nothing kept on a guess.
TEST(ChargeLedgerJournalCopies, AFoliosEntriesGetTheirMissingCopiesOnceWhoeverPostedThem)
{
    const SettleTimingScope timing;
    const QDate day(2026, 12, 14);
    const QString journal = ChargeJournalDb(kDeposits, day);
    const QString nextJournal = ChargeJournalDb(kDeposits, day.addDays(1));
    const QString number = QStringLiteral("序号");
    const auto numbered = [&](const QString& record, const QString& key) {
        return tavo::ClientTag::SetTagValue(record, number, key);
    };
    const auto copyOf = [&](const QString& entry, const QString& key) {
        return tavo::ClientTag::SetTagValue(numbered(entry, key), QStringLiteral("结账号"), kFolio);
    };
    const QString deposit = Deposit("现金押金", "实收金额", "500.00", "09:35:00");
    enum class Journal { Holds, NextDayHolds, DayBeforeHolds, LaterDayHolds, DeadDeskKeeps, TwoEqualOneCopy, Unread };
    struct Case {
        const char* name;
        Journal journal;
        int entries;
        int written;  // copies the check writes into the entry's day
    };
    const Case cases[] = {
        {"its day's journal holds it", Journal::Holds, 1, 0},
        {"the next day's journal holds it", Journal::NextDayHolds, 1, 0},
        {"the day before's journal holds it", Journal::DayBeforeHolds, 1, 0},
        {"a journal three days later holds it (a settlement resumed)", Journal::LaterDayHolds, 1, 0},
        {"missing, kept by the desk that posted it", Journal::DeadDeskKeeps, 1, 1},
        {"two equal entries, one copy", Journal::TwoEqualOneCopy, 2, 1},
        {"its day's journal cannot be read", Journal::Unread, 1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        test::NewTestKeeper();
        FakeRvlStore store;
        MemoryLoginState login;
        FixedClock clock(QDateTime(day.addDays(c.journal == Journal::LaterDayHolds ? 4 : 1), QTime(11, 0)));
        // The desk that posted the entry, with a keeper of its own.
        WriteKeeper deadKeeper{QString()};
        JournalBacklog deadBacklog(&deadKeeper);
        if (c.journal == Journal::DeadDeskKeeps) {
            RefuseWritesTo(store, kDeposits + QLatin1Char('\\'));
            ASSERT_TRUE(ChargeLedger(store, login, clock, deadBacklog).SaveBills(kFolio, 0, deposit).journalMissing());
            store.interceptor = nullptr;
            ASSERT_EQ(deadBacklog.copies().size(), 1);
        } else {
            QList<QPair<QString, QString>> entries;
            for (int n = 1; n <= c.entries; ++n)
                entries.append({QString::number(n), numbered(deposit, QString::number(n))});
            store.putItem(kFolioDb, kDeposits, entries);
        }
        if (c.journal == Journal::Holds || c.journal == Journal::TwoEqualOneCopy)
            store.putItem(journal, kDeposits, {{"7", copyOf(deposit, "7")}});
        if (c.journal == Journal::NextDayHolds)
            store.putItem(nextJournal, kDeposits, {{"3", copyOf(deposit, "3")}});
        if (c.journal == Journal::DayBeforeHolds)
            store.putItem(ChargeJournalDb(kDeposits, day.addDays(-1)), kDeposits, {{"3", copyOf(deposit, "3")}});
        if (c.journal == Journal::LaterDayHolds)
            store.putItem(ChargeJournalDb(kDeposits, day.addDays(3)), kDeposits, {{"3", copyOf(deposit, "3")}});
        if (c.journal == Journal::Unread)
            store.interceptor = [&](const FakeRvlStore::Request& r) -> std::optional<QString> {
                if (r.command == cmd::kReadRecord && r.arg(tavo::protocol::arg::kDatabase) == journal)
                    return kTimeoutReply;
                return std::nullopt;
            };
        const int before = int(Keys(store, journal, kDeposits).size());

        JournalBacklog backlog;
        ChargeLedger closing(store, login, clock, backlog);
        QList<ChargeEntry> held;
        for (const QString& key : Keys(store, kFolioDb, kDeposits))
            held.append({key, Stored(store, kFolioDb, kDeposits, key)});
        ASSERT_EQ(held.size(), c.entries);
        EXPECT_EQ(closing.CopyIfMissing(kFolio, ChargeKind::Deposit, held), c.journal != Journal::Unread);
        EXPECT_TRUE(backlog.isEmpty());
        store.interceptor = nullptr;
        const QStringList written = Keys(store, journal, kDeposits);
        ASSERT_EQ(written.size(), before + c.written);
        for (const QString& key : written)
            EXPECT_TRUE(SameRecordBut(Stored(store, journal, kDeposits, key), copyOf(deposit, key), {number}))
                << Stored(store, journal, kDeposits, key).toStdString();
        EXPECT_TRUE(Keys(store, nextJournal, kDeposits).size() <= 1);
        // The desk that posted it comes back: its backlog finds the copy.
        EXPECT_TRUE(ChargeLedger(store, login, clock, deadBacklog).WriteKeptCopies());
        EXPECT_TRUE(deadBacklog.isEmpty());
        EXPECT_EQ(Keys(store, journal, kDeposits), written);
    }
}

// 中餐 80.00 found standing and told: a later 中餐 80.00 is asked about only
// while the folio still holds an entry equal to it, read at the click. The
// told entry deleted (here or at another desk) is forgotten and the posting
// goes ahead unasked; an equal entry under another number keeps the
// question; a read that gets no answer posts nothing and says so.
TEST(ChargeLedgerQuestion, APostingIsAskedAboutOnlyWhileTheFolioHoldsAnEntryEqualToTheToldOne)
{
    enum class Then { Nothing, Deleted, DeletedEqualStands, NumberReused, Unread };
    struct Case {
        const char* name;
        ChargeKind kind;
        Then then;
        bool asked;
        bool mayPost;  // 否 answered when asked
    };
    const Case cases[] = {
        {"the told charge stands", ChargeKind::Catering, Then::Nothing, true, false},
        {"the told charge deleted", ChargeKind::Catering, Then::Deleted, false, true},
        {"deleted, an equal charge posted after it stands", ChargeKind::Catering, Then::DeletedEqualStands, true, false},
        {"deleted, its number holding another charge", ChargeKind::Catering, Then::NumberReused, false, true},
        {"the folio's charges cannot be read", ChargeKind::Catering, Then::Unread, false, false},
        {"the told deposit deleted", ChargeKind::Deposit, Then::Deleted, false, true},
        {"the told deposit stands", ChargeKind::Deposit, Then::Nothing, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        test::NewTestKeeper();
        tavo::ui::RecordingMessageSink sink;
        FakeRvlStore store;
        MemoryLoginState login;
        FixedClock clock(QDateTime(QDate(2026, 12, 14), QTime(9, 30)));
        SetClock(&clock);
        JournalBacklog backlog;
        ChargeLedger ledger(store, login, clock, backlog);
        const bool deposit = c.kind == ChargeKind::Deposit;
        const QString item = ChargeItemName(c.kind);
        const QString entry =
            deposit ? Deposit("现金押金", "实收金额", "300.00", "09:35:00") : Catering(QStringLiteral("80.00"));
        const PostingResult posted = ledger.SaveBills(kFolio, int(c.kind), entry);
        ASSERT_EQ(posted.code(), 0);
        // Found standing after an unconfirmed save, and told.
        SettledEarlier found{kFolio, c.kind, posted.key, EntryLabel(item, posted.record), false, true, posted.record};
        found.operatorName = QStringLiteral("收银员");
        const QList<KeptFound> told = FoundOf({found}, kFolio);
        ASSERT_TRUE(told.constFirst().told.has_value());
        ASSERT_TRUE(TestKeeper().noteTold({*told.constFirst().told}));

        if (c.then == Then::Deleted || c.then == Then::DeletedEqualStands || c.then == Then::NumberReused)
            ASSERT_TRUE(ledger.DelBills(kFolio, int(c.kind), posted.key).folioWritten);
        if (c.then == Then::DeletedEqualStands)
            ASSERT_EQ(store.WriteRecord(kFolioDb, item, QStringLiteral("2"),
                                        tavo::ClientTag::SetTagValue(posted.record, QStringLiteral("序号"), "2")),
                      0);
        if (c.then == Then::NumberReused)
            ASSERT_EQ(store.WriteRecord(kFolioDb, item, posted.key,
                                        tavo::ClientTag::SetTagValue(Catering(QStringLiteral("30.00")),
                                                                     QStringLiteral("序号"), posted.key)),
                      0);
        if (c.then == Then::Unread)
            store.interceptor = [](const FakeRvlStore::Request& r) -> std::optional<QString> {
                if (r.command == cmd::kReadRecord && r.arg(tavo::protocol::arg::kDatabase) == kFolioDb)
                    return kTimeoutReply;
                return std::nullopt;
            };

        sink.calls.clear();
        sink.noByDefaultAnswers = {tavo::ui::MsgAnswer::No};
        // The clerk's posting of the same fee and amount, its remark aside.
        const QString again = tavo::ClientTag::SetTagValue(entry, QStringLiteral("备注"), QStringLiteral("补录"));
        EXPECT_EQ(MayPostAgain(store, kFolio, item, again), c.mayPost);
        const QString question = QStringLiteral("上次未确认的%1已经保存（操作员：收银员）。本次是否另记一笔？")
                                     .arg(deposit ? QStringLiteral("现金押金 300.00") : QStringLiteral("中餐 80.00"));
        EXPECT_EQ(sink.noByDefaultTexts(), c.asked ? QStringList{question} : QStringList{});
        if (c.then == Then::Unread)
            EXPECT_EQ(sink.messageTexts(), QStringList{kStandingNotReadText});
        // A told write found gone is forgotten; one that stands, or could not
        // be read, is kept for the next click.
        const bool gone = c.mayPost;
        EXPECT_EQ(TestKeeper().toldEqual(FolioScope(kFolio), PostingEqualDigest(kFolio, item, again)).has_value(), !gone);
        store.interceptor = nullptr;
        SetClock(nullptr);
    }
}

// What the clerk is told of a journal copy once its entry stands: a copy
// the journal refused waits in the backlog and is told failed; one whose
// answer never came is told unconfirmed (not noted, when the workstation
// could not note it); a copy written, or written later by the same click
// from the backlog, is told nothing. A deletion's reversal likewise.
TEST(ChargeLedgerNotices, AJournalCopyIsToldFailedOnlyWhenRefusedAndUnconfirmedWhenItsAnswerNeverCame)
{
    const SettleTimingScope timing;
    enum class Journal { Written, Refused, Lost };
    struct Case {
        const char* name;
        Journal journal;
        bool deletion;
        bool noted;
        std::optional<QString> text;
        bool unconfirmed;
    };
    const Case cases[] = {
        {"written", Journal::Written, false, true, std::nullopt, false},
        {"refused", Journal::Refused, false, true, kJournalMissingMessage, false},
        {"answer lost", Journal::Lost, false, true, kJournalUnconfirmedMessage, true},
        {"answer lost, not noted", Journal::Lost, false, false, kJournalUnnotedMessage, true},
        {"reversal refused", Journal::Refused, true, true, kJournalMissingMessage, false},
        {"reversal's answer lost", Journal::Lost, true, true, kReversalUnconfirmedMessage, true},
        {"reversal's answer lost, not noted", Journal::Lost, true, false, kReversalUnnotedMessage, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        test::NewTestKeeper();
        // A workstation whose keeper has no file notes nothing.
        WriteKeeper unnoted{QString()};
        FakeRvlStore store;
        MemoryLoginState login;
        FixedClock clock(QDateTime(QDate(2026, 12, 14), QTime(9, 30)));
        JournalBacklog backlog(c.noted ? nullptr : &unnoted);
        ChargeLedger ledger(store, login, clock, backlog);
        if (c.deletion)
            ASSERT_EQ(ledger.SaveBills(kFolio, 2, Catering(QStringLiteral("30.00"))).code(), 0);
        std::optional<LostWrite> lost;
        if (c.journal == Journal::Refused)
            RefuseWritesTo(store, kJournal14);
        else if (c.journal == Journal::Lost)
            lost.emplace(store, kJournal14, true, WriteSettleTiming().reads);
        const PostingResult result =
            c.deletion ? ledger.DelBills(kFolio, 2, QStringLiteral("1")) : ledger.SaveBills(kFolio, 2, Catering(QStringLiteral("30.00")));
        store.interceptor = nullptr;
        EXPECT_TRUE(result.folioWritten);
        EXPECT_EQ(result.journalUnconfirmed, c.journal == Journal::Lost);
        const std::optional<JournalNotice> notice = JournalCopyNotice(result, backlog);
        EXPECT_EQ(notice ? std::optional<QString>(notice->text) : std::nullopt, c.text);
        if (notice)
            EXPECT_EQ(notice->unconfirmed, c.unconfirmed);
        if (c.journal == Journal::Written)
            continue;
        // The next posting writes it from the backlog: then nothing is told of it.
        EXPECT_EQ(ChargeLedger(store, login, clock, backlog).SaveBills(kFolio, 2, Catering(QStringLiteral("5.00"))).code(),
                  0);
        EXPECT_FALSE(JournalCopyNotice(result, backlog).has_value());
        EXPECT_EQ(Keys(store, kJournal14, kCatering).size(), c.deletion ? 3 : 2);
    }
}

// An entry as the clerk knows it, in what a settling tells.
TEST(ChargeLedgerNotices, AnEntryIsNamedByItsNameOrKindAndItsAmount)
{
    const struct {
        ChargeKind kind;
        const char* record;
        const char* label;
    } cases[] = {
        {ChargeKind::Catering, "<费用名称>中餐</费用名称><金额>80.00</金额><客人>王芳</客人>", "中餐 80.00"},
        {ChargeKind::Deposit, "<信用保证种类>现金押金</信用保证种类><实收金额>100.00</实收金额>", "现金押金 100.00"},
        {ChargeKind::Deposit, "<信用保证种类>担保</信用保证种类><信用金额>5000.00</信用金额>", "担保 5000.00"},
        {ChargeKind::RoomService, "<服务类别>洗衣</服务类别><服务明细>衬衫</服务明细><金额>20.00</金额>", "洗衣 衬衫 20.00"},
        {ChargeKind::Telephone, "<费用名称>长途</费用名称><话费金额>12.00</话费金额><金额>15.00</金额>", "长途 15.00"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(EntryLabel(ChargeItemName(c.kind), QString::fromUtf8(c.record)), QString::fromUtf8(c.label));
    EXPECT_EQ(KeptSaveFoundText(QStringLiteral("中餐 80.00")), QStringLiteral("上次未确认的保存已经核对：中餐 80.00 已经保存"));
    EXPECT_EQ(KeptSaveNotFoundText(QStringLiteral("删除 中餐 80.00")),
              QStringLiteral("上次未确认的保存已经核对：删除 中餐 80.00 没有保存，请重新操作"));
}

// ---- what the keeper's file may make the backlog write ----

namespace {

// A journal copy or reversal as a keeper's file may hold it (planted by
// another account, or kept by this program).
KeptWrite PlantedCopy(const QString& database, const QString& item, const QString& value, const QString& entryDb,
                      const QString& entryKey, const QString& entryDigest, bool reversal = false)
{
    KeptWrite kept;
    kept.scope = {QStringLiteral("journal backlog"), QString()};
    kept.database = database;
    kept.item = item;
    kept.operation = reversal ? KeptOperation::JournalReversal : KeptOperation::JournalCopy;
    kept.sent = ValueDigest(value);
    kept.before = kDigestAbsent;
    kept.value = value;
    kept.follows = KeptWrite::Follows{entryDb, item, entryKey, entryDigest};
    kept.operatorName = QStringLiteral("前台");
    return kept;
}

}  // namespace

// A backlog entry writes only into the journal of its kind, of an entry of
// a folio's own database found standing with the kept digest (a reversal:
// found gone), and what it writes is built from that entry, never taken
// from the file. A copy goes only into the journal of its entry's own day
// and only when that journal lacks it; a reversal only into a journal of a
// day from the entry's to today, of a copy the entry's journal holds, and
// only once. Anything else is dropped, logged and never written: the file
// may be another account's.
TEST(ChargeLedgerBacklogTrust, AnEntryIsWrittenOnlyWhereItsKindWritesAndOnlyWhenMissing)
{
    const SettleTimingScope timing;
    const QString entry = QStringLiteral("<费用名称>中餐</费用名称>\r\n<日期>2026-12-14</日期>\r\n<金额>80.00</金额>\r\n<序号>1</序号>");
    const QString digest = ValueDigest(entry);
    const QString copy = entry + QStringLiteral("\r\n<结账号>") + kFolio + QStringLiteral("</结账号>");
    const QString operatorRecord = QStringLiteral("<用户名称>1</用户名称><密码>1</密码><权限>用户管理</权限>");
    QString reversal;
    ASSERT_TRUE(ChargeLedger::ReversalOf(entry, kFolio, &reversal));
    const QString kJournal10 = ChargeJournalDb(kCatering, QDate(2026, 12, 10));
    const QString kJournal13 = ChargeJournalDb(kCatering, QDate(2026, 12, 13));
    struct Case {
        const char* name;
        KeptWrite kept;
        bool entryStands;
        // What the journal of the 14th holds before the login (copies of
        // the entry, its reversal), and after it, by 金额.
        QStringList before;
        QStringList after;
        bool logged;
    };
    const QString usersDb = QStringLiteral("USER.RVL");
    const QString evilDb = QStringLiteral("EVIL.RVL");
    const Case cases[] = {
        {"a planted operator entry", PlantedCopy(usersDb, QStringLiteral("操作员定义"), operatorRecord, kFolioDb,
                                                 QStringLiteral("1"), digest),
         true, {}, {}, true},
        {"a planted new database", PlantedCopy(evilDb, kCatering, copy, kFolioDb, QStringLiteral("1"), digest), true,
         {}, {}, true},
        {"another kind's journal", PlantedCopy(ChargeJournalDb(kDeposits, QDate(2026, 12, 14)), kDeposits, copy,
                                               kFolioDb, QStringLiteral("1"), digest),
         true, {}, {}, true},
        {"following no folio's entry", PlantedCopy(kJournal14, kCatering, copy, evilDb, QStringLiteral("1"), digest),
         true, {}, {}, true},
        {"its entry not standing", PlantedCopy(kJournal14, kCatering, copy, kFolioDb, QStringLiteral("1"), digest),
         false, {}, {}, true},
        {"a value of its own", PlantedCopy(kJournal14, kCatering, QString(copy).replace(QStringLiteral("80.00"), QStringLiteral("8000.00")), kFolioDb,
                                           QStringLiteral("1"), digest),
         true, {}, {QStringLiteral("80.00")}, false},
        {"a copy of its entry's value", PlantedCopy(kJournal14, kCatering, copy, kFolioDb, QStringLiteral("1"), digest),
         true, {}, {QStringLiteral("80.00")}, false},
        {"a copy into another day's journal", PlantedCopy(kJournal10, kCatering, copy, kFolioDb, QStringLiteral("1"), digest),
         true, {}, {QStringLiteral("80.00")}, false},
        {"a copy its journal holds already", PlantedCopy(kJournal14, kCatering, copy, kFolioDb, QStringLiteral("1"), digest),
         true, {copy}, {QStringLiteral("80.00")}, false},
        {"a reversal of another value",
         PlantedCopy(kJournal14, kCatering, QString(reversal).replace(QStringLiteral("-80.00"), QStringLiteral("-8000.00")), kFolioDb,
                     QStringLiteral("1"), digest, true),
         false, {copy}, {QStringLiteral("80.00")}, true},
        {"a reversal of its entry's value", PlantedCopy(kJournal14, kCatering, reversal, kFolioDb, QStringLiteral("1"), digest, true),
         false, {copy}, {QStringLiteral("-80.00"), QStringLiteral("80.00")}, false},
        {"a reversal of an entry its journal never held", PlantedCopy(kJournal14, kCatering, reversal, kFolioDb, QStringLiteral("1"), digest, true),
         false, {}, {}, true},
        {"a reversal its journal holds already", PlantedCopy(kJournal14, kCatering, reversal, kFolioDb, QStringLiteral("1"), digest, true),
         false, {copy, reversal}, {QStringLiteral("-80.00"), QStringLiteral("80.00")}, false},
        {"a reversal into a day before its entry's", PlantedCopy(kJournal13, kCatering, reversal, kFolioDb, QStringLiteral("1"), digest, true),
         false, {copy}, {QStringLiteral("80.00")}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        test::NewTestKeeper();
        FakeRvlStore store;
        MemoryLoginState login;
        FixedClock clock(QDateTime(QDate(2026, 12, 15), QTime(9, 30)));
        store.putItem(usersDb, QStringLiteral("操作员定义"), {});
        const QString usersBefore = store.databaseText(usersDb);
        store.putItem(kFolioDb, kCatering, {});
        if (c.entryStands)
            ASSERT_EQ(store.WriteRecord(kFolioDb, kCatering, QStringLiteral("1"), entry), 0);
        QList<QPair<QString, QString>> held;
        for (const QString& record : c.before)
            held.append({QString::number(held.size() + 5),
                         QString(record).replace(QStringLiteral("<序号>1</序号>"),
                                                 QStringLiteral("<序号>%1</序号>").arg(held.size() + 5))});
        if (!held.isEmpty())
            store.putItem(kJournal14, kCatering, held);
        ASSERT_TRUE(TestKeeper().put(c.kept));

        EXPECT_TRUE(SettleKeptAtLogin(store, login, clock));
        EXPECT_TRUE(TestKeeper().entries().isEmpty());
        EXPECT_EQ(store.databaseText(usersDb), usersBefore);
        for (const QString& elsewhere : {evilDb, ChargeJournalDb(kDeposits, QDate(2026, 12, 14)), kJournal10, kJournal13})
            EXPECT_FALSE(store.hasDatabase(elsewhere)) << elsewhere.toStdString();
        QStringList amounts;
        for (const QString& key : Keys(store, kJournal14, kCatering)) {
            const QString written = Stored(store, kJournal14, kCatering, key);
            amounts.append(tavo::TrimBlanks(tavo::GetTagValue(written, QStringLiteral("金额"))));
            EXPECT_EQ(tavo::GetTagValue(written, QStringLiteral("结账号")), kFolio);
        }
        amounts.sort();
        EXPECT_EQ(amounts, c.after);
        if (c.logged) {
            // Dropped and logged: where it would have gone.
            ASSERT_EQ(login.log().size(), 1);
            EXPECT_EQ(login.log().first().content, kDroppedCopyLog);
            EXPECT_TRUE(login.log().first().remark.contains(c.kept.database)) << login.log().first().remark.toStdString();
        } else {
            EXPECT_TRUE(login.log().isEmpty());
        }
    }
}

// The keeper's file could not record that a copy was written (its folder
// read-only, a full disk): the copies stay in the file, and the next start
// finds them in their journal and writes none of them again, however many
// equal copies there are; one the journal lacks is written once.
TEST(ChargeLedgerBacklogTrust, ACopyWhoseRemovalTheFileCouldNotRecordIsNeverWrittenTwice)
{
    const SettleTimingScope timing;
    test::NewTestKeeper();
    FakeRvlStore store;
    MemoryLoginState login;
    FixedClock clock(QDateTime(QDate(2026, 12, 14), QTime(9, 30)));
    // Three equal meals but for the moment of the third, each of its own
    // number; the journal took none of their copies.
    const auto meal = [](const char* time) {
        return BuildChargeRecord(ChargeKind::Catering, {{QStringLiteral("费用名称"), QStringLiteral("中餐")},
                                                        {QStringLiteral("日期"), QStringLiteral("2026-12-14")},
                                                        {QStringLiteral("时间"), QString::fromUtf8(time)},
                                                        {QStringLiteral("金额"), QStringLiteral("80.00")}});
    };
    RefuseWritesTo(store, QStringLiteral("餐饮娱乐费用\\"));
    for (const char* time : {"12:00:00", "12:00:00", "12:05:00"})
        ASSERT_TRUE(ChargeLedger(store, login, clock).SaveBills(kFolio, 2, meal(time)).journalMissing());
    store.interceptor = nullptr;
    ASSERT_EQ(ProgramJournalBacklog().copies().size(), 3);
    const QByteArray kept = [] {
        QFile file(test::TestKeeperPath());
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }();

    // The login writes them; the file is then put back as it was, as if
    // their removal had never reached the disk.
    EXPECT_TRUE(WriteJournalBacklog(store, login, clock));
    EXPECT_EQ(Keys(store, kJournal14, kCatering).size(), 3);
    {
        QFile file(test::TestKeeperPath());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(kept);
    }
    test::RestartTestKeeper();
    ASSERT_EQ(ProgramJournalBacklog().copies().size(), 3);
    EXPECT_TRUE(WriteJournalBacklog(store, login, clock));
    EXPECT_EQ(Keys(store, kJournal14, kCatering).size(), 3);
    EXPECT_TRUE(ProgramJournalBacklog().isEmpty());

    // One of the two equal copies lost from the journal: written once more.
    ASSERT_EQ(store.DeleteRecord(kJournal14, kCatering, Keys(store, kJournal14, kCatering).first()), 0);
    {
        QFile file(test::TestKeeperPath());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(kept);
    }
    test::RestartTestKeeper();
    EXPECT_TRUE(WriteJournalBacklog(store, login, clock));
    EXPECT_EQ(Keys(store, kJournal14, kCatering).size(), 3);
    EXPECT_EQ(Sum(store, kJournal14, kCatering, QStringLiteral("金额")).toString(), QStringLiteral("240.00"));
    EXPECT_TRUE(login.log().isEmpty());
}

// A deletion of an entry whose journal copy the journal refused writes the
// copy first; while the journal still refuses it the entry is not deleted,
// so that no reversal reaches the journal without its copy.
TEST(ChargeLedgerBacklogTrust, AnEntryWhoseCopyIsStillOwedIsDeletedOnlyOnceTheCopyIsWritten)
{
    const SettleTimingScope timing;
    test::NewTestKeeper();
    FakeRvlStore store;
    MemoryLoginState login;
    FixedClock clock(QDateTime(QDate(2026, 12, 14), QTime(9, 30)));
    JournalBacklog backlog;
    RefuseWritesTo(store, QStringLiteral("餐饮娱乐费用\\"));
    const PostingResult posted = ChargeLedger(store, login, clock, backlog).SaveBills(kFolio, 2, Catering(QStringLiteral("80.00")));
    ASSERT_TRUE(posted.journalMissing());
    const PostingResult refused = ChargeLedger(store, login, clock, backlog).DelBills(kFolio, 2, posted.key);
    EXPECT_FALSE(refused.folioWritten);
    EXPECT_FALSE(refused.missing);
    EXPECT_TRUE(store.record(kFolioDb, kCatering, posted.key).has_value());
    store.interceptor = nullptr;
    const PostingResult deleted = ChargeLedger(store, login, clock, backlog).DelBills(kFolio, 2, posted.key);
    EXPECT_EQ(deleted.code(), 0);
    EXPECT_FALSE(store.record(kFolioDb, kCatering, posted.key).has_value());
    EXPECT_EQ(Sum(store, kJournal14, kCatering, QStringLiteral("金额")).toString(), QStringLiteral("0.00"));
    EXPECT_EQ(Keys(store, kJournal14, kCatering).size(), 2);
    EXPECT_TRUE(backlog.isEmpty());
}

// A posting left unconfirmed on a folio that is settled since (at another
// desk): at the next login of the clerk who kept it, it is settled and told
// with its folio named, and logged when found standing; another clerk's
// login leaves it to him, and an open folio's waits for its next reading.
TEST(ChargeLedgerKeeper, AKeptPostingOfAFolioSettledSinceIsToldToItsClerkAtTheNextLogin)
{
    const SettleTimingScope timing;
    for (const bool served : {true, false}) {
        SCOPED_TRACE(served ? "the posting landed" : "the posting never arrived");
        test::NewTestKeeper();
        tavo::ui::RecordingMessageSink sink;
        FakeRvlStore store;
        MemoryLoginState login;
        login.setUserName(QStringLiteral("王芳"));
        SetCurrentLogin(&login);
        FixedClock clock(QDateTime(QDate(2026, 12, 14), QTime(9, 30)));
        store.putItem(FolioRegisterDb(), kRegisterItem, {{kFolio, QStringLiteral("<基本信息>王芳</基本信息>")}});
        {
            const LostWrite fault(store, kFolioDb, served, WriteSettleTiming().reads);
            ASSERT_TRUE(ChargeLedger(store, login, clock).SaveBills(kFolio, 2, Catering(QStringLiteral("80.00"))).unconfirmed);
        }
        store.interceptor = nullptr;
        test::RestartTestKeeper();
        // Still open: nothing is told at the login.
        EXPECT_TRUE(SettleKeptAtLogin(store, login, clock));
        EXPECT_TRUE(sink.calls.isEmpty());
        EXPECT_FALSE(UnconfirmedWrites(FolioScope(kFolio)).isEmpty());

        // Checked out at another desk.
        ASSERT_EQ(store.DeleteRecord(FolioRegisterDb(), kRegisterItem, kFolio), 0);
        MemoryLoginState other;
        other.setUserName(QStringLiteral("李明"));
        EXPECT_TRUE(SettleKeptAtLogin(store, other, clock));
        EXPECT_TRUE(sink.calls.isEmpty());
        EXPECT_FALSE(UnconfirmedWrites(FolioScope(kFolio)).isEmpty());

        EXPECT_TRUE(SettleKeptAtLogin(store, login, clock));
        EXPECT_EQ(sink.messageTexts(),
                  QStringList{QStringLiteral("上次未确认的保存已经核对：结账号%1 中餐 80.00 %2")
                                  .arg(kFolio, served ? QStringLiteral("已经保存") : QStringLiteral("没有保存，请重新操作"))});
        QStringList logged;
        for (const MemoryLoginState::LogRecord& record : login.log())
            logged.append(record.content);
        EXPECT_EQ(logged, served ? QStringList{QStringLiteral("餐饮娱乐服务增加操作")} : QStringList{});
        EXPECT_TRUE(UnconfirmedWrites(FolioScope(kFolio)).isEmpty());
        // Its copy reached the journal when it stood, and only then.
        EXPECT_EQ(Keys(store, kJournal14, kCatering).size(), served ? 1 : 0);
        EXPECT_TRUE(ProgramJournalBacklog().isEmpty());
        SetCurrentLogin(nullptr);
    }
}

// A long cut left a thousand postings unconfirmed, on folios checked out at
// another desk since: the clerk's next login settles them all, tells them
// in one box (not a thousand), writes each one's journal copy once, and
// changes the keeper's file a few times only, however many there are. The
// file is made as the program wrote it.
TEST(ChargeLedgerKeeper, AThousandPostingsLeftUnconfirmedAreToldAtTheLoginInOneBox)
{
    const SettleTimingScope timing;
    test::NewTestKeeper();
    tavo::ui::RecordingMessageSink sink;
    FakeRvlStore store;
    MemoryLoginState login;
    login.setUserName(QStringLiteral("王芳"));
    FixedClock clock(QDateTime(QDate(2026, 12, 14), QTime(18, 0)));
    constexpr int kPostings = 1000;
    const QString journal = ChargeJournalDb(kCatering, QDate(2026, 12, 14));
    QJsonArray entries;
    const auto scope = [](const QString& kind, const QString& record) {
        return QJsonObject{{QStringLiteral("kind"), kind}, {QStringLiteral("record"), record}};
    };
    for (int n = 0; n < kPostings; ++n) {
        const QString folio = QStringLiteral("26121409%1").arg(n, 4, 10, QLatin1Char('0'));
        const QString db = FolioChargeDb(folio);
        const QString entry =
            tavo::ClientTag::SetTagValue(Catering(QStringLiteral("80.00")), QStringLiteral("序号"), QStringLiteral("1"));
        // Every other one reached the folio before the cut.
        const bool landed = n % 2 == 0;
        store.putItem(db, kCatering, landed ? QList<QPair<QString, QString>>{{QStringLiteral("1"), entry}}
                                            : QList<QPair<QString, QString>>{});
        entries.append(QJsonObject{{QStringLiteral("id"), QStringLiteral("claim-%1").arg(n)},
                                   {QStringLiteral("scope"), scope(QStringLiteral("folio"), folio)},
                                   {QStringLiteral("database"), db},
                                   {QStringLiteral("item"), kCatering},
                                   {QStringLiteral("key"), QStringLiteral("1")},
                                   {QStringLiteral("operation"), QStringLiteral("claim")},
                                   {QStringLiteral("subject"), QStringLiteral("中餐 80.00")},
                                   {QStringLiteral("operator"), QStringLiteral("王芳")},
                                   {QStringLiteral("time"), QStringLiteral("2026-12-14T12:00:00.000")},
                                   {QStringLiteral("sent"), ValueDigest(entry)},
                                   {QStringLiteral("before"), kDigestAbsent}});
        const QString copy = tavo::ClientTag::SetTagValue(entry, QStringLiteral("结账号"), folio);
        entries.append(QJsonObject{
            {QStringLiteral("id"), QStringLiteral("copy-%1").arg(n)},
            {QStringLiteral("scope"), scope(QStringLiteral("journal backlog"), QString())},
            {QStringLiteral("database"), journal},
            {QStringLiteral("item"), kCatering},
            {QStringLiteral("key"), QString()},
            {QStringLiteral("operation"), QStringLiteral("journal copy")},
            {QStringLiteral("operator"), QStringLiteral("王芳")},
            {QStringLiteral("time"), QStringLiteral("2026-12-14T12:00:00.000")},
            {QStringLiteral("sent"), ValueDigest(copy)},
            {QStringLiteral("before"), kDigestAbsent},
            {QStringLiteral("value"), copy},
            {QStringLiteral("follows"), QJsonObject{{QStringLiteral("database"), db},
                                                    {QStringLiteral("item"), kCatering},
                                                    {QStringLiteral("key"), QStringLiteral("1")},
                                                    {QStringLiteral("digest"), ValueDigest(entry)}}},
            {QStringLiteral("waits"), true}});
    }
    {
        QFile file(test::TestKeeperPath());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(QJsonDocument(QJsonObject{{QStringLiteral("format"), QStringLiteral("Hostra.Unconfirmed")},
                                             {QStringLiteral("version"), 1},
                                             {QStringLiteral("entries"), entries}})
                       .toJson());
        file.setPermissions(QFile::ReadOwner | QFile::WriteOwner);
    }
    SetClock(&clock);
    test::RestartTestKeeper();
    ASSERT_EQ(test::TestKeeper().entries().size(), 2 * kPostings);
    ASSERT_TRUE(sink.calls.isEmpty());

    int fileWrites = 0;
    WriteKeeperBeforeRename() = [&] { ++fileWrites; };
    store.clearRequests();
    EXPECT_TRUE(SettleKeptAtLogin(store, login, clock));
    WriteKeeperBeforeRename() = nullptr;

    // One box: the half that stood, then the half that did not.
    ASSERT_EQ(sink.messageTexts().size(), 1);
    const QStringList lines = sink.messageTexts().first().split(QLatin1Char('\n'));
    ASSERT_EQ(lines.size(), 2);
    EXPECT_EQ(lines.at(0).count(QStringLiteral("中餐 80.00")), kPostings / 2);
    EXPECT_TRUE(lines.at(0).endsWith(QStringLiteral(" 已经保存")));
    EXPECT_EQ(lines.at(1).count(QStringLiteral("中餐 80.00")), kPostings / 2);
    EXPECT_TRUE(lines.at(1).endsWith(QStringLiteral(" 没有保存，请重新操作")));
    // Each that stood has its copy in the journal once; the keeper is empty
    // but for what it remembers as told.
    EXPECT_EQ(Keys(store, journal, kCatering).size(), kPostings / 2);
    EXPECT_TRUE(test::TestKeeper().entries().isEmpty());
    EXPECT_EQ(test::TestKeeper().told().size(), kPostings / 2);
    EXPECT_LE(fileWrites, 4);
    EXPECT_EQ(login.log().size(), kPostings / 2);
    // A handful of requests each: the register, the entry, its copy.
    EXPECT_LE(store.requests().size(), 8 * kPostings);
    SetClock(nullptr);
}

// Two postings of a folio are the same for a clerk when the folio, the
// kind, the fee (a deposit's kind, room service's category and detail) and
// the amount are: the remark, the receipt number, the moment, the operator
// and how the amount was typed do not count.
TEST(ChargeLedgerEqual, APostingIsEqualByFolioKindFeeAndAmountOnly)
{
    const auto digest = [](const QString& folio, ChargeKind kind, const QString& record) {
        return PostingEqualDigest(folio, ChargeItemName(kind), record);
    };
    const QString meal = QStringLiteral("<费用名称>中餐</费用名称><金额>80.00</金额><备注></备注><时间>12:00:00</时间>");
    const QString deposit =
        QStringLiteral("<信用保证种类>现金押金</信用保证种类><支付方式>现金</支付方式><实收金额>300.00</实收金额><备注>收据002</备注>");
    const QString wash = QStringLiteral("<服务类别>洗衣</服务类别><服务明细>衬衫</服务明细><金额>20.00</金额>");
    const struct {
        const char* what;
        QString folio;
        ChargeKind kind;
        QString a, b;
        bool equal;
    } cases[] = {
        {"a remark added", kFolio, ChargeKind::Catering, meal,
         QString(meal).replace(QStringLiteral("<备注></备注>"), QStringLiteral("<备注>补录</备注>")), true},
        {"another moment and clerk", kFolio, ChargeKind::Catering, meal,
         QString(meal).replace(QStringLiteral("12:00:00"), QStringLiteral("15:00:00")) +
             QStringLiteral("<经办人>李明</经办人>"),
         true},
        {"the amount typed otherwise", kFolio, ChargeKind::Catering, meal,
         QString(meal).replace(QStringLiteral("80.00"), QStringLiteral("80")), true},
        {"another amount", kFolio, ChargeKind::Catering, meal,
         QString(meal).replace(QStringLiteral("80.00"), QStringLiteral("80.01")), false},
        {"another fee", kFolio, ChargeKind::Catering, meal,
         QString(meal).replace(QStringLiteral("中餐"), QStringLiteral("晚餐")), false},
        {"a receipt number corrected", kFolio, ChargeKind::Deposit, deposit,
         QString(deposit).replace(QStringLiteral("收据002"), QStringLiteral("收据002A")), true},
        {"another deposit kind", kFolio, ChargeKind::Deposit, deposit,
         QString(deposit).replace(QStringLiteral("现金押金"), QStringLiteral("担保")), false},
        {"another detail of room service", kFolio, ChargeKind::RoomService, wash,
         QString(wash).replace(QStringLiteral("衬衫"), QStringLiteral("西裤")), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const QString a = digest(c.folio, c.kind, c.a);
        ASSERT_FALSE(a.isEmpty());
        EXPECT_EQ(a == digest(c.folio, c.kind, c.b), c.equal);
    }
    // The same entry on another folio, or of another kind, is another.
    EXPECT_NE(digest(kFolio, ChargeKind::Catering, meal), digest(QStringLiteral("261214093001"), ChargeKind::Catering, meal));
    EXPECT_NE(digest(kFolio, ChargeKind::Catering, meal), digest(kFolio, ChargeKind::RoomFee, meal));
    // An entry naming neither fee nor amount is equal to nothing.
    EXPECT_TRUE(digest(kFolio, ChargeKind::Catering, QStringLiteral("<备注>x</备注>")).isEmpty());
}

// ---- the folio's claim around a look for a missing journal copy ----

namespace {

const QString kFolio2 = QStringLiteral("261214094000");

// A catering entry of the folio whose journal copy was refused: it stands
// in the folio, and its copy is kept in the backlog.
void PostWithCopyKept(FakeRvlStore& store, MemoryLoginState& login, FixedClock& clock, JournalBacklog& backlog,
                      const QString& folio, const QString& amount)
{
    RefuseWritesTo(store, kCatering + QLatin1Char('\\'));
    ASSERT_TRUE(ChargeLedger(store, login, clock, backlog).SaveBills(folio, 2, Catering(amount)).journalMissing());
    store.interceptor = nullptr;
}

// What the requests did, in order: "take F", "give back F", "read F"
// (the entry), "journal" (a copy written).
QStringList Steps(const FakeRvlStore& store)
{
    namespace arg = tavo::protocol::arg;
    QStringList steps;
    for (const auto& r : store.requests()) {
        const QString db = r.arg(arg::kDatabase);
        if (r.command == cmd::kReplaceRecord && db == FolioClaimDb())
            steps.append((r.arg(arg::kValue).isEmpty() ? QStringLiteral("give back ") : QStringLiteral("take ")) +
                         r.arg(arg::kKey));
        else if (r.command == cmd::kReadRecord && (db == FolioChargeDb(kFolio) || db == FolioChargeDb(kFolio2)))
            steps.append(QStringLiteral("read ") + (db == FolioChargeDb(kFolio) ? kFolio : kFolio2));
        else if (r.command == cmd::kReplaceRecord && db == kJournal14)
            steps.append(QStringLiteral("journal"));
    }
    return steps;
}

}  // namespace

// The backlog looks for a folio's copy and writes it only under the folio's
// claim. Held at another desk (a check-out of the folio looking for every
// entry's copy) or not to be had now, the copy stays kept and nothing is
// told: the holder or the next walk writes it where still missing. Inside an
// operation that holds the claim, the walk uses it.
TEST(ChargeLedgerJournalClaims, TheBacklogWritesAFoliosCopyOnlyUnderItsClaim)
{
    enum class Holder { Nobody, AnotherDesk, DeadDesk, Unreachable, TheOperation };
    const struct {
        const char* name;
        Holder holder;
        bool written;
    } cases[] = {
        {"nobody holds the claim", Holder::Nobody, true},
        {"another desk holds it", Holder::AnotherDesk, false},
        // Never taken over by the walk, however long it stands: it marks a
        // half-done operation for the desk that takes it over.
        {"a dead desk's claim has stood longer than the lease", Holder::DeadDesk, false},
        {"the claims cannot be read or written", Holder::Unreachable, false},
        {"the operation the walk runs in holds it", Holder::TheOperation, true},
    };
    qint64 steady = 1000;
    FolioClaimTiming().steadyMs = [&steady] { return steady; };
    const QString dead = QStringLiteral("<序号>DEAD</序号><次数>0</次数>");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        test::NewTestKeeper();
        tavo::ui::RecordingMessageSink sink;
        FakeRvlStore store;
        MemoryLoginState login, otherDesk;
        FixedClock clock(QDateTime(QDate(2026, 12, 14), QTime(9, 30)));
        JournalBacklog backlog;
        PostWithCopyKept(store, login, clock, backlog, kFolio, QStringLiteral("80.00"));
        if (c.holder == Holder::DeadDesk) {
            store.putItem(FolioClaimDb(), kFolioClaimItem, {{kFolio, dead}});
            // Seen once, then unchanged for longer than the lease.
            EXPECT_TRUE(ChargeLedger(store, login, clock, backlog).WriteKeptCopies());
            steady += FolioClaimTiming().leaseMs + 1;
        }
        ASSERT_EQ(backlog.copies().size(), 1);
        FolioClaims other(store, otherDesk);
        FolioClaims operation(store, login);
        if (c.holder == Holder::AnotherDesk)
            ASSERT_EQ(other.take({kFolio}), ClaimTake::Taken);
        if (c.holder == Holder::TheOperation)
            ASSERT_EQ(operation.take({kFolio}), ClaimTake::Taken);
        const std::optional<QString> claimBefore = store.record(FolioClaimDb(), kFolioClaimItem, kFolio);
        if (c.holder == Holder::Unreachable)
            store.interceptor = [](const FakeRvlStore::Request& r) -> std::optional<QString> {
                if (r.arg(tavo::protocol::arg::kDatabase) == FolioClaimDb())
                    return kTimeoutReply;
                return std::nullopt;
            };
        store.clearRequests();
        ProtocolApi& api = c.holder == Holder::TheOperation ? operation.api() : static_cast<ProtocolApi&>(store);

        // Nothing failed: the walk is whole either way, and tells nothing.
        EXPECT_TRUE(ChargeLedger(api, login, clock, backlog).WriteKeptCopies());
        EXPECT_TRUE(sink.calls.isEmpty());
        EXPECT_EQ(Keys(store, kJournal14, kCatering).size(), c.written ? 1 : 0);
        EXPECT_EQ(backlog.isEmpty(), c.written);
        if (!c.written)
            for (const auto& r : store.requests())
                EXPECT_FALSE(r.command == cmd::kReadRecord && r.arg(tavo::protocol::arg::kDatabase) != FolioClaimDb())
                    << "looked at " << r.arg(tavo::protocol::arg::kDatabase).toStdString() << " without the claim";
        // The holder's claim is left as it stood; one taken for the walk is
        // given back.
        store.interceptor = nullptr;
        EXPECT_EQ(store.record(FolioClaimDb(), kFolioClaimItem, kFolio), claimBefore);
        if (c.holder == Holder::TheOperation)
            EXPECT_TRUE(operation.holds(kFolio) && !operation.lost());

        // The claim given back (the dead desk's by the operation that took
        // it over), the next walk writes the copy once.
        other.release();
        operation.release();
        if (c.holder == Holder::DeadDesk)
            ASSERT_EQ(store.DeleteRecord(FolioClaimDb(), kFolioClaimItem, kFolio), 0);
        EXPECT_TRUE(ChargeLedger(store, login, clock, backlog).WriteKeptCopies());
        EXPECT_EQ(Keys(store, kJournal14, kCatering).size(), 1);
        EXPECT_TRUE(backlog.isEmpty());
        EXPECT_FALSE(store.record(FolioClaimDb(), kFolioClaimItem, kFolio).has_value());
    }
    FolioClaimTiming() = ClaimTiming();
}

// Several folios: one at a time, each folio's claim taken before its entry
// is read and given back once its copy is written, before the next folio's
// is taken; a busy folio's copy is passed over and the others go on.
TEST(ChargeLedgerJournalClaims, TheWalkHoldsOneFoliosClaimAtATime)
{
    test::NewTestKeeper();
    FakeRvlStore store;
    MemoryLoginState login, otherDesk;
    FixedClock clock(QDateTime(QDate(2026, 12, 14), QTime(9, 30)));
    JournalBacklog backlog;
    PostWithCopyKept(store, login, clock, backlog, kFolio2, QStringLiteral("30.00"));
    PostWithCopyKept(store, login, clock, backlog, kFolio, QStringLiteral("80.00"));
    {
        store.clearRequests();
        EXPECT_TRUE(ChargeLedger(store, login, clock, backlog).WriteKeptCopies());
        EXPECT_EQ(Steps(store), (QStringList{"take " + kFolio2, "read " + kFolio2, "journal", "give back " + kFolio2,
                                             "take " + kFolio, "read " + kFolio, "journal", "give back " + kFolio}));
        EXPECT_EQ(Keys(store, kJournal14, kCatering).size(), 2);
    }
    // kFolio2 busy: kFolio's copy is written all the same.
    PostWithCopyKept(store, login, clock, backlog, kFolio2, QStringLiteral("31.00"));
    PostWithCopyKept(store, login, clock, backlog, kFolio, QStringLiteral("81.00"));
    FolioClaims other(store, otherDesk);
    ASSERT_EQ(other.take({kFolio2}), ClaimTake::Taken);
    store.clearRequests();
    EXPECT_TRUE(ChargeLedger(store, login, clock, backlog).WriteKeptCopies());
    EXPECT_EQ(Steps(store), (QStringList{"take " + kFolio2, "take " + kFolio, "read " + kFolio, "journal",
                                         "give back " + kFolio}));
    ASSERT_EQ(backlog.copies().size(), 1);
    EXPECT_EQ(backlog.first().entryDb, FolioChargeDb(kFolio2));
    EXPECT_EQ(Keys(store, kJournal14, kCatering).size(), 3);
}

// The guarded path (a posting finding its folio settled with it, a
// settlement completing the journals) looks and writes under the claim too.
// Busy, it looks at nothing and keeps the copy guarded; the next walk writes
// it only where the holder has not: one copy either way. A posting whose
// copy waits so is not told a failure.
TEST(ChargeLedgerJournalClaims, TheGuardedPathBusyKeepsTheCopyGuardedForTheNextWalk)
{
    const struct {
        const char* name;
        bool holderWritesIt;
    } cases[] = {
        {"the holder writes the copy meanwhile", true},
        {"the holder does not", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        test::NewTestKeeper();
        tavo::ui::RecordingMessageSink sink;
        FakeRvlStore store;
        MemoryLoginState login, otherDesk;
        FixedClock clock(QDateTime(QDate(2026, 12, 14), QTime(9, 30)));
        JournalBacklog backlog;
        ChargeLedger ledger(store, login, clock, backlog);
        FolioClaims other(store, otherDesk);
        ASSERT_EQ(other.take({kFolio}), ClaimTake::Taken);
        store.clearRequests();
        // The folio was settled with the entry in its due meanwhile.
        const PostingResult result =
            ledger.SaveBills(kFolio, 2, Catering(QStringLiteral("80.00")),
                             [] { return PostingStanding(FolioStanding::Open, true); });
        ASSERT_TRUE(result.folioWritten);
        EXPECT_FALSE(result.journalWritten);
        EXPECT_TRUE(result.journalWaits);
        EXPECT_FALSE(JournalCopyNotice(result, backlog).has_value());
        EXPECT_TRUE(Keys(store, kJournal14, kCatering).isEmpty());
        for (const auto& r : store.requests())
            EXPECT_FALSE(r.command == cmd::kReadRecord && r.arg(tavo::protocol::arg::kDatabase).contains(kCatering + '\\'))
                << "looked at a journal without the claim";
        ASSERT_EQ(backlog.copies().size(), 1);
        EXPECT_TRUE(backlog.first().guarded);

        // The holder (the settlement) writes the copy, or not, and gives the
        // claim back; the next walk leaves one copy.
        WriteKeeper holderKeeper{QString()};
        JournalBacklog holderBacklog(&holderKeeper);
        if (c.holderWritesIt)
            ASSERT_TRUE(ChargeLedger(other.api(), otherDesk, clock, holderBacklog)
                            .CopyIfMissing(kFolio, ChargeKind::Catering, result.key, result.record));
        other.release();
        EXPECT_TRUE(ledger.WriteKeptCopies());
        EXPECT_TRUE(backlog.isEmpty());
        const QStringList copies = Keys(store, kJournal14, kCatering);
        ASSERT_EQ(copies.size(), 1);
        EXPECT_TRUE(SameRecordBut(Stored(store, kJournal14, kCatering, copies.first()),
                                  tavo::ClientTag::SetTagValue(result.record, QStringLiteral("结账号"), kFolio),
                                  {QStringLiteral("序号")}));
        EXPECT_TRUE(sink.calls.isEmpty());
    }
}
