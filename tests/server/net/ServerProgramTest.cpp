// TAVOsvr itself, headless: with its standard output on a terminal, stopped
// by a signal right after a request, it ends normally and the request's
// status lines, still in its output buffer, reach the terminal; and what a
// peer sends never makes a line of its output.
#include "shared/text/WireCodec.h"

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
    QRegularExpressionMatch match;
    ASSERT_TRUE(WaitFor(
        [&] {
            shown += server.readAllStandardOutput();
            match = kListening.match(QString::fromLocal8Bit(shown));
            return match.hasMatch();
        },
        30000))
        << shown.constData();

    // Lines as the server itself would print them: a stop of the service and
    // an admitted ADMIN, in the command word and the serial, before login.
    const QString admin = QStringLiteral("23:59:59.99 通道3ADMIN登录成功！");
    const QString stop = QStringLiteral("23:59:59.99 服务暂停，端口关闭于：");
    const QString serial = QStringLiteral("CmdID:001\n") + stop;
    QTcpSocket client;
    QByteArray reply;
    QObject::connect(&client, &QIODevice::readyRead, [&] { reply += client.readAll(); });
    client.connectToHost(QStringLiteral("127.0.0.1"), quint16(match.captured(1).toUInt()));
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

}  // namespace
}  // namespace tavo
