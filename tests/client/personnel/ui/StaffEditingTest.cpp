// Adding, changing and deleting employees from the staff list over the
// in-memory store, with a scripted editor: the list locked while an editor
// is open, a refused detail write that gives the entry back, changes refused
// before anything moves, a full change, deletions into history, and photos.
#include "tests/client/personnel/ui/PersonnelTestSupport.h"

#include "client/common/ui/GridFit.h"
#include "client/common/ui/QuickEntry.h"
#include "client/common/ui/WaitFrm.h"
#include "client/common/rules/KeptRetry.h"
#include "client/common/rules/SettledWrite.h"
#include "client/core/ClockService.h"
#include "client/core/CommandExchange.h"
#include "client/personnel/ui/EmployeeEditorFactory.h"
#include "client/personnel/ui/FrmYgxx.h"
#include "client/widgets/FlexGrid.h"
#include "client/widgets/ImageButton.h"
#include "shared/protocol/ProtocolWords.h"
#include "shared/protocol/ReplyBlocks.h"
#include "shared/text/TaggedText.h"
#include "shared/text/TextUtil.h"
#include "tests/support/GridTestSupport.h"
#include "tests/support/ScriptedEmployeeEditor.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPointer>

inline void PrintTo(const QString& text, std::ostream* os)
{
    *os << '"' << text.toStdString() << '"';
}

using namespace hostra;
using namespace hostra::test;
using tavo::ui::MsgAnswer;
namespace cmd = tavo::protocol::cmd;

namespace {

const QString kSummaryHistory = QStringLiteral("Ygxx\\YgJmxxLs.RVL");
const QString kDetailHistory = QStringLiteral("Ygxx\\YgxxLs.RVL");
const QString kRefused = tavo::ErrorBlock(QStringLiteral("记录保存错误！"));

class StaffEditingTest : public PersonnelTest {
protected:
    void SetUp() override
    {
        PersonnelTest::SetUp();
        if (HasFatalFailure())
            return;
        login.setUserName(QStringLiteral("张管理"));
        SetClock(&clock);
        savedTiming = WriteSettleTiming();
        WriteSettleTiming().pauseMs = 0;
        StaffInputMode() = kCardInput;
        editor = new ScriptedEmployeeEditor;
        for (const QString& mode : {kCardInput, kTableInput})
            RegisterEmployeeEditor(mode, [this] { return editor.data(); });
        department("前台", {{"0004", "李某", "前台"}, {"0007", "周八", "前台", "", "安全部"}});
        department("客房部", {{"0002", "王五", "客房部"}});
        department("安全部", {{"0010", "钱一", "安全部"}});
    }
    void TearDown() override
    {
        for (const QString& mode : {kCardInput, kTableInput})
            RegisterEmployeeEditor(mode, {});
        StaffInputMode().clear();
        window.reset();
        delete editor.data();
        SetClock(nullptr);
        WriteSettleTiming() = savedTiming;
        PersonnelTest::TearDown();
    }

    FrmYgxx& open()
    {
        window = std::make_unique<FrmYgxx>(store, login, session);
        window->resize(2400, 700);
        window->show();
        return *window;
    }
    void choose(const QString& department)
    {
        window->ComBm->setCurrentIndex(window->ComBm->findText(department));
        window->ComBm_Click();
    }
    FlexGrid& grid() { return *window->YgxxQd; }
    int col(const QString& title) const
    {
        for (int c = 0; c < window->YgxxQd->Cols(); ++c) {
            if (window->YgxxQd->TextMatrix(0, c) == title)
                return c;
        }
        return -1;
    }
    void select(int row)
    {
        const int column = col("编号");
        grid().scrollTo(grid().Matrix().index(grid().Matrix().ToModelRow(row), column));
        ClickCell(grid(), row, column);
        ASSERT_EQ(grid().Row(), row);
    }
    QList<QWidget*> lockable() const
    {
        return {window->CmdAdd, window->CmdModify, window->EditCmd, window->cmdDel, window->ComBm};
    }
    // The record as stored, without the line breaks around it.
    QString stored(const QString& db, const QString& item, const QString& key) const
    {
        const std::optional<QString> value = store.record(db, item, key);
        return value ? tavo::PrepareRecordValue(*value) : QStringLiteral("(none)");
    }
    bool stands(const QString& db, const QString& item, const QString& key) const
    {
        return store.record(db, item, key).has_value();
    }
    QStringList notices(qsizetype from) const { return WaitFrm::Instance().History().mid(from); }
    // The next request of that command word is served and its answer lost;
    // every read that would settle it is refused.
    void loseUnsettled(const QString& command)
    {
        store.scriptReplyAfterServing(command, kTimeoutReply);
        auto left = std::make_shared<int>(WriteSettleTiming().reads);
        const int sent = store.requestCount(command);
        store.interceptor = [this, command, left, sent](const FakeRvlStore::Request& r) -> std::optional<QString> {
            if (r.command == cmd::kReadRecord && store.requestCount(command) > sent && *left > 0) {
                --*left;
                return kNoConnectionReply;
            }
            return std::nullopt;
        };
    }

