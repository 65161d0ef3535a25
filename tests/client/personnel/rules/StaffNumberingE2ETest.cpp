// Employee numbers against the real server: the departments as the server
// lists them, one of them created while the numbering object lives.
#include "client/personnel/rules/StaffDatabases.h"
#include "client/personnel/rules/StaffNumbering.h"
#include "tests/client/common/rules/LoggedInClient.h"

using namespace hostra;
using namespace hostra::test;

namespace {

// Runs the numbering object against a test server. SetUp logs in through the base class, installs
// the parameter texts that database names are read from, and creates the summary database before
// filling it with departments, one of them empty. The test adds a department while one numbering
// object lives and compares request counts around its lookups.
class StaffNumberingE2E : public LoggedInClient {
protected:
    void SetUp() override
    {
        LoggedInClient::SetUp();
        // A fatal assertion in the base SetUp returns only from that function, so without this
        // check the set-up would go on after its failure.
        if (HasFatalFailure())
            return;
        SetParaTexts(&paras);
        ASSERT_EQ(api.CreateDatabase(StaffDatabases::Summary()), 0);
        department("一部", {"0009", "0031"});
        department("二部", {"0020"});
        department("三部", {});
    }
    void TearDown() override { SetParaTexts(nullptr); }

    void department(const QString& name, const QStringList& numbers)
    {
        ASSERT_EQ(api.CreateItem(StaffDatabases::Summary(), name, QString()), 0);
        for (const QString& n : numbers)
            ASSERT_EQ(api.WriteRecord(StaffDatabases::Summary(), name, n,
                                      QStringLiteral("<编号>%1</编号>\r\n<所在部门>%2</所在部门>").arg(n, name)),
                      0);
    }

    ParameterTextMap paras;
};

}  // namespace

TEST_F(StaffNumberingE2E, HighestNumberProposalAndDepartmentOfANumber)
{
    StaffNumbering numbering(api);
    // Of 9, 31 and 20 the highest is 31; stored as 0031, it comes back in three digits, and the
    // proposal is one more.
    EXPECT_EQ(numbering.GetMaxBh(), "031");
    const NumberProposal proposal = numbering.enterNumberBox(QString(), QString());
    EXPECT_EQ(proposal.number, "032");
    EXPECT_TRUE(proposal.copyToWorkNumber);

    department("四部", {"0500"});
    EXPECT_EQ(numbering.GetMaxBh(), "500");
    EXPECT_EQ(numbering.BhGetBm("0020"), "二部");
    EXPECT_EQ(numbering.BhGetBm("0500"), "四部");
    int before = server.requestsStarted();
    EXPECT_EQ(numbering.BhGetBm("0021"), "");
    // The item list, then per department the database check and the search.
    EXPECT_EQ(server.requestsStarted(), before + 1 + 4 * 2);

    before = server.requestsStarted();
    // Not all digits, so it is turned away before even the item list is requested.
    EXPECT_EQ(numbering.BhGetBm("2a"), "");
    EXPECT_EQ(server.requestsStarted(), before);
}
