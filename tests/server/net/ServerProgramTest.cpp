// TAVOsvr itself, headless: with its standard output on a terminal, stopped
// by a signal right after a request, it ends normally and the request's
// status lines, still in its output buffer, reach the terminal; what a peer
// sends never makes a line of its output; and raw requests of a logged-in
// operator never make it store or serve a reply's frame mark as data.
#include "shared/auth/LoginHash.h"
#include "shared/text/TaggedText.h"
#include "shared/text/TimeStamp.h"
#include "shared/text/WireCodec.h"
#include "tests/server/net/FrameMarkRequests.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include "tests/support/TestWait.h"

#include <csignal>
#include <fcntl.h>
#include <pty.h>
#include <unistd.h>

namespace tavo {
namespace {

// The program, set to run headless in the folder on a port of the system's choosing.
void PrepareHeadless(QProcess& server, const QTemporaryDir& dir)
{
    QFile cfg(QDir(dir.path()).filePath(QStringLiteral("TAVO.CFG")));
    ASSERT_TRUE(cfg.open(QIODevice::WriteOnly));
    cfg.write(EncodeWireText(u"<端口>0</端口>\r\n"));
    server.setWorkingDirectory(dir.path());
    server.setStandardInputFile(QProcess::nullDevice());
    server.setStandardErrorFile(QDir(dir.path()).filePath(QStringLiteral("stderr.txt")));
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    server.setProcessEnvironment(env);
}

// It prints where it listens once start-up completes (two seconds).
const QRegularExpression kListening(QStringLiteral("TAVOsvr .* :(\\d+)\r?\n"));

// Waits for that line, gathering the output into `shown`; the port it names.
bool WaitListening(QProcess& server, QByteArray& shown, quint16& port)
{
    QRegularExpressionMatch match;
    const bool listening = WaitFor(
        [&] {
            shown += server.readAllStandardOutput();
            match = kListening.match(QString::fromLocal8Bit(shown));
            return match.hasMatch();
        },
        30000);
    if (listening)
        port = quint16(match.captured(1).toUInt());
    return listening;
}

TEST(ServerProgram, StoppedBySignalItEndsNormallyAndItsLastLinesReachTheTerminal)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    int master = -1;
    int terminal = -1;
    ASSERT_EQ(::openpty(&master, &terminal, nullptr, nullptr, nullptr), 0);
    ::fcntl(master, F_SETFL, ::fcntl(master, F_GETFL) | O_NONBLOCK);
    ::fcntl(master, F_SETFD, FD_CLOEXEC);

    QProcess server;
    PrepareHeadless(server, dir);
    server.setChildProcessModifier([terminal] { ::dup2(terminal, STDOUT_FILENO); });
    server.start(QStringLiteral(TAVO_SERVER_PROGRAM), {});
    ASSERT_TRUE(server.waitForStarted());
    ::close(terminal);

    QByteArray shown;
    const auto drain = [&] {
        char buf[4096];
        ssize_t n;
        while ((n = ::read(master, buf, sizeof buf)) > 0)
            shown.append(buf, n);
    };
    QRegularExpressionMatch match;
    ASSERT_TRUE(WaitFor(
        [&] {
            drain();
            match = kListening.match(QString::fromLocal8Bit(shown));
            return match.hasMatch();
        },
        30000))
        << shown.constData();

    QTcpSocket client;
    QByteArray reply;
    QObject::connect(&client, &QIODevice::readyRead, [&] { reply += client.readAll(); });
    client.connectToHost(QStringLiteral("127.0.0.1"), quint16(match.captured(1).toUInt()));
    client.write(EncodeWireText(u"<命令>读取时间</命令>\r\n<命令流水号>CmdID:001</命令流水号>\r\n"));
    ASSERT_TRUE(WaitFor([&] { return reply.endsWith("</CmdID:001>"); }));

    ::kill(pid_t(server.processId()), SIGTERM);
    ASSERT_TRUE(server.waitForFinished(30000));
    EXPECT_EQ(server.exitStatus(), QProcess::NormalExit);
    drain();
    ::close(master);
    EXPECT_TRUE(QString::fromLocal8Bit(shown).contains(QStringLiteral("通道0读取时间命令完成"))) << shown.constData();
}

TEST(ServerProgram, LineBreaksAPeerSendsNeverStartALineOfItsOutput)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    QProcess server;
    PrepareHeadless(server, dir);
    server.start(QStringLiteral(TAVO_SERVER_PROGRAM), {});
    ASSERT_TRUE(server.waitForStarted());
    QByteArray shown;
    quint16 port = 0;
    ASSERT_TRUE(WaitListening(server, shown, port)) << shown.constData();

    // Lines as the server itself would print them: a stop of the service and
    // an admitted ADMIN, in the command word and the serial, before login.
    const QString admin = QStringLiteral("23:59:59.99 通道3ADMIN登录成功！");
    const QString stop = QStringLiteral("23:59:59.99 服务暂停，端口关闭于：");
    const QString serial = QStringLiteral("CmdID:001\n") + stop;
    QTcpSocket client;
    QByteArray reply;
    QObject::connect(&client, &QIODevice::readyRead, [&] { reply += client.readAll(); });
    client.connectToHost(QStringLiteral("127.0.0.1"), port);
    client.write(EncodeWireText(QStringLiteral("<命令>读取时间\r\n") + admin + QStringLiteral("\r</命令>\r\n<命令流水号>") +
                                serial + QStringLiteral("</命令流水号>\r\n")));
    ASSERT_TRUE(WaitFor([&] { return reply.endsWith(EncodeWireText(QStringLiteral("</") + serial + QLatin1Char('>'))); }));

