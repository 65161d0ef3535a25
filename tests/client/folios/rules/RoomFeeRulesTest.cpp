// The room fee of the day of departure: the fee band by the clock and the
// audit's 结算日期, ordinary and hourly fees, the rooms billed guest by
// guest, a room's rows of the check-out list, the fee cell's keys, the
// totals, and the room-fee line posted to the folio.
#include "client/folios/rules/CheckoutListing.h"
#include "client/folios/rules/FolioPaths.h"
#include "client/folios/rules/RoomFeeLine.h"
#include "client/folios/rules/RoomFeeRules.h"
#include "shared/text/TaggedText.h"
#include "tests/client/folios/rules/FoliosTestSupport.h"
#include "tests/support/RecordingMessageSink.h"

#include <gtest/gtest.h>

using namespace hostra;
using namespace hostra::folios;
using namespace hostra::test;

namespace {

// The tests take their departure day from this constant instead of the machine's clock. Row writes
// the same day as the text 2027-03-09, so the two must change together.
const QDate kToday(2027, 3, 9);
const QString kFolio = QStringLiteral("270309081500");
const QString kOther = QStringLiteral("270308120000");

// The format wants two-digit hours and minutes, 09:00 and not 9:00; a text that does not match
// would give an invalid time and no usable departure.
QDateTime At(const QString& clock, const QDate& day = kToday)
{
    return QDateTime(day, QTime::fromString(clock, QStringLiteral("HH:mm")));
}

// With these boundaries a stay settled up to today owes nothing at 11:59, half a day at 12:30 and
// a full day at 19:10. Tests that need other times change their own copy, since each call returns
// a new one.
TimeBandParams Params()
{
    TimeBandParams params;
    params.dayStart = QStringLiteral("06:00");
    params.halfNoonEnd = QStringLiteral("12:00");
    params.halfEveningEnd = QStringLiteral("18:00");
    params.nightHalfStart = QStringLiteral("06:00");
    return params;
}

// The room status is fixed to 住房, so tests of shared rooms replace that word in the result.
// Further tags go in through extra, behind the price. The three values are filled in by one arg
// call, so a percent sign inside one of them is not taken for a placeholder.
QString Block(const QString& name, const QString& folio, const QString& extra = {})
{
    return QStringLiteral("<客人姓名>%1</客人姓名><结账号>%2</结账号><房态>住房</房态><确认房价>188</确认房价>%3")
        .arg(name, folio, extra);
}

// Each guest goes under the slot given, padded to two digits: slot 2 becomes 客人02. Slots need not
// start at 1 or be adjacent, which lets a test leave gaps. The block is filled in after the slot
// number, so its text is not searched for the slot's placeholder.
QString Stay(const QList<QPair<int, QString>>& guests)
{
    QString stay;
    for (const auto& [slot, block] : guests)
        stay += QStringLiteral("<客人%1>%2</客人%1>").arg(slot, 2, 10, QLatin1Char('0')).arg(block);
    return stay;
}

// The row is first filled to its whole width with empty cells, because the assignments by column
// index need the cell to exist already.
QStringList Row(const QString& fee, bool ticked = true, const QString& guest = {})
{
    QStringList row;
    for (int c = 0; c < kCheckoutColCount; ++c)
        row.append(QString());
    row[kTickCol] = ticked ? kTicked : QString();
    row[kRoomCol] = QStringLiteral("305");
    row[kGuestCol] = guest;
    row[kFeeCol] = fee;
    row[kCheckoutDateCol] = QStringLiteral("2027-03-09");
    row[kCheckoutTimeCol] = QStringLiteral("12:30");
    return row;
}

}  // namespace

