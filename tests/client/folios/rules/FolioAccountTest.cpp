// A folio's account over the in-memory store: entries in key order whatever
// order the store lists them in, running totals and the four totals, a read
// that fails, the folio view's rows and the default guest, and the fee
// window's room-service details, and whether an entry kept unconfirmed
// leaves a folio's totals unsure.
#include "client/folios/rules/ChargeLedger.h"
#include "client/folios/rules/FolioAccount.h"
#include "client/folios/rules/FolioPaths.h"
#include "client/folios/rules/FolioRegister.h"
#include "client/folios/rules/FolioViewRows.h"
#include "client/folios/rules/KeptRecords.h"
#include "client/folios/rules/RoomServiceDetailList.h"
#include "shared/text/TaggedText.h"
#include "tests/client/folios/rules/FoliosTestSupport.h"
#include "tests/support/TestWriteKeeper.h"

#include <gtest/gtest.h>

using namespace hostra;
using namespace hostra::folios;
using namespace hostra::test;

namespace {

const QString kFolio = QStringLiteral("270309081500");

QString Entry(const QString& number, const QString& amountTag, const QString& amount)
{
    QString record;
    if (!number.isEmpty())
        record += QStringLiteral("<序号>%1</序号>").arg(number);
    return record + QStringLiteral("<费用名称>房费</费用名称><%1>%2</%1>").arg(amountTag, amount);
}

class FolioAccountTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        SetParaTexts(&paras);
        db = FolioChargeDb(kFolio);
        store.putItem(FolioRegisterDb(), kRegisterItem,
                      {{kFolio, QStringLiteral("<基本信息><客人姓名>王芳</客人姓名><付费客人>1</付费客人></基本信息>"
                                               "<305><床位01><客人姓名>李静</客人姓名></床位01></305>")}});
    }
    void TearDown() override { SetParaTexts(nullptr); }

    // The server lists the newest record first: the store is given the
    // records newest first, as it would hold them.
    void put(const QString& item, const QList<QPair<QString, QString>>& newestFirst)
    {
        store.putItem(db, item, newestFirst);
    }

    ParameterTextMap paras;
    FakeRvlStore store;
    QString db;
};

}  // namespace

TEST_F(FolioAccountTest, EntriesFollowTheirKeysAndEveryEntryCountsInTheTotals)
{
    put(QStringLiteral("房费明细信息"), {{"10", Entry("10", "金额", "100.00")},
                                        {"9", Entry("", "金额", "50.50")},  // 序号 element lost: still counts
                                        {"2", Entry("2", "金额", "20.00")},
                                        {"1", Entry("1", "金额", "7.25")}});
    put(QStringLiteral("信用押金信息"),
        {{"2", QStringLiteral("<序号>2</序号><信用保证种类>现金</信用保证种类><实收金额>200.00</实收金额>")},
         {"1", QStringLiteral("<序号>1</序号><信用保证种类>担保</信用保证种类><信用金额>800.00</信用金额>")}});
    put(QStringLiteral("客房服务费用"), {{"1", Entry("1", "金额", "40")}});
    // Group settlements are in no total.
    put(QStringLiteral("团队结算信息"), {{"1", Entry("1", "金额", "999.00")}});

    FolioAccount account(store);
    ASSERT_TRUE(account.load(kFolio));
    EXPECT_TRUE(account.complete());
    EXPECT_EQ(account.state(), FolioState::Open);
    EXPECT_EQ(account.stateTag(), "");

    const QList<QStringList> rows = account.rows(ChargeKind::RoomFee);
    ASSERT_EQ(rows.size(), 4);
    QStringList keys, running;
    for (const QStringList& row : rows) {
        keys.append(row.at(0));
        running.append(row.at(7));
    }
    EXPECT_EQ(keys, (QStringList{"1", "2", "", "10"}));
    EXPECT_EQ(running, (QStringList{"7.25", "27.25", "77.75", "177.75"}));
    // The newest entry is the highest 序号, not the last row listed.
    EXPECT_EQ(FindLastEntryRow(rows), 4);

    const QList<QStringList> deposits = account.rows(ChargeKind::Deposit);
    ASSERT_EQ(deposits.size(), 2);
    EXPECT_EQ(deposits.at(1).at(7), "800.00");  // 累计信用
    EXPECT_EQ(deposits.at(1).at(9), "200.00");  // 累计实收

    EXPECT_EQ(account.credit().toString(), "800.00");
    EXPECT_EQ(account.received().toString(), "200.00");
    EXPECT_EQ(account.charges().toString(), "217.75");
    EXPECT_EQ(account.balance().toString(), "782.25");
}

