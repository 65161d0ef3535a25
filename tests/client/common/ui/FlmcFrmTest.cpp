// The category editor over the in-memory store: typing into cells, the
// cursor rules, add and delete, protected and oversized categories, and the
// save's refusals and questions.
#include "tests/support/GridTestSupport.h"

#include "client/common/rules/SettledWrite.h"
#include "client/common/ui/CmnGrd.h"
#include "tests/support/FakeRvlStore.h"
#include "client/common/ui/FlmcFrm.h"
#include "client/common/ui/LoadParaList.h"
#include "client/widgets/FlexGrid.h"
#include "client/widgets/CaptionLabel.h"
#include "client/widgets/ImageButton.h"
#include "shared/text/TaggedText.h"
#include "tests/support/RecordingMessageSink.h"

#include <QComboBox>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTimer>
#include <QInputMethodEvent>
#include <QListWidget>
#include <QMouseEvent>
#include <gtest/gtest.h>
#include <memory>

using namespace hostra;
using namespace hostra::test;
using tavo::ui::MsgAnswer;
using tavo::ui::RecordingMessageSink;

namespace {

// Apart from the load_ParaList test, every test here drives a real FlmcFrm whose requests go to a
// fake store, with all stored items under this one key. A test chooses a category, calls the
// window's handlers or sends it events, then checks the cell texts, the grid's tag, the recorded
// messages and the number of requests sent. A category has to be chosen before cells are edited,
// because a new window holds only the caption row. The category list is read while the window is
// constructed, so tests that add an item or disturb that read destroy the window and build
// another.
const QString kDb = QStringLiteral("Tavo\\Flmcxx.Rvl");

// Builds the body of one record: three tagged fields joined by CRLF, with none after the last. The
// number field is 01 for every entry, even one stored as 记录02, so only the record key tells
// entries apart.
QString Entry(const QString& content, const QString& key)
{
    return QStringLiteral("<编号>01</编号>\r\n<内容>") + content + QStringLiteral("</内容>\r\n<快捷键>") + key +
           QStringLiteral("</快捷键>");
}

class FlmcFrmTest : public ::testing::Test {
protected:
    // The store is filled and the hooks are set before the window is constructed, since the
    // constructor already requests the category list. The hooks receive plain pointers to members
    // of this fixture.
    void SetUp() override
    {
        store.putItem(kDb, QStringLiteral("客房类型"),
                      {{QStringLiteral("记录01"), Entry(QStringLiteral("标准间"), QStringLiteral("BZJ"))},
                       {QStringLiteral("记录02"), Entry(QStringLiteral("豪华间"), QStringLiteral("HHJ"))}});
        // This name is the one the window treats as protected; 客房类型 above is the ordinary,
        // editable one.
        store.putItem(kDb, QStringLiteral("信用保证种类"),
                      {{QStringLiteral("记录01"), Entry(QStringLiteral("现金"), QStringLiteral("XJ"))}});
        SetProtocol(&store);
        SetParaTexts(&paras);
        SetCurrentLogin(&login);
        window = std::make_unique<FlmcFrm>();
    }
    void TearDown() override
    {
        // The window goes first, while the store and login it was given still exist. The hooks are
        // then cleared so that none keeps a pointer into a destroyed fixture.
        window.reset();
        SetProtocol(nullptr);
        SetParaTexts(nullptr);
        SetCurrentLogin(nullptr);
    }

    // The handler is called explicitly because a combo box reports no index change when the same
    // entry is set again, and some tests repeat a choice. The name has to be in the list: findText
    // gives -1 otherwise, which clears the selection.
    void Choose(const QString& category)
    {
        window->FlmcQd()->setCurrentIndex(window->FlmcQd()->findText(category));
        window->FlmcQd_Click();
    }
    FlexGrid& grid() { return *window->FlxxQd(); }
    // Delivers text the way an input method does, as one committed string, which is how Chinese
    // characters arrive; FlxxQd_KeyPress takes single character codes instead. sendEvent returns
    // after the grid has handled the event, so the cell can be checked at once.
    void Commit(const QString& text)
    {
        QInputMethodEvent commit;
        commit.setCommitString(text);
        QCoreApplication::sendEvent(&grid(), &commit);
    }

