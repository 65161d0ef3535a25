// The call-accounting window over the in-memory store: its layout and
// loading, the parameter page, and the extension register.
#include "client/common/ui/CmnGrd.h"
#include "client/common/ui/CmnQuery.h"
#include "client/core/ClockService.h"
#include "client/core/LoginState.h"
#include "client/core/MenuCatalogue.h"
#include "client/shell/WindowRegistry.h"
#include "client/telephony/rules/AccntConfig.h"
#include "client/telephony/rules/HalfFee.h"
#include "client/telephony/ui/Accntfrm.h"
#include "client/telephony/ui/HdfjFrm.h"
#include "client/telephony/ui/ListSelection.h"
#include "client/telephony/ui/Register.h"
#include "client/widgets/FlexGrid.h"
#include "shared/protocol/ProtocolWords.h"
#include "shared/text/TaggedText.h"
#include "tests/client/telephony/ui/TelephonyTestSupport.h"
#include "tests/support/FakeRvlStore.h"
#include "tests/support/GridTestSupport.h"
#include "tests/support/RecordingMessageSink.h"

#include <QApplication>
#include <QComboBox>
#include <QDateEdit>
#include <QDateTimeEdit>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QTabWidget>
#include <QTimer>
#include <memory>

using namespace hostra;
using namespace hostra::test;
using tavo::ui::MsgAnswer;
using tavo::ui::RecordingMessageSink;
namespace cmd = tavo::protocol::cmd;
namespace arg = tavo::protocol::arg;

namespace {

// Tests the call-accounting window against a store held in memory, which records each request and
// can be told to refuse some, so a test can check what was asked as well as what was saved. The
// fixture installs store, clock and login globally; a test puts its records in place and then
// opens the window, which loads at once. Handlers are called directly, and messages go to a sink
// that keeps them and supplies the answers. Requests made while loading are cleared wherever a
// test counts those of a single action. Searching opens two modal windows in turn, so that fixture
// schedules its input before the blocking call.
const QString kStation = QStringLiteral("Bill\\STATION.RVL");
const QString kItem = QStringLiteral("分机信息");

// The charge string 10000001 differs from the default 11111111 on purpose: a test can then tell a
// value taken from this record from one the window supplied itself.
QString Extension(const QString& owner, const QString& user, const QString& extra = {})
{
    return "<所有者>" + owner + "</所有者>\r\n<使用者>" + user + "</使用者>\r\n<收费参数>10000001</收费参数>\r\n"
           "<减免参数>00000000</减免参数>" + extra;
}

QStringList ListTexts(const QListWidget* list)
{
    QStringList texts;
    for (int i = 0; i < list->count(); ++i)
        texts << list->item(i)->text();
    return texts;
}

QStringList ComboTexts(const QComboBox* combo)
{
    QStringList texts;
    for (int i = 0; i < combo->count(); ++i)
        texts << combo->itemText(i);
    return texts;
}

// Holds the window together with everything it works on. Tests call open() only after preparing
// records and settings, since both are read during construction. The members are ordered so that
// the window, declared last, is destroyed before the store, clock and settings it was given by
// reference.
class AccntfrmTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The store is installed globally as well as handed to the window, because the common
        // query windows and windows made by the registry are not given it by the test.
        SetProtocol(&store);
        SetClock(&clock);
        SetCurrentLogin(&login);
    }
    void TearDown() override
    {
        // The window goes while protocol, clock and login are still installed. The two common
        // windows are shared instances, so they are unloaded to keep one test's conditions out of
        // the next.
        window.reset();
        CmnQuery::Unload();
        CmnGrd::Unload();
        SetCurrentLogin(nullptr);
        SetClock(nullptr);
        SetProtocol(nullptr);
    }
    void open() { window = std::make_unique<Accntfrm>(store, clock, config); }
    void extensions(const QList<QPair<QString, QString>>& records) { store.putItem(kStation, kItem, records); }
    QString stored(const QString& key, const QString& tag) const
    {
        const std::optional<QString> record = store.record(kStation, kItem, key);
        // "(none)" marks a missing record, which an empty result could not be told from, since an
        // element may be stored empty.
        return record ? tavo::GetTagValue(*record, tag) : QStringLiteral("(none)");
    }
    // Keeps order and repetitions, so a comparison also checks how many reads went to each
    // database.
    QStringList databasesRead() const
    {
        QStringList names;
        for (const FakeRvlStore::Request& request : store.requests())
            if (request.command == cmd::kReadRecord)
                names << request.arg(arg::kDatabase);
        return names;
    }
    // Selects exactly the list entry of that text (-1: none).
    void selectLine(int row)
    {
        window->configList()->clearSelection();
        if (row >= 0)
            window->configList()->item(row)->setSelected(true);
    }

    TelephonyFolders folders;
    FakeRvlStore store;
    // A fixed time makes the dates on the pages predictable; it moves only when a test advances
    // it.
    FixedClock clock{QDateTime(QDate(2024, 5, 10), QTime(9, 30, 15))};
    AccntConfig config;
    MemoryLoginState login;
    RecordingMessageSink sink;
    std::unique_ptr<Accntfrm> window;
};

}  // namespace

