// What a check-out reads of its folio's departures: found by the folio's
// number among the day's departures, never the day's list read whole, and
// read once per check-out unless its claim was taken over. Over the
// in-memory store, with many departures of other folios on the day.
#include "client/common/rules/FolioClaims.h"
#include "client/folios/rules/CheckoutCommit.h"
#include "client/folios/rules/CheckoutConfirm.h"
#include "client/folios/rules/CheckoutDepartures.h"
#include "client/folios/rules/CheckoutListing.h"
#include "client/folios/rules/FolioPaths.h"
#include "client/folios/rules/PaymentRules.h"
#include "client/frontdesk/rules/RoomRecordService.h"
#include "client/frontdesk/rules/RoomStayService.h"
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
const QDate kDay(2027, 3, 9);

QString Departure(const QString& guest, const QString& room, const QString& folio, const QString& idNumber = {})
{
    return QStringLiteral("<客人姓名>%1</客人姓名><房间号>%2</房间号><结账号>%3</结账号><证件号码>%4</证件号码>"
                          "<入住日期>2027-03-07</入住日期><入住时间>14:00</入住时间><结账日期>2027-03-09</结账日期>"
                          "<结账时间>11:00</结账时间><确认房价>188</确认房价>")
        .arg(guest, room, folio, idNumber);
}

// The day's departures: `others` of other folios, one of which carries the
// folio's number inside its ID number, and those given of the folio.
void SeedDay(FakeRvlStore& store, int others, const QList<QPair<QString, QString>>& ours = {})
{
    QList<QPair<QString, QString>> records;
    for (int i = 1; i <= others; ++i) {
        const QString folio = QStringLiteral("2703080%1").arg(i, 5, 10, QLatin1Char('0'));
        records.append({QString::number(i), Departure(QStringLiteral("客%1").arg(i), QStringLiteral("2%1").arg(i % 99, 2, 10, QLatin1Char('0')),
                                                      folio, i == 3 ? QStringLiteral("G") + kFolio : QString())});
    }
    for (const auto& [key, block] : ours)
        records.append({key, block});
    store.putItem(DeparturesDayDb(kDay), kDeparturesItem, records);
}

// The store's procedures, with the characters of every answer read counted.
class CountingBytes final : public ForwardingProtocolApi {
public:
    using ForwardingProtocolApi::ForwardingProtocolApi;
    qint64 bytes = 0;

    QString ReadRecord(const QString& d, const QString& i, const QString& k) override
    {
        return counted(ForwardingProtocolApi::ReadRecord(d, i, k));
    }
    QString ReadRecordBuffered(const QString& d, const QString& i, const QString& k) override
    {
        return counted(ForwardingProtocolApi::ReadRecordBuffered(d, i, k));
    }
    QString GetItemName(const QString& d, int n) override { return counted(ForwardingProtocolApi::GetItemName(d, n)); }
    QString GetRecordName(const QString& d, const QString& i, int n) override
    {
        return counted(ForwardingProtocolApi::GetRecordName(d, i, n));
    }
    QString CheckDatabase(const QString& d, int code) override
    {
        return counted(ForwardingProtocolApi::CheckDatabase(d, code));
    }
    QString FindRecords(const QString& d, const QString& i, const QString& r, const QString& o, const QString& e,
                        int n) override
    {
        return counted(ForwardingProtocolApi::FindRecords(d, i, r, o, e, n));
    }
    QString QueryRecords(const QString& d, const QString& i, const QString& c, int n) override
    {
        return counted(ForwardingProtocolApi::QueryRecords(d, i, c, n));
    }
    QString QueryKnownRecords(const QString& d, const QString& i, const QString& c, int n) override
    {
        return counted(ForwardingProtocolApi::QueryKnownRecords(d, i, c, n));
    }

private:
    QString counted(QString answer)
    {
        bytes += answer.size();
        return answer;
    }
};

// The requests of that word on the day's departures, and those that read
// the day's list whole.
int DayRequests(const FakeRvlStore& store, const QString& command)
{
    int n = 0;
    for (const FakeRvlStore::Request& r : store.requests())
        n += r.command == command && r.arg(arg::kDatabase).compare(DeparturesDayDb(kDay), Qt::CaseInsensitive) == 0 ? 1 : 0;
    return n;
}
int WholeDayReads(const FakeRvlStore& store)
{
    int n = 0;
    for (const FakeRvlStore::Request& r : store.requests())
        n += r.command == cmd::kReadRecord && r.arg(arg::kItem).isEmpty() && r.arg(arg::kKey) == kDeparturesItem ? 1 : 0;
    return n;
}