TEST(RoomFeeRules, TheBandFollowsTheClockAndTheAuditsSettledDate)
{
    // An absent row and a row with an empty settled date are different cases: the first leaves the
    // clock alone to decide, the second means the stay was never audited.
    struct Case {
        const char* clock;
        std::optional<BandRow> row;
        FeeBand band;
        bool remind;
    };
    const QString today = kToday.toString(QStringLiteral("yyyy-MM-dd"));
    const QString tomorrow = kToday.addDays(1).toString(QStringLiteral("yyyy-MM-dd"));
    const QString twoDaysBack = kToday.addDays(-2).toString(QStringLiteral("yyyy-MM-dd"));
    // The rows work in contrasts. At 13:00 the clock gives half, and a stay never audited is
    // raised to full; at 11:00 nothing becomes half. An arrival at 05:30 lies before the night
    // boundary of 06:00, so 09:00 is full instead of half. For the stay settled two days back,
    // 07:00 and 05:00 lie on either side of the day's start and differ only in the reminder.
    const Case cases[] = {
        // Settled up to today: the clock's band.
        {"11:59", BandRow{today, "08:00"}, FeeBand::None, false},
        {"12:30", BandRow{today, "08:00"}, FeeBand::Half, false},
        {"19:10", BandRow{today, "08:00"}, FeeBand::Full, false},
        {"05:00", BandRow{today, "08:00"}, FeeBand::None, false},
        // Tonight's audit already posted: nothing more.
        {"23:40", BandRow{tomorrow, "08:00"}, FeeBand::None, false},
        // Never audited: one band up, a full day stays full.
        {"13:00", BandRow{"", "15:00"}, FeeBand::Full, false},
        {"19:00", BandRow{"", "15:00"}, FeeBand::Full, false},
        {"11:00", BandRow{"", "15:00"}, FeeBand::Half, false},
        // A night arrival, or none, pays the full day.
        {"09:00", BandRow{"", "05:30"}, FeeBand::Full, false},
        {"09:00", BandRow{"", ""}, FeeBand::Full, false},
        // Settled up to an earlier day: full, reminded from the day's start.
        {"07:00", BandRow{twoDaysBack, "08:00"}, FeeBand::Full, true},
        {"05:00", BandRow{twoDaysBack, "08:00"}, FeeBand::Full, false},
        // No row: the clock alone.
        {"14:30", std::nullopt, FeeBand::Half, false},
    };
    for (const Case& c : cases) {
        const TimeBand band = ComputeTimeBand(Params(), At(QString::fromLatin1(c.clock)), c.row);
        // Several cases share a clock time, so the message adds the settled date, or a dash where
        // there is no row.
        EXPECT_EQ(band.band, c.band) << c.clock << " " << (c.row ? c.row->settledDate.toStdString() : "-");
        EXPECT_EQ(band.remind, c.remind) << c.clock;
    }
}

TEST(RoomFeeRules, ParameterTimesAreNormalisedBeforeComparing)
{
    EXPECT_EQ(NormalisedClock(QStringLiteral("6:00")), QStringLiteral("06:00"));
    EXPECT_EQ(NormalisedClock(QStringLiteral(" 9:5 ")), QStringLiteral("09:05"));
    // Seconds are cut off, not rounded up, and a text that is no clock time comes back unchanged.
    EXPECT_EQ(NormalisedClock(QStringLiteral("14:30:59")), QStringLiteral("14:30"));
    EXPECT_EQ(NormalisedClock(QStringLiteral("abc")), QStringLiteral("abc"));
    // As text "9:00" would sort after "12:00"; normalised, 10:00 lies before it.
    TimeBandParams params = Params();
    params.dayStart = QStringLiteral("9:00");
    EXPECT_EQ(ComputeTimeBand(params, At("10:00"), std::nullopt).band, FeeBand::None);
    const BandRow early{"", "7:30"};
    params.nightHalfStart = QStringLiteral("8:00");
    // Full can only come from the night rule here: 10:00 is in the band without a fee, and one
    // band up would be half. The arrival at 7:30 must therefore have been found to lie before
    // 8:00.
    EXPECT_EQ(ComputeTimeBand(params, At("10:00"), early).band, FeeBand::Full);
}

TEST(RoomFeeRules, OrdinaryFeesAreRoundedOnceHalfAwayFromZero)
{
    struct Case {
        const char* price;
        FeeBand band;
        std::optional<QString> fee;
    };
    // The sum is evaluated before it is halved: 128+40 is 168, half of it 84.00. Half of 77.77 is
    // 38.885 and rounds up to 38.89. An empty price is a fee of zero, while one that cannot be
    // evaluated gives no fee at all.
    const Case cases[] = {
        {"128+40", FeeBand::Half, QStringLiteral("84.00")},
        {"77.77", FeeBand::Half, QStringLiteral("38.89")},
        {"180", FeeBand::None, QStringLiteral("0.00")},
        {"150+30", FeeBand::Full, QStringLiteral("180.00")},
        {"", FeeBand::Full, QStringLiteral("0.00")},
        {"1.2.3", FeeBand::Full, std::nullopt},
    };
    for (const Case& c : cases) {
        const std::optional<tavo::Money> fee = OrdinaryFee(QString::fromUtf8(c.price), c.band);
        EXPECT_EQ(fee ? std::optional<QString>(fee->toString()) : std::nullopt, c.fee) << c.price;
    }
}

