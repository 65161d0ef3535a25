// The report window offscreen over the in-memory store: the layout of every
// kind, keeping a made report, saving, printing, the reversed span, the
// close refused while a report is made, and its registration.
#include "client/common/ui/CmnGrd.h"
#include "client/common/ui/GridSort.h"
#include "client/common/rules/ExportFileName.h"
#include "client/core/AppPaths.h"
#include "client/core/ClockService.h"
#include "client/folios/rules/FolioPaths.h"
#include "client/reports/rules/ReportKind.h"
#include "client/reports/ui/Register.h"
#include "client/reports/ui/YybbFrm.h"
#include "client/shell/WindowRegistry.h"
#include "client/widgets/FlexGrid.h"
#include "client/widgets/ImageButton.h"
#include "shared/text/WireCodec.h"
#include "tests/support/FakeRvlStore.h"
#include "tests/support/GridTestSupport.h"
#include "tests/support/RecordingMessageSink.h"

#include <QComboBox>
#include <QDateEdit>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace hostra;
using namespace hostra::reports;

namespace {

// The first of a month, so the default start of a period kind is today itself.
const QDate kToday{2027, 8, 1};

// Gives each test a fresh store, login and export root and a fixed clock; the tests build their
// own window afterwards, so it finds these services already installed.
class YybbFrmTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(root.isValid());
        AppPaths::setRootForTests(root.path());
        SetProtocol(&store);
        SetClock(&clock);
        login.setUserName(QStringLiteral("王经理"));
        SetCurrentLogin(&login);
        // Every grid shares one sort cycle for the whole run: each test
        // starts with it as the program does.
        LastGridSort() = {};
    }
    void TearDown() override
    {
        SetCurrentLogin(nullptr);
        SetClock(nullptr);
        SetProtocol(nullptr);
        AppPaths::setRootForTests(QString());
    }

    static QStringList Captions(const FlexGrid& grid) { return grid.Matrix().RowTexts(0); }

    // Picks a kind as a clerk would: setCurrentIndex alone does not emit activated, so the signal
    // is sent by hand. That signal is what lays the window out, and it also resets the dates, so
    // tests set their dates after this call.
    void choose(YybbFrm& window, const QString& kind)
    {
        const int index = window.BbZl()->findText(kind);
        ASSERT_GE(index, 0);
        window.BbZl()->setCurrentIndex(index);
        emit window.BbZl()->activated(index);
    }

    // A room-fee journal of today with two entries.
    void putRoomFees()
    {
        // Two entries under today's journal, one of them negative: 210.00 - 95.50 gives the total
        // of 114.50 that the tests below look for.
        const QString item = QStringLiteral("房费明细信息");
        store.putItem(folios::ChargeJournalDb(item, kToday), item,
                      {{"1", "<费用名称>房费</费用名称><客人>张三</客人><金额>210.00</金额>"},
                       {"2", "<费用名称>房费</费用名称><客人>李四</客人><金额>-95.50</金额>"}});
    }

    QTemporaryDir root;
    FakeRvlStore store;
    FixedClock clock{QDateTime(kToday, QTime(10, 0))};
    MemoryLoginState login;
    tavo::ui::RecordingMessageSink sink;
};

}  // namespace

TEST_F(YybbFrmTest, OpensLaidOutForTheInHouseList)
{
    YybbFrm window;
    EXPECT_EQ(window.windowTitle(), "营业报表处理");
    EXPECT_EQ(window.BbZl()->count(), 23);
    EXPECT_EQ(window.BbZl()->currentText(), "在住客人清单");
    EXPECT_EQ(window.BbZlTag(), "在住客人清单");
    EXPECT_EQ(window.BbBt()->text(), "在住客人清单");
    EXPECT_EQ(window.BbQd()->Cols(), 29);
    EXPECT_EQ(window.BbQd()->Rows(), 1);
    EXPECT_EQ(window.StDay()->date(), kToday);
    EXPECT_EQ(window.EndDay()->date(), kToday);
    EXPECT_TRUE(window.StDay()->isEnabled());
    // The end date is open just for kinds that cover a period, and the in-house list is not one.
    EXPECT_FALSE(window.EndDay()->isEnabled());
    EXPECT_FALSE(window.CmdStop()->isEnabled());
    EXPECT_EQ(window.Jsr()->text(), "王经理");
    EXPECT_EQ(window.StDay()->displayFormat(), "yyyy-MM-dd");
}

