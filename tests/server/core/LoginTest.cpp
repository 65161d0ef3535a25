// 登录 and its check over fake channels, with a user database in a temporary
// working folder and a fixed server clock.
#include "tests/server/core/CoreFixture.h"
#include "server/core/LoginCommand.h"
#include "shared/auth/LoginHash.h"
#include "shared/text/TextUtil.h"

#include <sys/stat.h>

namespace tavo::test {
namespace {

// One day serves both sides: SetClock gives it to the server and LogIn puts it in the digest
// unless a test passes another. The trace file name 240305.log and the reply 2024-03-05 below
// spell the same day, so a new value here must be carried into them.
const QDate kToday(2024, 3, 5);

// Records are joined as they come, so each must end in its own line break, as Record and the
// hand-written EMPTY line do.
QString UserDb(const QString& records)
{
    return QStringLiteral("<库说明>\r\n</库说明>\r\n<操作员定义>\r\n") + records + QStringLiteral("</操作员定义>\r\n");
}

// The fields come without a final line break, since one is added before the closing tag; several
// fields are parted by the caller.
QString Record(const QString& key, const QString& fields)
{
    return OpenTag(key) + QStringLiteral("\r\n") + fields + QStringLiteral("\r\n") + CloseTag(key) + QStringLiteral("\r\n");
}

// One character past the 128 that its case names. The LONG record stores this very text, so the
// refusal there comes from the length and not from a mismatch.
const QString kLongPassword(129, QLatin1Char('a'));

// Each record is made for one kind of outcome. USER has no password field and is entered with an
// empty password; a question mark in NEWPC stands for a value still to be bound; EMPTY is written
// by hand because Record would put line breaks inside it. The constant is built from kLongPassword
// at start-up, so it must stay below it.
const QString kOperators =
    Record(QStringLiteral("USER"), QStringLiteral("<姓名>user</姓名>")) +
    Record(QStringLiteral("ZHANG"), QStringLiteral("<姓名>张三</姓名>\r\n<密码>pw张</密码>")) +
    Record(QStringLiteral("NIGHT"), QStringLiteral("<密码>n</密码>\r\n<限制时段>22:00 23:00</限制时段>")) +
    Record(QStringLiteral("BOUND"),
           QStringLiteral("<密码>b</密码>\r\n<MAC地址>12345678,87654321</MAC地址>\r\n<IP地址>192.168.0.15</IP地址>")) +
    Record(QStringLiteral("NEWPC"), QStringLiteral("<密码>q</密码>\r\n<MAC地址>?</MAC地址>\r\n<IP地址>?</IP地址>")) +
    Record(QStringLiteral("LONG"), QStringLiteral("<密码>") + kLongPassword + QStringLiteral("</密码>")) +
    QStringLiteral("<EMPTY></EMPTY>\r\n");

class Login : public CoreFixture {
protected:
    // The standard database is on disk before a test body runs; a test that needs another
    // overwrites or removes it before it connects.
    void SetUp() override
    {
        CoreFixture::SetUp();
        WriteFile(QStringLiteral("USER.RVL"), UserDb(kOperators));
    }

    // Channel 0 afresh, not logged in, with that peer address.
    void Reconnect(const QString& peer)
    {
        // Breaking the channel drops the user admitted by the case before. Without it that name
        // would remain after a refused login, and the check for an empty userName would fail.
        core->breakChannel(0);
        io[0].current = ChannelState::Connected;
        io[0].address = peer;
        Connect();
    }

    int FileMode(const QString& name) const
    {
        // The word struct is needed because the function of the same name hides the type. The mask
        // drops the file type and keeps the permission and special bits; a failed call gives -1,
        // which equals no mode.
        struct ::stat sb;
        return ::stat(QFile::encodeName(FilePath(name)).constData(), &sb) == 0 ? int(sb.st_mode & 07777) : -1;
    }

    void SetClock(const QTime& time)
    {
        // The time is captured by value because the source is called long after this function has
        // returned.
        SetTimeStampSource([time] { return QDateTime(kToday, time); });
    }

