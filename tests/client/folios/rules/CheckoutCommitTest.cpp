// The settlement's rules over the in-memory store: the checks before
// anything is written, the payment's figures and entries, the customers that
// may sign, the guests a room row releases, the register read before the
// first write, and the folio's claim held by the confirm.
#include "client/common/rules/FolioClaims.h"
#include "client/folios/rules/ChargeKind.h"
#include "client/folios/rules/CheckoutCommit.h"
#include "client/folios/rules/CheckoutConfirm.h"
#include "client/folios/rules/CheckoutListing.h"
#include "client/folios/rules/CheckoutReading.h"
#include "client/folios/rules/FolioPaths.h"
#include "client/folios/rules/PaymentRules.h"
#include "client/folios/rules/PostingChecks.h"
#include "client/frontdesk/rules/RoomRecordService.h"
#include "client/frontdesk/rules/RoomStayService.h"
#include "shared/text/TaggedText.h"
#include "tests/client/folios/rules/FoliosTestSupport.h"
#include "tests/support/ForwardingProtocolApi.h"
#include "tests/support/RecordingMessageSink.h"

#include <gtest/gtest.h>

using namespace hostra;
using namespace hostra::folios;
using namespace hostra::test;
namespace cmd = tavo::protocol::cmd;
namespace arg = tavo::protocol::arg;

namespace {

const QString kFolio = QStringLiteral("270309081500");
const QString kOther = QStringLiteral("270308120000");

QStringList Row(const QString& fee, bool ticked = true, const QString& room = "305")
{
    QStringList row;
    for (int c = 0; c < kCheckoutColCount; ++c)
        row.append(QString());
    row[kTickCol] = ticked ? kTicked : QString();
    row[kRoomCol] = room;
    row[kFeeCol] = fee;
    return row;
}

CheckoutPayment Payment(const char* due, const char* discount, const char* received, const QString& group = {},
                        const QString& remark = {})
{
    const PaymentFigures figures = EvaluatePayment(due, discount, received);
    CheckoutPayment payment;
    payment.method = QStringLiteral("现金");
    payment.dueText = due;
    payment.discountText = discount;
    payment.remark = remark;
    payment.groupNumber = group;
    payment.due = *figures.due;
    payment.discount = *figures.discount;
    payment.received = *figures.received;
    payment.change = figures.change.value_or(tavo::Money());
    return payment;
}

QString Element(const QString& text, const char* tag) { return tavo::GetTagValue(text, QString::fromUtf8(tag)); }

// A settlement of the row that paid 180.00 in full, wrote its settlement
// record, money entries and room fee and released the room: all but its
// closing.
CheckoutProgress WrittenUpToClosing(const QStringList& row)
{
    CheckoutProgress progress;
    progress.payment = Payment("180.00", "0.00", "180");
    progress.settlementRecord = true;
    progress.entries = {QStringLiteral("结账实收"), QStringLiteral("结账折扣")};
    progress.feeLines = {RowId(row)};
    progress.steps = {QStringLiteral("released|") + RowId(row)};
    return progress;
}

// 张三 alone in room 101 on the folio (room, stay and register), and the
// check-out of his row.
CheckoutInput SeedCheckoutOf101(FakeRvlStore& store)
{
    store.putItem(RoomDatabase(), kRoomItem, {{"101", "<房间号>101</房间号><房态>住房</房态><住客数>1</住客数>"}});
    const QString stayDb = RoomStayDatabase("101");
    store.putItem(stayDb, hostra::kRoomStayItem, {});
    EXPECT_EQ(store.WriteRecord(stayDb, QString(), hostra::kRoomStayItem, "<客人01>" + Guest("张三", kFolio, "1") + "</客人01>"),
              0);
    store.putItem(FolioRegisterDb(), kRegisterItem, {{kFolio, "<101><床位01><客人姓名>张三</客人姓名></床位01></101>"}});
    QStringList row = Row("180", true, "101");
    row[kGuestCol] = QStringLiteral("张三");
    row[kSlotCol] = QStringLiteral("客人01");
    row[kCheckoutDateCol] = QStringLiteral("2027-03-09");
    row[kCheckoutTimeCol] = QStringLiteral("12:30");
    CheckoutInput input;
    input.folio = kFolio;
    input.rows = {row};
    input.guest = QStringLiteral("张三");
    input.afterUseStatus = QStringLiteral("待扫");
    return input;
}

}  // namespace

TEST(CheckoutChecks, NothingIsWrittenUnlessEveryTickedFeeIsKnownAndTheListingWhole)
{
    struct Case {
        QList<QStringList> rows;
        bool complete;
        CheckoutCheck::Outcome outcome;
        int row;
        bool partial;
    };
    using O = CheckoutCheck::Outcome;
    const Case cases[] = {
        {{Row("45.50"), Row("0.00")}, true, O::Ready, 0, false},
        {{Row("45.50"), Row("", false)}, true, O::Ready, 0, true},
        {{Row("45.50"), Row("")}, true, O::FeeMissing, 2, false},
        // A fee that does not evaluate is not paid as 0.
        {{Row("1.2.3"), Row("10")}, true, O::FeeMissing, 1, false},
        {{Row("10", false)}, true, O::NothingTicked, 0, false},
        {{Row("10")}, false, O::ListingIncomplete, 0, false},
    };
    for (const Case& c : cases) {
        const CheckoutCheck check = CheckCheckoutRows(c.rows, c.complete);
        EXPECT_EQ(check.outcome, c.outcome);
        EXPECT_EQ(check.row, c.row);
        if (c.outcome == O::Ready)
            EXPECT_EQ(check.partial, c.partial);
    }
}

TEST(PaymentRules, TheDiscountProposalAndTheChangeFollowTheTypedAmounts)
{
    EXPECT_EQ(ProposedDiscount("512.30"), "0.30");
    EXPECT_EQ(ProposedDiscount("356"), "0.00");
    // Nothing owed: no discount, so a refund never grows.
    EXPECT_EQ(ProposedDiscount("-20.00"), "0.00");
    EXPECT_EQ(ProposedDiscount("-12.50"), "0.00");
    EXPECT_EQ(ProposedDiscount("0.00"), "0.00");

    struct Case {
        const char* due;
        const char* discount;
        const char* received;
        const char* change;  // nullptr: none
        bool confirmable;
    };
    const Case cases[] = {
        {"512.30", "0.30", "600", "88.00", true},
        {"512.30", "0", "600", "87.70", true},
        {"512.30", "0", "500", "-12.30", false},
        {"356.80", "0.80", "356", "0.00", true},
        {"356.80", "356.8*0.1", "321.12", "0.00", true},
        {"356.80", "（1", "400", nullptr, false},
        {"100", "0", "1.2.3", nullptr, false},
    };
    for (const Case& c : cases) {
        const PaymentFigures figures = EvaluatePayment(c.due, QString::fromUtf8(c.discount), c.received);
        if (c.change)
            EXPECT_EQ(figures.change ? figures.change->toString() : QString(), c.change) << c.received;
        else
            EXPECT_FALSE(figures.change) << c.discount;
        EXPECT_EQ(figures.confirmable(), c.confirmable) << c.due << " " << c.discount << " " << c.received;
    }
}

