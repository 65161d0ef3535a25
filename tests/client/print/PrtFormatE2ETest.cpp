// End to end: a print format stored on the real server over the protocol,
// printed through the calling order of a printing window straight to the
// program's printer with PDF output, read back with poppler-utils.
#include "tests/client/core/ClientTestSupport.h"

#include "tests/client/print/PrtTestSupport.h"

#include "client/core/ProtocolApi.h"
#include "client/print/PrtFormat.h"

#include <QPrinter>
#include <QProcess>
#include <QRegularExpression>

namespace hostra::test {
namespace {

// Stores a receipt format on a running test server through the client's protocol, prints it to a
// PDF and reads the file back with pdfinfo and pdftotext. The fixture connects and logs in first,
// then writes the paper and the format, because PrtSequence fetches both from that database.
// PrintReceipt directs the shared printer to a file and supplies the callback that draws the page.
// RunTool fails the test and returns an empty text if a tool cannot start.
QString RunTool(const QString& program, const QStringList& args)
{
    QProcess p;
    p.start(program, args);
    if (!p.waitForStarted(10000)) {
        ADD_FAILURE() << program.toStdString() << " cannot be run (poppler-utils missing?)";
        return QString();
    }
    p.waitForFinished(60000);
    EXPECT_EQ(p.exitCode(), 0) << program.toStdString() << ": " << p.readAllStandardError().toStdString();
    return QString::fromUtf8(p.readAllStandardOutput());
}

const QString kFormatName = QStringLiteral("宾客押金凭证");

class PrtFormatE2E : public PrtTest {
protected:
    // Each step needs the one before it, so a failed assertion ends the setup and googletest skips
    // the test body.
    void SetUp() override
    {
        PrtTest::SetUp();
        ASSERT_TRUE(m_server.start());
        ASSERT_EQ(m_client.exchange.ConnectServer(QStringLiteral("127.0.0.1"), m_server.port()), 0);
        ASSERT_EQ(Login(m_client.exchange, kUser, kPassword), 0);
        // The database path begins with dygs, so that folder is made under the server's root
        // before the database is created.
        ASSERT_TRUE(QDir().mkpath(m_server.path(QStringLiteral("dygs"))));
        m_db = PrtFormatDatabase(QStringLiteral("DygsLj"), QStringLiteral("Bkyjpz"));
        ASSERT_EQ(m_api.CreateDatabase(m_db), 0);
        // Sizes are in cm and differ from the 42 x 27.9 used when no paper is set, so the page
        // size shows whether this record was read.
        ASSERT_EQ(m_api.WriteRecord(m_db, QString(), QStringLiteral("纸张"),
                                    QStringLiteral("\r\n<纸宽>21</纸宽>\r\n<纸高>14.8</纸高>\r\n")),
                  0);
        // Cell 01 of 表芯 has no 左边界 and starts where cell 00 ends: 2 + 6 = 8 cm from the margin. It
        // is 4 cm wide and right-aligned, so its text ends near 11.9 cm.
        ASSERT_EQ(m_api.WriteRecord(
                      m_db, QString(), kFormatName,
                      QStringLiteral("\r\n<标题>\r\n<默认字体>黑体</默认字体>\r\n<默认字号>16</默认字号>\r\n<高度>1.5</高度>\r\n"
                                     "<00><左边界>6</左边界><上边界>0.5</上边界><单元宽>7</单元宽><单元高>1</单元高>"
                                     "<方式>居中</方式><文本>宾客押金凭证</文本></00>\r\n</标题>\r\n"
                                     "<表芯>\r\n<高度>1</高度>\r\n"
                                     "<00><字体>宋体</字体><字号>12</字号><左边界>2</左边界><上边界>1</上边界>"
                                     "<单元宽>6</单元宽><单元高>0.8</单元高><方式>左对齐</方式><文本>姓名</文本></00>\r\n"
                                     "<01><上边界>1</上边界><单元宽>4</单元宽><单元高>0.8</单元高><方式>右对齐</方式>"
                                     "<文本>0</文本></01>\r\n</表芯>\r\n")),
                  0);
    }
    void TearDown() override
    {
        // The printer is shared by the program, so the file name would otherwise carry over into
        // later tests.
        PrtPrinter().setOutputFileName(QString());
        PrtTest::TearDown();
    }