    FixedClock clock{QDateTime(QDate(2031, 7, 1), QTime(9, 0, 0))};
    SettleTiming savedTiming;
    QPointer<ScriptedEmployeeEditor> editor;
    std::unique_ptr<FrmYgxx> window;
};

}  // namespace

TEST_F(StaffEditingTest, AnOpenEditorLocksTheListAndARefusedDetailWriteGivesTheEntryBack)
{
    FrmYgxx& w = open();
    choose("客房部");
    w.CmdAdd->click();
    ASSERT_TRUE(editor->isVisible());
    EXPECT_EQ(editor->Tag(), " ");
    EXPECT_EQ(editor->luru, "张管理");
    EXPECT_EQ(editor->parentWidget(), &w);
    for (QWidget* control : lockable())
        EXPECT_FALSE(control->isEnabled()) << control->objectName().toStdString();
    EXPECT_FALSE(w.close());
    EXPECT_TRUE(w.isVisible());
    // A second flow cannot start meanwhile.
    w.CmdAdd_Click();
    w.cmdDel_Click();
    EXPECT_EQ(editor->shows, 1);

    editor->number = "0031";
    editor->department = "客房部";
    editor->record = RecordOf({"0031", "赵新", "客房部"});
    store.scriptReply(cmd::kSetRecord, kRefused, 2);
    editor->closeWith(true);
    ASSERT_EQ(sink.calls.size(), 1);
    EXPECT_EQ(sink.calls[0].text, "员工详细信息保存失败！");
    EXPECT_EQ(sink.calls[0].title, "错误");
    EXPECT_TRUE(editor->isVisible());
    EXPECT_EQ(editor->shows, 2);
    EXPECT_EQ(editor->number, "0031");
    EXPECT_FALSE(stands(kSummary, "客房部", "0031"));
    EXPECT_FALSE(stands(kDetail, "客房部", "0031"));
    for (QWidget* control : lockable())
        EXPECT_FALSE(control->isEnabled()) << control->objectName().toStdString();
    EXPECT_TRUE(login.log().isEmpty());

    // Saved again once the store takes it: both records, the row, the log.
    const qsizetype before = WaitFrm::Instance().History().size();
    // The name column as narrow as the new name would find it unfitted.
    grid().SetColWidth(col("姓名"), 100);
    editor->closeWith(true);
    EXPECT_EQ(stored(kDetail, "客房部", "0031"), RecordOf({"0031", "赵新", "客房部"}));
    EXPECT_TRUE(stands(kSummary, "客房部", "0031"));
    EXPECT_EQ(Column(grid(), 0), QStringList({"001", "002"}));
    EXPECT_EQ(grid().TextMatrix(2, col("姓名")), "赵新");
    // The new row shows in full: the list is fitted as a loaded one is.
    const int fitted = grid().ColWidth(col("姓名"));
    EXPECT_GT(fitted, 100);
    AutoFitGrid(grid());
    EXPECT_EQ(grid().ColWidth(col("姓名")), fitted);
    // The card mode tells the summary by an alert.
    EXPECT_EQ(notices(before), QStringList({"成功:员工详细信息已经更新!", "成功:员工简明信息已经更新!"}));
    ASSERT_EQ(notifier.alerts.size(), 1);
    EXPECT_EQ(notifier.alerts[0].text, "-- 成功 --\r\n\r\n员工简明信息已经更新!");
    EXPECT_EQ(login.log(), QList<MemoryLoginState::LogRecord>({{"新增员工信息", "员工部门:客房部,编号:0031"}}));
    EXPECT_FALSE(editor->isVisible());
    EXPECT_EQ(editor->unloads, 1);
    EXPECT_EQ(w.OpenEditor(), nullptr);
    for (QWidget* control : lockable())
        EXPECT_TRUE(control->isEnabled()) << control->objectName().toStdString();
    EXPECT_TRUE(w.close());
}

