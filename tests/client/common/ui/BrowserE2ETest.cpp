// The database browser and the sub-field search against the real server,
// through the client core's procedures and its tree store.
#include "tests/client/core/ClientTestSupport.h"

#include "tests/support/GridTestSupport.h"

#include "client/common/ui/CmnGrd.h"
#include "client/common/ui/CmnQuery.h"
#include "client/common/ui/CmnSubQuery.h"
#include "client/common/rules/QueryCondition.h"
#include "client/common/rules/ReadChecked.h"
#include "client/common/rules/SettledWrite.h"
#include "client/common/ui/RVLView.h"
#include "client/common/ui/ProtocolTreeStore.h"
#include "shared/tree/DatabaseTree.h"
#include "tests/support/FaultPlan.h"
#include "tests/support/RecordingMessageSink.h"

#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPointer>
#include <QTimer>

using namespace hostra;
using namespace hostra::test;

namespace {

// The key press goes straight to the widget, whatever has the focus. sendEvent returns only when
// the handler has finished, so a listing or load is complete when the next check runs.
void Enter(QWidget* target)
{
    QKeyEvent press(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    QApplication::sendEvent(target, &press);
}

// Runs each test against a started server with the client logged in over a real connection. The
// protocol, login and parameter texts are reached through program-wide pointers, which SetUp aims
// at the fixture's own members and TearDown clears again.
class BrowserE2E : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Room 101 has a plain field and a group with a password inside, so its tree goes several
        // levels deep; room 102 holds bare text without fields.
        WriteGbkFile(server.path("Kfxx/KFXX.RVL"),
                     "<库说明>\r\n</库说明>\r\n<客房>\r\n<101>\r\n<房型>大床</房型>\r\n<门锁>\r\n<密码>7788</密码>\r\n"
                     "</门锁>\r\n</101>\r\n<102>空房</102>\r\n</客房>\r\n");
        WriteGbkFile(server.path("Kfxx/OTHER.RVL"), "<库说明>\r\n</库说明>\r\n");
        WriteGbkFile(server.path("Ftcz/FTCZ.RVL"), "<库说明>\r\n</库说明>\r\n");
        ASSERT_TRUE(server.start());
        ASSERT_EQ(client.exchange.ConnectServer(QStringLiteral("127.0.0.1"), server.port()), 0);
        ASSERT_EQ(Login(client.exchange, kUser, kPassword), 0);
        SetProtocol(&api);
        login.setUserName("管理员");
        SetCurrentLogin(&login);
        paras.set("FtczLj", "Ftcz");
        paras.set("KfxxLj", "Kfxx");
        SetParaTexts(&paras);
    }
    void TearDown() override
    {
        // The shared windows are unloaded while the login, texts and protocol still stand. The
        // pointers are cleared after that, because the members they point to die with the fixture.
        CmnGrd::Unload();
        CmnQuery::Unload();
        CmnSubQuery::Unload();
        SetParaTexts(nullptr);
        SetCurrentLogin(nullptr);
        SetProtocol(nullptr);
    }

    // Order matters here: api and treeStore hold on to client.api, so client has to be declared
    // before them and is destroyed after them.
    TestServer server;
    TestClient client;
    ProtocolApi& api{client.api};
    ProtocolTreeStore treeStore{client.api};
    MemoryLoginState login;
    ParameterTextMap paras;
    tavo::ui::RecordingMessageSink sink;
};

QStringList Entries(const QComboBox* combo)
{
    QStringList texts;
    for (int i = 0; i < combo->count(); ++i)
        texts << combo->itemText(i);
    return texts;
}

}  // namespace

