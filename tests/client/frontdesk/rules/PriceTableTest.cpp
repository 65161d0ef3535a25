// The room-price table from the category 客房类型.
#include "client/frontdesk/rules/PriceTable.h"
#include "client/common/rules/CategoryRules.h"
#include "shared/protocol/ProtocolWords.h"
#include "tests/support/FakeRvlStore.h"

#include <gtest/gtest.h>

using namespace hostra;

namespace {

// Read is given only the store, so the test entries must lie under this name for it to find them.
const QString kDb = QStringLiteral("Tavo\\Flmcxx.Rvl");

// The value goes in unescaped, which lets an Entry be nested as the content of an Element.
QString Element(const QString& name, const QString& value)
{
    return QLatin1Char('<') + name + QLatin1Char('>') + value + QStringLiteral("</") + name + QLatin1Char('>');
}

QString Entry(const QList<QPair<QString, QString>>& fields)
{
    QStringList parts;
    for (const auto& [name, value] : fields)
        parts << Element(name, value);
    return parts.join(QStringLiteral("\r\n"));
}

// The parameter texts are global and point into the fixture, so they are cleared before paras is
// destroyed.
class PriceTableTest : public ::testing::Test {
protected:
    void SetUp() override { SetParaTexts(&paras); }
    void TearDown() override { SetParaTexts(nullptr); }

    ParameterTextMap paras;
    FakeRvlStore store;
};

// 内容 fills the 客房类型 column, and the entry's own 序号 and 快捷键 are no price kinds: the first row is
// numbered 01, not 9. A kind the entry lacks leaves an empty cell.
TEST_F(PriceTableTest, ColumnsFollowTheKindsAsMet)
{
    store.putItem(kDb, kRoomTypeCategory,
                  {{QStringLiteral("记录01"), Entry({{"内容", "大床房"}, {"序号", "9"}, {"快捷键", "D"}, {"房价", "288"},
                                                     {"周末价", "318"}})},
                   {QStringLiteral("记录02"), Entry({{"内容", "双床房"}, {"房价", "268"}, {"协议价", "220"}})}});
    const PriceTable table = PriceTable::Read(store);
    EXPECT_EQ(table.Headers(), QStringList({"序号", "客房类型", "房价", "周末价", "协议价"}));
    ASSERT_EQ(table.Rows().size(), 2);
    EXPECT_EQ(table.Rows().at(0), QStringList({"01", "大床房", "288", "318", ""}));
    EXPECT_EQ(table.Rows().at(1), QStringList({"02", "双床房", "268", "", "220"}));
    // Rows count from 1 here, while columns count from 0 with 序号 as column 0, so 协议价 is 4.
    EXPECT_EQ(table.RowOfType(QStringLiteral("双床房")), 2);
    EXPECT_EQ(table.ColOfKind(QStringLiteral("协议价")), 4);
    EXPECT_EQ(table.Price(QStringLiteral("大床房"), QStringLiteral("周末价")), QStringLiteral("318"));
    EXPECT_EQ(table.Price(QStringLiteral("套房"), QStringLiteral("房价")), QString());
    // 序号 is a header but no price kind, so the lookup gives -1.
    EXPECT_EQ(table.ColOfKind(QStringLiteral("序号")), -1);
}

// 编号 and 快捷键 get no column, so their values cannot be taken for prices.
TEST_F(PriceTableTest, TheEditorsPositionIsNoPriceKind)
{
    const PriceTable table = PriceTable::FromCategory(
        Element("记录01", Entry({{"编号", "01"}, {"内容", "标准间"}, {"快捷键", "B"}, {"房价", "180"}, {"钟点价", "20"}})));
    EXPECT_EQ(table.Headers(), QStringList({"序号", "客房类型", "房价", "钟点价"}));
    EXPECT_EQ(table.Rows().at(0), QStringList({"01", "标准间", "180", "20"}));
}

// The blank is kept as stored and not turned into an empty text; PriceChoices is what passes over
// such a price.
TEST_F(PriceTableTest, AnEmptyPriceKeepsItsBlank)
{
    const PriceTable table =
        PriceTable::FromCategory(Element("记录01", Entry({{"内容", "标准间"}, {"房价", " "}, {"钟点价", "20"}})));
    EXPECT_EQ(table.Price(QStringLiteral("标准间"), QStringLiteral("房价")), QStringLiteral(" "));
}

TEST_F(PriceTableTest, AnEntryContributesItsFirstTwentyTags)
{
    QList<QPair<QString, QString>> fields{{"内容", "大床房"}};
    // With 内容 as the first tag, 价k is the k-th, so 价20 is the last one counted and 价21 falls
    // outside. The 房价 column stands even though this entry has no such tag.
    for (int k = 2; k <= 22; ++k)
        fields.append({QStringLiteral("价%1").arg(k), QString::number(k)});
    const PriceTable table = PriceTable::FromCategory(Element("记录01", Entry(fields)));
    EXPECT_EQ(table.ColCount(), 3 + 19);  // 序号, 客房类型, 房价, then 价2..价20
    EXPECT_EQ(table.Headers().last(), QStringLiteral("价20"));
    EXPECT_EQ(table.ColOfKind(QStringLiteral("价21")), -1);
}

TEST_F(PriceTableTest, AtMostTwoThousandEntriesAndEventsEveryHundred)
{
    QString content;
    // One entry more than the limit is written, so the last, T2001, must be missing from the
    // table.
    for (int n = 1; n <= kMaxCategoryEntries + 1; ++n)
        content += Element(QStringLiteral("记录%1").arg(n), Element("内容", QStringLiteral("T%1").arg(n)));
    int calls = 0;
    const PriceTable table = PriceTable::FromCategory(content, [&calls] { ++calls; });
    EXPECT_EQ(table.Rows().size(), kMaxCategoryEntries);
    EXPECT_EQ(table.Rows().last().at(0), QStringLiteral("2000"));
    // The callback runs once per hundred entries read, 20 times for 2000; the entry past the limit
    // adds no call.
    EXPECT_EQ(calls, kMaxCategoryEntries / 100);
    EXPECT_EQ(table.RowOfType(QStringLiteral("T2001")), -1);
}

// The three fixed headers stand even without any entry. One row is allowed as long as its room
// type is empty.
TEST_F(PriceTableTest, AnEmptyOrUnreadableCategoryHasNoRoomType)
{
    store.putItem(kDb, QStringLiteral("房态"), {});
    PriceTable table = PriceTable::Read(store);
    EXPECT_EQ(table.Headers(), QStringList({"序号", "客房类型", "房价"}));
    EXPECT_LE(table.Rows().size(), 1);
    // An error text in place of the category must not be read as a room type.
    store.scriptReply(tavo::protocol::cmd::kReadRecord, QStringLiteral("<ERROR>命令响应超时</ERROR>"));
    table = PriceTable::Read(store);
    EXPECT_LE(table.Rows().size(), 1);
    for (const QStringList& row : table.Rows())
        EXPECT_TRUE(row.at(1).isEmpty());
}

}  // namespace
