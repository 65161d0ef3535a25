// The log's plain rules: trace sizes, trace files, and what the log keeps
// and files for a traced channel.
#include "server/core/ServerLog.h"
#include "tests/server/core/CoreFixture.h"
#include "server/store/PathResolver.h"
#include "shared/text/TimeStamp.h"
#include "shared/text/WireCodec.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <functional>
#include <sys/stat.h>

namespace tavo {
namespace {

// ---- traces ----

TEST(TraceRules, InboundAppendsBelowTheLimitAndStartsOverAtIt)
{
    // The length is tested before the text is added: at one below the limit "bb" still goes in
    // whole and the trace ends one above it. The next call finds the limit reached and drops
    // everything old.
    QString trace(kTraceLimit - 1, QLatin1Char('a'));
    AddInboundTrace(trace, QStringLiteral("bb"));
    EXPECT_EQ(trace.size(), kTraceLimit + 1);  // still appended
    EXPECT_TRUE(trace.endsWith(QStringLiteral("abb")));
    AddInboundTrace(trace, QStringLiteral("next"));
    EXPECT_EQ(trace, QStringLiteral("next"));
}

TEST(TraceRules, OutboundKeepsTheNewestCharactersUpToTheLimit)
{
    QString trace;
    // Each piece is five characters, 25000 in all, more than the trace may hold, so the oldest
    // ones must fall off the front.
    for (int i = 0; i < 5000; ++i)
        AddOutboundTrace(trace, QStringLiteral("%1;").arg(i, 4, 10, QLatin1Char('0')));
    EXPECT_EQ(trace.size(), kTraceLimit);
    EXPECT_TRUE(trace.endsWith(QStringLiteral("4998;4999;")));
    // A single text longer than the limit is cut as well, not let through whole.
    AddOutboundTrace(trace, QString(kTraceLimit + 10, QLatin1Char('z')));
    EXPECT_EQ(trace, QString(kTraceLimit, QLatin1Char('z')));
}

TEST(TraceRules, HexBlockReplacesOnlyWhenBothWouldPassTheLimit)
{
    // Here the sum counts, unlike for inbound text: four characters fill the trace exactly to the
    // limit and are appended, but two more would pass it, so the old blocks go and only the new
    // one stays.
    QString trace(kTraceLimit - 4, QLatin1Char('0'));
    AddHexBlockTrace(trace, QStringLiteral("ABCD"));
    EXPECT_EQ(trace.size(), kTraceLimit);
    AddHexBlockTrace(trace, QStringLiteral("EF"));
    EXPECT_EQ(trace, QStringLiteral("EF"));
}

TEST(TraceRules, LogLineIsTheStampABlankAndTheText)
{
    // The source is shared by the whole program. 340 milliseconds come out as 34 hundredths.
    SetTimeStampSource([] { return QDateTime(QDate(2024, 12, 13), QTime(9, 5, 7, 340)); });
    EXPECT_EQ(LogLine(QStringLiteral("通道0收到数据")), QStringLiteral("09:05:07.34 通道0收到数据"));
    // Takes the fixed time away again, so that it does not reach later tests.
    SetTimeStampSource({});
}

TEST(TraceRules, LogLineShowsControlCharactersEscapedAndTheRestAsItIs)
{
    SetTimeStampSource([] { return QDateTime(QDate(2024, 12, 13), QTime(9, 5, 7, 340)); });
    // Return, line feed and tab get their short escapes, other control characters and 7F get \x
    // with two upper-case hex digits. A backslash already in the text is not doubled, and an empty
    // text still gives the stamp and its blank.
    const struct {
        QString text;
        QString shown;
    } cases[] = {
        {QStringLiteral("a\rb"), QStringLiteral("a\\rb")},
        {QStringLiteral("a\nb"), QStringLiteral("a\\nb")},
        {QStringLiteral("a\r\nb"), QStringLiteral("a\\r\\nb")},
        {QStringLiteral("\t\x1B[2J\x7F"), QStringLiteral("\\t\\x1B[2J\\x7F")},
        {QString(QChar(0)) + QChar(0x1F), QStringLiteral("\\x00\\x1F")},
        {QStringLiteral("XTSJ\\USER.RVL 客房 ~"), QStringLiteral("XTSJ\\USER.RVL 客房 ~")},
        {QString(), QString()},
    };
    for (const auto& c : cases)
        EXPECT_EQ(LogLine(c.text), QStringLiteral("09:05:07.34 ") + c.shown) << c.text.toStdString();
    SetTimeStampSource({});
}

// ---- trace files ----

TEST(ChannelLogFile, NamesTheChannelsFolderAndTheDay)
{
    // Channel numbers are padded to two digits and the day is written as year, month, day with two
    // digits each. The name uses backslashes; the resolver turns it into a path on the disk.
    EXPECT_EQ(ChannelLogName(5, QDateTime(QDate(2024, 12, 13), QTime(23, 59))), QStringLiteral("LOG.REC\\05\\241213.log"));
    EXPECT_EQ(ChannelLogName(19, QDateTime(QDate(2025, 1, 1), QTime(0, 0))), QStringLiteral("LOG.REC\\19\\250101.log"));
}

TEST(ChannelLogFile, CreatesFoldersAppendsGbkLinesAndStartsANewFileEachDay)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const PathResolver resolver(dir.path());
    // Two seconds apart but on different days: the time passed in picks the file, not the stamp
    // inside the line.
    const QDateTime evening(QDate(2024, 12, 13), QTime(23, 59, 59));
    const QDateTime midnight(QDate(2024, 12, 14), QTime(0, 0, 1));
    EXPECT_TRUE(AppendChannelLog(resolver, 5, evening, QStringLiteral("23:59:59.00 开始执行命令")));
    EXPECT_TRUE(AppendChannelLog(resolver, 5, evening, QStringLiteral("23:59:59.50 命令完成")));
    EXPECT_TRUE(AppendChannelLog(resolver, 5, midnight, QStringLiteral("00:00:01.00 应答")));

