// The mass SMS window end to end through its files: building the SMS list,
// writing the sender's file, clearing messages, removing repeated numbers,
// and the template history in the work folder.
#include "tests/client/messaging/ui/MessagingTestSupport.h"

#include "client/common/ui/WaitFrm.h"
#include "client/core/MenuCatalogue.h"
#include "client/messaging/ui/QfdxFrm.h"
#include "client/messaging/ui/Register.h"
#include "client/messaging/ui/SourceList.h"
#include "client/shell/WindowRegistry.h"
#include "client/widgets/FlexGrid.h"
#include "tests/support/FileSizeLimit.h"
#include "tests/support/GridTestSupport.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>

using namespace hostra;
using namespace hostra::test;
using tavo::ui::MsgAnswer;
using tavo::ui::MsgButtons;
using Kind = tavo::ui::RecordingMessageSink::Kind;

namespace {

// Drives the mass SMS window through its own widgets and checks the grids, counters, written files
// and recorded messages that result. A test usually fills the source grid and a template, clicks
// MakeSms to build the message list, then FileSave to write it; SmsRows() skips the first half by
// filling the message list directly. The base class supplies the temporary root folder and the
// sink, which stands in for the message boxes and file dialogs. Replies in sink.files and
// sink.answers must therefore be queued before the click that needs them.
class QfdxFrmTest : public MessagingTest {
protected:
    QfdxFrmTest() { window = std::make_unique<QfdxFrm>(); }

    // The source list and its selection, as a mouse action leaves them.
    void Source(const QList<QStringList>& rows, int first, int last)
    {
        // Row 0 holds the titles, so first and last count from 1. No mouse event reaches the grid
        // here, so SelectionCount() is called by hand; it writes the number of selected rows into
        // TxtLine, which MakeSms goes by.
        FillGrid(*window->SrcList(), rows);
        window->SrcList()->SetRow(first);
        window->SrcList()->SetRowSel(last);
        window->Source()->SelectionCount();
    }
    void SmsRows(const QList<QStringList>& rows)
    {
        // The title row is put in front so that a test's first message lands in row 1, as it does
        // in a list built by the window.
        FillGrid(*window->SmsList(), QList<QStringList>({{"手机", "短信内容"}}) + rows);
    }
    QStringList FileLines(const QString& path) const
    {
        // A file whose last line ends in CRLF gives one empty string at the end of the list, which
        // is why the expected lists close with "".
        return tavo::DecodeGbk(FileBytes(path)).split("\r\n");
    }

