// The server's user editor and its local record-store bindings, offscreen, on
// a real record store in a temporary working folder; the last test logs in
// over the protocol as an operator the editor added.
#include "server/core/LoginCommand.h"
#include "server/net/ServerRuntime.h"
#include "server/store/RecordStore.h"
#include "server/ui/LocalTreeStore.h"
#include "server/ui/Server_main.h"
#include "server/ui/PictureButton.h"
#include "server/ui/UserRecordText.h"
#include "server/ui/Userfrm.h"
#include "shared/auth/LoginHash.h"
#include "shared/text/TaggedText.h"
#include "shared/text/TextUtil.h"
#include "shared/text/TimeStamp.h"
#include "shared/text/WireCodec.h"
#include "shared/tree/DatabaseTree.h"
#include "tests/support/RecordingMessageSink.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QStyle>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTimer>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <functional>
#include <memory>
#include "tests/support/TestWait.h"

namespace tavo {
namespace {

using auth::kBadPasswordText;
using auth::kBadUserIdText;
using ui::RecordingMessageSink;

// A fixed moment with a one-digit month, day, hour, minute and second, so missing zero padding
// would show: the created database must read 03-05-2024 and 09:05:03.
const QDateTime kNow(QDate(2024, 3, 5), QTime(9, 5, 3));
const QString kUserDb = QStringLiteral("USER.RVL");
const QString kCrLf = QStringLiteral("\r\n");

// Joins with CR LF and ends the last line too, so {"a", "b"} becomes "a\r\nb\r\n". Tests compare
// whole files against this, so the closing line break counts.
QString Lines(const QStringList& lines) { return lines.join(kCrLf) + kCrLf; }

// A store on the real disk whose writes can be made to fail.
class FlakyFileSystem : public PosixFileSystem {
public:
    // Looked at on each write, so a test can switch failure on and off while the store is already
    // in use.
    bool failWrites = false;
    QString writeTempFile(const QString& folder, const QByteArray& bytes, int mode) override
    {
        // An empty result stands for a failed write. Nothing reaches the disk in that case, so the
        // file keeps its former bytes.
        return failWrites ? QString() : PosixFileSystem::writeTempFile(folder, bytes, mode);
    }
};

// Gives each test its own temporary folder, a store on that folder and a clock the test can move.
class StoreFolder : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        // The source reads the member at each call, so assigning a new value to now moves the time
        // for everything that asks for it.
        SetTimeStampSource([this] { return now; });
    }
    // The installed source points into this fixture, so it must be taken out before the fixture is
    // destroyed.
    void TearDown() override { SetTimeStampSource({}); }