    ::kill(pid_t(server.processId()), SIGTERM);
    ASSERT_TRUE(server.waitForFinished(30000));
    EXPECT_EQ(server.exitStatus(), QProcess::NormalExit);
    shown += server.readAllStandardOutput();
    const QString output = QString::fromLocal8Bit(shown);

    // Each line is the server's: its own stamp, no control character; the
    // peer's text stands only behind an escaped line break.
    const QRegularExpression ownLine(QStringLiteral("^\\d\\d:\\d\\d:\\d\\d\\.\\d\\d [^\\x00-\\x1F\\x7F]*\\z"));
    QStringList lines = output.split(QLatin1Char('\n'));
    ASSERT_TRUE(lines.last().isEmpty()) << shown.constData();
    lines.removeLast();
    for (const QString& line : lines) {
        if (!line.startsWith(QStringLiteral("TAVOsvr ")))
            EXPECT_TRUE(ownLine.match(line).hasMatch()) << line.toStdString();
    }
    EXPECT_TRUE(output.contains(QStringLiteral("通道0开始执行命令:CmdID:001\\n") + stop + QLatin1Char('\n')))
        << shown.constData();
    EXPECT_TRUE(output.contains(QStringLiteral("登录前通道0读取时间\\r\\n") + admin + QStringLiteral("\\r命令完成\n")))
        << shown.constData();
    EXPECT_TRUE(output.contains(QStringLiteral(" 通道0读取时间\\r\\n") + admin + QStringLiteral("\\r命令完成\n")));
}

// The program as an operator holding only 前台接待 drives it with raw
// requests: whole-file writes of a text holding a reply's frame mark and
// reads of a file placed with one are refused with each command's error,
// whatever the file's name, and no file changes.
TEST(ServerProgram, NoWholeFileWriteOrReadServesAReplysFrameMark)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const auto write = [&](const QString& name, const QByteArray& bytes) {
        QFile f(QDir(dir.path()).filePath(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    };
    write(QStringLiteral("USER.RVL"),
          EncodeWireText(QStringLiteral("<库说明>\r\n</库说明>\r\n<操作员定义>\r\n<DESK>\r\n<姓名>前台</姓名>\r\n"
                                        "<密码>pw</密码>\r\n<岗位码>前台接待\r\n</岗位码>\r\n</DESK>\r\n</操作员定义>\r\n")));
    write(marks::kPlaced, marks::PlacedFile());
    write(marks::kMonth, marks::MonthFile());
    QProcess server;
    PrepareHeadless(server, dir);
    server.start(QStringLiteral(TAVO_SERVER_PROGRAM), {});
    ASSERT_TRUE(server.waitForStarted());
    QByteArray shown;
    quint16 port = 0;
    ASSERT_TRUE(WaitListening(server, shown, port)) << shown.constData();

    QTcpSocket client;
    QByteArray received;
    QObject::connect(&client, &QIODevice::readyRead, [&] { received += client.readAll(); });
    client.connectToHost(QStringLiteral("127.0.0.1"), port);
    // The reply's body, between this request's own marks.
    const auto ask = [&](const QString& word, const marks::Args& args) {
        QString text = QStringLiteral("<命令>") + word + QStringLiteral("</命令>\r\n");
        for (const auto& [tag, value] : args)
            text += OpenTag(tag) + value + CloseTag(tag) + QStringLiteral("\r\n");
        text += QStringLiteral("<命令流水号>CmdID:001</命令流水号>\r\n");
        received.clear();
        client.write(EncodeWireText(text));
        if (!WaitFor([&] { return received.endsWith("</CmdID:001>"); }, 30000)) {
            ADD_FAILURE() << "no reply to " << word.toStdString();
            return QString();
        }
        EXPECT_TRUE(received.startsWith("<CmdID:001>"));
        const QString reply = DecodeGbk(received);
        return reply.mid(11, reply.size() - 23);
    };
    const QString digest = *LoginDigest(kDefaultProductId, u"DESK", u"pw", TimeStampNow().date());
    ASSERT_TRUE(ask(QStringLiteral("登录"), {{QStringLiteral("用户名"), QStringLiteral("DESK")},
                                            {QStringLiteral("密码"), digest},
                                            {QStringLiteral("MAC地址"), QStringLiteral("12345678")}})
                    .startsWith(QStringLiteral("<SUCCESS>")));

    // What the program writes of its own (its error output) aside.
    const auto files = [&] {
        QMap<QString, QByteArray> all = marks::FolderFiles(dir.path());
        all.remove(QStringLiteral("stderr.txt"));
        return all;
    };
    const QMap<QString, QByteArray> before = files();
    for (const marks::Request& r : marks::Requests()) {
        EXPECT_EQ(ask(r.word, r.args), r.reply) << r.what;
        EXPECT_EQ(files(), before) << r.what;
    }

    ::kill(pid_t(server.processId()), SIGTERM);
    ASSERT_TRUE(server.waitForFinished(30000));
    EXPECT_EQ(server.exitStatus(), QProcess::NormalExit);
}

}  // namespace
}  // namespace tavo
