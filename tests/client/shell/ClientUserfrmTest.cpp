// The client's account editor against the real server, whose user database
// is configured as STAFF.RVL.
#include "tests/client/core/ClientTestSupport.h"

#include "client/common/ui/CmnGrd.h"
#include "client/common/ui/CmnQuery.h"
#include "client/core/ProtocolApi.h"
#include "client/widgets/FlexGrid.h"
#include "client/widgets/ImageButton.h"
#include "client/common/ui/ProtocolTreeStore.h"
#include "client/core/RightsList.h"
#include "client/shell/ClientUserfrm.h"
#include "shared/text/TaggedText.h"
#include "shared/text/TextUtil.h"
#include "shared/tree/DatabaseTree.h"
#include "tests/support/FaultPlan.h"
#include "tests/support/RecordingMessageSink.h"

#include <QApplication>
#include <QFile>
#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QTimer>
#include <functional>
#include <memory>
#include <utility>

using namespace hostra;
using namespace hostra::test;
using tavo::ui::MsgAnswer;
using tavo::ui::RecordingMessageSink;

namespace {

// The first test compares the editor's database name with this after toUpper(), so the constant
// has to stay in upper case.
const QString kStaff = QStringLiteral("STAFF.RVL");
// Tree nodes are looked up by this name, the operator's ID and, for a field, the field name,
// joined by single blanks: "操作员定义 OP1 姓名" is the name field of OP1.
const QString kItem = QStringLiteral("操作员定义");

// Refuses to write one record; everything else goes to the server.
class RefusingStore : public ProtocolTreeStore {
public:
    using ProtocolTreeStore::ProtocolTreeStore;
    // Compared afresh on each write, so a test can clear it after a failed save and let the next
    // save through.
    QString refusedKey;
    int WriteRecord(const QString& database, const QString& item, const QString& key, const QString& value) override
    {
        // A non-zero result reports the failure. The base class isn't called, so the refused
        // record doesn't reach the server.
        if (key == refusedKey)
            return 1;
        return ProtocolTreeStore::WriteRecord(database, item, key, value);
    }
};

// Serves another database as the user database.
class OtherDatabaseStore : public ProtocolTreeStore {
public:
    using ProtocolTreeStore::ProtocolTreeStore;
    // The operator still logs in against STAFF.RVL; this changes just the name the editor is given
    // for the database it edits.
    QString UserDatabase() override { return QStringLiteral("NEWUSER.RVL"); }
};

// Runs a step (a close request) in the middle of a read or a write.
class InterruptingStore : public ProtocolTreeStore {
public:
    using ProtocolTreeStore::ProtocolTreeStore;
    // Both steps run once and are then empty, so a test arms them right before the call it wants
    // to interrupt.
    std::function<void()> duringRead;
    std::function<void()> duringWrite;
    QString ReadRecordBuffered(const QString& database, const QString& item, const QString& key) override
    {
        // The exchange empties the member before the step is called. A step that causes another
        // read therefore doesn't start itself again.
        if (duringRead)
            std::exchange(duringRead, nullptr)();
        return ProtocolTreeStore::ReadRecordBuffered(database, item, key);
    }
    int WriteRecord(const QString& database, const QString& item, const QString& key, const QString& value) override
    {
        // The step runs before the base class writes, so the close request arrives while the
        // record is still unsaved.
        if (duringWrite)
            std::exchange(duringWrite, nullptr)();
        return ProtocolTreeStore::WriteRecord(database, item, key, value);
    }
};

// SetUp writes the user and department files, starts the server and binds the globals to members
// of the fixture. A test then calls open(), which connects, logs in and loads the window, and
// drives the window through its public widgets and handlers. What reached the server is checked
// with stored(), what the operator was told with messages().
class ClientUserfrmTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // OP1 carries what the editor must preserve without offering it: the right 日期调整, which the
        // rights list lacks, and the fields MAC地址 and 限制时段. ADMIN's rights include 用户管理 and
        // CLERK's don't, which decides whether the tree is filled.
        WriteGbkFile(server.path(kStaff),
                     "<库说明>\r\n</库说明>\r\n<操作员定义>\r\n"
                     "<ADMIN>\r\n<姓名>管理员</姓名>\r\n<密码>pw1</密码>\r\n<岗位码>经理办公\r\n 用户管理\r\n</岗位码>\r\n</ADMIN>\r\n"
                     "<CLERK>\r\n<姓名>职员</姓名>\r\n<密码>pw2</密码>\r\n<岗位码>密码设定\r\n</岗位码>\r\n</CLERK>\r\n"
                     "<OP1>\r\n<姓名>张三</姓名>\r\n<部门>前台部</部门>\r\n<密码>pw3</密码>\r\n"
                     "<岗位码> 余额查验\r\n收银结算\r\n日期调整\r\n</岗位码>\r\n<MAC地址>?</MAC地址>\r\n"
                     "<限制时段>12:00</限制时段>\r\n</OP1>\r\n</操作员定义>\r\n");
        WriteGbkFile(server.path("FLMC.RVL"),
                     "<库说明>\r\n</库说明>\r\n<经办单位>\r\n"
                     "<记录01>\r\n<编号>01</编号>\r\n<内容>前台部</内容>\r\n</记录01>\r\n"
                     "<记录02>\r\n<编号>02</编号>\r\n<内容>客房部</内容>\r\n</记录02>\r\n</经办单位>\r\n");
        // If the server doesn't start, the assertion leaves SetUp at once. GoogleTest then skips
        // the test body but still runs TearDown, which therefore has to cope with a window that
        // was not created.
        ASSERT_TRUE(server.start());
        paras.set("XtsjLj", QString());
        paras.set("Flmcxx", "FLMC.RVL");
        // The globals now point at members of this fixture, so TearDown must set them back to null
        // before those members are destroyed.
        SetParaTexts(&paras);
        SetCurrentLogin(&login);
        tavo::ui::SetMessages(&sink);
    }
    void TearDown() override
    {
        // The window goes first, while the store it works on and the globals set in SetUp are
        // still there.
        window.reset();
        CmnGrd::Unload();
        CmnQuery::Unload();
        SetProtocol(nullptr);
        SetParaTexts(nullptr);
        SetCurrentLogin(nullptr);
        tavo::ui::SetMessages(nullptr);
    }

    // Logs in and opens the editor over the given store (the client's own by default).
    void open(const QString& user = kUser, const QString& password = kPassword, ProtocolTreeStore* over = nullptr)
    {
        // This connects and logs in on the client's own exchange even when another store is passed
        // in, so the store has to lead to the same server session.
        ASSERT_EQ(client.exchange.ConnectServer(QStringLiteral("127.0.0.1"), server.port()), 0);
        ASSERT_EQ(Login(client.exchange, user, password), 0);
        SetProtocol(&api);
        window = std::make_unique<Userfrm>(over ? *over : store);
        // The unique_ptr owns the window. If closing also deleted it, reset() would delete it a
        // second time.
        window->setAttribute(Qt::WA_DeleteOnClose, false);
        window->Form_Load();
    }

    // Reads through the client's own API instead of the window's store, so the result is the
    // server's record even when the test's store refuses or disturbs requests.
    QString stored(const QString& id)
    {
        return tavo::TrimBlanks(client.api.ReadRecord(kStaff, kItem, id));
    }
    // A missing node fails the test and ends this helper, but the calling test goes on with the
    // selection it had before.
    void select(const QString& key)
    {
        tavo::TreeNode* node = window->RVLTrVw->node(key);
        ASSERT_NE(node, nullptr) << key.toStdString();
        window->RVLTrVw->setCurrentItem(node);
    }
    // Calls the double-click handler directly, which copies the selected operator into the edit
    // fields.
    void show(const QString& id)
    {
        select(kItem + " " + id);
        window->RVLTrVw_DblClick();
    }
    // setText bypasses the key handling of the boxes, so an ID arrives exactly as given, blanks
    // and lower case included. setEditText allows a department that is empty or not in the list.
    void fill(const QString& id, const QString& name, const QString& dept, const QString& password = "secret")
    {
        window->UserID->setText(id);
        window->UserName->setText(name);
        window->UserDept->setEditText(dept);
        window->UserPass->setText(password);
    }
    // Texts come in the order they were shown, so last() is the answer to the latest action.
    // last() needs at least one message to have been recorded.
    QStringList messages() const
    {
        QStringList texts;
        for (const auto& call : sink.of(RecordingMessageSink::Kind::Message))
            texts.append(call.text);
        return texts;
    }
    // The result follows the order of the list, not of the stored record. OP1's record has 余额查验
    // before 收银结算, yet the list gives 收银结算 first. Leading blanks are part of the entries.
    QStringList selectedRights() const
    {
        QStringList entries;
        for (int i = 0; i < window->PrivList->count(); ++i) {
            if (window->PrivList->item(i)->isSelected())
                entries.append(window->PrivList->item(i)->text());
        }
        return entries;
    }
    // sendEvent delivers the press before it returns, so the caller can check the widget on the
    // next line.
    void key(QWidget* target, int code, const QString& text)
    {
        QKeyEvent press(QEvent::KeyPress, code, Qt::NoModifier, text);
        QApplication::sendEvent(target, &press);
    }

    // Members are built in this order and destroyed in reverse. api and store refer to client and
    // must follow it; window uses the store and comes last.
    TestServer server{"<用户库>STAFF.RVL</用户库>\r\n"};
    TestClient client;
    ProtocolApi& api{client.api};
    ProtocolTreeStore store{client.api};
    ParameterTextMap paras;
    MemoryLoginState login;
    RecordingMessageSink sink;
    std::unique_ptr<Userfrm> window;
};

}  // namespace