TEST(PaymentRules, OnlyAnEmptyValidOrUsableStatusMaySign)
{
    EXPECT_TRUE(CustomerMaySign(""));
    EXPECT_TRUE(CustomerMaySign("有效"));
    EXPECT_TRUE(CustomerMaySign("可用"));
    EXPECT_FALSE(CustomerMaySign("暂停签单"));
    EXPECT_EQ(CannotSignMessage("暂停签单"), "该单位的状态不是空白或：可用，处于：暂停签单请检查！");
    EXPECT_EQ(RemarkWithUnit("", "华联公司"), "华联公司");
    EXPECT_EQ(RemarkWithUnit("支票12345", "华联公司"), "支票12345,华联公司");
    EXPECT_EQ(RemarkWithUnit("支票12345,华联公司", "华联公司"), "华联公司");
    EXPECT_TRUE(IsCustomerNumberToCheck("00012345"));
    EXPECT_TRUE(IsCustomerNumberToCheck("TD000012"));
    EXPECT_FALSE(IsCustomerNumberToCheck("0012345"));
    EXPECT_FALSE(IsCustomerNumberToCheck("000123456"));
    EXPECT_FALSE(IsCustomerNumberToCheck("+1234567"));
}

TEST(CheckoutEntries, GroupEntriesCreditTheDueLessTheDiscountAndOrdinaryOnesPayIt)
{
    const auto entries = [](const CheckoutPayment& p) {
        return CheckoutCommit::PaymentEntries(p, "李四", "2027-03-09", "12:30:00", "前台", "收银员");
    };
    const QList<CheckoutCommit::Entry> group = entries(Payment("800.00", "20.00", "0", "TD000012", "华联公司"));
    ASSERT_EQ(group.size(), 3);
    EXPECT_EQ(group[0].name, "团队结算");
    EXPECT_EQ(Element(group[0].text, "信用金额"), "780.00");
    EXPECT_EQ(group[1].name, "团队折扣");
    EXPECT_EQ(Element(group[1].text, "信用金额"), "20.00");
    EXPECT_EQ(group[2].kind, int(ChargeKind::Group));
    EXPECT_EQ(Element(group[2].text, "金额"), "780.00");
    EXPECT_EQ(Element(group[2].text, "团队编号"), "TD000012");
    EXPECT_EQ(Element(group[2].text, "单位名称"), "华联公司");

    const QList<CheckoutCommit::Entry> ordinary = entries(Payment("145.50", "0.50", "150"));
    ASSERT_EQ(ordinary.size(), 2);
    EXPECT_EQ(ordinary[0].name, "结账实收");
    EXPECT_EQ(Element(ordinary[0].text, "实收金额"), "145.00");
    EXPECT_EQ(Element(ordinary[0].text, "信用金额"), "");
    EXPECT_EQ(ordinary[1].name, "结账折扣");
    EXPECT_EQ(Element(ordinary[1].text, "信用金额"), "0.50");
    EXPECT_EQ(Element(ordinary[1].text, "支付方式"), "现金");
    EXPECT_EQ(Element(ordinary[1].text, "经办人"), "收银员");
    // 8 characters with an empty remark, or 7 with one, is no group.
    EXPECT_FALSE(Payment("1", "0", "1", "TD000012").isGroup());
    EXPECT_FALSE(Payment("1", "0", "1", "TD00001", "华联公司").isGroup());

    const QString record = CheckoutCommit::SettlementRecord(Payment("145.50", "0.50", "150"), "李四", "2027-03-09",
                                                            "12:30:00", "前台", "收银员");
    EXPECT_EQ(Element(record, "应收金额"), "145.50");
    EXPECT_EQ(Element(record, "实收金额"), "150.00");
    EXPECT_EQ(Element(record, "找赎金额"), "5.00");
}

TEST(CheckoutEntries, AResumedSettlementFinishesAnotherDesksRecordWithItsDateTimeAndClerk)
{
    // Desk A's 结账信息: 400.00 due, 50.00 off, its 团队结算 of 350.00
    // standing alone.
    const QString record = CheckoutCommit::SettlementRecord(Payment("400.00", "50", "0", "TD000012", "华联公司"), "张三",
                                                            "2027-03-09", "12:30:00", "前台", "收银员");
    CheckoutProgress::Finishing finishing;
    finishing.record = record;
    finishing.discount = *tavo::Money::Parse("50");
    finishing.unit = *tavo::Money::Parse("350");
    finishing.unitMissing = true;
    finishing.discountName = kGroupDiscountDeposit;
    // Desk B's clerk signs for the group: its number goes into the unit's
    // account; the record's date, time, remark and clerk stay A's.
    const QList<CheckoutCommit::Entry> group =
        CheckoutCommit::FinishingEntries(finishing, Payment("0.00", "0.00", "0", "TD000099", "华联公司"));
    ASSERT_EQ(group.size(), 2);
    EXPECT_EQ(group[0].name, "团队折扣");
    EXPECT_EQ(Element(group[0].text, "信用金额"), "50.00");
    EXPECT_EQ(Element(group[0].text, "日期"), "2027-03-09");
    EXPECT_EQ(Element(group[0].text, "时间"), "12:30:00");
    EXPECT_EQ(Element(group[0].text, "经办人"), "收银员");
    EXPECT_EQ(group[1].kind, int(ChargeKind::Group));
    EXPECT_EQ(Element(group[1].text, "金额"), "350.00");
    EXPECT_EQ(Element(group[1].text, "团队编号"), "TD000099");
    EXPECT_EQ(Element(group[1].text, "单位名称"), "华联公司");

    // A record with no entry of its own to tell its kind: the discount
    // follows the resuming payment; a cash payment gives no unit number,
    // so no unit entry is made up.
    finishing.discountName.clear();
    const QList<CheckoutCommit::Entry> cash = CheckoutCommit::FinishingEntries(finishing, Payment("350.00", "0", "350"));
    ASSERT_EQ(cash.size(), 1);
    EXPECT_EQ(cash[0].name, "结账折扣");
    EXPECT_EQ(Element(cash[0].text, "信用金额"), "50.00");
}

TEST(CheckoutRelease, ARoomRowReleasesOnlyTheFoliosGuests)
{
    tavo::ui::RecordingMessageSink sink;
    FakeRvlStore store;
    MemoryLoginState login;
    FixedClock clock{QDateTime(QDate(2027, 3, 9), QTime(12, 30))};
    JournalBacklog backlog;
    store.putItem(RoomDatabase(), kRoomItem,
                  {{"501", "<房间号>501</房间号><房态>包房</房态><住客数>2</住客数><楼层号>5</楼层号>"}});
    const QString stayDb = RoomStayDatabase("501");
    store.putItem(stayDb, hostra::kRoomStayItem, {});
    ASSERT_EQ(store.WriteRecord(stayDb, QString(), hostra::kRoomStayItem,
                                "<客人01>" + Guest("甲", kFolio, "1") + "</客人01><客人02>" + Guest("乙", kOther, "2") +
                                    "</客人02>"),
              0);
    store.putItem(FolioRegisterDb(), kRegisterItem,
                  {{kFolio, "<501><床位01><客人姓名>甲</客人姓名></床位01></501>\r\n<502><床位01><客人姓名>丁</客人姓名></床位01></502>"},
                   {kOther, "<501><床位01><客人姓名>乙</客人姓名></床位01></501>"}});

    QStringList row = Row("0.00", true, "501");
    row[kGuestCol] = QStringLiteral("甲");
    row[kSlotCol] = QStringLiteral("客人01");
    row[kCheckoutDateCol] = QStringLiteral("2027-03-09");
    CheckoutInput input;
    input.folio = kFolio;
    input.rows = {row, Row("10", false, "502")};
    input.afterUseStatus = QStringLiteral("待扫");
    CheckoutProgress progress;
    const CheckoutOutcome outcome =
        CheckoutCommit(store, login, clock, backlog).Run(input, progress, "前台", "收银员");
    EXPECT_TRUE(outcome.finished);
    const QString stay = store.ReadRecord(stayDb, QString(), hostra::kRoomStayItem);
    EXPECT_EQ(tavo::GetTagValue(stay, "客人01"), "");
    EXPECT_EQ(Element(tavo::GetTagValue(stay, "客人02"), "客人姓名"), "乙");
    const QString room = Stored(store, RoomDatabase(), kRoomItem, "501");
    EXPECT_EQ(Element(room, "住客数"), "1");
    EXPECT_EQ(Element(room, "房态"), "包房");
    EXPECT_EQ(Element(room, "楼层号"), "5");
    // A partial settlement: the room leaves the folio, which stays open.
    EXPECT_EQ(login.log().size(), 1);
    EXPECT_EQ(login.log().at(0).content, kFolio + " 退房");
    // The departure is listed with its check-out date.
    const QString departure = Stored(store, DeparturesDayDb(QDate(2027, 3, 9)), kDeparturesItem, "1");
    EXPECT_EQ(Element(departure, "客人姓名"), "甲");
    EXPECT_EQ(Element(departure, "结账日期"), "2027-03-09");
}

