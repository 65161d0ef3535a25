// The terminal's employee table over the in-memory store: which entry a
// code finds, the table's bounds, and that it is read once.
#include "client/attendance/rules/EmployeeCodeTable.h"
#include "client/personnel/rules/StaffDatabases.h"
#include "shared/protocol/ProtocolWords.h"
#include "shared/text/TaggedText.h"
#include "tests/support/FakeRvlStore.h"

#include <gtest/gtest.h>

using namespace hostra;
namespace cmd = tavo::protocol::cmd;

namespace {

QString Summary(const QString& number, const QString& name, const QString& card, const QString& department)
{
    QString text = QStringLiteral("<编号>%1</编号>\r\n<姓名>%2</姓名>").arg(number, name);
    if (!department.isEmpty())
        text += QStringLiteral("\r\n<所在部门>%1</所在部门>").arg(department);
    text += QStringLiteral("\r\n<职务>服务员</职务>");
    if (!card.isEmpty())
        text += QStringLiteral("\r\n<识别卡号>%1</识别卡号>").arg(card);
    return text;
}

class EmployeeCodeTableTest : public ::testing::Test {
protected:
    void put(const QString& department, const QList<QStringList>& employees)
    {
        QList<QPair<QString, QString>> records;
        for (const QStringList& e : employees)
            records.append({e[0], Summary(e[0], e[1], e[2], department)});
        store.putItem(StaffDatabases::Summary(), department, records);
    }
    EmployeeMatch scan(const QString& code, const QStringList& departments)
    {
        return ScanByCode(store, table, code, departments, StaffDatabases::Summary());
    }

    FakeRvlStore store;
    EmployeeCodeTable table;
};

}  // namespace

TEST(SameEmployeeNumber, ComparesDigitsByValueAndEverythingElseAsText)
{
    struct Case {
        const char16_t* code;
        const char16_t* number;
        bool same;
    };
    const Case cases[] = {
        {u"0042", u"42", true},    {u"007", u"7", true},      {u"42", u"0042", true},
        {u"000", u"0", true},      {u"000", u"A01", false},   {u"0", u"", false},
        {u"12", u"12a", false},    {u"12a", u"12a", true},    {u"1e1", u"10", false},
        // Longer than any integer type: compared as digits, not as floating point.
        {u"123456789012345678901", u"123456789012345678902", false},
        {u"00123456789012345678901", u"123456789012345678901", true},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(SameEmployeeNumber(QString::fromUtf16(c.code), QString::fromUtf16(c.number)), c.same)
            << QString::fromUtf16(c.code).toStdString() << " / " << QString::fromUtf16(c.number).toStdString();
    }
}

TEST_F(EmployeeCodeTableTest, ACodeFindsTheFirstEntryByCardOrNumber)
{
    put(QStringLiteral("前厅部"), {{QStringLiteral("A01"), QStringLiteral("甲"), QStringLiteral("9001")},
                                   {QStringLiteral("42"), QStringLiteral("乙"), QString()},
                                   {QStringLiteral("B02"), QStringLiteral("丙"), QStringLiteral("B02")}});
    put(QStringLiteral("客房部"), {{QStringLiteral("9001"), QStringLiteral("丁"), QStringLiteral("7777")},
                                   {QStringLiteral("7"), QStringLiteral("戊"), QString()}});
    const QStringList departments = {QStringLiteral("前厅部"), QStringLiteral("客房部")};
    struct Case {
        QString code;
        QString name;
        QString mode;
        QString number;
    };
    const Case cases[] = {
        {QStringLiteral("0042"), QStringLiteral("乙"), QString(), QStringLiteral("42")},
        // One employee's card code and another's number: the first in table order.
        {QStringLiteral("9001"), QStringLiteral("甲"), QStringLiteral("刷卡模式"), QStringLiteral("A01")},
        {QStringLiteral("7777"), QStringLiteral("丁"), QStringLiteral("刷卡模式"), QStringLiteral("9001")},
        {QStringLiteral("007"), QStringLiteral("戊"), QString(), QStringLiteral("7")},
        // A card code equal to the number is no card mode.
        {QStringLiteral("B02"), QStringLiteral("丙"), QString(), QStringLiteral("B02")},
        {QStringLiteral("000"), QString(), QString(), QString()},
        {QStringLiteral("5"), QString(), QString(), QString()},
    };
    for (const Case& c : cases) {
        const EmployeeMatch m = scan(c.code, departments);
        EXPECT_EQ(m.name, c.name) << c.code.toStdString();
        EXPECT_EQ(m.mode, c.mode) << c.code.toStdString();
        EXPECT_EQ(m.number, c.number) << c.code.toStdString();
        EXPECT_EQ(m.found(), !c.name.isEmpty());
    }
    const EmployeeMatch m = scan(QStringLiteral("7777"), departments);
    EXPECT_EQ(m.department, QStringLiteral("客房部"));
    EXPECT_EQ(m.jobTitle, QStringLiteral("服务员"));
}