TEST_F(ClientUserfrmTest, OpensTheConfiguredUserDatabaseWithRightsAndDepartments)
{
    open();
    EXPECT_EQ(window->userDatabase().toUpper(), kStaff);
    EXPECT_EQ(window->objectName(), "Userfrm");
    EXPECT_NE(window->RVLTrVw->node(kItem + " OP1"), nullptr);
    EXPECT_NE(window->RVLTrVw->node(kItem + " CLERK"), nullptr);
    // A field node's tag holds the plain value, passwords included; masking happens where the
    // value is displayed.
    EXPECT_EQ(window->RVLTrVw->node(kItem + " OP1 密码")->tag(), "pw3");
    ASSERT_EQ(window->PrivList->count(), 55);
    EXPECT_EQ(window->PrivList->item(54)->text(), " 打印格式");
    ASSERT_EQ(window->UserDept->count(), 2);
    EXPECT_EQ(window->UserDept->itemText(0), "前台部");
    EXPECT_EQ(window->UserDept->itemText(1), "客房部");
    EXPECT_FALSE(window->busy());
    EXPECT_EQ(window->cursor().shape(), Qt::ArrowCursor);
    // Saving becomes possible with the first pending change, so a freshly loaded window must have
    // the button disabled.
    EXPECT_FALSE(window->CmdFile->isEnabled());
}

