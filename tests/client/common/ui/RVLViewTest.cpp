// The database browser over the in-memory store: the folder and database
// lists, the tree, the field boxes, and the close rules around its owner.
#include "tests/support/BrowserTestSupport.h"
#include "tests/support/GridTestSupport.h"

#include "client/common/ui/RVLView.h"
#include "shared/tree/DatabaseTree.h"
#include "tests/support/RecordingMessageSink.h"

#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPointer>
#include <gtest/gtest.h>

using namespace hostra;
using namespace hostra::test;

namespace {

// Drives the database browser by key presses, node clicks and window events over an in-memory
// store, and checks its lists, tree and field boxes. A folder is given first, then a database in
// it, which fills the tree; the fields of a record are read by the first click on it. Login,
// parameter texts and protocol are shared through global pointers that the fixture sets before
// opening the window and resets after deleting it. The window can also delete itself on closing,
// so the fixture holds it through a guarded pointer.
void Enter(QWidget* target)
{
    QKeyEvent press(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    QApplication::sendEvent(target, &press);
}

// Sends the event straight to the window, so the test needs no second window to take the
// activation. A close it causes may leave the object alive until deferred deletions are run.
void Deactivate(QWidget* window)
{
    QEvent event(QEvent::WindowDeactivate);
    QApplication::sendEvent(window, &event);
}

class RVLViewTest : public ::testing::Test {
protected:
    // The global pointers and the stored databases have to be in place before the window is made,
    // since its folder list comes from the login name and the parameter texts.
    void SetUp() override
    {
        login.setUserName("管理员");
        SetCurrentLogin(&login);
        paras.set("FtczLj", "Ftcz\\");
        paras.set("KfxxLj", "Kfxx");
        SetParaTexts(&paras);
        SetProtocol(&fake);
        fake.putItem("Kfxx\\Kfxx.rvl", "客房", {{"101", "<房型>大床</房型>\r\n<密码>1234</密码>"}, {"102", "空房"}});
        fake.putItem("Kfxx\\Kfxx.rvl", "餐厅", {{"A1", "<桌号>1</桌号>"}});
        // These two need no items: they are there to be listed by folder.
        fake.setDatabase("Kfxx\\Other.rvl");
        fake.setDatabase("Ftcz\\Ftcz.rvl");
        menu.show();
        view = new RVLView(store, &menu);
        view->show();
    }
    void TearDown() override
    {
        // The pointer is null if the window has already deleted itself, and deleting null does
        // nothing. The globals are reset afterwards, so the window does not outlive what they
        // point to.
        delete view.data();
        SetProtocol(nullptr);
        SetParaTexts(nullptr);
        SetCurrentLogin(nullptr);
    }

    void ChooseFolder(const QString& folder)
    {
        view->DBpath()->setEditText(folder);
        Enter(view->DBpath());
    }
    void ChooseDatabase(const QString& name)
    {
        view->FmtFile()->setEditText(name);
        Enter(view->FmtFile());
    }
    // The click handler takes no argument, so the node must be made current first. A missing key
    // fails the test but ends just this helper; the caller runs on.
    void Click(const QString& key)
    {
        tavo::TreeNode* node = view->RVLTrVw()->node(key);
        ASSERT_NE(node, nullptr) << key.toStdString();
        view->RVLTrVw()->setCurrentItem(node);
        view->RVLTrVw_Click();
    }

    MemoryLoginState login;
    ParameterTextMap paras;
    // Must stay above the tree store, which is built on a reference to it.
    FakeRvlStore fake;
    FakeTreeStore store{fake};
    tavo::ui::RecordingMessageSink sink;
    QWidget menu;
    QPointer<RVLView> view;
};

QStringList Entries(const QComboBox* combo)
{
    QStringList texts;
    for (int i = 0; i < combo->count(); ++i)
        texts << combo->itemText(i);
    return texts;
}

}  // namespace

TEST_F(RVLViewTest, OpensWithTheEightFoldersAndTheWorkingFolderAndHidesItsOwner)
{
    EXPECT_EQ(view->windowTitle(), "数据库浏览");
    const QStringList folders = Entries(view->DBpath());
    ASSERT_EQ(folders.size(), 9);
    EXPECT_EQ(folders[8], ".");
    EXPECT_EQ(folders[0], "管理员");
    EXPECT_EQ(folders[1], "Ftcz\\");
    EXPECT_EQ(folders[2], "Kfxx");
    // The fixture sets no text for this name or the two after it, so the expected value is asked
    // of the same map.
    EXPECT_EQ(folders[3], paras.Text("XtsjLj"));
    EXPECT_EQ(folders[4], paras.Text("SysLog"));
    EXPECT_EQ(folders[5], paras.Text("DygsLj"));
    EXPECT_EQ(view->DBpath()->currentText(), "管理员");
    EXPECT_EQ(view->FmtFile()->count(), 0);
    // Opening the window fills in a folder but asks the store for no database list; that waits
    // until a folder is chosen.
    EXPECT_EQ(fake.requestCount("数据库清单"), 0);
    EXPECT_TRUE(menu.isHidden());
}

TEST_F(RVLViewTest, ChoosingAFolderListsItsDatabases)
{
    ChooseFolder("Kfxx");
    EXPECT_EQ(Entries(view->FmtFile()), QStringList({"Kfxx.rvl", "Other.rvl"}));
    // The second way to choose: an entry picked from the list, followed by the click handler,
    // instead of typed text and Enter.
    view->DBpath()->setCurrentIndex(1);
    view->DBpath_Click();
    EXPECT_EQ(Entries(view->FmtFile()), QStringList({"Ftcz.rvl"}));
    // A path the store refuses lists nothing and says nothing.
    ChooseFolder("a\\..\\..");
    EXPECT_EQ(view->FmtFile()->count(), 0);
    EXPECT_TRUE(sink.calls.isEmpty());
}

TEST_F(RVLViewTest, ADatabaseShowsItemsAndRecordsAndAClickShowsAField)
{
    // The folder is typed without Enter. The database path is still built from it, as the path
    // checked below shows.
    view->DBpath()->setEditText("Kfxx");
    ChooseDatabase("  ");
    EXPECT_EQ(view->RVLTrVw()->topLevelItemCount(), 0);
    ChooseDatabase(" Kfxx.rvl ");
    EXPECT_EQ(view->DatabasePath(), "Kfxx\\Kfxx.rvl");
    ASSERT_EQ(view->RVLTrVw()->topLevelItemCount(), 3);  // 库说明, 客房, 餐厅
    // Node keys join item, record and field with a blank, as in 客房 101 房型.
    tavo::TreeNode* record = view->RVLTrVw()->node("客房 101");
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(record->childCount(), 0);  // no fields yet
    EXPECT_TRUE(view->FmtFile()->isEnabled());

    Click("客房 101");  // loads the fields, shows nothing
    EXPECT_EQ(record->childCount(), 2);
    EXPECT_EQ(view->FldName()->text(), "");
    Click("客房 101 房型");
    EXPECT_EQ(view->FldName()->text(), "房型");
    EXPECT_EQ(view->FldValue()->text(), "大床");
    EXPECT_EQ(view->RVLTrVw()->toolTip(), "房型 = 大床");
    // The stored 1234 must not show: both the field box and the tool tip give a single star.
    Click("客房 101 密码");
    EXPECT_EQ(view->FldName()->text(), "密码");
    EXPECT_EQ(view->FldValue()->text(), "*");
    EXPECT_EQ(view->RVLTrVw()->toolTip(), "密码 = *");
    Click("客房 102");  // a plain record: the first click reads it, the next shows it
    EXPECT_EQ(view->FldName()->text(), "密码");
    Click("客房 102");
    EXPECT_EQ(view->FldName()->text(), "102");
    EXPECT_EQ(view->FldValue()->text().trimmed(), "空房");
    Click("客房");  // an item node shows nothing
    EXPECT_EQ(view->FldName()->text(), "102");
    // Browsing must leave the database as it is, so no write and no delete may have been sent.
    EXPECT_EQ(fake.requestCount("写记录") + fake.requestCount("删除记录"), 0);
}

// Blanks around the folder are dropped and one backslash is put before the file name unless the
// folder ends in one. An empty folder, a dot, a dot with a backslash and a lone backslash all give
// the bare file name.
TEST(BrowsedDatabasePath, NeverStartsWithABackslashNorDoublesOne)
{
    const struct {
        const char* folder;
        const char* expected;
    } cases[] = {
        {"Kfxx", "Kfxx\\USER.RVL"},      {"Kfxx\\", "Kfxx\\USER.RVL"}, {" Tavo\\ ", "Tavo\\USER.RVL"},
        {"a\\b", "a\\b\\USER.RVL"},     {".", "USER.RVL"},            {"", "USER.RVL"},
        {".\\", "USER.RVL"},            {"\\", "USER.RVL"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(BrowsedDatabasePath(QString::fromUtf8(c.folder), "USER.RVL"), QString::fromUtf8(c.expected))
            << c.folder;
}

TEST_F(RVLViewTest, CloseAndDeactivationAreRefusedWhileLoading)
{
    view->DBpath()->setEditText("Kfxx");
    // Counts the attempts made during the load. Without the check that it is above zero, the test
    // would pass even if no close had been tried.
    int tries = 0;
    // Each request of the load lets events run, as the connection's wait does.
    fake.interceptor = [&](const FakeRvlStore::Request&) -> std::optional<QString> {
        if (view && view->Loading()) {
            ++tries;
            view->close();
            Deactivate(view);
        }
        // No answer of its own: the store serves the request as usual and the load goes on.
        return std::nullopt;
    };
    ChooseDatabase("Kfxx.rvl");
    // Removed so that the requests and the deactivation further down run without it.
    fake.interceptor = nullptr;
    ASSERT_GT(tries, 0);
    ASSERT_TRUE(view);
    EXPECT_TRUE(view->isVisible());
    EXPECT_TRUE(menu.isHidden());
    EXPECT_EQ(view->RVLTrVw()->topLevelItemCount(), 3);  // the load ran to its end
    EXPECT_NE(view->RVLTrVw()->node("餐厅 A1"), nullptr);

    // Idle, a deactivation closes it and brings the owner back.
    Deactivate(view);
    // A deleteLater takes effect when its event is delivered, and the test runs no event loop of
    // its own, so the deferred deletion is sent by hand.
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(view);
    EXPECT_TRUE(menu.isVisible());
}