TEST_F(StaffEditingTest, ClosingTheNumberProposalGivesTheEntryBackAsTyped)
{
    FrmYgxx& w = open();
    choose("客房部");
    w.CmdAdd->click();
    // 0002 is held already: the proposal question comes.
    editor->number = "0002";
    editor->department = "客房部";
    editor->record = RecordOf({"0002", "赵新", "客房部"});
    store.clearRequests();
    sink.answers = {MsgAnswer::Closed};
    editor->closeWith(true);
    ASSERT_EQ(sink.calls.size(), 1);
    EXPECT_EQ(sink.calls[0].text, "这个员工编号已经使用,不能增加,采用自动生成的号码:011");
    EXPECT_TRUE(sink.calls[0].tellsClosed);
    EXPECT_EQ(store.requestCount(cmd::kSetRecord), 0);
    EXPECT_TRUE(editor->isVisible());
    EXPECT_EQ(editor->shows, 2);
    EXPECT_EQ(editor->number, "0002");
    EXPECT_EQ(editor->Tag(), " ");
    EXPECT_EQ(editor->unloads, 0);
    for (QWidget* control : lockable())
        EXPECT_FALSE(control->isEnabled()) << control->objectName().toStdString();

    // Closed again and the proposal taken: stored under it.
    sink.answers = {MsgAnswer::Yes};
    editor->closeWith(true);
    EXPECT_EQ(editor->number, "011");
    const QString written = stored(kDetail, "客房部", "011");
    EXPECT_EQ(tavo::GetTagValue(written, "编号"), "011");
    EXPECT_EQ(tavo::GetTagValue(written, "姓名"), "赵新");
    EXPECT_EQ(editor->unloads, 1);
    EXPECT_TRUE(w.CmdAdd->isEnabled());
}

TEST_F(StaffEditingTest, AnEntryAnswered是ThatCannotBeStoredSaysWhyAndComesBackAsTyped)
{
    // Each reason the add stores nothing for, with what the clerk answers
    // on the way (No to the proposal of a free number), and what he is told.
    const struct {
        QString number;
        QString department;
        QList<MsgAnswer> answers;
        QString told;
    } rows[] = {
        {"0031", "", {}, "请选择部门"},
        {"0002", "客房部", {MsgAnswer::No}, "员工编号已经使用，没有保存"},
        {"", "客房部", {MsgAnswer::No}, "请输入员工编号"},
        {"A12", "客房部", {MsgAnswer::No}, "员工编号只能由数字组成，没有保存"},
    };
    FrmYgxx& w = open();
    choose("客房部");
    for (const auto& row : rows) {
        SCOPED_TRACE(row.told.toStdString());
        w.CmdAdd->click();
        ASSERT_TRUE(editor->isVisible());
        const int shows = editor->shows;
        const int unloads = editor->unloads;
        editor->number = row.number;
        editor->department = row.department;
        editor->record = RecordOf({row.number, "赵新", row.department});
        store.clearRequests();
        sink.calls.clear();
        sink.answers = row.answers;
        editor->closeWith(true);
        ASSERT_FALSE(sink.calls.isEmpty());
        EXPECT_EQ(sink.calls.last().text, row.told);
        EXPECT_EQ(sink.calls.last().title, "提示");
        EXPECT_EQ(sink.calls.last().icon, tavo::ui::MsgIcon::Warning);
        EXPECT_EQ(sink.calls.size(), row.answers.size() + 1);
        EXPECT_EQ(store.requestCount(cmd::kSetRecord), 0);
        // The card is back as typed, still a new entry, and the list waits.
        EXPECT_TRUE(editor->isVisible());
        EXPECT_EQ(editor->shows, shows + 1);
        EXPECT_EQ(editor->number, row.number);
        EXPECT_EQ(editor->department, row.department);
        EXPECT_EQ(editor->Tag(), " ");
        EXPECT_EQ(editor->unloads, unloads);
        EXPECT_EQ(w.OpenEditor(), editor.data());
        for (QWidget* control : lockable())
            EXPECT_FALSE(control->isEnabled()) << control->objectName().toStdString();
        // No on the question then gives it up.
        editor->closeWith(false);
        EXPECT_EQ(editor->unloads, unloads + 1);
        EXPECT_TRUE(w.CmdAdd->isEnabled());
        EXPECT_EQ(store.requestCount(cmd::kSetRecord), 0);
    }
    EXPECT_TRUE(login.log().isEmpty());

    // Put right on the card it came back as, the entry is stored.
    w.CmdAdd->click();
    editor->number = "0031";
    editor->department = "";
    editor->record = RecordOf({"0031", "赵新", ""});
    sink.calls.clear();
    editor->closeWith(true);
    EXPECT_EQ(sink.messageTexts(), QStringList{"请选择部门"});
    editor->department = "客房部";
    editor->record = RecordOf({"0031", "赵新", "客房部"});
    editor->closeWith(true);
    EXPECT_EQ(stored(kDetail, "客房部", "0031"), RecordOf({"0031", "赵新", "客房部"}));
    EXPECT_EQ(login.log(), QList<MemoryLoginState::LogRecord>({{"新增员工信息", "员工部门:客房部,编号:0031"}}));
    EXPECT_TRUE(w.CmdAdd->isEnabled());
}