    std::unique_ptr<QfdxFrm> window;
};

TEST_F(QfdxFrmTest, OpensWithItsPagesAndTheBraceCheck)
{
    EXPECT_EQ(window->windowTitle(), "群发短信");
    ASSERT_EQ(window->SSTab1()->count(), 3);
    EXPECT_EQ(window->SSTab1()->tabText(0), "目标号码信息");
    EXPECT_EQ(window->SSTab1()->tabText(1), "短信息内容");
    EXPECT_EQ(window->SSTab1()->tabText(2), "发送结果清单");
    EXPECT_EQ(window->SmsFile()->text(), "Send.Cmd");
    EXPECT_EQ(window->SmsList()->Matrix().RowTexts(0), QStringList({"手机", "短信内容"}));

    // The last brace is left open. The window then blocks the build and shows {} in place of a
    // length.
    window->SmsFmt()->setPlainText("{称谓}{联系人");
    EXPECT_FALSE(window->MakeSms()->isEnabled());
    EXPECT_EQ(window->SmsMsgLen()->text(), "{}");
    window->SmsFmt()->setPlainText("{称谓}{联系人}");
    EXPECT_TRUE(window->MakeSms()->isEnabled());
    EXPECT_EQ(window->SmsMsgLen()->text(), "0");
    // Only the text outside the placeholders is counted: 好啊 gives 2, while the two placeholders
    // before it gave 0.
    window->SmsFmt()->setPlainText("{称谓}{联系人}好啊");
    EXPECT_EQ(window->SmsMsgLen()->text(), "2");
}

TEST_F(QfdxFrmTest, FiveSelectedRowsGiveThreeMessagesInTheWrittenFile)
{
    // Five rows become three messages: 138-0013 8001 loses its dash and blank, the second
    // 13800138002 is dropped as a repeat, and 123456 is left out as no mobile number. The empty 称谓
    // of 王五 expands to nothing.
    Source({{"手机号码", "称谓", "联系人"},
            {"138-0013 8001", "先生", "张三"},
            {"13800138002", "女士", "李四"},
            {"13800138002", "女士", "李四"},
            {"13800138004", "", "王五"},
            {"123456", "先生", "赵六"}},
           1, 5);
    EXPECT_EQ(window->Source()->TxtLine()->text(), " 5");
    window->SmsFmt()->setPlainText("{联系人}{称谓}：\n明天开会");
    window->MakeSms()->click();
    // The list keeps the line break of the template; it turns into a blank only in the file.
    EXPECT_EQ(window->SmsList()->Matrix().RowTexts(1), QStringList({"13800138001", "张三先生：\n明天开会"}));
    EXPECT_EQ(Column(*window->SmsList(), 0), QStringList({"13800138001", "13800138002", "13800138004"}));
    EXPECT_EQ(window->SmsNum()->text(), "3");

    const QString path = root.filePath("out/send.txt");
    // The folder has to exist beforehand, because saving into a missing one is reported as an
    // error.
    QDir().mkpath(root.filePath("out"));
    sink.files = {path};
    window->FileSave()->click();
    EXPECT_EQ(window->SmsFile()->text(), path);
    EXPECT_EQ(FileLines(path), QStringList({"13800138001 张三先生： 明天开会", "13800138002 李四女士： 明天开会",
                                            "13800138004 王五： 明天开会", ""}));
    // The longest line counts 5 for 张三先生：, 1 for the blank and 4 for 明天开会, so 10; the one for 王五
    // has 8.
    EXPECT_EQ(window->SmsMaxLen()->text(), "10");
    EXPECT_EQ(sink.messageTexts(), QStringList({"生成:" + path + ",共:3条短信息!"}));
    EXPECT_EQ(sink.calls.last().title, "完成");
    // The first proposal is the default name in the export folder.
    EXPECT_EQ(sink.of(Kind::SaveFile)[0].extra, QDir(AppPaths::exportDir()).filePath("Send.Cmd"));
}

TEST_F(QfdxFrmTest, EachRowsOwnTextAndTheRefusals)
{
    // Without a selection.
    Source({{"手机号码", "短信内容"}, {"13800138001", "{手机号码}您好"}}, 1, 1);
    // The grid still has its selected row. Emptying the count alone is enough to make MakeSms
    // refuse.
    window->Source()->TxtLine()->clear();
    window->MakeSms()->click();
    EXPECT_EQ(sink.messageTexts(), QStringList({"请先选择一批目标行,再点击本按钮"}));
    EXPECT_EQ(window->SmsList()->Rows(), 1);

    // A row's own 短信内容 is expanded in place of the template, which still
    // has to hold 4 characters.
    window->Source()->SelectionCount();
    window->SmsFmt()->setPlainText("abc");
    window->MakeSms()->click();
    EXPECT_EQ(window->SmsList()->Rows(), 1);
    window->SmsFmt()->setPlainText("abcd");
    window->MakeSms()->click();
    // The placeholder in the row's own text is expanded too, and nothing of abcd appears in the
    // message.
    EXPECT_EQ(window->SmsList()->Matrix().RowTexts(1), QStringList({"13800138001", "13800138001您好"}));

    // No 手机号码 column: the previous list stays.
    Source({{"手机", "联系人"}, {"13800138009", "x"}}, 1, 1);
    window->MakeSms()->click();
    EXPECT_EQ(sink.messageTexts().last(), "群发短信息,必须在原始文件中含有'手机号码'字段!");
    EXPECT_EQ(sink.calls.last().title, "请重新操作");
    // Two rows are the titles and the one message built before the refusal.
    EXPECT_EQ(window->SmsList()->Rows(), 2);
}

// A file without a title row gets 手机 as the title of its number column, which the build does not
// accept as 手机号码. Choosing the first entry of the title box for that column makes the same rows
// usable.
TEST_F(QfdxFrmTest, ATitleLessPhoneListNeedsItsTitleFromTheTitleBox)
{
    const QString path = GbkFile("phones.txt", "13800138001 张三\r\n13900139002 李四\r\n");
    window->Source()->TxtFile()->setText(path);
    // sendEvent() delivers the key at once, so the file is loaded when the call returns.
    QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    QApplication::sendEvent(window->Source()->TxtFile(), &enter);
    ASSERT_EQ(window->SrcList()->TextMatrix(0, 0), "手机");
    // The supplied title took row 0, so both lines of the file are data in rows 1 and 2.
    window->SrcList()->SetRow(1);
    window->SrcList()->SetRowSel(2);
    window->SmsFmt()->setPlainText("通知：明天开会");
    window->MakeSms()->click();
    EXPECT_EQ(sink.messageTexts().last(), "群发短信息,必须在原始文件中含有'手机号码'字段!");
    EXPECT_EQ(window->SmsList()->Rows(), 1);

    window->SrcList()->SetCol(0);
    window->Source()->Bt()->setCurrentIndex(0);
    // Qt emits activated for a choice by the user and not for setCurrentIndex(), so the signal is
    // raised by hand.
    emit window->Source()->Bt()->activated(0);
    window->SrcList()->SetRow(1);
    window->SrcList()->SetRowSel(2);
    window->MakeSms()->click();
    EXPECT_EQ(Column(*window->SmsList(), 0), QStringList({"13800138001", "13900139002"}));
}

TEST_F(QfdxFrmTest, ExistingFileIsReplacedOnYesAndExtendedOnNo)
{
    const QString path = root.filePath("Send.Cmd");
    WriteFileBytes(path, "old line\r\nmore\r\n");
    SmsRows({{"13800138001", "第一条"}});
    sink.files = {path};
    sink.answers = {MsgAnswer::Yes};
    window->FileSave()->click();
    EXPECT_EQ(sink.messageTexts().first(), "文件已经存在，覆盖吗？否则采用追加方式。");
    EXPECT_EQ(sink.of(Kind::Message).first().buttons, MsgButtons::YesNo);
    EXPECT_EQ(FileLines(path), QStringList({"13800138001 第一条", ""}));

    SmsRows({{"13900139002", "第二条"}});
    sink.files = {path};
    sink.answers = {MsgAnswer::No};
    window->FileSave()->click();
    // The line written after Yes is still there and the new one follows directly, since the file
    // already ended in a line break.
    EXPECT_EQ(FileLines(path), QStringList({"13800138001 第一条", "13900139002 第二条", ""}));
}

TEST_F(QfdxFrmTest, SeventyCharactersAreWrittenSeventyOneRefused)
{
    const QString path = root.filePath("long.txt");
    SmsRows({{"13800138001", QString(70, QChar(u'好'))}});
    sink.files = {path};
    window->FileSave()->click();
    EXPECT_TRUE(QFile::exists(path));
    EXPECT_EQ(window->SmsMaxLen()->text(), "70");

    // With the old file gone, no overwrite question comes up, and the later exists() check can
    // only be met by a new write.
    QFile::remove(path);
    // The cell holds 68 + 2 + 1 = 71 characters, but the written line has 70, so the limit must be
    // applied to the text as written.
    SmsRows({{"13800138001", QString(68, QChar(u'好')) + "\r\n短"}, {"13800138002", "短"}});
    sink.calls.clear();
    sink.files = {path};
    window->FileSave()->click();
    EXPECT_EQ(window->SmsMaxLen()->text(), "70");  // the line break is written as one blank
    EXPECT_TRUE(QFile::exists(path));

    QFile::remove(path);
    SmsRows({{"13800138001", QString(71, QChar(u'好'))}});
    sink.calls.clear();
    sink.files = {path};
    window->FileSave()->click();
    EXPECT_EQ(sink.messageTexts(), QStringList({"短信息的长度有的超过70个字符!请先删除或调整"}));
    EXPECT_EQ(sink.of(Kind::Message)[0].title, "不能执行");
    EXPECT_FALSE(QFile::exists(path));
    // The length is shown even though the save was refused, so the operator sees by how much the
    // text is over.
    EXPECT_EQ(window->SmsMaxLen()->text(), "71");
}

TEST_F(QfdxFrmTest, AFileThatCannotBeWrittenIsReportedAndACancelWritesNothing)
{
    SmsRows({{"13800138001", "您好"}});
    const QString path = root.filePath("missing/folder/send.txt");
    sink.files = {path};
    window->FileSave()->click();
    EXPECT_EQ(sink.messageTexts(), QStringList({"不能生成文件:" + path}));
    EXPECT_EQ(sink.of(Kind::Message)[0].title, "结果没有产生");

    sink.calls.clear();
    // The one queued file name was used up by the save before, so this dialog returns none.
    window->FileSave()->click();  // the dialog is cancelled
    EXPECT_EQ(sink.of(Kind::SaveFile).size(), 1);
    EXPECT_TRUE(sink.messageTexts().isEmpty());
    EXPECT_EQ(window->SmsFile()->text(), "");
}

TEST_F(QfdxFrmTest, ClearRemovesExactlyTheSelectedMessages)
{
    const struct {
        // The selection may be drawn upwards: row 3 with rowSel 2 has to remove the same messages
        // as 2 to 3.
        int row, rowSel;
        QStringList left;
    } cases[] = {
        {4, 4, {"1", "2", "3"}},
        {2, 3, {"1", "4"}},
        {3, 2, {"1", "4"}},
        {1, 4, {}},
    };
    for (const auto& c : cases) {
        // The list is filled again for each case, because the case before has removed rows from
        // it.
        SmsRows({{"1", "a"}, {"2", "b"}, {"3", "c"}, {"4", "d"}});
        window->SmsList()->SetRow(c.row);
        window->SmsList()->SetRowSel(c.rowSel);
        window->Clear_cmd()->click();
        EXPECT_EQ(Column(*window->SmsList(), 0), c.left) << c.row << "-" << c.rowSel;
        EXPECT_EQ(window->SmsNum()->text(), QString::number(c.left.size()));
    }
}

TEST_F(QfdxFrmTest, SmsListEditorWalksDownInTheTextColumn)
{
    SmsRows({{"1", "a"}, {"2", "b"}, {"", "c"}});
    window->SmsList()->SetRow(1);
    window->SmsList()->SetCol(1);
    QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    QApplication::sendEvent(window->SmsList(), &enter);
    EXPECT_EQ(std::pair(window->SmsList()->Row(), window->SmsList()->Col()), std::pair(2, 1));
    QApplication::sendEvent(window->SmsList(), &enter);
    EXPECT_EQ(std::pair(window->SmsList()->Row(), window->SmsList()->Col()), std::pair(3, 1));
    // The typed x is appended to the cell as a capital, so c becomes cX.
    QKeyEvent x(QEvent::KeyPress, Qt::Key_X, Qt::NoModifier, "x");
    QApplication::sendEvent(window->SmsList(), &x);
    EXPECT_EQ(window->SmsList()->TextMatrix(3, 1), "cX");

    // The header is clicked at its place on screen, so its page must be in front and the window
    // shown.
    window->SSTab1()->setCurrentIndex(2);
    window->show();
    // Clicking the title of the text column works out the longest message again: a and b have 1
    // character, cX has 2.
    ClickHeader(*window->SmsList(), 1);
    EXPECT_EQ(window->SmsMaxLen()->text(), "2");
}

TEST_F(QfdxFrmTest, SortCmdRemovesRepeatedNumbersAndSelectsEveryRow)
{
    WaitFrm::Instance();
    // 13900139000 occurs twice. The result is in ascending order with one row per number, and the
    // selection grows from one row to both.
    Source({{"手机号码", "联系人"}, {"13900139000", "a"}, {"13800138000", "b"}, {"13900139000", "c"}}, 1, 1);
    window->SortCmd()->click();
    EXPECT_EQ(Column(*window->SrcList(), 0), QStringList({"13800138000", "13900139000"}));
    EXPECT_EQ(window->Source()->TxtLine()->text(), " 2");
    EXPECT_EQ(window->SrcList()->Row(), 1);
    EXPECT_EQ(window->SrcList()->RowSel(), 2);
    ASSERT_FALSE(WaitFrm::Instance().History().isEmpty());
    EXPECT_TRUE(WaitFrm::Instance().History().last().contains("完成排序，共删除： 1个相同号码！"));
    // The wait window is shared through Instance() and does not go away with the SMS window;
    // deleting it keeps this history out of later tests.
    delete &WaitFrm::Instance();
}

TEST_F(QfdxFrmTest, HistoryIsKeptInTheWorkFolderBetweenOpenings)
{
    QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    window->SmsFmt()->setPlainText("{联系人}您好");
    QApplication::sendEvent(window->SmsFmt(), &enter);
    // This template has a line break inside. It is one entry now, but the file does not mark where
    // an entry ends, so it comes back as two and the count goes from 2 to 3.
    window->SmsFmt()->setPlainText("第一行\n第二行");
    QApplication::sendEvent(window->SmsFmt(), &enter);
    ASSERT_EQ(window->SmsHist()->count(), 2);
    window->close();

    const QString path = QDir(AppPaths::workDir()).filePath("smshist.log");
    EXPECT_EQ(QfdxFrm::HistoryPath(), path);
    EXPECT_EQ(FileBytes(path), tavo::EncodeWireText(QStringLiteral("{联系人}您好\r\n第一行\n第二行\r\n")));

    // The new window is constructed before the old one is destroyed, so the history has to be on
    // disk from close() already.
    window = std::make_unique<QfdxFrm>();
    ASSERT_EQ(window->SmsHist()->count(), 3);
    EXPECT_EQ(window->SmsHist()->item(0)->text(), "{联系人}您好");
    EXPECT_EQ(window->SmsHist()->item(2)->text(), "第二行");
    window->SmsHist()->setCurrentRow(0);
    // setCurrentRow() does not emit itemClicked, so the click that copies the entry into the
    // template box is emitted here.
    emit window->SmsHist()->itemClicked(window->SmsHist()->item(0));
    EXPECT_EQ(window->SmsFmt()->toPlainText(), "{联系人}您好");

    // An opening without history leaves the file as it was.
    window->close();
    QFile::remove(path);
    window = std::make_unique<QfdxFrm>();
    window->close();
    EXPECT_FALSE(QFile::exists(path));
}

TEST_F(QfdxFrmTest, AFailedHistoryWriteKeepsTheOldHistoryWhole)
{
    const QString work = AppPaths::workDir();
    const QString path = QDir(work).filePath("smshist.log");
    const QByteArray old = tavo::EncodeWireText(QStringLiteral("旧模板一\r\n旧模板二\r\n"));
    WriteFileBytes(path, old);
    // The fixture's window was opened before the file existed; a new one is needed to load the old
    // entries.
    window = std::make_unique<QfdxFrm>();
    window->SmsHist()->addItem("新模板");

    // Nothing can be written into the work folder while the window closes:
    // no file may grow past one byte (folder permissions do not stop root).
    {
        const tavo::test::FileSizeLimit full(1);
        // Without a working limit the write would succeed and the test would say nothing about
        // failures. The limit ends with this block, before the files are compared.
        ASSERT_TRUE(full.active());
        window->close();
    }

    EXPECT_EQ(FileBytes(path), old);
    EXPECT_EQ(sink.messageTexts(), QStringList({"不能生成文件:" + path}));
    EXPECT_EQ(QDir(work).entryList(QDir::Files), QStringList({"smshist.log"}));  // no temporary left
}

// Uses no fixture, so it sets up its own root folder and sink, and follows the menu label to its
// target and on to the opened window.
TEST(RegisterMessaging, TheMenuTargetOpensTheSmsWindow)
{
    QTemporaryDir root;
    AppPaths::setRootForTests(root.path());
    tavo::ui::RecordingMessageSink sink;
    WindowRegistry windows;
    RegisterMessaging(windows);
    const MenuFunction* function = MenuCatalogue::FindByLabel("群发短信");
    ASSERT_NE(function, nullptr);
    QWidget* shown = windows.open(function->target, function->label, nullptr);
    ASSERT_NE(qobject_cast<QfdxFrm*>(shown), nullptr);
    EXPECT_TRUE(shown->testAttribute(Qt::WA_DeleteOnClose));
    shown->close();
    // WA_DeleteOnClose only posts the deletion. With no event loop running it must be delivered by
    // hand before the registry can be seen to have dropped the window.
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(windows.window(function->target), nullptr);
    // The temporary folder is removed at the end of this test, so the paths must not go on
    // pointing into it.
    AppPaths::setRootForTests(QString());
}

}  // namespace
