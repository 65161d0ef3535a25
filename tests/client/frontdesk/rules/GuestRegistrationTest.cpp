// The guest block, folio numbers, the registration buffer and the form's
// entry aids without a window.
#include "client/core/ClockService.h"
#include "client/frontdesk/rules/FolioNumber.h"
#include "client/frontdesk/rules/GuestBlock.h"
#include "client/frontdesk/rules/RegistrationAids.h"
#include "client/frontdesk/rules/RegistrationBuffer.h"
#include "shared/text/TaggedText.h"
#include "tests/support/RecordingMessageSink.h"

#include <gtest/gtest.h>

using namespace hostra;
using tavo::GetTagValue;

namespace {

// A block from tag/value pairs, written in the order given.
QString Block(const QList<QPair<QString, QString>>& fields)
{
    // The text starts empty and each call hands its result to the next, so a value that is itself
    // a Block ends up nested, as a stay nests its guests.
    QString text;
    for (const auto& f : fields)
        text = tavo::ClientTag::SetTagValue(text, f.first, f.second);
    return text;
}

// A guest for whom the check below reports 0. Tests break one item by replacing its value in the
// text, so a value replaced that way must occur only once in the block; a second "288.00" would
// change two fields at once.
QString Complete(const QString& name = QStringLiteral("张三"))
{
    return Block({{"客人姓名", name}, {"证件种类", "护照"}, {"证件号码", "E123"}, {"结账号", "241001090000"},
                  {"房态", "包房"}, {"确认房价", "288.00"}});
}

// Tag names of a text, in order.
QStringList Tags(const QString& text)
{
    QStringList names;
    // Tags count from 1, and the empty name past the last one is the loop's only way out.
    for (int n = 1;; ++n) {
        const QString name = tavo::ClientTag::GetTagNameAt(text, n);
        if (name.isEmpty())
            return names;
        names.append(name);
    }
}

// The clock is set globally by pointer and the object dies with the fixture, so TearDown has to
// clear it or later code could read a destroyed clock.
class GuestRegistrationTest : public ::testing::Test {
protected:
    void SetUp() override { SetClock(&clock); }
    void TearDown() override { SetClock(nullptr); }
    FixedClock clock{QDateTime(QDate(2024, 10, 1), QTime(9, 0))};
    tavo::ui::RecordingMessageSink messages;
};

}  // namespace

// The mask is a sum of bits, as the cases show: 1 name, 2 document kind, 4 number of a 身份证, 8
// folio, 16 房态, 32 price. An empty block gives 1+2+8+16+32 = 59; bit 4 stays out because no 身份证
// was chosen. A name alone leaves 58.
TEST_F(GuestRegistrationTest, TheCheckNamesEveryMissingItem)
{
    // A 身份证 number fails with 17 digits or with a letter in the seventeenth place. The folio typed
    // with blanks is twelve characters once trimmed, one of them a blank, and passes here, while
    // FolioNumber::valid refuses a blank inside. The price must be above zero: 0.01 passes, 0.00
    // does not. A 房态 of one blank counts as missing.
    const struct {
        QString block;
        GuestCheckMask mask;
    } cases[] = {
        {QString(), 59},
        {Block({{"客人姓名", "张三"}}), 58},
        {Complete(), 0},
        {Block({{"客人姓名", "张三"}, {"证件种类", "护照"}, {"证件号码", "E12"}}), 56},
        {Block({{"客人姓名", "张三"}, {"证件种类", "身份证"}, {"证件号码", "11010519800101002"}}), 4 + 56},
        {Block({{"客人姓名", "张三"}, {"证件种类", "身份证"}, {"证件号码", "1101051980010100AX"}}), 4 + 56},
        {Block({{"客人姓名", "张三"}, {"证件种类", "身份证"}, {"证件号码", "110105198001010021"}}), 56},
        {QString(Complete()).replace("241001090000", "24100109000"), 8},
        {QString(Complete()).replace("241001090000", " 2410 1090000 "), 0},
        {QString(Complete()).replace("288.00", "0.00"), 32},
        {QString(Complete()).replace("288.00", "-5"), 32},
        {QString(Complete()).replace("288.00", "abc"), 32},
        {QString(Complete()).replace("288.00", "0.01"), 0},
        {QString(Complete()).replace("包房", " "), 16},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.block.toStdString());
        EXPECT_EQ(testKrJbxxFail(c.block), c.mask);
    }
}

