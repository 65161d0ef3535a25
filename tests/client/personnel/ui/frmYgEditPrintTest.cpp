// The staff prints on the staff-record formats: the table editor's sheet
// (the format chooser's two presses, the sheet's values in their print
// order, one sheet printed to PDF), the record card's print and the staff
// list's print.
#include "tests/client/personnel/ui/PersonnelTestSupport.h"

#include "client/core/ClockService.h"
#include "client/personnel/ui/FrmYgxx.h"
#include "client/personnel/ui/frmManRecord.h"
#include "client/personnel/ui/frmYgEdit.h"
#include "client/widgets/FlexGrid.h"
#include "client/widgets/ImageButton.h"
#include "client/print/PrtEngine.h"
#include "client/print/PrtPageSink.h"
#include "client/print/PrtPrev.h"
#include "client/print/PrtSet.h"
#include "tests/support/PdfText.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QDateEdit>
#include <QLineEdit>
#include <QMouseEvent>
#include <QProcess>
#include <QPrinter>

// Runs the three print paths over an in-memory store and reads the printed pages back as PDF text.
// SheetPrintTest fixes the clock, resets the print engine and adds a department before it builds
// the editor, and putFormat writes the formats a test needs. A test that prints opens the format
// chooser, points the shared printer at a PDF file in the test folder, prints, and looks for the
// expected values in the text. The clock, the engine state and the printer are global, so what one
// test sets must not reach the next. PrintTo makes failed QString comparisons readable.
inline void PrintTo(const QString& text, std::ostream* os)
{
    *os << '"' << text.toStdString() << '"';
}

using namespace hostra;
using namespace hostra::test;

namespace {

// Begins with the same folder prefix that SetUp stores under XtgsLj, so the two have to change
// together.
const QString kFormats = QStringLiteral("format\\员工信息打印格式.rvl");

// The list and card tests build their own windows and leave the fixture's editor untouched; they
// share its store, formats and printer setup.
class SheetPrintTest : public PersonnelTest {
protected:
    void SetUp() override
    {
        PersonnelTest::SetUp();
        // A fatal failure in the base SetUp returns from that function only, so without this check
        // the setup would go on over a half-made fixture.
        if (HasFatalFailure())
            return;
        // Installed before the editor is built, so that nothing the window works out from today's
        // date sees the real day.
        SetClock(&clock);
        // The engine state outlives a single test; assigning a fresh one drops whatever an earlier
        // print left in it.
        PrtEngine() = PrtEngineState{};
        SetPrtPrinterInstalledForTests(false);
        paras.set(QStringLiteral("XtgsLj"), QStringLiteral("format\\"));
        department("餐饮部", {{"0031", "王五", "餐饮部"}});
        editor = std::make_unique<frmYgEdit>(store);
        editor->SetLuru(QStringLiteral("CLERK"));
    }
    void TearDown() override
    {
        // The editor goes first, while the clock, the print windows and the store it was built on
        // are still in place.
        editor.reset();
        PrtPrev::unload();
        PrtSet::unload();
        // No event loop runs here, so deletions queued with deleteLater have to be delivered by
        // hand before the fixture's objects go away.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        SetPrtPrinterInstalledForTests(std::nullopt);
        // The clock is a member of this fixture, so the global pointer would dangle once the
        // fixture is destroyed.
        SetClock(nullptr);
        PersonnelTest::TearDown();
    }
    // A format whose body has the given cells, each a point cell on its own
    // line holding a placeholder.
    void putFormat(const QString& name, const QList<int>& cells)
    {
        // The database is created with the first format, so a test that has not called putFormat
        // yet runs without one. The paper record, A4 in centimetres, is needed once per database.
        if (!m_hasFormats) {
            m_hasFormats = true;
            store.setDatabase(kFormats);
            store.putItem(kFormats, QStringLiteral("纸张"), {});
            ASSERT_EQ(store.WriteRecord(kFormats, QString(), QStringLiteral("纸张"),
                                        QStringLiteral("\r\n<纸宽>21</纸宽>\r\n<纸高>29.7</纸高>\r\n")),
                      0);
        }
        QString body;
        int line = 0;
        // Numbers are padded to two digits and lines lie 0.8 apart: {0, 24} gives tag 00 at top 1
        // and tag 24 at top 1.8.
        for (const int n : cells)
            body += QStringLiteral("<%1><左边界>1</左边界><上边界>%2</上边界><字号>9</字号><文本>空</文本></%1>\r\n")
                        .arg(n, 2, 10, QLatin1Char('0'))
                        .arg(1.0 + 0.8 * line++);
        store.putItem(kFormats, name, {});
        // The title carries 员工登记表 whatever cells are asked for, so a page can be recognised even
        // when its body is not printed. A failed ASSERT leaves this helper only, not the calling
        // test.
        ASSERT_EQ(store.WriteRecord(kFormats, QString(), name,
                                    QStringLiteral("\r\n<标题>\r\n<高度>1</高度>\r\n<00><左边界>5</左边界><上边界>0.2</上边界>"
                                                   "<字号>14</字号><文本>员工登记表</文本></00>\r\n</标题>\r\n<表芯>\r\n"
                                                   "<高度>1</高度>\r\n") +
                                        body + QStringLiteral("</表芯>\r\n")),
                  0);
    }