TEST(RoomFeeRules, HourlyRoomsCountEveryBegunHourAcrossDays)
{
    const QString yesterday = kToday.addDays(-1).toString(QStringLiteral("yyyy-MM-dd"));
    const QString today = kToday.toString(QStringLiteral("yyyy-MM-dd"));
    // From 22:10 to 01:15 is 3 hours and 5 minutes, so a fourth hour has begun.
    EXPECT_EQ(HourlyHours(yesterday, "22:10", At("01:15")), 4);
    // 26 hours and 10 minutes: 27 begun hours, not 3.
    EXPECT_EQ(HourlyHours(yesterday, "11:05", At("13:15")), 27);
    // An hour just completed does not begin the next: exactly two hours count 2, one minute more
    // counts 3. Five minutes still count 2, the least an hourly stay is charged for.
    EXPECT_EQ(HourlyHours(today, "13:20", At("15:20")), 2);
    EXPECT_EQ(HourlyHours(today, "13:20", At("15:21")), 3);
    EXPECT_EQ(HourlyHours(today, "13:20", At("13:25")), 2);
    // Without an arrival date: within one day, as before.
    EXPECT_EQ(HourlyHours("", "23:30", At("00:10")), 2);
    // A departure clock earlier than the arrival is taken as past midnight, so this gives the same
    // 4 hours as with the date.
    EXPECT_EQ(HourlyHours("", "22:10", At("01:15")), 4);

    // The starting price covers the first two hours and each further hour adds the hourly price:
    // 40 + 2 × 15 = 70, and 40 + 25 × 15 = 415. An empty hourly price adds nothing, but a starting
    // price that does not evaluate leaves no fee.
    EXPECT_EQ(HourlyFee("40", "15", 4)->toString(), "70.00");
    EXPECT_EQ(HourlyFee("40", "15", 27)->toString(), "415.00");
    EXPECT_EQ(HourlyFee("40", "", 3)->toString(), "40.00");
    EXPECT_FALSE(HourlyFee("4(0", "15", 3));
}

TEST(RoomFeeRules, CheckoutFeeTakesHourlyPricesFromThePriceTable)
{
    const PriceTable prices = PriceTable::FromCategory(
        QStringLiteral("<记录01><内容>钟点房</内容><房价>120</房价><钟点起价>40</钟点起价><钟点价>15</钟点价></记录01>"
                       "<记录02><内容>标准间</内容><房价>200</房价></记录02>"));
    const QString yesterday = kToday.addDays(-1).toString(QStringLiteral("yyyy-MM-dd"));
    RowFeeInput hourly{kHourlyRoomStatus, QStringLiteral("钟点房"), QStringLiteral("120"), yesterday, "22:10"};
    // Neither the band nor the row's own price of 120 counts for an hourly room: the band is None,
    // yet four hours cost 40 + 2 × 15 from the table.
    EXPECT_EQ(CheckoutFee(hourly, FeeBand::None, prices, At("01:15")), QStringLiteral("70.00"));
    // A type without the hourly captions counts them as 0.
    hourly.roomType = QStringLiteral("标准间");
    EXPECT_EQ(CheckoutFee(hourly, FeeBand::None, prices, At("01:15")), QStringLiteral("0.00"));
    // A type the table does not hold keeps the fee.
    hourly.roomType = QStringLiteral("套房");
    EXPECT_EQ(CheckoutFee(hourly, FeeBand::None, prices, At("01:15")), std::nullopt);
    const RowFeeInput ordinary{QStringLiteral("住房"), QStringLiteral("标准间"), QStringLiteral("77.77"), "", ""};
    // An ordinary room goes by the row's price, not the table's: half of 77.77, where the table's
    // 200 would give 100.00.
    EXPECT_EQ(CheckoutFee(ordinary, FeeBand::Half, prices, At("13:00")), QStringLiteral("38.89"));
}

TEST(RoomFeeRules, PerGuestRoomsAreTheSharedStatusOrASharedGuestNumber)
{
    EXPECT_TRUE(IsPerGuestRoom(QStringLiteral("<房态>散客</房态>")));
    EXPECT_TRUE(IsPerGuestRoom(QStringLiteral("<房态>住房</房态><散住客人>2</散住客人>")));
    // The number must be above zero; the tag's mere presence does not make the room billed guest
    // by guest.
    EXPECT_FALSE(IsPerGuestRoom(QStringLiteral("<房态>住房</房态><散住客人>0</散住客人>")));
    // 散住 is the check-in's flag, not the billing.
    EXPECT_FALSE(IsPerGuestRoom(QStringLiteral("<房态>住房</房态><散住>1</散住>")));
    EXPECT_FALSE(IsPerGuestRoom(QString()));
}

