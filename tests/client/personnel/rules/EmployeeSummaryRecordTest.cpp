// The summary record: sixteen tags of the detail record in their own order,
// copied as they stand, and read back for attendance.
#include "client/personnel/rules/EmployeeSummaryRecord.h"
#include "shared/text/TaggedText.h"

#include <gtest/gtest.h>

using namespace hostra;

namespace {

// Derives the short summary from a detail record, by way of the text and by way of the record
// class, and requires the same result from both. A stored summary is then parsed, its fields and
// shifts are read, and it must be written back unchanged. Both tests use one shift table whose
// line ends are part of what is compared.
const QString kCrLf = QStringLiteral("\r\n");

QStringList Names(const QString& text)
{
    QStringList names;
    for (const TaggedElement& e : TopLevelElements(text))
        names << e.name;
    return names;
}

const QString kShifts = QStringList({"<01><班次名称>早班</班次名称>", "<开始时间>08:00:00</开始时间>",
                                     "<星期设定>1111100</星期设定></01>", "<02><班次名称>中班</班次名称></02>",
                                     "<03><班次名称>夜班</班次名称>", "<考勤方式>倒班</考勤方式></03>"})
                            .join(kCrLf);

}  // namespace

TEST(EmployeeSummaryRecord, SixteenTagsInTheirOrderWithTheShiftsVerbatim)
{
    // 职务 comes before 所在部门 here and after it in the summary, so the order cannot simply be that of
    // the source.
    const QString detail = QStringList({"<编号>0031</编号>", "<工号>A31</工号>", "<姓名>赵六</姓名>",
                                        "<状态>全职聘用</状态>", "<职务>领班</职务>", "<所在部门>一部</所在部门>",
                                        "<兼职职务1>收银</兼职职务1>", "<兼职部门1>二部</兼职部门1>",
                                        "<兼职职务2>库管</兼职职务2>", "<兼职部门2>三部</兼职部门2>",
                                        "<性别>女</性别>", "<联系电话></联系电话>", "<识别卡号>7788</识别卡号>",
                                        "<考勤时段>" + kShifts + "</考勤时段>",
                                        "<福利待遇><01><状态>停止</状态></01></福利待遇>"})
                               .join(kCrLf);
    const QString summary = EmployeeSummaryRecord::FromDetailText(detail).toText();

    EXPECT_EQ(Names(summary), QStringList({"编号", "工号", "姓名", "所在部门", "职务", "兼职部门1", "兼职职务1",
                                           "兼职部门2", "兼职职务2", "性别", "考勤时段", "识别卡号", "状态"}));
    EXPECT_TRUE(summary.contains("<考勤时段>" + kShifts + "</考勤时段>"));
    EXPECT_FALSE(summary.contains("<联系电话>"));
    // The welfare row's 停止 must not be taken for the employee's status.
    EXPECT_EQ(tavo::GetTagValue(summary, "状态"), "全职聘用");
    EXPECT_FALSE(summary.endsWith(kCrLf));
    // Thirteen elements need 12 line ends between them, and the shift table brings 5 of its own,
    // 17 in all. The empty 联系电话 adds neither an element nor a blank line.
    EXPECT_EQ(summary.count(kCrLf), 12 + kShifts.count(kCrLf));

    // The same from the record class, which writes the shifts as read.
    EXPECT_EQ(EmployeeSummaryRecord::FromDetail(EmployeeRecord::FromText(detail)).toText(), summary);
}

TEST(EmployeeSummaryRecord, AStoredSummaryReadsItsFieldsAndShiftRows)
{
    const QString stored = "<编号>0009</编号>\r\n<姓名>钱七</姓名>\r\n<考勤时段>" + kShifts +
                           "</考勤时段>\r\n<识别卡号>5566</识别卡号>";
    const EmployeeSummaryRecord summary = EmployeeSummaryRecord::Parse(stored);
    EXPECT_EQ(summary.field("识别卡号"), "5566");
    // A tag the stored summary does not have reads as empty.
    EXPECT_EQ(summary.field("所在部门"), "");
    const QList<EmployeeRow> shifts = summary.shiftRows();
    ASSERT_EQ(shifts.size(), 3);
    EXPECT_EQ(shifts.at(0).cell("星期设定"), "1111100");
    EXPECT_EQ(shifts.at(2).cell("考勤方式"), "倒班");
    EXPECT_EQ(summary.toText(), stored);
}