TEST_F(StaffEditingTest, ADiscardedEntryOrAnUnchangedRecordWritesNothing)
{
    FrmYgxx& w = open();
    choose("客房部");
    w.CmdAdd->click();
    editor->number = "0031";
    editor->department = "客房部";
    editor->record = RecordOf({"0031", "赵新", "客房部"});
    store.clearRequests();
    editor->closeWith(false);
    select(1);
    w.CmdModify->click();
    EXPECT_EQ(tavo::PrepareRecordValue(editor->loaded), RecordOf({"0002", "王五", "客房部"}));
    EXPECT_EQ(editor->Tag(), editor->loaded);
    // Equal but for the line breaks the store keeps around a value.
    editor->record = RecordOf({"0002", "王五", "客房部"});
    editor->closeWith(true);
    EXPECT_EQ(store.requestCount(cmd::kSetRecord), 0);
    EXPECT_EQ(store.requestCount(cmd::kDeleteRecord), 0);
    EXPECT_TRUE(login.log().isEmpty());
    EXPECT_EQ(editor->unloads, 2);
    EXPECT_TRUE(w.CmdModify->isEnabled());
}

TEST_F(StaffEditingTest, AChangeIsRefusedBeforeAnythingMoves)
{
    FrmYgxx& w = open();
    choose("客房部");
    select(1);
    const QString original = RecordOf({"0002", "王五", "客房部"});

    // The new number is 李某's.
    w.CmdModify->click();
    editor->record = RecordOf({"0004", "王五", "客房部"});
    editor->closeWith(true);
    ASSERT_EQ(sink.calls.size(), 1);
    EXPECT_EQ(sink.calls[0].text, "编号0004已被员工李某使用，不能修改！");
    EXPECT_EQ(sink.calls[0].title, "错误提示");
    EXPECT_TRUE(editor->isVisible());
    EXPECT_EQ(stored(kDetail, "客房部", "0002"), original);
    EXPECT_EQ(stored(kDetail, "前台", "0004"), RecordOf({"0004", "李某", "前台"}));
    EXPECT_FALSE(stands(kSummaryHistory, "删除资料", "0002"));
    editor->closeWith(false);
    EXPECT_TRUE(w.CmdModify->isEnabled());

    // A new department whose detail write is refused twice.
    sink.calls.clear();
    w.EditCmd->click();
    editor->record = RecordOf({"0002", "王五", "前台"});
    store.scriptReply(cmd::kSetRecord, kRefused, 2);
    editor->closeWith(true);
    EXPECT_EQ(sink.messageTexts(), QStringList({"员工详细信息保存失败！"}));
    for (const QString& db : {kSummary, kDetail}) {
        EXPECT_EQ(stored(db, "客房部", "0002"), original);
        EXPECT_FALSE(stands(db, "前台", "0002"));
    }
    editor->closeWith(false);

    // 安全部 is not "所有部门": a part-timer's row there is refused and the
    // chooser keeps the department.
    choose("安全部");
    select(2);
    EXPECT_EQ(w.TxtBh->text(), "0007");
    notifier.balloons.clear();
    const int shows = editor->shows;
    w.CmdModify->click();
    ASSERT_EQ(notifier.balloons.size(), 1);
    EXPECT_EQ(notifier.balloons[0].message, "这是该员工的兼职岗位，或员工信息读取错误,不能修改?");
    EXPECT_EQ(notifier.balloons[0].title, "错误提示");
    EXPECT_EQ(w.ComBm->currentText(), "安全部");
    EXPECT_EQ(editor->shows, shows);
    EXPECT_TRUE(w.CmdModify->isEnabled());
}

