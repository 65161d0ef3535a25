// Employee numbers over the in-memory store: the field searches as the
// server expects them, the proposal, the number and name boxes, and the
// staff databases' names.
#include "client/personnel/rules/StaffDatabases.h"
#include "client/personnel/rules/StaffNumbering.h"
#include "tests/support/FakeRvlStore.h"

#include <gtest/gtest.h>

using namespace hostra;

namespace {

// Exercises the numbering rules without a server. The fixture fills a fake store with a summary
// and a detail database, each holding one item per department, and the numbering object works on
// that store. Highest number and department lookups run over every department's records; the box
// calls build on them to propose a number or load an employee. The store's request list shows when
// a call was answered without any search.
const QString kSummary = QStringLiteral("Ygxx\\YgJmxx.RVL");
const QString kDetail = QStringLiteral("Ygxx\\Ygxx.RVL");

QString Summary(const QString& number)
{
    return QStringLiteral("<编号>%1</编号>\r\n<姓名>员工%1</姓名>").arg(number);
}

class StaffNumberingTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        SetParaTexts(&paras);
        store.setDatabase(kSummary);
        store.setDatabase(kDetail);
    }
    // Clears the pointer handed over in SetUp before paras is destroyed with the fixture, so it
    // cannot dangle into the next test.
    void TearDown() override { SetParaTexts(nullptr); }

    // Stores the same numbers in both databases under the department's name. The summary records
    // here carry no department element, only the detail records do.
    void department(const QString& name, const QStringList& numbers)
    {
        QList<QPair<QString, QString>> summaries, details;
        for (const QString& n : numbers) {
            summaries.append({n, Summary(n)});
            details.append({n, QStringLiteral("<编号>%1</编号>\r\n<所在部门>%2</所在部门>").arg(n, name)});
        }
        store.putItem(kSummary, name, summaries);
        store.putItem(kDetail, name, details);
    }

    ParameterTextMap paras;
    FakeRvlStore store;
    // Built from store, so it must stay declared after it: members are initialised in declaration
    // order.
    StaffNumbering numbering{store};
};

}  // namespace

TEST_F(StaffNumberingTest, TheConditionTextsLineForLine)
{
    EXPECT_EQ(StaffNumbering::NumberLookupCondition("0123"),
              "<记录查询条件>\r\n<00>\r\n<关系>或者</关系>\r\n<对象>编号</对象>\r\n<条件>等于</条件>\r\n"
              "<目标>0123</目标>\r\n</00>\r\n</记录查询条件>\r\n");
}

TEST_F(StaffNumberingTest, TheProposalTable)
{
    // The proposal is the maximum plus one, padded to the maximum's own width but to eight digits
    // at most: 0000999 keeps seven digits as 0001000, while the twelve digits of 000000000045
    // shrink to 00000046. A value that needs more room grows, as 999 does to 1000, and is never
    // cut.
    const std::pair<const char*, const char*> cases[] = {
        {"009", "010"},           {"012", "013"},           {"999", "1000"},
        {"000", "001"},           {"045", "046"},           {"0000999", "0001000"},
        {"99999999", "100000000"}, {"123456789012", "123456789013"},
        {"000000000045", "00000046"},
    };
    for (const auto& [maximum, proposal] : cases)
        EXPECT_EQ(StaffNumbering::ProposeNumber(maximum), QString::fromUtf8(proposal)) << maximum;
}

TEST_F(StaffNumberingTest, HighestNumberAndDepartmentOverEveryDepartment)
{
    department("前台", {"012", "0009"});
    department("客房", {"007"});
    department("餐饮", {});
    EXPECT_EQ(numbering.departments(), QStringList({"前台", "客房", "餐饮"}));
    EXPECT_EQ(numbering.GetMaxBh(), "012");
    EXPECT_EQ(numbering.BhGetBm("007"), "客房");
    EXPECT_EQ(numbering.BhGetBm("0009"), "前台");
    EXPECT_EQ(numbering.BhGetBm("0010"), "");

    // Twelve digits are compared by value, not by a rounded number.
    department("工程", {"123456789012", "45"});
    department("保安", {"123456789011"});
    EXPECT_EQ(numbering.GetMaxBh(), "123456789012");
    // Within one department too: 2^53 and 2^53 + 1 are not equal.
    department("财务", {"9007199254740992", "9007199254740993"});
    // A double cannot hold 9007199254740993 and rounds it to 9007199254740992, so a comparison
    // through doubles would see a tie and could return the lower number.
    EXPECT_EQ(numbering.GetMaxBh(), "9007199254740993");
    // Starts as false so that the check below proves the call set it.
    bool ok = false;
    EXPECT_EQ(numbering.GetMaxBhChecked(ok), "9007199254740993");
    EXPECT_TRUE(ok);

    FakeRvlStore empty;
    empty.setDatabase(kSummary);
    // With no departments the maximum is 000 rather than an empty text, so a proposal can still be
    // made from it: 001.
    EXPECT_EQ(StaffNumbering(empty).GetMaxBh(), "000");
    EXPECT_EQ(StaffNumbering(empty).BhGetBm("1"), "");
}

