#include "tests/client/core/ClientTestSupport.h"

#include "client/core/AppPaths.h"
#include "client/core/ClientConfig.h"
#include "shared/auth/LoginHash.h"

#include <QTemporaryDir>

using namespace hostra;
using namespace hostra::test;

namespace {

// One text and the three fields expected from it. The product id has no column because none of the
// texts sets it, so the loop compares it with the default.
struct ConfigCase {
    const char16_t* text;
    const char* address;
    int port;
    bool debug;
};

}  // namespace

TEST(ClientConfig, KeysFollowTheirRules)
{
    // The rows sit on the edges of the rules. The address is judged by length, not by form:
    // "hostname" passes with 8 characters. The port is rounded, so 7001.6 becomes 7002, and 65535
    // is the highest value taken here. Length alone does not admit a port: "000" and "abc" also
    // fall back to 6801.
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
        // Names the row in a failure message; the EXPECTs below let the remaining rows run.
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
    // "192.168." and "1.20" come from two lines; a line break kept in the join would end up inside
    // the address.
    EXPECT_EQ(config.address, QStringLiteral("192.168.1.20"));
    EXPECT_EQ(config.port, 7100);
    EXPECT_TRUE(config.debug);
    EXPECT_EQ(config.productId, QStringLiteral("HOTEL"));

    // Nothing was written under this name in the fresh folder, so the result must equal that of an
    // empty text.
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
    // The blanks at both ends and inside must survive, and the root set above is not put in front
    // of a given path.
    EXPECT_EQ(AppPaths::configPath(QStringLiteral(" /x y/Hotel.Cfg ")), QStringLiteral(" /x y/Hotel.Cfg "));
    EXPECT_EQ(AppPaths::configPath(), root.path() + QStringLiteral("/config/Hotel.Cfg"));
    // The root outlives the test, but its folder does not. The checks above are EXPECTs, so a
    // failed one still gets here; an ASSERT would return first and leave later tests a deleted
    // folder.
    AppPaths::setRootForTests(QString());
}

TEST(AppPaths, LocalFileForStaysInTheWorkFolder)
{
    QTemporaryDir root;
    AppPaths::setRootForTests(root.path());
    const QString work = AppPaths::workDir() + QStringLiteral("/");
    // Both slash and backslash separate folders, and what follows the last separator is the whole
    // result, so leading ".." steps cannot lead out of the work folder.
    EXPECT_EQ(AppPaths::localFileFor(QStringLiteral("..\\..\\x.jpg")), work + QStringLiteral("x.jpg"));
    EXPECT_EQ(AppPaths::localFileFor(QStringLiteral("/etc/passwd")), work + QStringLiteral("passwd"));
    EXPECT_EQ(AppPaths::localFileFor(QStringLiteral("photos\\2031/房间.jpg")), work + QStringLiteral("房间.jpg"));
    EXPECT_EQ(AppPaths::localFileFor(QStringLiteral("a.txt")), work + QStringLiteral("a.txt"));
    // A last part of ".." or an empty one names no file and gives an empty string instead of the
    // folder itself.
    EXPECT_EQ(AppPaths::localFileFor(QStringLiteral("x\\..")), QString());
    EXPECT_EQ(AppPaths::localFileFor(QStringLiteral("dir/")), QString());
    EXPECT_EQ(AppPaths::localFileFor(QString()), QString());
    AppPaths::setRootForTests(QString());
}

TEST(ClientConfig, MailSettingsComeFromTheirElement)
{
    const ClientConfig none = ClientConfig::Parse(QStringLiteral("<IP地址>10.0.0.5</IP地址>"));
    EXPECT_FALSE(none.mail.usesRelay());
    EXPECT_EQ(none.mail.port, 25);
    EXPECT_FALSE(none.mail.startTls);

    // The blanks around the server name are there to be trimmed, unlike those of a path from the
    // command line. The password element carries a file name, which is kept as text.
    const ClientConfig config = ClientConfig::Parse(QStringLiteral(
        "<端口地址>7001</端口地址><邮件发送><服务器> smtp.hotel.test </服务器><端口>587</端口>"
        "<STARTTLS>1</STARTTLS><用户>front</用户><密码文件>mail.pw</密码文件>"
        "<发件人>front@hotel.test</发件人><发件人名称>前台</发件人名称><证书>/etc/ca.pem</证书>"
        "<发件箱>/srv/outbox</发件箱></邮件发送>"));
    EXPECT_EQ(config.port, 7001);  // 端口 inside 邮件发送 is the relay's, not the server's
    EXPECT_TRUE(config.mail.usesRelay());
    EXPECT_EQ(config.mail.server, "smtp.hotel.test");
    EXPECT_EQ(config.mail.port, 587);
    EXPECT_TRUE(config.mail.startTls);
    EXPECT_EQ(config.mail.user, "front");
    EXPECT_EQ(config.mail.passwordFile, "mail.pw");
    EXPECT_EQ(config.mail.sender, "front@hotel.test");
    EXPECT_EQ(config.mail.senderName, "前台");
    EXPECT_EQ(config.mail.caFile, "/etc/ca.pem");
    EXPECT_EQ(config.mail.outbox, "/srv/outbox");

    // The relay's port has the same upper bound as the server's but its own default, 25.
    const ClientConfig badPort =
        ClientConfig::Parse(QStringLiteral("<邮件发送><端口>70000</端口><STARTTLS>0</STARTTLS></邮件发送>"));
    EXPECT_EQ(badPort.mail.port, 25);
    EXPECT_FALSE(badPort.mail.startTls);
}