// Every read of the editor's loading refused, or its reply lost after the
// server answered: the tree shows the operators as the undisturbed load
// does, or the editor says it could not read them; an operator it could not
// read is neither shown as absent nor editable, and a save writes nothing.
TEST_F(ClientUserfrmTest, ALoadWhoseReadGetsNoAnswerIsToldAndWritesNothing)
{
    // The fault channel sits between the window's store and the real exchange. open() logs in on
    // the exchange itself, so the login isn't disturbed.
    faults::FaultChannel channel(client.exchange);
    ServApi disturbed(channel, FastTiming());
    ProtocolTreeStore disturbedStore(disturbed);
    open(kUser, kPassword, &disturbedStore);
    const auto nodes = [this] {
        QStringList keys;
        // An operator without a name node contributes an empty string, so a lost CLERK gives
        // ADMIN, an empty entry and OP1, which differs from the full list.
        for (const QString id : {"ADMIN", "CLERK", "OP1"})
            keys << (window->RVLTrVw->node(kItem + " " + id + " 姓名") ? id : QString());
        return keys;
    };
    const QStringList shown = nodes();
    ASSERT_EQ(shown, (QStringList{"ADMIN", "CLERK", "OP1"}));
    // The raw bytes of the file are kept, so even a rewrite with the same records in another
    // layout would be noticed.
    const QByteArray before = [&] {
        QFile f(server.path(kStaff));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }();
    channel.resetCount();
    window.reset();
    window = std::make_unique<Userfrm>(disturbedStore);
    window->setAttribute(Qt::WA_DeleteOnClose, false);
    window->Form_Load();
    // An undisturbed load sets the bound of the loop below. With 5 requests there would be 10
    // rounds, one refused and one lost for each request.
    const int requests = channel.count();
    ASSERT_GT(requests, 3);
    for (int i = 1; i <= requests; ++i) {
        for (const faults::Fault fault : {faults::Fault::Refused, faults::Fault::Lost}) {
            SCOPED_TRACE(QStringLiteral("request %1 %2").arg(i).arg(faults::FaultName(fault)).toStdString());
            sink.calls.clear();
            window.reset();
            window = std::make_unique<Userfrm>(disturbedStore);
            window->setAttribute(Qt::WA_DeleteOnClose, false);
            // Counting restarts after the window is built, so i refers to the requests of
            // Form_Load alone.
            channel.resetCount();
            channel.arm(i, fault);
            window->Form_Load();
            channel.disarm();
            // Two outcomes are accepted: no message and the complete tree, or exactly the one
            // message. A partial tree without a message fails here.
            if (messages().isEmpty()) {
                EXPECT_EQ(nodes(), shown);
            } else {
                EXPECT_EQ(messages(), QStringList{QStringLiteral("用户信息读取失败，请重新打开！")});
                // The channel is disarmed by now, so a write would get through; just the editor
                // itself can hold the save back.
                window->CmdFile_Click();
            }
            QFile f(server.path(kStaff));
            ASSERT_TRUE(f.open(QIODevice::ReadOnly));
            EXPECT_EQ(f.readAll(), before);
        }
    }
}