// Tags the desk already wrote keep their places and the new ones follow behind them. 结算日期 survives
// although the test sets no value for it.
TEST_F(GuestRegistrationTest, TheFormWritesADeskBlockInPlaceAndInTableOrder)
{
    const QString desk = Block({{"房间号", "101"}, {"床位", "1"}, {"客房类型", "大床房"}, {"结算日期", "2024-09-30"}});
    GuestValues values;
    // Each field of the table starts out empty; the tag list expected below shows that an empty
    // field writes no tag.
    for (const GuestField& f : GuestBlockFields())
        values.insert(f.tag, QString());
    values["房间号"] = "101";
    values["客人姓名"] = "李<四>";
    values["结账号"] = "241001090000";
    values["床位"] = "1";
    values["特殊说明"] = "VIP";
    values["客房类型"] = "大床房";
    values["确认房价"] = "288.00";
    const QString written = WriteGuestFields(desk, values);
    EXPECT_EQ(Tags(written), QStringList({"房间号", "床位", "客房类型", "结算日期", "客人姓名", "结账号", "特殊说明",
                                          "确认房价"}));
    // Angle brackets come back full-width, so typed text cannot open or close a tag inside the
    // block.
    EXPECT_EQ(GetTagValue(written, "客人姓名"), QStringLiteral("李＜四＞"));

    // Emptying a field that was written before takes its tag out, so the old VIP does not linger.
    values["特殊说明"] = QString();
    const QString again = WriteGuestFields(written, values);
    EXPECT_FALSE(again.contains(QStringLiteral("特殊说明")));
    EXPECT_EQ(GetTagValue(again, "确认房价"), QStringLiteral("288.00"));
}

// The number is the time as yyMMddHHmmss. With seconds 58 and 59 taken, makeFree steps on by the
// second and carries into the minute, giving 090100 and not 090060.
TEST_F(GuestRegistrationTest, FolioNumbersAreTwelveDigitsAndStepPastTakenOnes)
{
    const QDateTime at(QDate(2024, 10, 1), QTime(9, 0, 58));
    EXPECT_EQ(FolioNumber::make(at), QStringLiteral("241001090058"));
    EXPECT_EQ(FolioNumber::makeFree(at, {}), QStringLiteral("241001090058"));
    EXPECT_EQ(FolioNumber::makeFree(at, {"241001090058", "241001090059"}), QStringLiteral("241001090100"));
    EXPECT_TRUE(FolioNumber::valid("241001090058"));
    for (const char* bad : {"24100109005", "2410010900581", "2410 1090058", "24100109005x", ""})
        EXPECT_FALSE(FolioNumber::valid(QString::fromUtf8(bad))) << bad;
}

TEST_F(GuestRegistrationTest, TheBufferReachesTheTenthGuestOfATenBedRoom)
{
    QString stay;
    // Bed numbers are padded to two digits, giving 客人01 to 客人10, the names looked up further down.
    for (int b = 1; b <= 10; ++b)
        stay = tavo::ClientTag::SetTagValue(stay, QStringLiteral("客人%1").arg(b, 2, 10, QLatin1Char('0')),
                                            Block({{"房间号", "301"}, {"床位", QString::number(b)}}));
    RegistrationBuffer buffer(RegistrationOwner::CheckIn, Block({{"301", stay}}));
    ASSERT_EQ(buffer.roomCount(), 1);
    ASSERT_EQ(buffer.guestCount(1), 10);
    EXPECT_EQ(buffer.guestName(1, 10), QStringLiteral("客人10"));
    EXPECT_EQ((GuestPosition{1, 10}).text(), QStringLiteral("1.10"));
    // The write must land in 客人10 of the stay record and leave 客人01 without a name.
    ASSERT_TRUE(buffer.setGuestBlock({1, 10}, Complete("十号")));
    EXPECT_EQ(GetTagValue(GetTagValue(buffer.stayRecord(1), "客人10"), "客人姓名"), QStringLiteral("十号"));
    EXPECT_TRUE(GetTagValue(GetTagValue(buffer.stayRecord(1), "客人01"), "客人姓名").isEmpty());
    EXPECT_FALSE(buffer.hasGuest({1, 11}));
    // The buffer holds one room; a write to a second is refused with false.
    EXPECT_FALSE(buffer.setGuestBlock({2, 1}, Complete()));
    // The nine guests without a folio add no empty entry to the set.
    EXPECT_EQ(buffer.folioNumbers(), QSet<QString>{"241001090000"});
    // The position passed is the one left out of the search. Only guest 10 has a name, so he is
    // found from bed 1 but not from his own.
    EXPECT_TRUE(buffer.anyOtherNamedGuest({1, 1}));
    EXPECT_FALSE(buffer.anyOtherNamedGuest({1, 10}));
}