    bool PrintReceipt(const QString& formatName, const QString& pdf)
    {
        PrtPrinter().setOutputFileName(pdf);
        return PrtSequence(
            m_api, m_db, formatName, 1,
            [](const QString& formatText, int) {
                // The heading section adds its 高度 to y, which becomes 1.5; the 表芯 cells with 上边界 1
                // then lie at 2.5 cm.
                float y = 0;
                PrintPrtSection(formatText, y, QStringLiteral("标题"));
                float height = 0;
                PrintPrtCell(0, QStringLiteral("张三"), formatText, y, height, QStringLiteral("表芯"));
                // Has to follow cell 0, whose left edge and width give this cell its position.
                PrintPrtCell(1, QStringLiteral("500.00"), formatText, y, height, QStringLiteral("表芯"));
            },
            PrtOutput::Direct);
    }

    TestServer m_server;
    TestClient m_client;
    // Refers into m_client, which must therefore be declared before it.
    ProtocolApi& m_api{m_client.api};
    QString m_db;
};

TEST_F(PrtFormatE2E, StoredFormatPrintsOnItsPaperWithTheWindowsValues)
{
    const QString pdf = m_root.filePath("receipt.pdf");
    ASSERT_TRUE(PrintReceipt(kFormatName, pdf));
    EXPECT_TRUE(m_messages.calls.isEmpty()) << m_messages.messageTexts().join(",").toStdString();

    const QString info = RunTool(QStringLiteral("pdfinfo"), {pdf});
    // The word boundary keeps a count such as 10 from passing as 1.
    EXPECT_TRUE(info.contains(QRegularExpression(QStringLiteral("Pages:\\s+1\\b")))) << info.toStdString();
    const QRegularExpressionMatch size =
        QRegularExpression(QStringLiteral("Page size:\\s+([\\d.]+) x ([\\d.]+) pts")).match(info);
    ASSERT_TRUE(size.hasMatch()) << info.toStdString();
    // 21 cm is 21 / 2.54 x 72 = 595.3 points and 14.8 cm is 419.5; one point of rounding is
    // allowed.
    EXPECT_NEAR(size.captured(1).toDouble(), 21 / 2.54 * 72, 1.0);
    EXPECT_NEAR(size.captured(2).toDouble(), 14.8 / 2.54 * 72, 1.0);

    // The final "-" sends the text to standard output, which is what RunTool returns.
    const QString text = RunTool(QStringLiteral("pdftotext"), {"-layout", pdf, "-"});
    EXPECT_TRUE(text.contains(QStringLiteral("宾客押金凭证"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("张三"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("500.00"))) << text.toStdString();
    EXPECT_FALSE(text.contains(QStringLiteral("姓名"))) << text.toStdString();  // replaced by the value
}

TEST_F(PrtFormatE2E, FormatTheDatabaseLacksIsReportedAndWritesNoFile)
{
    EXPECT_EQ(GetPrtFormatNames(m_api, m_db), QStringList{kFormatName});
    const QString pdf = m_root.filePath("missing.pdf");
    // The output name is already set when the format turns out to be missing, so the absent file
    // shows that printing never began.
    EXPECT_FALSE(PrintReceipt(QStringLiteral("客人换房通知单"), pdf));
    EXPECT_EQ(m_messages.messageTexts(), QStringList{QStringLiteral("打印格式客人换房通知单不存在!")});
    EXPECT_FALSE(QFile::exists(pdf));
}

}  // namespace
}  // namespace hostra::test