TEST(CheckoutListing, ANormalRoomGivesOneRowForTheFoliosFirstGuest)
{
    const QString room = QStringLiteral("<房间号>305</房间号><楼层号>3</楼层号><房态>住房</房态><电话号码>8305</电话号码>");
    // Another folio's guest in the first slot does not hide this folio's guest.
    const QList<QStringList> rows = RoomRowsOf(
        kFolio, "305", room,
        Stay({{1, Block("张三", kOther)}, {2, Block("李四", kFolio, "<床位>2</床位>")}, {3, Block("王五", kFolio)}}));
    ASSERT_EQ(rows.size(), 1);
    // 王五 belongs to the same folio but gets no row, as the room is billed once. Floor and phone
    // come from the room record; bed, price and slot come from the chosen guest's block.
    EXPECT_EQ(rows[0][kGuestCol], "李四");
    EXPECT_EQ(rows[0][kRoomCol], "305");
    EXPECT_EQ(rows[0][kBedCol], "2");
    EXPECT_EQ(rows[0][kFloorCol], "3");
    EXPECT_EQ(rows[0][kPhoneCol], "8305");
    EXPECT_EQ(rows[0][kPriceCol], "188");
    EXPECT_EQ(rows[0][kSlotCol], "客人02");
    EXPECT_EQ(rows[0][kTickCol], "");
    EXPECT_TRUE(RoomRowsOf(kFolio, "305", room, Stay({{1, Block("张三", kOther)}})).isEmpty());
}

TEST(CheckoutListing, ARoomBilledGuestByGuestGivesARowPerGuestOfTheFolio)
{
    const QString shared = QStringLiteral("<房态>散客</房态>");
    // The room record is empty here, so the shared status can only come from the guests' blocks.
    const QList<QStringList> rows =
        RoomRowsOf(kFolio, "410", QString(),
                   Stay({{2, Block("甲", kFolio).replace("住房", "散客")},
                         {3, Block("乙", kOther).replace("住房", "散客")},
                         {4, Block("丙", kFolio).replace("住房", "散客")}}));
    ASSERT_EQ(rows.size(), 2);
    EXPECT_EQ(rows[0][kGuestCol], "甲");
    EXPECT_EQ(rows[1][kGuestCol], "丙");
    // The slot is the guest's place in the stay, not the row's place in the list: the second row
    // still points to 客人04.
    EXPECT_EQ(rows[1][kSlotCol], "客人04");
    EXPECT_EQ(rows[1][kStatusCol], "散客");
    // 散住客人 alone makes a room billed guest by guest.
    const QList<QStringList> byNumber = RoomRowsOf(
        kFolio, "411", shared,
        Stay({{1, Block("甲", kFolio, "<散住客人>1</散住客人>")}, {2, Block("乙", kFolio, "<散住客人>1</散住客人>")}}));
    EXPECT_EQ(byNumber.size(), 2);
}

TEST(CheckoutListing, AFolioWithoutRoomsShowsOneEmptyTickedRowStampedWithTheClock)
{
    const QList<QStringList> rows = TickedForCheckout({}, At("12:30"));
    ASSERT_EQ(rows.size(), 1);
    EXPECT_EQ(rows[0][kTickCol], kTicked);
    EXPECT_EQ(rows[0][kRoomCol], "");
    EXPECT_EQ(rows[0][kCheckoutDateCol], "2027-03-09");
    EXPECT_EQ(rows[0][kCheckoutTimeCol], "12:30");
    // The empty row counts as ticked although it names no room.
    EXPECT_EQ(SumTickedRows(rows).ticked, 1);
}

TEST(CheckoutListing, TotalsCountTickedRowsAndLeaveOutFeesThatDoNotEvaluate)
{
    const CheckoutTotals totals = SumTickedRows(
        {Row("100", false, "不结"), Row("45.5", true, ""), Row("1.2.3", true, "李四"), Row("", true, "王五"),
         Row("10+0.25", true)});
    // The four ticked rows count even where the fee is blank or does not evaluate. The sum is
    // 45.50 + 10.25 = 55.75, without the unticked 100. The guest is the first one named on a
    // ticked row, so 不结 and the blank name are passed over and 王五 comes too late.
    EXPECT_EQ(totals.ticked, 4);
    EXPECT_EQ(totals.guest, "李四");
    ASSERT_TRUE(totals.roomFees);
    EXPECT_EQ(totals.roomFees->toString(), "55.75");
}