TEST_F(FolioAccountTest, ChargesBeyondCreditGiveANegativeBalance)
{
    put(QStringLiteral("信用押金信息"), {{"1", QStringLiteral("<序号>1</序号><实收金额>300.00</实收金额>")},
                                        {"2", QStringLiteral("<序号>2</序号><信用金额>500.00</信用金额>")}});
    put(QStringLiteral("餐饮娱乐费用"), {{"1", Entry("1", "金额", "900.00")}});
    FolioAccount account(store);
    account.load(kFolio);
    EXPECT_EQ(account.balance().toString(), "-100.00");
    EXPECT_EQ(account.rows(ChargeKind::Catering).at(0).at(10), "900.00");
}

TEST_F(FolioAccountTest, AReadThatFailsLeavesTheAccountIncomplete)
{
    put(QStringLiteral("房费明细信息"), {{"1", Entry("1", "金额", "100.00")}});
    // The register read goes through; the first charge item's read times out.
    int reads = 0;
    store.interceptor = [&](const FakeRvlStore::Request& r) -> std::optional<QString> {
        if (r.command == tavo::protocol::cmd::kReadRecord && r.arg(tavo::protocol::arg::kDatabase) == db &&
            ++reads == 2)
            return kTimeoutReply;
        return std::nullopt;
    };
    FolioAccount account(store);
    EXPECT_FALSE(account.load(kFolio));
    EXPECT_FALSE(account.complete());

    // A missing item or database is no failure: an empty grid.
    store.interceptor = nullptr;
    FolioAccount other(store);
    EXPECT_TRUE(other.load(QStringLiteral("270101000000")));
    EXPECT_TRUE(other.rows(ChargeKind::RoomFee).isEmpty());
    EXPECT_EQ(other.state(), FolioState::Closed);
    EXPECT_EQ(other.stateTag(), QStringLiteral("失效"));
}

TEST_F(FolioAccountTest, AFailedRegisterReadIsNeitherOpenNorClosed)
{
    store.scriptReply(tavo::protocol::cmd::kReadRecord, kTimeoutReply);
    FolioAccount account(store);
    EXPECT_FALSE(account.load(kFolio));
    EXPECT_EQ(account.state(), FolioState::Unknown);
    EXPECT_EQ(account.stateTag(), QStringLiteral("失效"));
}

TEST(FolioViewRows, BasicInfoLeadsAndColumnsAreAddedBehind)
{
    const QString record = QStringLiteral(
        "<305><床位01><客人姓名>李静</客人姓名><证件号码>G1</证件号码></床位01>"
        "<床位02><客人姓名>赵强</客人姓名></床位02></305>"
        "<基本信息><客人姓名>王芳</客人姓名><付费客人>1</付费客人><会员卡>V8</会员卡></基本信息>"
        "<空房></空房>"
        "<序号>4</序号><日期时间>2027-03-09 08:15</日期时间>");
    const FolioViewTable table = FolioViewRows(record);
    ASSERT_EQ(table.headers.size(), 10);
    EXPECT_EQ(table.headers.at(9), "会员卡");
    ASSERT_EQ(table.rows.size(), 4);
    EXPECT_EQ(table.rows.at(0), (QStringList{"基本信息", "王芳", "", "", "", "", "", "1", "", "V8"}));
    // A room with two beds: one row, the first bed's guest.
    EXPECT_EQ(table.rows.at(1), (QStringList{"305", "李静", "G1", "", "", "", "", "", "", ""}));
    EXPECT_EQ(table.rows.at(2), (QStringList{"序号", "", "", "", "", "", "", "", "", ""}));
    EXPECT_EQ(table.rows.at(3).at(0), "日期时间");

    // Columns added for one folio stay for the next.
    const FolioViewTable next = FolioViewRows(QStringLiteral("<306><床位01><客人姓名>孙丽</客人姓名></床位01></306>"),
                                              table.headers);
    EXPECT_EQ(next.headers, table.headers);
    EXPECT_EQ(next.rows.at(0).size(), 10);
}

