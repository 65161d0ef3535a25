// End to end: a result list printed with the print button, then the
// preview's print button and the print dialog, to a PDF read back with
// poppler-utils. It shares its program with the tests that preview jobs with
// the fixed test metrics: text drawn by an earlier preview must not change
// the sizes the real metrics give this job.
#include "tests/client/print/CmnGrdPrintTestSupport.h"

#include <QProcess>
#include <QRegularExpression>

namespace hostra::test {
namespace {

QString RunTool(const QString& program, const QStringList& args)
{
    QProcess p;
    p.start(program, args);
    if (!p.waitForStarted(10000)) {
        ADD_FAILURE() << program.toStdString() << " cannot be run (poppler-utils missing?)";
        return QString();
    }
    p.waitForFinished(60000);
    EXPECT_EQ(p.exitCode(), 0) << program.toStdString();
    return QString::fromUtf8(p.readAllStandardOutput());
}

class CmnGrdPrintPdfTest : public CmnGrdPrintTest {
protected:
    void SetUp() override
    {
        CmnGrdPrintTest::SetUp();
        SetPrtMeasure(nullptr);  // the real font metrics
        InstallPrtFontSubstitutions();
    }
};

TEST_F(CmnGrdPrintPdfTest, ResultListPrintsThroughThePreviewAndThePrintDialogToPdf)
{
    QList<QStringList> rows = {{QStringLiteral("房号"), QStringLiteral("金额")}};
    for (int r = 1; r <= 120; ++r)
        rows.append({QString::number(8000 + r), QStringLiteral("%1.50").arg(r)});
    rows.append({QStringLiteral("合计"), QStringLiteral("7320.00")});
    CmnGrd& w = Window(rows, QStringLiteral("在住客人清单"));
    const QString pdf = m_root.filePath(QStringLiteral("list.pdf"));
    PrtPrinter().setOutputFileName(pdf);
    PrtEngine().PrtStopFlag = false;

    bool printed = false;
    QTimer dialog;
    QObject::connect(&dialog, &QTimer::timeout, [&] {
        PrtSet* set = PrtSet::loaded();
        if (!printed && set && set->isVisible()) {
            printed = true;
            set->Command1_Click();
        }
    });
    dialog.start(0);
    ASSERT_TRUE(Print([&] { PrtPrev::loaded()->Cmd_Click(3); }));
    ASSERT_TRUE(printed);
    (void)w;

    const QString info = RunTool(QStringLiteral("pdfinfo"), {pdf});
    const QRegularExpressionMatch m = QRegularExpression(QStringLiteral("Pages:\\s+(\\d+)")).match(info);
    ASSERT_TRUE(m.hasMatch()) << info.toStdString();
    const int pages = m.captured(1).toInt();
    ASSERT_GE(pages, 2);
    for (int p = 1; p <= pages; ++p) {
        const QString text = RunTool(QStringLiteral("pdftotext"),
                                     {"-f", QString::number(p), "-l", QString::number(p), "-layout", pdf, "-"});
        EXPECT_TRUE(text.contains(QStringLiteral("在住客人清单"))) << p;
        EXPECT_TRUE(text.contains(QRegularExpression(QStringLiteral("房号\\s+金额")))) << p << text.toStdString();
        EXPECT_TRUE(text.contains(QStringLiteral("第%1页").arg(p))) << p;
        EXPECT_EQ(text.contains(QStringLiteral("合计")), p == pages) << p;
    }
}

}  // namespace
}  // namespace hostra::test
