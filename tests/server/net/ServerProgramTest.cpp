// TAVOsvr itself, headless, with its standard output on a terminal: stopped by
// a signal right after a request, it ends normally and the request's status
// lines, still in its output buffer, reach the terminal.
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

TEST(ServerProgram, StoppedBySignalItEndsNormallyAndItsLastLinesReachTheTerminal)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    {
        QFile cfg(QDir(dir.path()).filePath(QStringLiteral("TAVO.CFG")));
        ASSERT_TRUE(cfg.open(QIODevice::WriteOnly));
        cfg.write(EncodeWireText(u"<端口>0</端口>\r\n"));
    }
    int master = -1;
    int terminal = -1;
    ASSERT_EQ(::openpty(&master, &terminal, nullptr, nullptr, nullptr), 0);
    ::fcntl(master, F_SETFL, ::fcntl(master, F_GETFL) | O_NONBLOCK);
    ::fcntl(master, F_SETFD, FD_CLOEXEC);

    QProcess server;
    server.setWorkingDirectory(dir.path());
    server.setStandardInputFile(QProcess::nullDevice());
    server.setStandardErrorFile(QDir(dir.path()).filePath(QStringLiteral("stderr.txt")));
    server.setChildProcessModifier([terminal] { ::dup2(terminal, STDOUT_FILENO); });
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    server.setProcessEnvironment(env);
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
    // It prints where it listens once start-up completes (two seconds).
    const QRegularExpression listening(QStringLiteral("TAVOsvr .* :(\\d+)\r\n"));
    QRegularExpressionMatch match;
    ASSERT_TRUE(WaitFor(
        [&] {
            drain();
            match = listening.match(QString::fromLocal8Bit(shown));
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

}  // namespace
}  // namespace tavo