TEST(FolioViewRows, TheDefaultGuestIsTheLastPayingGuestWithHisRoom)
{
    struct Case {
        const char* name;
        QList<QStringList> rows;
        QString guest;
        QString room;
    };
    const auto row = [](const char* label, const char* guest, const char* paying) {
        return QStringList{label, guest, "", "", "", "", "", paying, ""};
    };
    const QList<Case> cases{
        {"paying guest in the second room", {row("基本信息", "王芳", "1"), row("305", "李静", ""), row("306", "王芳", "1")},
         "王芳", "306"},
        {"nobody pays: the first row's guest, no room", {row("305", "李静", "0"), row("306", "赵强", "")}, "李静", "305"},
        {"only the basic row", {row("基本信息", "王芳", "1")}, "王芳", ""},
        {"no rows", {}, "", ""},
    };
    for (const Case& c : cases) {
        const DefaultGuest found = FindDefaultGuest(c.rows);
        EXPECT_EQ(found.guest, c.guest) << c.name;
        EXPECT_EQ(found.room, c.room) << c.name;
    }
}

TEST_F(FolioAccountTest, TheViewComesFromTheRegisterElseTheLastSnapshot)
{
    EXPECT_EQ(LoadFolioViewSource(store, kFolio).source, FolioSource::Register);

    const QString closed = QStringLiteral("270308120000");
    store.putItem(FolioChargeDb(closed), kSnapshotItem,
                  {{"2", QStringLiteral("<306><床位01><客人姓名>新</客人姓名></床位01></306><序号>2</序号>")},
                   {"1", QStringLiteral("<305><床位01><客人姓名>旧</客人姓名></床位01></305><序号>1</序号>")}});
    const FolioViewSource snapshot = LoadFolioViewSource(store, closed);
    EXPECT_EQ(snapshot.source, FolioSource::Snapshot);
    EXPECT_TRUE(snapshot.record.contains("新"));
    EXPECT_EQ(snapshot.tag(), QStringLiteral("失效"));

    // A number never used: nothing, and its database now holds the empty
    // history item.
    const QString unused = QStringLiteral("270101010101");
    EXPECT_EQ(LoadFolioViewSource(store, unused).source, FolioSource::None);
    EXPECT_TRUE(store.databaseText(FolioChargeDb(unused)).contains(QStringLiteral("<结账号基本信息>")));

    store.scriptReply(tavo::protocol::cmd::kReadRecord, kTimeoutReply);
    EXPECT_EQ(LoadFolioViewSource(store, kFolio).source, FolioSource::Failed);
}

// A closed folio whose history could not be searched for its last snapshot
// is unknown, never a number that was never used: the front desk would take
// it for a fresh one.
TEST_F(FolioAccountTest, AClosedFolioWhoseHistoryGotNoAnswerIsUnknownNotUnused)
{
    const QString closed = QStringLiteral("270308120000");
    store.putItem(FolioChargeDb(closed), kSnapshotItem,
                  {{"1", QStringLiteral("<305><床位01><客人姓名>旧</客人姓名></床位01></305><序号>1</序号>")}});
    FrontdeskFolioRegister folios;
    folios.UseProtocol(&store);
    for (const QString& reply : {kNoConnectionReply, kTimeoutReply}) {
        SCOPED_TRACE(reply.toStdString());
        store.scriptReply(tavo::protocol::cmd::kFieldQuery, reply);
        EXPECT_EQ(LoadFolioViewSource(store, closed).source, FolioSource::Failed);
        store.scriptReply(tavo::protocol::cmd::kFieldQuery, reply);
        EXPECT_EQ(folios.FolioStatus(closed), FolioStanding::Unknown);
    }
    // Answered, it is closed.
    EXPECT_EQ(folios.FolioStatus(closed), FolioStanding::Closed);
    EXPECT_EQ(LoadFolioViewSource(store, closed).source, FolioSource::Snapshot);
}