TEST_F(AccntfrmTest, LaysOutItsPagesGridsAndDates)
{
    open();
    QStringList pages;
    for (int i = 0; i < window->AccntTab()->count(); ++i)
        pages << window->AccntTab()->tabText(i);
    EXPECT_EQ(pages, QStringList({"立即计费", "分机管理", "费率设定", "话单查询", "统计报表", "参数设定"}));

    // Expected shape of one grid. The centred list names the columns whose alignment is 4; the
    // check runs over every column and compares both ways, so a centred column missing from the
    // list fails too.
    struct Grid {
        FlexGrid* grid;
        int cols, fixedCols;
        QList<int> centred;
        QString first, last;
    };
    const QList<Grid> grids = {
        {window->UserList(), 15, 1, {0, 2}, "分机号", "押金下限"},
        {window->FeePara(), 4, 1, {0}, "序号", "隐藏位数"},
        {window->FeeList(), 4, 0, {}, "中继组", "说明"},
        {window->BbQd(), 20, 0, {0}, "分机号", "专网张数"},
        {window->LjjfQd(), 20, 3, {0, 2}, "分机号", "费用类别"},
        {window->CxQd(), 20, 1, {0, 2}, "分机号", "记录号"},
    };
    for (const Grid& g : grids) {
        const std::string name = g.grid->objectName().toStdString();
        // The store is empty, so each grid has its caption row and nothing else.
        EXPECT_EQ(g.grid->Rows(), 1) << name;
        EXPECT_EQ(g.grid->Cols(), g.cols) << name;
        EXPECT_EQ(g.grid->FixedCols(), g.fixedCols) << name;
        EXPECT_EQ(g.grid->TextMatrix(0, 0), g.first) << name;
        EXPECT_EQ(g.grid->TextMatrix(0, g.cols - 1), g.last) << name;
        for (int col = 0; col < g.cols; ++col)
            EXPECT_EQ(g.grid->ColAlignment(col) == 4, g.centred.contains(col)) << name << " " << col;
    }
    EXPECT_EQ(window->UserList()->Matrix().RowTexts(0).join(' '),
              "分机号 所有者 使用者 呼出权限 收费参数 减免参数 基本月租 其他月租 收费起价 收费补贴 其他费用 分机内码 "
              "押金初值 押金余额 押金下限");
    EXPECT_EQ(window->FeeList()->ColAlignment(0), 1);

    EXPECT_EQ(window->BillDate()->date(), QDate(2024, 5, 10));
    // The query span starts at midnight on the first of the current month and ends now: on 10 May
    // 2024 that is 1 May 00:00:00 to 10 May 09:30:15.
    EXPECT_EQ(window->CxStDate()->dateTime(), QDateTime(QDate(2024, 5, 1), QTime(0, 0)));
    EXPECT_EQ(window->CxStDate()->text(), "2024-05-01 00:00:00");
    EXPECT_EQ(window->CxEndDate()->dateTime(), clock.now());
    // One character per list entry, 1 for selected. The query categories and the charge list start
    // fully selected, the exemption list starts with nothing selected.
    EXPECT_EQ(GetListSelection(window->Cxlb()), "1111111");
    EXPECT_EQ(GetListSelection(window->SfQd()), "11111111");
    EXPECT_EQ(GetListSelection(window->MfQd()), "0000000");
    // An empty tag means the operator has not clicked the list yet; a new extension then gets the
    // default string, whatever the list shows.
    EXPECT_TRUE(window->SfQdTag().isEmpty());
    EXPECT_EQ(window->TeldbLj()->text(), "Bill\\");

    EXPECT_TRUE(window->TimerTsk()->isActive());
    EXPECT_EQ(window->TimerTsk()->interval(), 500);
    EXPECT_TRUE(window->Timer1()->isActive());
    EXPECT_EQ(window->Timer1()->interval(), 5000);
    EXPECT_EQ(window->StatusPanel(1)->text(), "加载完毕");
    // The handler is called directly after moving the clock by two seconds, so the status bar goes
    // from 09:30:15 to 09:30:17 without any real waiting.
    clock.advanceMs(2000);
    window->TimerTsk_Timer();
    EXPECT_EQ(window->StatusPanel(4)->text(), "2024-05-10 09:30:17");
    EXPECT_EQ(window->MousePointer(), 0);

    // isHidden reports the panel's own state. isVisible would also be false whenever the page
    // holding the panel is not the current one.
    EXPECT_TRUE(window->LjjfPar()->isHidden());
    window->JfxsCmd_Click();
    EXPECT_FALSE(window->LjjfPar()->isHidden());
    window->JfxsCmd_Click();
    EXPECT_TRUE(window->LjjfPar()->isHidden());
    EXPECT_TRUE(sink.calls.isEmpty());
}