TEST_F(GuestRegistrationTest, QuickFillTakesTheFirstElementOfEachRoomAndKeepsItsOwnRoomData)
{
    const QString templ = Block({{"房间号", "101"}, {"床位", "1"}, {"客房类型", "大床房"}, {"客人姓名", "张三"},
                                 {"证件种类", "护照"}, {"结账号", "241001090000"}, {"房态", "包房"},
                                 {"房价种类", "房价"}, {"确认房价", "288.00"}});
    // Room 102 holds only 客人02, so position 2.1 means the first guest present, not bed 01, and
    // filling must not create a 客人01.
    const QString shared = Block({{"客人02", Block({{"房间号", "102"}, {"床位", "2"}, {"客房类型", "大床房"},
                                                   {"房态", "散客"}, {"散住", "1"}})}});
    const QString other = Block({{"客人01", Block({{"房间号", "103"}, {"床位", "1"}, {"客房类型", "双床房"}})}});
    const QString done = Block({{"客人01", QString(Complete("王五")).append("\r\n<房间号>104</房间号>")}});
    RegistrationBuffer buffer(RegistrationOwner::CheckIn,
                              Block({{"101", Block({{"客人01", templ}})}, {"102", shared}, {"103", other}, {"104", done}}));
    buffer.quickFill();

    EXPECT_FALSE(buffer.stayRecord(2).contains(QStringLiteral("客人01")));
    const QString bed2 = buffer.guestBlock(2, 1);
    EXPECT_EQ(GetTagValue(bed2, "客人姓名"), QStringLiteral("张三"));
    EXPECT_EQ(GetTagValue(bed2, "房间号"), QStringLiteral("102"));
    EXPECT_EQ(GetTagValue(bed2, "床位"), QStringLiteral("2"));
    // The room's own 房态 wins over the template's 包房. The price comes along because both rooms are
    // 大床房.
    EXPECT_EQ(GetTagValue(bed2, "房态"), QStringLiteral("散客"));
    EXPECT_EQ(GetTagValue(bed2, "散住"), QStringLiteral("1"));
    EXPECT_EQ(GetTagValue(bed2, "确认房价"), QStringLiteral("288.00"));

    const QString room3 = buffer.guestBlock(3, 1);
    EXPECT_EQ(GetTagValue(room3, "客人姓名"), QStringLiteral("张三"));
    EXPECT_EQ(GetTagValue(room3, "房间号"), QStringLiteral("103"));
    EXPECT_EQ(GetTagValue(room3, "客房类型"), QStringLiteral("双床房"));
    // Room 103 has no 房态 and takes the template's. Its type differs, so the price and its kind are
    // held back.
    EXPECT_EQ(GetTagValue(room3, "房态"), QStringLiteral("包房"));
    EXPECT_FALSE(room3.contains(QStringLiteral("房价种类")));
    EXPECT_FALSE(room3.contains(QStringLiteral("确认房价")));
    // Only the price is reported although the template has no 证件号码 either: a 护照 without a number
    // passes the check.
    EXPECT_EQ(testKrJbxxFail(room3), GuestCheck::kPrice);

    // A guest who already has a name is not overwritten.
    EXPECT_EQ(GetTagValue(buffer.guestBlock(4, 1), "客人姓名"), QStringLiteral("王五"));
}