// The reading under the claim names the guests the window's rows do not
// list where they stand: one a row of another room names moved from there,
// one no row names is new; a room's row stands for every guest in it but
// one who moved in from a room a row lists him in, and a bed row for its
// own guest alone.
TEST(CheckoutReadingOfGuests, AGuestMovedOrEnteredMeanwhileIsNamedWhereHeStands)
{
    // The window listed 张三 in 101 and 李四 in 102 (rooms billed whole)
    // and 赵六 in a bed of 103 (billed guest by guest).
    const auto listed = [](const QString& room, const QString& guest, int slot, bool bed) {
        QStringList row = Row("100", true, room);
        row[kGuestCol] = guest;
        row[kSlotCol] = QStringLiteral("客人%1").arg(slot, 2, 10, QLatin1Char('0'));
        row[kStatusCol] = bed ? QStringLiteral("散客") : QStringLiteral("住房");
        row[kSharedCol] = bed ? QStringLiteral("1") : QStringLiteral("0");
        return row;
    };
    const QList<QStringList> window{listed("101", "张三", 1, false), listed("102", "李四", 1, false),
                                    listed("103", "赵六", 1, true)};
    const auto bed = [](const QString& name, const QString& slot) {
        return Guest(name, kFolio, slot).replace(QStringLiteral("<房态>住房</房态>"), QStringLiteral("<房态>散客</房态>"));
    };
    struct Case {
        const char* name;
        QMap<QString, QString> stays;  // room -> its stay now
        QStringList unlisted;
    };
    const QString zhangSan = "<客人01>" + Guest("张三", kFolio, "1") + "</客人01>";
    const QString zhaoLiu = "<客人01>" + bed("赵六", "1") + "</客人01>";
    const Case cases[] = {
        {"nothing changed", {{"101", zhangSan}, {"102", "<客人01>" + Guest("李四", kFolio, "1") + "</客人01>"}, {"103", zhaoLiu}}, {}},
        {"李四 moved to a room of his own", {{"101", zhangSan}, {"105", "<客人01>" + Guest("李四", kFolio, "1") + "</客人01>"}, {"103", zhaoLiu}},
         {"102李四→105"}},
        {"李四 moved in with 张三", {{"101", zhangSan + "<客人02>" + Guest("李四", kFolio, "2") + "</客人02>"}, {"103", zhaoLiu}},
         {"102李四→101"}},
        {"王五 entered 张三's room", {{"101", zhangSan + "<客人02>" + Guest("王五", kFolio, "2") + "</客人02>"},
                                      {"102", "<客人01>" + Guest("李四", kFolio, "1") + "</客人01>"}, {"103", zhaoLiu}}, {}},
        {"王五 entered a room of his own", {{"101", zhangSan}, {"102", "<客人01>" + Guest("李四", kFolio, "1") + "</客人01>"},
                                           {"103", zhaoLiu}, {"106", "<客人01>" + Guest("王五", kFolio, "1") + "</客人01>"}},
         {"106王五"}},
        {"钱八 entered a bed beside 赵六", {{"101", zhangSan}, {"102", "<客人01>" + Guest("李四", kFolio, "1") + "</客人01>"},
                                          {"103", zhaoLiu + "<客人02>" + bed("钱八", "2") + "</客人02>"}}, {"103钱八"}},
        {"赵六 moved to a bed of 101", {{"101", zhangSan + "<客人02>" + bed("赵六", "2") + "</客人02>"},
                                       {"102", "<客人01>" + Guest("李四", kFolio, "1") + "</客人01>"}}, {"103赵六→101"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FakeRvlStore store;
        MemoryLoginState login;
        QString record;
        QList<QPair<QString, QString>> rooms;
        for (auto it = c.stays.cbegin(); it != c.stays.cend(); ++it) {
            rooms.append({it.key(), QStringLiteral("<房间号>%1</房间号><房态>住房</房态>").arg(it.key())});
            const QString stayDb = RoomStayDatabase(it.key());
            store.putItem(stayDb, hostra::kRoomStayItem, {});
            ASSERT_EQ(store.WriteRecord(stayDb, QString(), hostra::kRoomStayItem, it.value()), 0);
            // The register names each guest where his stay holds him, as
            // every operation enters him there before the stay.
            QString beds;
            for (int n = 1; n <= 2; ++n) {
                const QString name = tavo::GetTagValue(tavo::GetTagValue(it.value(), QStringLiteral("客人%1").arg(n, 2, 10, QLatin1Char('0'))),
                                                       QStringLiteral("客人姓名"));
                if (!name.isEmpty())
                    beds += QStringLiteral("<床位%1><客人姓名>%2</客人姓名></床位%1>").arg(n, 2, 10, QLatin1Char('0')).arg(name);
            }
            record += QStringLiteral("<%1>%2</%1>").arg(it.key(), beds);
        }
        store.putItem(RoomDatabase(), kRoomItem, rooms);
        store.putItem(FolioRegisterDb(), kRegisterItem, {{kFolio, record}});
        const CheckoutReading reading = ReadCheckoutFolio(store, login, kFolio, window, CheckoutProgress{});
        ASSERT_TRUE(reading.read());
        QStringList unlisted;
        for (const UnlistedGuest& guest : reading.unlisted)
            unlisted.append(guest.text());
        EXPECT_EQ(unlisted, c.unlisted);
    }
}

TEST(CheckoutRelease, AStayThatCannotBeReadKeepsItsGuestAndTheFolioOpenUntilTheNextClick)
{
    tavo::ui::RecordingMessageSink sink;
    FakeRvlStore store;
    MemoryLoginState login;
    FixedClock clock{QDateTime(QDate(2027, 3, 9), QTime(12, 30))};
    JournalBacklog backlog;
    CheckoutInput input = SeedCheckoutOf101(store);
    const QString stayDb = RoomStayDatabase("101");
    CheckoutProgress progress;
    progress.payment = Payment("180.00", "0.00", "180");

    // The room's stay cannot be read during the settlement.
    bool unreadable = true;
    store.interceptor = [&](const FakeRvlStore::Request& request) -> std::optional<QString> {
        if (unreadable && request.command == cmd::kReadRecord && request.arg(arg::kDatabase) == stayDb)
            return kTimeoutReply;
        return std::nullopt;
    };
    CheckoutCommit commit(store, login, clock, backlog);
    EXPECT_FALSE(commit.Run(input, progress, "前台", "收银员").finished);
    // Paid, but the guest stays in 101 under a folio that stays open, and the
    // operator is told.
    EXPECT_EQ(StoredEntries(store, kFolio, ChargeKind::Deposit, "信用保证种类"), (QStringList{"结账实收", "结账折扣"}));
    EXPECT_EQ(StoredEntries(store, kFolio, ChargeKind::RoomFee, "金额"), QStringList{"180.00"});
    EXPECT_TRUE(store.record(FolioRegisterDb(), kRegisterItem, kFolio).has_value());
    EXPECT_TRUE(store.record(stayDb, QString(), hostra::kRoomStayItem).value_or(QString()).contains("张三"));
    ASSERT_FALSE(sink.messageTexts().isEmpty());
    EXPECT_TRUE(sink.messageTexts().last().startsWith("以下房间的入住数据读取失败，其客人没有退房，请检查：101"));
    EXPECT_TRUE(login.log().isEmpty());

    // The next click releases the guest and closes the folio, posting nothing twice.
    unreadable = false;
    EXPECT_TRUE(commit.Run(input, progress, "前台", "收银员").finished);
    EXPECT_FALSE(store.record(FolioRegisterDb(), kRegisterItem, kFolio).has_value());
    EXPECT_FALSE(store.record(stayDb, QString(), hostra::kRoomStayItem).value_or(QString()).contains("张三"));
    EXPECT_EQ(Element(Stored(store, RoomDatabase(), kRoomItem, "101"), "房态"), "待扫");
    EXPECT_EQ(StoredEntries(store, kFolio, ChargeKind::Deposit, "信用保证种类"), (QStringList{"结账实收", "结账折扣"}));
    EXPECT_EQ(StoredEntries(store, kFolio, ChargeKind::RoomFee, "金额"), QStringList{"180.00"});
    EXPECT_EQ(Stored(store, ClosedFolioDb(QDate(2027, 3, 9)), kRegisterItem, "1"), kFolio);
    ASSERT_EQ(login.log().size(), 1);
    EXPECT_EQ(login.log().at(0).content, kFolio + " 结账退房");
}

// A stalled desk's late stay write left a guest in 101 whom his folio does
// not name there (a phantom). The settlement of 张三's folio reads 101's stay
// under its claim as every such operation does: the phantom is taken out by a
// compare-and-set and logged, is never listed as a guest of the settling
// folio, and the room is released counting nobody.
// Another desk sets 101's status between the check-out's stay write (张三
// out) and its write of 101's record: a status that shows no guest (the
// board's 维修, or its 空房 offering the room for sale) stays, 101 counting
// nobody, and the operation log says it was kept; the after-use status goes
// only over the status 101 showed 张三 with, and over a room already under
// repair with him in it. A full and a partial check-out alike.
TEST(CheckoutRelease, AStatusSetMeanwhileThatShowsNoGuestStaysOnTheRoomTheCheckOutEmpties)
{
    const struct {
        const char* what;
        const char* seeded;     // 101's status as the check-out reads it, with 张三 counted
        const char* meanwhile;  // set on 101 right after the stay write ("" none)
        const char* after;
        const char* logged;  // the remark of "保留现有房态" ("" none)
    } cases[] = {
        {"nothing meanwhile", "住房", "", "待扫", ""},
        {"the board's 维修", "住房", "维修", "维修", "房间:101保留：维修未改为:待扫"},
        {"the board's 空房", "住房", "空房", "空房", "房间:101保留：空房未改为:待扫"},
        {"under repair with its guest already", "维修", "", "待扫", ""},
    };
    for (const bool full : {true, false}) {
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(full ? "full, " : "partial, ") + c.what);
            tavo::ui::RecordingMessageSink sink;
            FakeRvlStore store;
            MemoryLoginState login;
            FixedClock clock{QDateTime(QDate(2027, 3, 9), QTime(12, 30))};
            JournalBacklog backlog;
            const CheckoutInput input = SeedCheckoutOf101(store);
            store.putItem(RoomDatabase(), kRoomItem,
                          {{"101", QStringLiteral("<房间号>101</房间号><房态>%1</房态><住客数>1</住客数>")
                                       .arg(QString::fromUtf8(c.seeded))}});
            const QString stayDb = RoomStayDatabase("101");
            bool stayWritten = false;
            bool set = false;
            store.interceptor = [&](const FakeRvlStore::Request& request) -> std::optional<QString> {
                if (request.command == cmd::kReplaceRecord && request.arg(arg::kDatabase) == stayDb)
                    stayWritten = true;
                // The board's compare-and-set, made on the stay it reads empty.
                else if (stayWritten && !set && *c.meanwhile && request.arg(arg::kDatabase) == RoomDatabase()) {
                    set = true;
                    EXPECT_EQ(store.WriteRecord(RoomDatabase(), kRoomItem, "101",
                                                QStringLiteral("<房间号>101</房间号><房态>%1</房态><住客数>0</住客数>")
                                                    .arg(QString::fromUtf8(c.meanwhile))),
                              0);
                }
                return std::nullopt;
            };
            CheckoutProgress progress;
            if (full)
                progress.payment = Payment("180.00", "0.00", "180");
            EXPECT_TRUE(CheckoutCommit(store, login, clock, backlog).Run(input, progress, "前台", "收银员").finished);
            store.interceptor = nullptr;
            EXPECT_EQ(set, *c.meanwhile != 0);
            const QString room = Stored(store, RoomDatabase(), kRoomItem, "101");
            EXPECT_EQ(Element(room, "房态"), QString::fromUtf8(c.after));
            EXPECT_EQ(tavo::Val(Element(room, "住客数")), 0);
            QStringList kept;
            for (const auto& entry : login.log())
                if (entry.content == kKeptStatusLogContent)
                    kept.append(entry.remark);
            EXPECT_EQ(kept, *c.logged ? QStringList{QString::fromUtf8(c.logged)} : QStringList());
        }
    }
}

