// The access policy on the user database and the server's private files,
// through the real handlers: ZHANG (no 用户管理) on channel 0, ADMIN on 1.
#include "tests/server/core/CoreFixture.h"
#include "server/core/LoginCommand.h"
#include "server/core/ServerAccessPolicy.h"
#include "shared/auth/LoginHash.h"

namespace tavo::test {
namespace {

const QString kDb = QStringLiteral("库文件名");
const QString kItem = QStringLiteral("项目名");
const QString kKey = QStringLiteral("记录");
const QString kValue = QStringLiteral("记录值");
const QString kUsers = QStringLiteral("USER.RVL");

// The record texts are constants of their own because they serve three times: inside the database
// file, as the expected answer of a read, and as the base for changed values. 岗位码 holds one right
// per line.
const QString kZhang = QStringLiteral("\r\n<姓名>张三</姓名>\r\n<密码>old</密码>\r\n<岗位码>密码设定\r\n 入住接待\r\n</岗位码>\r\n");
const QString kAdmin = QStringLiteral("\r\n<姓名>管理</姓名>\r\n<密码>root</密码>\r\n<岗位码>经理办公\r\n 用户管理\r\n</岗位码>\r\n");
// ZHANG stands before ADMIN. The buffered read test depends on that order, since text following
// ZHANG's record is ADMIN's. The tests also compare the file with this constant to show that a
// refused command wrote nothing.
const QString kUserDbText = QStringLiteral("<库说明>\r\n</库说明>\r\n<操作员定义>\r\n<ZHANG>") + kZhang +
                            QStringLiteral("</ZHANG>\r\n<ADMIN>") + kAdmin + QStringLiteral("</ADMIN>\r\n</操作员定义>\r\n");

QString Reply(const QString& body) { return Wrapped(QStringLiteral("CmdID:001"), body); }

class Policy : public CoreFixture {
protected:
    static constexpr int kZ = 0;  // channel of ZHANG
    static constexpr int kA = 1;  // channel of ADMIN

    // The user database must be on disk before the logins, which need the two records in it. h.rvl
    // is an ordinary database for the cases that the policy should let through.
    void SetUp() override
    {
        CoreFixture::SetUp();
        WriteFile(kUsers, kUserDbText);
        WriteFile(QStringLiteral("h.rvl"), QStringLiteral("<库说明>\r\n</库说明>\r\n<甲>\r\n<K1>\r\nv1\r\n</K1>\r\n</甲>\r\n"));
        LogIn(QStringLiteral("ZHANG"), QStringLiteral("old"), kZ);
        LogIn(QStringLiteral("ADMIN"), QStringLiteral("root"), kA);
    }

    // Logs in through the real 登录 command, so the channel gets its user the way a client's would.
    // A failed ASSERT returns from this helper only; the test body still runs.
    void LogIn(const QString& user, const QString& password, int ch)
    {
        Connect(ch);
        // The password is not sent as it is but as a digest that also depends on the product id,
        // the user and the day. The date must be the one the fixture's server works with, 5 March
        // 2024, or the login fails.
        const QString digest = *LoginDigest(kDefaultProductId, user, password, QDate(2024, 3, 5));
        ASSERT_EQ(Ask(QStringLiteral("登录"), {{QStringLiteral("用户名"), user}, {QStringLiteral("密码"), digest}}, ch),
                  Reply(Success(QStringLiteral("登录成功！"))));
    }

    // Sends one command about the operator item of the user database. A value left out sends no
    // 记录值 at all, while QString() sends an empty one, which asks for a deletion; the two must not
    // be mixed up.
    QString OnUsers(const QString& word, int ch, const QString& key = {}, const std::optional<QString>& value = {},
                    const QString& database = kUsers)
    {
        QList<std::pair<QString, QString>> args = {{kDb, database}, {kItem, kOperatorItem}, {kKey, key}};
        if (value)
            args.append({kValue, *value});
        return Ask(word, args, ch);
    }