// Hours and minutes are padded and seconds dropped. An empty entry or a lone "1" gives the current
// time, and what does not form a time, such as 25:00 or 12:, stays as typed.
TEST_F(GuestRegistrationTest, CheckInTimeRule)
{
    const QTime now(9, 0, 12);
    const struct {
        const char* typed;
        const char* result;
    } cases[] = {
        {"7:3", "07:03"}, {"23:59:01", "23:59"}, {":30", ":30"}, {"0930", "0930"}, {"1", "09:00"},
        {"", "09:00"},    {"12:", "12:"},        {"25:00", "25:00"}, {"9:30", "09:30"}, {"1:2:3:4", "1:2:3:4"},
        {"a:b", "a:b"},   {"10::5", "10::5"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(NormaliseCheckInTime(QString::fromUtf8(c.typed), now), QString::fromUtf8(c.result)) << c.typed;
}

// Ages 81 to 120 warn but stay; 0, 121 and text warn and are cleared. An empty age does neither.
TEST_F(GuestRegistrationTest, AgeCheckWarnsAndEmptiesImplausibleAges)
{
    const struct {
        const char* age;
        bool warn, clear;
    } cases[] = {{"", false, false}, {"30", false, false}, {"80", false, false}, {"81", true, false},
                 {"120", true, false}, {"121", true, true}, {"0", true, true}, {"abc", true, true}};
    for (const auto& c : cases) {
        const AgeCheck check = CheckAge(QString::fromUtf8(c.age));
        EXPECT_EQ(check.warn, c.warn) << c.age;
        EXPECT_EQ(check.clear, c.clear) << c.age;
    }
}

// From 1 October only the 2nd and 3rd get a note; the day itself, the day before and the
// impossible 30 February leave the text alone. The separator appears only behind existing text.
TEST_F(GuestRegistrationTest, BirthdayNoteOnlyForTheNextTwoDays)
{
    const QDateTime now(QDate(2024, 10, 1), QTime(9, 0));
    EXPECT_EQ(AddBirthdayNote("VIP", "1980-10-03", now), QStringLiteral("VIP; 生日:1980-10-03"));
    EXPECT_EQ(AddBirthdayNote("", "1980-10-02", now), QStringLiteral("生日:1980-10-02"));
    EXPECT_EQ(AddBirthdayNote("VIP", "1980-10-04", now), QStringLiteral("VIP"));
    EXPECT_EQ(AddBirthdayNote("", "1980-10-01", now), QString());
    EXPECT_EQ(AddBirthdayNote("", "1980-09-30", now), QString());
    EXPECT_EQ(AddBirthdayNote("", "1980-02-30", now), QString());
}

TEST_F(GuestRegistrationTest, PriceChoicesListTheTypesKindsWithTwoDecimals)
{
    // The second entry writes 前台价 first, but 协议价 was met in the first entry and so leads. 大床房 has
    // a blank 协议价, which is not offered, leaving one choice.
    const PriceTable table = PriceTable::FromCategory(QStringLiteral(
        "<记录01><内容>大床房</内容><房价>288</房价><协议价> </协议价></记录01>\r\n"
        "<记录02><内容>双床房</内容><前台价>199.5</前台价><协议价>220.456</协议价></记录02>"));
    bool found = false;
    const QList<PriceChoice> choices = PriceChoices(table, QStringLiteral("双床房"), &found);
    EXPECT_TRUE(found);
    ASSERT_EQ(choices.size(), 2);
    // Columns stand in the order the kinds are first met in the category.
    EXPECT_EQ(choices[0].kind, QStringLiteral("协议价"));
    EXPECT_EQ(choices[0].price, QStringLiteral("220.46"));
    EXPECT_EQ(choices[1].kind, QStringLiteral("前台价"));
    EXPECT_EQ(choices[1].price, QStringLiteral("199.50"));
    EXPECT_EQ(PriceChoices(table, QStringLiteral("大床房")).size(), 1);
    // found is still true from the first call, so this also shows that an unknown type resets it.
    EXPECT_TRUE(PriceChoices(table, QStringLiteral("套房"), &found).isEmpty());
    EXPECT_FALSE(found);
    EXPECT_TRUE(IsFrontDeskKind(QStringLiteral("前台价")));
    EXPECT_FALSE(IsFrontDeskKind(QStringLiteral("协议价")));
}

// 确认房价 is given before 结账号 but comes out after it, so the order given does not decide. The empty
// 特殊说明 is left out too.
TEST_F(GuestRegistrationTest, TheCopyLeavesOutRoomBedAndPayer)
{
    GuestValues values{{"房间号", "101"}, {"床位", "1"}, {"付费客人", "1"}, {"客人姓名", "张三"},
                       {"确认房价", "288.00"}, {"结账号", "241001090000"}, {"特殊说明", ""}};
    const QString copy = CopiedGuestText(values);
    EXPECT_EQ(Tags(copy), QStringList({"客人姓名", "结账号", "确认房价"}));
}