TEST_F(BrowserE2E, BrowsesAFolderADatabaseAndItsFields)
{
    QWidget menu;
    menu.show();
    // The window deletes itself after closing; the QPointer turns null at that moment, which the
    // last check of the test relies on.
    QPointer<RVLView> view = new RVLView(treeStore, &menu);
    view->show();
    EXPECT_EQ(view->DBpath()->count(), 9);
    EXPECT_EQ(view->DBpath()->itemText(0), "管理员");
    EXPECT_EQ(view->FmtFile()->count(), 0);

    view->DBpath()->setEditText("Kfxx");
    Enter(view->DBpath());
    QStringList names = Entries(view->FmtFile());
    // Sorted so that the check does not depend on the order in which the folder was listed.
    names.sort(Qt::CaseInsensitive);
    EXPECT_EQ(names, QStringList({"KFXX.RVL", "OTHER.RVL"}));

    view->FmtFile()->setEditText("KFXX.RVL");
    Enter(view->FmtFile());
    tavo::DatabaseTree* tree = view->RVLTrVw();
    // A node is found by the texts along its path, joined with blanks. The record has no children
    // yet, because its fields are read only once it is clicked.
    tavo::TreeNode* record = tree->node("客房 101");
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(record->childCount(), 0);

    // The click handler is called directly and works on the current item, so that has to be set
    // first.
    tree->setCurrentItem(record);
    view->RVLTrVw_Click();
    EXPECT_EQ(view->FldName()->text(), "");
    // The two children are 房型 and 门锁. The field name stays empty, since a record is not itself a
    // field.
    EXPECT_EQ(record->childCount(), 2);
    tree->setCurrentItem(tree->node("客房 101 房型"));
    view->RVLTrVw_Click();
    EXPECT_EQ(view->FldName()->text(), "房型");
    EXPECT_EQ(view->FldValue()->text(), "大床");
    EXPECT_EQ(tree->toolTip(), "房型 = 大床");
    tree->expandAll();
    tree->setCurrentItem(tree->node("客房 101 门锁 密码"));
    view->RVLTrVw_Click();
    // The stored password is 7788, but both the value box and the tool tip show only an asterisk.
    EXPECT_EQ(view->FldValue()->text(), "*");
    EXPECT_EQ(tree->toolTip(), "密码 = *");

    // A path out of the working folder: the server refuses, nothing listed,
    // no message.
    view->DBpath()->setEditText("a\\..\\..");
    Enter(view->DBpath());
    // The list still held the two names of Kfxx, so a count of zero also shows that a refused
    // folder clears the previous listing.
    EXPECT_EQ(view->FmtFile()->count(), 0);
    EXPECT_TRUE(sink.calls.isEmpty());

    view->close();
    EXPECT_TRUE(menu.isVisible());
    // Closing only schedules the deletion. No event loop runs here to carry it out, so the
    // deferred deletions are delivered by hand before the pointer is checked.
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(view);
}

TEST_F(BrowserE2E, TheWorkingFolderIsListedAndItsDatabasesLoad)
{
    QWidget menu;
    menu.show();
    QPointer<RVLView> view = new RVLView(treeStore, &menu);
    view->show();
    const int last = view->DBpath()->count() - 1;
    ASSERT_EQ(view->DBpath()->itemText(last), ".");
    view->DBpath()->setCurrentIndex(last);
    view->DBpath_Click();
    QStringList names = Entries(view->FmtFile());
    names.sort(Qt::CaseInsensitive);
    // SetUp also made the folders Kfxx and Ftcz here, and neither of them appears among the
    // databases.
    EXPECT_EQ(names, QStringList({"DATA.RVL", "USER.RVL"}));

    view->FmtFile()->setEditText("DATA.RVL");
    Enter(view->FmtFile());
    // The working folder's dot adds nothing to the path: it is DATA.RVL, with no dot or backslash
    // before it.
    EXPECT_EQ(view->DatabasePath(), "DATA.RVL");
    EXPECT_NE(view->RVLTrVw()->node("库说明"), nullptr);
    EXPECT_TRUE(sink.calls.isEmpty()) << sink.messageTexts().join(",").toStdString();

    // The user database is served only to operators who manage users: this
    // one is refused, and told so.
    view->FmtFile()->setEditText("USER.RVL");
    Enter(view->FmtFile());
    EXPECT_EQ(view->DatabasePath(), "USER.RVL");
    // The path already names the refused database, and the nodes of DATA.RVL are gone, so the tree
    // never shows one database under another's name.
    EXPECT_EQ(view->RVLTrVw()->topLevelItemCount(), 0);
    EXPECT_EQ(sink.messageTexts(), QStringList{"USER.RVL：数据库操作错误"});
    sink.calls.clear();

    // A folder given with its own backslash gets no second one.
    view->DBpath()->setEditText("Kfxx\\");
    view->FmtFile()->setEditText("KFXX.RVL");
    // Enter in the file box is enough: the folder is taken from its box as it stands, without an
    // Enter there.
    Enter(view->FmtFile());
    EXPECT_EQ(view->DatabasePath(), "Kfxx\\KFXX.RVL");
    EXPECT_NE(view->RVLTrVw()->node("客房 101"), nullptr);
    view->close();
}