TEST_F(AccntfrmTest, WithoutASettingsFileTheDefaultsNameTheDatabases)
{
    extensions({{"8001", Extension("前台", "张三")}});
    open();
    EXPECT_EQ(window->configList()->count(), 0);
    // With no settings file the built-in names apply. The single extension costs one read, and the
    // fee database is read twice.
    EXPECT_EQ(databasesRead(), QStringList({kStation, "Bill\\FEE.RVL", "Bill\\FEE.RVL"}));
    EXPECT_EQ(Column(*window->UserList(), 0), QStringList({"8001"}));
}

TEST_F(AccntfrmTest, TheSettingsFileNamesTheDatabasesAndFillsTheList)
{
    // Three kinds of line: a known name, a known name in small letters, and text without an equals
    // sign. The list shows the second name in capitals but leaves its value as written, and keeps
    // the remark unchanged.
    folders.writeAccntCfg({"STATIONFILE=ext.rvl", "feefile=rates.rvl", "just a remark"});
    // The database name is put together from the folder and the value in capitals: ext.rvl becomes
    // Bill\EXT.RVL.
    store.putItem("Bill\\EXT.RVL", kItem, {{"8001", Extension("前台", "张三")}});
    store.putItem("Bill\\RATES.RVL", "费率定义", {{"010", "<类别>国内</类别>\r\n<起价费率>0.30</起价费率>"}});
    open();
    EXPECT_EQ(ListTexts(window->configList()),
              QStringList({"STATIONFILE=ext.rvl", "FEEFILE=rates.rvl", "just a remark"}));
    EXPECT_EQ(window->ExtensionDb(), "Bill\\EXT.RVL");
    EXPECT_EQ(Column(*window->UserList(), 0), QStringList({"8001"}));
    // The stored rate has no text for the last column, which therefore stays empty.
    EXPECT_EQ(window->FeeList()->Matrix().RowTexts(1), QStringList({"010", "国内", "0.30", ""}));
}

TEST_F(AccntfrmTest, OwnersAndUsersAreListedOnceEach)
{
    // Four records give two owners and two users: 前台 occurs three times and 张三 twice, and the
    // empty user of 8004 adds no entry.
    extensions({{"8001", Extension("前台", "张三")},
                {"8002", Extension("前台", "李四")},
                {"8003", Extension("客房部", "张三")},
                {"8004", Extension("前台", "")}});
    open();
    QStringList owners = ComboTexts(window->Syz());
    QStringList users = ComboTexts(window->Syr());
    // Sorted before comparing, so the test does not fix the order in which the window lists the
    // names.
    owners.sort();
    users.sort();
    EXPECT_EQ(owners, QStringList({"前台", "客房部"}));
    EXPECT_EQ(users, QStringList({"张三", "李四"}));
    // Filling the box must not preselect its first owner, or a new extension could be stored under
    // an owner nobody chose.
    EXPECT_EQ(window->Syz()->currentText(), "");
}