    RecordingMessageSink sink;
    FakeRvlStore store;
    ParameterTextMap paras;
    MemoryLoginState login;
    std::unique_ptr<FlmcFrm> window;
};

void ClickLabel(QWidget* label)
{
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(2, 2), QPointF(2, 2), Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    // The last button argument is the state after the event, so it is NoButton here although the
    // left button caused the release.
    QMouseEvent release(QEvent::MouseButtonRelease, QPointF(2, 2), QPointF(2, 2), Qt::LeftButton, Qt::NoButton,
                        Qt::NoModifier);
    QCoreApplication::sendEvent(label, &press);
    QCoreApplication::sendEvent(label, &release);
}

}  // namespace

TEST_F(FlmcFrmTest, OpensWithTheCategoriesAndTheStandardColumns)
{
    QStringList names;
    for (int i = 0; i < window->FlmcQd()->count(); ++i)
        names << window->FlmcQd()->itemText(i);
    EXPECT_EQ(names, QStringList({QStringLiteral("客房类型"), QStringLiteral("信用保证种类")}));
    EXPECT_EQ(window->windowTitle(), QStringLiteral("分类定义信息管理"));
    EXPECT_EQ(grid().Rows(), 1);
    // The third argument starts the column at the caption row; without it, Column returns the data
    // rows only.
    EXPECT_EQ(Column(grid(), 0, 0), QStringList{QStringLiteral("编号")});
    EXPECT_EQ(grid().TextMatrix(0, 2), QStringLiteral("快捷键"));
}

// The category list, then a category, read with the request refused or its
// reply lost after the store served it: the failure is told, no empty list
// or category is shown as the stored one, and the grid takes no edit that a
// save would write over the category. Chosen again, it is read again.
TEST_F(FlmcFrmTest, AListOrACategoryWithoutAnAnswerIsToldAndNeverEdited)
{
    for (const bool lost : {false, true}) {
        SCOPED_TRACE(lost ? "lost" : "refused");
        const QString reply = lost ? QStringLiteral("<ERROR>命令响应超时</ERROR>")
                                   : QStringLiteral("<ERROR>无法连接服务器</ERROR>");
        // Both cases give the window an error reply. The difference is whether the store carried
        // out the request first, which the window cannot know.
        const auto disturb = [&](const QString& word) {
            if (lost)
                store.scriptReplyAfterServing(word, reply);
            else
                store.scriptReply(word, reply);
        };
        window.reset();
        sink.calls.clear();
        // The reply has to be scripted before the constructor runs, and it is used up by that one
        // list read; the window built next gets the real list.
        disturb(QStringLiteral("项目清单"));
        window = std::make_unique<FlmcFrm>();
        EXPECT_EQ(sink.messageTexts(), QStringList{QStringLiteral("分类名称清单读取失败，请重新打开！")});
        EXPECT_EQ(window->FlmcQd()->count(), 0);

        window.reset();
        window = std::make_unique<FlmcFrm>();
        sink.calls.clear();
        disturb(QStringLiteral("读取记录"));
        Choose(QStringLiteral("客房类型"));
        EXPECT_EQ(sink.messageTexts(), QStringList{QStringLiteral("分类客房类型读取失败，请重新选择！")});
        EXPECT_EQ(sink.calls.value(0).title, QStringLiteral("错误"));
        EXPECT_EQ(grid().Rows(), 1);
        EXPECT_FALSE(window->Editable());
        EXPECT_FALSE(window->CmdAdd()->isEnabled());
        // A failed choice leaves no tag behind, and the same choice just below goes to the store
        // again. After a successful read, repeating a choice sends no request.
        EXPECT_TRUE(window->FlmcQdTag().isEmpty());

        sink.calls.clear();
        Choose(QStringLiteral("客房类型"));
        EXPECT_TRUE(sink.calls.isEmpty());
        EXPECT_EQ(Column(grid(), 1), QStringList({QStringLiteral("标准间"), QStringLiteral("豪华间")}));
        EXPECT_TRUE(window->Editable());
    }
}

