// The envelope and label window against the in-process server: a label
// format written over the protocol, an address list read from a GBK file,
// labels printed from their previews to PDF files read back with
// poppler-utils, the stop button during a slow read, the title and range
// checks, the format chooser, and the operator's closing phrases.
#include "tests/client/core/ClientTestSupport.h"

#include "client/common/ui/PhraseComboController.h"
#include "client/core/AppPaths.h"
#include "client/core/LoginState.h"
#include "client/core/ParameterSet.h"
#include "client/messaging/rules/LabelRules.h"
#include "client/messaging/ui/PlDyxf.h"
#include "client/print/PrtMeasure.h"
#include "client/print/PrtPageSink.h"
#include "client/print/PrtPrev.h"
#include "client/print/PrtSet.h"
#include "client/widgets/FlexGrid.h"
#include "client/widgets/ImageButton.h"
#include "shared/text/TaggedText.h"
#include "tests/support/ForwardingProtocolApi.h"
#include "tests/support/GridTestSupport.h"
#include "tests/support/PdfText.h"
#include "tests/support/RecordingMessageSink.h"

#include <QApplication>
#include <QComboBox>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPrinter>
#include <QProcess>
#include <QTimer>
#include <memory>

using namespace hostra;
using namespace hostra::test;
using tavo::ui::MsgButtons;

namespace {

// The backslash belongs to the database name sent over the protocol, so it is kept on each
// platform.
const QString kFormats = QStringLiteral("format\\信封标签打印格式.rvl");
const QString kFormat = QStringLiteral("标准信封");
// The name begins with the user name that SetUp gives the login; changing one without the other
// makes the phrase test read the wrong database.
const QString kPhrases = QStringLiteral("管理员信签打印惯用语.rvl");

// The number is padded to two digits and used for both tags, so n = 6 gives <06>…</06>. Further
// tags passed in more go inside the cell, before its closing tag.
QString Cell(int n, double left, double top, const QString& more = QString())
{
    return QStringLiteral("<%1><字体>宋体</字体><字号>11</字号><左边界>%2</左边界><上边界>%3</上边界>%4</%1>")
        .arg(n, 2, 10, QLatin1Char('0'))
        .arg(left)
        .arg(top)
        .arg(more);
}

// Cells 00 to 05 in two columns, the closing lines below with a designed
// text each.
QString LabelFormat()
{
    QString body;
    // Cells 0 to 2 stand at left 1 and cells 3 to 5 at left 10; each column starts again at the
    // top, so cell 4 is at 1 + 1 * 1.2 = 2.2.
    for (int n = 0; n <= 5; ++n)
        body += Cell(n, n < 3 ? 1 : 10, 1 + (n % 3) * 1.2);
    // The cell number is part of the designed text, so a printed label shows which closing line
    // fell back to its design: 设计落款8 is the third.
    for (int n = 6; n <= 8; ++n)
        body += Cell(n, 10, 5 + (n - 6) * 0.9, QStringLiteral("<文本>设计落款%1</文本>").arg(n));
    return QStringLiteral("\r\n<标题>\r\n<00><字体>黑体</字体><字号>14</字号><左边界>6</左边界><上边界>0</上边界>"
                          "<文本>信封标签</文本></00>\r\n</标题>\r\n<表芯>\r\n") +
           body + QStringLiteral("\r\n</表芯>\r\n");
}

QStringList Items(const QComboBox* box)
{
    QStringList items;
    for (int i = 0; i < box->count(); ++i)
        items << box->itemText(i);
    return items;
}

// sendEvent delivers the key before it returns, so a test can check the effect on its next line.
void Key(QWidget* target, int key, const QString& text = QString())
{
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, text);
    QApplication::sendEvent(target, &press);
}

// Reads of the paper answer late; meanwhile the test may act.
class SlowPaper final : public ForwardingProtocolApi {
public:
    using ForwardingProtocolApi::ForwardingProtocolApi;
    // Runs once, during the next read of the paper; a test sets it just before the batch it wants
    // to disturb.
    std::function<void()> whilePaperIsRead;