TEST(ListSelection, ReadsAndWritesOneCharacterPerEntry)
{
    QListWidget list;
    // Without multiple selection the list would keep a single entry selected and a string such as
    // 10100 could not be shown.
    list.setSelectionMode(QAbstractItemView::MultiSelection);
    list.addItems({"a", "b", "c", "d", "e"});
    // Everything is selected first, so the next call has to clear entries too. The string 101
    // covers a, b and c; d and e lie beyond its end and become unselected, giving 10100.
    SetListSelection("11111", &list);
    SetListSelection("101", &list);
    EXPECT_EQ(GetListSelection(&list), "10100");
    SetListSelection("", &list);
    EXPECT_EQ(GetListSelection(&list), "00000");
}

TEST_F(AccntfrmTest, TheParameterPageEditsTheSettingsForThisRun)
{
    const QString rule = QStringLiteral("1000000 1111111  00002359050ABCD");
    // HOTELFILE begins with HOTEL and stands before it, so a search by prefix would replace the
    // wrong line when HOTEL is set.
    folders.writeAccntCfg({"HOTELFILE=h.txt", "HOTEL=1", "HALFFEE=" + rule});
    open();
    AccntConfig& settings = config;
    window->ConfigItem()->setText("HOTEL=2");
    // The line replaces the one of the same name in place, and the shared settings object changes
    // at once, as the value 2 shows.
    window->insitem_click();
    EXPECT_EQ(ListTexts(window->configList()), QStringList({"HOTELFILE=h.txt", "HOTEL=2", "HALFFEE=" + rule}));
    EXPECT_EQ(settings.number("HOTEL"), 2);
    EXPECT_TRUE(window->ConfigItem()->text().isEmpty());

    // A line that is not taken goes nowhere; the box is emptied all the same.
    window->ConfigItem()->setText("HOTEL =3");
    window->insitem_click();
    EXPECT_EQ(window->configList()->count(), 3);
    EXPECT_TRUE(window->ConfigItem()->text().isEmpty());

    QString code;
    int year = 2024, month = 5, day = 14, weekday = 0;
    // Asked before and after the deletion with the same arguments: 50 while the HALFFEE rule
    // stands, 100 once its line is gone. The rule therefore stops working immediately.
    ASSERT_EQ(GetHalfFeePercent(settings, clock, code, 1, year, month, day, weekday, 10, 0), 50);
    selectLine(2);
    window->delitem_click();
    EXPECT_EQ(GetHalfFeePercent(settings, clock, code, 1, year, month, day, weekday, 10, 0), 100);
    EXPECT_EQ(ListTexts(window->configList()), QStringList({"HOTELFILE=h.txt", "HOTEL=2"}));

    // Modifying copies the selected line into the box; without one nothing is copied.
    selectLine(-1);
    // With nothing selected the box has to stay empty, which also shows that deleting the rule
    // left no text in it.
    window->moditem_click();
    EXPECT_TRUE(window->ConfigItem()->text().isEmpty());
    selectLine(0);
    window->configList_DblClick();
    EXPECT_EQ(window->ConfigItem()->text(), "HOTELFILE=h.txt");
    // A deleted setting keeps its value; only the line goes.
    window->delitem_click();
    // The value is held in capitals and padded with blanks to 20 characters: h.txt becomes H.TXT
    // and 15 blanks. Code comparing it has to allow for both.
    EXPECT_EQ(settings.text("HOTELFILE"), QStringLiteral("H.TXT").leftJustified(20));
    EXPECT_EQ(ListTexts(window->configList()), QStringList({"HOTEL=2"}));
    selectLine(-1);
    window->configList_GotFocus();
    // Giving the list the focus selects a line if none is selected, so a following delete or
    // modify has something to act on.
    EXPECT_EQ(window->configList()->selectedItems().size(), 1);
    EXPECT_TRUE(sink.calls.isEmpty());
}