    QFile first(dir.filePath(QStringLiteral("LOG.REC/05/241213.log")));
    ASSERT_TRUE(first.open(QIODevice::ReadOnly));
    // Comparing all the bytes shows that the second call appended, that each line got its own line
    // break, and that the text was encoded.
    EXPECT_EQ(first.readAll(), EncodeWireText(u"23:59:59.00 开始执行命令\r\n23:59:59.50 命令完成\r\n"));
    QFile second(dir.filePath(QStringLiteral("LOG.REC/05/241214.log")));
    ASSERT_TRUE(second.open(QIODevice::ReadOnly));
    EXPECT_EQ(second.readAll(), EncodeWireText(u"00:00:01.00 应答\r\n"));
}

TEST(ChannelLogFile, UsesAnExistingFolderInAnyLetterCase)
{
    QTemporaryDir dir;
    // On a disk that tells letter cases apart, a plain create would put a second LOG.REC beside
    // this folder and split the traces between the two.
    ASSERT_TRUE(QDir(dir.path()).mkpath(QStringLiteral("log.rec/05")));
    EXPECT_TRUE(AppendChannelLog(PathResolver(dir.path()), 5, QDateTime(QDate(2024, 12, 13), QTime(8, 0)),
                                 QStringLiteral("x")));
    EXPECT_TRUE(QFile::exists(dir.filePath(QStringLiteral("log.rec/05/241213.log"))));
    EXPECT_FALSE(QFile::exists(dir.filePath(QStringLiteral("LOG.REC"))));
}

TEST(ChannelLogFile, NeverWritesOutsideTheWorkingFolder)
{
    QTemporaryDir dir;
    QTemporaryDir outside;
    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("work")));
    const QString work = dir.filePath(QStringLiteral("work"));
    // The log folder itself is a link that leads out of the working folder.
    ASSERT_TRUE(QFile::link(outside.path(), QDir(work).filePath(QStringLiteral("LOG.REC"))));
    EXPECT_FALSE(AppendChannelLog(PathResolver(work), 3, QDateTime(QDate(2024, 12, 13), QTime(8, 0)),
                                  QStringLiteral("x")));
    // A false result is not enough: not even the channel's folder may have been made behind the
    // link.
    EXPECT_TRUE(QDir(outside.path()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries).isEmpty());
}

