// The department list and the staff of a department over the in-memory
// store, the staff list's columns, rows and grouping, and the department
// register: the combined codes, what an item holds, and the names a
// department may take.
#include "client/common/rules/QueryCondition.h"
#include "client/personnel/rules/DepartmentRegister.h"
#include "client/personnel/rules/StaffDirectory.h"
#include "client/personnel/rules/StaffListLayout.h"
#include "shared/protocol/ProtocolWords.h"
#include "tests/support/FakeRvlStore.h"

#include <gtest/gtest.h>

using namespace hostra;
namespace cmd = tavo::protocol::cmd;

namespace {

// Runs the staff directory and the department register over an in-memory store, and the list
// layout, conditions and name rules as plain functions. The fixture creates both staff databases,
// and the tests fill them by department. The store records the requests it gets and can be given a
// scripted reply, which shows what was asked and how an unanswered read is reported. Parameter
// texts and limits live outside the fixture, so it puts them back after each test.
const QString kSummary = QStringLiteral("Ygxx\\YgJmxx.RVL");
const QString kDetail = QStringLiteral("Ygxx\\Ygxx.RVL");

struct Employee {
    QString number, name, home, partTime1, partTime2;
};

QString SummaryOf(const Employee& e)
{
    QString text = QStringLiteral("<编号>%1</编号>\r\n<姓名>%2</姓名>\r\n<所在部门>%3</所在部门>").arg(e.number, e.name, e.home);
    // A part-time element is written only when it has a value, while the home department is
    // written in any case.
    if (!e.partTime1.isEmpty())
        text += QStringLiteral("\r\n<兼职部门1>%1</兼职部门1>").arg(e.partTime1);
    if (!e.partTime2.isEmpty())
        text += QStringLiteral("\r\n<兼职部门2>%1</兼职部门2>").arg(e.partTime2);
    return text;
}

class StaffDirectoryTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The global setting points at a member of this fixture, which is gone after the test.
        // TearDown has to clear it before that.
        SetParaTexts(&paras);
        store.setDatabase(kSummary);
        store.setDatabase(kDetail);
    }
    void TearDown() override
    {
        SetParaTexts(nullptr);
        // A test may lower these limits, and they outlast the fixture; without the reset the next
        // test would run with them.
        Parameters().MaxItemCount = ParameterSet::kItemBound;
        Parameters().MaxRecordCount = ParameterSet::kRecordBound;
    }

    void department(const QString& name, const QList<Employee>& staff)
    {
        // Both databases get the same records, so the detail records here have only the summary's
        // few fields.
        QList<QPair<QString, QString>> records;
        for (const Employee& e : staff)
            records.append({e.number, SummaryOf(e)});
        store.putItem(kSummary, name, records);
        store.putItem(kDetail, name, records);
    }

    ParameterTextMap paras;
    FakeRvlStore store;
};

}  // namespace

TEST_F(StaffDirectoryTest, DepartmentsAreTheSummaryItemsWithoutTheNoteWithinTheItemBound)
{
    department("前厅部", {});
    department("客房部", {});
    department("餐饮部", {});
    StaffDirectory directory(store);
    EXPECT_EQ(directory.departments(), QStringList({"前厅部", "客房部", "餐饮部"}));
    // 库说明 uses up one of the positions.
    Parameters().MaxItemCount = 3;
    EXPECT_EQ(directory.departments(), QStringList({"前厅部", "客房部"}));
}

TEST_F(StaffDirectoryTest, StaffNamesHoldEachNameOnceInTheOrderFirstMet)
{
    department("前厅部", {{"001", "张三", "前厅部", "", ""}, {"002", "李四", "前厅部", "客房部", ""}});
    department("客房部", {{"003", "王五", "客房部", "客房部", ""}, {"004", "", "客房部", "", ""}});
    department("餐饮部", {{"005", "赵六", "餐饮部", "", "客房部"}, {"006", "张三", "餐饮部", "客房部", ""}});
    StaffDirectory directory(store);
    const QStringList items = directory.departments();
    // The departments are gone through in list order: 李四 by the first part-time field, 王五 as own
    // staff, 赵六 by the second field, then 张三 by record 006. The other 张三, record 001, does not
    // work here, 王五 counts once although his part-time field repeats his own department, and the
    // record without a name is passed over.
    EXPECT_EQ(directory.staffNames("客房部", items), QStringList({"李四", "王五", "赵六", "张三"}));
    // Clearing the list first means that a request seen below could only come from the call with
    // the empty department, which must not ask the store at all.
    store.clearRequests();
    EXPECT_TRUE(directory.staffNames(QString(), items).isEmpty());
    EXPECT_TRUE(store.requests().isEmpty());
}

