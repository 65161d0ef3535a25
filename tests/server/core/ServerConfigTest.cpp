// The configuration file: loading each key on its own, defaults, saving.
#include "server/core/ServerConfig.h"
#include "shared/auth/LoginHash.h"
#include "shared/text/WireCodec.h"
#include "tests/support/FileSizeLimit.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace tavo {
namespace {

// Checks how the server's settings travel between their fields and a file of tagged elements.
// Every test starts with a fresh temporary folder and a config whose path names a file that is not
// there until Write or save makes it. Loading tests write text, call load and look at the fields;
// saving tests set fields, call save and compare the text Read gives back. Some then load that
// text into a second ServerConfig, so that what they see can only have come from the disk.
class Config : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        config.cfgfile = QDir(dir.path()).filePath(QStringLiteral("TAVO.CFG"));
    }
    void Write(const QString& text)
    {
        // The file closes when f goes out of scope, so its bytes are on hand for the load that
        // follows.
        QFile f(config.cfgfile);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(EncodeWireText(text));
    }
    QString Read() const
    {
        QFile f(config.cfgfile);
        return f.open(QIODevice::ReadOnly) ? DecodeGbk(f.readAll()) : QString();
    }
    // The flag leaves out the port alone, for a test that sets it; the other defaults are still
    // compared.
    static void ExpectDefaults(const ServerConfig& c, bool exceptPort = false)
    {
        if (!exceptPort)
            EXPECT_EQ(c.localport, QStringLiteral("6801"));
        EXPECT_EQ(c.User_Define_file, QStringLiteral("USER.RVL"));
        EXPECT_FALSE(c.MakeBAK);
        EXPECT_EQ(c.TimeOutCnt, QStringLiteral("3600"));
        EXPECT_EQ(c.Margin_step, QStringLiteral("2"));
        EXPECT_EQ(c.startlisten, 0);
        EXPECT_EQ(c.ProdID, kDefaultProductId.toString());
        EXPECT_FALSE(c.startLog);
    }

    QTemporaryDir dir;
    ServerConfig config;
};

TEST_F(Config, AFileWithOnlyThePortKeepsEveryOtherDefault)
{
    Write(QStringLiteral("<端口>7000</端口>\r\n"));
    const ConfigLoadResult result = config.load();
    EXPECT_TRUE(result.fileRead);
    EXPECT_TRUE(result.badKeys.isEmpty());
    EXPECT_EQ(config.localport, QStringLiteral("7000"));
    EXPECT_EQ(config.portNumber(), 7000);
    ExpectDefaults(config, true);
}

TEST_F(Config, AMissingFileAppliesEveryDefaultIncludingTheProductIdentifier)
{
    const ConfigLoadResult result = config.load();
    EXPECT_FALSE(result.fileRead);
    ExpectDefaults(config);
    EXPECT_FALSE(config.ProdID.isEmpty());
}

TEST_F(Config, ABadValueKeepsOnlyItsOwnDefault)
{
    // The refused value stands first on purpose: the five good elements after it must still be
    // loaded. Only 7 is refused here; 1 and 2 are taken in ValuesAreReadByTheirRules.
    Write(QStringLiteral("<自动运行>7</自动运行>\r\n<特许标识>HOTEL-9</特许标识>\r\n<超时时限>60</超时时限>\r\n"
                         "<生成BAK>1</生成BAK>\r\n<启动纪录>1</启动纪录>\r\n<用户库>staff\\ops.rvl</用户库>\r\n"));
    const ConfigLoadResult result = config.load();
    EXPECT_EQ(result.badKeys, QStringList{QStringLiteral("自动运行")});
    EXPECT_EQ(config.startlisten, 0);
    EXPECT_EQ(config.ProdID, QStringLiteral("HOTEL-9"));
    EXPECT_EQ(config.timeoutSeconds(), 60);
    EXPECT_TRUE(config.MakeBAK);
    EXPECT_TRUE(config.startLog);
    EXPECT_EQ(config.userDatabase(), QStringLiteral("staff\\ops.rvl"));
}