TEST(ChannelLogFile, IsMadePrivateToTheServersUser)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // Gives -1 when the name is missing, which matches none of the modes expected below, so a file
    // that was never made fails the test.
    const auto mode = [&](const QString& name) {
        struct ::stat sb;
        return ::stat(QFile::encodeName(dir.filePath(name)).constData(), &sb) == 0 ? int(sb.st_mode & 07777) : -1;
    };
    // Under the usual mask, files and folders would be open to every reader.
    const mode_t mask = ::umask(022);
    const QDateTime day(QDate(2024, 12, 13), QTime(8, 0));
    EXPECT_TRUE(AppendChannelLog(PathResolver(dir.path()), 5, day, QStringLiteral("x")));
    // A folder that is there (an earlier server's) keeps its mode; a new one
    // below it is private.
    ASSERT_TRUE(QFile::setPermissions(dir.filePath(QStringLiteral("LOG.REC")), QFileDevice::Permissions(0x7755)));
    EXPECT_TRUE(AppendChannelLog(PathResolver(dir.path()), 7, day, QStringLiteral("y")));
    ::umask(mask);

    // With mask 022, plain creation would give 0644 and 0755; the tighter modes must therefore
    // come from the log itself.
    EXPECT_EQ(mode(QStringLiteral("LOG.REC/05/241213.log")), 0600);
    EXPECT_EQ(mode(QStringLiteral("LOG.REC/05")), 0700);
    EXPECT_EQ(mode(QStringLiteral("LOG.REC/07")), 0700);
    EXPECT_EQ(mode(QStringLiteral("LOG.REC/07/241213.log")), 0600);
    // Qt's 0x7755 holds owner, user, group and other in turn, which on the disk is 0755. The
    // second append left it alone.
    EXPECT_EQ(mode(QStringLiteral("LOG.REC")), 0755);
}

// ---- a traced channel ----

class TracedLog : public test::CoreFixture {
protected:
    void SetUp() override
    {
        CoreFixture::SetUp();
        // Must come after the fixture's SetUp, which makes the core and the store. Without this
        // call the log writes no files, as the last test shows.
        log.follow(core.get(), &store->resolver());
    }
    // The file name holds the day of the fixture's fixed clock, so it is the same on whatever day
    // the test runs.
    QString TraceFile(int ch)
    {
        return DecodeGbk(FileBytes(QStringLiteral("LOG.REC/%1/240305.log").arg(ch, 2, 10, QLatin1Char('0'))));
    }
};

TEST_F(TracedLog, KeepsAndFilesTheTrafficMaskedEvenWhenAPasswordIsCutBetweenArrivals)
{
    // Only channel 2 is traced. Channel 3 gets the same request and serves as the comparison.
    core->channel(2).traceOn = true;
    ConnectAs(QStringLiteral("USER"), 2);
    Connect(3);
    const QString request = test::Request(QStringLiteral("读取时间"), {{QStringLiteral("密码"), QStringLiteral("top-secret")}});
    // The cut falls inside the password: the first arrival ends in "top-" and the second begins
    // with "secret". Neither holds the whole element, so masking each arrival by itself would let
    // both halves through.
    const qsizetype cut = request.indexOf(QStringLiteral("secret"));
    Arrive(request.left(cut), 2);
    Arrive(request.mid(cut), 2);
    Arrive(request, 3);

    const QString in = log.inboundTrace(2);
    EXPECT_TRUE(in.contains(QStringLiteral("<密码>***</密码>"))) << in.toStdString();
    EXPECT_FALSE(in.contains(QStringLiteral("secret")));
    EXPECT_TRUE(log.outboundTrace(2).startsWith(QStringLiteral("<CmdID:001>")));
    EXPECT_GT(log.traceRevision(2), 0u);

    const QString file = TraceFile(2);
    EXPECT_TRUE(file.contains(QStringLiteral("09:05:03.00 接收到的信息：<命令>读取时间</命令>"))) << file.toStdString();
    EXPECT_TRUE(file.contains(QStringLiteral("发送出去的信息：<CmdID:001>")));
    EXPECT_TRUE(file.contains(QStringLiteral(" 开始执行命令\r\n")));
    // The halves are looked for one by one, since a search for the whole password would miss a
    // half that got through.
    for (const QString& secret : {QStringLiteral("top-"), QStringLiteral("secret")})
        EXPECT_FALSE(file.contains(secret) || in.contains(secret)) << secret.toStdString();
    // Every status line of the channel is in the file, in order.
    qsizetype at = 0;
    // Makes sure that the loop below has lines to check.
    ASSERT_GE(log.channelLines(2).size(), 3);
    for (const QString& line : log.channelLines(2)) {
        // Each search starts where the last line was found, which is what proves the order. The
        // assertion must follow at once, because a -1 would be taken as a start counted from the
        // end of the text.
        at = file.indexOf(line + QStringLiteral("\r\n"), at);
        ASSERT_GE(at, 0) << line.toStdString();
    }
    // An untraced channel keeps no trace and writes no file.
    EXPECT_TRUE(log.inboundTrace(3).isEmpty());
    EXPECT_FALSE(QFile::exists(FilePath(QStringLiteral("LOG.REC/03"))));
}