TEST_F(BrowserE2E, ARefusedDatabaseIsReported)
{
    QWidget menu;
    menu.show();
    QPointer<RVLView> view = new RVLView(treeStore, &menu);
    view->show();
    view->DBpath()->setEditText("Kfxx");
    view->FmtFile()->setEditText("MISSING.RVL");
    Enter(view->FmtFile());
    EXPECT_EQ(view->RVLTrVw()->topLevelItemCount(), 0);
    ASSERT_EQ(sink.calls.size(), 1);
    EXPECT_TRUE(sink.messageTexts().first().startsWith("Kfxx\\MISSING.RVL：")) << sink.messageTexts().first().toStdString();
    // The text after the colon is left open, but there has to be some: the path alone would not
    // tell the clerk what went wrong.
    EXPECT_GT(sink.messageTexts().first().size(), QString("Kfxx\\MISSING.RVL：").size());

    // An empty but readable database says nothing.
    sink.calls.clear();
    WriteGbkFile(server.path("Kfxx/EMPTY.RVL"), "");
    view->FmtFile()->setEditText("EMPTY.RVL");
    Enter(view->FmtFile());
    EXPECT_EQ(view->RVLTrVw()->topLevelItemCount(), 0);
    EXPECT_TRUE(sink.calls.isEmpty()) << sink.messageTexts().join(",").toStdString();
    view->close();
}

// Every request of a browse refused, or its reply lost after the server
// answered: the tree shows what the undisturbed browse shows, or the browser
// says the database could not be read (never an item or record list shown
// short, nor a missing database for one it could not read).
TEST_F(BrowserE2E, ABrowseWhoseReadGetsNoAnswerSaysSo)
{
    // The channel sits between this second ServApi and the real connection, counts the requests
    // and spoils the ones it is armed for.
    faults::FaultChannel channel(client.exchange);
    ServApi disturbed(channel, FastTiming());
    ProtocolTreeStore disturbedTree(disturbed);
    // The program-wide protocol is switched as well as the tree store, so that requests made
    // through either are counted and can be disturbed.
    SetProtocol(&disturbed);
    QWidget menu;
    menu.show();
    QPointer<RVLView> view = new RVLView(disturbedTree, &menu);
    view->show();
    view->DBpath()->setEditText("Kfxx");
    // Loads the database anew and flattens the tree's top two levels into texts such as 客房 and 客房
    // 101, so that two browses can be compared as lists.
    const auto browse = [&] {
        view->FmtFile()->setEditText("KFXX.RVL");
        Enter(view->FmtFile());
        QStringList nodes;
        for (int i = 0; i < view->RVLTrVw()->topLevelItemCount(); ++i) {
            const QTreeWidgetItem* item = view->RVLTrVw()->topLevelItem(i);
            nodes << item->text(0);
            for (int j = 0; j < item->childCount(); ++j)
                nodes << item->text(0) + QLatin1Char(' ') + item->child(j)->text(0);
        }
        return nodes;
    };
    // The undisturbed browse gives both the expected nodes and the number of requests to disturb.
    // With 5 requests, the loop below would make 10 browses, one for each request and fault.
    channel.resetCount();
    const QStringList shown = browse();
    const int requests = channel.count();
    ASSERT_TRUE(shown.contains("客房 101")) << shown.join(",").toStdString();
    ASSERT_TRUE(sink.calls.isEmpty());
    for (int i = 1; i <= requests; ++i) {
        for (const faults::Fault fault : {faults::Fault::Refused, faults::Fault::Lost}) {
            SCOPED_TRACE(QStringLiteral("request %1 %2").arg(i).arg(faults::FaultName(fault)).toStdString());
            sink.calls.clear();
            // The count restarts before arming, so that i means the i-th request of this browse
            // and not of all browses so far.
            channel.resetCount();
            channel.arm(i, fault);
            const QStringList nodes = browse();
            channel.disarm();
            // Silence is accepted only with the full tree, for instance when a repeated request
            // made up for the fault. Otherwise exactly one message must appear, whatever the tree
            // shows.
            if (sink.calls.isEmpty())
                EXPECT_EQ(nodes, shown);
            else
                EXPECT_EQ(sink.messageTexts(), QStringList{"Kfxx\\KFXX.RVL：数据库读取失败，请重新选择！"});
        }
    }
    view->close();
    // The disturbed ServApi is local to this test, so the program-wide pointer goes back to the
    // fixture's before it is destroyed.
    SetProtocol(&api);
}

