#include "tests/client/core/ClientTestSupport.h"

#include "client/core/AppPaths.h"
#include "client/core/ClientConfig.h"
#include "shared/auth/LoginHash.h"

#include <QTemporaryDir>

using namespace hostra;
using namespace hostra::test;

namespace {

struct ConfigCase {
    const char16_t* text;
    const char* address;
    int port;
    bool debug;
};

}  // namespace

TEST(ClientConfig, KeysFollowTheirRules)
{
    const ConfigCase cases[] = {
        {u"", "127.0.0.1", 6801, false},
        {u"<IP地址>10.0.0.5</IP地址>", "10.0.0.5", 6801, false},
        {u"<IP地址>10.0.0</IP地址>", "127.0.0.1", 6801, false},    // 7 characters: ignored
        {u"<IP地址>hostname</IP地址>", "hostname", 6801, false},
        {u"<端口地址>7001.6</端口地址>", "127.0.0.1", 7002, false},
        {u"<端口地址>40000</端口地址>", "127.0.0.1", 40000, false},
        {u"<端口地址>65535</端口地址>", "127.0.0.1", 65535, false},
        {u"<端口地址>70000</端口地址>", "127.0.0.1", 6801, false},
        {u"<端口地址>80</端口地址>", "127.0.0.1", 6801, false},    // too short
        {u"<端口地址>000</端口地址>", "127.0.0.1", 6801, false},
        {u"<端口地址>-7001</端口地址>", "127.0.0.1", 6801, false},
        {u"<端口地址>abc</端口地址>", "127.0.0.1", 6801, false},
        {u"<调试方式>1</调试方式>", "127.0.0.1", 6801, true},
        {u"<调试方式>0</调试方式>", "127.0.0.1", 6801, false},
        {u"<调试方式>x</调试方式>", "127.0.0.1", 6801, false},
    };
    for (const ConfigCase& c : cases) {
        SCOPED_TRACE(QString::fromUtf16(c.text).toStdString());
        const ClientConfig config = ClientConfig::Parse(QString::fromUtf16(c.text));
        EXPECT_EQ(config.address, QString::fromLatin1(c.address));
        EXPECT_EQ(config.port, c.port);
        EXPECT_EQ(config.debug, c.debug);
        EXPECT_EQ(config.productId, tavo::kDefaultProductId.toString());
    }
}

TEST(ClientConfig, FileIsJoinedGbkAndAMissingFileLeavesDefaults)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("Hotel.Cfg"));
    // An element cut over two lines still counts once the lines are joined.
    WriteGbkFile(path, QStringLiteral("<IP地址>192.168.\r\n1.20</IP地址>\r\n<端口地址>7100</端口地址>\r\n"
                                      "<调试方式>1</调试方式>\r\n<特许标识>HOTEL</特许标识>\r\n"));
    const ClientConfig config = ClientConfig::Read(path);
    EXPECT_EQ(config.address, QStringLiteral("192.168.1.20"));
    EXPECT_EQ(config.port, 7100);
    EXPECT_TRUE(config.debug);
    EXPECT_EQ(config.productId, QStringLiteral("HOTEL"));

    const ClientConfig missing = ClientConfig::Read(dir.filePath(QStringLiteral("none.cfg")));
    EXPECT_EQ(missing.address, QStringLiteral("127.0.0.1"));
    EXPECT_EQ(missing.port, 6801);
    EXPECT_FALSE(missing.debug);
    EXPECT_EQ(missing.productId, tavo::kDefaultProductId.toString());
}

TEST(ClientConfig, CommandLinePathIsTakenUnchanged)
{
    QTemporaryDir root;
    AppPaths::setRootForTests(root.path());
    EXPECT_EQ(AppPaths::configPath(QStringLiteral(" /x y/Hotel.Cfg ")), QStringLiteral(" /x y/Hotel.Cfg "));
    EXPECT_EQ(AppPaths::configPath(), root.path() + QStringLiteral("/config/Hotel.Cfg"));
    AppPaths::setRootForTests(QString());
}

TEST(AppPaths, LocalFileForStaysInTheWorkFolder)
{
    QTemporaryDir root;
    AppPaths::setRootForTests(root.path());
    const QString work = AppPaths::workDir() + QStringLiteral("/");
    EXPECT_EQ(AppPaths::localFileFor(QStringLiteral("..\\..\\x.jpg")), work + QStringLiteral("x.jpg"));
    EXPECT_EQ(AppPaths::localFileFor(QStringLiteral("/etc/passwd")), work + QStringLiteral("passwd"));
    EXPECT_EQ(AppPaths::localFileFor(QStringLiteral("photos\\2031/房间.jpg")), work + QStringLiteral("房间.jpg"));
    EXPECT_EQ(AppPaths::localFileFor(QStringLiteral("a.txt")), work + QStringLiteral("a.txt"));
    EXPECT_EQ(AppPaths::localFileFor(QStringLiteral("x\\..")), QString());
    EXPECT_EQ(AppPaths::localFileFor(QStringLiteral("dir/")), QString());
    EXPECT_EQ(AppPaths::localFileFor(QString()), QString());
    AppPaths::setRootForTests(QString());
}
