// The headless program: the runtime and its log without any widget, its
// start-up order, the system lines it prints and the stale files it removes.
#include "server/net/ConsoleServer.h"
#include "shared/text/WireCodec.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include "tests/support/TestWait.h"

namespace tavo {
namespace {

// Holds one temporary folder per test and records what a server started in it does: printed
// collects its log lines, ready and failed count its signals. Start's callbacks capture this, so a
// server must be gone before the fixture is; the tests keep it in a local pointer for that.
class Console : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(dir.isValid()); }
    // Creates missing parent folders first, so a name such as 宾客/.keep works in the empty folder.
    // A failed assertion leaves only this helper, and the test body runs on.
    void Write(const QString& name, const QByteArray& bytes)
    {
        const QString path = QDir(dir.path()).filePath(name);
        QDir().mkpath(QFileInfo(path).path());
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }
    // The signals are connected after the constructor has run, so one sent from inside it would
    // not be counted.
    std::unique_ptr<ConsoleServer> Start(int delayMs = 50)
    {
        auto server = std::make_unique<ConsoleServer>(dir.path(), QString(),
                                                       [this](const QString& line) { printed.append(line); }, delayMs);
        QObject::connect(server.get(), &ConsoleServer::ready, [this] { ++ready; });
        QObject::connect(server.get(), &ConsoleServer::failed, [this] { ++failed; });
        return server;
    }

    QTemporaryDir dir;
    QStringList printed;
    int ready = 0;
    int failed = 0;
};

TEST_F(Console, BuildsNoWidgetListensAfterStartUpAndPrintsTheSystemLines)
{
    // Port 0 lets the system pick a free port, so the real number has to be read from
    // serverPort().
    Write(QStringLiteral("TAVO.CFG"), EncodeWireText(u"<端口>0</端口>\r\n"));  // 自动运行 not set
    // Two writes cut short, one in a subfolder; and a hidden file of someone else.
    Write(QStringLiteral(".tavo-k2j9x.tmp"), "half a database");
    Write(QStringLiteral("宾客/.tavo-3f.bak"), "old");
    Write(QStringLiteral("宾客/.keep"), "mine");
    const int widgetsBefore = int(QApplication::allWidgets().size());

    auto server = Start();
    // Start-up holds the channels closed and removed the stale files at once.
    EXPECT_EQ(server->runtime().core().channelCount(), 0);
    EXPECT_FALSE(server->runtime().isListening());
    EXPECT_FALSE(QFile::exists(QDir(dir.path()).filePath(QStringLiteral(".tavo-k2j9x.tmp"))));
    EXPECT_FALSE(QFile::exists(QDir(dir.path()).filePath(QStringLiteral("宾客/.tavo-3f.bak"))));
    EXPECT_TRUE(QFile::exists(QDir(dir.path()).filePath(QStringLiteral("宾客/.keep"))));

    ASSERT_TRUE(WaitFor([&] { return ready == 1; }));
    EXPECT_EQ(failed, 0);
    EXPECT_EQ(server->runtime().core().channelCount(), 20);
    ASSERT_TRUE(server->runtime().isListening());
    EXPECT_EQ(int(QApplication::allWidgets().size()), widgetsBefore);
    EXPECT_EQ(widgetsBefore, 0);

    const QStringList texts = ServerLog::Texts(printed);
    // Stops on a short log, because the indexing below needs these entries to exist.
    ASSERT_GE(texts.size(), 3);
    // The two are the .tmp and the .bak written above; .keep is not counted.
    EXPECT_EQ(texts.at(0), QStringLiteral("清除残留临时文件2个"));
    EXPECT_EQ(texts.at(1), QStringLiteral("端口（0）启动服务："));
    // The second text showed the configured port 0; the last line shows the port really bound.
    EXPECT_EQ(printed.last(), QStringLiteral("TAVOsvr ") + server->runtime().workDir() + QStringLiteral(" :") +
                                  QString::number(server->runtime().serverPort()));
    EXPECT_EQ(ServerLog::Texts(server->runtime().log().systemLines()).first(), QStringLiteral("清除残留临时文件2个"));

    // It serves, and still without a widget.
    QTcpSocket client;
    QByteArray received;
    QObject::connect(&client, &QIODevice::readyRead, [&] { received += client.readAll(); });
    // Connecting is asynchronous: Qt buffers the write that follows until the connection stands.
    client.connectToHost(QStringLiteral("127.0.0.1"), server->runtime().serverPort());
    client.write(EncodeWireText(u"<命令>读取时间</命令>\r\n<命令流水号>CmdID:001</命令流水号>\r\n"));
    ASSERT_TRUE(WaitFor([&] { return received.endsWith("</CmdID:001>"); }));
    EXPECT_TRUE(ServerLog::Texts(printed).contains(QStringLiteral("通道0读取时间命令完成")));
    EXPECT_TRUE(QApplication::allWidgets().isEmpty());
}

TEST_F(Console, APortInUseEndsTheProgram)
{
    // Stays in scope to the end of the test, so its port is occupied during the whole start-up.
    QTcpServer taken;
    ASSERT_TRUE(taken.listen(QHostAddress::AnyIPv4, 0));
    Write(QStringLiteral("TAVO.CFG"), EncodeWireText(QStringLiteral("<端口>%1</端口>\r\n").arg(taken.serverPort())));
    auto server = Start();
    ASSERT_TRUE(WaitFor([&] { return failed == 1; }));
    EXPECT_EQ(ready, 0);
    EXPECT_EQ(ServerLog::Texts(printed).last(), QStringLiteral("端口（%1）无法启动服务").arg(taken.serverPort()));
}

}  // namespace
}  // namespace tavo