TEST_F(ClientUserfrmTest, WithoutTheUserRightTheTreeStaysEmpty)
{
    // CLERK holds 密码设定 alone. The login succeeds, but without the user right the window loads no
    // nodes at all.
    open("CLERK", "pw2");
    EXPECT_EQ(window->RVLTrVw->topLevelItemCount(), 0);
    EXPECT_EQ(window->RVLTrVw->node(kItem + " OP1"), nullptr);
}

TEST_F(ClientUserfrmTest, ModifyKeepsRightsAndFieldsThisWindowDoesNotEdit)
{
    open();
    show("OP1");
    EXPECT_EQ(window->UserID->text(), "OP1");
    EXPECT_EQ(window->UserName->text(), "张三");
    EXPECT_EQ(window->UserDept->currentText(), "前台部");
    EXPECT_EQ(selectedRights(), QStringList({"收银结算", " 余额查验"}));

    window->UserName->setText("张三丰");
    // indexOf compares the whole text, so the leading blank has to be there for the entry to be
    // found.
    window->PrivList->item(PrivListEntries().indexOf(" 结账退房"))->setSelected(true);
    window->CmdModify_Click();
    EXPECT_EQ(messages().last(), "用户信息已经修改！退出前请注意执行保存操作！");
    EXPECT_TRUE(window->CmdFile->isEnabled());
    EXPECT_EQ(stored("OP1").contains("张三丰"), false);  // nothing before the save

    window->CmdFile_Click();
    EXPECT_EQ(messages().last(), "用户信息清单已经保存成功！");
    EXPECT_FALSE(window->CmdFile->isEnabled());
    const QString record = stored("OP1");
    EXPECT_EQ(tavo::GetTagValue(record, "姓名"), "张三丰");
    // The selected rights are written in list order, and the right the list doesn't offer follows
    // at the end. 余额查验 stood first in the old record and now comes third, before 日期调整.
    EXPECT_EQ(tavo::TrimBlanks(tavo::GetTagValue(record, "岗位码")),
              tavo::TrimBlanks("收银结算\r\n 结账退房\r\n 余额查验\r\n日期调整\r\n"));
    EXPECT_EQ(tavo::GetTagValue(record, "MAC地址"), "?");
    EXPECT_EQ(tavo::GetTagValue(record, "限制时段"), "12:00");
    EXPECT_EQ(tavo::GetTagValue(record, "密码"), "pw3");
    ASSERT_FALSE(login.log().isEmpty());
    EXPECT_EQ(login.log().last().content, "修改用户信息");
    EXPECT_EQ(login.log().last().remark, "用户信息：操作员定义 OP1");

    // Another user ID in the box is no rename.
    window->UserID->setText("OP2");
    window->CmdModify_Click();
    EXPECT_EQ(messages().last(), "如果要修改用户名，请删除重建！");
}

