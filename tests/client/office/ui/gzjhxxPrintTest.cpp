// The task-detail card printed to PDF over the in-memory store: the unit and
// the address on the page, an empty field printing the format's own text,
// and a missing format told without a page.
#include "client/core/ClockService.h"
#include "client/office/ui/gzjhxx.h"
#include "client/print/PrtPageSink.h"
#include "tests/client/print/PrtTestSupport.h"
#include "tests/support/FakeRvlStore.h"
#include "tests/support/PdfText.h"

#include <QFileInfo>
#include <QLineEdit>
#include <QPrinter>
#include <QProcess>
#include <memory>

using namespace hostra;
using namespace hostra::test;

namespace {

// A format whose body has the card's cells, each a point cell on a line of
// its own holding "空" until the print replaces it.
QString CardFormat()
{
    QString cells;
    int line = 0;
    for (const char* cell : {"01", "08", "09", "11", "13", "14", "15"})
        cells += QStringLiteral("<%1><左边界>1</左边界><上边界>%2</上边界><字号>9</字号><文本>空%1</文本></%1>\r\n")
                     .arg(QString::fromLatin1(cell))
                     .arg(1.0 + 0.8 * line++);
    return QStringLiteral("\r\n<标题>\r\n<高度>1</高度>\r\n<00><左边界>5</左边界><上边界>0.2</上边界><字号>14</字号>"
                          "<文本>计划任务联系单</文本></00>\r\n</标题>\r\n<表芯>\r\n<高度>1</高度>\r\n") +
           cells + QStringLiteral("</表芯>\r\n");
}

class gzjhxxPrintTest : public PrtTest {
protected:
    void SetUp() override
    {
        PrtTest::SetUp();
        pdf = m_root.filePath(QStringLiteral("card.pdf"));
        PrtPrinter().setOutputFileName(pdf);
        sink = std::make_unique<PrinterPageSink>(PrtPrinter());
    }
    void TearDown() override
    {
        sink.reset();
        PrtPrinter().setOutputFileName(QString());
        PrtTest::TearDown();
    }

    FakeRvlStore store;
    FixedClock clock{QDateTime(QDate(2031, 5, 20), QTime(10, 0))};
    std::unique_ptr<PrinterPageSink> sink;
    QString pdf;
};

}  // namespace

TEST_F(gzjhxxPrintTest, ThePagePrintsTheUnitAndTheAddressAndTheFormatTextForAnEmptyField)
{
    const QString db = gzjhxx::kPrintDatabase;
    store.setDatabase(db);
    ASSERT_EQ(store.WriteRecord(db, QString(), "纸张", "\r\n<纸宽>21</纸宽>\r\n<纸高>29.7</纸高>\r\n"), 0);
    ASSERT_EQ(store.WriteRecord(db, QString(), gzjhxx::kPrintFormat, CardFormat()), 0);
    gzjhxx card(store, clock, "甲");
    card.Dw()->setText("甲公司");
    card.dz()->setText("兰州路1号");
    card.dh()->setText("0931-1234567");
    ASSERT_TRUE(card.PrintCard(sink.get()));
    const QString text = PdfText(pdf);
    for (const QString& shown : {QStringLiteral("计划任务联系单"), QStringLiteral("甲公司"), QStringLiteral("兰州路1号"),
                                 QStringLiteral("0931-1234567"), QStringLiteral("空09")})
        EXPECT_TRUE(text.contains(shown)) << shown.toStdString() << text.toStdString();
    EXPECT_FALSE(text.contains(QStringLiteral("空01")));
    EXPECT_TRUE(m_messages.calls.isEmpty());
}

TEST_F(gzjhxxPrintTest, AMissingFormatIsToldAndPrintsNothing)
{
    gzjhxx card(store, clock, "甲");
    card.Dw()->setText("甲公司");
    EXPECT_FALSE(card.PrintCard(sink.get()));
    ASSERT_EQ(m_messages.calls.size(), 1);
    EXPECT_EQ(m_messages.calls[0].text, "打印格式任务信息打印不存在!");
    EXPECT_FALSE(QFileInfo::exists(pdf));
}
