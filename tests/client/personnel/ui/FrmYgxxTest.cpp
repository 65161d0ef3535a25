// The staff list over the in-memory store: the set-up (columns, rights,
// department chooser and orders), the listings of one department and of all
// of them, grouping and sorting by a title, the row and photo clicks, the
// close rule, the buttons still waiting for their handlers, and the menu.
#include "tests/client/personnel/ui/PersonnelTestSupport.h"

#include "client/common/ui/GridSort.h"
#include "client/common/ui/QuickEntry.h"
#include "client/common/ui/WaitFrm.h"
#include "client/personnel/ui/EmployeeEditorFactory.h"
#include "client/personnel/ui/FrmYgxx.h"
#include "client/personnel/ui/Register.h"
#include "client/personnel/ui/frmBm.h"
#include "client/shell/Mainfrm.h"
#include "client/shell/WindowRegistry.h"
#include "client/widgets/FlexGrid.h"
#include "client/widgets/ImageButton.h"
#include "shared/protocol/ProtocolWords.h"
#include "tests/support/GridTestSupport.h"
#include "tests/support/WorkFolderFiles.h"
#include "tests/support/TestPictures.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QGroupBox>
#include <QLineEdit>
#include <QLabel>
#include <QPushButton>
#include <QTimer>

using namespace hostra;
using namespace hostra::test;
namespace cmd = tavo::protocol::cmd;