TEST_F(ClientUserfrmTest, AFieldNameNestedInAnotherElementIsNeitherShownNorChanged)
{
    // OP9's 备注 holds a 密码 and a 姓名 of its own, before the operator's.
    ASSERT_EQ(client.exchange.ConnectServer(QStringLiteral("127.0.0.1"), server.port()), 0);
    ASSERT_EQ(Login(client.exchange, kUser, kPassword), 0);
    // The nested fields stand ahead of the operator's own, so a plain search for the first 密码
    // would find 旧卡密码 instead of old.
    const QString note = "<备注>\r\n  <密码>旧卡密码</密码>\r\n  <姓名>介绍人</姓名>\r\n</备注>";
    // The record must be on the server before open(), because the editor reads the operators while
    // loading.
    ASSERT_EQ(client.api.WriteRecord(kStaff, kItem, "OP9", note + "\r\n<姓名>王五</姓名>\r\n<部门>客房部</部门>\r\n<密码>old</密码>"),
              0);
    open();
    show("OP9");
    EXPECT_EQ(window->UserName->text(), "王五");
    EXPECT_EQ(window->UserPass->text(), "old");

    window->UserPass->setText("new");
    window->CmdModify_Click();
    window->CmdFile_Click();
    EXPECT_EQ(messages().last(), "用户信息清单已经保存成功！");
    const QString record = stored("OP9");
    // Without the closing tag indexOf would give -1 and the split below would not separate the
    // nested fields from the operator's own, so the test stops here.
    ASSERT_TRUE(record.contains("</备注>")) << record.toStdString();
    const QString nested = record.left(record.indexOf("</备注>"));
    EXPECT_TRUE(nested.contains("<密码>旧卡密码</密码>")) << record.toStdString();
    EXPECT_TRUE(nested.contains("<姓名>介绍人</姓名>")) << record.toStdString();
    const QString own = record.mid(record.indexOf("</备注>"));
    EXPECT_TRUE(own.contains("<密码>new</密码>")) << record.toStdString();
    EXPECT_TRUE(own.contains("<姓名>王五</姓名>")) << record.toStdString();
    EXPECT_FALSE(own.contains("old")) << record.toStdString();
}

TEST_F(ClientUserfrmTest, RightsGrantedElsewhereStayWithTheirOwnOperator)
{
    open();
    show("OP1");  // holds 日期调整, which the list does not show
    fill("NEW", "李四", "前台部");
    // OP1 was the last operator shown, so its unlisted right is the one that could wrongly pass to
    // NEW.
    window->CmdAdd_Click();
    show("CLERK");
    show("OP1");
    // CLERK is selected without a double click, so OP1 is still the operator last shown when CLERK
    // is modified. The unlisted right must follow the operator being changed, not the one last
    // displayed.
    select(kItem + " CLERK");
    window->UserID->setText("CLERK");
    window->UserName->setText("职员二");
    window->CmdModify_Click();
    window->CmdFile_Click();
    EXPECT_FALSE(stored("NEW").contains("日期调整"));
    EXPECT_FALSE(stored("CLERK").contains("日期调整"));
    EXPECT_EQ(tavo::GetTagValue(stored("CLERK"), "姓名"), "职员二");
    EXPECT_TRUE(stored("OP1").contains("日期调整"));
}