    QString ReadRecord(const QString& d, const QString& i, const QString& k) override
    {
        if (k == QStringLiteral("纸张") && whilePaperIsRead) {
            // The exchange empties the callback as it is scheduled, so later paper reads are not
            // delayed. The call is due after 5 ms, well inside the 80 ms pause, and so happens
            // before the read is answered.
            QTimer::singleShot(5, std::exchange(whilePaperIsRead, {}));
            Pause(80);
        }
        return ForwardingProtocolApi::ReadRecord(d, i, k);
    }
};

// Printing runs through windows that wait for the operator, so two timers play that part while the
// test body is still inside a click. Each preview becomes one entry in pdfs and one in
// busyWhilePreviewed, which lets a test count labels and see the window's state during each.
class PlDyxfE2E : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(root.isValid());
        // The client's folders get their own subfolder, apart from the list files and PDF files
        // the tests put directly in the root.
        AppPaths::setRootForTests(QDir(root.path()).filePath(QStringLiteral("client")));
        SetPrtMeasure(nullptr);  // the real font metrics
        InstallPrtFontSubstitutions();
        ASSERT_TRUE(server.start());
        ASSERT_EQ(client.exchange.ConnectServer(QStringLiteral("127.0.0.1"), server.port()), 0);
        ASSERT_EQ(Login(client.exchange, kUser, kPassword), 0);
        login.setUserName(QStringLiteral("管理员"));
        ASSERT_EQ(client.api.CreateDatabase(kFormats), 0);
        // The paper is stored beside the formats as a record of its own, which the chooser must
        // not offer as a format.
        ASSERT_EQ(client.api.WriteRecord(kFormats, QString(), QStringLiteral("纸张"),
                                         QStringLiteral("\r\n<纸宽>22</纸宽>\r\n<纸高>11</纸高>\r\n")),
                  0);
        ASSERT_EQ(client.api.WriteRecord(kFormats, QString(), kFormat, LabelFormat()), 0);

        // Each preview the labels open is printed to the next PDF file and
        // closed.
        QObject::connect(&previews, &QTimer::timeout, [this] {
            // The timer also fires when no preview is open, or while one is being handled;
            // handling keeps a nested event loop from printing the same preview twice.
            PrtPrev* prev = PrtPrev::loaded();
            if (handling || !prev || !prev->isVisible())
                return;
            handling = true;
            // Taken before printing and closing, while the batch is still at this label. The
            // window is tested first because the pointer may be empty.
            busyWhilePreviewed << (window && window->Busy() && window->CmdStop()->isEnabled());
            // The size is read before the append, so the files are named label1.pdf, label2.pdf
            // and so on in printing order.
            pdfs << QDir(root.path()).filePath(QStringLiteral("label%1.pdf").arg(pdfs.size() + 1));
            // The file name has to be set before the print click below, or the page would go to
            // the previous label's file.
            PrtPrinter().setOutputFileName(pdfs.last());
            prev->Cmd_Click(3);   // print
            prev->Cmd_Click(10);  // close
            handling = false;
        });
        // Confirms a PrtSet window as soon as it is visible, so that no test waits for an
        // operator.
        QObject::connect(&dialogs, &QTimer::timeout, [] {
            PrtSet* set = PrtSet::loaded();
            if (set && set->isVisible())
                set->Command1_Click();
        });
        // With an interval of 0 both timers fire whenever the event loop runs, including loops
        // started inside a click handler.
        previews.start(0);
        dialogs.start(0);
    }
    void TearDown() override
    {
        // The timers stop first because their handlers use the window and the preview. Deferred
        // deletions are then carried out while the client's folders are still set.
        previews.stop();
        dialogs.stop();
        window.reset();
        PrtPrev::unload();
        PrtSet::unload();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        // The printer, the parameter texts and the root outlive the fixture, so they are reset for
        // the next test.
        PrtPrinter().setOutputFileName(QString());
        SetParaTexts(nullptr);
        AppPaths::setRootForTests(QString());
    }

    // The window over the api, showing the list: its header line (row 1) and
    // the records 甲, 乙 and 丙 (rows 2 to 4).
    void open(ProtocolApi& api)
    {
        window = std::make_unique<PlDyxf>(api, login);
        window->show();
        listFile = root.filePath(QStringLiteral("名录.txt"));
        WriteGbkFile(listFile, QStringLiteral("邮政编码,单位地址,单位名称,负责人,联系人\r\n"
                                              "100000,北京西路1号,甲公司,张经理,小张\r\n"
                                              "200000,上海南路2号,乙公司,李经理,小李\r\n"
                                              "300000,广州东路3号,丙公司,王经理,小王\r\n"));
        window->SepFlg()->setEditText(QStringLiteral("半角逗号"));
        // The sink hands this path to the file choice, so it must be queued before the click that
        // opens it.
        sink.files << listFile;
        window->OpenCmd_Click();
        ASSERT_EQ(window->Sfile()->text(), listFile);
        // Five rows are the title row, the header line and three records; the row numbers used in
        // the tests rest on this.
        ASSERT_EQ(window->YbsjQd()->Rows(), 5);
        // Messages from loading are dropped, so each test sees only its own.
        sink.calls.clear();
    }
    void open() { open(client.api); }
    void closingLines(const QString& one, const QString& two, const QString& three)
    {
        window->Sgline1()->setEditText(one);
        window->SgLine2()->setEditText(two);
        window->SgLine3()->setEditText(three);
    }
    // The first click shows the chooser, the second prints.
    void batch(const QString& first, const QString& last)
    {
        // The numbers are grid rows, not record numbers: "3" to "4" prints 乙 and 丙.
        window->Bline()->setText(first);
        window->Eline()->setText(last);
        // A finished batch hides the chooser again, so it is opened only when hidden. With the
        // chooser already showing, this extra click would print and the one below would start
        // anew.
        if (window->DygsQd()->isHidden())
            window->Pldy_cmd_Click();
        ASSERT_FALSE(window->DygsQd()->isHidden());
        ASSERT_EQ(window->DygsQd()->currentText(), kFormat);
        window->Pldy_cmd_Click();
    }
    QStringList titles() const { return window->YbsjQd()->Matrix().RowTexts(0); }

    QTemporaryDir root;
    TestServer server;
    TestClient client;
    MemoryLoginState login;
    tavo::ui::RecordingMessageSink sink;
    // Built over the api and the login; being declared after client and login, it is also
    // destroyed before them.
    std::unique_ptr<PlDyxf> window;
    QString listFile;
    QTimer previews, dialogs;
    bool handling = false;
    QStringList pdfs;
    QList<bool> busyWhilePreviewed;
};

}  // namespace