TEST_F(FlmcFrmTest, TypingFollowsTheColumnRules)
{
    Choose(QStringLiteral("客房类型"));
    ASSERT_EQ(grid().Rows(), 3);
    grid().SetRow(1);
    grid().SetCol(2);
    // Letters are stored in upper case and appended: BZJ and b give BZJB. The digit and the
    // Chinese text that follow are refused in this column, so the cell stays BZJB.
    window->FlxxQd_KeyPress('b');
    EXPECT_EQ(grid().TextMatrix(1, 2), QStringLiteral("BZJB"));
    EXPECT_EQ(grid().Tag(), FlmcFrm::kModified);
    window->FlxxQd_KeyPress('5');
    Commit(QStringLiteral("标准"));
    EXPECT_EQ(grid().TextMatrix(1, 2), QStringLiteral("BZJB"));

    grid().SetCol(1);
    Commit(QStringLiteral("标准"));
    EXPECT_EQ(grid().TextMatrix(1, 1), QStringLiteral("标准间标准"));
    // 8 is backspace. Two of them take 标准间标准 back to 标准间, and x is then appended as X.
    window->FlxxQd_KeyPress(8);
    window->FlxxQd_KeyPress(8);
    window->FlxxQd_KeyPress('x');
    EXPECT_EQ(grid().TextMatrix(1, 1), QStringLiteral("标准间X"));

    // Enter in the last column goes to column 1 of the next row; on the last
    // row it stays there.
    grid().SetCol(2);
    window->FlxxQd_KeyPress(13);
    EXPECT_EQ(grid().Row(), 2);
    EXPECT_EQ(grid().Col(), 1);
    grid().SetCol(2);
    window->FlxxQd_KeyPress(13);
    EXPECT_EQ(grid().Row(), 2);
    EXPECT_EQ(grid().Col(), 1);

    // The cursor never rests in column 0.
    grid().SetCol(0);
    EXPECT_EQ(grid().Col(), 1);
}

TEST_F(FlmcFrmTest, LeavingACellTrimsItWithoutMarkingAChange)
{
    Choose(QStringLiteral("客房类型"));
    grid().SetRow(1);
    grid().SetCol(1);
    // Writing the cell directly bypasses the typing handlers, so the tag stays empty. Moving to
    // row 2 is what trims row 1, and that trim must not count as an edit.
    grid().SetTextMatrix(1, 1, QStringLiteral("  标准间 "));
    grid().SetRow(2);
    EXPECT_EQ(grid().TextMatrix(1, 1), QStringLiteral("标准间"));
    EXPECT_TRUE(grid().Tag().isEmpty());
}

TEST_F(FlmcFrmTest, AddMovesToAnEmptyLastEntryInsteadOfAddingAndDeleteKeepsPositions)
{
    Choose(QStringLiteral("客房类型"));
    window->CmdAdd_Click();
    ASSERT_EQ(grid().Rows(), 4);
    EXPECT_EQ(grid().TextMatrix(3, 0), QStringLiteral("03"));
    // The first add made row 3, still without content, so the second only moves the cursor to its
    // column 1.
    window->CmdAdd_Click();
    EXPECT_EQ(grid().Rows(), 4);
    EXPECT_EQ(grid().Row(), 3);
    EXPECT_EQ(grid().Col(), 1);

    grid().SetRow(1);
    // Only the contents move up. Of 标准间, 豪华间 and an empty entry, the last two remain, renumbered
    // 01 and 02 instead of keeping 02 and 03.
    window->cmdDel_Click();
    EXPECT_EQ(Column(grid(), 0), QStringList({QStringLiteral("01"), QStringLiteral("02")}));
    EXPECT_EQ(Column(grid(), 1), QStringList({QStringLiteral("豪华间"), QString()}));
    grid().SetRow(1);
    // Two entries are left. The first call removes 豪华间; the second meets the last entry and is
    // refused, leaving the caption and one row.
    window->cmdDel_Click();
    window->cmdDel_Click();
    EXPECT_EQ(grid().Rows(), 2);
    EXPECT_EQ(sink.messageTexts().last(), QStringLiteral("分类信息属于系统重要信息,不能全部删除!最后一行只能修改"));
}