// A write of the settlement refused once another desk took the folio's claim
// over (it finished the folio): the clerk is told only that the folio was
// handled elsewhere, never the failure of the stay, the room's record or
// the room fee first. While the claim holds, the same refusal is told as the
// failed save it is.
TEST(CheckoutRelease, AWriteRefusedForAClaimAnotherDeskTookIsToldOnlyAsThat)
{
    const struct {
        const char* what;
        std::function<bool(const FakeRvlStore::Request&)> refused;
        const char* failure;  // what the clerk hears while the claim holds
    } cases[] = {
        {"the stay", [](const FakeRvlStore::Request& r) { return r.arg(arg::kDatabase) == RoomStayDatabase("101"); },
         "101客房客人入住数据保存失败，退出系统，重新登录再试！"},
        {"the room's record", [](const FakeRvlStore::Request& r) { return r.arg(arg::kDatabase) == RoomDatabase(); },
         "101客房基本数据保存失败，退出系统，重新登录再试！"},
        {"the room fee", [](const FakeRvlStore::Request& r) { return r.arg(arg::kValue).contains("结账房费"); },
         "结账结算101房间的张三房费保存失败,需要退出重新操作!"},
    };
    for (const bool lost : {true, false}) {
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(lost ? "claim lost, " : "claim held, ") + c.what);
            tavo::ui::RecordingMessageSink sink;
            FakeRvlStore store;
            MemoryLoginState login;
            FixedClock clock{QDateTime(QDate(2027, 3, 9), QTime(12, 30))};
            JournalBacklog backlog;
            const CheckoutInput input = SeedCheckoutOf101(store);
            bool refusing = false;
            store.interceptor = [&](const FakeRvlStore::Request& r) -> std::optional<QString> {
                const bool write = r.command == cmd::kReplaceRecord || r.command == cmd::kSetRecord ||
                                   r.command == cmd::kCreateRecord;
                if (write && c.refused(r)) {
                    refusing = true;
                    return kRefused;
                }
                return std::nullopt;
            };
            CheckoutCommit commit(store, login, clock, backlog);
            CheckoutCommit::ClaimWatch watch;
            // Lost once the refusals began: another desk took it over.
            watch.held = [&] { return !(lost && refusing); };
            watch.takenOver = [&] { return lost && refusing; };
            commit.setClaimWatch(watch);
            CheckoutProgress progress;
            progress.payment = Payment("180.00", "0.00", "180");
            const CheckoutOutcome outcome = commit.Run(input, progress, "前台", "收银员");
            store.interceptor = nullptr;
            ASSERT_TRUE(refusing);
            EXPECT_FALSE(outcome.finished);
            EXPECT_EQ(outcome.claimLost, lost);
            if (lost) {
                EXPECT_EQ(sink.messageTexts(), QStringList{FolioHandledElsewhereMessage(kFolio)});
            } else {
                ASSERT_FALSE(sink.messageTexts().isEmpty());
                EXPECT_EQ(sink.messageTexts().first(), QString::fromUtf8(c.failure));
            }
        }
    }
}