TEST_F(ClientUserfrmTest, AddingChecksTheInputAndTheNewOperatorCanLogIn)
{
    open();
    struct Refusal {
        QString id, name, dept, password, message;
    };
    // Each row is wrong in one respect and valid in the others, so the message shows which check
    // refused it. A name of one character is refused like a missing one, and 129 characters is one
    // above the password limit.
    const Refusal refusals[] = {
        {"A B", "李四", "前台部", "x", "用户名不能含有空格、“<”、“>”或“/”！"},
        {"A<B", "李四", "前台部", "x", "用户名不能含有空格、“<”、“>”或“/”！"},
        {"NEW", "李", "前台部", "x", "请输入用户姓名"},
        {"NEW", "李四", "", "x", "请输入用户部门"},
        {"OP1", "李四", "前台部", "x", "用户已经存在！"},
        {"NEW", "李四", "前台部", "a<b", "密码不能超过128个字符，也不能含有“<”或“>”！"},
        {"NEW", "李四", "前台部", QString(129, 'p'), "密码不能超过128个字符，也不能含有“<”或“>”！"},
    };
    const int nodes = window->RVLTrVw->node(kItem)->childCount();
    for (const Refusal& r : refusals) {
        fill(r.id, r.name, r.dept, r.password);
        window->CmdAdd_Click();
        EXPECT_EQ(messages().last(), r.message) << r.id.toStdString();
        EXPECT_EQ(window->RVLTrVw->node(kItem)->childCount(), nodes);
    }
    // The refused duplicate must also leave the existing OP1 as it was, not just add no second
    // node.
    EXPECT_EQ(window->RVLTrVw->node(kItem + " OP1 姓名")->tag(), "张三");

    // The ID is trimmed and put in upper case when the operator is added, so "  ab  " becomes AB
    // in the box, in the tree and in the stored record.
    fill("  ab  ", "李四", "客房部", "pw9");
    window->PrivList->item(0)->setSelected(true);
    window->CmdAdd_Click();
    EXPECT_EQ(window->UserID->text(), "AB");
    ASSERT_NE(window->RVLTrVw->node(kItem + " AB"), nullptr);
    EXPECT_EQ(login.log().last().content, "增加用户");
    window->CmdFile_Click();
    const QString record = stored("AB");
    EXPECT_EQ(tavo::GetTagValue(record, "姓名"), "李四");
    EXPECT_EQ(tavo::GetTagValue(record, "部门"), "客房部");
    EXPECT_EQ(tavo::TrimBlanks(tavo::GetTagValue(record, "岗位码")), "密码设定");

    // A second client with its own connection proves that the server accepts the saved record for
    // a login, not merely that the editor can read it back.
    TestClient other;
    ASSERT_EQ(other.exchange.ConnectServer(QStringLiteral("127.0.0.1"), server.port()), 0);
    EXPECT_EQ(Login(other.exchange, "AB", "pw9"), 0);
}

TEST_F(ClientUserfrmTest, AddingToADatabaseWithoutTheItemCreatesItFirst)
{
    // A user database that has no 操作员定义 yet.
    WriteGbkFile(server.path("NEWUSER.RVL"), "<库说明>\r\n</库说明>\r\n");
    OtherDatabaseStore other(client.api);
    // The login is checked against STAFF.RVL while the editor works on NEWUSER.RVL, where the item
    // node is still missing.
    open(kUser, kPassword, &other);
    ASSERT_EQ(window->RVLTrVw->node(kItem), nullptr);
    fill("NEW", "李四", "前台部", "pw");
    window->CmdAdd_Click();
    ASSERT_NE(window->RVLTrVw->node(kItem + " NEW"), nullptr);
    window->CmdFile_Click();
    EXPECT_EQ(messages().last(), "用户信息清单已经保存成功！");
    // stored() reads STAFF.RVL, so this record has to be read from the other database directly.
    EXPECT_EQ(tavo::GetTagValue(tavo::TrimBlanks(client.api.ReadRecord("NEWUSER.RVL", kItem, "NEW")), "姓名"),
              "李四");
}