    FixedClock clock{QDateTime(QDate(2024, 5, 2), QTime(9, 0, 0))};
    std::unique_ptr<frmYgEdit> editor;
    bool m_hasFormats = false;
};

// Drops the values and keeps the print order, so that the order can be compared on its own.
QList<int> Cells(const QList<QPair<int, QString>>& cells)
{
    QList<int> numbers;
    for (const auto& c : cells)
        numbers << c.first;
    return numbers;
}

}  // namespace

TEST_F(SheetPrintTest, TheFirstPressListsTheFormatsAndAMissingDatabaseListsNone)
{
    frmYgEdit& e = *editor;
    EXPECT_TRUE(e.DygsXz->isHidden());
    // No database: the chooser opens empty, the next press prints nothing.
    e.cmdSinglePrint_Click();
    EXPECT_FALSE(e.DygsXz->isHidden());
    EXPECT_EQ(e.DygsQd->count(), 0);
    // With no format to choose, the second press just closes the chooser and raises no message.
    e.cmdSinglePrint_Click();
    EXPECT_TRUE(e.DygsXz->isHidden());
    EXPECT_TRUE(sink.calls.isEmpty());

    // The list is filled once per window life.
    frmYgEdit other(store);
    // The second window was built before these formats exist, so finding both shows that the list
    // is read at the press and not at construction.
    putFormat(QStringLiteral("A"), {0});
    putFormat(QStringLiteral("B"), {0});
    other.cmdSinglePrint_Click();
    EXPECT_EQ(other.DygsQd->count(), 2);
    EXPECT_EQ(other.DygsQd->itemText(0), "A");
    EXPECT_EQ(other.DygsQd->itemText(1), "B");
    EXPECT_EQ(other.DygsQd->currentText(), "A");
    // A format added later appears in a new window only.
    putFormat(QStringLiteral("C"), {0});
    // With the selection cleared, the press closes the chooser and prints nothing; left on A, it
    // would have a format to print.
    other.DygsQd->setCurrentIndex(-1);
    other.cmdSinglePrint_Click();
    EXPECT_TRUE(other.DygsXz->isHidden());
    other.cmdSinglePrint_Click();
    EXPECT_EQ(other.DygsQd->count(), 2);
    EXPECT_TRUE(sink.calls.isEmpty());
}