TEST_F(StaffEditingTest, ANewNumberMovesTheOldOneIntoHistoryAfterTheNewRecordsStand)
{
    FrmYgxx& w = open();
    choose("前台");
    select(1);
    w.CmdModify->click();
    editor->record = RecordOf({"0044", "李某", "前台", "领班"});
    editor->number = "0044";
    sink.answers = {MsgAnswer::Yes};
    const qsizetype before = WaitFrm::Instance().History().size();
    editor->closeWith(true);
    EXPECT_EQ(sink.messageTexts(), QStringList({"这个员工编号已经改变，是否删除原有的员工信息:0004:前台"}));
    EXPECT_EQ(stored(kDetail, "前台", "0044"), RecordOf({"0044", "李某", "前台", "领班"}));
    EXPECT_TRUE(stands(kSummary, "前台", "0044"));
    EXPECT_FALSE(stands(kSummary, "前台", "0004"));
    EXPECT_FALSE(stands(kDetail, "前台", "0004"));
    EXPECT_TRUE(stands(kSummaryHistory, "删除资料", "0004"));
    EXPECT_TRUE(stands(kDetailHistory, "删除资料", "310701090000"));
    // The changed employee moves to the end; the numbers stay unbroken.
    EXPECT_EQ(Column(grid(), 0), QStringList({"001", "002"}));
    EXPECT_EQ(Column(grid(), col("编号")), QStringList({"0007", "0044"}));
    EXPECT_EQ(notices(before), QStringList({"成功:员工详细信息已经更新!", "成功:员工简明信息已经更新!",
                                            "提示:简明信息删除成功！", "提示:简明信息删除后成功存入简明历史纪录库中！",
                                            "提示:信息删除成功！", "提示:信息删除后成功存入历史纪录库中！"}));
    EXPECT_EQ(login.log(), QList<MemoryLoginState::LogRecord>({{"删除员工信息", "员工部门:前台,编号:0004"},
                                                               {"修改员工信息", "员工部门:前台,编号:0044"}}));

    // A new department under the same number: the old records are deleted
    // and the list shows the new department.
    select(2);
    w.CmdModify->click();
    editor->record = RecordOf({"0044", "李某", "客房部", "领班"});
    editor->department = "客房部";
    editor->closeWith(true);
    for (const QString& db : {kSummary, kDetail}) {
        EXPECT_FALSE(stands(db, "前台", "0044"));
        EXPECT_TRUE(stands(db, "客房部", "0044"));
    }
    EXPECT_EQ(w.ComBm->currentText(), "客房部");
    EXPECT_EQ(ComboTag(w.ComBm), "客房部");
    EXPECT_EQ(Column(grid(), col("编号")), QStringList({"0044", "0002"}));
    EXPECT_EQ(notices(before).mid(6), QStringList({"成功:员工详细信息已经更新!", "成功:员工简明信息已经更新!",
                                                   "提示:员工原有简明信息删除成功!", "提示:员工原有详细信息删除成功!"}));
}