TEST_F(ClientUserfrmTest, DeletingAsksOnARecordNodeOnly)
{
    open();
    // This is a field below the operator, not the operator's record, so the delete must neither
    // ask nor remove anything.
    select(kItem + " OP1 姓名");
    window->cmdDel_Click();
    EXPECT_TRUE(sink.calls.isEmpty());
    EXPECT_NE(window->RVLTrVw->node(kItem + " OP1"), nullptr);

    select(kItem + " OP1");
    // One answer is queued, for the first question; the second delete below finds the queue used
    // up and is answered with Yes.
    sink.answers = {MsgAnswer::No};
    window->cmdDel_Click();
    ASSERT_EQ(sink.calls.size(), 1);
    EXPECT_EQ(sink.calls[0].title, "注  意");
    EXPECT_NE(window->RVLTrVw->node(kItem + " OP1"), nullptr);

    window->cmdDel_Click();  // Yes
    EXPECT_EQ(window->RVLTrVw->node(kItem + " OP1"), nullptr);
    // Deleting changes just the tree until the save. A missing record reads as empty or as text
    // with an error tag, so both must be ruled out while it still exists.
    EXPECT_FALSE(stored("OP1").isEmpty() || stored("OP1").contains("<ERROR>"));
    window->CmdFile_Click();
    EXPECT_TRUE(stored("OP1").contains("<ERROR>") || stored("OP1").isEmpty());
    EXPECT_EQ(tavo::GetTagValue(stored("CLERK"), "姓名"), "职员");
}

TEST_F(ClientUserfrmTest, ASaveThatFailsNamesTheOperatorAndKeepsItPending)
{
    RefusingStore refusing(client.api);
    refusing.refusedKey = "BAD";
    open(kUser, kPassword, &refusing);
    fill("BAD", "李四", "前台部");
    window->CmdAdd_Click();
    fill("GOOD", "王五", "前台部");
    window->CmdAdd_Click();
    // One refused record must not stop the save: BAD fails and is named, while GOOD, added after
    // it, is still written.
    window->CmdFile_Click();
    EXPECT_TRUE(messages().last().contains("BAD"));
    EXPECT_FALSE(messages().last().contains("GOOD"));
    EXPECT_TRUE(window->CmdFile->isEnabled());
    // The add mark stays on the node that failed, which is how the next save knows that BAD still
    // has to be written.
    EXPECT_EQ(window->RVLTrVw->node(kItem + " BAD")->tag(), tavo::kAddMark);
    EXPECT_EQ(tavo::GetTagValue(stored("GOOD"), "姓名"), "王五");

    refusing.refusedKey.clear();
    window->CmdFile_Click();
    EXPECT_EQ(messages().last(), "用户信息清单已经保存成功！");
    EXPECT_EQ(tavo::GetTagValue(stored("BAD"), "姓名"), "李四");
}

TEST_F(ClientUserfrmTest, SecretsAndTypedInput)
{
    open();
    EXPECT_EQ(window->UserPass->echoMode(), QLineEdit::Password);
    select(kItem + " OP1 密码");
    window->RVLTrVw_Click();
    // The node's tag is pw3, three characters, so a star for each character would give away the
    // length.
    EXPECT_EQ(window->RVLTrVw->toolTip(), "密码 = *");  // one star, whatever the length

    window->UserIP->setText("10.1");
    // The letter is dropped and the digit and the period are appended: 10.1 becomes 10.12 and then
    // 10.12. with its trailing period. Incomplete addresses are thus allowed while typing.
    key(window->UserIP, Qt::Key_A, "a");
    key(window->UserIP, Qt::Key_2, "2");
    key(window->UserIP, Qt::Key_Period, ".");
    EXPECT_EQ(window->UserIP->text(), "10.12.");
    key(window->UserIP, Qt::Key_Escape, QString(QChar(27)));
    EXPECT_EQ(window->UserIP->text(), "");
    key(window->UserID, Qt::Key_Q, "q");
    EXPECT_EQ(window->UserID->text(), "Q");

    // Enter in the tree shows the operator.
    select(kItem + " OP1");
    key(window->RVLTrVw, Qt::Key_Return, "\r");
    EXPECT_EQ(window->UserName->text(), "张三");
}