TEST_F(SheetPrintTest, TheContractCellsPrintOnlyWithTheSummary)
{
    frmYgEdit& e = *editor;
    // Print order does not follow the cell numbers. The list is split at the place where 27, 28
    // and 29 come in, between 18 and 30.
    const QList<int> order{0, 1, 2, 4, 21, 23, 19, 8, 22, 20, 18};
    const QList<int> tail{30, 31, 32, 33, 34, 35, 36, 37, 38, 39, 40, 41, 42, 43, 44, 24, 26, 54, 55, 56,
                          59, 60, 61, 65, 66, 67, 68, 45, 46, 47, 48, 49, 69, 70};
    EXPECT_EQ(Cells(e.SheetCells()), order + tail);
    // The summary alone brings the three cells in; no contract number is set here.
    qobject_cast<QLineEdit*>(e.control("Htzy"))->setText("三年合同");
    EXPECT_EQ(Cells(e.SheetCells()), order + (QList<int>{27, 28, 29}) + tail);
    // An unset birthday prints as its picker shows it.
    EXPECT_EQ(e.SheetCells().at(3).second, "1900-01-01");
}

TEST_F(SheetPrintTest, TheSheetPrintsTheWindowsBoxesUnsavedChangesIncluded)
{
    frmYgEdit& e = *editor;
    // Cells 27 to 29 are in the format, but the sheet yields them only because the contract
    // summary is filled in below.
    putFormat(QStringLiteral("员工卡"), {0, 24, 27, 28, 29, 42, 44, 45, 70});
    e.SetYgxx(QStringLiteral("<编号>0044</编号>\r\n<工号>G44</工号>\r\n<姓名>钱七</姓名>\r\n"
                             "<劳动合同号>H1</劳动合同号>\r\n<合同生效>2024-01-01</合同生效>\r\n"
                             "<工作经历><01><工作部门>餐饮部</工作部门></01></工作经历>\r\n"
                             "<物资领用><01><物资品种>手机领用</物资品种>\r\n<合计金额>2000.00</合计金额>\r\n"
                             "<已收保证金>300</已收保证金></01></物资领用>"));
    // Neither this name nor the summary below is in the loaded record, so finding them in the PDF
    // proves that the boxes are printed.
    e.YgXm->setText("钱七七");
    qobject_cast<QLineEdit*>(e.control("Htzy"))->setText("三年合同");
    // This press fills the chooser and selects its first format, which PrintSheet then uses.
    e.cmdSinglePrint_Click();
    ASSERT_EQ(e.DygsQd->currentText(), "员工卡");

    const QString pdf = root.filePath("sheet.pdf");
    PrtPrinter().setOutputFileName(pdf);
    PrinterPageSink printer(PrtPrinter());
    ASSERT_TRUE(e.PrintSheet(&printer));
    // The printer object is shared, so a file name left in place would send a later print to this
    // PDF.
    PrtPrinter().setOutputFileName(QString());
    const QString text = PdfText(pdf);
    // The balance 1700.00 is worked out, not stored: the total 2000.00 less the 300 received.
    for (const char* expected : {"员工登记表", "钱七七", "G44", "2024-01-01", "三年合同", "2000.00", "1700.00", "餐饮部",
                                 "CLERK"})
        EXPECT_TRUE(text.contains(QString::fromUtf8(expected))) << expected << "\n" << text.toStdString();
    // Blank cells show their frames only; every cell here has a value.
    EXPECT_FALSE(text.contains("空")) << text.toStdString();
}