TEST_F(PlDyxfE2E, TheWindowLoadsWithTheStandardTitlesAndAHiddenChooser)
{
    open();
    EXPECT_EQ(window->windowTitle(), "批量打印信封标签");
    EXPECT_EQ(Items(window->Bt()), QStringList({"邮编", "地址", "名称", "负责人", "称谓", "编号"}));
    // No title is chosen at the start, although the box is filled.
    EXPECT_EQ(window->Bt()->currentIndex(), -1);
    EXPECT_TRUE(window->DygsQd()->isHidden());
    EXPECT_TRUE(window->DygsXz()->isHidden());
    EXPECT_FALSE(window->CmdStop()->isEnabled());
    EXPECT_EQ(window->Pldy_cmd()->toolTip(), "批量打印");
    EXPECT_EQ(window->CmdStop()->toolTip(), "停止打印");
    // The synonyms and standard titles of the label list; 联系人 is neither.
    EXPECT_EQ(titles(), QStringList({"行号", "标记", "邮编", "地址", "名称", "负责人", ""}));
    EXPECT_EQ(window->YbsjQd()->Matrix().RowTexts(3),
              QStringList({"0003", "", "200000", "上海南路2号", "乙公司", "李经理", "小李"}));
}

TEST_F(PlDyxfE2E, ABatchPrintsOneLabelPerRowWithTheClosingLinesAndLogsIt)
{
    open();
    closingLines("此致", "敬礼", "财务部谨上");
    // Both labels are printed by the preview timer before this returns, so the PDF files can be
    // read at once.
    batch("3", "4");
    ASSERT_EQ(pdfs.size(), 2);
    // One entry per label: during both previews the window was busy and the stop button could be
    // clicked.
    EXPECT_EQ(busyWhilePreviewed, QList<bool>({true, true}));
    EXPECT_TRUE(sink.calls.isEmpty()) << sink.messageTexts().join(",").toStdString();
    const QString first = PdfText(pdfs[0]);
    const QString second = PdfText(pdfs[1]);
    for (const char* expected : {"信封标签", "200000", "上海南路2号", "乙公司", "李经理", "此致", "敬礼", "财务部谨上"})
        EXPECT_TRUE(first.contains(QString::fromUtf8(expected))) << expected << "\n" << first.toStdString();
    for (const char* expected : {"300000", "广州东路3号", "丙公司", "此致", "敬礼", "财务部谨上"})
        EXPECT_TRUE(second.contains(QString::fromUtf8(expected))) << expected << "\n" << second.toStdString();
    // Typed closing lines replace the designed texts; the untitled column
    // and the other rows are not printed.
    for (const char* absent : {"设计落款", "小李", "甲公司", "丙公司"})
        EXPECT_FALSE(first.contains(QString::fromUtf8(absent))) << absent;

    EXPECT_FALSE(window->Busy());
    EXPECT_FALSE(window->CmdStop()->isEnabled());
    EXPECT_TRUE(window->Pldy_cmd()->isEnabled());
    EXPECT_TRUE(window->DygsQd()->isHidden());
    // The whole batch leaves one log record; its count is 4 - 3 + 1 = 2.
    EXPECT_EQ(login.log(), (QList<MemoryLoginState::LogRecord>{
                               {"执行客户名录批量打印功能", "打印数量：2，打印文件：" + listFile}}));
}

