// Posting and reversing charges against the in-memory store: which write went
// through, what a journal gets, and what a failure leaves behind.
#include "client/folios/rules/ChargeKind.h"
#include "client/folios/rules/ChargeLedger.h"
#include "client/folios/rules/FolioPaths.h"
#include "client/common/rules/Calculator.h"
#include "shared/text/Money.h"
#include "shared/text/TaggedText.h"
#include "tests/client/folios/rules/FoliosTestSupport.h"
#include "tests/support/RecordingMessageSink.h"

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
    // The kept copy went first.
    QStringList journals;
    for (const auto& r : store.requests())
        if (r.command == cmd::kReplaceRecord)
            journals.append(r.arg(tavo::protocol::arg::kDatabase));
    EXPECT_EQ(journals, (QStringList{kFolioDb, kJournal14, kJournal15}));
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