TEST_F(StaffDirectoryTest, OwnStaffComeFromTheDetailRecordsAndPartTimersFromOtherItemsOnly)
{
    department("客房部", {{"003", "王五", "客房部", "客房部", ""}, {"001", "孙七", "客房部", "", ""}});
    department("前厅部", {{"002", "李四", "前厅部", "客房部", "客房部"}, {"007", "周八", "前厅部", "", ""}});
    // The detail record of 001 is missing: an empty record comes through.
    store.WriteRecord(kDetail, "客房部", "001", QString());
    StaffDirectory directory(store);
    QStringList seen;
    directory.forEachOwnEmployee("客房部", [&seen](const QString& number, const QString& record) {
        seen << number + "=" + (record.isEmpty() ? QString("-") : QString("record"));
        return true;
    });
    // The number comes from the department's record list, so 001 is still reported when its detail
    // record is empty. The walk goes on and leaves it to the caller to deal with the empty text.
    EXPECT_EQ(seen, QStringList({"003=record", "001=-"}));
    seen.clear();
    directory.forEachPartTimer("客房部", {"客房部", "前厅部"}, [&seen](const QString& number, const QString&) {
        seen << number;
        return true;
    });
    // 002 names 客房部 in both part-time fields and is still reported once. 003 names it too but
    // belongs to the department itself, which the search leaves out.
    EXPECT_EQ(seen, QStringList({"002"}));
    // The search reads only the other item.
    for (const FakeRvlStore::Request& r : store.requests()) {
        if (r.command == cmd::kFieldQuery)
            EXPECT_EQ(r.arg(tavo::protocol::arg::kItem), "前厅部");
    }
}

TEST_F(StaffDirectoryTest, ASinkThatStopsEndsTheWalk)
{
    department("客房部", {{"001", "甲", "客房部", "", ""}, {"002", "乙", "客房部", "", ""}});
    int calls = 0;
    StaffDirectory(store).forEachOwnEmployee("客房部", [&calls](const QString&, const QString&) {
        ++calls;
        return false;
    });
    // Two employees are stored, so a walk that ignored the sink's answer would call it twice.
    EXPECT_EQ(calls, 1);
}

// A department list, a record list, a search or a record that gets no
// answer is never taken for nobody: the walk ends Unreadable, the list is
// not answered. Answered again, the same calls list everyone.
TEST_F(StaffDirectoryTest, AListSearchOrRecordThatGetsNoAnswerIsNeverTakenForNobody)
{
    department("客房部", {{"003", "王五", "客房部", "", ""}});
    department("前厅部", {{"002", "李四", "前厅部", "客房部", ""}});
    StaffDirectory directory(store);
    const QStringList items{"客房部", "前厅部"};
    const auto own = [&] {
        return directory.forEachOwnEmployee("客房部", [](const QString&, const QString&) { return true; });
    };
    const auto partTimers = [&] {
        return directory.forEachPartTimer("客房部", items, [](const QString&, const QString&) { return true; });
    };
    const struct {
        const char* what;
        QString command;
        // Each call returns true when it reports that it could not read, so list, walk and search
        // can be checked in the same loop.
        std::function<bool()> unread;  // the call tells it could not read
    } cases[] = {
        {"the department list", cmd::kListItems, [&] { return !directory.departmentsChecked().answered(); }},
        {"the department's records", cmd::kListRecords, [&] { return own() == StaffWalk::Unreadable; }},
        {"a detail record", cmd::kBufferedRead, [&] { return own() == StaffWalk::Unreadable; }},
        {"the part-timer search", cmd::kFieldQuery, [&] { return partTimers() == StaffWalk::Unreadable; }},
        {"the searched database's check", cmd::kCheckDatabase, [&] { return partTimers() == StaffWalk::Unreadable; }},
        {"a part-timer's record", cmd::kBufferedRead, [&] { return partTimers() == StaffWalk::Unreadable; }},
    };
    // One reply reports a timeout and the other a server that cannot be reached; both have to
    // count as no answer.
    for (const QString& reply : {QStringLiteral("<ERROR>命令响应超时</ERROR>"), QStringLiteral("<ERROR>无法连接服务器</ERROR>")}) {
        for (const auto& c : cases) {
            // Another item held by the buffered read: the next one asks.
            store.ReadRecordBuffered(kSummary, "餐饮部", "x");
            store.scriptReply(c.command, reply);
            EXPECT_TRUE(c.unread()) << c.what << " " << reply.toStdString();
            // The scripted reply was used up by the call before, so this one gets the store's real
            // answer. The failure must not be remembered.
            EXPECT_FALSE(c.unread()) << c.what;
        }
    }
    EXPECT_EQ(directory.departmentsChecked().entries, QStringList({"客房部", "前厅部"}));
    EXPECT_EQ(own(), StaffWalk::Done);
    // A department the server does not have holds nobody, answered.
    EXPECT_EQ(directory.forEachOwnEmployee("无此部", [](const QString&, const QString&) { return true; }),
              StaffWalk::Done);
}