CheckoutPayment PaidInFull()
{
    const PaymentFigures figures = EvaluatePayment("180.00", "0.00", "180");
    CheckoutPayment payment;
    payment.method = QStringLiteral("现金");
    payment.dueText = QStringLiteral("180.00");
    payment.discountText = QStringLiteral("0.00");
    payment.due = *figures.due;
    payment.discount = *figures.discount;
    payment.received = *figures.received;
    payment.change = figures.change.value_or(tavo::Money());
    return payment;
}

// 张三 alone in room 101 on the folio, and the check-out of his row.
CheckoutInput SeedCheckoutOf101(FakeRvlStore& store)
{
    store.putItem(RoomDatabase(), kRoomItem, {{"101", "<房间号>101</房间号><房态>住房</房态><住客数>1</住客数>"}});
    const QString stayDb = RoomStayDatabase("101");
    store.putItem(stayDb, hostra::kRoomStayItem, {});
    EXPECT_EQ(store.WriteRecord(stayDb, QString(), hostra::kRoomStayItem, "<客人01>" + Guest("张三", kFolio, "1") + "</客人01>"),
              0);
    store.putItem(FolioRegisterDb(), kRegisterItem, {{kFolio, "<101><床位01><客人姓名>张三</客人姓名></床位01></101>"}});
    QStringList row;
    for (int c = 0; c < kCheckoutColCount; ++c)
        row.append(QString());
    row[kTickCol] = kTicked;
    row[kRoomCol] = QStringLiteral("101");
    row[kFeeCol] = QStringLiteral("180");
    row[kGuestCol] = QStringLiteral("张三");
    row[kSlotCol] = QStringLiteral("客人01");
    row[kCheckoutDateCol] = kDay.toString(Qt::ISODate);
    row[kCheckoutTimeCol] = QStringLiteral("12:30");
    CheckoutInput input;
    input.folio = kFolio;
    input.rows = {row};
    input.guest = QStringLiteral("张三");
    input.afterUseStatus = QStringLiteral("待扫");
    return input;
}

}  // namespace

// The folio's departures of the day are those whose 结账号 is its number
// (not one that merely holds the number elsewhere), and finding them costs
// the same requests and bytes whatever else left that day.
TEST(CheckoutDepartures, TheFoliosDeparturesAreFoundByItsNumberAtACostThatDoesNotGrowWithTheDay)
{
    const QList<QPair<QString, QString>> ours = {
        {QStringLiteral("x1"), Departure(QStringLiteral("张三"), QStringLiteral("101"), kFolio)},
        {QStringLiteral("x2"), Departure(QStringLiteral("李四"), QStringLiteral("102"), QStringLiteral(" ") + kFolio)},
    };
    struct Cost {
        qsizetype requests = 0;
        qint64 bytes = 0;
        int wholeReads = 0;
    };
    const auto read = [&](int others) {
        FakeRvlStore store;
        SeedDay(store, others, ours);
        CountingBytes api(store);
        const DepartureRecords records = ReadDepartureRecords(api, kFolio, {kDay}, kDay);
        EXPECT_TRUE(records.read);
        QStringList found;
        for (const DepartureRecords::Listed& listed : records.departures) {
            EXPECT_EQ(listed.day, kDay);
            found.append(listed.key + QLatin1Char('|') + tavo::GetTagValue(listed.block, QStringLiteral("客人姓名")));
        }
        found.sort();
        EXPECT_EQ(found, (QStringList{"x1|张三", "x2|李四"}));
        EXPECT_TRUE(records.listed(QStringLiteral("101"), QStringLiteral("张三"), QString()).has_value());
        EXPECT_EQ(DayRequests(store, cmd::kFindRecords), 1);
        return Cost{store.requests().size(), api.bytes, WholeDayReads(store)};
    };
    // A quiet day's few kilobytes are read whole (NamedRecords.h); past
    // that, the day's size changes nothing.
    EXPECT_EQ(read(5).wholeReads, 1);
    const Cost busy = read(300);
    const Cost busier = read(1200);
    EXPECT_EQ(busy.wholeReads, 0);
    EXPECT_EQ(busier.wholeReads, 0);
    EXPECT_EQ(busier.requests, busy.requests);
    // The day's length, asked for the line, is a digit longer.
    EXPECT_LE(busier.bytes, busy.bytes + 1);

    // A day whose departures cannot be searched is not taken for a day
    // without any.
    FakeRvlStore store;
    SeedDay(store, 5, ours);
    store.interceptor = [](const FakeRvlStore::Request& r) -> std::optional<QString> {
        if (r.command == cmd::kFindRecords)
            return kTimeoutReply;
        return std::nullopt;
    };
    EXPECT_FALSE(ReadDepartureRecords(store, kFolio, {kDay}, kDay).read);
}