TEST_F(AccntfrmTest, ANewExtensionIsCheckedBeforeAnythingIsWritten)
{
    struct Case {
        const char* number;
        const char* owner;
        const char* text;
        const char* title;
    };
    // Default lengths are three to four characters. 80 fails although its owner is given; 80012
    // fails on length although the owner is missing too, so length is checked first; " 801 " is
    // three characters once trimmed, passes the length check and then fails for want of an owner.
    const QList<Case> cases = {
        {"80", "前台", "分机号码太短!", "参数错误"},
        {"80012", "", "分机号码太长!", "参数错误"},
        {" 801 ", "", "分机所有者必须说明!", "缺少参数"},
    };
    open();
    // Removes the reads made while loading, so the check at the end covers the refused additions
    // alone.
    store.clearRequests();
    for (const Case& c : cases) {
        sink.calls.clear();
        window->Fjhm()->setText(QString::fromUtf8(c.number));
        window->Syz()->setEditText(QString::fromUtf8(c.owner));
        window->UsrAdd_Click();
        ASSERT_EQ(sink.calls.size(), 1) << c.number;
        EXPECT_EQ(sink.calls[0].text, QString::fromUtf8(c.text)) << c.number;
        EXPECT_EQ(sink.calls[0].title, QString::fromUtf8(c.title)) << c.number;
    }
    // Not even a read was sent: all three checks work on the boxes alone.
    EXPECT_TRUE(store.requests().isEmpty());
    EXPECT_EQ(window->UserList()->Rows(), 1);
}

TEST_F(AccntfrmTest, ANewExtensionTakesTheListsOnlyWhenTheOperatorClickedThem)
{
    extensions({{"8001", Extension("前台", "张三")}});
    open();
    window->SetFjxx(1);  // the lists now show 10000001 and 00000000
    EXPECT_EQ(GetListSelection(window->SfQd()), "10000001");
    window->Fjhm()->setText(" 8002 ");
    // Angle brackets would be taken for element tags inside the record, so they are stored as
    // their full-width forms.
    window->Syz()->setEditText("客房<部>");
    window->Syr()->setEditText("");
    // Amounts are stored with two decimals: 12.345 becomes 12.35. Text is read as far as it forms
    // a number, so 1+1 becomes 1.00 and is not calculated.
    window->Jbyz()->setText("12.345");
    window->Yjcz()->setText("1+1");
    window->UsrAdd_Click();
    EXPECT_TRUE(sink.calls.isEmpty());
    EXPECT_EQ(window->Fjhm()->text(), "8002");
    // The list shows 10000001, copied from extension 8001, yet the default is stored. Otherwise
    // merely looking at one extension would pass its charges on to the next.
    EXPECT_EQ(stored("8002", "收费参数"), "11111111");
    EXPECT_EQ(stored("8002", "减免参数"), "00000000");
    EXPECT_EQ(stored("8002", "基本月租"), "12.35");
    EXPECT_EQ(stored("8002", "押金初值"), "1.00");
    EXPECT_EQ(stored("8002", "所有者"), "客房＜部＞");
    EXPECT_EQ(stored("8002", "使用者"), "");
    EXPECT_EQ(Column(*window->UserList(), 0), QStringList({"8001", "8002"}));

    // A click in a list: its selection is what the next extension stores.
    window->SfQd()->item(0)->setSelected(false);
    EXPECT_EQ(window->SfQdTag(), "00000001");
    window->Fjhm()->setText("8003");
    // Only the number is new; the owner is still in its box from the previous addition, so the
    // required field is satisfied.
    window->UsrAdd_Click();
    EXPECT_EQ(stored("8003", "收费参数"), "00000001");
    // Each list has its own tag: a click in the charge list leaves the exemptions at their
    // default.
    EXPECT_EQ(stored("8003", "减免参数"), "00000000");
}

