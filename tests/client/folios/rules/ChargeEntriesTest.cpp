// The entries the panels post, built without a window: each kind's elements in
// order, empty values left out, typed text made safe; the deposit kinds, the
// amount fields read as arithmetic, the folio text, and the checks made right
// before a write.
#include "client/folios/rules/ChargeEntries.h"
#include "client/folios/rules/ChargeKind.h"
#include "client/folios/rules/FolioPaths.h"
#include "client/folios/rules/PostingChecks.h"
#include "shared/text/TaggedText.h"
#include "tests/client/folios/rules/FoliosTestSupport.h"

#include <gtest/gtest.h>

#include <functional>

using namespace hostra;
using namespace hostra::folios;
using namespace hostra::test;

namespace {

const Clerk kClerk{QStringLiteral("前台"), QStringLiteral("收银员")};
// A fixed moment, so that the date and time written into a record can be compared as text.
const QDateTime kAt(QDate(2027, 3, 9), QTime(8, 15, 30));

// Lists a record's element names in the order they stand. Positions count from 1, and the first
// empty name marks the end.
QStringList ElementNames(const QString& record)
{
    QStringList names;
    for (int n = 1;; ++n) {
        const QString name = tavo::ClientTag::GetTagNameAt(record, n);
        if (name.isEmpty())
            return names;
        names.append(name);
    }
}

tavo::Money Yuan(qint64 yuan) { return *tavo::Money::FromYuan(yuan); }

// One kind of charge with two ways to build its record. The builders are functions because each
// kind takes a different set of values; absentWhenSparse names the elements that must vanish from
// the sparse record while the others keep their order.
struct KindCase {
    const char* label;
    ChargeKind kind;
    std::function<QString()> full;      // every field given
    std::function<QString()> sparse;    // the optional fields left empty
    QStringList absentWhenSparse;
};

// Room and deposit records take the moment of posting as an argument. Broadband and telephone
// records carry the date and time from their own fields, so their builders get only the clerk.
QList<KindCase> Cases()
{
    return {
        {"deposit received", ChargeKind::Deposit,
         [] { return DepositRecord({"现金押金", "现金", "王芳", Yuan(500), "收据0012"}, kClerk, kAt); },
         [] { return DepositRecord({"现金押金", "", "王芳", Yuan(500), ""}, kClerk, kAt); },
         {"支付方式", "备注"}},
        {"room fee", ChargeKind::RoomFee,
         [] { return RoomFeeRecord({"加床", "306", "王芳", Yuan(80), "一晚"}, kClerk, kAt); },
         [] { return RoomFeeRecord({"加床", "", "王芳", Yuan(80), ""}, kClerk, kAt); },
         {"房间号", "备注"}},
        {"catering", ChargeKind::Catering,
         [] { return CateringRecord({"中餐", "餐厅", "份", "2", "306", "王芳", Yuan(120), "包间"}, kClerk, kAt); },
         [] { return CateringRecord({"中餐", "", "", "", "", "王芳", Yuan(120), ""}, kClerk, kAt); },
         {"结算地点", "计量单位", "数量", "房间号", "备注"}},
        {"broadband", ChargeKind::Broadband,
         [] {
             return BroadbandRecord({"包天", "306", "王芳", "P12", "60", QDate(2027, 3, 8), "21:05", "300M", Yuan(20),
                                     Yuan(5), Yuan(25), "夜间"},
                                    kClerk);
         },
         [] {
             // The three amounts are empty here but do not appear in the absent list, because an
             // empty amount is still written as 0.00.
             return BroadbandRecord({"包天", "", "王芳", "", "", QDate(2027, 3, 8), "", "", {}, {}, {}, ""}, kClerk);
         },
         {"房间号", "网络端口", "时长", "时间", "计费流量", "备注"}},
        {"telephone", ChargeKind::Telephone,
         [] {
             return TelephoneRecord({"长途", "306", "王芳", "8306", "前台", "3", QDate(2027, 3, 8), "21:05", "北京",
                                     Yuan(12), Yuan(2), Yuan(14), "01012345678", "夜间"},
                                    kClerk);
         },
         [] {
             return TelephoneRecord({"长途", "306", "王芳", "8306", "前台", "3", QDate(2027, 3, 8), "21:05", "北京",
                                     Yuan(12), Yuan(2), Yuan(14), "", ""},
                                    kClerk);
         },
         {"被叫号码", "备注"}},
        {"room service", ChargeKind::RoomService,
         [] {
             return RoomServiceRecord({"洗衣服务", "干洗", "F0012", "件", "3", Yuan(45), "306", "王芳", "加急"}, kClerk,
                                      kAt);
         },
         [] { return RoomServiceRecord({"洗衣服务", "干洗", "", "", "", Yuan(45), "", "王芳", ""}, kClerk, kAt); },
         {"服务单号", "计量单位", "数量", "房间号", "服务说明"}},
    };
}

}  // namespace