TEST_F(StaffEditingTest, DeletionsGoIntoHistoryOnlyWhenEverythingWent)
{
    FrmYgxx& w = open();
    // A part-timer's row is refused; so is the all-departments view.
    choose("安全部");
    select(2);
    w.cmdDel->click();
    choose("所有部门");
    select(1);
    w.cmdDel->click();
    ASSERT_EQ(notifier.balloons.size(), 2);
    EXPECT_EQ(notifier.balloons[0].message, "这是该员工的兼职岗位，请在其所在部门删除！");
    EXPECT_EQ(notifier.balloons[0].title, "提示");
    EXPECT_EQ(notifier.balloons[1].message, "请先选择具体部门，再删除相应的员工信息，减少误操作！");
    EXPECT_TRUE(sink.calls.isEmpty());
    EXPECT_TRUE(stands(kSummary, "前台", "0007"));

    choose("前台");
    // Two deletions within the same second.
    for (int i = 0; i < 2; ++i) {
        select(1);
        w.cmdDel->click();
    }
    EXPECT_EQ(sink.messageTexts(),
              QStringList({"确认要删除员工:李某 的所有信息吗？", "确认要删除员工:周八 的所有信息吗？"}));
    EXPECT_EQ(sink.calls[0].title, "注意");
    const QString stamp = QStringLiteral("\r\n<处理日期>2031-07-01</处理日期>\r\n<操作人>张管理</操作人>");
    EXPECT_EQ(stored(kDetailHistory, "删除资料", "310701090000"), RecordOf({"0004", "李某", "前台"}) + stamp);
    EXPECT_EQ(stored(kDetailHistory, "删除资料", "310701090001"),
              RecordOf({"0007", "周八", "前台", "", "安全部"}) + stamp);
    EXPECT_EQ(stored(kSummaryHistory, "删除资料", "0004"), RecordOf({"0004", "李某", "前台"}) + stamp);
    EXPECT_TRUE(stands(kSummaryHistory, "删除资料", "0007"));
    EXPECT_EQ(grid().Rows(), 1);
    EXPECT_EQ(w.TxtBh->text(), "");
    EXPECT_EQ(login.log().size(), 2);
    EXPECT_TRUE(w.cmdDel->isEnabled());

    // The history refuses: both records and the row stay.
    choose("客房部");
    select(1);
    store.scriptReply(cmd::kSetRecord, kRefused, 2);
    w.cmdDel->click();
    EXPECT_TRUE(stands(kSummary, "客房部", "0002"));
    EXPECT_TRUE(stands(kDetail, "客房部", "0002"));
    EXPECT_EQ(grid().Rows(), 2);
    ASSERT_EQ(notifier.alerts.size(), 1);
    EXPECT_EQ(notifier.alerts[0].text, "-- 提示 --\r\n\r\n简明信息无法存入简明历史纪录库，员工信息未删除！");
    EXPECT_EQ(login.log().size(), 2);

    // Cancelled: nothing changes.
    sink.answers = {MsgAnswer::Cancel};
    w.cmdDel->click();
    EXPECT_TRUE(stands(kSummary, "客房部", "0002"));
    EXPECT_EQ(w.TxtBh->text(), "0002");

}

TEST_F(StaffEditingTest, AStoredPhotoNameWithoutANewPhotoUploadsNothing)
{
    // A file of the stored photo's name lies in the work folder and the
    // current folder: it is not a photo of this use.
    const QString withPhoto = RecordOf({"0002", "王五", "客房部", "", "", "", "王五0002.JPG"});
    for (const QString& db : {kSummary, kDetail})
        ASSERT_EQ(store.WriteRecord(db, "客房部", "0002", withPhoto), 0);
    for (const QString& folder : {AppPaths::workDir(), QDir::currentPath()}) {
        QFile f(QDir(folder).filePath("王五0002.JPG"));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("old picture");
    }
    FrmYgxx& w = open();
    choose("客房部");
    select(1);
    w.CmdModify->click();
    editor->record = RecordOf({"0002", "王五", "客房部", "领班", "", "", "王五0002.JPG"});
    editor->closeWith(true);
    QFile::remove(QDir::current().filePath("王五0002.JPG"));
    EXPECT_EQ(store.requestCount(cmd::kUpload), 0);
    EXPECT_EQ(TopLevelValue(stored(kDetail, "客房部", "0002"), "照片"), "王五0002.JPG");
    EXPECT_EQ(TopLevelValue(stored(kSummary, "客房部", "0002"), "照片"), "王五0002.JPG");
}

TEST_F(StaffEditingTest, WithoutTheRightTheHandlersDoNothing)
{
    FrmYgxx& w = open();
    choose("客房部");
    select(1);
    session.rights = QStringLiteral("人事管理\r\n");
    store.clearRequests();
    w.CmdAdd_Click();
    w.CmdModify_Click();
    w.EditCmd_Click();
    w.cmdDel_Click();
    EXPECT_EQ(editor->shows, 0);
    EXPECT_TRUE(sink.calls.isEmpty());
    EXPECT_TRUE(store.requests().isEmpty());
}