TEST_F(PlDyxfE2E, AStopClickWhileTheFirstLabelReadsItsPaperEndsTheBatchAfterIt)
{
    SlowPaper slow(client.api);
    open(slow);
    // The third line is left empty on purpose, to show below that an empty line falls back to the
    // design while typed ones replace it.
    closingLines("此致", "敬礼", "");
    // An undisturbed batch first, without a callback, so that the stop is tested on a window that
    // has already printed.
    batch("3", "4");
    ASSERT_EQ(pdfs.size(), 2);  // the stop button is idle between batches
    login.clearLog();

    // Both start with the value that fails the checks, so a callback that never ran cannot pass
    // for a working stop button.
    bool clicked = false;
    bool closed = true;
    slow.whilePaperIsRead = [&] {
        clicked = window->CmdStop()->isEnabled();
        ClickAt(window->CmdStop(), window->CmdStop()->rect().center());
        // close() returns false when the window refuses; going away here would destroy it under
        // its own running batch.
        closed = window->close();  // the batch runs inside the window
    };
    batch("3", "4");
    EXPECT_TRUE(clicked);
    EXPECT_FALSE(closed);
    EXPECT_TRUE(window->isVisible());
    // Two files from the first batch and one from the stopped one: the label in progress is
    // finished and row 4 is not started.
    ASSERT_EQ(pdfs.size(), 3);
    const QString text = PdfText(pdfs[2]);
    EXPECT_TRUE(text.contains("乙公司")) << text.toStdString();
    // The empty third closing line prints its cell's designed text.
    EXPECT_TRUE(text.contains("设计落款8")) << text.toStdString();
    EXPECT_FALSE(window->Busy());
    EXPECT_FALSE(window->CmdStop()->isEnabled());
    EXPECT_TRUE(window->Pldy_cmd()->isEnabled());
    // The remark counts the planned labels.
    EXPECT_EQ(login.log(), (QList<MemoryLoginState::LogRecord>{
                               {"执行客户名录批量打印功能", "打印数量：2，打印文件：" + listFile}}));
}

