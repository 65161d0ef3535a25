// scripts/make-demo.sh (and the tavo_make_demo it runs) into a temporary
// folder, then the operator USER logs in there over the protocol.
#include "server/core/LoginCommand.h"
#include "server/net/ServerRuntime.h"
#include "shared/auth/LoginHash.h"
#include "shared/text/TaggedText.h"
#include "shared/text/TimeStamp.h"
#include "shared/text/WireCodec.h"

#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QProcess>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTimer>
#include <gtest/gtest.h>
#include <sys/stat.h>

namespace tavo {
namespace {

// Gives an empty array both for a file that cannot be opened and for an empty one, so a comparison
// against it needs known, non-empty content on the other side.
QByteArray ReadBytes(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The mask drops the file type and keeps the permission, set-id and sticky bits, so a plain
// private file gives exactly 0600. A failed stat gives -1, which no real mode equals.
int FileMode(const QString& path)
{
    struct ::stat sb;
    return ::stat(QFile::encodeName(path).constData(), &sb) == 0 ? int(sb.st_mode & 07777) : -1;
}

// True only when the script ended by itself within 60 seconds with exit code 0. The output is
// filled in either case, so that a failed assertion can print it.
bool RunMakeDemo(const QString& home, QString* output)
{
    QProcess script;
    script.setProcessChannelMode(QProcess::MergedChannels);
    script.start(QStringLiteral("bash"), {QStringLiteral(TAVO_SOURCE_DIR "/scripts/make-demo.sh"), home,
                                          QStringLiteral(TAVO_BINARY_DIR)});
    const bool finished = script.waitForFinished(60000);
    *output = QString::fromLocal8Bit(script.readAll());
    // The exit status is tested before the code, because the code means nothing after a crash.
    return finished && script.exitStatus() == QProcess::NormalExit && script.exitCode() == 0;
}

// The reply body of one request on a fresh connection after a login.
QString LoginAndAsk(quint16 port, const QString& user, const QString& password, const QString& request, QString* login)
{
    // Both requests go over this one socket, so the second is asked on the connection that has
    // just logged in.
    QTcpSocket socket;
    QByteArray received;
    QObject::connect(&socket, &QIODevice::readyRead, [&] { received += socket.readAll(); });
    socket.connectToHost(QStringLiteral("127.0.0.1"), port);
    // Sends the text with a serial number and waits for the closing mark of that serial. Both
    // requests can use 001, since the second is sent only after the first wait has ended. After 5
    // seconds it returns whatever has arrived, and the caller's comparison then fails.
    auto ask = [&](const QString& text) {
        received.clear();
        socket.write(EncodeWireText(text + QStringLiteral("<命令流水号>CmdID:001</命令流水号>\r\n")));
        QElapsedTimer clock;
        clock.start();
        const QByteArray end = EncodeWireText(u"</CmdID:001>");
        // Short nested event loops let the sockets of this thread work while it waits; a plain
        // sleep would stop the delivery of readyRead.
        while (!received.endsWith(end) && clock.elapsed() < 5000) {
            QEventLoop loop;
            QTimer::singleShot(5, &loop, &QEventLoop::quit);
            loop.exec();
        }
        return DecodeGbk(received);
    };
    // The digest takes in the current date, so it is computed at run time and cannot be a constant
    // in the test.
    const QString digest = *LoginDigest(kDefaultProductId, user, password, TimeStampNow().date());
    *login = ask(QStringLiteral("<命令>登录</命令>\r\n<用户名>") + user + QStringLiteral("</用户名>\r\n<密码>") + digest +
                 QStringLiteral("</密码>\r\n<MAC地址>12345678</MAC地址>\r\n"));
    return ask(request);
}

TEST(DemoFolder, HoldsAPrivateUserDatabaseWhereUserLogsInWithoutPassword)
{
    QTemporaryDir home;
    ASSERT_TRUE(home.isValid());
    QString output;
    ASSERT_TRUE(RunMakeDemo(home.path(), &output)) << output.toStdString();

    const QString userDb = home.filePath(QStringLiteral("server/USER.RVL"));
    EXPECT_EQ(FileMode(userDb), 0600);
    EXPECT_EQ(ReadBytes(home.filePath(QStringLiteral("client/Hotel.Cfg"))),
              EncodeWireText(u"<IP地址>127.0.0.1</IP地址>\r\n<端口地址>6801</端口地址>\r\n"
                             u"<邮件发送><发件人>front@hotel.test</发件人></邮件发送>\r\n"));

    // A second run keeps what is there.
    const QByteArray first = ReadBytes(userDb);
    ASSERT_TRUE(RunMakeDemo(home.path(), &output)) << output.toStdString();
    EXPECT_EQ(ReadBytes(userDb), first);

    ServerRuntime runtime(home.filePath(QStringLiteral("server")));
    runtime.start();
    // Set after start() and before startListening(), so that the listener takes a free port and
    // does not depend on a fixed one.
    runtime.config().localport = QStringLiteral("0");
    ASSERT_TRUE(runtime.startListening()) << runtime.errorString().toStdString();
    QString login;
    const QString record = LoginAndAsk(runtime.serverPort(), QStringLiteral("USER"), QString(),
                                       QStringLiteral("<命令>读取记录</命令>\r\n<库文件名>USER.RVL</库文件名>\r\n<项目名>") +
                                           kOperatorItem + QStringLiteral("</项目名>\r\n<记录>USER</记录>\r\n"),
                                       &login);
    EXPECT_EQ(login, QStringLiteral("<CmdID:001><SUCCESS>\r\n登录成功！\r\n</SUCCESS>\r\n</CmdID:001>"));

    // Every caption of the account editor's list, one per line, in its order.
    const QString rights = GetTagValue(record, QStringLiteral("岗位码"));
    const QStringList lines = rights.split(QStringLiteral("\r\n"));
    ASSERT_EQ(lines.size(), 56) << rights.toStdString();  // 55 captions and the empty text after the last CR LF
    EXPECT_EQ(lines.first(), QStringLiteral("密码设定"));
    EXPECT_EQ(lines.at(1), QStringLiteral("前台接待"));
    EXPECT_EQ(lines.at(20), QStringLiteral(" 用户管理"));
    EXPECT_EQ(lines.at(54), QStringLiteral(" 打印格式"));
    // One caption stands in the list twice, so it must not be treated as a set or looked up by
    // caption alone.
    EXPECT_EQ(lines.count(QStringLiteral(" 住客查询")), 2);
    EXPECT_EQ(GetTagValue(record, QStringLiteral("姓名")), QStringLiteral("user"));
    // The stored password is empty, which matches the login above with an empty password.
    EXPECT_TRUE(GetTagValue(record, QStringLiteral("密码")).isEmpty());
}

TEST(DemoFolder, HoldsTheCallAccountingParameterTable)
{
    QTemporaryDir home;
    ASSERT_TRUE(home.isValid());
    QString output;
    ASSERT_TRUE(RunMakeDemo(home.path(), &output)) << output.toStdString();

    // Item 系统参数 with its 91 numbered rows, in GBK as the server reads it.
    const QString text = DecodeGbk(ReadBytes(home.filePath(QStringLiteral("server/Bill/FEE.RVL"))));
    // Two nested lookups: first the item, then a numbered row inside it, so a row tag elsewhere in
    // the file is not found by mistake.
    const QString table = GetTagValue(text, QStringLiteral("系统参数"));
    EXPECT_TRUE(GetTagValue(table, QStringLiteral("01")).contains(QStringLiteral("<序号>01</序号>")));
    // Row 91 filled and row 92 empty together pin the end of the table.
    EXPECT_FALSE(GetTagValue(table, QStringLiteral("91")).isEmpty());
    EXPECT_TRUE(GetTagValue(table, QStringLiteral("92")).isEmpty());
}

}  // namespace
}  // namespace tavo