TEST(CheckoutRelease, APhantomInTheSettledRoomIsTakenOutAndNeverCounted)
{
    struct Case {
        const char* name;
        QString phantom;  // the block the late write left in 101's 客人02
        QString otherRegister;
    };
    const Case cases[] = {
        {"another folio's guest, named in another room", Guest("李四", kOther, "2"),
         "<102><床位01><客人姓名>李四</客人姓名></床位01></102>"},
        {"another folio's guest, that folio closed", Guest("李四", kOther, "2"), QString()},
        {"a guest the settling folio does not name in 101", Guest("王五", kFolio, "2"), QString()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString stayDb = RoomStayDatabase("101");
        const QString remark = PhantomLogRemark("101", c.phantom);
        const auto seed = [&](FakeRvlStore& store) {
            CheckoutInput input = SeedCheckoutOf101(store);
            const QString stay = store.ReadRecord(stayDb, QString(), hostra::kRoomStayItem);
            EXPECT_EQ(store.WriteRecord(stayDb, QString(), hostra::kRoomStayItem, stay + "<客人02>" + c.phantom + "</客人02>"),
                      0);
            store.putItem(RoomDatabase(), kRoomItem, {{"101", "<房间号>101</房间号><房态>住房</房态><住客数>2</住客数>"}});
            if (!c.otherRegister.isEmpty())
                EXPECT_EQ(store.WriteRecord(FolioRegisterDb(), kRegisterItem, kOther, c.otherRegister), 0);
            return input;
        };
        const auto phantomLines = [&](const MemoryLoginState& login) {
            QStringList lines;
            for (const auto& entry : login.log())
                if (entry.content == kPhantomLogContent)
                    lines.append(entry.remark);
            return lines;
        };

        // The reading under the claim lists no one but 张三.
        {
            tavo::ui::RecordingMessageSink sink;
            FakeRvlStore store;
            MemoryLoginState login;
            const CheckoutInput input = seed(store);
            const CheckoutReading reading = ReadCheckoutFolio(store, login, kFolio, input.rows, CheckoutProgress{});
            ASSERT_TRUE(reading.read());
            EXPECT_TRUE(reading.unlisted.isEmpty());
            EXPECT_EQ(phantomLines(login), QStringList{remark});
            EXPECT_FALSE(store.ReadRecord(stayDb, QString(), hostra::kRoomStayItem).contains("<客人02>"));
        }
        // The settlement releases the room whole: nobody left, counted 0.
        {
            tavo::ui::RecordingMessageSink sink;
            FakeRvlStore store;
            MemoryLoginState login;
            FixedClock clock{QDateTime(QDate(2027, 3, 9), QTime(12, 30))};
            JournalBacklog backlog;
            const CheckoutInput input = seed(store);
            CheckoutProgress progress;
            progress.payment = Payment("180.00", "0.00", "180");
            EXPECT_TRUE(CheckoutCommit(store, login, clock, backlog).Run(input, progress, "前台", "收银员").finished);
            const QString stay = store.record(stayDb, QString(), hostra::kRoomStayItem).value_or(QString());
            EXPECT_FALSE(stay.contains("张三"));
            EXPECT_FALSE(stay.contains(tavo::GetTagValue(c.phantom, "客人姓名")));
            const QString room = Stored(store, RoomDatabase(), kRoomItem, "101");
            // An empty room's record counts nobody (its 住客数 dropped).
            EXPECT_TRUE(room.contains("<房间号>101</房间号>"));
            EXPECT_EQ(tavo::Val(Element(room, "住客数")), 0);
            EXPECT_EQ(Element(room, "房态"), "待扫");
            EXPECT_FALSE(store.record(FolioRegisterDb(), kRegisterItem, kFolio).has_value());
            EXPECT_EQ(Stored(store, ClosedFolioDb(QDate(2027, 3, 9)), kRegisterItem, "1"), kFolio);
            EXPECT_EQ(StoredEntries(store, kFolio, ChargeKind::RoomFee, "金额"), QStringList{"180.00"});
            EXPECT_EQ(phantomLines(login), QStringList{remark});
            ASSERT_FALSE(login.log().isEmpty());
            EXPECT_EQ(login.log().last().content, kFolio + " 结账退房");
            EXPECT_EQ(sink.messageTexts(), QStringList{"账务已经结清"});
        }
    }
}

// The settlement reads the folio's register record before its first write.
TEST(CheckoutStanding, ANewSettlementOfAFolioThatIsNotOpenWritesNothing)
{
    struct Case {
        const char* name;
        std::function<void(FakeRvlStore&)> registerAs;
        QString told;
        bool notOpen;
    };
    const Case cases[] = {
        {"not registered", [](FakeRvlStore& store) { store.putItem(FolioRegisterDb(), kRegisterItem, {}); },
         kFolioNotOpenMessage, true},
        {"an emptied record",
         [](FakeRvlStore& store) { store.putItem(FolioRegisterDb(), kRegisterItem, {{kFolio, QString()}}); },
         kFolioNotOpenMessage, true},
        {"a register that cannot be read",
         [](FakeRvlStore& store) {
             store.putItem(FolioRegisterDb(), kRegisterItem, {{kFolio, "<305><床位01>x</床位01></305>"}});
             store.interceptor = [](const FakeRvlStore::Request& request) -> std::optional<QString> {
                 if (request.command == cmd::kReadRecord && request.arg(arg::kDatabase) == FolioRegisterDb())
                     return kTimeoutReply;
                 return std::nullopt;
             };
         },
         kRegisterUnreadMessage, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        tavo::ui::RecordingMessageSink sink;
        FakeRvlStore store;
        MemoryLoginState login;
        FixedClock clock{QDateTime(QDate(2027, 3, 9), QTime(12, 30))};
        JournalBacklog backlog;
        c.registerAs(store);
        store.clearRequests();
        CheckoutInput input;
        input.folio = kFolio;
        input.rows = {Row("180")};
        CheckoutProgress progress;
        progress.payment = Payment("180.00", "0.00", "180");
        const CheckoutOutcome outcome = CheckoutCommit(store, login, clock, backlog).Run(input, progress, "前台", "收银员");
        EXPECT_FALSE(outcome.finished);
        EXPECT_EQ(outcome.notOpen, c.notOpen);
        EXPECT_EQ(sink.messageTexts(), QStringList{c.told});
        // One read, and nothing written.
        EXPECT_EQ(store.requests().size(), 1);
        EXPECT_FALSE(progress.started());
        EXPECT_TRUE(login.log().isEmpty());
    }
}

TEST(CheckoutStanding, AResumedSettlementWhoseFolioIsGoneListsItsClosingOnceAndEnds)
{
    for (const bool listed : {false, true}) {
        SCOPED_TRACE(listed ? "the closing listed already" : "the closing's listing missing");
        tavo::ui::RecordingMessageSink sink;
        FakeRvlStore store;
        MemoryLoginState login;
        FixedClock clock{QDateTime(QDate(2027, 3, 9), QTime(12, 30))};
        JournalBacklog backlog;
        store.putItem(FolioRegisterDb(), kRegisterItem, {});
        if (listed)
            store.putItem(ClosedFolioDb(QDate(2027, 3, 9)), kRegisterItem, {{"1", kOther}, {"2", kFolio}});
        // The settlement had posted its money when its closing lost its answer.
        QStringList row = Row("180", true, "305");
        CheckoutInput input;
        input.folio = kFolio;
        input.rows = {row};
        CheckoutProgress progress = WrittenUpToClosing(row);
        const CheckoutOutcome outcome = CheckoutCommit(store, login, clock, backlog).Run(input, progress, "前台", "收银员");
        EXPECT_TRUE(outcome.finished);
        EXPECT_TRUE(outcome.closedBefore);
        EXPECT_FALSE(outcome.reopened);
        EXPECT_FALSE(progress.started());
        // Posted nothing more.
        EXPECT_FALSE(store.hasDatabase(FolioChargeDb(kFolio)));
        // Listed once among the day's closed folios.
        QStringList closed;
        for (const QString& key : {"1", "2", "3"})
            if (const auto value = store.record(ClosedFolioDb(QDate(2027, 3, 9)), kRegisterItem, key))
                closed.append(tavo::TrimBlanks(*value));
        EXPECT_EQ(closed.count(kFolio), 1);
        EXPECT_EQ(sink.messageTexts(), QStringList{kClosedAlreadyMessage});
        ASSERT_EQ(login.log().size(), 1);
        EXPECT_EQ(login.log().at(0).content, kFolio + " 结账退房");
    }
}

TEST(CheckoutStanding, ALateBalanceIsToldAsChargesOrAsMoneyReceived)
{
    const std::pair<const char*, QString> cases[] = {
        {"70", QStringLiteral("结账后发现新增费用 70.00，请处理")},
        {"-300", QStringLiteral("结账后发现新收款项 300.00，请处理")},
        {"0", QStringLiteral("结账后发现新增费用 0.00，请处理")},
    };
    for (const auto& [owed, told] : cases)
        EXPECT_EQ(LateChargesMessage(*tavo::Money::Parse(QString::fromLatin1(owed))), told) << owed;
}

// The confirm holds the folio's claim from before the account is read to the
// end of the settlement, and gives it back on every way out.
TEST(CheckoutConfirmClaims, TheClaimIsTakenBeforeTheAccountAndGivenBackOnEveryWayOut)
{
    enum class Way { Busy, NotOpen, Cancelled, Settled };
    for (const Way way : {Way::Busy, Way::NotOpen, Way::Cancelled, Way::Settled}) {
        SCOPED_TRACE(int(way));
        tavo::ui::RecordingMessageSink sink;
        FakeRvlStore store;
        MemoryLoginState login, otherDesk;
        FixedClock clock{QDateTime(QDate(2027, 3, 9), QTime(12, 30))};
        JournalBacklog backlog;
        store.putItem(RoomDatabase(), kRoomItem, {{"305", "<房间号>305</房间号><房态>住房</房态><住客数>1</住客数>"}});
        store.putItem(RoomStayDatabase("305"), hostra::kRoomStayItem, {});
        ASSERT_EQ(store.WriteRecord(RoomStayDatabase("305"), QString(), hostra::kRoomStayItem,
                                    "<客人01>" + Guest("张三", kFolio, "1") + "</客人01>"),
                  0);
        store.putItem(FolioRegisterDb(), kRegisterItem,
                      {{kFolio, way == Way::NotOpen ? QString() : "<305><床位01><客人姓名>张三</客人姓名></床位01></305>"}});
        FolioClaims elsewhere(store, otherDesk);
        if (way == Way::Busy)
            ASSERT_EQ(elsewhere.take({kFolio}), ClaimTake::Taken);
        const auto claimed = [&] {
            return store.record(FolioClaimDb(), kFolioClaimItem, kFolio).value_or(QString()).contains(
                QStringLiteral("<操作员>收银员</操作员>"));
        };
        login.setUserName(QStringLiteral("收银员"));

        QStringList row = Row("180", true, "305");
        row[kGuestCol] = QStringLiteral("张三");
        row[kSlotCol] = QStringLiteral("客人01");
        CheckoutInput input;
        input.folio = kFolio;
        input.rows = {row};
        CheckoutProgress progress;
        bool accountReadUnderClaim = false;
        int dialogs = 0;
        CheckoutConfirmHooks hooks;
        hooks.accountRead = [&](const FolioAccount&) { accountReadUnderClaim = claimed(); };
        hooks.takePayment = [&](const tavo::Money& due) -> std::optional<CheckoutPayment> {
            ++dialogs;
            EXPECT_TRUE(claimed()) << "held while the dialog waits";
            EXPECT_EQ(due.toString(), "180.00");
            if (way == Way::Cancelled)
                return std::nullopt;
            return Payment("180.00", "0.00", "180");
        };
        const CheckoutConfirmResult result =
            CheckoutConfirm(store, login, clock, backlog).Run(input, progress, false, "前台", "收银员", hooks);
        EXPECT_FALSE(claimed()) << "given back";
        switch (way) {
        case Way::Busy:
            EXPECT_EQ(sink.messageTexts(), QStringList{QStringLiteral("结账号%1正在其他工作站处理，请稍后再试").arg(kFolio)});
            EXPECT_FALSE(accountReadUnderClaim);
            EXPECT_EQ(dialogs, 0);
            EXPECT_FALSE(result.settled);
            break;
        case Way::NotOpen:
            EXPECT_TRUE(accountReadUnderClaim);
            EXPECT_EQ(sink.messageTexts(), QStringList{kFolioNotOpenMessage});
            EXPECT_EQ(dialogs, 0);
            EXPECT_FALSE(result.settled);
            break;
        case Way::Cancelled:
            EXPECT_TRUE(accountReadUnderClaim);
            EXPECT_EQ(dialogs, 1);
            EXPECT_FALSE(result.settled);
            EXPECT_FALSE(store.hasDatabase(FolioChargeDb(kFolio)));
            break;
        case Way::Settled:
            EXPECT_TRUE(accountReadUnderClaim);
            EXPECT_TRUE(result.settled);
            EXPECT_TRUE(result.outcome.finished);
            EXPECT_TRUE(result.outcome.full);
            EXPECT_FALSE(store.record(FolioRegisterDb(), kRegisterItem, kFolio).has_value());
            break;
        }
    }
}

namespace {

// The store, with the register's closing write served and its answer lost,
// and every read of the register refused after it while `faulty` holds: the
// closing cannot be judged.
class LostClosing final : public ForwardingProtocolApi {
public:
    explicit LostClosing(FakeRvlStore& store) : ForwardingProtocolApi(store) {}
    bool faulty = true;
    bool closingLost = false;

    QString ReadRecord(const QString& d, const QString& i, const QString& k) override
    {
        if (faulty && closingLost && d == FolioRegisterDb())
            return Unanswered(kTimeoutReply);
        return ForwardingProtocolApi::ReadRecord(d, i, k);
    }
    CompareWrite ReplaceRecordIf(const QString& d, const QString& i, const QString& k, const QString& v,
                                 const QString& e) override
    {
        const CompareWrite write = ForwardingProtocolApi::ReplaceRecordIf(d, i, k, v, e);
        if (faulty && d == FolioRegisterDb() && v.isEmpty() && write.written()) {
            closingLost = true;
            return {CompareOutcome::Failed, {}};
        }
        return write;
    }
};

QStringList ClosedOn(FakeRvlStore& store, const QDate& day)
{
    QStringList closed;
    for (const QString& key : {"1", "2", "3", "4"})
        if (const auto value = store.record(ClosedFolioDb(day), kRegisterItem, key))
            closed.append(tavo::TrimBlanks(*value));
    return closed;
}

}  // namespace

// The closing's answer lost and the read judging it refused: the folio is out
// of the register but listed nowhere. The retry lists it among the closed
// folios of the settlement's date, once, and ends as an undisturbed
// settlement does.
TEST(CheckoutStanding, AClosingWhoseAnswerWasLostAndNotJudgedIsListedOnceAtTheRetry)
{
    const QDate day(2027, 3, 9);
    struct Case {
        const char* name;
        bool listedMeanwhile;  // the day's list names the folio before the retry
        QDate retryDay;
    };
    const Case cases[] = {
        {"not listed", false, day},
        {"listed already", true, day},
        {"retried the next day", false, day.addDays(1)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        tavo::ui::RecordingMessageSink sink;
        FakeRvlStore store;
        LostClosing api(store);
        MemoryLoginState login;
        FixedClock clock{QDateTime(day, QTime(12, 30))};
        JournalBacklog backlog;
        CheckoutInput input = SeedCheckoutOf101(store);
        CheckoutProgress progress;
        progress.payment = Payment("180.00", "0.00", "180");

        CheckoutCommit commit(api, login, clock, backlog);
        const CheckoutOutcome first = commit.Run(input, progress, "前台", "收银员");
        ASSERT_TRUE(api.closingLost);
        EXPECT_FALSE(first.finished);
        // Whether the closing went through is not known: told so, never as a
        // folio left open, and the folio not called settled.
        EXPECT_EQ(sink.messageTexts(), QStringList{SaveUnconfirmedText()}) << sink.messageTexts().join('|').toStdString();
        // Taken out of the register, and listed nowhere yet.
        EXPECT_FALSE(store.record(FolioRegisterDb(), kRegisterItem, kFolio).has_value());
        EXPECT_TRUE(ClosedOn(store, day).isEmpty());
        ASSERT_TRUE(progress.closingSent.has_value());
        EXPECT_TRUE(login.log().isEmpty());

        api.faulty = false;
        if (c.listedMeanwhile)
            store.putItem(ClosedFolioDb(day), kRegisterItem, {{"1", kOther}, {"2", kFolio}});
        clock.set(QDateTime(c.retryDay, QTime(0, 10)));
        sink.calls.clear();
        const CheckoutOutcome retry = commit.Run(input, progress, "前台", "收银员");
        EXPECT_TRUE(retry.finished);
        EXPECT_FALSE(retry.closedBefore);
        EXPECT_FALSE(retry.reopened);
        // Settled and closed now: told so once.
        EXPECT_EQ(sink.messageTexts(), QStringList{kSettledMessage}) << sink.messageTexts().join('|').toStdString();
        EXPECT_FALSE(progress.started());
        EXPECT_EQ(ClosedOn(store, day).count(kFolio), 1);
        if (c.retryDay != day)
            EXPECT_TRUE(ClosedOn(store, c.retryDay).isEmpty());
        // Nothing posted twice.
        EXPECT_EQ(StoredEntries(store, kFolio, ChargeKind::Deposit, "信用保证种类"), (QStringList{"结账实收", "结账折扣"}));
        EXPECT_EQ(StoredEntries(store, kFolio, ChargeKind::RoomFee, "金额"), QStringList{"180.00"});
        ASSERT_EQ(login.log().size(), 1);
        EXPECT_EQ(login.log().at(0).content, kFolio + " 结账退房");
    }
}

// The closing refused for sure (the server's error, the register read back
// unchanged): the folio is open and told so, with what the next confirm does;
// nothing is kept for it, and the retry closes it.
TEST(CheckoutStanding, AClosingRefusedForSureIsToldFailedAndTheFolioStaysOpenForTheRetry)
{
    tavo::ui::RecordingMessageSink sink;
    FakeRvlStore store;
    // Every closing write of the register refused, none of it landing.
    struct RefusedClosing final : ForwardingProtocolApi {
        using ForwardingProtocolApi::ForwardingProtocolApi;
        bool refusing = true;
        CompareWrite ReplaceRecordIf(const QString& d, const QString& i, const QString& k, const QString& v,
                                     const QString& e) override
        {
            if (refusing && d == FolioRegisterDb() && v.isEmpty())
                return {CompareOutcome::Failed, {}};
            return ForwardingProtocolApi::ReplaceRecordIf(d, i, k, v, e);
        }
    } api(store);
    MemoryLoginState login;
    FixedClock clock{QDateTime(QDate(2027, 3, 9), QTime(12, 30))};
    JournalBacklog backlog;
    CheckoutInput input = SeedCheckoutOf101(store);
    CheckoutProgress progress;
    progress.payment = Payment("180.00", "0.00", "180");

    CheckoutCommit commit(api, login, clock, backlog);
    const CheckoutOutcome first = commit.Run(input, progress, "前台", "收银员");
    EXPECT_FALSE(first.finished);
    EXPECT_EQ(sink.messageTexts(),
              QStringList{QStringLiteral("结账号关闭失败。还没有退房的房间：无；结账号没有关闭，再按确认时只补做其余步骤。")});
    EXPECT_TRUE(store.record(FolioRegisterDb(), kRegisterItem, kFolio).has_value());
    EXPECT_FALSE(progress.closingSent.has_value());
    EXPECT_TRUE(progress.unconfirmed.entries().isEmpty());
    EXPECT_TRUE(login.log().isEmpty());

    api.refusing = false;
    sink.calls.clear();
    const CheckoutOutcome retry = commit.Run(input, progress, "前台", "收银员");
    EXPECT_TRUE(retry.finished);
    EXPECT_EQ(sink.messageTexts(), QStringList{kSettledMessage});
    EXPECT_FALSE(store.record(FolioRegisterDb(), kRegisterItem, kFolio).has_value());
    EXPECT_EQ(ClosedOn(store, QDate(2027, 3, 9)), QStringList{kFolio});
    EXPECT_EQ(StoredEntries(store, kFolio, ChargeKind::Deposit, "信用保证种类"), (QStringList{"结账实收", "结账折扣"}));
}

// A settlement whose closing was sent unconfirmed finds the folio still
// registered at the retry: the closing did not go through and is made then.
TEST(CheckoutStanding, AnUnconfirmedClosingThatDidNotGoThroughIsMadeAtTheRetry)
{
    tavo::ui::RecordingMessageSink sink;
    FakeRvlStore store;
    MemoryLoginState login;
    FixedClock clock{QDateTime(QDate(2027, 3, 9), QTime(12, 30))};
    JournalBacklog backlog;
    store.putItem(FolioRegisterDb(), kRegisterItem, {{kFolio, "<基本信息><客人姓名>张三</客人姓名></基本信息>"}});
    QStringList row = Row("180", true, "305");
    CheckoutInput input;
    input.folio = kFolio;
    input.rows = {row};
    CheckoutProgress progress = WrittenUpToClosing(row);
    progress.date = QStringLiteral("2027-03-09");
    progress.time = QStringLiteral("12:00:00");
    progress.releasedRooms = {QStringLiteral("305")};
    progress.closingSent = SentClosing{QStringLiteral("<基本信息><客人姓名>张三</客人姓名></基本信息>"), QDate(2027, 3, 9)};
    const CheckoutOutcome outcome = CheckoutCommit(store, login, clock, backlog).Run(input, progress, "前台", "收银员");
    EXPECT_TRUE(outcome.finished);
    EXPECT_FALSE(outcome.closedBefore);
    EXPECT_FALSE(store.record(FolioRegisterDb(), kRegisterItem, kFolio).has_value());
    EXPECT_EQ(ClosedOn(store, QDate(2027, 3, 9)), QStringList{kFolio});
    EXPECT_EQ(sink.messageTexts(), QStringList{kSettledMessage});
}

// The account read after closing looks for entries posted meanwhile: when
// it got no answer the settlement stands (the folio closed and logged) and
// the cashier is told to look at the folio, never told nothing.
TEST(CheckoutStanding, AnAccountUnreadAfterClosingIsToldNotTakenForNoLateEntry)
{
    for (const QString& reply : {kNoConnectionReply, kTimeoutReply}) {
        SCOPED_TRACE(reply.toStdString());
        tavo::ui::RecordingMessageSink sink;
        FakeRvlStore store;
        MemoryLoginState login;
        FixedClock clock{QDateTime(QDate(2027, 3, 9), QTime(12, 30))};
        JournalBacklog backlog;
        store.putItem(FolioRegisterDb(), kRegisterItem, {{kFolio, "<基本信息><客人姓名>张三</客人姓名></基本信息>"}});
        // The folio's kinds, each read whole, get no answer.
        store.interceptor = [&reply](const FakeRvlStore::Request& request) -> std::optional<QString> {
            if (request.command == cmd::kReadRecord && request.arg(arg::kDatabase) == FolioChargeDb(kFolio) &&
                request.arg(arg::kItem).isEmpty())
                return reply;
            return std::nullopt;
        };
        QStringList row = Row("180", true, "305");
        CheckoutInput input;
        input.folio = kFolio;
        input.rows = {row};
        input.accountKnown = true;
        CheckoutProgress progress = WrittenUpToClosing(row);
        progress.date = QStringLiteral("2027-03-09");
        progress.time = QStringLiteral("12:00:00");
        progress.releasedRooms = {QStringLiteral("305")};
        const CheckoutOutcome outcome = CheckoutCommit(store, login, clock, backlog).Run(input, progress, "前台", "收银员");
        EXPECT_TRUE(outcome.finished);
        EXPECT_FALSE(outcome.reopened);
        EXPECT_FALSE(store.record(FolioRegisterDb(), kRegisterItem, kFolio).has_value());
        EXPECT_EQ(ClosedOn(store, QDate(2027, 3, 9)), QStringList{kFolio});
        ASSERT_EQ(sink.messageTexts(), QStringList{kLateEntriesUnreadMessage});
        EXPECT_EQ(sink.calls.at(0).title, "错误");
        ASSERT_EQ(login.log().size(), 1);
        EXPECT_EQ(login.log().at(0).content, kFolio + " 结账退房");
    }
}

// Every numbered write of a full settlement (the settlement record, the
// payment and its discount, the room fee, the stay's history, the departure,
// the snapshot, the closed folio's listing) with its answer lost, or refused
// before it reached the store, and every read that would settle it refused:
// the clerk is told that it is not known whether the save went through, the
// progress keeps it, and the retry settles it first. Nothing is stored
// twice; the retry never takes its own room fee for a late charge (no folio
// reopened with 180.00 due) and the folio is listed among the day's closed
// folios once.
TEST(CheckoutUnsettled, EveryNumberedWriteWhoseAnswerNeverCameIsSettledByTheRetry)
{
    const SettleTiming saved = WriteSettleTiming();
    WriteSettleTiming().pauseMs = 0;
    const QDate day(2027, 3, 9);
    const QString history = FolioChargeDb(kFolio);
    struct Target {
        const char* name;
        QString database;
        QString valueHolds;
    };
    const Target targets[] = {
        {"settlement record", history, QStringLiteral("应收金额")},
        {"payment", history, QStringLiteral("结账实收")},
        {"discount", history, QStringLiteral("结账折扣")},
        {"room fee", history, QStringLiteral("结账房费")},
        {"stay history", history, QStringLiteral("<客人01>")},
        {"departure", DeparturesDayDb(day), QStringLiteral("张三")},
        {"snapshot", history, QStringLiteral("<床位01>")},
        {"closed folio's listing", ClosedFolioDb(day), kFolio},
    };
    const auto count = [](FakeRvlStore& store, const QString& db, const QString& item) {
        return ItemKeys(store, db, item).size();
    };
    for (const Target& target : targets) {
        for (const bool served : {true, false}) {
            SCOPED_TRACE(std::string(target.name) + (served ? ", landed" : ", never arrived"));
            tavo::ui::RecordingMessageSink sink;
            FakeRvlStore store;
            MemoryLoginState login;
            FixedClock clock{QDateTime(day, QTime(12, 30))};
            JournalBacklog backlog;
            CheckoutInput input = SeedCheckoutOf101(store);
            const QString stayDb = RoomStayDatabase("101");
            // The due covered an account without entries: any other found
            // after closing would open the folio again.
            input.accountKnown = true;
            CheckoutProgress progress;
            progress.payment = Payment("180.00", "0.00", "180");
            CheckoutCommit commit(store, login, clock, backlog);
            {
                const LostWrite fault(store, target.database, served, WriteSettleTiming().reads, target.valueHolds);
                const CheckoutOutcome first = commit.Run(input, progress, "前台", "收银员");
                ASSERT_TRUE(fault.spent());
                EXPECT_FALSE(first.finished);
                ASSERT_FALSE(sink.messageTexts().isEmpty());
                // Told by the settlement, or by the room fee's own posting.
                EXPECT_TRUE(sink.messageTexts().last().endsWith(kSaveUnconfirmedNoted))
                    << sink.messageTexts().join('|').toStdString();
                EXPECT_EQ(sink.calls.last().title, kSaveUnconfirmedTitle);
                EXPECT_TRUE(progress.started());
                EXPECT_TRUE(login.log().isEmpty());
            }
            store.interceptor = nullptr;
            sink.calls.clear();
            const CheckoutOutcome retry = commit.Run(input, progress, "前台", "收银员");
            EXPECT_TRUE(retry.finished);
            EXPECT_FALSE(retry.reopened);
            EXPECT_FALSE(progress.started());
            EXPECT_TRUE(sink.messageTexts().filter(QStringLiteral("结账后发现")).isEmpty())
                << sink.messageTexts().join('|').toStdString();
            EXPECT_FALSE(store.record(FolioRegisterDb(), kRegisterItem, kFolio).has_value());
            EXPECT_EQ(ClosedOn(store, day), QStringList{kFolio});
            EXPECT_EQ(StoredEntries(store, kFolio, ChargeKind::Deposit, "信用保证种类"),
                      (QStringList{"结账实收", "结账折扣"}));
            EXPECT_EQ(StoredEntries(store, kFolio, ChargeKind::RoomFee, "金额"), QStringList{"180.00"});
            EXPECT_EQ(count(store, history, kSettlementItem), 1);
            EXPECT_EQ(count(store, history, folios::kRoomStayItem), 1);
            EXPECT_EQ(count(store, history, kSnapshotItem), 1);
            EXPECT_EQ(count(store, DeparturesDayDb(day), kDeparturesItem), 1);
            EXPECT_FALSE(store.record(stayDb, QString(), hostra::kRoomStayItem).value_or(QString()).contains("张三"));
            EXPECT_EQ(Element(Stored(store, RoomDatabase(), kRoomItem, "101"), "房态"), "待扫");
            ASSERT_EQ(login.log().size(), 1);
            EXPECT_EQ(login.log().at(0).content, kFolio + " 结账退房");
        }
    }
    WriteSettleTiming() = saved;
}