TEST_F(PlDyxfE2E, TitlesChosenAndClearedInBtDecideWhatASingleLabelPrints)
{
    open();
    // Esc in Bt clears the current column's title: 负责人 is not printed.
    window->YbsjQd()->SetRow(2);
    // Column 5 holds 负责人, since the two leading columns are the row number and the mark.
    window->YbsjQd()->SetCol(5);
    Key(window->Bt(), Qt::Key_Escape);
    EXPECT_EQ(titles().value(5), "");
    // The contact column becomes 称谓.
    window->YbsjQd()->SetCol(6);
    // Index 4 is 称谓 in the list of Bt. Setting the index from code does not emit activated, which
    // Qt sends for a user's choice, so the test emits it itself.
    window->Bt()->setCurrentIndex(4);
    emit window->Bt()->activated(4);
    EXPECT_EQ(titles().value(6), "称谓");

    window->cmdSinglePrint_Click();  // shows the chooser
    ASSERT_FALSE(window->DygsXz()->isHidden());
    EXPECT_TRUE(pdfs.isEmpty());
    // Enter in the chooser prints the current row, 甲, with the format selected there.
    Key(window->DygsQd(), Qt::Key_Return, "\r");
    ASSERT_EQ(pdfs.size(), 1);
    const QString text = PdfText(pdfs[0]);
    // 小张 is printed now because its column has been given a title; in the batch test the same
    // column had none and stayed off the label.
    for (const char* expected : {"100000", "北京西路1号", "甲公司", "小张"})
        EXPECT_TRUE(text.contains(QString::fromUtf8(expected))) << expected << "\n" << text.toStdString();
    EXPECT_FALSE(text.contains("张经理")) << text.toStdString();
    EXPECT_TRUE(login.log().isEmpty());  // a single label is not logged

    // Without a 邮编 column nothing prints.
    window->YbsjQd()->SetCol(2);
    Key(window->Bt(), Qt::Key_Escape);
    window->cmdSinglePrint_Click();
    // A double click in the chooser starts the printing as Enter does. The title check comes at
    // this step, so showing the chooser above brings no message of its own.
    SendMouse(window->DygsQd(), QEvent::MouseButtonDblClick, QPoint(3, 3));
    EXPECT_EQ(sink.messageTexts(), QStringList({"标题还没有设定邮编栏？"}));
    batch("2", "3");
    EXPECT_EQ(sink.messageTexts(), QStringList({"标题还没有设定邮编栏？", "标题还没有设定邮编栏？"}));
    // Still the one file from the first part of the test.
    EXPECT_EQ(pdfs.size(), 1);
    EXPECT_TRUE(login.log().isEmpty());
}

TEST_F(PlDyxfE2E, AnInvalidRangeIsReportedAndPrintsNothing)
{
    open();
    // In turn: no first row, a first row of 0, a range the wrong way round, and a last row of 5
    // where the grid ends at 4.
    for (const auto& [first, last] : {std::pair{"", "3"}, std::pair{"0", "3"}, std::pair{"4", "3"}, std::pair{"3", "5"}}) {
        // Cleared for each range so that the count of one below belongs to this range alone.
        sink.calls.clear();
        batch(first, last);
        ASSERT_EQ(sink.calls.size(), 1) << first << ".." << last;
        EXPECT_EQ(sink.calls[0].text, "打印起始行或者打印终止行号错误!");
        EXPECT_EQ(sink.calls[0].title, "请检查");
        EXPECT_EQ(sink.calls[0].buttons, MsgButtons::OkCancel);
    }
    EXPECT_TRUE(pdfs.isEmpty());
    EXPECT_TRUE(login.log().isEmpty());
    EXPECT_FALSE(window->CmdStop()->isEnabled());
}