TEST_F(FolioAccountTest, RoomServiceDetailsWriteBackOnlyWhatWasEdited)
{
    const QString detailDb = RoomServiceDetailDb();
    store.putItem(detailDb, kRoomServiceDetailItem,
                  {{"洗衣", QStringLiteral("<记录01>衬衣</记录01>")}, {"送餐", QStringLiteral("<记录01>早餐</记录01>")}});
    RoomServiceDetailList list;
    ASSERT_TRUE(list.load(store));
    EXPECT_TRUE(list.edited().isEmpty());
    // Another terminal changes 送餐 meanwhile; this one edits 洗衣 only.
    ASSERT_EQ(store.WriteRecord(detailDb, kRoomServiceDetailItem, "送餐", "<记录01>午餐</记录01>"), 0);
    ASSERT_TRUE(list.setValue("洗衣", "<记录01>衬衣</记录01><记录02>西装</记录02>"));
    EXPECT_FALSE(list.setValue("bad name", "x"));
    EXPECT_EQ(list.edited(), QStringList{"洗衣"});
    store.clearRequests();
    EXPECT_EQ(list.writeBack(store), 0);
    EXPECT_EQ(store.requestCount(tavo::protocol::cmd::kSetRecord), 1);
    EXPECT_EQ(Stored(store, detailDb, kRoomServiceDetailItem, "洗衣"), "<记录01>衬衣</记录01><记录02>西装</记录02>");
    EXPECT_EQ(Stored(store, detailDb, kRoomServiceDetailItem, "送餐"), "<记录01>午餐</记录01>");
    // Written once: a second close writes nothing.
    store.clearRequests();
    EXPECT_EQ(list.writeBack(store), 0);
    EXPECT_EQ(store.requestCount(tavo::protocol::cmd::kSetRecord), 0);
}

// The item is judged by its reply's frame: a category named ERROR or
// SUCCESS is read, edited and written back like any other.
TEST_F(FolioAccountTest, RoomServiceCategoriesNamedLikeVerdictsAreData)
{
    const QString detailDb = RoomServiceDetailDb();
    store.putItem(detailDb, kRoomServiceDetailItem,
                  {{"ERROR", QStringLiteral("<记录01>衬衣</记录01>")}, {"SUCCESS", QStringLiteral("<记录01>早餐</记录01>")}});
    RoomServiceDetailList list;
    ASSERT_TRUE(list.load(store));
    EXPECT_EQ(tavo::TrimBlanks(list.value("ERROR")), QStringLiteral("<记录01>衬衣</记录01>"));
    EXPECT_EQ(tavo::TrimBlanks(list.value("SUCCESS")), QStringLiteral("<记录01>早餐</记录01>"));
    ASSERT_TRUE(list.setValue("ERROR", "<记录01>西装</记录01>"));
    EXPECT_EQ(list.edited(), QStringList{"ERROR"});
    EXPECT_EQ(list.writeBack(store), 0);
    EXPECT_EQ(Stored(store, detailDb, kRoomServiceDetailItem, "ERROR"), "<记录01>西装</记录01>");
    EXPECT_EQ(Stored(store, detailDb, kRoomServiceDetailItem, "SUCCESS"), "<记录01>早餐</记录01>");
}

TEST_F(FolioAccountTest, AnUnreadableRoomServiceListIsNeverWrittenBack)
{
    store.scriptReply(tavo::protocol::cmd::kReadRecord, kTimeoutReply);
    RoomServiceDetailList list;
    EXPECT_FALSE(list.load(store));
    EXPECT_EQ(list.text(), "");
    // A category named like the server's error block is data like any other.
    EXPECT_TRUE(list.setValue(tavo::protocol::kError, "x"));
    list.setValue("洗衣", "<记录01>衬衣</记录01>");
    store.clearRequests();
    EXPECT_EQ(list.writeBack(store), 0);
    EXPECT_EQ(store.requestCount(tavo::protocol::cmd::kSetRecord), 0);
    EXPECT_FALSE(store.hasDatabase(RoomServiceDetailDb()));
}