// A whole check-out on a day many others left reads its folio's departures
// once, by its number, at the cost of a check-out on a quiet day. One that
// took its claim over looks again after its last write: the desk it took
// over from may have written since.
TEST(CheckoutDepartures, ACheckOutReadsItsDeparturesOnceUnlessItsClaimWasTakenOver)
{
    struct Cost {
        qsizetype requests = 0;
        qint64 bytes = 0;
    };
    const auto checkOut = [](int others, bool takeOver) {
        tavo::ui::RecordingMessageSink sink;
        FakeRvlStore store;
        MemoryLoginState login;
        login.setUserName(QStringLiteral("收银员"));
        FixedClock clock{QDateTime(kDay, QTime(12, 30))};
        JournalBacklog backlog;
        qint64 steady = 1000;
        FolioClaimTiming().steadyMs = [&steady] { return steady; };
        SeedDay(store, others);
        CheckoutInput input = SeedCheckoutOf101(store);
        CountingBytes api(store);
        CheckoutConfirmHooks hooks;
        hooks.takePayment = [](const tavo::Money&) -> std::optional<CheckoutPayment> { return PaidInFull(); };
        if (takeOver) {
            // A desk that froze holding the folio's claim: seen, then
            // unchanged for the whole lease.
            store.putItem(FolioClaimDb(), kFolioClaimItem,
                          {{kFolio, QStringLiteral("<工作站>10.0.0.9</工作站><操作员>夜班</操作员><序号>7</序号>")}});
            CheckoutProgress busy;
            EXPECT_FALSE(CheckoutConfirm(api, login, clock, backlog).Run(input, busy, false, "前台", "收银员", hooks).settled);
            steady += FolioClaimTiming().leaseMs + 1;
        }
        store.clearRequests();
        api.bytes = 0;
        CheckoutProgress progress;
        const CheckoutConfirmResult result =
            CheckoutConfirm(api, login, clock, backlog).Run(input, progress, false, "前台", "收银员", hooks);
        FolioClaimTiming() = ClaimTiming();
        EXPECT_TRUE(result.settled);
        EXPECT_TRUE(result.outcome.finished);
        EXPECT_FALSE(store.record(FolioRegisterDb(), kRegisterItem, kFolio).has_value());
        // 张三's departure written once, beside the others of the day.
        int his = 0;
        for (int n = 1; n <= others + 1; ++n)
            his += tavo::GetTagValue(store.record(DeparturesDayDb(kDay), kDeparturesItem, QString::number(n)).value_or(QString()),
                                     QStringLiteral("结账号")) == kFolio
                       ? 1
                       : 0;
        EXPECT_EQ(his, 1);
        EXPECT_EQ(WholeDayReads(store), 0);
        EXPECT_EQ(DayRequests(store, cmd::kFindRecords), takeOver ? 2 : 1);
        return Cost{store.requests().size(), api.bytes};
    };
    for (const bool takeOver : {false, true}) {
        SCOPED_TRACE(takeOver ? "claim taken over" : "claim free");
        const Cost busy = checkOut(300, takeOver);
        const Cost busier = checkOut(1200, takeOver);
        EXPECT_EQ(busier.requests, busy.requests);
        // The departure's number is a digit longer; nothing else grows.
        EXPECT_LT(std::abs(busier.bytes - busy.bytes), 32) << busy.bytes << " and " << busier.bytes;
    }
}