TEST_F(PlDyxfE2E, AFormatDeletedAfterTheChooserWasFilledIsReportedAndNothingPrints)
{
    open();
    // The range is still empty here, yet no error comes: the first click only fills and shows the
    // chooser.
    window->Pldy_cmd_Click();
    ASSERT_EQ(Items(window->DygsQd()), QStringList({kFormat}));
    // The chooser keeps its entry, so the next click asks for a format the server no longer has.
    ASSERT_EQ(client.api.DeleteItem(kFormats, kFormat), 0);
    window->Bline()->setText("2");
    window->Eline()->setText("2");
    window->Pldy_cmd_Click();
    EXPECT_EQ(sink.messageTexts(), QStringList({"打印格式标准信封不存在!"}));
    EXPECT_TRUE(pdfs.isEmpty());
    // label1.pdf is the name the preview timer would have given the first label.
    EXPECT_FALSE(QFileInfo::exists(QDir(root.path()).filePath("label1.pdf")));
    EXPECT_TRUE(login.log().isEmpty());
    EXPECT_TRUE(window->DygsQd()->isHidden());
}

namespace {

// The format list's first fetch gets no answer.
class UnreadFormatList final : public ForwardingProtocolApi {
public:
    using ForwardingProtocolApi::ForwardingProtocolApi;
    bool lost = false;
    // Counted per object, so the second request is forwarded and the retry can succeed.
    int failures = 1;
    QString GetItemName(const QString& d, int n) override
    {
        // Only the start of the format list is refused; the phrase lists and other databases are
        // read as usual.
        if (d.contains(QStringLiteral("信封标签打印格式")) && n <= 1 && failures > 0) {
            --failures;
            // The server handles the request, but its answer is thrown away, so the window sees
            // the same as for a refused one.
            if (lost)
                ForwardingProtocolApi::GetItemName(d, n);  // served, its reply lost
            return Unanswered();
        }
        return ForwardingProtocolApi::GetItemName(d, n);
    }
};

}  // namespace

// A format list whose read gets no answer is told, never offered as a
// database without formats; asked again, it is read again.
TEST_F(PlDyxfE2E, AFormatListWithoutAnAnswerIsToldAndReadAgain)
{
    for (const bool lost : {false, true}) {
        SCOPED_TRACE(lost ? "lost" : "refused");
        UnreadFormatList api(client.api);
        api.lost = lost;
        sink.calls.clear();
        open(api);
        window->Bline()->setText("2");
        window->Eline()->setText("2");
        window->Pldy_cmd_Click();
        EXPECT_EQ(sink.messageTexts(), QStringList({"打印格式清单读取失败，请重试！"}));
        // The chooser stays empty after the failed read, and the second click below must fetch the
        // list instead of printing.
        EXPECT_EQ(window->DygsQd()->count(), 0);
        sink.calls.clear();
        window->Pldy_cmd_Click();
        EXPECT_EQ(Items(window->DygsQd()), QStringList({kFormat}));
        EXPECT_TRUE(sink.calls.isEmpty());
        EXPECT_TRUE(pdfs.isEmpty());
        // The window was built over this round's api, which ends with the round, so the window has
        // to go first.
        window.reset();
    }
}