TEST_F(FolioAccountTest, EntriesPostedOrDeletedHereChangeRowsAndTotalsAtOnce)
{
    put(QStringLiteral("餐饮娱乐费用"), {{"2", Entry("2", "金额", "20.00")}, {"1", Entry("1", "金额", "30.00")}});
    FolioAccount account(store);
    ASSERT_TRUE(account.load(kFolio));
    account.addEntry(ChargeKind::Catering, "10", Entry("10", "金额", "5.50"));
    account.addEntry(ChargeKind::Catering, "3", Entry("3", "金额", "4.50"));
    QList<QStringList> rows = account.rows(ChargeKind::Catering);
    ASSERT_EQ(rows.size(), 4);
    EXPECT_EQ(rows.at(2).at(0), "3");
    EXPECT_EQ(rows.at(3).at(10), "60.00");
    EXPECT_EQ(account.charges().toString(), "60.00");
    EXPECT_EQ(account.balance().toString(), "-60.00");

    EXPECT_TRUE(account.removeEntry(ChargeKind::Catering, "10"));
    EXPECT_FALSE(account.removeEntry(ChargeKind::Catering, "10"));
    rows = account.rows(ChargeKind::Catering);
    ASSERT_EQ(rows.size(), 3);
    EXPECT_EQ(rows.at(2).at(10), "54.50");
    EXPECT_EQ(account.charges().toString(), "54.50");
    // Group settlements have no grid: nothing to take in.
    account.addEntry(ChargeKind::Group, "1", Entry("1", "金额", "99.00"));
    EXPECT_EQ(account.charges().toString(), "54.50");
}

// Only an entry of this folio posted or deleted here without an answer,
// as the workstation's keeper holds it, leaves its totals unsure; another
// folio's does not, nor a copy that only waits for its journal.
TEST(FolioUnsettled, OnlyThisFoliosKeptEntriesAndWaitingDeletionsCount)
{
    const QString other = QStringLiteral("270309081501");
    const QString item = QStringLiteral("餐饮娱乐费用");
    struct Case {
        const char* name;
        QString keptFolio;      // a posting kept under this folio's scope
        QString deletionFolio;  // a reversal kept for this folio's entry
        bool waiting;           // the reversal waits for its deletion
        bool unsettled;
    };
    const Case cases[] = {
        {"nothing kept", QString(), QString(), false, false},
        {"an entry of the folio kept", kFolio, QString(), false, true},
        {"another folio's entry kept", other, QString(), false, false},
        {"a deletion of the folio", QString(), kFolio, true, true},
        {"a deletion of another folio", QString(), other, true, false},
        {"a reversal the journal refused", QString(), kFolio, false, false},
    };
    for (const Case& c : cases) {
        test::NewTestKeeper();
        if (!c.keptFolio.isEmpty())
            UnconfirmedWrites(FolioScope(c.keptFolio))
                .keep({FolioChargeDb(c.keptFolio), item, QStringLiteral("3"), QStringLiteral("<序号>3</序号>"), QString()},
                      KeptOperation::Claim);
        JournalBacklog backlog;
        if (!c.deletionFolio.isEmpty()) {
            JournalBacklog::Copy reversal{QStringLiteral("journal"), item, QStringLiteral("<金额>-3.00</金额>"),
                                          FolioChargeDb(c.deletionFolio), QStringLiteral("3"),
                                          ValueDigest(QStringLiteral("<金额>3.00</金额>")), true};
            reversal.guarded = c.waiting;
            backlog.add(reversal);
        }
        EXPECT_EQ(FolioHasUnsettled(kFolio, backlog), c.unsettled) << c.name;
    }
}