TEST_F(EmployeeCodeTableTest, ZeroesFindNobodyWhenNoNumberIsNumeric)
{
    put(QStringLiteral("前厅部"), {{QStringLiteral("A01"), QStringLiteral("甲"), QString()},
                                   {QStringLiteral("B-2"), QStringLiteral("乙"), QString()}});
    for (const QString& code : {QStringLiteral("0"), QStringLiteral("000")})
        EXPECT_FALSE(scan(code, {QStringLiteral("前厅部")}).found()) << code.toStdString();
}

TEST_F(EmployeeCodeTableTest, TheTableIsReadOnceAndAnUnreadableItemCountsEmpty)
{
    put(QStringLiteral("前厅部"), {{QStringLiteral("1"), QStringLiteral("甲"), QString()}});
    const QStringList departments = {QStringLiteral("不存在"), QStringLiteral("前厅部")};
    EXPECT_EQ(scan(QStringLiteral("1"), departments).name, QStringLiteral("甲"));
    EXPECT_EQ(store.requestCount(cmd::kReadRecord), 2);
    store.clearRequests();
    // Staff added later are not found while the table stands.
    put(QStringLiteral("客房部"), {{QStringLiteral("2"), QStringLiteral("乙"), QString()}});
    EXPECT_FALSE(scan(QStringLiteral("2"), departments + QStringList{QStringLiteral("客房部")}).found());
    EXPECT_TRUE(store.requests().isEmpty());
    EXPECT_EQ(table.count(), 1);
}

TEST_F(EmployeeCodeTableTest, ARecordWithoutDepartmentTakesItsItemAndEndsNoSearch)
{
    store.putItem(StaffDatabases::Summary(), QStringLiteral("前厅部"),
                  {{QStringLiteral("1"), QStringLiteral("<编号>1</编号>\r\n<姓名>甲</姓名>")},
                   {QStringLiteral("2"), Summary(QStringLiteral("2"), QStringLiteral("乙"), {}, QStringLiteral("前厅部"))}});
    const EmployeeMatch first = scan(QStringLiteral("1"), {QStringLiteral("前厅部")});
    EXPECT_EQ(first.department, QStringLiteral("前厅部"));
    EXPECT_EQ(scan(QStringLiteral("2"), {QStringLiteral("前厅部")}).name, QStringLiteral("乙"));
}

TEST_F(EmployeeCodeTableTest, TheTableStopsAtItsCapacityAndSaysSo)
{
    // 1005 employees over three departments, at most 500 taken from each.
    QStringList departments;
    int number = 1;
    for (const int size : {400, 400, 205}) {
        const QString department = QStringLiteral("部门%1").arg(departments.size() + 1);
        departments.append(department);
        QList<QStringList> staff;
        for (int i = 0; i < size; ++i, ++number)
            staff.append({QString::number(number), QStringLiteral("员工%1").arg(number), QString()});
        put(department, staff);
    }
    bool overflowed = false;
    EXPECT_EQ(ScanByCode(store, table, QStringLiteral("1000"), departments, StaffDatabases::Summary(), &overflowed).name,
              QStringLiteral("员工1000"));
    EXPECT_TRUE(overflowed);
    EXPECT_EQ(table.count(), EmployeeCodeTable::kCapacity);
    EXPECT_FALSE(table.Find(QStringLiteral("1001")).found());
    // Told once: a table that stands is not built again.
    EXPECT_EQ(ScanByCode(store, table, QStringLiteral("1"), departments, StaffDatabases::Summary(), &overflowed).number,
              QStringLiteral("1"));
    EXPECT_FALSE(overflowed);

    EmployeeCodeTable perDepartment;
    QList<QStringList> many;
    for (int i = 1; i <= 501; ++i)
        many.append({QString::number(i), QStringLiteral("员工%1").arg(i), QString()});
    put(QStringLiteral("大部门"), many);
    EXPECT_FALSE(perDepartment.Build(store, {QStringLiteral("大部门")}, StaffDatabases::Summary()));
    EXPECT_EQ(perDepartment.count(), EmployeeCodeTable::kPerDepartment);
}