TEST_F(AccntfrmTest, ModifyingAsksFirstAndKeepsWhatIsLeftEmpty)
{
    extensions({{"8001", Extension("前台", "张三", "\r\n<基本月租>5.00</基本月租>\r\n<备注>旧</备注>")}});
    open();
    window->SetFjxx(1);
    window->Fjhm()->setText("8001");
    window->Syz()->setEditText("");
    window->Syr()->setEditText("王五");
    window->Jbyz()->clear();
    // The answers are used up in order: the first click is declined, the second confirmed.
    sink.answers = {MsgAnswer::No, MsgAnswer::Yes};
    store.clearRequests();
    window->UsrAdd_Click();
    ASSERT_EQ(sink.calls.size(), 1);
    EXPECT_EQ(sink.calls[0].text, "分机：8001已经存在，是否修改其参数？");
    EXPECT_EQ(sink.calls[0].title, "请确认");
    // After No nothing reaches the store, not even a read of the existing record.
    EXPECT_TRUE(store.requests().isEmpty());

    window->UsrAdd_Click();
    EXPECT_EQ(stored("8001", "使用者"), "王五");
    EXPECT_EQ(stored("8001", "所有者"), "前台");
    // The emptied box keeps the stored 5.00; it does not reset the rent to zero.
    EXPECT_EQ(stored("8001", "基本月租"), "5.00");
    // An untouched list leaves the stored string alone. The default 11111111 is for new
    // extensions.
    EXPECT_EQ(stored("8001", "收费参数"), "10000001");
    EXPECT_EQ(stored("8001", "备注"), "旧");
    // An existing number is modified whatever its length.
    EXPECT_EQ(window->UserList()->Rows(), 2);
}

TEST_F(AccntfrmTest, ANewExtensionThatCannotBeStoredLeavesNoRow)
{
    extensions({{"8001", Extension("前台", "张三")}});
    open();
    int writes = 0;
    // A returned text answers in place of the store, while nullopt lets the request through. Both
    // write commands are refused, so the save cannot succeed by way of the other one.
    store.interceptor = [&](const FakeRvlStore::Request& request) -> std::optional<QString> {
        if (request.command == cmd::kSetRecord || request.command == cmd::kReplaceRecord) {
            ++writes;
            return QStringLiteral("<ERROR>磁盘已满</ERROR>");
        }
        return std::nullopt;
    };
    window->Fjhm()->setText("8002");
    window->Syz()->setEditText("前台");
    window->UsrAdd_Click();
    EXPECT_EQ(writes, 2);  // the save's second try is the rule's; the handler keeps none of its own
    ASSERT_EQ(sink.calls.size(), 1);
    EXPECT_EQ(sink.calls[0].text, "分机：8002信息保存失败？");
    EXPECT_EQ(sink.calls[0].title, "意外错误");
    // The grid must not show an extension the store does not hold; otherwise the next click on
    // that number would be treated as a modification.
    EXPECT_EQ(Column(*window->UserList(), 0), QStringList({"8001"}));
}

TEST_F(AccntfrmTest, LeavingTheNumberBoxShowsAnExtensionOfAllowedLength)
{
    // The extension 80 really exists, so the empty owner box below is caused by the length check
    // and not by a failed look-up.
    extensions({{"801", Extension("前台", "张三")}, {"80", Extension("客房部", "李四")}});
    open();
    window->Fjhm()->setText("80");  // shorter than STAMINLENG: not looked up
    window->Fjhm_LostFocus();
    EXPECT_EQ(window->Syz()->currentText(), "");
    window->Fjhm()->setText(" 801");  // not trimmed for the look-up
    window->Fjhm_LostFocus();
    EXPECT_EQ(window->Syz()->currentText(), "");
    window->Fjhm()->setText("801");
    window->Fjhm_LostFocus();
    EXPECT_EQ(window->Syz()->currentText(), "前台");
    EXPECT_EQ(window->Syr()->currentText(), "张三");
    EXPECT_EQ(GetListSelection(window->SfQd()), "10000001");
    // Showing an extension also makes its row current, so a following delete applies to the
    // extension on view.
    EXPECT_EQ(window->UserList()->Row(), 1);
}

