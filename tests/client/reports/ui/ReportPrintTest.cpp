// The night-audit log and then the room-fee income report printed, as a
// clerk does at the end of a night, over the in-memory store: each job goes
// through the preview's print button and the print dialog to a PDF read back
// with poppler-utils, and the report carries none of the log's page head or
// foot.
#include "client/common/ui/CmnGrd.h"
#include "client/core/AppPaths.h"
#include "client/core/ClockService.h"
#include "client/core/LoginSession.h"
#include "client/core/ParameterSet.h"
#include "client/folios/rules/FolioPaths.h"
#include "client/folios/ui/YstjFrm.h"
#include "client/frontdesk/rules/RoomRecordService.h"
#include "client/print/CmnGrdPrintPanel.h"
#include "client/print/PrtEngine.h"
#include "client/print/PrtMeasure.h"
#include "client/print/PrtPageSink.h"
#include "client/print/PrtPrev.h"
#include "client/print/PrtSet.h"
#include "client/reports/ui/YybbFrm.h"
#include "client/widgets/FlexGrid.h"
#include "client/widgets/ImageButton.h"
#include "tests/support/FakeRvlStore.h"
#include "tests/support/PdfText.h"
#include "tests/support/RecordingMessageSink.h"

#include <QApplication>
#include <QComboBox>
#include <QCoreApplication>
#include <QDateEdit>
#include <QDir>
#include <QPrinter>
#include <QTemporaryDir>
#include <QTimer>
#include <gtest/gtest.h>

#include <functional>
#include <memory>

using namespace hostra;

namespace {

// The same number stands in the guest's stay record and as the key in the folio register, which
// ties the two together for the audit.
const QString kFolio = QStringLiteral("270518140000");
const QDate kToday{2027, 5, 20};

class ReportPrintTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The path is used as the program's root on the next line, so a temporary directory that
        // could not be made has to stop the set-up here.
        ASSERT_TRUE(root.isValid());
        AppPaths::setRootForTests(root.path());
        SetParaTexts(&paras);
        SetProtocol(&store);
        SetClock(&clock);
        SetCurrentLogin(&login);
        CurrentSession().userName = QStringLiteral("夜审员");
        CurrentSession().dept = QStringLiteral("前台");
        // The engine state, like the printer and the session, outlives a single test, so it is
        // reset before the forms use it.
        PrtEngine() = PrtEngineState{};
        SetPrtPrinterInstalledForTests(false);
        SetPrtMeasure(nullptr);  // the real font metrics
        InstallPrtFontSubstitutions();
        CmnGrdPrintPanel::Install();
        // One guest whose night the audit bills: a room-fee entry of today.
        const QString categories = ParaTexts().Text(QStringLiteral("XtsjLj")) + ParaTexts().Text(QStringLiteral("Flmcxx"));
        store.putItem(categories, QStringLiteral("结算房态"), {{QStringLiteral("记录01"), QStringLiteral("<内容>住房</内容>")}});
        // Room 301 with one guest at a confirmed price of 100, last settled on 2027-05-19, the day
        // before the fixed clock's, which leaves one night to bill.
        store.putItem(RoomStayDatabase(QStringLiteral("301")), kRoomStayItem,
                      {{QStringLiteral("客人01"), QStringLiteral("<客人姓名>张三</客人姓名><结账号>%1</结账号>"
                                                                 "<房态>住房</房态><确认房价>100</确认房价>"
                                                                 "<结算日期>2027-05-19</结算日期>")
                                                     .arg(kFolio)}});
        store.putItem(RoomDatabase(), kRoomItem, {{QStringLiteral("301"), QStringLiteral("<房态>住房</房态>")}});
        store.putItem(folios::FolioRegisterDb(), folios::kRegisterItem,
                      {{kFolio, QStringLiteral("<301><床位01>x</床位01></301>")}});
    }
    // The order matters. The audit form holds references to the store and the login, and the other
    // forms are unloaded while the services are still installed; deferred deletions are then
    // flushed, so that no widget outlives the globals cleared below.
    void TearDown() override
    {
        audit.reset();
        PrtPrev::unload();
        PrtSet::unload();
        if (CmnGrd::Loaded())
            CmnGrd::Unload();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        // The printer is shared by the whole process; with the name left set, a later job would
        // still be directed at a file in this test's temporary directory.
        PrtPrinter().setOutputFileName(QString());
        SetPrtPrinterInstalledForTests(std::nullopt);
        while (!folios::ProgramJournalBacklog().isEmpty())
            folios::ProgramJournalBacklog().removeFirst();
        CurrentSession() = LoginSession{};
        SetCurrentLogin(nullptr);
        SetClock(nullptr);
        SetProtocol(nullptr);
        SetParaTexts(nullptr);
        AppPaths::setRootForTests(QString());
    }

    // Runs the job that start() opens into the PDF: the preview's print
    // button, the print dialog's print, the preview closed; a result window
    // shown on the way prints through its own print button and closes.
    bool printToPdf(const QString& pdf, const std::function<void()>& start)
    {
        PrtPrinter().setOutputFileName(pdf);
        PrtEngine().PrtStopFlag = false;
        bool previewed = false, printed = false, listed = false;
        // start() does not return until its windows are closed, so the operator's part is played
        // by timers that fire inside the event loops those windows run. The handlers capture the
        // flags by reference, which is sound because the timers are locals too and end with this
        // call.
        QTimer result, preview, dialog;
        QObject::connect(&result, &QTimer::timeout, [&] {
            // Once it waits for the operator (it fills itself shown first).
            if (listed || !CmnGrd::Loaded() || QApplication::activeModalWidget() != &CmnGrd::Instance())
                return;
            // The flag is set before the click, as in the two handlers below: the click can run an
            // event loop of its own, in which this timer fires again and would start a second
            // print.
            listed = true;
            CmnGrd::Instance().PrintCmd()->click();
            CmnGrd::Instance().close();
        });
        QObject::connect(&preview, &QTimer::timeout, [&] {
            PrtPrev* prev = PrtPrev::loaded();
            if (previewed || !prev || !prev->isVisible())
                return;
            previewed = true;
            // The print click comes back once the print dialog, answered by the third timer, is
            // done; the preview is closed after that.
            prev->Cmd_Click(3);   // print
            prev->Cmd_Click(10);  // close
        });
        QObject::connect(&dialog, &QTimer::timeout, [&] {
            PrtSet* set = PrtSet::loaded();
            if (printed || !set || !set->isVisible())
                return;
            printed = true;
            set->Command1_Click();
        });
        for (QTimer* t : {&result, &preview, &dialog})
            t->start(5);
        start();
        // The result window is not part of the verdict, because a job may go straight to the
        // preview. A stale file is no risk here as each job is given its own name.
        return previewed && printed && QFileInfo::exists(pdf);
    }

    // Members are destroyed in reverse order, so the store, the login and the directory outlive
    // the audit form declared last.
    QTemporaryDir root;
    ParameterTextMap paras;
    FakeRvlStore store;
    MemoryLoginState login;
    FixedClock clock{QDateTime(kToday, QTime(22, 30))};
    tavo::ui::RecordingMessageSink sink;
    std::unique_ptr<YstjFrm> audit;
};

}  // namespace