TEST_F(Config, ValuesAreReadByTheirRules)
{
    struct Case {
        QString text;
        bool makeBak;
        int autoRun;
        QString timeout;
    };
    // A blank before the 1 still means true, as save writes it that way, while x means false. An
    // empty time limit falls back to 3600, but a written 0 stays 0.
    const Case cases[] = {
        {QStringLiteral("<生成BAK>0</生成BAK><自动运行>1</自动运行>"), false, 1, QStringLiteral("3600")},
        {QStringLiteral("<生成BAK> 1</生成BAK><自动运行>2</自动运行><超时时限>0</超时时限>"), true, 2, QStringLiteral("0")},
        {QStringLiteral("<生成BAK>x</生成BAK><自动运行></自动运行><超时时限></超时时限>"), false, 0, QStringLiteral("3600")},
    };
    for (const Case& c : cases) {
        Write(c.text);
        // A new object for each case: the third expects 0 and 3600, which the second case's 2 and
        // 0 would spoil if they were left over.
        ServerConfig fresh;
        fresh.cfgfile = config.cfgfile;
        fresh.load();
        EXPECT_EQ(fresh.MakeBAK, c.makeBak) << c.text.toStdString();
        EXPECT_EQ(fresh.startlisten, c.autoRun) << c.text.toStdString();
        EXPECT_EQ(fresh.TimeOutCnt, c.timeout) << c.text.toStdString();
    }
}

TEST_F(Config, SavingANewFileWritesTheSevenElementsInOrder)
{
    config.MakeBAK = true;
    config.startlisten = 1;
    ASSERT_TRUE(config.save());
    // Defaults are written out too, not just changed values. True is written with a blank before
    // the 1.
    EXPECT_EQ(Read(), QStringLiteral("<端口>6801</端口>\r\n<用户库>USER.RVL</用户库>\r\n<超时时限>3600</超时时限>\r\n"
                                     "<生成BAK> 1</生成BAK>\r\n<缩进>2</缩进>\r\n<自动运行>1</自动运行>\r\n<特许标识>") +
                          kDefaultProductId.toString() + QStringLiteral("</特许标识>\r\n"));
    ServerConfig back;
    back.cfgfile = config.cfgfile;
    back.load();
    EXPECT_TRUE(back.MakeBAK);
    EXPECT_EQ(back.startlisten, 1);
}

TEST_F(Config, SavingKeepsWhatTheServerDoesNotWrite)
{
    // The first element is unknown to the server and the third is read but not written by save.
    // Both must keep their text and place, with the port replaced between them.
    Write(QStringLiteral("<备注>前台</备注>\r\n<端口>7000</端口>\r\n<启动纪录>1</启动纪录>\r\n"));
    config.load();
    config.localport = QStringLiteral("7100");
    config.User_Define_file.clear();  // an empty field removes its element
    ASSERT_TRUE(config.save());
    const QString saved = Read();
    EXPECT_TRUE(saved.startsWith(QStringLiteral("<备注>前台</备注>\r\n<端口>7100</端口>\r\n<启动纪录>1</启动纪录>\r\n")));
    EXPECT_FALSE(saved.contains(QStringLiteral("用户库")));
    // Each save adds one empty line at the end: the text read back ends with a
    // line break and the writer adds another.
    ASSERT_TRUE(config.save());
    EXPECT_EQ(Read(), saved + QStringLiteral("\r\n"));
    ServerConfig back;
    back.cfgfile = config.cfgfile;
    back.load();
    EXPECT_EQ(back.localport, QStringLiteral("7100"));
    // The element is gone from the file, so loading gives the default name and not the empty one
    // that was saved.
    EXPECT_EQ(back.User_Define_file, QStringLiteral("USER.RVL"));
    EXPECT_TRUE(back.startLog);
}

TEST_F(Config, ASaveThatCannotBeWrittenKeepsTheOldFile)
{
    Write(QStringLiteral("<端口>7000</端口>\r\n<用户库>STAFF.RVL</用户库>\r\n"));
    config.load();
    const QString before = Read();
    config.localport = QStringLiteral("7100");
    // Starts as true, so the false expected below can only come from save.
    bool saved = true;
    {
        // The limit lasts only for these braces; the checks after them run without it.
        const test::FileSizeLimit full(1);  // as a full disk
        ASSERT_TRUE(full.active());
        saved = config.save();
    }
    EXPECT_FALSE(saved);
    EXPECT_EQ(Read(), before);
    // Hidden files are listed as well, so a half-written temporary file left in the folder would
    // show up.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList({QStringLiteral("TAVO.CFG")}));
}

TEST_F(Config, PortNumbersOutsideTheRangeAreRefused)
{
    // -1 is the answer for a refused port: 70000 is above 65535, the highest there is. 0 is let
    // through as 0, and a leading blank does no harm.
    for (const auto& [text, number] : {std::pair{QStringLiteral("0"), 0}, std::pair{QStringLiteral(" 6801"), 6801},
                                       std::pair{QStringLiteral("70000"), -1}, std::pair{QStringLiteral("-1"), -1}}) {
        config.localport = text;
        EXPECT_EQ(config.portNumber(), number) << text.toStdString();
    }
}

}  // namespace
}  // namespace tavo