TEST_F(AccntfrmTest, DeletingRemovesTheRowAndAFailureKeepsIt)
{
    extensions({{"8001", Extension("前台", "张三")}, {"8002", Extension("客房部", "李四")}});
    open();
    // Refused, and its second try refused too (the record read back stands).
    store.scriptReply(cmd::kDeleteRecord, QStringLiteral("<ERROR>记录不存在</ERROR>"), 2);
    window->UserList()->SetRow(2);
    window->UsrDel_Click();
    ASSERT_EQ(sink.calls.size(), 1);
    EXPECT_EQ(sink.calls[0].text, "数据删除失败,请再试一次！");
    EXPECT_EQ(sink.calls[0].title, "意外错误");
    EXPECT_EQ(Column(*window->UserList(), 0), QStringList({"8001", "8002"}));

    sink.calls.clear();
    // Row 2 is still current after the failure, so the operator can try again without selecting it
    // anew.
    window->UsrDel_Click();
    EXPECT_EQ(Column(*window->UserList(), 0), QStringList({"8001"}));
    EXPECT_EQ(stored("8002", "所有者"), "(none)");
    // The deleted extension stays in the edit boxes, from where it could be added back.
    EXPECT_EQ(window->Fjhm()->text(), "8002");
    EXPECT_EQ(window->Syz()->currentText(), "客房部");
    ASSERT_EQ(sink.calls.size(), 1);
    EXPECT_EQ(sink.calls[0].text, "8002的数据已经删除！");
    EXPECT_EQ(sink.calls[0].title, "");

    // No data row current: nothing happens.
    sink.calls.clear();
    store.clearRequests();
    // Row 0 is the caption row and no extension, so the handler has to stop before asking the
    // store anything.
    window->UserList()->SetRow(0);
    window->UsrDel_Click();
    EXPECT_TRUE(store.requests().isEmpty());
    EXPECT_TRUE(sink.calls.isEmpty());
}

// Adds a search that can run without an operator. The handler under test blocks in a modal query
// window and then in a result window, so run() arranges its input beforehand and copies what the
// windows showed into members. Tests make their checks on those copies, since the result window is
// already gone when run() returns.
class AccntfrmSearchTest : public AccntfrmTest {
protected:
    // Runs the search with one condition; the result window is read and closed.
    void run(const QString& field, const QString& op, const QString& target)
    {
        // Fires once the query window runs its own event loop, because the click handler below
        // does not return until the search is finished. Capturing by reference is sound for the
        // same reason.
        QTimer::singleShot(0, [&] {
            CmnQuery& query = CmnQuery::Instance();
            caption = query.windowTitle();
            fields = ComboTexts(query.Fld());
            query.Fld()->setCurrentIndex(query.Fld()->findText(field));
            query.Cnd()->setCurrentIndex(query.Cnd()->findText(op));
            query.Vl()->setEditText(target);
            query.Add_cmd_Click();
            query.Search_cmd_Click();
        });
        QTimer poll;
        // When the result window appears, and whether it does, is not known beforehand, so the
        // active modal window is looked at every 5 ms. If nothing is found it never opens and the
        // lists stay empty.
        QObject::connect(&poll, &QTimer::timeout, [&] {
            auto* shown = qobject_cast<CmnGrd*>(QApplication::activeModalWidget());
            if (!shown)
                return;
            resultCaption = shown->windowTitle();
            hits = Column(*shown->Grd(), 0);
            owners = Column(*shown->Grd(), 1);
            // Closing the result window ends its modal loop and lets the click handler return;
            // without this the test would hang.
            shown->close();
        });
        poll.start(5);
        window->UsrSearch_Click();
    }
    QString searchText() const
    {
        QString text;
        for (const FakeRvlStore::Request& request : store.requests())
            if (request.command == cmd::kFindRecords || request.command == cmd::kFieldQuery)
                text += request.text;
        return text;
    }
    QString caption, resultCaption;
    QStringList fields, hits, owners;
};

TEST_F(AccntfrmSearchTest, AConditionOnTheNumberSearchesTheRecordName)
{
    extensions({{"8001", Extension("前台", "张三")}, {"8002", Extension("客房部", "李四")}});
    open();
    store.clearRequests();
    run("分机号", "等于", "8002");
    EXPECT_EQ(caption, "请输入分机定义查询组合条件");
    // The record name stands ahead of fifteen other fields, as many as the register has columns.
    EXPECT_EQ(fields.size(), 16);
    EXPECT_EQ(fields.first(), "记录名");
    // The number is the key of a record and not an element in it, so a condition on 分机号 has to be
    // sent as one on 记录名; sent unchanged it would match no element.
    EXPECT_TRUE(searchText().contains("<对象>记录名</对象>"));
    EXPECT_FALSE(searchText().contains("<对象>分机号</对象>"));
    EXPECT_EQ(resultCaption, "分机定义资料明细");
    EXPECT_EQ(hits, QStringList({"8002"}));
    EXPECT_EQ(owners, QStringList({"客房部"}));
    EXPECT_TRUE(sink.calls.isEmpty());
    // Closing the result window also unloads its shared instance, so the next search starts with a
    // fresh one.
    EXPECT_FALSE(CmnGrd::Loaded());
}