    // Reads the file itself rather than asking the server, so a test sees what was really stored.
    QString UsersText() const { return DecodeGbk(FileBytes(kUsers)); }
};

TEST_F(Policy, AnOperatorReadsOnlyTheirOwnRecord)
{
    EXPECT_EQ(OnUsers(QStringLiteral("读取记录"), kZ, QStringLiteral("ZHANG")),
              Reply(QStringLiteral("<ZHANG>") + kZhang + QStringLiteral("</ZHANG>\r\n")));
    // Another operator's record gets the general database error, and the log line names the asking
    // user, not the record that was asked for.
    EXPECT_EQ(OnUsers(QStringLiteral("读取记录"), kZ, QStringLiteral("ADMIN")), Reply(Error(QStringLiteral("数据库操作错误"))));
    EXPECT_EQ(ChannelLog(kZ).last(), QStringLiteral("ZHANG:记录读取错误！"));
    // Another spelling of the database or of the key reaches nothing more:
    // 读取记录 takes the name as sent, and " user.rvl" names no file.
    EXPECT_EQ(OnUsers(QStringLiteral("读取记录"), kZ, QStringLiteral("ADMIN"), {}, QStringLiteral("User.Rvl")),
              Reply(Error(QStringLiteral("数据库操作错误"))));
    EXPECT_EQ(OnUsers(QStringLiteral("读取记录"), kZ, QStringLiteral("ADMIN"), {}, QStringLiteral(" user.rvl")),
              Reply(Error(QStringLiteral("数据库不存在"))));
    // Leaving 项目名 empty does not open ADMIN's record either; the refusal does not depend on the
    // operator item being named.
    EXPECT_EQ(Ask(QStringLiteral("读取记录"), {{kDb, kUsers}, {kItem, {}}, {kKey, QStringLiteral("ADMIN")}}, kZ),
              Reply(Error(QStringLiteral("数据库操作错误"))));

    // The buffered read answers the record alone, not the records after it.
    EXPECT_EQ(OnUsers(QStringLiteral("缓冲读取记录"), kZ, QStringLiteral("ZHANG")),
              Reply(QStringLiteral("<ZHANG>") + kZhang + QStringLiteral("</ZHANG>")));
    // For an operator with 用户管理 the buffered read does run on past the record: ADMIN's password
    // "root" turns up in the answer for ZHANG. This shows that the shorter answer above comes from
    // the policy.
    EXPECT_TRUE(OnUsers(QStringLiteral("缓冲读取记录"), kA, QStringLiteral("ZHANG")).contains(QStringLiteral("root")));
}

// The requests name ZHANG's own record, so the refusals come from the command and not from a
// foreign key. A refused command must answer with its own error text, as the cases spell out, and
// leave its own last line in the log.
TEST_F(Policy, EveryOtherCommandOnTheUserDatabaseIsRefusedWithItsOwnErrorText)
{
    struct Case {
        QString word;
        QString error;
        QString log;
    };
    // The texts do not follow one pattern. 查找记录 and 字段查找 share a log line but answer differently,
    // and 查找记录 puts the database name into its answer. A new command needs its own row here.
    const QList<Case> cases = {
        {QStringLiteral("记录清单"), QStringLiteral("数据库操作错误"), QStringLiteral("ZHANG:数据库记录错误！")},
        {QStringLiteral("项目清单"), QStringLiteral("数据库操作错误"), QStringLiteral("ZHANG:数据库错误！")},
        {QStringLiteral("字段查找"), QStringLiteral("记录查找错误！"), QStringLiteral("ZHANG:记录查找错误！")},
        {QStringLiteral("查找记录"), QStringLiteral("数据库USER.RVL不存在"), QStringLiteral("ZHANG:记录查找错误！")},
        {QStringLiteral("检查数据库"), QStringLiteral("数据库访问异常错误！"), QStringLiteral("ZHANG:数据库访问异常错误！")},
        {QStringLiteral("删除记录"), QStringLiteral("记录设定错误！"), QStringLiteral("ZHANG:记录设定错误！")},
        {QStringLiteral("删除项目"), QStringLiteral("数据库不存在错误！"), QStringLiteral("ZHANG:删除错误！")},
        {QStringLiteral("删除数据库"), QStringLiteral("数据库无法删除！"), QStringLiteral("ZHANG:数据库无法删除！")},
        {QStringLiteral("下载文件"), QStringLiteral("访问错误"), QStringLiteral("ZHANG:不能下载文件！")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.word.toStdString());
        // One argument list serves the whole table: 下载文件 needs 文件名, 字段查找 needs 记录查询条件, and the
        // record commands need item and key.
        const QString reply = Ask(c.word, {{kDb, kUsers},
                                           {kItem, kOperatorItem},
                                           {kKey, QStringLiteral("ZHANG")},
                                           {QStringLiteral("功能码"), QStringLiteral("0")},
                                           {QStringLiteral("文件名"), kUsers},
                                           {QStringLiteral("记录查询条件"), QStringLiteral("<00><对象>记录名</对象><条件>不为空</条件></00>")}},
                                  kZ);
        EXPECT_EQ(reply, Reply(Error(c.error)));
        EXPECT_EQ(ChannelLog(kZ).last(), c.log);
    }
    // The table includes three deleting commands, so the file must still hold its starting text.
    EXPECT_EQ(UsersText(), kUserDbText);
}

TEST_F(Policy, AnOperatorMayChangeOnlyThePasswordOfTheirOwnRecord)
{
    // What the password window writes: the record read back with 密码 set.
    const QString changed = ClientTag::SetTagValue(kZhang, QStringLiteral("密码"), QStringLiteral("new"));
    EXPECT_EQ(OnUsers(QStringLiteral("修改记录"), kZ, QStringLiteral("ZHANG"), changed),
              Reply(Success(QStringLiteral("记录设定成功"))));
    // The inner call cuts ZHANG's record out of the file and the outer one its password; a search
    // of the whole file could hit another operator's field.
    EXPECT_EQ(GetTagValue(GetTagValue(UsersText(), QStringLiteral("ZHANG")), QStringLiteral("密码")), QStringLiteral("new"));

    // Taken after the accepted change, so the comparison at the end covers the new password as
    // well as the rights.
    const QString before = UsersText();
    const QString refused = Reply(Error(QStringLiteral("记录保存错误！")));
    // Built on the value already stored, so the rights are the one difference and must be what
    // causes the refusal.
    const QString moreRights = ClientTag::SetTagValue(changed, QStringLiteral("岗位码"), QStringLiteral("用户管理\r\n"));
    EXPECT_EQ(OnUsers(QStringLiteral("修改记录"), kZ, QStringLiteral("ZHANG"), moreRights), refused);
    // 替换记录 is a second way to write the same record and has to obey the same rule.
    EXPECT_EQ(OnUsers(QStringLiteral("替换记录"), kZ, QStringLiteral("ZHANG"), moreRights), refused);
    // The original 岗位码 stays in place and a second one is appended. A comparison that looked up
    // the first field by name would miss it, so the rest of the record has to be compared as a
    // whole.
    EXPECT_EQ(OnUsers(QStringLiteral("修改记录"), kZ, QStringLiteral("ZHANG"), changed + QStringLiteral("<岗位码>用户管理</岗位码>")),
              refused);
    // A password that carries a field of its own.
    EXPECT_EQ(OnUsers(QStringLiteral("修改记录"), kZ, QStringLiteral("ZHANG"),
                      ClientTag::SetTagValue(kZhang, QStringLiteral("密码"), QStringLiteral("<岗位码>用户管理</岗位码>"))),
              refused);
    // Deleting the own record, or changing another operator's password.
    EXPECT_EQ(OnUsers(QStringLiteral("修改记录"), kZ, QStringLiteral("ZHANG"), QString()), refused);
    // The change itself would be allowed, as it touches just the password, but the record is not
    // ZHANG's own.
    EXPECT_EQ(OnUsers(QStringLiteral("修改记录"), kZ, QStringLiteral("ADMIN"),
                      ClientTag::SetTagValue(kAdmin, QStringLiteral("密码"), QStringLiteral("mine"))),
              refused);
    EXPECT_EQ(ChannelLog(kZ).last(), QStringLiteral("ZHANG:记录保存错误！"));
    EXPECT_EQ(UsersText(), before);
}

// The same commands that are refused to ZHANG must work for ADMIN, with the answers any other
// database would give.
TEST_F(Policy, AnOperatorWithUserAdministrationManagesTheUserDatabase)
{
    // The keys come back in file order. The empty key that OnUsers sends does not disturb the
    // list.
    EXPECT_EQ(OnUsers(QStringLiteral("记录清单"), kA), Reply(QStringLiteral("<记录清单>\r\nZHANG\r\nADMIN\r\n</记录清单>\r\n")));
    EXPECT_EQ(OnUsers(QStringLiteral("读取记录"), kA, QStringLiteral("ZHANG")),
              Reply(QStringLiteral("<ZHANG>") + kZhang + QStringLiteral("</ZHANG>\r\n")));
    const QString query = Ask(QStringLiteral("字段查找"),
                              {{kDb, kUsers},
                               {kItem, kOperatorItem},
                               {QStringLiteral("记录查询条件"),
                                QStringLiteral("<00><关系>并且</关系><对象>姓名</对象><条件>等于</条件><目标>张三</目标></00>")}},
                              kA);
    // Two loose checks stand in for the full answer: the key of the matching record is listed, and
    // no error element is present.
    EXPECT_TRUE(query.contains(QStringLiteral("ZHANG\r\n"))) << query.toStdString();
    EXPECT_FALSE(query.contains(QStringLiteral("<ERROR>"))) << query.toStdString();

    // Granting a right takes effect at the next command: the policy reads
    // the rights from the file as it is now.
    EXPECT_EQ(OnUsers(QStringLiteral("记录清单"), kZ), Reply(Error(QStringLiteral("数据库操作错误"))));
    // This replaces the whole list of rights, so ZHANG holds nothing but 用户管理 until the original
    // record is written back.
    const QString granted = ServerTag::SetTagValue(kZhang, QStringLiteral("岗位码"), QStringLiteral("用户管理\r\n"));
    EXPECT_EQ(OnUsers(QStringLiteral("修改记录"), kA, QStringLiteral("ZHANG"), granted), Reply(Success(QStringLiteral("记录设定成功"))));
    EXPECT_TRUE(OnUsers(QStringLiteral("记录清单"), kZ).contains(QStringLiteral("ADMIN\r\n")));
    // Taking the right away works as fast as granting it: ZHANG's next list request fails again,
    // without a new login in between.
    EXPECT_EQ(OnUsers(QStringLiteral("修改记录"), kA, QStringLiteral("ZHANG"), kZhang), Reply(Success(QStringLiteral("记录设定成功"))));
    EXPECT_EQ(OnUsers(QStringLiteral("记录清单"), kZ), Reply(Error(QStringLiteral("数据库操作错误"))));
}

// The names are four spellings of one file, differing in case, in the kind of slash and in a
// leading "./". 用户管理 makes no difference here: ADMIN is refused too.
TEST_F(Policy, TheFileCommandsNeverHandOutOrReplaceTheUserDatabase)
{
    for (const QString& name : {QStringLiteral("USER.RVL"), QStringLiteral("user.rvl"), QStringLiteral(".\\USER.RVL"),
                                QStringLiteral("./User.Rvl")}) {
        SCOPED_TRACE(name.toStdString());
        for (int ch : {kZ, kA})
            EXPECT_EQ(Ask(QStringLiteral("下载文件"), {{QStringLiteral("文件名"), name}}, ch), Reply(Error(QStringLiteral("访问错误"))));
        // A copy under another name would be a way to fetch the content, so the user database is
        // refused as a source. The log keeps the name as it was sent.
        EXPECT_EQ(Ask(QStringLiteral("文件复制"), {{QStringLiteral("源文件名"), name}, {QStringLiteral("目标文件名"), QStringLiteral("x.rvl")}},
                      kA),
                  Reply(Error(QStringLiteral("复制失败！"))));
        EXPECT_EQ(ChannelLog(kA).last(), QStringLiteral("ADMIN:文件复制失败：") + name + QStringLiteral("->x.rvl"));
        // The opposite direction: h.rvl exists and could be renamed, but it would take the place
        // of the user database.
        EXPECT_EQ(Ask(QStringLiteral("文件换名"), {{QStringLiteral("源文件名"), QStringLiteral("h.rvl")}, {QStringLiteral("目标文件名"), name}},
                      kA),
                  Reply(Error(QStringLiteral("换名失败！"))));
        EXPECT_EQ(Ask(QStringLiteral("删除数据库"), {{kDb, name}}, kA), Reply(Error(QStringLiteral("数据库无法删除！"))));
    }
    // These commands take names as sent: with blanks around it a name
    // reaches another file, never the user database.
    EXPECT_EQ(Ask(QStringLiteral("下载文件"), {{QStringLiteral("文件名"), QStringLiteral(" USER.RVL")}}, kZ),
              Reply(Error(QStringLiteral("访问错误"))));
    // The error text matters. 数据库不存在 means that the command looked for a file with the trailing
    // blank and found none, whereas a refusal by the policy reads 数据库无法删除.
    EXPECT_EQ(Ask(QStringLiteral("删除数据库"), {{kDb, QStringLiteral(".\\USER.RVL ")}}, kA),
              Reply(Error(QStringLiteral("数据库不存在！"))));
    const QString upload = QStringLiteral("41");
    // Content, length and checksum are sent along, and the expected error is about the file name,
    // so the request must fail on its target.
    EXPECT_EQ(Ask(QStringLiteral("上传文件"), {{QStringLiteral("文件名"), QStringLiteral("User.Rvl")},
                                               {QStringLiteral("文件内容"), upload},
                                               {QStringLiteral("文件长度"), QStringLiteral("1")},
                                               {QStringLiteral("文件校验和"), QStringLiteral("41")}},
                  kA),
              Reply(Error(QStringLiteral("文件名错误"))));
    // Covers the whole list above: no copy, rename, delete or upload may have touched the file,
    // and the copy target must not exist.
    EXPECT_EQ(UsersText(), kUserDbText);
    EXPECT_FALSE(QFile::exists(FilePath(QStringLiteral("x.rvl"))));
}

// These files are refused on both channels, so the right 用户管理 that opens the user database opens
// none of them.
TEST_F(Policy, SettingsLogsAndTheBackupAreClosedToEveryone)
{
    // Written in capitals and asked for in small letters, so the match must not depend on case.
    WriteFile(QStringLiteral("TAVO.CFG"), QStringLiteral("<特许标识>SECRET</特许标识>\r\n"));
    WriteFile(QStringLiteral("USER.BAK"), kUserDbText);
    QDir(dir.path()).mkpath(QStringLiteral("LOG.REC/05"));
    WriteFile(QStringLiteral("LOG.REC/05/240305.log"), QStringLiteral("trace\r\n"));
    for (int ch : {kZ, kA}) {
        EXPECT_EQ(Ask(QStringLiteral("读取记录"), {{kDb, QStringLiteral("tavo.cfg")}, {kItem, {}}, {kKey, QStringLiteral("特许标识")}}, ch),
                  Reply(Error(QStringLiteral("数据库操作错误"))));
        EXPECT_EQ(Ask(QStringLiteral("读取记录"), {{kDb, QStringLiteral("USER.BAK")}, {kItem, kOperatorItem}, {kKey, QStringLiteral("ADMIN")}},
                      ch),
                  Reply(Error(QStringLiteral("数据库操作错误"))));
        // The fixture created this file with capitals and forward slashes; small letters and
        // backslashes must still be recognised as the log folder.
        EXPECT_EQ(Ask(QStringLiteral("下载文件"), {{QStringLiteral("文件名"), QStringLiteral("log.rec\\05\\240305.log")}}, ch),
                  Reply(Error(QStringLiteral("访问错误"))));
        // Listing the folder is refused as well, with the text of the list command.
        EXPECT_EQ(Ask(QStringLiteral("数据库清单"), {{QStringLiteral("库文件说明"), QStringLiteral("*.log")}, {QStringLiteral("路径名"), QStringLiteral("LOG.REC\\05")}},
                      ch),
                  Reply(Error(QStringLiteral("操作错误"))));
    }
    // Moving the folder that holds the user database would take it out of reach.
    config.User_Define_file = QStringLiteral("staff\\ops.rvl");
    QDir(dir.path()).mkpath(QStringLiteral("staff"));
    WriteFile(QStringLiteral("staff/ops.rvl"), kUserDbText);
    // The source is the folder, not the file in it, and its case differs from the folder on disk.
    // A check of file names alone would let this through.
    EXPECT_EQ(Ask(QStringLiteral("文件换名"), {{QStringLiteral("源文件名"), QStringLiteral("STAFF")}, {QStringLiteral("目标文件名"), QStringLiteral("open")}},
                  kA),
              Reply(Error(QStringLiteral("换名失败！"))));
    EXPECT_TRUE(QFile::exists(FilePath(QStringLiteral("staff/ops.rvl"))));
}

// The counterpart to the refusals: a policy that refused everything would pass most of the tests
// above but fail here.
TEST_F(Policy, OtherDatabasesAndTheUserListStayOpen)
{
    EXPECT_EQ(Ask(QStringLiteral("读取记录"), {{kDb, QStringLiteral("h.rvl")}, {kItem, QStringLiteral("甲")}, {kKey, QStringLiteral("K1")}}, kZ),
              Reply(QStringLiteral("<K1>\r\nv1\r\n</K1>\r\n")));
    // ZHANG may not use 记录清单 on the user database, yet 用户清单 gives the same names. It carries keys
    // alone, no field of a record.
    EXPECT_EQ(Ask(QStringLiteral("用户清单"), {}, kZ), Reply(QStringLiteral("<记录清单>\r\nZHANG\r\nADMIN\r\n</记录清单>\r\n")));
    // Channel 2 is connected but never logs in and gets the same list.
    Connect(2);
    EXPECT_EQ(Ask(QStringLiteral("用户清单"), {}, 2), Reply(QStringLiteral("<记录清单>\r\nZHANG\r\nADMIN\r\n</记录清单>\r\n")));
}

// Tests the comparison directly, without a server: the stored record against a proposed value.
TEST(OnlyPasswordChanges, ComparesEverythingButThePassword)
{
    // The line breaks around this record are missing from the accepted values below, so blanks at
    // its ends must not count as a change.
    const QString old = QStringLiteral("\r\n<姓名>A</姓名>\r\n<密码>1</密码>\r\n<岗位码>x\r\n y\r\n</岗位码>\r\n");
    struct Case {
        QString value;
        bool allowed;
    };
    // Accepted are a password that is changed, dropped or moved to the end, and missing line
    // breaks between fields. Refused are another name, a right that lost its leading blank, an
    // added field, loose text, an unclosed tag, a field hidden inside the password and a blank
    // value, which would delete the record.
    const QList<Case> cases = {
        {QStringLiteral("<姓名>A</姓名>\r\n<密码>2</密码>\r\n<岗位码>x\r\n y\r\n</岗位码>"), true},
        {QStringLiteral("<姓名>A</姓名><岗位码>x\r\n y\r\n</岗位码>"), true},  // no password any more
        {QStringLiteral("<姓名>A</姓名>\r\n<岗位码>x\r\n y\r\n</岗位码>\r\n<密码>3</密码>"), true},
        {QStringLiteral("<姓名>B</姓名>\r\n<密码>2</密码>\r\n<岗位码>x\r\n y\r\n</岗位码>"), false},
        {QStringLiteral("<姓名>A</姓名>\r\n<密码>2</密码>\r\n<岗位码>x\r\ny\r\n</岗位码>"), false},
        {QStringLiteral("<姓名>A</姓名>\r\n<密码>2</密码>\r\n<岗位码>x\r\n y\r\n</岗位码>\r\n<部门>D</部门>"), false},
        {QStringLiteral("<姓名>A</姓名>\r\n<密码>2</密码>\r\n<岗位码>x\r\n y\r\n</岗位码>junk"), false},
        {QStringLiteral("<姓名>A</姓名>\r\n<密码>2</密码>\r\n<岗位码>x\r\n y\r\n</岗位码>\r\n<岗位码>"), false},
        {QStringLiteral("<姓名>A</姓名>\r\n<密码><岗位码>z</岗位码></密码>\r\n<岗位码>x\r\n y\r\n</岗位码>"), false},
        {QStringLiteral(" \r\n "), false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(OnlyPasswordChanges(old, c.value), c.allowed) << c.value.toStdString();
}

}  // namespace
}  // namespace tavo::test