TEST_F(FlmcFrmTest, ProtectedCategoryRefusesEveryChangeAndTheSameChoiceReadsNothing)
{
    Choose(QStringLiteral("信用保证种类"));
    ASSERT_EQ(grid().Rows(), 2);
    EXPECT_FALSE(window->CmdAdd()->isEnabled());
    EXPECT_FALSE(window->cmdDel()->isEnabled());
    ClickLabel(window->LbAdd());
    ClickLabel(window->LbDel());
    // Calling the handler directly bypasses the disabled button, so the refusal has to come from
    // the handler too.
    window->CmdAdd_Click();
    grid().SetRow(1);
    grid().SetCol(1);
    window->FlxxQd_KeyPress('A');
    EXPECT_EQ(grid().Rows(), 2);
    EXPECT_EQ(grid().TextMatrix(1, 1), QStringLiteral("现金"));
    EXPECT_TRUE(grid().Tag().isEmpty());

    const int reads = store.requestCount(QStringLiteral("读取记录"));
    Choose(QStringLiteral("信用保证种类"));
    EXPECT_EQ(store.requestCount(QStringLiteral("读取记录")), reads);

    // The labels of an editable category do act.
    Choose(QStringLiteral("客房类型"));
    ClickLabel(window->LbAdd());
    EXPECT_EQ(grid().Rows(), 4);
}

TEST_F(FlmcFrmTest, RefusedWriteKeepsTheMarkAndSave)
{
    Choose(QStringLiteral("客房类型"));
    grid().SetRow(1);
    grid().SetCol(1);
    window->FlxxQd_KeyPress('A');
    // The refusal is scripted for two requests because the save sends a refused write a second
    // time. With only one scripted, the second attempt would reach the store and succeed.
    store.scriptReply(QStringLiteral("修改记录"), QStringLiteral("<ERROR>\r\n记录保存错误！\r\n</ERROR>\r\n"), 2);
    window->CmdSave_Click();
    ASSERT_FALSE(sink.calls.isEmpty());
    EXPECT_EQ(sink.calls.last().text, QStringLiteral("记录修改失败"));
    EXPECT_EQ(sink.calls.last().title, QStringLiteral("数据库错误"));
    EXPECT_EQ(store.requestCount(QStringLiteral("修改记录")), 2);
    // The timer handler is run by hand instead of waiting for it. With the change still unsaved,
    // Save stays enabled and the category list is locked, so the edit cannot be left by choosing
    // another category.
    window->Timer1_Timer();
    EXPECT_TRUE(window->CmdSave()->isEnabled());
    EXPECT_FALSE(window->FlmcQd()->isEnabled());
}

// The category written, its answer lost: read back, it is saved; when no
// read answers, the clerk is told it could not be confirmed and the mark
// stays, so that saving again writes the same category whole.
TEST_F(FlmcFrmTest, AWriteWithoutAnAnswerIsReadBackBeforeItIsTold)
{
    // WriteSettleTiming returns a reference to shared settings, so they are copied here and put
    // back at the end. A pause of 0 lets the repeated reads run without waiting.
    const SettleTiming timing = WriteSettleTiming();
    WriteSettleTiming().pauseMs = 0;
    // With 1, one read after the write goes unanswered and a later one confirms the save. With the
    // full number of reads, none answers and the outcome stays unknown.
    for (const int refused : {1, WriteSettleTiming().reads}) {
        SCOPED_TRACE(refused);
        Choose(QStringLiteral("客房类型"));
        grid().SetRow(1);
        grid().SetCol(1);
        window->FlxxQd_KeyPress('A');
        sink.calls.clear();
        const QString timeout = QStringLiteral("<ERROR>命令响应超时</ERROR>");
        // The store performs the write and only the answer is replaced, so the category really is
        // saved in both cases.
        store.scriptReplyAfterServing(QStringLiteral("修改记录"), timeout);
        const int before = store.requestCount(QStringLiteral("修改记录"));
        int left = refused;
        // Lets the write through and then times out the next requests until left reaches 0;
        // nullopt passes a request on to the store. It captures locals of this loop by reference,
        // so it is removed right after the save.
        store.interceptor = [&](const FakeRvlStore::Request&) -> std::optional<QString> {
            if (store.requestCount(QStringLiteral("修改记录")) > before && left > 0) {
                --left;
                return timeout;
            }
            return std::nullopt;
        };
        window->CmdSave_Click();
        store.interceptor = nullptr;
        // A lost answer leads to reads, not to a second write, unlike an outright refusal, which
        // is tried twice.
        EXPECT_EQ(store.requestCount(QStringLiteral("修改记录")), before + 1);
        window->Timer1_Timer();
        if (refused == 1) {
            EXPECT_EQ(sink.messageTexts(), QStringList({QStringLiteral("分类名称修改成功")}));
            EXPECT_FALSE(window->CmdSave()->isEnabled());
        } else {
            EXPECT_EQ(sink.messageTexts(), QStringList({kSaveUnconfirmedNoted}));
            EXPECT_TRUE(window->CmdSave()->isEnabled());
            window->CmdSave_Click();
            EXPECT_EQ(sink.messageTexts().last(), QStringLiteral("分类名称修改成功"));
        }
    }
    WriteSettleTiming() = timing;
}