// A department longer than a lookup of tagged text takes gives its
// employees all the same.
TEST_F(EmployeeCodeTableTest, ADepartmentLongerThanALookupTakesIsRead)
{
    const QString note(5000, QChar(u'记'));
    QList<QPair<QString, QString>> records;
    for (int i = 1; i <= 450; ++i)
        records.append({QString::number(i), Summary(QString::number(i), QStringLiteral("员工%1").arg(i), QString(),
                                                     QStringLiteral("客房部")) +
                                                QStringLiteral("\r\n<备注>%1</备注>").arg(note)});
    store.putItem(StaffDatabases::Summary(), QStringLiteral("客房部"), records);
    ASSERT_GE(store.databaseText(StaffDatabases::Summary()).size(), tavo::kMaxLookupLength);
    table.Build(store, {QStringLiteral("客房部")}, StaffDatabases::Summary());
    EXPECT_TRUE(table.complete());
    EXPECT_EQ(table.count(), 450);
    EXPECT_EQ(table.Find(QStringLiteral("450")).name, QStringLiteral("员工450"));
}

// A table built short of a department that could not be read is built again
// before a code is taken for nobody's; while the department still cannot be
// read, the match says so. A code found in the part read is answered at once.
TEST_F(EmployeeCodeTableTest, AnItemThatCouldNotBeReadIsReadAgainBeforeACodeFindsNobody)
{
    put(QStringLiteral("前厅部"), {{QStringLiteral("1"), QStringLiteral("甲"), QString()}});
    put(QStringLiteral("客房部"), {{QStringLiteral("2"), QStringLiteral("乙"), QString()}});
    const QStringList departments = {QStringLiteral("前厅部"), QStringLiteral("客房部")};
    const QString timeOut = QStringLiteral("<ERROR>命令响应超时</ERROR>");
    EmployeeCodeTable shortTable;
    const auto scanShort = [&](const QString& code) {
        return ScanByCode(store, shortTable, code, departments, StaffDatabases::Summary());
    };
    store.clearRequests();
    // The first item read, the second unanswered.
    int reads = 0;
    store.interceptor = [&](const FakeRvlStore::Request& r) -> std::optional<QString> {
        if (r.command == cmd::kReadRecord && ++reads == 2)
            return timeOut;
        return std::nullopt;
    };
    const EmployeeMatch first = scanShort(QStringLiteral("1"));
    EXPECT_EQ(first.name, QStringLiteral("甲"));
    EXPECT_FALSE(shortTable.complete());
    EXPECT_EQ(store.requestCount(cmd::kReadRecord), 2);
    // 2 is in the item that failed: the table is built again, the item
    // fails again, and the terminal is told so, not "nobody".
    reads = 0;
    const EmployeeMatch still = scanShort(QStringLiteral("2"));
    EXPECT_FALSE(still.found());
    EXPECT_TRUE(still.unread);
    // Answered now: read again and found.
    store.interceptor = {};
    const EmployeeMatch found = scanShort(QStringLiteral("2"));
    EXPECT_EQ(found.name, QStringLiteral("乙"));
    EXPECT_FALSE(found.unread);
    EXPECT_TRUE(shortTable.complete());
    // A whole table is not read again for a code of nobody.
    store.clearRequests();
    const EmployeeMatch nobody = scanShort(QStringLiteral("9"));
    EXPECT_FALSE(nobody.found());
    EXPECT_FALSE(nobody.unread);
    EXPECT_TRUE(store.requests().isEmpty());
}