TEST(StaffDirectoryConditions, RowsForPartTimersAndForAllStaff)
{
    // Each condition row becomes one line of relation, field, word and target, so that the
    // expected rows can be read as text.
    const auto rows = [](const QString& text) {
        QStringList out;
        for (const tavo::ConditionRow& row : ReadConditionText(text))
            out << QStringList{row.relation, row.field, row.word, row.target}.join(' ');
        return out;
    };
    EXPECT_EQ(rows(StaffDirectory::PartTimerCondition("客房部")),
              QStringList({"或者 兼职部门1 等于 客房部", "或者 兼职部门2 等于 客房部"}));
    // Own staff are one more row of the same kind: 或者 joins all three, and a match in one field is
    // enough.
    EXPECT_EQ(rows(StaffDirectory::StaffCondition("客房部")),
              QStringList({"或者 兼职部门1 等于 客房部", "或者 兼职部门2 等于 客房部", "或者 所在部门 等于 客房部"}));
}

TEST(StaffListLayout, TitlesFromTheCategoryOrTheFifteenDefaults)
{
    EXPECT_EQ(StaffListTitles({}).size(), 15);
    EXPECT_EQ(StaffListTitles({}).at(8), "备注说明");
    // Five fixed columns come first and the category's own titles follow them. Only an empty
    // category brings the fifteen defaults.
    EXPECT_EQ(StaffListTitles({"职务", "状态"}),
              QStringList({"序号", "编号", "工号", "姓名", "所在部门", "职务", "状态"}));
}

TEST(StaffListLayout, RowCellsAreTrimmedTopLevelValues)
{
    const QStringList titles{"序号", "编号", "姓名", "状态", "备注说明"};
    // The welfare row's 状态 is not the employee's.
    const QString record = "<编号>007</编号>\r\n<姓名>  王五 </姓名>\r\n<福利待遇><01><状态>已发</状态></01></福利待遇>";
    // The row number 12 is padded to three digits as 012, while the employee's 007 is copied from
    // the record. A title without a top-level value gives an empty cell.
    EXPECT_EQ(StaffListRow(titles, 12, record), QStringList({"012", "007", "王五", "", ""}));
    // An empty record still gives one cell per title, so the row keeps its width.
    EXPECT_EQ(StaffListRow(titles, 3, QString()), QStringList({"003", "", "", "", ""}));
}

TEST(StaffListLayout, GroupingIsStableAndLeavesUnknownValuesLast)
{
    const QList<QStringList> rows{{"001", "收银员"}, {"002", "厨师"}, {"003", "经理"}, {"004", " 收银员 "},
                                  {"005", ""},       {"006", "经理"}};
    // Both sides are compared without outer blanks, so 收银员 finds rows 001 and 004, which keep
    // their order. 保安 matches no row and adds none; 002 and 005 match no listed value and come
    // last.
    const QList<QStringList> grouped = GroupRowsInOrder(rows, 1, {"经理", " 收银员", "保安"});
    QStringList order;
    for (const QStringList& row : grouped)
        order << row.at(0);
    EXPECT_EQ(order, QStringList({"003", "006", "001", "004", "002", "005"}));
}