TEST_F(FlmcFrmTest, DroppedEntriesAreAskedForAndNoWritesNothing)
{
    Choose(QStringLiteral("客房类型"));
    window->CmdAdd_Click();
    grid().SetTextMatrix(3, 1, QStringLiteral("套房"));
    // Emptying entry 2 opens a gap below entry 1. Entries are kept only down to the first gap, so
    // the question counts two to be deleted: the empty one and 套房 after it.
    grid().SetTextMatrix(2, 1, QString());
    sink.answers = {MsgAnswer::No};
    window->CmdSave_Click();
    EXPECT_EQ(sink.calls.last().text, QStringLiteral("第1条以后的2条定义将被删除，继续吗？"));
    EXPECT_EQ(store.requestCount(QStringLiteral("修改记录")), 0);
    EXPECT_EQ(grid().Tag(), FlmcFrm::kModified);

    sink.answers = {MsgAnswer::Yes};
    window->CmdSave_Click();
    const auto stored = store.record(kDb, QString(), QStringLiteral("客房类型"));
    ASSERT_TRUE(stored.has_value());
    EXPECT_FALSE(tavo::GetTagValue(*stored, QStringLiteral("记录01")).isEmpty());
    EXPECT_TRUE(tavo::GetTagValue(*stored, QStringLiteral("记录02")).isEmpty());
    EXPECT_TRUE(grid().Tag().isEmpty());
}

TEST_F(FlmcFrmTest, ForgedCaptionIsRefusedAndOversizedCategoryIsViewOnly)
{
    Choose(QStringLiteral("客房类型"));
    grid().SetTextMatrix(0, 2, QStringLiteral("快 捷"));
    // The tag is set by hand because a direct cell write does not mark the grid as changed. The
    // altered caption then stops the save before any write request is sent.
    grid().SetTag(FlmcFrm::kModified);
    window->CmdSave_Click();
    EXPECT_EQ(sink.calls.last().text, QStringLiteral("记录修改失败"));
    EXPECT_EQ(store.requestCount(QStringLiteral("修改记录")), 0);

    // One record with 21 fields puts the category outside the range the editor accepts. Both
    // places of %1 in the pattern are replaced, so the opening and closing tags match.
    QString wide;
    for (int f = 1; f <= 21; ++f)
        wide += QStringLiteral("<字段%1>x</字段%1>\r\n").arg(f);
    store.putItem(kDb, QStringLiteral("大分类"), {{QStringLiteral("记录01"), wide}});
    window.reset();
    window = std::make_unique<FlmcFrm>();
    Choose(QStringLiteral("大分类"));
    EXPECT_EQ(sink.calls.last().text, QStringLiteral("分类定义超出编辑范围，只能查看"));
    EXPECT_FALSE(window->Editable());
    EXPECT_FALSE(window->CmdAdd()->isEnabled());
    grid().SetRow(1);
    grid().SetCol(1);
    window->FlxxQd_KeyPress('A');
    EXPECT_TRUE(grid().Tag().isEmpty());
}