    QString Path(const QString& name) const { return QDir(dir.path()).filePath(name); }
    // Test files are written in the wire encoding, and Read decodes them as GBK. A failed ASSERT
    // here leaves this helper but not the calling test, which then runs on without the file.
    void Write(const QString& name, const QString& text)
    {
        QFile f(Path(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(EncodeWireText(text));
    }
    QString Read(const QString& name) const
    {
        QFile f(Path(name));
        // A file that cannot be opened yields a visible marker instead of an empty text, so it
        // cannot be mistaken for an empty file.
        return f.open(QIODevice::ReadOnly) ? DecodeGbk(f.readAll()) : QStringLiteral("<missing>");
    }

    QDateTime now = kNow;
    QTemporaryDir dir;
    StoreSettingsValues settings;
    FlakyFileSystem fs;
    // Declared last because it is built from the folder, the settings and the file system above
    // it. Members are destroyed in reverse order, so the store also goes before them.
    std::unique_ptr<RecordStore> store = std::make_unique<RecordStore>(dir.path(), settings, &fs);
};

// ---------------------------------------------------------------- bindings

class Bindings : public StoreFolder {
protected:
    void SetUp() override
    {
        StoreFolder::SetUp();
        // Covers the shapes the walks need: an empty item at the front, one with two records, and
        // an empty one at the end. The second file has different names, so an answer shows which
        // file it came from.
        Write(QStringLiteral("a.rvl"), Lines({QStringLiteral("<库说明>"), QStringLiteral("</库说明>"),
                                              QStringLiteral("<客户>"), QStringLiteral("<K1>一</K1>"),
                                              QStringLiteral("<K2>二</K2>"), QStringLiteral("</客户>"),
                                              QStringLiteral("<空>"), QStringLiteral("</空>")}));
        Write(QStringLiteral("b.rvl"), Lines({QStringLiteral("<甲>"), QStringLiteral("</甲>"), QStringLiteral("<乙>"),
                                              QStringLiteral("</乙>")}));
    }
    // The base class is built first, so the store already exists when this member binds to it.
    LocalTreeStore local{*store};
};

TEST_F(Bindings, ItemListNamesEveryTopLevelElement)
{
    // The file was written as a.rvl, so asking for A.RVL shows that database names are matched
    // without regard to case.
    EXPECT_EQ(local.ListItemsLocal(QStringLiteral("A.RVL")),
              Lines({QStringLiteral("<项目清单>"), QStringLiteral("库说明"), QStringLiteral("客户"), QStringLiteral("空"),
                     QStringLiteral("</项目清单>")}));
    // An empty name and a file that does not exist give the same error text.
    const QString error = QStringLiteral("<ERROR>\r\n数据库操作错误\r\n</ERROR>\r\n");
    EXPECT_EQ(local.ListItemsLocal(QString()), error);
    EXPECT_EQ(local.ListItemsLocal(QStringLiteral("none.rvl")), error);
}

TEST_F(Bindings, ListsAreRemadeOnlyAtPositionOne)
{
    // Position 1 reads the file's names and holds them; the later positions are answered from that
    // held list. Past the end, as with position 4 of three names, the answer is empty, which lets
    // a caller walk upward until it gets nothing.
    EXPECT_EQ(local.GetItemNameLocal(QStringLiteral("a.rvl"), 1), QStringLiteral("库说明"));
    EXPECT_EQ(local.GetItemNameLocal(QStringLiteral("a.rvl"), 3), QStringLiteral("空"));
    EXPECT_EQ(local.GetItemNameLocal(QStringLiteral("a.rvl"), 4), QString());
    EXPECT_EQ(local.GetItemNameLocal(QStringLiteral("a.rvl"), 0), QString());  // remade, but there is no 0th name
    EXPECT_EQ(local.GetItemNameLocal(QStringLiteral("b.rvl"), 1), QStringLiteral("甲"));
    // The file name is not looked at here: the list held since the call before is that of b.rvl,
    // so its second name comes back although a.rvl was asked for. A caller must start each walk at
    // position 1.
    EXPECT_EQ(local.GetItemNameLocal(QStringLiteral("a.rvl"), 2), QStringLiteral("乙"));

    EXPECT_EQ(local.GetRecordNameLocal(QStringLiteral("a.rvl"), QStringLiteral("客户"), 1), QStringLiteral("K1"));
    // Deleting during a walk does not shift the positions.
    store->DeleteRecordInFile(QStringLiteral("a.rvl"), QStringLiteral("客户"), QStringLiteral("K1"));
    // K2 is the sole record left in the file, yet it is still found at position 2, because the
    // names were held when position 1 was asked for.
    EXPECT_EQ(local.GetRecordNameLocal(QStringLiteral("a.rvl"), QStringLiteral("客户"), 2), QStringLiteral("K2"));
    EXPECT_EQ(local.GetRecordNameLocal(QStringLiteral("a.rvl"), QStringLiteral("空"), 1), QString());
    EXPECT_EQ(local.GetRecordNameLocal(QStringLiteral("a.rvl"), QStringLiteral("无此项"), 1), QString());
}

TEST_F(Bindings, ARepeatedReadWithinThreeSecondsOfTheLastIsAnsweredFromTheHeldValue)
{
    const QString db = QStringLiteral("a.rvl"), item = QStringLiteral("客户"), key = QStringLiteral("K1");
    // The first read fills the held value. The change below goes straight to the store, past the
    // bindings, so the held value is out of date from then on and shows which source answered.
    EXPECT_EQ(local.ReadRecordLocal(db, item, key), QStringLiteral("一"));
    store->SetRecordInFile(db, item, key, QStringLiteral("新"));
    now = kNow.addMSecs(2000);
    EXPECT_EQ(local.ReadRecordLocal(db, item, key), QStringLiteral("一"));
    // Counted from the first read this would be 4.5 s and too old. The old value still comes back,
    // so each use starts the three seconds again.
    now = kNow.addMSecs(4500);  // 2.5 s after the last use
    EXPECT_EQ(local.ReadRecordLocal(db, item, key), QStringLiteral("一"));
    // Exactly 3.0 s after the last use at 4.5 s, which already counts as too old, so the file is
    // read again.
    now = kNow.addMSecs(7500);
    EXPECT_EQ(local.ReadRecordLocal(db, item, key), QStringLiteral("\r\n新\r\n"));  // as the writer lays it out
    EXPECT_EQ(local.ReadRecordLocal(db, item, QStringLiteral("K9")), QString());
    EXPECT_EQ(local.ReadRecordLocal(QStringLiteral("none.rvl"), item, key), QString());
}

TEST_F(Bindings, ChangesAnswerZeroWhenTheStoreHoldsWhatWasAsked)
{
    // The calls go through the base interface, the one that reports success as 0 and failure as
    // some other number.
    TreeStore& tree = local;
    const QString db = QStringLiteral("a.rvl");
    EXPECT_EQ(tree.WriteRecord(db, QStringLiteral("客户"), QStringLiteral("K3"), QStringLiteral("三")), 0);  // created
    EXPECT_EQ(tree.WriteRecord(db, QStringLiteral("客户"), QStringLiteral("K3"), QStringLiteral("叁")), 0);  // replaced
    EXPECT_EQ(tree.WriteRecord(db, QStringLiteral("新项"), QStringLiteral("N1"), QStringLiteral("x")), 0);   // item made
    // Writing makes a missing record or item, but not a missing database file. A key containing
    // '<' is refused as well, since keys become tag names in the file.
    EXPECT_NE(tree.WriteRecord(QStringLiteral("none.rvl"), QStringLiteral("客户"), QStringLiteral("K3"), QStringLiteral("x")), 0);
    EXPECT_NE(tree.WriteRecord(db, QStringLiteral("客户"), QStringLiteral("K<"), QStringLiteral("x")), 0);
    // Deleting something that is not there succeeds, because the result asked for already holds. A
    // missing database still counts as a failure.
    EXPECT_EQ(tree.DeleteRecord(db, QStringLiteral("客户"), QStringLiteral("K9")), 0);  // already gone
    EXPECT_EQ(tree.DeleteItem(db, QStringLiteral("无此项")), 0);
    EXPECT_NE(tree.DeleteItem(QStringLiteral("none.rvl"), QStringLiteral("客户")), 0);
    fs.failWrites = true;
    EXPECT_NE(tree.DeleteRecord(db, QStringLiteral("客户"), QStringLiteral("K1")), 0);
    EXPECT_NE(tree.WriteRecord(db, QStringLiteral("客户"), QStringLiteral("K1"), QStringLiteral("x")), 0);
    fs.failWrites = false;
    // Reads the record back to show that neither the failed delete nor the failed write changed
    // it.
    EXPECT_EQ(GetTagValue(store->ReadRecordInFile(db, QStringLiteral("客户"), QStringLiteral("K1")).data, QStringLiteral("K1")),
              QStringLiteral("一"));
}

// -------------------------------------------------------------- the window

const QString kOperators = Lines({
    QStringLiteral("<库说明>"),
    QStringLiteral("  <创建人>自动创建</创建人>"),
    QStringLiteral("</库说明>"),
    QStringLiteral("<操作员定义>"),
    QStringLiteral("  <ZHANG>"),
    QStringLiteral("    <姓名>张三</姓名>"),
    QStringLiteral("    <部门>客房部</部门>"),
    QStringLiteral("    <密码>pw</密码>"),
    QStringLiteral("    <岗位码>业务资料"),
    QStringLiteral(" 客房状态"),
    QStringLiteral("</岗位码>"),
    QStringLiteral("  </ZHANG>"),
    QStringLiteral("  <LI>"),
    QStringLiteral("    <姓名>李四</姓名>"),
    QStringLiteral("  </LI>"),
    QStringLiteral("</操作员定义>"),
});

// Drives the real editor window by calling its handlers directly. A test writes its database
// first, then calls Open, then fills boxes or selects nodes, and checks the tree, the messages and
// the file.
class UserEditor : public StoreFolder {
protected:
    // Form_Load reads the database, so the test's file must be written before this call. The
    // returned reference belongs to the window member; opening again would destroy that window and
    // leave the old reference dangling.
    Userfrm& Open()
    {
        window = std::make_unique<Userfrm>(*store);
        window->Form_Load();
        return *window;
    }
    TreeNode* Node(const QString& key) const { return window->RVLTrVw->node(key); }
    // A missing node is reported with its key, but the ASSERT ends just this helper; the test
    // continues with the selection it had before.
    void Select(const QString& key)
    {
        TreeNode* node = Node(key);
        ASSERT_NE(node, nullptr) << key.toStdString();
        window->RVLTrVw->setCurrentItem(node);
    }
    // Node keys are the names on the path joined by spaces. A field adds one more part, as in
    // "操作员定义 ZHANG 姓名".
    static QString UserKey(const QString& id) { return kOperatorItem + QLatin1Char(' ') + id; }
    // Returns the text inside the operator's own tags as the store holds it, so unsaved edits in
    // the window do not show here.
    QString StoredRecord(const QString& id) const
    {
        return GetTagValue(store->ReadRecordInFile(kUserDb, kOperatorItem, id).data, id);
    }
    // Leaving out the password empties its box. The address and time boxes are not touched, so
    // they keep what an earlier step put there.
    void Fill(const QString& id, const QString& name, const QString& password = QString())
    {
        window->UserID->setText(id);
        window->UserName->setText(name);
        window->UserPass->setText(password);
    }
    // Delivers the key press straight to the widget and returns once it is handled, so neither
    // keyboard focus nor a running event loop is needed.
    void Type(QWidget* box, int key, const QString& text = QString())
    {
        QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, text);
        QCoreApplication::sendEvent(box, &press);
    }

    // Declared before the window so that it outlives it and can still take a message while the
    // window is being destroyed.
    RecordingMessageSink sink;
    std::unique_ptr<Userfrm> window;
};

TEST_F(UserEditor, AMissingUserDatabaseIsCreatedPrivateWithTheDefaultOperator)
{
    Userfrm& w = Open();
    EXPECT_EQ(w.windowTitle(), QStringLiteral("用户管理"));
    EXPECT_TRUE(w.isVisible());
    EXPECT_EQ(Read(kUserDb), Lines({
                                 QStringLiteral("<库说明>"),
                                 QStringLiteral("  <创建人>自动创建</创建人>"),
                                 QStringLiteral("  <创建日期>03-05-2024</创建日期>"),
                                 QStringLiteral("  <创建时间>09:05:03</创建时间>"),
                                 QStringLiteral("</库说明>"),
                                 QStringLiteral("<操作员定义>"),
                                 QStringLiteral("  <USER>"),
                                 QStringLiteral("    <姓名>user</姓名>"),
                                 QStringLiteral("  </USER>"),
                                 QStringLiteral("</操作员定义>"),
                             }));
    struct stat st {};
    ASSERT_EQ(::stat(QFile::encodeName(Path(kUserDb)).constData(), &st), 0);
    // The mask keeps the permission bits together with the set-ID and sticky bits. 0600 means the
    // owner can read and write and nobody else has access, which matters because the file holds
    // passwords.
    EXPECT_EQ(st.st_mode & 07777, 0600u);
    ASSERT_NE(Node(UserKey(QStringLiteral("USER"))), nullptr);
    EXPECT_EQ(Node(UserKey(QStringLiteral("USER")) + QStringLiteral(" 姓名"))->tag(), QStringLiteral("user"));
    // The load has finished by the time Form_Load returns, so tests can use the nodes at once.
    EXPECT_FALSE(w.RVLTrVw->busy());
    EXPECT_FALSE(w.Save_cmd->isEnabled());
    EXPECT_TRUE(w.Add_record->isEnabled());
}

TEST_F(UserEditor, AddingChangingAndDeletingOperatorsReachesTheFileOnlyAtSave)
{
    Write(kUserDb, kOperators);
    Userfrm& w = Open();

    // The spaces and lower case are deliberate: the ID must come back as NEWOP in the box, in the
    // tree key and in the file.
    Fill(QStringLiteral("  newop "), QStringLiteral("新来的"), QStringLiteral("s3cret"));
    w.UserIP->setText(QStringLiteral("127.0.0.1"));
    w.Add_record_Click();
    EXPECT_EQ(w.UserID->text(), QStringLiteral("NEWOP"));
    EXPECT_TRUE(w.Save_cmd->isEnabled());
    // The mark on the record's node is what shows a pending addition; the file does not have the
    // operator yet.
    EXPECT_EQ(Node(UserKey(QStringLiteral("NEWOP")))->tag(), kAddMark);

    // A field node is selected, not the operator's own node, and the double click must still load
    // the whole operator into the boxes.
    Select(UserKey(QStringLiteral("ZHANG")) + QStringLiteral(" 姓名"));
    w.RVLTrVw_DblClick();
    EXPECT_EQ(w.UserID->text(), QStringLiteral("ZHANG"));
    EXPECT_EQ(w.UserName->text(), QStringLiteral("张三"));
    EXPECT_EQ(w.UserPass->text(), QStringLiteral("pw"));
    w.UserName->setText(QStringLiteral("张三丰"));
    w.UserTC->setText(QStringLiteral("22:00 23:00"));
    w.Modify_field_Click();

    Select(UserKey(QStringLiteral("LI")));
    // Deleting a record that has fields asks first. The test sets no answer, and LI is gone after
    // the save, so the recording sink's default answer agrees.
    w.Del_record_Click();
    ASSERT_EQ(sink.calls.size(), 1);
    EXPECT_EQ(sink.calls[0].text, QStringLiteral("这是一个含有许多信息的记录，真的要删除吗？"));
    EXPECT_EQ(sink.calls[0].title, QStringLiteral("注  意"));
    // An addition, a change and a deletion are all pending here, and the file still has its
    // original text.
    EXPECT_EQ(Read(kUserDb), kOperators);

    w.Save_cmd_Click();
    EXPECT_FALSE(w.Save_cmd->isEnabled());
    EXPECT_EQ(sink.calls.size(), 1);
    const QString stored = GetTagValue(Read(kUserDb), kOperatorItem);
    // A new operator is written in front of the existing ones.
    EXPECT_TRUE(TrimBlanks(stored).startsWith(QStringLiteral("<NEWOP>"))) << stored.toStdString();
    EXPECT_FALSE(stored.contains(QStringLiteral("<LI>")));
    EXPECT_EQ(GetTagValue(StoredRecord(QStringLiteral("NEWOP")), QStringLiteral("姓名")), QStringLiteral("新来的"));
    EXPECT_EQ(GetTagValue(StoredRecord(QStringLiteral("NEWOP")), QStringLiteral("密码")), QStringLiteral("s3cret"));
    EXPECT_EQ(GetTagValue(StoredRecord(QStringLiteral("NEWOP")), QStringLiteral("IP地址")), QStringLiteral("127.0.0.1"));

    // The change kept the fields this window does not show, and the rights' lines.
    const QString zhang = StoredRecord(QStringLiteral("ZHANG"));
    EXPECT_EQ(GetTagValue(zhang, QStringLiteral("姓名")), QStringLiteral("张三丰"));
    EXPECT_EQ(GetTagValue(zhang, QStringLiteral("部门")), QStringLiteral("客房部"));
    EXPECT_EQ(GetTagValue(zhang, QStringLiteral("岗位码")), QStringLiteral("业务资料\r\n 客房状态\r\n"));
    EXPECT_EQ(GetTagValue(zhang, QStringLiteral("限制时段")), QStringLiteral("22:00 23:00"));
    EXPECT_EQ(TrimBlanks(GetTagValue(Read(kUserDb), QStringLiteral("创建人"))), QStringLiteral("自动创建"));
}

TEST_F(UserEditor, AFieldNameNestedInAnotherElementIsNeitherShownNorChanged)
{
    // The nested 密码 stands before the operator's own one, so a search that took the first matching
    // tag at any depth would pick the wrong value.
    Write(kUserDb, Lines({
                       QStringLiteral("<库说明>"),
                       QStringLiteral("</库说明>"),
                       QStringLiteral("<操作员定义>"),
                       QStringLiteral("  <WANG>"),
                       QStringLiteral("    <备注>"),
                       QStringLiteral("      <密码>旧卡密码</密码>"),
                       QStringLiteral("    </备注>"),
                       QStringLiteral("    <姓名>王五</姓名>"),
                       QStringLiteral("    <密码>old</密码>"),
                       QStringLiteral("  </WANG>"),
                       QStringLiteral("</操作员定义>"),
                   }));
    Userfrm& w = Open();
    Select(UserKey(QStringLiteral("WANG")) + QStringLiteral(" 姓名"));
    w.RVLTrVw_DblClick();
    EXPECT_EQ(w.UserPass->text(), QStringLiteral("old"));
    w.UserName->setText(QStringLiteral("王五一"));
    w.Modify_field_Click();
    w.Save_cmd_Click();
    EXPECT_TRUE(sink.calls.isEmpty()) << sink.messageTexts().join(QLatin1Char(',')).toStdString();

    const QString wang = StoredRecord(QStringLiteral("WANG"));
    // The checks below cut the text at this tag. If it were missing, both halves would be the
    // whole text and would prove nothing about which password is where.
    ASSERT_TRUE(wang.contains(QStringLiteral("</备注>"))) << wang.toStdString();
    EXPECT_TRUE(wang.left(wang.indexOf(QStringLiteral("</备注>"))).contains(QStringLiteral("<密码>旧卡密码</密码>")));
    const QString own = wang.mid(wang.indexOf(QStringLiteral("</备注>")));
    EXPECT_TRUE(own.contains(QStringLiteral("<密码>old</密码>"))) << wang.toStdString();
    EXPECT_TRUE(own.contains(QStringLiteral("<姓名>王五一</姓名>"))) << wang.toStdString();
}

TEST_F(UserEditor, AnExistingIdIsRefusedAndItsRecordStaysUntouched)
{
    Write(kUserDb, kOperators);
    Userfrm& w = Open();
    const QString before = StoredRecord(QStringLiteral("ZHANG"));
    // The lower-case ID must collide with the stored ZHANG, so the comparison is made after the ID
    // is put in upper case.
    Fill(QStringLiteral("zhang"), QStringLiteral("冒名者"), QStringLiteral("x"));
    w.Add_record_Click();
    EXPECT_EQ(sink.messageTexts(), QStringList{QStringLiteral("用户已经存在！")});
    EXPECT_FALSE(w.Save_cmd->isEnabled());
    EXPECT_EQ(Node(UserKey(QStringLiteral("ZHANG")))->tag(), QString());
    // The handler is called directly, which works even though the button is disabled, and with
    // nothing pending it must leave the record as it was.
    w.Save_cmd_Click();
    EXPECT_EQ(StoredRecord(QStringLiteral("ZHANG")), before);
}

TEST_F(UserEditor, UnusableInputIsRefusedWithAMessage)
{
    Write(kUserDb, kOperators);
    Userfrm& w = Open();
    // Each row has one fault, so the message names the rule that refused it. The first has a
    // one-character name, while the two-character name in the other rows gets past that check. A
    // password of 129 characters is too long.
    struct {
        QString id, name, password, message;
    } const cases[] = {
        {QStringLiteral("NEW"), QStringLiteral("甲"), QString(), QStringLiteral("请输入用户姓名")},
        {QStringLiteral("A B"), QStringLiteral("甲乙"), QString(), kBadUserIdText},
        {QStringLiteral("A<B"), QStringLiteral("甲乙"), QString(), kBadUserIdText},
        {QStringLiteral("NEW"), QStringLiteral("甲乙"), QString(129, QLatin1Char('p')), kBadPasswordText},
        {QStringLiteral("NEW"), QStringLiteral("甲乙"), QStringLiteral("p<w"), kBadPasswordText},
    };
    for (const auto& c : cases) {
        sink.calls.clear();
        Fill(c.id, c.name, c.password);
        w.Add_record_Click();
        EXPECT_EQ(sink.messageTexts(), QStringList{c.message}) << c.id.toStdString();
    }
    // The two children are ZHANG and LI, so none of the refused entries left a node behind.
    EXPECT_EQ(w.RVLTrVw->node(kOperatorItem)->childCount(), 2);
    Fill(QStringLiteral("   "), QStringLiteral("甲乙"));
    sink.calls.clear();
    w.Add_record_Click();  // an empty ID stops silently
    EXPECT_TRUE(sink.calls.isEmpty());

    // A change: nothing selected; another ID in the box; a password too long.
    w.RVLTrVw->setCurrentItem(nullptr);
    // The sink is not cleared between the three refusals, so the comparison at the end also fixes
    // their order and shows that each gave exactly one message.
    w.Modify_field_Click();
    Select(UserKey(QStringLiteral("ZHANG")));
    Fill(QStringLiteral("LI"), QStringLiteral("李四"));
    w.Modify_field_Click();
    // The ID matches the selected operator again; otherwise the refusal for a changed ID would
    // come before the password check.
    Fill(QStringLiteral("ZHANG"), QStringLiteral("张三"), QString(200, QLatin1Char('p')));
    w.Modify_field_Click();
    EXPECT_EQ(sink.messageTexts(), (QStringList{QStringLiteral("请先选择要修改内容的用户"),
                                                QStringLiteral("如果要修改用户名，请删除重建！"), kBadPasswordText}));
    EXPECT_FALSE(w.Save_cmd->isEnabled());
}

TEST_F(UserEditor, ARecordTheTreeCannotRebuildIsNotChanged)
{
    // Two fields of the same name would have the same node key, so the tree cannot stand for this
    // record faithfully. Writing it back from the tree could lose one of them, which is why the
    // change is refused.
    const QString odd = QStringLiteral("<姓名>甲</姓名><姓名>乙</姓名>");
    Write(kUserDb, Lines({QStringLiteral("<操作员定义>"), QStringLiteral("<ODD>") + odd + QStringLiteral("</ODD>"),
                          QStringLiteral("</操作员定义>")}));
    Userfrm& w = Open();
    Select(UserKey(QStringLiteral("ODD")));
    w.RVLTrVw_DblClick();
    w.UserName->setText(QStringLiteral("丙丙"));
    w.Modify_field_Click();
    EXPECT_EQ(sink.messageTexts(), QStringList{kRecordNotEditableText});
    w.Save_cmd_Click();
    // The stored text must be the same character for character, with both fields and no new
    // layout.
    EXPECT_EQ(StoredRecord(QStringLiteral("ODD")), odd);
}

TEST_F(UserEditor, AFailedSaveNamesTheRecordsAndKeepsThemPending)
{
    Write(kUserDb, kOperators);
    Userfrm& w = Open();
    Fill(QStringLiteral("WANG"), QStringLiteral("王五"));
    w.Add_record_Click();
    fs.failWrites = true;
    w.Save_cmd_Click();
    ASSERT_EQ(sink.messageTexts().size(), 1);
    // The message begins with the fixed text and then names the records that were not written,
    // here WANG.
    EXPECT_TRUE(sink.messageTexts()[0].startsWith(kSaveFailedText));
    EXPECT_TRUE(sink.messageTexts()[0].contains(QStringLiteral("WANG")));
    EXPECT_TRUE(w.Save_cmd->isEnabled());
    EXPECT_EQ(Read(kUserDb), kOperators);

    fs.failWrites = false;
    // The second save needs no retyping, because the failed one kept the addition pending. The
    // message count staying at one shows that it went through silently.
    w.Save_cmd_Click();
    EXPECT_EQ(sink.messageTexts().size(), 1);
    EXPECT_EQ(GetTagValue(StoredRecord(QStringLiteral("WANG")), QStringLiteral("姓名")), QStringLiteral("王五"));
}

TEST_F(UserEditor, KeysTypedIntoTheBoxesAndTheTree)
{
    Write(kUserDb, kOperators);
    Userfrm& w = Open();
    // The letter b is sent with the key code of A and still arrives as B, so the box goes by the
    // typed text. Letters are put in upper case as they are typed.
    for (const QString& c : {QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("1")})
        Type(w.UserID, c.at(0).unicode() == '1' ? Qt::Key_1 : Qt::Key_A, c);
    EXPECT_EQ(w.UserID->text(), QStringLiteral("AB1"));

    // The address box takes digits and dots and drops the x. Backspace removes one character, and
    // Escape empties the box.
    Type(w.UserIP, Qt::Key_1, QStringLiteral("1"));
    Type(w.UserIP, Qt::Key_X, QStringLiteral("x"));
    Type(w.UserIP, Qt::Key_Period, QStringLiteral("."));
    Type(w.UserIP, Qt::Key_2, QStringLiteral("2"));
    EXPECT_EQ(w.UserIP->text(), QStringLiteral("1.2"));
    Type(w.UserIP, Qt::Key_Backspace, QStringLiteral("\b"));
    EXPECT_EQ(w.UserIP->text(), QStringLiteral("1."));
    Type(w.UserIP, Qt::Key_Escape, QStringLiteral("\x1b"));
    EXPECT_TRUE(w.UserIP->text().isEmpty());

    // Enter on the tree does what a double click does.
    Select(UserKey(QStringLiteral("LI")));
    Type(w.RVLTrVw, Qt::Key_Return, QStringLiteral("\r"));
    EXPECT_EQ(w.UserID->text(), QStringLiteral("LI"));
    EXPECT_EQ(w.UserName->text(), QStringLiteral("李四"));
}

TEST_F(UserEditor, AClickEnablesTheButtonsAndShowsTheFieldWithThePasswordMasked)
{
    Write(kUserDb, kOperators);
    Userfrm& w = Open();
    Select(UserKey(QStringLiteral("ZHANG")) + QStringLiteral(" 密码"));
    w.RVLTrVw_Click();
    EXPECT_EQ(w.RVLTrVw->toolTip(), QStringLiteral("密码 = *"));  // one star, whatever the length
    // The buttons follow the kind of node clicked. A field allows changing but not adding or
    // deleting, the item node allows no change, and an operator's node allows adding and deleting.
    EXPECT_FALSE(w.Add_record->isEnabled());
    EXPECT_FALSE(w.Del_record->isEnabled());
    EXPECT_TRUE(w.Modify_field->isEnabled());
    Select(UserKey(QStringLiteral("ZHANG")) + QStringLiteral(" 部门"));
    w.RVLTrVw_Click();
    EXPECT_EQ(w.RVLTrVw->toolTip(), QStringLiteral("部门 = 客房部"));
    Select(kOperatorItem);
    w.RVLTrVw_Click();
    EXPECT_FALSE(w.Modify_field->isEnabled());
    Select(UserKey(QStringLiteral("LI")));
    w.RVLTrVw_Click();
    EXPECT_TRUE(w.Add_record->isEnabled());
    EXPECT_TRUE(w.Del_record->isEnabled());
    EXPECT_EQ(w.UserPass->echoMode(), QLineEdit::Password);
    // The style is asked with the box itself as the widget, so a mask character set for this box
    // alone is seen.
    EXPECT_EQ(w.UserPass->style()->styleHint(QStyle::SH_LineEdit_PasswordCharacter, nullptr, w.UserPass), int('*'));
}

TEST_F(UserEditor, ClosingWhileTheTreeLoadsStopsTheLoadAndKeepsTheWindow)
{
    Write(kUserDb, kOperators);
    Userfrm& w = Open();
    // The hourglass stands in for a load in progress, since the real load is already over when
    // Open returns.
    w.RVLTrVw->setMousePointer(DatabaseTree::Hourglass);
    QCloseEvent close;
    QCoreApplication::sendEvent(&w, &close);
    // A new event starts out as accepted, so a false value here means the window itself refused to
    // close. The tag it leaves on the tree is the sign for the load to stop.
    EXPECT_FALSE(close.isAccepted());
    EXPECT_EQ(w.RVLTrVw->tag(), kAbortTag);
    // Putting the pointer back plays the end of the load, after which the same request to close is
    // accepted.
    w.RVLTrVw->setMousePointer(DatabaseTree::DefaultPointer);
    QCloseEvent again;
    QCoreApplication::sendEvent(&w, &again);
    EXPECT_TRUE(again.isAccepted());
}

TEST_F(UserEditor, TheServerWindowsUserButtonOpensItsOneEditor)
{
    // Port 0 lets the system choose a free port, so the test does not clash with a server already
    // running on the machine.
    Write(QStringLiteral("TAVO.CFG"), QStringLiteral("<端口>0</端口>\r\n"));
    Server_main::Options options;
    options.workDir = dir.path();
    // A minute is far longer than the test runs, so the delayed part of the startup does not get
    // in its way.
    options.startupDelayMs = 60000;
    options.splashMs = 0;
    Server_main server(options);
    ASSERT_TRUE(server.UserSet->isEnabled());
    server.UserSet->click();
    server.UserSet->click();
    // The search goes by parentage, so finding the editor also shows that it belongs to the server
    // window. Two clicks must leave one editor, not two.
    const QList<Userfrm*> editors = server.findChildren<Userfrm*>();
    ASSERT_EQ(editors.size(), 1);
    EXPECT_TRUE(editors[0]->isVisible());
    EXPECT_EQ(editors[0]->windowTitle(), QStringLiteral("用户管理"));
    EXPECT_NE(editors[0]->RVLTrVw->node(UserKey(QStringLiteral("USER"))), nullptr);
}

// ------------------------------------------------------------- the login


TEST(UserEditorLogin, AnOperatorAddedInTheEditorLogsInWithThePasswordSetThere)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // The clock is fixed because the login digest contains the date; the client below uses the
    // same day, so a change of day during the test cannot spoil the match.
    SetTimeStampSource([] { return kNow; });
    {
        // The block closes the file, and so flushes it, before the server reads its settings.
        QFile cfg(QDir(dir.path()).filePath(QStringLiteral("TAVO.CFG")));
        ASSERT_TRUE(cfg.open(QIODevice::WriteOnly));
        cfg.write(EncodeWireText(QStringLiteral("<端口>0</端口>\r\n")));
    }
    ServerRuntime runtime(dir.path());
    runtime.start();
    ASSERT_TRUE(runtime.startListening()) << runtime.errorString().toStdString();