TEST_F(YybbFrmTest, EveryKindLaysOutItsColumnsDatesAndAlignment)
{
    // Kinds whose day defaults to yesterday; every period kind starts on the
    // first of the month, which today is.
    const QStringList yesterdayKinds = {"楼层销售日报表", "客房住宿率日报表"};
    YybbFrm window;
    for (const ReportKind& kind : ReportKinds()) {
        SCOPED_TRACE(kind.name.toStdString());
        // Another date first, to see the layout reset it.
        window.StDay()->setDate(QDate(2020, 1, 1));
        choose(window, kind.name);
        // The first kind is laid out when the window opens, so choosing it is no change and the
        // 2020 date stays. The remaining kinds each replace the one before.
        if (kind.name == ReportKinds().first().name)
            continue;  // laid out already: nothing changes
        EXPECT_EQ(Captions(*window.BbQd()), kind.captions);
        EXPECT_EQ(window.BbQd()->Rows(), 1);
        EXPECT_EQ(window.BbBt()->text(), kind.name);
        EXPECT_EQ(window.StDay()->date(), yesterdayKinds.contains(kind.name) ? QDate(2027, 7, 31) : kToday);
        EXPECT_EQ(window.EndDay()->date(), kToday);
        EXPECT_EQ(window.EndDay()->isEnabled(), kind.period);
        // 4 is centred and 9 is the general alignment, which the income kinds use for their total
        // column.
        EXPECT_EQ(window.BbQd()->ColAlignment(0), 4);
        EXPECT_EQ(window.BbQd()->ColAlignment(1), kind.action == ReportAction::IncomeByDay ? 9 : 4);
    }
    choose(window, QStringLiteral("电话计费收入明细单"));
    EXPECT_EQ(window.BbQd()->Cols(), 18);
    choose(window, QStringLiteral("楼层销售日报表"));
    EXPECT_EQ(window.BbQd()->TextMatrix(0, 8), QStringLiteral("备注") + QString(12, QLatin1Char(' ')));
}

TEST_F(YybbFrmTest, ChoosingTheKindLaidOutKeepsTheReportAnotherKindDropsIt)
{
    putRoomFees();
    YybbFrm window;
    choose(window, QStringLiteral("房费收入明细单"));
    window.MakeCmd_Click();
    // The captions, two entries and the total row.
    ASSERT_EQ(window.BbQd()->Rows(), 4);
    EXPECT_EQ(window.BbBt()->text(), "房费收入明细单(2027-08-01)");
    EXPECT_EQ(window.BbQd()->TextMatrix(3, 0), "合计");
    EXPECT_EQ(window.BbQd()->TextMatrix(3, 7), "114.50");
    EXPECT_TRUE(window.MakeCmd()->isEnabled());
    EXPECT_FALSE(window.Busy());

    // Choosing the same kind again must not disturb anything: the rows stay, the new date stays,
    // and the title keeps the day the report was made for, not the date now in the field.
    window.StDay()->setDate(QDate(2027, 7, 20));
    choose(window, QStringLiteral("房费收入明细单"));
    EXPECT_EQ(window.BbQd()->Rows(), 4);
    EXPECT_EQ(window.StDay()->date(), QDate(2027, 7, 20));
    EXPECT_EQ(window.BbBt()->text(), "房费收入明细单(2027-08-01)");

    // Passing through another kind drops the report. Coming back gives a fresh layout with the
    // default date and a title without a day.
    choose(window, QStringLiteral("当日抵店客人清单"));
    choose(window, QStringLiteral("房费收入明细单"));
    EXPECT_EQ(window.BbQd()->Rows(), 1);
    EXPECT_EQ(window.StDay()->date(), kToday);
    EXPECT_EQ(window.BbBt()->text(), "房费收入明细单");
}

TEST_F(YybbFrmTest, AClickOnACaptionSortsTheReportRows)
{
    putRoomFees();
    YybbFrm window;
    window.show();
    choose(window, QStringLiteral("房费收入明细单"));
    window.MakeCmd_Click();
    ASSERT_EQ(window.BbQd()->Rows(), 4);
    test::ClickHeader(*window.BbQd(), 7);
    // Every row below the captions takes part, the total row too.
    EXPECT_EQ(test::Column(*window.BbQd(), 7), QStringList({"-95.50", "114.50", "210.00"}));
    // The total of 114.50 lies between the two amounts, so its row ends up in the middle.
    EXPECT_EQ(test::Column(*window.BbQd(), 0), QStringList({"2", "合计", "1"}));
}