namespace {

// Runs the staff window through listing, sorting, clicking and closing, and checks both what the
// grid shows and which requests reach the store. SetUp stores three departments whose employees
// overlap through part-time posts; a test adds its own records or categories, calls open(), then
// choose() to fill the grid, and clicks through the cell and title helpers. Categories must be
// stored before open(), which reads them for the columns and posts. Scripted replies and
// interceptors stand in for a server that does not answer. The last sort, the input mode and the
// program's session outlive a window, so tests reset them.
class FrmYgxxTest : public PersonnelTest {
protected:
    void SetUp() override
    {
        PersonnelTest::SetUp();
        if (HasFatalFailure())
            return;
        // The last sort is shared between windows; a name sort left by an earlier test would make
        // the first title click here count as the second.
        LastGridSort() = {};
        // The fields run number, name, department, post, then the two part-time departments. 李四
        // helps out in 客房部 through the first of these.
        department("前厅部", {{"002", "李四", "前厅部", "收银员", "客房部"}, {"007", "周八", "前厅部", "经理"}});
        // 王五 names his own department as his part-time one as well, which must not list him twice.
        // 003 is stored before 001, so store order and number order differ.
        department("客房部", {{"003", "王五", "客房部", "厨师", "客房部"}, {"001", "孙七", "客房部", "经理"}});
        // 赵六 names 客房部 in the second part-time field with the first left empty, so a search of the
        // first field alone would miss him.
        department("餐饮部", {{"005", "赵六", "餐饮部", "收银员", "", "客房部"}});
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
    // Looks a column up by its title, since the title category can change the columns; -1 when the
    // title is not shown.
    int col(const QString& title) const
    {
        for (int c = 0; c < window->YgxxQd->Cols(); ++c) {
            if (window->YgxxQd->TextMatrix(0, c) == title)
                return c;
        }
        return -1;
    }
    void clickCell(int row, int column)
    {
        // The row is counted as displayed; after a sort it differs from the model's row, which
        // scrollTo needs. A cell outside the viewport could not be hit by the click.
        grid().scrollTo(grid().Matrix().index(grid().Matrix().ToModelRow(row), column));
        ClickCell(grid(), row, column);
    }
    void clickTitle(const QString& title)
    {
        const int column = col(title);
        // A failure here leaves this helper only; the calling test runs on.
        ASSERT_GE(column, 0) << title.toStdString();
        grid().scrollTo(grid().Matrix().index(0, column));
        ClickHeader(grid(), column);
    }

    std::unique_ptr<FrmYgxx> window;
};


}  // namespace

TEST_F(FrmYgxxTest, SetUpLaysOutTheDefaultColumnsAndListsTheDepartments)
{
    // 工程部 exists in the category but not in the store, and its spaces must survive into Bmtmp.
    category("部门名称", {"客房部", " 工程部 "});
    category("岗位定义", {"经理", "收银员"});
    FrmYgxx& w = open();
    EXPECT_EQ(w.windowTitle(), "员工信息管理");
    EXPECT_EQ(grid().Rows(), 1);
    EXPECT_EQ(grid().Matrix().RowTexts(0).join(' '),
              "序号 编号 工号 姓名 所在部门 职务 性别 联系电话 备注说明 照片 兼职部门1 兼职职务1 兼职部门2 兼职职务2 状态");
    for (int c = 0; c < grid().Cols(); ++c)
        EXPECT_EQ(grid().ColAlignment(c), c < 2 ? 4 : 1) << c;
    QStringList entries;
    for (int i = 0; i < w.ComBm->count(); ++i)
        entries << w.ComBm->itemText(i);
    // The chooser offers the stored departments in store order with 所有部门 last; 工程部, known to the
    // category alone, is not offered.
    EXPECT_EQ(entries, QStringList({"前厅部", "客房部", "餐饮部", "所有部门"}));
    EXPECT_EQ(w.ComBm->currentIndex(), -1);
    EXPECT_EQ(w.Zwtmp(), QStringList({"经理", "收银员"}));
    // The departments the category lacks follow it.
    EXPECT_EQ(w.Bmtmp(), QStringList({"客房部", " 工程部 ", "前厅部", "餐饮部"}));
    EXPECT_TRUE(w.Timer1->isActive());
    EXPECT_EQ(w.Timer1->interval(), 500);
    EXPECT_FALSE(w.DygsXz->isVisible());
    EXPECT_EQ(w.YgqdFrm->title(), "员工信息清单");
    EXPECT_FALSE(w.Busy());
}

TEST_F(FrmYgxxTest, TheTitleCategorySetsTheFurtherColumns)
{
    category("员工清单标题定义", {"职务", "状态"});
    open();
    // Five fixed titles, 序号 to 所在部门, and the two from the category.
    EXPECT_EQ(grid().Cols(), 7);
    EXPECT_EQ(grid().Matrix().RowTexts(0), QStringList({"序号", "编号", "工号", "姓名", "所在部门", "职务", "状态"}));
    choose("前厅部");
    EXPECT_EQ(grid().Matrix().RowTexts(1), QStringList({"001", "002", "G002", "李四", "前厅部", "收银员", ""}));
}

TEST_F(FrmYgxxTest, ADepartmentListsItsOwnStaffThenItsPartTimers)
{
    // 孙七's detail record is gone: the row keeps only its number.
    store.WriteRecord(kDetail, "客房部", "001", QString());
    FrmYgxx& w = open();
    // A number left over from before, which the choice of a department must clear.
    w.TxtBh->setText("999");
    choose("客房部");
    EXPECT_EQ(Column(grid(), 0), QStringList({"001", "002", "003", "004"}));
    // Own staff in store order first, 003 and the unreadable 001 as a blank, then 002 and 005
    // found through the first and second part-time fields. 王五 matches the part-time search too and
    // still appears once.
    EXPECT_EQ(Column(grid(), col("编号")), QStringList({"003", "", "002", "005"}));
    EXPECT_EQ(Column(grid(), col("所在部门")), QStringList({"客房部", "", "前厅部", "餐饮部"}));
    // The whole row joined is just its running number 002, so no other cell is filled.
    EXPECT_EQ(grid().Matrix().RowTexts(2).join(""), "002");
    EXPECT_EQ(w.YgqdFrm->title(), "客房部员工信息清单");
    EXPECT_EQ(ComboTag(w.ComBm), "客房部");
    EXPECT_EQ(w.TxtBh->text(), "");
    EXPECT_TRUE(w.ComBm->isEnabled());
    EXPECT_FALSE(w.Busy());

    // A department with nobody leaves the title row; the caption names it.
    department("工程部", {});
    // The chooser was filled at the opening and does not know the new department; index 3 puts it
    // before 所有部门.
    w.ComBm->insertItem(3, "工程部");
    choose("工程部");
    EXPECT_EQ(grid().Rows(), 1);
    EXPECT_EQ(w.YgqdFrm->title(), "工程部员工信息清单");
}

TEST_F(FrmYgxxTest, AllDepartmentsListsEveryoneOnceUnderTheHomeDepartment)
{
    open();
    store.clearRequests();
    choose("所有部门");
    // 002 and 005 also work part time in 客房部 but are not repeated there: five rows for five
    // employees.
    EXPECT_EQ(Column(grid(), col("编号")), QStringList({"002", "007", "003", "001", "005"}));
    EXPECT_EQ(Column(grid(), 0), QStringList({"001", "002", "003", "004", "005"}));
    // With each department's own staff read, nobody is left to find, so no part-timer search is
    // sent.
    EXPECT_EQ(store.requestCount(cmd::kFieldQuery), 0);
    EXPECT_EQ(ComboTag(window->ComBm), "所有部门");
}

// A department list that got no answer is told at the opening and read
// again before the list acts on it; a department whose staff cannot be read
// is named, and not taken as listed.
TEST_F(FrmYgxxTest, AListThatCouldNotBeReadIsToldAndReadAgainBeforeItIsActedOn)
{
    const QString timeOut = QStringLiteral("<ERROR>命令响应超时</ERROR>");
    // A scripted reply serves one request, so the failure has to be scripted again before the
    // choice below.
    store.scriptReply(cmd::kListItems, timeOut);
    sink.calls.clear();
    FrmYgxx& w = open();
    EXPECT_EQ(sink.messageTexts(), QStringList{"部门清单读取失败，部门没有列出，请重新打开！"});
    // Just 所有部门 is left, which is what lets the operator try again without reopening.
    ASSERT_EQ(w.ComBm->count(), 1);

    // Still unanswered at the choice: told, nobody listed.
    store.scriptReply(cmd::kListItems, timeOut);
    sink.calls.clear();
    choose("所有部门");
    EXPECT_EQ(sink.messageTexts(), QStringList{"部门清单读取失败，员工没有列出，请重试！"});
    EXPECT_EQ(sink.calls.at(0).title, "错误");
    EXPECT_EQ(grid().Rows(), 1);
    EXPECT_TRUE(w.ComBm->isEnabled());
    EXPECT_FALSE(w.Busy());

    // Answered: the departments come in before 所有部门, everyone is listed.
    sink.calls.clear();
    choose("所有部门");
    EXPECT_TRUE(sink.calls.isEmpty());
    QStringList entries;
    for (int i = 0; i < w.ComBm->count(); ++i)
        entries << w.ComBm->itemText(i);
    EXPECT_EQ(entries, QStringList({"前厅部", "客房部", "餐饮部", "所有部门"}));
    EXPECT_EQ(Column(grid(), col("编号")), QStringList({"002", "007", "003", "001", "005"}));
    EXPECT_EQ(ComboTag(w.ComBm), "所有部门");

    // One department's records unanswered: named, the rest listed.
    int lists = 0;
    // Counts the record listings and fails the second, which is 客房部's: the departments are read in
    // store order.
    store.interceptor = [&](const FakeRvlStore::Request& r) -> std::optional<QString> {
        if (r.command == cmd::kListRecords && ++lists == 2)
            return timeOut;
        return std::nullopt;
    };
    choose("所有部门");
    // The interceptor refers to locals of this test and would go on counting, so it is taken out
    // before the next step.
    store.interceptor = {};
    EXPECT_EQ(sink.messageTexts(), QStringList{"以下部门的员工信息读取失败，员工没有全部列出，请重试：客房部"});
    EXPECT_EQ(Column(grid(), col("编号")), QStringList({"002", "007", "005"}));
    // The tag names a department whose listing came in whole; after a partial one it is empty, so
    // the list does not pass for complete.
    EXPECT_EQ(ComboTag(w.ComBm), "");

    // A part-timer search unanswered: the department is named too.
    sink.calls.clear();
    // 客房部's own records can be read here; the search for part-timers alone fails, and that is
    // enough to report the department.
    store.scriptReply(cmd::kFieldQuery, timeOut);
    choose("客房部");
    EXPECT_EQ(sink.messageTexts(), QStringList{"以下部门的员工信息读取失败，员工没有全部列出，请重试：客房部"});
    EXPECT_EQ(ComboTag(w.ComBm), "");
}

TEST_F(FrmYgxxTest, APostTitleGroupsInThePostOrderAndANameTitleSorts)
{
    // 保安 is a post nobody holds and 厨师 is missing, so both an empty group and an unlisted post are
    // met.
    category("岗位定义", {"经理", "收银员", "保安"});
    open();
    choose("所有部门");
    // 李四 收银员, 周八 经理, 王五 厨师, 孙七 经理, 赵六 收银员
    clickTitle("职务");
    // 经理 gives 周八 and 孙七, 收银员 gives 李四 and 赵六, and 王五 comes last because 厨师 is not in the
    // category. Inside a group the earlier order stays.
    EXPECT_EQ(Column(grid(), col("姓名")), QStringList({"周八", "孙七", "李四", "赵六", "王五"}));
    // The running numbers move with their rows and are not dealt out again.
    EXPECT_EQ(Column(grid(), 0), QStringList({"002", "004", "001", "005", "003"}));
    // Grouping is not recorded as a sort, so the first click on 姓名 below still starts with mode 1.
    EXPECT_EQ(LastGridSort().mode, 0);

    clickTitle("所在部门");  // the departments in the server's order
    // Grouping starts from the order on screen: 周八 stays ahead of 李四 and 孙七 ahead of 王五, as the
    // post grouping left them.
    EXPECT_EQ(Column(grid(), col("姓名")), QStringList({"周八", "李四", "孙七", "王五", "赵六"}));

    // Latin names sort the same whatever the collation of Chinese characters; the list has to be
    // chosen again to read them.
    store.WriteRecord(kDetail, "前厅部", "007", RecordOf({"007", "Cy", "前厅部"}));
    store.WriteRecord(kDetail, "前厅部", "002", RecordOf({"002", "Ann", "前厅部"}));
    store.WriteRecord(kDetail, "客房部", "003", RecordOf({"003", "Bo", "客房部"}));
    store.WriteRecord(kDetail, "客房部", "001", RecordOf({"001", "Dee", "客房部"}));
    store.WriteRecord(kDetail, "餐饮部", "005", RecordOf({"005", "Al", "餐饮部"}));
    choose("所有部门");
    clickTitle("姓名");
    EXPECT_EQ(LastGridSort().col, col("姓名"));
    EXPECT_EQ(LastGridSort().mode, 1);
    EXPECT_EQ(Column(grid(), col("姓名")), QStringList({"Al", "Ann", "Bo", "Cy", "Dee"}));
    // A second click on the same title turns the order round.
    clickTitle("姓名");
    EXPECT_EQ(LastGridSort().mode, 2);
    EXPECT_EQ(Column(grid(), col("姓名")), QStringList({"Dee", "Cy", "Bo", "Ann", "Al"}));
}

TEST_F(FrmYgxxTest, ARowClickSelectsTheEmployee)
{
    FrmYgxx& w = open();
    choose("客房部");
    store.clearRequests();
    clickCell(2, col("姓名"));
    EXPECT_EQ(w.TxtBh->text(), "001");
    EXPECT_EQ(w.TxtXm->text(), "孙七");
    // Its 照片 cell is empty: nothing is fetched or told.
    clickCell(1, col("照片"));
    EXPECT_EQ(w.TxtXm->text(), "王五");
    // The selection is filled from the grid's own cells, without asking the store.
    EXPECT_TRUE(store.requests().isEmpty());
    EXPECT_TRUE(notifier.balloons.isEmpty());
    EXPECT_FALSE(pic.isVisible());
}

TEST_F(FrmYgxxTest, AStoredPhotoOpensInThePopUpAndLeavesNoFileBehind)
{
    // The seventh field is the photo's file name; the store keeps the file itself under Ygzp.
    store.WriteRecord(kDetail, "客房部", "003", RecordOf({"003", "王五", "客房部", "厨师", "", "", "王五003.JPG"}));
    store.putFile("Ygzp\\王五003.JPG", JpegBytes());
    open();
    choose("客房部");
    clickCell(1, col("照片"));
    EXPECT_EQ(store.requestCount(cmd::kDownload), 1);
    const QString local = AppPaths::localFileFor("王五003.JPG");
    EXPECT_TRUE(pic.isVisible());
    EXPECT_EQ(pic.PicName->text(), local);
    EXPECT_EQ(pic.ImgZp->pixmap().size(), QSize(8, 6));
    // The picture is already in the label as a pixmap, so the downloaded file can go while the
    // pop-up is still open.
    EXPECT_FALSE(QFile::exists(local));
    EXPECT_FALSE(QFile::exists(QDir::current().filePath("王五003.JPG")));
    EXPECT_TRUE(notifier.balloons.isEmpty());
    EXPECT_FALSE(window->Busy());
}

TEST_F(FrmYgxxTest, APhotoClickNeverOverwritesOrDeletesAWorkFolderFile)
{
    // One employee per planted name; the server holds a picture under the
    // first of them only.
    QList<Employee> staff;
    for (const QString& name : PlantedWorkFileNames())
        staff.append({QString::number(101 + staff.size()), QStringLiteral("员工") + name, "工程部", "技工", "", "",
                      name});
    department("工程部", staff);
    store.putFile("Ygzp\\" + PlantedWorkFileNames().first(), JpegBytes());
    // Files of the same names now stand in the work folder, where a download would otherwise be
    // put.
    ASSERT_TRUE(PlantWorkFiles());
    open();
    choose("工程部");
    ASSERT_EQ(grid().Rows(), staff.size() + 1);
    for (int row = 1; row < grid().Rows(); ++row) {
        const QString photo = grid().TextMatrix(row, col("照片"));
        // The balloons and the pop-up are cleared for each row, or the result of the row before
        // would satisfy the checks.
        notifier.balloons.clear();
        pic.hide();
        pic.ImgZp->clear();
        clickCell(row, col("照片"));
        EXPECT_TRUE(ChangedWorkFiles().isEmpty()) << photo.toStdString();
        if (photo == PlantedWorkFileNames().first()) {
            // The picture still shows, from a copy of its own.
            EXPECT_TRUE(pic.isVisible());
            EXPECT_EQ(pic.ImgZp->pixmap().size(), QSize(8, 6));
            // The usual local path is taken by a planted file, so the download must go elsewhere;
            // without such a file the path shown is the usual one.
            EXPECT_NE(pic.PicName->text(), AppPaths::localFileFor(photo));
            EXPECT_FALSE(QFile::exists(pic.PicName->text()));
            EXPECT_TRUE(notifier.balloons.isEmpty());
        } else {
            // The store has no picture for these names: the download fails, and the planted file
            // must not be shown in its place.
            EXPECT_EQ(notifier.balloons.size(), 1) << photo.toStdString();
        }
    }
    EXPECT_EQ(store.requestCount(cmd::kDownload), staff.size());
    // The count equals the planted files, so neither a finished nor a failed download left one of
    // its own.
    EXPECT_EQ(QDir(AppPaths::workDir()).entryList(QDir::Files).size(), PlantedWorkFileNames().size());
}

TEST_F(FrmYgxxTest, APhotoNameOutsideThePhotoFolderIsNeverFetched)
{
    // A parent folder, a subfolder and a drive prefix must be turned down before any request; the
    // last is a plain name that the store merely lacks.
    for (const char* name : {"..\\x.JPG", "a/b.JPG", "C:x.JPG", "丢失.JPG"}) {
        store.WriteRecord(kDetail, "客房部", "003",
                          RecordOf({"003", "王五", "客房部", "厨师", "", "", QString::fromUtf8(name)}));
        notifier.balloons.clear();
        // Replaces the window of the round before, so the changed record is read afresh.
        open();
        choose("客房部");
        store.clearRequests();
        clickCell(1, col("照片"));
        // Only the missing file is asked for.
        EXPECT_EQ(store.requestCount(cmd::kDownload), QString::fromUtf8(name) == "丢失.JPG" ? 1 : 0) << name;
        ASSERT_EQ(notifier.balloons.size(), 1) << name;
        EXPECT_EQ(notifier.balloons[0].message, "照片文件读取失败，若需要查看，请再次点击本行！");
        EXPECT_EQ(notifier.balloons[0].title, "提示");
        EXPECT_EQ(notifier.balloons[0].seconds, 3);
        EXPECT_FALSE(pic.isVisible());
    }
}

TEST_F(FrmYgxxTest, WithoutTheRightTheEmployeeButtonsAreDisabled)
{
    // 员工信息 is missing from these rights. Adding, changing and deleting go with it; the reports and
    // the other buttons stay.
    session.rights = QStringLiteral("人事管理\r\n 部门设定\r\n");
    FrmYgxx& w = open();
    for (ImageButton* b : {w.CmdAdd, w.CmdModify, w.EditCmd, w.cmdDel})
        EXPECT_FALSE(b->isEnabled()) << b->objectName().toStdString();
    for (ImageButton* b : {w.Scancmd, w.HistCmd, w.CmdPrint, w.Tj_cmd, w.cmdSinglePrint})
        EXPECT_TRUE(b->isEnabled()) << b->objectName().toStdString();
}

TEST_F(FrmYgxxTest, AnEditorModeWithoutEditorTellsThatItIsNotProvided)
{
    // The input mode is remembered beyond one window; it is emptied so that the first click has to
    // ask.
    StaffInputMode().clear();
    // An empty factory takes away any editor registered for the mode.
    for (const QString& mode : {kCardInput, kTableInput})
        RegisterEmployeeEditor(mode, {});
    FrmYgxx& w = open();
    store.clearRequests();
    // The history is shared and keeps growing, so the lines before this point are left out of the
    // count.
    const qsizetype before = WaitFrm::Instance().History().size();
    // Adding asks the input mode once, then finds no editor of that mode.
    w.CmdAdd->click();
    w.CmdAdd->click();
    // Two clicks, one question: the second uses the mode the first one stored.
    EXPECT_EQ(sink.messageTexts(), QStringList({"选择表格方式输入新员工信息？"}));
    EXPECT_EQ(sink.calls[0].title, "请选择输入方式");
    EXPECT_EQ(StaffInputMode(), "表格");
    const QStringList history = WaitFrm::Instance().History().mid(before);
    EXPECT_EQ(history.size(), 2);
    for (const QString& line : history)
        EXPECT_EQ(line, "提示:该功能尚未提供");
    EXPECT_TRUE(store.requests().isEmpty());
    EXPECT_FALSE(w.CmdAdd->toolTip().isEmpty());
    EXPECT_EQ(w.CmdPrint->toolTip(), "打印员工花名册！");
    EXPECT_EQ(w.DygsQd->toolTip(), "请选择一个打印格式，然后点击“打印”图标,ESC中止打印");
    EXPECT_TRUE(w.CmdAdd->isEnabled());

    // Changing a selected employee without an editor of that mode.
    choose("前厅部");
    // Both change buttons work on the selected employee, so a row is clicked first; the requests
    // of the listing are then cleared.
    clickCell(1, col("编号"));
    store.clearRequests();
    w.CmdModify->click();
    w.EditCmd->click();
    // Skips the two lines the add clicks wrote, leaving one from each change button.
    EXPECT_EQ(WaitFrm::Instance().History().mid(before + history.size()),
              QStringList({"提示:该功能尚未提供", "提示:该功能尚未提供"}));
    EXPECT_TRUE(store.requests().isEmpty());
    StaffInputMode().clear();
}

TEST_F(FrmYgxxTest, ACloseDuringAListingIsRefusedAndOtherwiseDisconnectsTheCamera)
{
    FrmYgxx& w = open();
    // Starts true, so a listing that never reached the interceptor fails the check below. A
    // refused close turns it false, and the attempt is made once.
    bool closedMidway = true;
    bool chooserEnabled = true;
    bool busy = false;
    store.interceptor = [&](const FakeRvlStore::Request& r) -> std::optional<QString> {
        if (r.command == cmd::kBufferedRead && closedMidway) {
            // Read inside the request, the one moment when the listing is certainly under way.
            busy = w.Busy();
            chooserEnabled = w.ComBm->isEnabled();
            closedMidway = w.close();
        }
        return std::nullopt;
    };
    choose("客房部");
    EXPECT_FALSE(closedMidway);
    EXPECT_TRUE(busy);
    EXPECT_FALSE(chooserEnabled);
    EXPECT_TRUE(w.isVisible());
    // The title row and four employees: the refused close did not cut the listing short.
    EXPECT_EQ(grid().Rows(), 5);
    store.interceptor = nullptr;

    ASSERT_TRUE(cam.CamConnect(&w, 1, true));
    EXPECT_TRUE(cam.isVisible());
    EXPECT_TRUE(w.close());
    EXPECT_FALSE(cam.isVisible());
}

TEST_F(FrmYgxxTest, TheMenusButtonsOpenBothWindows)
{
    // The fixture's session has no rights and the program's has them, so an enabled add button
    // shows which one the menu's window was given.
    session.rights = QString();
    CurrentSession().rights = QStringLiteral("人事管理\r\n 员工信息\r\n");
    WindowRegistry windows;
    RegisterPersonnel(windows);
    MenuContext context;
    // The menu asks for its rights through this function, apart from the session the windows
    // check.
    context.rights = [] { return QStringLiteral("人事管理\r\n 部门设定\r\n 员工信息\r\n"); };
    context.saveLog = [](const QString&, const QString&) {};
    context.showLogin = [] {};
    context.windows = &windows;
    context.pictureFolder = root.path();
    Mainfrm menu(context);
    menu.show();
    menu.groupButton("Rsgl_cmd")->click();
    menu.functionButton("Ygxx_cmd")->click();
    menu.functionButton("Bmsd_cmd")->click();
    auto* staff = qobject_cast<FrmYgxx*>(windows.window("FrmYgxx"));
    auto* departments = qobject_cast<frmBm*>(windows.window("frmBm"));
    ASSERT_NE(staff, nullptr);
    ASSERT_NE(departments, nullptr);
    EXPECT_TRUE(staff->isVisible());
    EXPECT_TRUE(departments->isVisible());
    // The program's session grants the right.
    EXPECT_TRUE(staff->CmdAdd->isEnabled());
    // The title row and the three departments stored by the set-up.
    EXPECT_EQ(departments->Bmqd->Rows(), 4);
    EXPECT_TRUE(staff->close());
    EXPECT_TRUE(departments->close());
    // The program's session is shared by the whole process; rights left in it would reach later
    // tests.
    CurrentSession() = LoginSession();
}