TEST_F(BrowserE2E, CloseAndDeactivationDuringALoadAreRefused)
{
    QWidget menu;
    menu.show();
    QPointer<RVLView> view = new RVLView(treeStore, &menu);
    view->show();
    view->DBpath()->setEditText("Kfxx");
    view->FmtFile()->setEditText("KFXX.RVL");
    // Runs inside the first wait for a reply of the load.
    bool ranDuringLoad = false;
    // A timer of zero fires only once events are processed. Enter blocks until the load is done,
    // so the first chance is the load's own wait for a reply.
    QTimer::singleShot(0, view, [&] {
        // Records whether a load was really under way; had the timer fired outside one, the
        // assertion below would fail instead of the test passing without proving anything.
        ranDuringLoad = view->Loading();
        view->close();
        QEvent deactivate(QEvent::WindowDeactivate);
        QApplication::sendEvent(view, &deactivate);
    });
    Enter(view->FmtFile());
    ASSERT_TRUE(ranDuringLoad);
    ASSERT_TRUE(view);
    EXPECT_TRUE(view->isVisible());
    EXPECT_TRUE(menu.isHidden());
    EXPECT_NE(view->RVLTrVw()->node("客房 102"), nullptr);  // loaded to its end

    // The same deactivation that was refused during the load now closes the window and brings the
    // menu back.
    QEvent deactivate(QEvent::WindowDeactivate);
    QApplication::sendEvent(view, &deactivate);
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(view);
    EXPECT_TRUE(menu.isVisible());
}

TEST_F(BrowserE2E, SubFieldSearchGivesOneRowPerMatchingSubRecord)
{
    const QString item = "市场部";
    // E02 matches the department but has no 工作经历, so it must be missing from the sub-field search
    // and present in the plain one.
    ASSERT_EQ(client.api.WriteRecord(kDb, item, "E02", "<姓名>李四</姓名>\r\n<部门>市场部</部门>"), 0);
    ASSERT_EQ(client.api.WriteRecord(
                  kDb, item, "E01",
                  "<姓名>张三</姓名>\r\n<部门>市场部</部门>\r\n<工作经历>\r\n"
                  "<1>\r\n<单位>甲酒店</单位>\r\n<职务>经理</职务>\r\n</1>\r\n"
                  "<2>\r\n<单位>乙酒店</单位>\r\n<职务>领班</职务>\r\n</2>\r\n"
                  "<3>\r\n<单位>丙公司</单位>\r\n<职务>经理</职务>\r\n</3>\r\n"
                  "<4>\r\n<单位>丁酒店</单位>\r\n<职务>主管</职务>\r\n</4>\r\n"
                  "</工作经历>"),
              0);
    int n = 0;
    const QString main = "<记录查询条件>" + AddSQL(QString(), n, "并且", "部门", "等于", "市场部") + "</记录查询条件>";

    CmnSubQuery& query = CmnSubQuery::Instance();
    query.FlmcQd()->addItem("工作经历");
    query.FlmcQd()->setCurrentIndex(0);
    query.FlmcQd_Click();
    query.Fld()->addItems({"单位", "职务"});
    query.SaveFldList();
    // Adds one condition through the window's own boxes and button, as a clerk would. The texts
    // must be among the boxes' entries, because findText gives -1 for one that is not.
    auto add = [&](const QString& rel, const QString& field, const QString& op, const QString& target) {
        query.Rlt()->setCurrentIndex(query.Rlt()->findText(rel));
        query.Fld()->setCurrentIndex(query.Fld()->findText(field));
        query.Cnd()->setCurrentIndex(query.Cnd()->findText(op));
        query.Vl()->setEditText(target);
        query.Add_cmd_Click();
    };
    // Containing 酒店 rules out the third job, at 丙公司, and a non-empty 职务 rules out none, so jobs 1,
    // 2 and 4 remain.
    add("并且", "单位", "包含", "酒店");
    add("并且", "职务", "非空", "");
    query.Search_cmd_Click();
    const QString sub = query.Tag();
    // The window's Tag carries the finished conditions with the sub-field's name at the end, and
    // is handed to the search unchanged.
    ASSERT_TRUE(sub.endsWith("<记录查询字段>工作经历</记录查询字段>\r\n"));

    CmnGrd& grd = CmnGrd::Instance();
    FillGrid(*grd.Grd(), {{"编号", "姓名", "单位", "职务"}});
    int aborted = 0;
    query.CmnSearchSub(kDb, item, main, 0, aborted, sub, 2);
    EXPECT_EQ(aborted, 0);
    // The record's own columns repeat on each row, while 单位 and 职务 change with the matching job.
    EXPECT_EQ(Column(*grd.Grd(), 0), QStringList({"E01", "E01", "E01"}));
    EXPECT_EQ(Column(*grd.Grd(), 1), QStringList({"张三", "张三", "张三"}));
    EXPECT_EQ(Column(*grd.Grd(), 2), QStringList({"甲酒店", "乙酒店", "丁酒店"}));
    EXPECT_EQ(Column(*grd.Grd(), 3), QStringList({"经理", "领班", "主管"}));

    // Without a sub-field: the plain search, one row per record.
    grd.Grd()->SetRows(1);
    // The grid was cut back to its header row, so the columns checked next hold this search's rows
    // alone.
    query.CmnSearchSub(kDb, item, main, 0, aborted, QString(), 2);
    EXPECT_EQ(aborted, 0);
    EXPECT_EQ(Column(*grd.Grd(), 0), QStringList({"E01", "E02"}));
    EXPECT_EQ(Column(*grd.Grd(), 1), QStringList({"张三", "李四"}));
}