TEST_F(YybbFrmTest, SavingWritesTheLogThenAGbkFixedWidthFileInTheExportFolder)
{
    putRoomFees();
    YybbFrm window;
    choose(window, QStringLiteral("房费收入明细单"));
    window.MakeCmd_Click();
    const QString title = QStringLiteral("房费收入明细单(2027-08-01)");
    const QString proposed = ProposedExportPath(title);
    EXPECT_EQ(QFileInfo(proposed).absolutePath(), QDir(AppPaths::exportDir()).absolutePath());
    // The answer is queued before the click, because the file name is asked for while
    // CmdFile_Click runs.
    sink.inputs.append(proposed);
    window.CmdFile_Click();

    ASSERT_EQ(login.log().size(), 1);
    EXPECT_EQ(login.log()[0], (MemoryLoginState::LogRecord{"各种报表保存操作", title}));
    const QList<tavo::ui::RecordingMessageSink::Call> inputs = sink.of(tavo::ui::RecordingMessageSink::Kind::Input);
    ASSERT_EQ(inputs.size(), 1);
    EXPECT_EQ(inputs[0].text, title + "的存放文件名：");
    EXPECT_EQ(inputs[0].extra, proposed);

    QFile file(proposed);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QList<QByteArray> lines = file.readAll().split('\n');
    // The captions, two entries and the total, each on a line of its own.
    ASSERT_GE(lines.size(), 4);
    // GBK bytes, and each column starts at the same place on every line.
    const QByteArray amount = tavo::EncodeWireText(QStringLiteral("金额"));
    // Positions are counted in bytes. A Chinese character takes two bytes in GBK, so columns that
    // line up in the file would not line up when counted in characters of the decoded text.
    const qsizetype at = lines[0].indexOf(amount);
    ASSERT_GT(at, 0);
    EXPECT_EQ(lines[1].indexOf("210.00"), at);
    EXPECT_EQ(lines[2].indexOf("-95.50"), at);
    EXPECT_EQ(lines[3].indexOf("114.50"), at);
    EXPECT_TRUE(lines[1].contains(tavo::EncodeWireText(QStringLiteral("张三"))));
}

TEST_F(YybbFrmTest, PrintingCaptionsOnlyWritesTheLogAndOpensNothing)
{
    YybbFrm window;
    choose(window, QStringLiteral("团队结算统计清单"));
    window.CmdPrint_Click();
    // The log entry is written even though there is no row to print; the result window is what
    // stays away.
    ASSERT_EQ(login.log().size(), 1);
    EXPECT_EQ(login.log()[0], (MemoryLoginState::LogRecord{"各种报表打印操作", "团队结算统计清单"}));
    EXPECT_FALSE(CmnGrd::Loaded());
    EXPECT_TRUE(sink.calls.isEmpty());
}

TEST_F(YybbFrmTest, AReversedSpanShowsItsMessageAndLeavesTheCaptions)
{
    putRoomFees();
    YybbFrm window;
    // Four kinds made in different ways, to show that they share the one check and its message.
    for (const char* kind : {"房费收入统计表", "团队结算统计清单", "客房住宿率统计表", "楼层销售统计表"}) {
        sink.calls.clear();
        choose(window, QString::fromUtf8(kind));
        // Set after choosing, which would reset it. The start is 2 August against an end of 1
        // August, so the span is reversed by a single day.
        window.StDay()->setDate(kToday.addDays(1));
        window.MakeCmd_Click();
        ASSERT_EQ(sink.calls.size(), 1);
        EXPECT_EQ(sink.calls[0].text, "统计报表起始日期不能大于终止日期");
        EXPECT_EQ(sink.calls[0].title, "时段错误");
        EXPECT_EQ(window.BbQd()->Rows(), 1);
        EXPECT_EQ(window.BbBt()->text(), QString::fromUtf8(kind));
        EXPECT_TRUE(window.MakeCmd()->isEnabled());
    }
}

