// The operator record both user editors write: their fields merged into the
// stored record, element by top-level element, and the password rule.
#include "shared/auth/LoginHash.h"
#include "shared/auth/OperatorRecord.h"
#include "shared/text/TaggedText.h"

#include <gtest/gtest.h>

using namespace tavo;
using namespace tavo::auth;

namespace {

// The server editor's six fields.
OperatorRecord ServerFields()
{
    // An empty value stands for "no such element": the password, address and times given here as
    // null strings yield nothing in text() and drop the stored element in a merge. The blank and
    // line break in the rights value are part of the value and must come out unchanged.
    return {{OperatorRecord::kName, QStringLiteral("张三丰")}, {OperatorRecord::kPassword, QString()},
            {OperatorRecord::kRights, QStringLiteral(" 前台\r\n")}, {OperatorRecord::kIp, QString()},
            {OperatorRecord::kMac, QStringLiteral("?")},            {OperatorRecord::kTimes, QString()}};
}

// The client editor's five fields.
OperatorRecord ClientFields(const QString& name, const QString& dept, const QString& password, const QString& rights,
                            const QString& ip)
{
    // The order of this list matters to the tests: fields the stored record lacks are appended in
    // it, while fields already stored keep their place in the record.
    return {{OperatorRecord::kName, name},
            {OperatorRecord::kDept, dept},
            {OperatorRecord::kPassword, password},
            {OperatorRecord::kRights, rights},
            {OperatorRecord::kIp, ip}};
}

}  // namespace

TEST(OperatorRecord, MergeSetsTheSixFieldsAndKeepsTheOthers)
{
    const OperatorRecord fields = ServerFields();
    // In the first case the name is replaced in place, the password element goes together with its
    // line break, and rights and MAC, which the record lacked, are added at the end in list order.
    // Department and contact are not among the fields and stay byte for byte. The result has no
    // closing line break although the stored text had one.
    struct {
        const char* name;
        QString record;
        // A stored text without elements, be it empty or a plain value such as 旧值, is not kept:
        // the merge then gives the same text as a new record.
        QString merged;
    } const cases[] = {
        {"fields replaced, emptied, kept and added",
         QStringLiteral("<姓名>张三</姓名>\r\n<部门>客房</部门>\r\n<密码>pw</密码>\r\n<联系>\r\n  <电话>1</电话>\r\n</联系>\r\n"),
         QStringLiteral("<姓名>张三丰</姓名>\r\n<部门>客房</部门>\r\n<联系>\r\n  <电话>1</电话>\r\n</联系>\r\n<岗位码> 前台\r\n</岗位码>\r\n<MAC地址>?</MAC地址>")},
        {"no elements", QString(), fields.text()},
        {"plain value", QStringLiteral("旧值"), fields.text()},
    };
    for (const auto& c : cases)
        EXPECT_EQ(fields.mergedInto(c.record), c.merged) << c.name;
    EXPECT_EQ(fields.text(), QStringLiteral("<姓名>张三丰</姓名>\r\n<岗位码> 前台\r\n</岗位码>\r\n<MAC地址>?</MAC地址>"));
}

TEST(OperatorRecord, SetsTheFiveFieldsOfTheClientEditorAndKeepsEveryOtherOne)
{
    // The MAC address and the time limit are stored here but not named by ClientFields, so they
    // show whether a client edit would lose what the other editor wrote.
    const QString loaded = "<姓名>张三</姓名>\r\n<密码>old</密码>\r\n<MAC地址>?</MAC地址>\r\n"
                           "<限制时段>12:00</限制时段>\r\n<IP地址>10.0.0.1</IP地址>\r\n";
    const QString merged = ClientFields("李四", "前台", "new", "收银结算\r\n", "").mergedInto(loaded);
    EXPECT_EQ(GetTagValue(merged, "姓名"), "李四");
    EXPECT_EQ(GetTagValue(merged, "部门"), "前台");
    EXPECT_EQ(GetTagValue(merged, "密码"), "new");
    EXPECT_EQ(GetTagValue(merged, "岗位码"), "收银结算\r\n");
    EXPECT_EQ(GetTagValue(merged, "MAC地址"), "?");
    EXPECT_EQ(GetTagValue(merged, "限制时段"), "12:00");
    // An empty box removes its field.
    EXPECT_FALSE(merged.contains("IP地址"));

    // Without a stored record, text() writes the elements in list order, joined by line breaks,
    // with none after the last and nothing for the empty rights.
    const QString fresh = ClientFields("王五", "客房", "pw", "", "1.2.3.4").text();
    EXPECT_EQ(fresh, "<姓名>王五</姓名>\r\n<部门>客房</部门>\r\n<密码>pw</密码>\r\n<IP地址>1.2.3.4</IP地址>");
}