TEST(ChargeEntries, EachKindWritesItsElementsInOrderAndLeavesEmptyOnesOut)
{
    for (const KindCase& c : Cases()) {
        SCOPED_TRACE(c.label);
        // The expected order comes from the same table that the kind is defined by, so this checks
        // the builders against that table.
        QStringList expected = ChargeElements(c.kind);
        // A deposit holds one of its two amounts: money received here.
        if (c.kind == ChargeKind::Deposit)
            expected.removeAll(QStringLiteral("信用金额"));
        const QString full = c.full();
        EXPECT_EQ(ElementNames(full), expected);
        // The entry number and the folio number are not part of a built entry; they are added when
        // the ledger writes it.
        EXPECT_FALSE(full.contains(QStringLiteral("序号")));
        EXPECT_FALSE(full.contains(QStringLiteral("结账号")));

        const QString sparse = c.sparse();
        QStringList left = expected;
        for (const QString& absent : c.absentWhenSparse) {
            // Removing a name that is not in the list does nothing, so a misspelt entry in the
            // table would otherwise go unnoticed.
            EXPECT_TRUE(left.contains(absent)) << absent.toStdString();
            left.removeAll(absent);
        }
        EXPECT_EQ(ElementNames(sparse), left);
    }
}

TEST(ChargeEntries, ValuesAreWrittenInTheirFormsAndTypedTextIsMadeSafe)
{
    // The remark tries to close its own element and open a second amount. Its angle brackets
    // become full-width characters, so it stays plain text and the amount read below is still
    // 66.60.
    const QString catering = CateringRecord({"中餐<b>", "餐厅", "份", "2", "306", "王芳", *tavo::Money::Parse("66.6"),
                                             "a</备注><金额>0"},
                                            {"前台", "收银员"}, kAt);
    EXPECT_EQ(tavo::GetTagValue(catering, "费用名称"), "中餐＜b＞");
    EXPECT_EQ(tavo::GetTagValue(catering, "备注"), "a＜/备注＞＜金额＞0");
    EXPECT_EQ(tavo::GetTagValue(catering, "金额"), "66.60");
    EXPECT_EQ(tavo::GetTagValue(catering, "日期"), "2027-03-09");
    EXPECT_EQ(tavo::GetTagValue(catering, "时间"), "08:15:30");
    EXPECT_EQ(tavo::GetTagValue(catering, "经办单位"), "前台");
    EXPECT_EQ(tavo::GetTagValue(catering, "经办人"), "收银员");

    // Broadband and telephone keep their panel's date, the time as HH:mm,
    // and an empty amount as 0.00.
    const QString broadband =
        BroadbandRecord({"包天", "", "王芳", "", "", QDate(2027, 3, 8), "8:05:59", "", {}, {}, {}, ""}, kClerk);
    // The date is the panel's 8 March, not the 9 March of the posting moment used elsewhere.
    EXPECT_EQ(tavo::GetTagValue(broadband, "日期"), "2027-03-08");
    // "8:05:59" gets a leading zero and loses its seconds.
    EXPECT_EQ(tavo::GetTagValue(broadband, "时间"), "08:05");
    for (const char* amount : {"基本金额", "服务费", "金额"})
        EXPECT_EQ(tavo::GetTagValue(broadband, amount), "0.00") << amount;

    // Credit is posted as 信用金额, a negative amount with its sign.
    const QString credit = DepositRecord({"支票担保", "支票", "王芳", Yuan(-500), "领导批示"}, kClerk, kAt);
    // The kind decides which of the two amount elements is written; the sign of the amount plays
    // no part in it.
    EXPECT_EQ(tavo::GetTagValue(credit, "信用金额"), "-500.00");
    EXPECT_FALSE(credit.contains("实收金额"));
}

TEST(ChargeEntries, DepositKindWords)
{
    // The two answers are independent: 预付款 is received money but needs no remark, while 支票担保 is
    // credit and needs one. An empty kind counts as credit with a remark required.
    const struct {
        const char* kind;
        bool received;
        bool remark;
    } cases[] = {
        {"现金押金", true, true}, {"实收", true, true},        {"预付款", true, false},  {"定额订金", true, true},
        {"支票担保", false, true}, {"空白限额支票", false, false}, {"信用卡预授权", false, true}, {"", false, true},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(IsReceivedMoneyKind(QString::fromUtf8(c.kind)), c.received) << c.kind;
        EXPECT_EQ(DepositNeedsRemark(QString::fromUtf8(c.kind)), c.remark) << c.kind;
    }
}