// A new employee's detail write answered by nothing, and the record not
// readable: the clerk is told that it is not known whether it was saved and
// gets the entry back. Closing it again finds the employee standing: his
// summary is written from his detail, the clerk is told he is saved and
// asked before he is stored again; 否 (the default) stores nothing more
// and closes the card: one employee, in the place the first click wrote,
// logged once.
TEST_F(StaffEditingTest, ASaveThatCouldNotBeSettledIsToldAndItsRetryAsksBeforeStoringAgain)
{
    FrmYgxx& w = open();
    choose("客房部");
    w.CmdAdd->click();
    ASSERT_TRUE(editor->isVisible());
    editor->number = "0031";
    editor->department = "客房部";
    editor->record = RecordOf({"0031", "赵新", "客房部"});
    loseUnsettled(cmd::kSetRecord);
    editor->closeWith(true);
    store.interceptor = nullptr;
    ASSERT_EQ(sink.calls.size(), 1);
    EXPECT_EQ(sink.calls[0].text, kSaveUnconfirmedNoted);
    EXPECT_EQ(sink.calls[0].title, kSaveUnconfirmedTitle);
    EXPECT_TRUE(editor->isVisible());
    EXPECT_EQ(Column(grid(), col("编号")), QStringList({"0002"}));
    EXPECT_TRUE(login.log().isEmpty());

    sink.calls.clear();
    editor->closeWith(true);
    EXPECT_EQ(sink.messageTexts(),
              (QStringList{KeptSaveFoundText("员工0031 赵新"),
                           "上次未确认的员工0031 赵新已经保存（操作员：张管理）。本次是否另记一笔？", kNotSavedThisTime}));
    EXPECT_FALSE(editor->isVisible());
    for (const QString& db : {kSummary, kDetail}) {
        EXPECT_EQ(stored(db, "客房部", "0031"), RecordOf({"0031", "赵新", "客房部"})) << db.toStdString();
        EXPECT_EQ(store.databaseText(db).count(QStringLiteral("<姓名>赵新</姓名>")), 1) << db.toStdString();
    }
    EXPECT_EQ(login.log(), QList<MemoryLoginState::LogRecord>({{"新增员工信息", "员工部门:客房部,编号:0031"}}));
}

// The summary's deletion answered by nothing and not readable: told, the
// row stays; the next click on the row finds the summary gone with its
// history copy standing and finishes the move.
TEST_F(StaffEditingTest, ADeletionLeftHalfDoneIsToldAndFinishedByTheNextClick)
{
    FrmYgxx& w = open();
    choose("前台");
    select(1);
    ASSERT_EQ(w.TxtBh->text(), "0004");
    loseUnsettled(cmd::kDeleteRecord);
    w.cmdDel->click();
    store.interceptor = nullptr;
    ASSERT_EQ(notifier.alerts.size(), 1);
    EXPECT_EQ(notifier.alerts[0].text, "-- " + kSaveUnconfirmedTitle + " --\r\n\r\n" + kSaveUnconfirmedNoted);
    EXPECT_FALSE(stands(kSummary, "前台", "0004"));
    EXPECT_TRUE(stands(kDetail, "前台", "0004"));
    EXPECT_EQ(Column(grid(), col("编号")).first(), "0004");
    EXPECT_TRUE(login.log().isEmpty());

    sink.calls.clear();
    select(1);
    w.cmdDel->click();
    EXPECT_EQ(sink.messageTexts(), QStringList({"确认要删除员工:李某 的所有信息吗？"}));
    EXPECT_EQ(notifier.alerts.size(), 1);
    EXPECT_FALSE(stands(kDetail, "前台", "0004"));
    EXPECT_EQ(store.databaseText(kDetailHistory).count(QStringLiteral("<编号>0004</编号>")), 1);
    EXPECT_FALSE(Column(grid(), col("编号")).contains("0004"));
    EXPECT_EQ(login.log(), QList<MemoryLoginState::LogRecord>({{"删除员工信息", "员工部门:前台,编号:0004"}}));
}