TEST_F(StaffDirectoryTest, AddAndRemoveCombineTheTwoResults)
{
    // Starting without either database shows that adding the first department also creates them.
    store.removeDatabase(kSummary);
    store.removeDatabase(kDetail);
    DepartmentRegister departments(store);
    EXPECT_EQ(departments.add("餐饮部"), 0);
    // A department is itself a record, stored under the empty item name.
    EXPECT_TRUE(store.record(kDetail, QString(), "餐饮部").has_value());
    EXPECT_TRUE(store.record(kSummary, QString(), "餐饮部").has_value());
    EXPECT_EQ(departments.add("餐饮部"), 3);
    store.putItem(kSummary, "保安部", {});
    EXPECT_EQ(departments.add("保安部"), 1);   // only the summary refused
    store.putItem(kDetail, "工程部", {});
    EXPECT_EQ(departments.add("工程部"), 2);   // only the detail refused
    EXPECT_EQ(departments.remove("餐饮部"), 0);
    // Both halves find nothing to remove, which combines to 3.
    EXPECT_EQ(departments.remove("餐饮部"), 3);
    // Writing an empty text takes the item out of the detail database, so that only the summary
    // still has 保安部. Mind the codes: when adding, 1 means that the summary refused, but here it
    // stands for the detail side.
    store.WriteRecord(kDetail, QString(), "保安部", QString());
    EXPECT_EQ(departments.remove("保安部"), 1);  // the detail item was gone
}

TEST_F(StaffDirectoryTest, ContentOfADepartmentIsKnownOnlyFromReadsThatSucceeded)
{
    department("空部", {});
    department("满部", {{"001", "甲", "满部", "", ""}});
    // 半部 has its only record in the detail database. Looking at the summary alone would call it
    // empty.
    store.putItem(kDetail, "半部", {{"002", SummaryOf({"002", "乙", "半部", "", ""})}});
    store.putItem(kSummary, "半部", {});
    DepartmentRegister departments(store);
    EXPECT_EQ(departments.content("空部"), DepartmentContent::Empty);
    EXPECT_EQ(departments.content("无此部"), DepartmentContent::Empty);
    EXPECT_EQ(departments.content("满部"), DepartmentContent::HoldsRecords);
    EXPECT_EQ(departments.content("半部"), DepartmentContent::HoldsRecords);

    struct Case {
        const char* reply;
        DepartmentContent expected;
    };
    // The first two replies mean that nothing was learned about the item. The last two are answers
    // from the server, that there is no record or no database, and so count as empty.
    const Case cases[] = {
        {"<ERROR>命令响应超时</ERROR>", DepartmentContent::Unreadable},
        {"<ERROR>无法连接服务器</ERROR>", DepartmentContent::Unreadable},
        {"<ERROR>没有找到记录或记录空</ERROR>", DepartmentContent::Empty},
        {"<ERROR>数据库不存在</ERROR>", DepartmentContent::Empty},
    };
    for (const Case& c : cases) {
        // The reply is scripted twice because both databases are read, one after the other.
        store.scriptReply(cmd::kReadRecord, QString::fromUtf8(c.reply), 2);
        EXPECT_EQ(departments.content("空部"), c.expected) << c.reply;
    }
    // A failed read of one item does not hide the records of the other.
    store.scriptReply(cmd::kReadRecord, "<ERROR>命令响应超时</ERROR>", 1);
    // One read fails and the other finds a record, and that is enough to say the department is not
    // empty.
    EXPECT_EQ(departments.content("半部"), DepartmentContent::HoldsRecords);
}

TEST(DepartmentNames, WhatMayBecomeADepartment)
{
    // The refused names include words that are tags in the employee record, such as 姓名 and 考勤时段,
    // besides blanks, path characters and angle brackets. The empty name passes this check. One
    // literal is split after \x7f because the b behind it would otherwise be read as another hex
    // digit.
    const struct {
        const char* name;
        bool accepted;
    } cases[] = {
        {"餐饮部", true},    {"", true},           {"A1部", true},       {"0101", false},   {"a/b", false},
        {"库说明", false},   {"删除资料", false},  {"纸张", false},      {"姓名", false},   {"识别卡号", false},
        {"考勤时段", false}, {"工作经历", false},  {"餐 饮", false},     {"a<b", false},    {"a>b", false},
        {"a\\b", false},     {"a:b", false},       {"a\"b", false},      {"a\tb", false},   {"a\x7f" "b", false},
        {"部门\xe3\x80\x80", false}, {"\xf0\x9f\x98\x80", false}, {"\xe0\xb8\x81", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(IsAcceptableDepartmentName(QString::fromUtf8(c.name)), c.accepted) << c.name;
}