TEST_F(SheetPrintTest, TheListsDoubleClickShowsTheChooserThenPrintsTheFirstFormatDirectly)
{
    putFormat(QStringLiteral("员工卡"), {0});
    FrmYgxx w(store, login, session);
    w.show();
    // An empty staff list: nothing.
    w.cmdSinglePrint->click();
    EXPECT_TRUE(w.DygsXz->isHidden());
    w.ComBm->setCurrentIndex(w.ComBm->findText("餐饮部"));
    w.ComBm_Click();
    // Row 0 is the header, so more than one row means that an employee is listed and there is
    // something to print.
    ASSERT_GT(w.YgxxQd->Rows(), 1);

    const QString pdf = root.filePath("card.pdf");
    PrtPrinter().setOutputFileName(pdf);
    // SetUp reports no printer; the direct print runs with one reported as installed, while the
    // file name above turns its output into a PDF.
    SetPrtPrinterInstalledForTests(true);
    // The toolkit's click, then the double-click.
    w.cmdSinglePrint->click();
    EXPECT_FALSE(w.DygsXz->isHidden());
    EXPECT_FALSE(w.DygsQd->isHidden());
    EXPECT_EQ(w.DygsQd->currentText(), "员工卡");
    QMouseEvent twice(QEvent::MouseButtonDblClick, QPointF(2, 2), QPointF(2, 2), Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    QCoreApplication::sendEvent(w.cmdSinglePrint, &twice);
    QCoreApplication::processEvents();
    PrtPrinter().setOutputFileName(QString());
    EXPECT_TRUE(w.DygsXz->isHidden());
    const QString text = PdfText(pdf);
    EXPECT_TRUE(text.contains("员工登记表")) << text.toStdString();
    // Title and head only: the body's cells are not printed.
    EXPECT_FALSE(text.contains("空")) << text.toStdString();
    EXPECT_TRUE(sink.calls.isEmpty());
}

TEST_F(SheetPrintTest, TheCardPrintsItsCellsWithTheDepositTotalsAndRefusesToCloseMeanwhile)
{
    putFormat(QStringLiteral("员工卡"), {0, 24, 42, 43, 44, 70});
    frmManRecord card(store);
    card.SetLuru(QStringLiteral("CLERK"));
    // The row's 应收保证金 of 500 must not enter the totals: the balance is 2000.00 less 300, which is
    // 1700.00, and not 500 less 300.
    card.SetYgxx(QStringLiteral("<编号>0044</编号>\r\n<姓名>钱七</姓名>\r\n<所在部门>餐饮部</所在部门>\r\n"
                                "<物资领用><01><物资品种>手机</物资品种>\r\n<合计金额>2000.00</合计金额>\r\n"
                                "<应收保证金>500</应收保证金>\r\n<已收保证金>300</已收保证金></01></物资领用>"));
    card.show();
    card.cmdSinglePrint_Click();
    ASSERT_FALSE(card.DygsXz->isHidden());
    ASSERT_EQ(card.DygsQd->currentText(), "员工卡");

    const QString pdf = root.filePath("card.pdf");
    PrtPrinter().setOutputFileName(pdf);
    PrinterPageSink printer(PrtPrinter());
    int refused = 0;
    // Runs on store requests made during the print and tries to close the card in the middle of
    // it. A card still visible afterwards counts as one refusal, and returning nullopt lets the
    // store answer as usual.
    store.interceptor = [&](const FakeRvlStore::Request&) -> std::optional<QString> {
        card.close();
        refused += card.isVisible() ? 1 : 0;
        return std::nullopt;
    };
    ASSERT_TRUE(card.PrintCard(&printer));
    // The interceptor holds references to this test's locals, so it is removed before they go out
    // of scope.
    store.interceptor = nullptr;
    PrtPrinter().setOutputFileName(QString());
    // Above zero also proves that the print reached the store at least once, so a close was really
    // attempted.
    EXPECT_GT(refused, 0);
    EXPECT_TRUE(card.isVisible());
    EXPECT_FALSE(card.printing());
    EXPECT_TRUE(sink.calls.isEmpty());
    const QString text = PdfText(pdf);
    for (const char* expected : {"钱七", "0044", "2000.00", "300.00", "1700.00", "CLERK"})
        EXPECT_TRUE(text.contains(QString::fromUtf8(expected))) << expected << "\n" << text.toStdString();
}