// The tree store settles its writes as every write is settled: a deletion or
// write whose answer was lost is found done by reading it back, and one that
// cannot be read back is counted unconfirmed for the window to tell. The
// item list of a walk stays as read, whatever a settling read lists.
TEST_F(BrowserE2E, TheTreeStoreSettlesWritesWhoseAnswerWasLost)
{
    // The settle timing is shared by the whole program, so it is copied here and put back at the
    // end.
    const SettleTiming timing = WriteSettleTiming();
    WriteSettleTiming().pauseMs = 0;
    const QString db = QStringLiteral("Kfxx\\TREE.RVL");
    WriteGbkFile(server.path("Kfxx/TREE.RVL"),
                 "<库说明>\r\n</库说明>\r\n<甲>\r\n<1>一</1>\r\n</甲>\r\n<乙>\r\n<2>二</2>\r\n</乙>\r\n<丙>\r\n</丙>\r\n");
    faults::FaultChannel channel(client.exchange);
    ServApi disturbed(channel, FastTiming());
    ProtocolTreeStore store(disturbed);

    ASSERT_EQ(store.GetItemName(db, 1), QStringLiteral("库说明"));
    ASSERT_EQ(store.GetItemName(db, 2), QStringLiteral("甲"));
    // The deletion lands, its answer is lost, the first read back refused.
    channel.resetCount();
    // Request 1 is the deletion itself and request 2 the first read back. The next read is
    // answered and no longer finds 甲, so the deletion counts as done and returns 0.
    channel.arm(1, faults::Fault::Lost);
    channel.armAlso(2, faults::Fault::Refused);
    EXPECT_EQ(store.DeleteItem(db, QStringLiteral("甲")), 0);
    channel.disarm();
    EXPECT_EQ(store.unconfirmed(), 0);
    // The walk goes on over the list as it read it.
    EXPECT_EQ(store.GetItemName(db, 3), QStringLiteral("乙"));
    // A list read afresh would be 库说明, 乙, 丙, making 丙 number 3 and letting the walk skip 乙. In the
    // kept list it is still number 4.
    EXPECT_EQ(store.GetItemName(db, 4), QStringLiteral("丙"));

    channel.resetCount();
    channel.arm(1, faults::Fault::Lost);
    // Only the write's answer is lost; the read back finds 贰 standing and settles it as written.
    // The deletion after it is settled the same way, by finding no record.
    EXPECT_EQ(store.WriteRecord(db, QStringLiteral("乙"), QStringLiteral("2"), QStringLiteral("贰")), 0);
    channel.resetCount();
    channel.arm(1, faults::Fault::Lost);
    EXPECT_EQ(store.DeleteRecord(db, QStringLiteral("乙"), QStringLiteral("2")), 0);
    channel.disarm();

    // Nothing answers the reads back: refused as a save, counted unknown.
    channel.resetCount();
    channel.arm(1, faults::Fault::Lost);
    // Spoils as many reads back as settling may make: with 3 reads allowed, requests 2, 3 and 4.
    for (int i = 2; i <= 1 + WriteSettleTiming().reads; ++i)
        channel.armAlso(i, faults::Fault::Refused);
    EXPECT_NE(store.DeleteItem(db, QStringLiteral("丙")), 0);
    channel.disarm();
    EXPECT_EQ(store.unconfirmed(), 1);
    // Read over the undisturbed connection, the list shows that 丙 was deleted after all. That is
    // why the store counts such a deletion as unconfirmed besides returning an error.
    EXPECT_EQ(ItemNamesChecked(api, db).entries, QStringList({"库说明", "乙"}));
    EXPECT_EQ(ReadChecked(api, db, QStringLiteral("乙"), QStringLiteral("2")).outcome, ReadOutcome::Missing);
    WriteSettleTiming() = timing;
}