TEST_F(AccntfrmSearchTest, NothingFoundSaysSo)
{
    extensions({{"8001", Extension("前台", "张三")}});
    open();
    run("所有者", "等于", "总经理室");
    // No result window was opened, so nothing was collected; the message takes its place.
    EXPECT_TRUE(hits.isEmpty());
    ASSERT_EQ(sink.calls.size(), 1);
    EXPECT_EQ(sink.calls[0].text, "没有找到满足条件的信息！");
    EXPECT_EQ(sink.calls[0].title, "重新查询");
}

TEST_F(AccntfrmTest, TheRegisterIsSavedAsATextList)
{
    extensions({{"8001", Extension("前台", "张三")}});
    open();
    const QString path = QDir(folders.root()).filePath("ext.txt");
    // Stands for the path the operator types. It lies in the test's own folder, so the real export
    // folder is left alone.
    sink.inputs = {path};
    window->UsrPrint_Click();
    ASSERT_EQ(sink.calls.size(), 1);
    EXPECT_EQ(sink.calls[0].title, "保存文件提示");
    // The path offered beforehand points into the export folder, although the test answers with
    // another.
    EXPECT_TRUE(sink.calls[0].extra.startsWith(AppPaths::exportDir()));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // The file is written in GBK, so its bytes are decoded before the Chinese captions can be
    // compared.
    const QString text = tavo::DecodeGbk(file.readAll());
    EXPECT_TRUE(text.startsWith("分机号"));
    EXPECT_TRUE(text.contains("8001"));
}

TEST_F(AccntfrmTest, TheMenusButtonsOpenBothWindows)
{
    WindowRegistry registry;
    RegisterTelephony(registry);
    for (const char* label : {"电话计费", "话单分拣"}) {
        // Follows the whole way from a button: the label finds the menu entry, its target finds
        // the registration, and loading builds the window. A target spelt differently in menu and
        // registry would fail here.
        const MenuFunction* button = MenuCatalogue::FindByLabel(QString::fromUtf8(label));
        ASSERT_NE(button, nullptr) << label;
        ASSERT_TRUE(registry.has(button->target)) << label;
        // The test owns the window, and each one is destroyed at the end of its pass, before the
        // fixture withdraws the global store and clock.
        std::unique_ptr<QWidget> opened(registry.load(button->target, nullptr));
        ASSERT_NE(opened, nullptr) << label;
        EXPECT_EQ(opened->objectName(), button->target);
    }
}

TEST_F(AccntfrmTest, TheSortingWindowShowsItsEmptyListAndAsksNothing)
{
    store.clearRequests();
    // Built without being given a store, and the main window is not opened, so any request
    // recorded would come from this constructor.
    HdfjFrm sorting;
    EXPECT_EQ(sorting.windowTitle(), "电话话单分拣处理");
    const FlexGrid* list = sorting.HdQd();
    EXPECT_EQ(list->Rows(), 1);
    EXPECT_EQ(list->Cols(), 22);
    EXPECT_EQ(list->FixedCols(), 3);
    EXPECT_EQ(list->Matrix().RowTexts(0).join(' '),
              "分机号 所有者 使用者 被叫号码 话始日期 话始时间 通话时长 通话地区 费率类别 总话费 通话费 手续费 浮动费 "
              "过线费 附加费 建设费 地方费 标志 记录号 话终日期 话终时间 结账号");
    // Compares in both directions: the extension and user columns must be centred and no other
    // column may be.
    for (int col = 0; col < 22; ++col)
        EXPECT_EQ(list->ColAlignment(col) == 4, col == 0 || col == 2) << col;
    EXPECT_EQ(sorting.SSTab1()->tabText(0), "话单分拣处理清单");
    EXPECT_EQ(sorting.SSTab1()->tabText(1), "话单分拣参数设定");
    EXPECT_EQ(sorting.Label24()->text(), "当前处理话单日期：");
    EXPECT_TRUE(store.requests().isEmpty());
    EXPECT_TRUE(sink.calls.isEmpty());
}