TEST_F(ClientUserfrmTest, PrintQueryNeverOffersOrListsThePassword)
{
    open();
    QStringList fields;
    // CmdPrint_Click blocks in the query dialog, so the step that fills it in must be queued
    // beforehand; it runs in the dialog's own event loop.
    QTimer::singleShot(0, [&] {
        CmnQuery& query = CmnQuery::Instance();
        for (int i = 0; i < query.Fld()->count(); ++i)
            fields.append(query.Fld()->itemText(i));
        int n = 0;
        // OP1 is the one operator with the department 前台部, since ADMIN and CLERK have none, so the
        // first data row must be 张三.
        query.SetTag("<记录查询条件>" + CmnQuery::AddSQL(QString(), n, "并且", "部门", "等于", "前台部") +
                     "</记录查询条件>");
        query.hide();
    });
    QStringList header;
    QString name;
    QTimer poll;
    // The result grid appears some time after the query is hidden, so the timer keeps looking
    // until the active modal window is the grid. Closing it lets CmdPrint_Click return.
    QObject::connect(&poll, &QTimer::timeout, [&] {
        auto* shown = qobject_cast<CmnGrd*>(QApplication::activeModalWidget());
        if (!shown)
            return;
        for (int col = 0; col < shown->Grd()->Cols(); ++col)
            header.append(shown->Grd()->TextMatrix(0, col));
        name = shown->Grd()->TextMatrix(1, 0);
        shown->close();
    });
    poll.start(5);
    window->CmdPrint_Click();
    poll.stop();
    // Without this check the next line would also pass if the query step had not run and the list
    // were empty.
    EXPECT_FALSE(fields.isEmpty());
    EXPECT_FALSE(fields.contains("密码"));
    EXPECT_EQ(header, QStringList({"姓名", "部门", "IP地址", "岗位码"}));
    EXPECT_EQ(name, "张三");
}

TEST_F(ClientUserfrmTest, ClosingShowsTheMenuAgain)
{
    QWidget menu;
    ASSERT_EQ(client.exchange.ConnectServer(QStringLiteral("127.0.0.1"), server.port()), 0);
    ASSERT_EQ(Login(client.exchange, kUser, kPassword), 0);
    SetProtocol(&api);
    // Unlike in open(), delete-on-close stays as the window sets it, so the window frees itself
    // and the QPointer shows when.
    QPointer<Userfrm> shown = new Userfrm(store, &menu);
    shown->Form_Load();
    menu.hide();
    EXPECT_TRUE(shown->close());
    EXPECT_TRUE(menu.isVisible());
    EXPECT_TRUE(shown->isHidden());
    // Deletion on close is posted as an event, and no event loop runs here, so it has to be
    // delivered by hand.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(shown.isNull());
}

TEST_F(ClientUserfrmTest, CloseDuringTheLoadAbortsItAndDuringASaveIsRefused)
{
    QWidget menu;
    ASSERT_EQ(client.exchange.ConnectServer(QStringLiteral("127.0.0.1"), server.port()), 0);
    ASSERT_EQ(Login(client.exchange, kUser, kPassword), 0);
    SetProtocol(&api);
    InterruptingStore interrupting(client.api);

    QPointer<Userfrm> loading = new Userfrm(interrupting, &menu);
    bool closed = true;
    // The close is asked for inside the first read. It returns false because the load is still
    // using the window, which is hidden at once and deleted later.
    interrupting.duringRead = [&] { closed = loading->close(); };
    menu.hide();
    loading->Form_Load();
    EXPECT_FALSE(closed);
    ASSERT_FALSE(loading.isNull());
    // The tag on the tree is the sign by which the running load learns that it should stop.
    EXPECT_EQ(loading->RVLTrVw->tag(), tavo::kAbortTag);
    EXPECT_TRUE(loading->isHidden());
    EXPECT_TRUE(menu.isVisible());
    // The load stopped after the first record's fields; the partial window goes away.
    EXPECT_EQ(loading->RVLTrVw->node(kItem + " OP1 姓名"), nullptr);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(loading.isNull());

    QPointer<Userfrm> saving = new Userfrm(interrupting, &menu);
    // The read step emptied itself when it ran, so this second window loads undisturbed from the
    // same store.
    saving->Form_Load();
    saving->UserID->setText("NEW");
    saving->UserName->setText("李四");
    saving->UserDept->setEditText("前台部");
    saving->CmdAdd_Click();
    interrupting.duringWrite = [&] { closed = saving->close(); };
    saving->CmdFile_Click();
    EXPECT_FALSE(closed);
    ASSERT_FALSE(saving.isNull());
    EXPECT_TRUE(saving->isVisible());
    // Once the save has returned, the same request succeeds: the refusal lasted just as long as
    // the write.
    EXPECT_TRUE(saving->close());
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}
