// An item read whole and searched in memory, set against the server's
// 字段查找 and 读取记录 on the same item.
#include "tests/client/common/rules/LoggedInClient.h"

#include "client/common/rules/HeldItem.h"
#include "client/common/rules/QueryCondition.h"
#include "client/common/rules/ReadChecked.h"

using namespace hostra;
using namespace hostra::test;

namespace {

const QString kStaffDb = QStringLiteral("staff\\ygxx.rvl");
const QString kItem = QStringLiteral("员工");

// Records the searches tell apart: a key met twice, a key that first occurs
// inside an earlier record, an empty first 编号 before the real one, a record
// without 工资, a name holding "?", an empty record, and a damaged neighbour
// item after the searched one.
const QString kFile = QStringLiteral(
    "<库说明>\r\n</库说明>\r\n<员工>\r\n"
    "<A1>\r\n<编号>1</编号>\r\n<姓名>甲一</姓名>\r\n<工资>300</工资>\r\n</A1>\r\n"
    "<A2>\r\n<编号>2</编号>\r\n<姓名>乙二</姓名>\r\n<工资>1200</工资>\r\n<A3>嵌套</A3>\r\n</A2>\r\n"
    "<A3>\r\n<编号></编号>\r\n<编号>3</编号>\r\n<姓名>丙三</姓名>\r\n<工资>80</工资>\r\n</A3>\r\n"
    "<A1>\r\n<编号>9</编号>\r\n<姓名>重复</姓名>\r\n</A1>\r\n"
    "<B7>\r\n<编号>7</编号>\r\n<姓名>丁七</姓名>\r\n<工资>1200</工资>\r\n</B7>\r\n"
    "<C5>\r\n<编号>5</编号>\r\n<姓名>问?号</姓名>\r\n</C5>\r\n"
    "<E0></E0>\r\n"
    "</员工>\r\n<其他>\r\n<X1>\r\n</其他>\r\n");

using HeldItemE2E = LoggedInClient;

QString Conditions(const QList<QStringList>& rows)
{
    QString text;
    int number = 0;
    for (const QStringList& row : rows)
        text = AddSQL(text, number, row.at(0), row.at(1), row.at(2), row.value(3));
    return QStringLiteral("<记录查询条件>\r\n") + text + QStringLiteral("\r\n</记录查询条件>\r\n");
}

}  // namespace

TEST_F(HeldItemE2E, SearchesAndReadsAnswerAsTheServerDoes)
{
    WriteGbkFile(server.path(QStringLiteral("staff/ygxx.rvl")), kFile);
    const CheckedRead read = ReadChecked(api, kStaffDb, QString(), kItem);
    ASSERT_EQ(read.outcome, ReadOutcome::Found);
    const HeldItem item(read.value);

    const struct {
        const char* name;
        QList<QStringList> rows;
    } cases[] = {
        {"a number after an empty one", {{"并且", "编号", "等于", "3"}}},
        {"or-ed rows", {{"或者", "姓名", "包含", "甲"}, {"或者", "工资", "数值大于", "1000"}}},
        {"a failing first row with 并且", {{"并且", "姓名", "等于", "无人"}, {"或者", "编号", "等于", "2"}}},
        {"the largest pay, listed after the matches", {{"或者", "姓名", "包含", "丙"}, {"或者", "工资", "数值最大"}}},
        {"the record key", {{"并且", "记录名", "大于", "A1"}, {"并且", "姓名", "属于", "乙二丙三丁七"}}},
        {"the second record of a key", {{"并且", "姓名", "等于", "重复"}}},
        {"a field no record has", {{"并且", "部门", "为空"}}},
        // GBK lacks the character: the server compares "?".
        {"a target GBK lacks", {{"并且", "姓名", "包含", "\U0001F600"}}},
    };
    int listed = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString conditions = Conditions(c.rows);
        QStringList searched;
        for (int n = 1;; ++n) {
            const QString key = api.QueryRecords(kStaffDb, kItem, conditions, n);
            if (key.isEmpty())
                break;
            searched.append(key);
        }
        EXPECT_EQ(item.query(conditions, 32000), searched);
        listed += int(searched.size());
        for (const QString& key : searched)
            EXPECT_EQ(item.recordValue(key), api.ReadRecord(kStaffDb, kItem, key)) << key.toStdString();
    }
    EXPECT_GT(listed, 8);
    // A key that first occurs inside an earlier record reads as that element.
    EXPECT_EQ(item.recordValue(QStringLiteral("A3")), QStringLiteral("嵌套"));
    EXPECT_EQ(item.query(Conditions({{"并且", "编号", "等于", "1"}}), 0), QStringList());

    QStringList walked;
    item.forEachRecord([&](const QString& key, const QString& element) {
        walked.append(key);
        EXPECT_TRUE(element.startsWith(tavo::OpenTag(key)) && element.endsWith(tavo::CloseTag(key)));
    });
    EXPECT_EQ(walked, (QStringList{"A1", "A2", "A3", "A1", "B7", "C5", "E0"}));

    // Found or not as 读取记录 tells it: an empty record is there; a key of
    // no record, or of another item only, is not.
    for (const QString& key : {QStringLiteral("A3"), QStringLiteral("E0"), QStringLiteral("Z9"), QStringLiteral("X1")}) {
        SCOPED_TRACE(key.toStdString());
        const CheckedRead one = ReadChecked(api, kStaffDb, kItem, key);
        ASSERT_TRUE(one.answered());
        const std::optional<QString> held = item.findRecord(key);
        EXPECT_EQ(held.has_value(), one.found());
        EXPECT_EQ(held.value_or(QStringLiteral("-")), one.found() ? one.value : QStringLiteral("-"));
    }
    EXPECT_EQ(item.findRecord(QStringLiteral("E0")), QString());
    EXPECT_FALSE(item.findRecord(QStringLiteral("Z9")));
}