    RecordingMessageSink sink;
    {
        // The editor works on the running server's own store and is destroyed before the login, so
        // what the login finds can come only from what was saved.
        Userfrm editor(runtime.store());
        editor.Form_Load();  // no user database yet: the default one is made
        editor.UserID->setText(QStringLiteral("cashier"));
        editor.UserName->setText(QStringLiteral("收银员"));
        editor.UserPass->setText(QStringLiteral("pa55word"));
        editor.Add_record_Click();
        editor.Save_cmd_Click();
        EXPECT_TRUE(sink.calls.isEmpty());
    }

    QTcpSocket socket;
    QByteArray received;
    // A reply can arrive in several pieces, so the bytes are collected until its end is seen.
    QObject::connect(&socket, &QIODevice::readyRead, [&] { received += socket.readAll(); });
    socket.connectToHost(QStringLiteral("127.0.0.1"), runtime.serverPort());
    const auto logIn = [&](const QString& password) {
        // Both logins use the same serial. Without this, the end of the first reply would satisfy
        // the second wait at once and the old answer would be returned.
        received.clear();
        const QString serial = QStringLiteral("CmdID:001");
        // The password is not sent as typed but as a digest over the product ID, the user ID, the
        // password and the date. The user ID is in upper case, as the editor stored it.
        const QString request =
            QStringLiteral("<命令>登录</命令>\r\n<用户名>CASHIER</用户名>\r\n<密码>") +
            *LoginDigest(kDefaultProductId, QStringLiteral("CASHIER"), password, kNow.date()) +
            QStringLiteral("</密码>\r\n<MAC地址>12345678</MAC地址>\r\n<命令流水号>") + serial + QStringLiteral("</命令流水号>\r\n");
        socket.write(EncodeWireText(request));
        // The reply closes with a tag named after the command's serial, here </CmdID:001>, so
        // bytes ending in it mean that the whole reply is in.
        const QByteArray end = EncodeWireText(CloseTag(serial));
        EXPECT_TRUE(WaitFor([&] { return received.endsWith(end); }));
        return DecodeGbk(received);
    };
    // The wrong password goes first, to show that the password is really compared and that a
    // refused login leaves the connection usable for the next try.
    EXPECT_TRUE(logIn(QStringLiteral("wrong")).contains(QStringLiteral("密码或日期错误！")));
    EXPECT_TRUE(logIn(QStringLiteral("pa55word")).contains(QStringLiteral("<SUCCESS>\r\n登录成功！\r\n</SUCCESS>")));
    // The clock source is global to the process, so it is put back for the tests that follow.
    SetTimeStampSource({});
}

}  // namespace
}  // namespace tavo