// Every physical line of a log begins with the server's own stamp (the
// fixture's clock reads 09:05:03): a forged stamp never starts a line.
void ExpectOneEventPerLine(const QString& what, const QStringList& lines)
{
    // Ends in \z and not in $, since $ would also match before a final line feed and let through
    // just what is being looked for. Between the stamp and the end no control character may stand.
    static const QRegularExpression ownLine(QStringLiteral("^09:05:03\\.00 [^\\x00-\\x1F\\x7F]*\\z"));
    for (const QString& line : lines)
        EXPECT_TRUE(ownLine.match(line).hasMatch()) << what.toStdString() << ": " << line.toStdString();
}

TEST_F(TracedLog, TextAPeerSendsWithLineBreaksGivesOneLinePerEvent)
{
    // A line as another server would print it: a shutdown or an admitted
    // ADMIN that never happened.
    const QString forged = QStringLiteral("23:59:59.99 通道3ADMIN登录成功！");
    // One place in a request where a peer can put text of its own choice, and where that text is
    // expected to show up again.
    struct Case {
        const char* name;
        std::function<QString(const QString& text)> request;  // the forged text in its field
        bool statusShows;  // a status line holds the field
        bool traceShows;   // the trace file's traffic holds it
    };
    const QString db = QStringLiteral("客房.RVL");
    // The record value comes last for a reason: it is stored, and each later read sends it out
    // again. Placed before the login name, it would put the forged text into a trace that is
    // expected to be without it.
    const QList<Case> cases = {
        {"command word", [&](const QString& t) { return test::Request(QStringLiteral("读取时间") + t); }, true, true},
        {"serial", [&](const QString& t) { return test::Request(QStringLiteral("读取时间"), {}, QStringLiteral("CmdID:001") + t); },
         true, true},
        {"login name",
         [&](const QString& t) {
             // The name tried at a login is expected in neither place, so here the forged text
             // must be missing altogether.
             return test::Request(QStringLiteral("登录"), {{QStringLiteral("用户名"), QStringLiteral("USER") + t},
                                               {QStringLiteral("密码"), QStringLiteral("00")}});
         },
         false, false},
        {"database name", [&](const QString& t) { return test::Request(QStringLiteral("数据准备"), {{QStringLiteral("库文件名"), db + t}}); },
         true, true},
        {"file name",
         [&](const QString& t) {
             return test::Request(QStringLiteral("文件换名"), {{QStringLiteral("源文件名"), QStringLiteral("a.jpg") + t},
                                                 {QStringLiteral("目标文件名"), QStringLiteral("b.jpg")}});
         },
         true, true},
        {"key",
         [&](const QString& t) {
             return test::Request(QStringLiteral("读取记录"), {{QStringLiteral("库文件名"), db},
                                                 {QStringLiteral("项目名"), QStringLiteral("客房")},
                                                 {QStringLiteral("记录"), QStringLiteral("101") + t}});
         },
         false, true},
        {"record value",
         [&](const QString& t) {
             return test::Request(QStringLiteral("修改记录"), {{QStringLiteral("库文件名"), db},
                                                 {QStringLiteral("项目名"), QStringLiteral("客房")},
                                                 {QStringLiteral("记录"), QStringLiteral("101")},
                                                 {QStringLiteral("记录值"), QStringLiteral("<房号>101</房号>") + t}});
         },
         false, true},
    };
    // A lone return and a lone line feed are tried as well as the pair, because a viewer may start
    // a new line at either one.
    const struct {
        QString text;
        QString shown;
    } breaks[] = {{QStringLiteral("\r"), QStringLiteral("\\r")},
                  {QStringLiteral("\n"), QStringLiteral("\\n")},
                  {QStringLiteral("\r\n"), QStringLiteral("\\r\\n")}};

    // Holds the record 101 that the key and value cases name and that is read back after every
    // request.
    WriteFile(db, QStringLiteral("<库说明>\r\n</库说明>\r\n<客房>\r\n<101><房号>101</房号></101>\r\n</客房>\r\n"));
    // Switched on before the login, so the file already has lines when its size is first taken.
    core->channel(0).traceOn = true;
    ConnectAs(QStringLiteral("USER"));
    for (const Case& c : cases) {
        for (const auto& b : breaks) {
            SCOPED_TRACE(std::string(c.name) + " " + b.shown.toStdString());
            // The running counts before and after tell how many lines at the end of each list
            // belong to this round.
            const quint64 channelBefore = log.channelLinesAdded(0);
            const quint64 systemBefore = log.systemLinesAdded();
            const qsizetype fileBefore = TraceFile(0).size();
            Arrive(c.request(b.text + forged));
            // Read again after a write: the stored value goes out in a reply.
            Arrive(test::Request(QStringLiteral("读取记录"), {{QStringLiteral("库文件名"), db},
                                                          {QStringLiteral("项目名"), QStringLiteral("客房")},
                                                          {QStringLiteral("记录"), QStringLiteral("101")}}));

            // A request can leave lines in the channel's list and in the system's, so both are
            // checked together.
            const QStringList status = log.channelLines(0).last(qsizetype(log.channelLinesAdded(0) - channelBefore)) +
                                       log.systemLines().last(qsizetype(log.systemLinesAdded() - systemBefore));
            ExpectOneEventPerLine(QStringLiteral("status"), status);
            const QString file = TraceFile(0);
            // The last line break is cut off before the split; otherwise an empty last piece would
            // fail the pattern. Splitting at the pair alone leaves a stray return or line feed
            // inside its piece, where the pattern catches it.
            ASSERT_TRUE(file.endsWith(QStringLiteral("\r\n")));
            ExpectOneEventPerLine(QStringLiteral("trace file"), file.chopped(2).split(QStringLiteral("\r\n")));

            // What a reader should find: the break as visible characters, a backslash and a
            // letter, with the forged stamp right behind it in the same line.
            const QString shown = b.shown + forged;
            // The file only grows during the test, so what lies past the old size is new. Both the
            // size and this position count decoded characters, not bytes.
            const QString added = file.mid(fileBefore);
            const QString statusText = status.join(QLatin1Char('\n'));
            // Compared with the expected value both ways: text that is missing where it should
            // show fails as much as text that shows where it should not.
            EXPECT_EQ(statusText.contains(shown), c.statusShows) << statusText.toStdString();
            EXPECT_EQ(added.contains(shown), c.traceShows) << added.toStdString();
            // The check above would also pass if the text stood there with its break unescaped, so
            // here the forged part is looked for by itself.
            if (!c.statusShows)
                EXPECT_FALSE(statusText.contains(forged));
            if (!c.traceShows)
                EXPECT_FALSE(added.contains(forged));
        }
    }
}

TEST_F(TracedLog, ALogOfItsOwnMasksItsTracesButWritesNoFile)
{
    // This log is not told to follow a core or a resolver, so it knows no folder to write to. It
    // keeps the trace all the same, and the masking does not depend on the missing link.
    ServerLog alone;
    alone.logChannel(4, QStringLiteral("x"));
    alone.traceInbound(4, QStringLiteral("<密码>abc</密码>"));
    EXPECT_EQ(alone.inboundTrace(4), QStringLiteral("<密码>***</密码>"));
    EXPECT_FALSE(QFile::exists(FilePath(QStringLiteral("LOG.REC"))));
}

}  // namespace
}  // namespace tavo