TEST_F(StaffNumberingTest, ANumberThatIsNotAllDigitsIsNeverSent)
{
    department("前台", {"0020"});
    store.clearRequests();
    // The closing tag would end the target element of the search condition early, and the last
    // entry is full-width digits, which a Unicode digit test would accept: only 0 to 9 may pass.
    for (const char* number : {"2a", "", " 0020", "0020 ", "0020</目标>", "-1", "１２"}) {
        EXPECT_EQ(numbering.BhGetBm(number), "") << number;
        EXPECT_FALSE(numbering.leaveNumberBox(number, QString()).load) << number;
    }
    EXPECT_TRUE(store.requests().isEmpty());
}

TEST_F(StaffNumberingTest, TheNumberAndNameBoxes)
{
    department("前台", {"012"});
    department("客房", {"007"});

    const NumberProposal both = numbering.enterNumberBox("", "");
    EXPECT_TRUE(both.setNumber && both.copyToWorkNumber);
    EXPECT_EQ(both.number, "013");

    // A work number already typed is kept: the number box still gets its proposal, but nothing is
    // copied over A7.
    const NumberProposal keepWork = numbering.enterNumberBox("", "A7");
    EXPECT_TRUE(keepWork.setNumber);
    EXPECT_FALSE(keepWork.copyToWorkNumber);

    const NumberProposal name = numbering.enterNameBox("");
    EXPECT_TRUE(name.setNumber);
    EXPECT_EQ(name.number, "013");
    EXPECT_FALSE(name.copyToWorkNumber);

    // A box holding anything, a blank too, is left alone, without a search.
    store.clearRequests();
    EXPECT_FALSE(numbering.enterNumberBox(" ", "").setNumber);
    EXPECT_FALSE(numbering.enterNumberBox(" ", "").copyToWorkNumber);
    EXPECT_FALSE(numbering.enterNameBox("0005").setNumber);
    EXPECT_TRUE(store.requests().isEmpty());

    // Leaving the box: a number no department holds loads nothing; a stored
    // one loads its record unless the editor already holds it as stored.
    EXPECT_FALSE(numbering.leaveNumberBox("0500", QString()).load);
    const StoredEmployee stored = numbering.leaveNumberBox("007", " ");
    ASSERT_TRUE(stored.load);
    EXPECT_EQ(stored.department, "客房");
    // Only the detail records were given this element, so finding it shows that the record loaded
    // is the detail one, not the summary.
    EXPECT_TRUE(stored.record.contains("<所在部门>客房</所在部门>"));
    EXPECT_FALSE(numbering.leaveNumberBox("007", stored.record).load);

    // A department whose detail record cannot be read loads nothing.
    store.scriptReply(QStringLiteral("读取记录"), QStringLiteral("<ERROR>命令响应超时</ERROR>"));
    EXPECT_FALSE(numbering.leaveNumberBox("007", " ").load);
}

TEST_F(StaffNumberingTest, DepartmentsAndDatabaseNamesAreReadAtEveryCall)
{
    department("前台", {"012"});
    EXPECT_EQ(numbering.GetMaxBh(), "012");
    department("新部", {"0300"});
    EXPECT_EQ(numbering.GetMaxBh(), "300");
    EXPECT_EQ(numbering.BhGetBm("0300"), "新部");

    EXPECT_EQ(StaffDatabases::Detail(), kDetail);
    EXPECT_EQ(StaffDatabases::Summary(), kSummary);
    EXPECT_EQ(StaffDatabases::DetailHistory(), "Ygxx\\YgxxLs.RVL");
    EXPECT_EQ(StaffDatabases::SummaryHistory(), "Ygxx\\YgJmxxLs.RVL");
    // Path and file name are joined without a separator, giving StaffShort.RVL, so a folder path
    // has to bring its own backslash.
    paras.set("YgxxPath", "Staff");
    paras.set("YgJmxx", "Short.RVL");
    EXPECT_EQ(StaffDatabases::Summary(), "StaffShort.RVL");
    // The store has no database of the new name, so the maximum falls from 300 to 000: the same
    // object has followed the changed parameters.
    EXPECT_EQ(numbering.GetMaxBh(), "000");
}