TEST(LoadParaList, FillsOnlyAnEmptyListDownToTheFirstGap)
{
    FakeRvlStore store;
    store.putItem(kDb, QStringLiteral("分类"),
                  {{QStringLiteral("记录01"), QStringLiteral("<内容>甲</内容>")},
                   {QStringLiteral("记录02"), QStringLiteral("<内容>乙</内容>")},
                   {QStringLiteral("记录04"), QStringLiteral("<内容>丁</内容>")}});
    QListWidget list;
    load_ParaList(store, &list, kDb, QStringLiteral("分类"));
    // 记录03 is absent, so reading stops after 甲 and 乙 and 丁 in 记录04 is not reached. The second call
    // finds the list filled and adds nothing; otherwise the count would be 4.
    EXPECT_EQ(list.count(), 2);
    load_ParaList(store, &list, kDb, QStringLiteral("分类"));
    EXPECT_EQ(list.count(), 2);
}

TEST_F(FlmcFrmTest, ExportProposesASafeNameAndReportsAFailedWrite)
{
    store.putItem(kDb, QStringLiteral("a/b:..c"),
                  {{QStringLiteral("记录01"), Entry(QStringLiteral("甲"), QStringLiteral("J"))}});
    window.reset();
    window = std::make_unique<FlmcFrm>();
    Choose(QStringLiteral("a/b:..c"));
    QTemporaryDir dir;
    const QString target = dir.filePath(QStringLiteral("out.txt"));
    // One answer is used per export: the first path can be written, while the second lies in a
    // directory that does not exist, so opening it fails.
    sink.inputs = {target, dir.filePath(QStringLiteral("missing/out.txt"))};
    window->CmdFile_Click();
    const auto inputs = sink.of(RecordingMessageSink::Kind::Input);
    ASSERT_EQ(inputs.size(), 1);
    EXPECT_EQ(inputs.at(0).text, QStringLiteral("本查询结果的存放文件名："));
    EXPECT_EQ(inputs.at(0).title, QStringLiteral("保存文件提示"));
    const QString proposal = QFileInfo(inputs.at(0).extra).fileName();
    // The slash becomes one underscore, and the colon with the two dots becomes two, so a/b:..c is
    // proposed as a_b__c, without path separators.
    EXPECT_TRUE(proposal.startsWith(QStringLiteral("a_b__c"))) << proposal.toStdString();
    EXPECT_TRUE(proposal.endsWith(QStringLiteral(".txt")));
    QFile file(target);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    EXPECT_TRUE(bytes.endsWith("\r\n"));
    // Two line ends match the two rows of the grid, the caption and one entry, and the last line
    // is terminated as well.
    EXPECT_EQ(bytes.count("\r\n"), 2);

    window->CmdFile_Click();
    EXPECT_EQ(sink.calls.last().text, QStringLiteral("文件无法生成!"));
    EXPECT_EQ(sink.calls.last().title, QStringLiteral("错误"));
}

TEST_F(FlmcFrmTest, PrintLogsAndHandsTheGridToTheResultGrid)
{
    Choose(QStringLiteral("客房类型"));
    QStringList copied;
    QTimer closer;
    // The result grid is open only during CmdPrint_Click, so this timer, started beforehand, reads
    // it from inside that call. Once the grid is visible, its second column is copied and it is
    // hidden, which lets the print call return. Instance is reached only after Loaded is true.
    QObject::connect(&closer, &QTimer::timeout, [&] {
        if (CmnGrd::Loaded() && CmnGrd::Instance().isVisible()) {
            copied = Column(*CmnGrd::Instance().Grd(), 1);
            CmnGrd::Instance().hide();
        }
    });
    closer.start(20);
    window->CmdPrint_Click();
    closer.stop();
    EXPECT_EQ(copied, QStringList({QStringLiteral("标准间"), QStringLiteral("豪华间")}));
    // Printing writes exactly one log entry, and the remark names the chosen category. The size is
    // asserted first because the lines below index into the log.
    ASSERT_EQ(login.log().size(), 1);
    EXPECT_EQ(login.log().at(0).content, QStringLiteral("执行分类名称打印功能"));
    EXPECT_EQ(login.log().at(0).remark, QStringLiteral("分类名称：客房类型"));
}
