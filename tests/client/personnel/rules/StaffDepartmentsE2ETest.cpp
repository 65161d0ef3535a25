// Departments named ERROR and SUCCESS against the real server: the names are
// item and element names in the staff databases, and the replies that carry
// them are judged by their frame, so they pass as data through the
// department register, the staff directory, the numbering and the card
// check.
#include "client/personnel/rules/CardCheck.h"
#include "client/personnel/rules/DepartmentRegister.h"
#include "client/personnel/rules/StaffDatabases.h"
#include "client/personnel/rules/StaffDirectory.h"
#include "client/personnel/rules/StaffNumbering.h"
#include "tests/client/common/rules/LoggedInClient.h"

using namespace hostra;
using namespace hostra::test;

namespace {

const QString kError = QStringLiteral("ERROR");
const QString kSuccess = QStringLiteral("SUCCESS");

class StaffDepartmentsE2E : public LoggedInClient {
protected:
    void SetUp() override
    {
        LoggedInClient::SetUp();
        if (HasFatalFailure())
            return;
        SetParaTexts(&paras);
    }
    void TearDown() override { SetParaTexts(nullptr); }

    // The employee in both staff databases; the summary holds the card code.
    void employee(const QString& department, const QString& number, const QString& name, const QString& card)
    {
        const QString record = QStringLiteral("<编号>%1</编号>\r\n<姓名>%2</姓名>\r\n<所在部门>%3</所在部门>\r\n"
                                              "<识别卡号>%4</识别卡号>")
                                   .arg(number, name, department, card);
        for (const QString& db : {StaffDatabases::Summary(), StaffDatabases::Detail()})
            ASSERT_EQ(api.WriteRecord(db, department, number, record), 0);
    }

    ParameterTextMap paras;
};

}  // namespace

TEST_F(StaffDepartmentsE2E, DepartmentsNamedErrorAndSuccessPassAsData)
{
    DepartmentRegister departments(api);
    EXPECT_EQ(departments.add(kError), 0);
    EXPECT_EQ(departments.add(kSuccess), 0);
    // Made already: refused in both databases, as any name.
    EXPECT_EQ(departments.add(kError), 3);
    employee(kError, QStringLiteral("0007"), QStringLiteral("张三"), QStringLiteral("880007"));
    employee(kSuccess, QStringLiteral("0012"), QStringLiteral("李四"), QStringLiteral("880012"));

    StaffDirectory directory(api);
    const CheckedList listed = directory.departmentsChecked();
    EXPECT_TRUE(listed.answered());
    EXPECT_EQ(listed.entries, (QStringList{kError, kSuccess}));
    for (const QString& department : listed.entries) {
        QStringList names;
        EXPECT_EQ(directory.forEachOwnEmployee(department,
                                               [&names](const QString&, const QString& record) {
                                                   names.append(tavo::GetTagValue(record, QStringLiteral("姓名")));
                                                   return true;
                                               }),
                  StaffWalk::Done);
        EXPECT_EQ(names.size(), 1) << department.toStdString();
    }

    StaffNumbering numbering(api);
    bool ok = false;
    EXPECT_EQ(numbering.GetMaxBhChecked(ok), QStringLiteral("012"));
    EXPECT_TRUE(ok);
    EXPECT_EQ(numbering.BhGetBmChecked(QStringLiteral("0007"), ok), kError);
    EXPECT_TRUE(ok);
    EXPECT_EQ(numbering.BhGetBm(QStringLiteral("0012")), kSuccess);

    const CardUse use = CheckCardInUse(api, QStringLiteral("880012"));
    EXPECT_FALSE(use.unread);
    EXPECT_TRUE(use.inUse);
    EXPECT_EQ(use.department, kSuccess);
    EXPECT_EQ(use.name, QStringLiteral("李四"));

    EXPECT_EQ(departments.content(kError), DepartmentContent::HoldsRecords);
    for (const QString& db : {StaffDatabases::Summary(), StaffDatabases::Detail()})
        ASSERT_EQ(api.DeleteRecord(db, kSuccess, QStringLiteral("0012")), 0);
    EXPECT_EQ(departments.content(kSuccess), DepartmentContent::Empty);
    EXPECT_EQ(departments.remove(kSuccess), 0);
    EXPECT_EQ(directory.departmentsChecked().entries, QStringList{kError});
}