TEST(CheckoutListing, TheFeeCellTakesDigitsAndAPointAndFormatsWhenLeft)
{
    QString text;
    for (const QChar c : QStringLiteral("12.5")) {
        // The key handler keeps no state: it takes the cell's text and returns the new one, which
        // the caller must carry into the next key.
        const FeeKeyResult r = FeeCellKey(text, c.unicode());
        EXPECT_TRUE(r.accepted);
        text = r.text;
    }
    EXPECT_EQ(text, "12.5");
    EXPECT_EQ(FormatFeeCell(text), "12.50");
    for (const int key : {int('a'), int('Z'), int(' '), int('+'), int('-')}) {
        const FeeKeyResult r = FeeCellKey(text, key);
        EXPECT_FALSE(r.accepted) << key;
        EXPECT_EQ(r.text, "12.5");
    }
    // Key 8 is backspace and takes off the last character; 27 is Escape and empties the cell. Both
    // start from 12.5, as the results are not stored back.
    EXPECT_EQ(FeeCellKey(text, 8).text, "12.");
    EXPECT_EQ(FeeCellKey(text, 27).text, "");
    // Enter, Ctrl+C and Ctrl+V are taken but type nothing.
    for (const int key : {13, 10, 3, 22}) {
        EXPECT_TRUE(FeeCellKey(text, key).accepted);
        EXPECT_EQ(FeeCellKey(text, key).text, "12.5");
    }
    // An empty cell stays empty instead of becoming 0.00, and a text that does not evaluate is
    // left as typed.
    EXPECT_EQ(FormatFeeCell(""), "");
    EXPECT_EQ(FormatFeeCell("1.2.3"), "1.2.3");
    EXPECT_EQ(FormatFeeCell("7"), "7.00");
    EXPECT_EQ(FormatFeeCell("0.125"), "0.13");
}

TEST(RoomFeeLine, TheEvaluatedFeeIsPostedAsTheCheckoutRoomFee)
{
    // The sink is handed to nothing below, yet it receives the message of the refused posting, so
    // it must exist before SaveRoomFeeLine is called.
    tavo::ui::RecordingMessageSink sink;
    FakeRvlStore store;
    MemoryLoginState login;
    FixedClock clock{At("12:30")};
    JournalBacklog backlog;
    ChargeLedger ledger{store, login, clock, backlog};

    const PostingResult posted =
        SaveRoomFeeLine(ledger, kFolio, Row("45.5", true, "李四"), QStringLiteral("前台"), QStringLiteral("收银员"));
    EXPECT_EQ(posted.code(), 0);
    const QString entry = Stored(store, FolioChargeDb(kFolio), QStringLiteral("房费明细信息"), posted.key);
    EXPECT_EQ(tavo::GetTagValue(entry, "费用名称"), "结账房费");
    // The fee is stored as the evaluated amount with two decimals, not as the text of the cell.
    EXPECT_EQ(tavo::GetTagValue(entry, "金额"), "45.50");
    EXPECT_EQ(tavo::GetTagValue(entry, "备注"), "最终结算");
    EXPECT_EQ(tavo::GetTagValue(entry, "房间号"), "305");
    EXPECT_EQ(tavo::GetTagValue(entry, "客人"), "李四");
    EXPECT_EQ(tavo::GetTagValue(entry, "日期"), "2027-03-09");
    EXPECT_EQ(tavo::GetTagValue(entry, "时间"), "12:30");
    EXPECT_EQ(tavo::GetTagValue(entry, "经办人"), "收银员");
    EXPECT_EQ(tavo::GetTagValue(entry, "经办单位"), "前台");
    EXPECT_TRUE(sink.calls.isEmpty());

    // A fee that does not evaluate posts nothing and says so.
    const PostingResult refused =
        SaveRoomFeeLine(ledger, kFolio, Row("1.2.3", true, "李四"), QStringLiteral("前台"), QStringLiteral("收银员"));
    // The sink was still empty after the first posting, so the single message below belongs to
    // this refusal. It names the room and guest from the row.
    EXPECT_NE(refused.code(), 0);
    EXPECT_FALSE(refused.folioWritten);
    EXPECT_FALSE(store.record(FolioChargeDb(kFolio), QStringLiteral("房费明细信息"), "2").has_value());
    ASSERT_EQ(sink.messageTexts(), QStringList{"结账结算305房间的李四房费保存失败,需要退出重新操作!"});
    EXPECT_EQ(sink.calls.at(0).title, "意外错误");
}