TEST_F(PlDyxfE2E, AFormatDatabaseWithoutFormatsLeavesTheChooserEmptyAndAsksAgain)
{
    ParameterTextMap paras;
    // This parameter replaces the folder part "format\\", so the window looks for its formats in
    // the database created below and not in the one from SetUp.
    paras.set("XtgsLj", "blank\\");
    SetParaTexts(&paras);
    const QString blank = QStringLiteral("blank\\信封标签打印格式.rvl");
    ASSERT_EQ(client.api.CreateDatabase(blank), 0);
    // Only the paper is stored, and it must not show up as a format.
    ASSERT_EQ(client.api.WriteRecord(blank, QString(), "纸张", "<纸宽>22</纸宽>"), 0);
    open();
    window->Bline()->setText("2");
    window->Eline()->setText("2");
    window->Pldy_cmd_Click();
    EXPECT_FALSE(window->DygsXz()->isHidden());
    EXPECT_EQ(window->DygsQd()->count(), 0);
    // Asked again, the chooser reads the database again.
    ASSERT_EQ(client.api.WriteRecord(blank, QString(), "窄信封", LabelFormat()), 0);
    window->Pldy_cmd_Click();
    // The new format is listed and 纸张 is not. This click only filled the chooser again, so no
    // label is printed.
    EXPECT_EQ(Items(window->DygsQd()), QStringList({"窄信封"}));
    EXPECT_TRUE(pdfs.isEmpty());
    EXPECT_TRUE(sink.calls.isEmpty());

    // Esc hides the chooser; after a read that took no line a single label
    // does nothing, not even showing it.
    Key(window->DygsQd(), Qt::Key_Escape);
    EXPECT_TRUE(window->DygsXz()->isHidden());
    // Queued as the answer to the second file choice; open() has already used up the first.
    sink.files << root.filePath("none.txt");
    WriteGbkFile(root.filePath("none.txt"), "\r\n");
    window->OpenCmd_Click();
    // The lone line break yields no record, so just the title row is left and there is no row to
    // print.
    ASSERT_EQ(window->YbsjQd()->Rows(), 1);
    window->cmdSinglePrint_Click();
    EXPECT_TRUE(window->DygsXz()->isHidden());
    EXPECT_TRUE(pdfs.isEmpty());
}

TEST_F(PlDyxfE2E, ClosingPhrasesAreKeptPerListInTheOperatorsDatabase)
{
    open();
    // Widgets take the keyboard focus only in the active window, and the focus check below depends
    // on that.
    QApplication::setActiveWindow(window.get());
    window->SgLine2()->setFocus();
    window->SgLine2()->setEditText(" 此致敬礼 ");
    Key(window->SgLine2(), Qt::Key_Return, "\r");
    // The blanks around the typed phrase are trimmed before it is listed and stored.
    EXPECT_EQ(Items(window->SgLine2()), QStringList({"此致敬礼"}));
    EXPECT_NE(window->focusWidget(), window->SgLine2());
    // Each closing line has an item of its own, here 落款2, with numbered records under it. The
    // first line's item must stay unwritten, which the server may answer with an empty text or an
    // <ERROR> reply.
    const QString stored = client.api.ReadRecord(kPhrases, QStringLiteral("落款2"), QStringLiteral("记录01"));
    EXPECT_EQ(tavo::GetTagValue(stored, "内容"), "此致敬礼");
    EXPECT_TRUE(client.api.ReadRecord(kPhrases, QString(), QStringLiteral("落款1")).isEmpty() ||
                client.api.ReadRecord(kPhrases, QString(), QStringLiteral("落款1")).contains("<ERROR>"));
    window->Default()->setEditText("无");
    // The fourth list is stored through its controller directly, without a key press.
    ASSERT_TRUE(window->Phrases(window->Default())->EnterPhrase());

    // The first window is destroyed before the new one is made, so the phrases seen below can only
    // come from the server.
    window.reset();
    window = std::make_unique<PlDyxf>(client.api, login);
    EXPECT_EQ(Items(window->SgLine2()), QStringList({"此致敬礼"}));
    // A stored phrase is offered in the list but not put into the line, so it is not printed
    // unless chosen.
    EXPECT_EQ(window->SgLine2()->currentText(), "");
    EXPECT_TRUE(Items(window->Sgline1()).isEmpty());
    EXPECT_TRUE(Items(window->SgLine3()).isEmpty());
    EXPECT_EQ(Items(window->Default()), QStringList({"无"}));

    // Another operator has lists of their own.
    MemoryLoginState other;
    // The database name starts with the user name, so 张三 reads a different database and finds no
    // phrases.
    other.setUserName("张三");
    PlDyxf theirs(client.api, other);
    EXPECT_TRUE(Items(theirs.SgLine2()).isEmpty());
}
