// The balance list's rows from a folio's account over the in-memory store:
// sums by kind, empty cells for kinds without entries, the limit, and an
// account that could not be read whole.
#include "client/folios/rules/BalanceList.h"
#include "client/folios/rules/FolioPaths.h"
#include "tests/client/folios/rules/FoliosTestSupport.h"

#include <gtest/gtest.h>

using namespace hostra;
using namespace hostra::folios;
using namespace hostra::test;

namespace {

const QString kFolio = QStringLiteral("270309081500");

// Fixture with one folio in the in-memory store: a register entry for a guest in room 306, two
// room fees of 180.00, a catering charge of 66.60 and a deposit of 300.00. A test loads a
// FolioAccount from it and derives the list row and the limit decision from that account.
class BalanceListTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        SetParaTexts(&paras);
        store.putItem(FolioRegisterDb(), kRegisterItem,
                      {{kFolio, QStringLiteral("<基本信息><客人姓名>王芳</客人姓名></基本信息>"
                                               "<306><床位01><客人姓名>王芳</客人姓名><付费客人>1</付费客人></床位01></306>")}});
        const QString db = FolioChargeDb(kFolio);
        // The entries are stored with number 2 before number 1; the sums do not depend on that
        // order.
        store.putItem(db, QStringLiteral("房费明细信息"),
                      {{"2", "<金额>180.00</金额><序号>2</序号>"}, {"1", "<金额>180.00</金额><序号>1</序号>"}});
        store.putItem(db, QStringLiteral("餐饮娱乐费用"), {{"1", "<金额>66.60</金额><序号>1</序号>"}});
        store.putItem(db, QStringLiteral("信用押金信息"), {{"1", "<实收金额>300.00</实收金额><序号>1</序号>"}});
    }
    void TearDown() override { SetParaTexts(nullptr); }

    ParameterTextMap paras;
    FakeRvlStore store;
};

}  // namespace

TEST_F(BalanceListTest, ARowHoldsEachKindsSumAndTheAccountsTotals)
{
    FolioAccount account(store);
    ASSERT_TRUE(account.load(kFolio));
    const QStringList row = BalanceRow(account, QStringLiteral("8306"));
    ASSERT_EQ(row.size(), BalanceListCaptions().size());
    // Two fees of 180.00 make 360.00, and with 66.60 the charges are 426.60. The deposit of 300.00
    // less 426.60 leaves -126.60. Kinds without entries are empty cells, while the credit total is
    // written as 0.00.
    EXPECT_EQ(row, (QStringList{kFolio, "306", "王芳", "8306", "360.00", "66.60", "", "", "", "426.60", "0.00",
                                "300.00", "-126.60"}));
    EXPECT_TRUE(BalanceListed(account, std::nullopt));
    // The limit is inclusive: a balance equal to it is listed, and one cent lower it is not.
    EXPECT_TRUE(BalanceListed(account, *tavo::Money::Parse("-126.60")));
    EXPECT_FALSE(BalanceListed(account, *tavo::Money::Parse("-126.61")));

    // Not read whole: no amounts, and listed whatever the limit.
    store.scriptReply(tavo::protocol::cmd::kReadRecord, kTimeoutReply, -1);
    FolioAccount failed(store);
    failed.load(kFolio);
    ASSERT_FALSE(failed.complete());
    const QStringList unread = BalanceRow(failed, QString());
    EXPECT_EQ(unread.at(kBalanceCol), "读取失败");
    // Column 9 holds the charge total, 426.60 in the row above; it stays empty rather than show a
    // partial sum.
    EXPECT_EQ(unread.at(9), "");
    // The real balance of -126.60 is far above this limit, so the account is listed only because
    // its balance is unknown.
    EXPECT_TRUE(BalanceListed(failed, *tavo::Money::Parse("-100000")));
}

TEST(BalanceList, TheLimitAndTheCaption)
{
    // An empty field means no limit at all, unlike a text without a number, which gives a limit of
    // 0.00.
    EXPECT_FALSE(ReadBalanceLimit(QString()).has_value());
    const struct {
        const char* text;
        const char* limit;
    } cases[] = {{"0", "0.00"}, {"100", "100.00"}, {"abc", "0.00"}, {"-50.5元", "-50.50"}, {" 12", "12.00"}};
    // The number at the start of the text counts and what follows is ignored, so "-50.5元" is
    // -50.50.
    for (const auto& c : cases) {
        const std::optional<tavo::Money> limit = ReadBalanceLimit(QString::fromUtf8(c.text));
        ASSERT_TRUE(limit.has_value()) << c.text;
        EXPECT_EQ(limit->toString(), QString::fromUtf8(c.limit)) << c.text;
    }
    const QDate day(2027, 3, 9);
    // A limit of zero is still a limit and is named in the caption.
    EXPECT_EQ(BalanceListCaption(*tavo::Money::Parse("0"), day), "信用额小于0.00记账号费用金额清单（2027-03-09）");
    EXPECT_EQ(BalanceListCaption(std::nullopt, day), "记账号费用金额清单（2027-03-09）");
}