    // A login as the client makes it: the digest of the password and the
    // client's date.
    QString LogIn(const QString& user, const QString& password, const QString& machine = QStringLiteral("12345678"),
                  int ch = 0, QDate date = kToday)
    {
        // The digest may have no value; an empty one is then sent, so the request still reaches
        // the server and its answer is what gets tested.
        const QString digest = LoginDigest(kDefaultProductId, user, password, date).value_or(QString());
        return Ask(QStringLiteral("登录"),
                   {{QStringLiteral("用户名"), user}, {QStringLiteral("密码"), digest}, {QStringLiteral("MAC地址"), machine}},
                   ch);
    }

    QString StoredRecord(const QString& user) const
    {
        // Reads the file anew and goes down two levels, first the operators' item and then the
        // record, so a test sees what was saved and not what the server holds in memory.
        return GetTagValue(GetTagValue(DecodeGbk(FileBytes(QStringLiteral("USER.RVL"))), kOperatorItem), user);
    }
};

QString Reply(const QString& block) { return Wrapped(QStringLiteral("CmdID:001"), block); }

// Rows are filled by position. An empty machine sends an empty number, and an empty logText means
// the log line is not checked, not that none is written.
struct Case {
    const char* name;
    QString user;
    QString password;
    QString machine;
    QString peer;
    QTime time;
    QString reply;  // empty = admitted
    QString logText;
};

TEST_F(Login, AnswersEachCodeWithItsReplyAndLogLine)
{
    const QString ok;
    const QString nobody = QStringLiteral("用户名错误！");
    const QString wrong = QStringLiteral("密码或日期错误！");
    const QString machine = QStringLiteral("MAC地址非法！");
    const QString blocked = QStringLiteral("登录时段限制！");
    const QString m = QStringLiteral("12345678");
    const QString lan = QStringLiteral("192.168.0.15");
    const QTime nine(9, 5, 3);
    // Rows with two faults fix the order of the checks: a wrong machine is reported before a wrong
    // password, and a wrong password before a wrong address. The limit 22:00 23:00 covers both
    // named hours to their end: 22:15 and 23:59 are refused, 0:00 is admitted.
    const QList<Case> cases = {
        {"no password", QStringLiteral("USER"), {}, m, lan, nine, ok, QStringLiteral("USER登录成功！")},
        {"non-ASCII password", QStringLiteral("ZHANG"), QStringLiteral("pw张"), m, lan, nine, ok, {}},
        {"wrong password", QStringLiteral("ZHANG"), QStringLiteral("pw"), m, lan, nine, wrong,
         QStringLiteral("ZHANG:密码或日期错误！")},
        {"unknown operator", QStringLiteral("NOBODY"), {}, m, lan, nine, nobody, QStringLiteral("(无效用户名):用户名错误！")},
        {"keys are compared exactly", QStringLiteral("user"), {}, m, lan, nine, nobody, {}},
        {"a field name is no operator", QStringLiteral("姓名"), {}, m, lan, nine, nobody,
         QStringLiteral("(无效用户名):用户名错误！")},
        {"the password field is no operator", QStringLiteral("密码"), {}, m, lan, nine, nobody, {}},
        {"a name holding a tag", QStringLiteral("USER><x"), {}, m, lan, nine, nobody, {}},
        {"an empty record", QStringLiteral("EMPTY"), {}, m, lan, nine, nobody, QStringLiteral("(无效用户名):用户名错误！")},
        {"empty name", {}, {}, m, lan, nine, nobody, QStringLiteral("(无效用户名):用户名错误！")},
        {"blank name", QStringLiteral("   "), {}, m, lan, nine, nobody, QStringLiteral("(无效用户名):用户名错误！")},
        {"bound machine", QStringLiteral("BOUND"), QStringLiteral("b"), QStringLiteral("87654321"), lan, nine, ok, {}},
        {"part of a machine entry", QStringLiteral("BOUND"), QStringLiteral("b"), QStringLiteral("1234567"), lan, nine,
         machine, QStringLiteral("BOUND:MAC地址非法！")},
        {"no machine number against a bound list", QStringLiteral("BOUND"), QStringLiteral("b"), {}, lan, nine, machine, {}},
        {"machine refusal wins over a wrong password", QStringLiteral("BOUND"), QStringLiteral("x"),
         QStringLiteral("99999999"), lan, nine, machine, {}},
        {"part of an address entry", QStringLiteral("BOUND"), QStringLiteral("b"), m, QStringLiteral("192.168.0.1"), nine,
         QStringLiteral("非法IP地址！"), QStringLiteral("BOUND:IP地址错误！")},
        {"wrong password before the address test", QStringLiteral("BOUND"), QStringLiteral("x"), m,
         QStringLiteral("10.0.0.1"), nine, wrong, {}},
        {"blocked hour", QStringLiteral("NIGHT"), QStringLiteral("n"), m, lan, QTime(22, 15), blocked,
         QStringLiteral("NIGHT:登录时段限制！")},
        {"blocked hour, wrong password", QStringLiteral("NIGHT"), QStringLiteral("x"), m, lan, QTime(23, 59), blocked, {}},
        {"after the blocked hours", QStringLiteral("NIGHT"), QStringLiteral("n"), m, lan, QTime(0, 0), ok, {}},
        {"password beyond 128 characters", QStringLiteral("LONG"), kLongPassword, m, lan, nine, wrong, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh connection for each row keeps the rows independent, so they can be reordered or
        // extended.
        Reconnect(c.peer);
        SetClock(c.time);
        const QString reply = LogIn(c.user, c.password, c.machine);
        if (c.reply.isEmpty()) {
            EXPECT_EQ(reply, Reply(Success(QStringLiteral("登录成功！"))));
            EXPECT_EQ(core->channel(0).userName, c.user);
        } else {
            EXPECT_EQ(reply, Reply(Error(c.reply)));
            EXPECT_TRUE(core->channel(0).userName.isEmpty());
        }
        if (!c.logText.isEmpty())
            EXPECT_EQ(ChannelLog().last(), c.logText);
    }
}

TEST_F(Login, APasswordTypedAsTheNameReachesNoStatusLineAndNoTraceFile)
{
    // Following and tracing are switched on before the login is sent, so that its request is
    // recorded.
    log.follow(core.get(), &store->resolver());
    core->channel(0).traceOn = true;
    Connect();
    const QString typed = QStringLiteral("Sw0rdfish-secret");
    EXPECT_EQ(LogIn(typed, QStringLiteral("pw张")), Reply(Error(QStringLiteral("用户名错误！"))));
    EXPECT_TRUE(ChannelLog().contains(QStringLiteral("(无效用户名):用户名错误！")));
    // An operator's name with a wrong password is still named.
    LogIn(QStringLiteral("ZHANG"), typed);
    // ZHANG is a key of the database, so the log may show it; the unknown name above is replaced
    // by a fixed text.
    EXPECT_TRUE(ChannelLog().contains(QStringLiteral("ZHANG:密码或日期错误！")));

    const QString file = DecodeGbk(FileBytes(QStringLiteral("LOG.REC/00/240305.log")));
    // Proves that the request was traced at all; without this the search below would also pass on
    // an empty file.
    ASSERT_TRUE(file.contains(QStringLiteral("接收到的信息：<命令>登录</命令>"))) << file.toStdString();
    EXPECT_TRUE(file.contains(QStringLiteral("ZHANG:密码或日期错误！")));
    const QString shown = (ChannelLog() + SystemLog()).join(QLatin1Char('\n'));
    // Looks for the first part of the typed text only, so a shortened copy would be found too.
    for (const QString& where : {shown, file, log.inboundTrace(0)})
        EXPECT_FALSE(where.contains(QStringLiteral("Sw0rdfish"))) << where.toStdString();
}

TEST_F(Login, TheDateOfTheDigestMustBeTheServersDate)
{
    Connect();
    // The password is right and only the day is one behind, yet the reply is the one for a wrong
    // password: the digest does not tell the two apart.
    EXPECT_EQ(LogIn(QStringLiteral("ZHANG"), QStringLiteral("pw张"), {}, 0, kToday.addDays(-1)),
              Reply(Error(QStringLiteral("密码或日期错误！"))));
}

TEST_F(Login, TheProductIdentifierIsTheServersSetting)
{
    config.ProdID = QStringLiteral("OTHER");
    Connect();
    // LogIn hashes with kDefaultProductId, which no longer matches the setting; the next request
    // therefore builds its digest by hand.
    EXPECT_EQ(LogIn(QStringLiteral("USER"), {}), Reply(Error(QStringLiteral("密码或日期错误！"))));
    const QString digest = *LoginDigest(u"OTHER", u"USER", u"", kToday);
    EXPECT_EQ(Ask(QStringLiteral("登录"), {{QStringLiteral("用户名"), QStringLiteral("USER")}, {QStringLiteral("密码"), digest}}),
              Reply(Success(QStringLiteral("登录成功！"))));
}

TEST_F(Login, AnUnboundRecordIsBoundOnlyByALoginThatProvedThePassword)
{
    io[0].address = QStringLiteral("192.168.0.7");
    Connect();
    const QByteArray before = FileBytes(QStringLiteral("USER.RVL"));
    EXPECT_EQ(LogIn(QStringLiteral("NEWPC"), QStringLiteral("wrong"), QStringLiteral("11112222")),
              Reply(Error(QStringLiteral("密码或日期错误！"))));
    // Compared byte by byte, so a refused login must not even rewrite the file with the same
    // fields.
    EXPECT_EQ(FileBytes(QStringLiteral("USER.RVL")), before);

    EXPECT_EQ(LogIn(QStringLiteral("NEWPC"), QStringLiteral("q"), QStringLiteral("11112222")),
              Reply(Success(QStringLiteral("登录成功！"))));
    const QString record = StoredRecord(QStringLiteral("NEWPC"));
    EXPECT_EQ(GetTagValue(record, QStringLiteral("MAC地址")), QStringLiteral("11112222"));
    EXPECT_EQ(GetTagValue(record, QStringLiteral("IP地址")), QStringLiteral("192.168.0.7"));
    EXPECT_EQ(FileMode(QStringLiteral("USER.RVL")), 0600) << "the rewritten user database stays private";

    // Bound now: another address or machine is refused.
    io[1].address = QStringLiteral("192.168.0.8");
    // Channel 1 sends the bound machine number from a new address, and channel 0 a new number from
    // the bound address, so each refusal has a single cause.
    Connect(1);
    EXPECT_EQ(LogIn(QStringLiteral("NEWPC"), QStringLiteral("q"), QStringLiteral("11112222"), 1),
              Reply(Error(QStringLiteral("非法IP地址！"))));
    EXPECT_EQ(LogIn(QStringLiteral("NEWPC"), QStringLiteral("q"), QStringLiteral("33334444")),
              Reply(Error(QStringLiteral("MAC地址非法！"))));
}

TEST_F(Login, ABoundMachineNumberCannotInjectFields)
{
    Connect();
    // The request's own MAC地址 element carries a field for the record.
    const QString machine = QStringLiteral("1<岗位码>用户管理</岗位码>");
    EXPECT_EQ(LogIn(QStringLiteral("NEWPC"), QStringLiteral("q"), machine), Reply(Success(QStringLiteral("登录成功！"))));
    const QString record = StoredRecord(QStringLiteral("NEWPC"));
    EXPECT_TRUE(GetTagValue(record, QStringLiteral("岗位码")).isEmpty()) << record.toStdString();
    // The expected value is taken from the sanitizer itself, so the stored text must be exactly
    // its result and the markup sent stays part of one value.
    EXPECT_EQ(GetTagValue(record, QStringLiteral("MAC地址")), SanitizeFieldText(machine));
}

TEST_F(Login, ABindingIsNotWrittenIntoAnotherRecordsFieldOfTheSameName)
{
    // An operator keyed like a field of an earlier record: the store's writer
    // would reach that field, so the binding stays in memory only.
    WriteFile(QStringLiteral("USER.RVL"),
              UserDb(Record(QStringLiteral("ZHANG"), QStringLiteral("<姓名>张三</姓名>\r\n<密码>pw</密码>")) +
                     Record(QStringLiteral("姓名"), QStringLiteral("<密码>x</密码>\r\n<IP地址>?</IP地址>"))));
    const QByteArray before = FileBytes(QStringLiteral("USER.RVL"));
    Connect();
    // The login succeeds although nothing can be saved; the unchanged bytes below show that
    // ZHANG's name field was not touched.
    EXPECT_EQ(LogIn(QStringLiteral("姓名"), QStringLiteral("x")), Reply(Success(QStringLiteral("登录成功！"))));
    EXPECT_EQ(FileBytes(QStringLiteral("USER.RVL")), before);
}

TEST_F(Login, ASecondLoginReplacesTheUserAndAFailedOneKeepsIt)
{
    Connect();
    // Asserted, since the later checks mean nothing unless this user was really admitted first.
    ASSERT_EQ(LogIn(QStringLiteral("USER"), {}), Reply(Success(QStringLiteral("登录成功！"))));
    ASSERT_EQ(LogIn(QStringLiteral("ZHANG"), QStringLiteral("pw张")), Reply(Success(QStringLiteral("登录成功！"))));
    EXPECT_EQ(core->channel(0).userName, QStringLiteral("ZHANG"));
    EXPECT_EQ(LogIn(QStringLiteral("USER"), QStringLiteral("nope")), Reply(Error(QStringLiteral("密码或日期错误！"))));
    EXPECT_EQ(core->channel(0).userName, QStringLiteral("ZHANG"));
    // The channel is still served after the failed attempt, so ZHANG's login remains usable and
    // not merely his name.
    EXPECT_EQ(Ask(QStringLiteral("读取日期")), Reply(QStringLiteral("<当前日期>2024-03-05</当前日期>\r\n")));
}

TEST_F(Login, AMissingUserDatabaseAdmitsNobody)
{
    QFile::remove(FilePath(QStringLiteral("USER.RVL")));
    Connect();
    // The missing file gives the same reply as an unknown operator, with no error of its own.
    EXPECT_EQ(LogIn(QStringLiteral("USER"), {}), Reply(Error(QStringLiteral("用户名错误！"))));
}

TEST_F(Login, TheUserDatabaseIsTheOneTheSettingNames)
{
    // The setting uses a backslash while the file is written with a slash, so the server has to
    // convert the path. USER.RVL from SetUp still exists, and refusing USER shows that it is no
    // longer consulted.
    config.User_Define_file = QStringLiteral("staff\\ops.rvl");
    QDir(dir.path()).mkpath(QStringLiteral("staff"));
    WriteFile(QStringLiteral("staff/ops.rvl"), UserDb(Record(QStringLiteral("OPS"), QStringLiteral("<密码>o</密码>"))));
    Connect();
    EXPECT_EQ(LogIn(QStringLiteral("USER"), {}), Reply(Error(QStringLiteral("用户名错误！"))));
    EXPECT_EQ(LogIn(QStringLiteral("OPS"), QStringLiteral("o")), Reply(Success(QStringLiteral("登录成功！"))));
}

// Comma, semicolon with a blank, and line break all part entries. An entry that merely begins with
// the text does not match, and an empty text is not found.
TEST(ListHasEntry, MatchesWholeEntriesOnly)
{
    EXPECT_TRUE(ListHasEntry(u"192.168.0.5,192.168.0.6", u"192.168.0.6"));
    EXPECT_TRUE(ListHasEntry(u"192.168.0.5; 192.168.0.6", u"192.168.0.5"));
    EXPECT_TRUE(ListHasEntry(u"a\r\nb", u"b"));
    EXPECT_FALSE(ListHasEntry(u"192.168.0.15", u"192.168.0.1"));
    EXPECT_FALSE(ListHasEntry(u"192.168.0.15", u""));
    EXPECT_FALSE(ListHasEntry(u"", u"x"));
}

}  // namespace
}  // namespace tavo::test