// Every kind whose read gets no answer (the request refused, or its reply
// lost after the store served it) shows what it could read and names what
// it could not, never a report that looks whole.
TEST_F(YybbFrmTest, AReportWhosePartCouldNotBeReadNamesIt)
{
    putRoomFees();
    YybbFrm window;
    // word is the request that goes unanswered and part is what the message has to name: the day
    // for the reports read from daily records, the room list for the in-house guests.
    const struct {
        const char* kind;
        const char* word;
        const char* part;
    } cases[] = {{"房费收入统计表", "读取记录", "2027-08-01"},
                 {"房费收入明细单", "读取记录", "2027-08-01"},
                 {"在住客人清单", "数据库清单", "客房清单"},
                 {"客房住宿率统计表", "读取记录", "2027-08-01"}};
    for (const auto& c : cases) {
        // Two ways to get no answer: refused, where the reply takes the place of serving the
        // request, and lost, where the store has served it but the window sees an error. The
        // window has to treat them alike.
        for (const bool lost : {false, true}) {
            SCOPED_TRACE(QStringLiteral("%1 %2").arg(QString::fromUtf8(c.kind), lost ? "lost" : "refused").toStdString());
            sink.calls.clear();
            choose(window, QString::fromUtf8(c.kind));
            const QString word = QString::fromUtf8(c.word);
            if (lost)
                store.scriptReplyAfterServing(word, QStringLiteral("<ERROR>命令响应超时</ERROR>"));
            else
                store.scriptReply(word, QStringLiteral("<ERROR>无法连接服务器</ERROR>"));
            window.MakeCmd_Click();
            // Exactly one message, which names the part that was not read.
            EXPECT_EQ(sink.messageTexts(), QStringList{YybbFrm::kUnreadText + QString::fromUtf8(c.part)});
            EXPECT_EQ(sink.calls.value(0).title, QStringLiteral("错误"));
            EXPECT_TRUE(window.MakeCmd()->isEnabled());
            // Made again undisturbed, nothing is named.
            sink.calls.clear();
            // The scripted reply is used up by the first run, so this one reads normally. It shows
            // that the list of unread parts starts empty for each report.
            window.MakeCmd_Click();
            EXPECT_TRUE(sink.calls.isEmpty()) << sink.messageTexts().join(",").toStdString();
        }
    }
}

TEST_F(YybbFrmTest, TheWindowStaysWhileAReportIsMade)
{
    putRoomFees();
    YybbFrm window;
    window.show();
    choose(window, QStringLiteral("房费收入统计表"));
    // Starts as true so that the test fails if the store never yields and the close is never
    // tried.
    bool closedMeanwhile = true;
    // Called by the store in the middle of the report. A close granted here would take the window
    // away from under the code that is still filling it.
    store.onYield = [&] {
        EXPECT_TRUE(window.Busy());
        EXPECT_FALSE(window.MakeCmd()->isEnabled());
        closedMeanwhile = window.close();
    };
    window.MakeCmd_Click();
    // The callback captures locals of this test by reference, and it would also go on expecting a
    // busy window after the report is done.
    store.onYield = nullptr;
    EXPECT_FALSE(closedMeanwhile);
    EXPECT_TRUE(window.isVisible());
    // The captions, the one day of the span and the total. The fee name found in the journal adds
    // the third column.
    ASSERT_EQ(window.BbQd()->Rows(), 3);
    EXPECT_EQ(Captions(*window.BbQd()), QStringList({"日期", "总计", "房费"}));
    EXPECT_EQ(window.BbQd()->TextMatrix(2, 1), "114.50");
    EXPECT_EQ(window.BbBt()->text(), "房费收入统计表(2027-08-01到2027-08-01)");
    // Once the report is made the refusal is lifted.
    EXPECT_TRUE(window.close());
}

TEST(RegisterReports, RegistersTheReportWindow)
{
    WindowRegistry windows;
    RegisterReports(windows);
    EXPECT_EQ(windows.windowNames(), QStringList{"YybbFrm"});
    // Loaded by name as the shell does, with no parent to own it.
    QWidget* window = windows.load(QStringLiteral("YybbFrm"), nullptr);
    ASSERT_NE(window, nullptr);
    EXPECT_NE(qobject_cast<YybbFrm*>(window), nullptr);
    // The window would delete itself when closed; it is not closed here, so the test deletes it.
    EXPECT_TRUE(window->testAttribute(Qt::WA_DeleteOnClose));
    delete window;
}