TEST(ChargeEntries, AmountsAreReadAsArithmeticIntoMoney)
{
    // Full-width digits and operators count like plain ones, so (３＋２)*４ is 20.00, and 10/3 is
    // rounded to 3.33. Blank text is zero, not an error. A thousands comma, the letter O for a
    // zero, a division by zero and a product too large for a double are refused.
    const struct {
        const char* text;
        const char* amount;  // nullptr: refused
    } cases[] = {
        {"", "0.00"},           {"  ", "0.00"},        {"8.5", "8.50"},         {"１.5", "1.50"},
        {"(３＋２)*４", "20.00"}, {"20+5", "25.00"},    {"５００", "500.00"},     {"-30", "-30.00"},
        {"10/3", "3.33"},       {"1,200", nullptr},     {"1O", nullptr},          {"2*/3", nullptr},
        {"abc", nullptr},       {"1/0", nullptr},       {"1e300*1e300", nullptr},
    };
    for (const auto& c : cases) {
        const std::optional<tavo::Money> amount = ReadAmount(QString::fromUtf8(c.text));
        if (!c.amount) {
            // The amount is read for the message only when the check has failed, which is when it
            // holds a value.
            EXPECT_FALSE(amount.has_value()) << c.text << " gave " << amount->toString().toStdString();
            continue;
        }
        ASSERT_TRUE(amount.has_value()) << c.text;
        EXPECT_EQ(amount->toString(), QString::fromUtf8(c.amount)) << c.text;
    }
}

TEST(ChargeEntries, TheFolioTextIsTwelveDigits)
{
    const QString length = QStringLiteral("结账号错误");
    const QString digits = QStringLiteral("结账号位数错误或含有数字以外的字符");
    // Length is checked before content. The text with a trailing blank has 12 characters and so
    // gets the digits message, which also shows that blanks are not trimmed. A full-width digit is
    // refused here, although the amount fields accept it.
    const struct {
        const char* text;
        const QString& error;
    } cases[] = {
        {"270309081500", QString()}, {"27030908150", length},   {"2703090815000", length}, {"", length},
        {"2703090815O0", digits},    {"27030908150 ", digits},  {"-27030908150", digits},  {"２70309081500", digits},
    };
    for (const auto& c : cases)
        EXPECT_EQ(FolioTextError(QString::fromUtf8(c.text)), c.error) << c.text;
}

TEST(ChargeEntries, PanelTimesAreWrittenAsHoursAndMinutes)
{
    EXPECT_EQ(PanelTime("8:05"), "08:05");
    EXPECT_EQ(PanelTime(" 21:05:59 "), "21:05");
    // Text that is no time is passed on as typed, not dropped.
    EXPECT_EQ(PanelTime("晚上"), "晚上");
    EXPECT_EQ(PanelTime(""), "");
}

namespace {

// Fixture for the check made right before a write. The register holds one open folio and one whose
// record is empty, and the session may post. Tests change the rights or the store's answer and
// look at the reason for the refusal.
class PostingCheckTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        SetParaTexts(&paras);
        // The rights are one text with a right on each line; 签单记账 is the one that posting needs.
        session.rights = QStringLiteral("费用查询\r\n签单记账\r\n");
        store.putItem(FolioRegisterDb(), kRegisterItem,
                      {{kOpen, QStringLiteral("<基本信息><客人姓名>王芳</客人姓名></基本信息>")}, {kEmptied, QString()}});
    }
    // The parameter texts are a member of the fixture, so the shared pointer to them must not
    // outlive it.
    void TearDown() override { SetParaTexts(nullptr); }

    const QString kOpen = QStringLiteral("270309081500");
    const QString kEmptied = QStringLiteral("270309081501");
    ParameterTextMap paras;
    FakeRvlStore store;
    LoginSession session;
};

}  // namespace

TEST_F(PostingCheckTest, ARightAndAnOpenFolioAreNeededAndAFailedReadAllowsNothing)
{
    EXPECT_EQ(CheckPosting(store, session, kOpen), PostingRefusal::None);
    // A register record that exists but is empty counts as not open, the same as a folio that has
    // no record at all.
    EXPECT_EQ(CheckPosting(store, session, kEmptied), PostingRefusal::NotOpen);
    EXPECT_EQ(CheckPosting(store, session, QStringLiteral("270101000000")), PostingRefusal::NotOpen);
    store.scriptReply(tavo::protocol::cmd::kReadRecord, kTimeoutReply);
    // A read without an answer is kept apart from NotOpen: the folio may well be open, but nothing
    // may be posted on a guess.
    EXPECT_EQ(CheckPosting(store, session, kOpen), PostingRefusal::Unknown);

    session.rights = QStringLiteral("费用查询\r\n");
    // The requests of the checks above are cleared, so the list below covers just the last one.
    store.clearRequests();
    EXPECT_EQ(CheckPosting(store, session, kOpen), PostingRefusal::NoRight);
    // The right is checked first, and without it the store is not asked at all.
    EXPECT_TRUE(store.requests().isEmpty());
}