TEST_F(ReportPrintTest, TheIncomeReportPrintedAfterTheAuditLogCarriesNoneOfItsPageTexts)
{
    audit = std::make_unique<YstjFrm>(store, login);
    audit->show();
    // With the form's own timer stopped, the loop below drives the audit step by step until it
    // reports itself finished, without waiting for real time.
    audit->Timer1()->stop();
    while (!audit->Audit().Finished())
        audit->Timer1_Timer();
    const QString logPdf = root.filePath(QStringLiteral("log.pdf"));
    ASSERT_TRUE(printToPdf(logPdf, [&] { audit->CmdPrint_Click(); }));
    const QString log = PdfText(logPdf);
    // These two are assertions because the test rests on them: they show that the log does print
    // its head and foot and that the PDF text can be read back. Without them the EXPECT_FALSE
    // checks below could pass on texts that were never printed.
    ASSERT_TRUE(log.contains(QStringLiteral("夜审记录清单"))) << log.toStdString();
    ASSERT_TRUE(log.contains(QStringLiteral("制表人：夜审员"))) << log.toStdString();

    YybbFrm reports;
    const int kind = reports.BbZl()->findText(QStringLiteral("房费收入统计表"));
    ASSERT_GE(kind, 0);
    reports.BbZl()->setCurrentIndex(kind);
    // Qt emits activated for a user's choice but not for setCurrentIndex, so the signal is sent by
    // hand to make the form lay out the chosen kind.
    emit reports.BbZl()->activated(kind);
    reports.StDay()->setDate(kToday);
    reports.EndDay()->setDate(kToday);
    reports.MakeCmd_Click();
    // More than the caption row is needed, since a grid of captions alone opens no print job and
    // printToPdf would fail for the wrong reason.
    ASSERT_GT(reports.BbQd()->Rows(), 1);
    const QString reportPdf = root.filePath(QStringLiteral("report.pdf"));
    ASSERT_TRUE(printToPdf(reportPdf, [&] { reports.CmdPrint_Click(); }));
    const QString report = PdfText(reportPdf);
    EXPECT_TRUE(report.contains(QStringLiteral("房费收入统计表"))) << report.toStdString();
    EXPECT_FALSE(report.contains(QStringLiteral("夜审记录清单"))) << report.toStdString();
    EXPECT_FALSE(report.contains(QStringLiteral("制表人"))) << report.toStdString();
    // The clock's day with the month first. The report's own title writes its dates as 2027-05-20,
    // so this form would not come from there.
    EXPECT_FALSE(report.contains(QStringLiteral("05-20-2027"))) << report.toStdString();
}