TEST(OperatorRecord, AFieldNameNestedInAnotherElementIsNotTheField)
{
    // The nested 密码 comes first in the text: a first-occurrence edit would
    // change it and leave the operator's own password as it was.
    const QString stored = QStringLiteral("<姓名>张三</姓名>\r\n<备注>\r\n  <密码>旧卡密码</密码>\r\n  <姓名>介绍人</姓名>\r\n</备注>\r\n"
                                          "<密码>old</密码>\r\n");
    // Name and password change where they stand. The department was not stored, so it follows the
    // password although it comes second in the field list.
    const QString merged = ClientFields("李四", "前台", "new", QString(), QString()).mergedInto(stored);
    EXPECT_EQ(merged, QStringLiteral("<姓名>李四</姓名>\r\n<备注>\r\n  <密码>旧卡密码</密码>\r\n  <姓名>介绍人</姓名>\r\n</备注>\r\n"
                                     "<密码>new</密码>\r\n<部门>前台</部门>"));

    // Only nested: the field is added at top level, the nested element stays.
    const QString nestedOnly = QStringLiteral("<备注>\r\n  <密码>x</密码>\r\n</备注>\r\n");
    // A record may carry a single field; whatever it does not name is left alone in the stored
    // text.
    const OperatorRecord password{{OperatorRecord::kPassword, QStringLiteral("y")}};
    EXPECT_EQ(password.mergedInto(nestedOnly),
              QStringLiteral("<备注>\r\n  <密码>x</密码>\r\n</备注>\r\n<密码>y</密码>"));
    // An emptied field removes the top-level element only.
    const OperatorRecord noPassword{{OperatorRecord::kPassword, QString()}};
    EXPECT_EQ(noPassword.mergedInto(stored),
              QStringLiteral("<姓名>张三</姓名>\r\n<备注>\r\n  <密码>旧卡密码</密码>\r\n  <姓名>介绍人</姓名>\r\n</备注>"));
}

TEST(OperatorRecord, AFieldsValueIsItsTopLevelElements)
{
    // A value is the raw text between the tags, so inner line breaks, leading blanks and whole
    // nested elements belong to it.
    const QString stored = QStringLiteral("<备注>\r\n  <密码>旧卡密码</密码>\r\n</备注>\r\n<密码>old</密码>\r\n"
                                          "<岗位码>收银结算\r\n 余额查验\r\n</岗位码>\r\n<空></空>");
    // The cases for 空 and 姓名 both expect an empty string: one element is there but empty, the
    // other is absent. QString's comparison treats null and empty as equal, so this table does not
    // tell the two apart.
    const struct {
        const char* name;
        QString value;
    } cases[] = {
        {"密码", QStringLiteral("old")},
        {"岗位码", QStringLiteral("收银结算\r\n 余额查验\r\n")},
        {"空", QString()},
        {"备注", QStringLiteral("\r\n  <密码>旧卡密码</密码>\r\n")},
        {"姓名", QString()},
    };
    for (const auto& c : cases)
        EXPECT_EQ(OperatorRecord::fieldValue(stored, QString::fromUtf8(c.name)), c.value) << c.name;
    // Only nested: the record has no such field.
    EXPECT_EQ(OperatorRecord::fieldValue(QStringLiteral("<备注><姓名>甲</姓名></备注>"), OperatorRecord::kName), QString());
    EXPECT_EQ(OperatorRecord::fieldValue(QStringLiteral("plain"), OperatorRecord::kName), QString());
}

TEST(OperatorRecord, SetReplacesAKnownFieldAndAppendsANewOne)
{
    OperatorRecord fields{{OperatorRecord::kName, QStringLiteral("甲")}};
    // The calls chain, so set() must hand back the record it changed. Setting the name again
    // replaces the value and keeps the name ahead of the department added in between.
    fields.set(OperatorRecord::kDept, QStringLiteral("前台")).set(OperatorRecord::kName, QStringLiteral("乙"));
    EXPECT_EQ(fields.text(), QStringLiteral("<姓名>乙</姓名>\r\n<部门>前台</部门>"));
}

TEST(OperatorRecord, PasswordsTheDigestCannotProveAreRefused)
{
    EXPECT_TRUE(IsAcceptablePassword(QString()));
    // The limit itself is still allowed, and so is no password at all.
    EXPECT_TRUE(IsAcceptablePassword(QString(kMaxPasswordLength, QLatin1Char('x'))));
    // LoginHashInput gives no text for a password one character over the limit, so an operator
    // stored with one could never get a matching login digest.
    EXPECT_FALSE(IsAcceptablePassword(QString(kMaxPasswordLength + 1, QLatin1Char('x'))));
    // Angle brackets delimit the elements of the record in which the password is stored as plain
    // text, so either of them alone is enough for a refusal.
    EXPECT_FALSE(IsAcceptablePassword(QStringLiteral("a<b")));
    EXPECT_FALSE(IsAcceptablePassword(QStringLiteral("a>b")));
}
