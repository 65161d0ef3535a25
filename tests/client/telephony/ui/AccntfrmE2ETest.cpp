// The call-accounting window against the in-process server: the settings file
// beside the client configuration naming the extension database, adding,
// modifying and deleting extensions as stored records, and a close refused
// while the window loads over a slow connection.
#include "tests/client/core/ClientTestSupport.h"

#include "client/core/ClockService.h"
#include "client/core/ParameterSet.h"
#include "client/telephony/rules/AccntConfig.h"
#include "client/telephony/ui/Accntfrm.h"
#include "client/telephony/ui/ListSelection.h"
#include "client/widgets/FlexGrid.h"
#include "shared/text/TaggedText.h"
#include "tests/client/telephony/ui/TelephonyTestSupport.h"
#include "tests/support/ForwardingProtocolApi.h"
#include "tests/support/GridTestSupport.h"
#include "tests/support/RecordingMessageSink.h"

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QTimer>
#include <memory>

using namespace hostra;
using namespace hostra::test;
using tavo::ui::RecordingMessageSink;

namespace {

// Runs the window over a real client connection to a server started inside the test process, and
// reads stored extensions back through that connection. The fixture logs in, writes the settings
// file and creates the extension database first, because the window reads all three while it is
// being constructed. A test then fills the edit boxes, calls the click handlers directly and
// compares the grid, the recorded messages and the stored record. The last test puts a delaying
// layer between window and connection, so that events can arrive in the middle of loading.
const QString kExtDb = QStringLiteral("Bill\\ext.rvl");
const QString kItem = QStringLiteral("分机信息");

// The client's procedures over a connection whose reads answer late.
class SlowReads final : public ForwardingProtocolApi {
public:
    using ForwardingProtocolApi::ForwardingProtocolApi;
    // Queued again by each read, so it runs once per read, while that read is still pausing.
    std::function<void()> whileWaiting;
    int reads = 0;

    QString ReadRecord(const QString& d, const QString& i, const QString& k) override
    {
        ++reads;
        if (whileWaiting)
            QTimer::singleShot(10, whileWaiting);
        // The callback is due after 10 ms and the pause lasts 80 ms, so it fires before the read
        // returns. The closing test depends on events being handled during this pause.
        Pause(80);
        return ForwardingProtocolApi::ReadRecord(d, i, k);
    }
};

class AccntfrmE2ETest : public ::testing::Test {
protected:
    void SetUp() override
    {
        SetParaTexts(&paras);
        ASSERT_TRUE(server.start());
        ASSERT_EQ(client.exchange.ConnectServer(QStringLiteral("127.0.0.1"), server.port()), 0);
        ASSERT_EQ(Login(client.exchange, kUser, kPassword), 0);
        SetProtocol(&client.api);
        // STAMINLENG=4 makes a three-character number too short here, although the default
        // settings accept one.
        folders.writeAccntCfg({"STATIONFILE=ext.rvl", "STAMINLENG=4"});
        // Database and item have to exist before a test writes an extension, and creating them
        // needs the login above.
        client.api.CreateDatabase(kExtDb);
        client.api.CreateItem(kExtDb, kItem, QString());
    }
    void TearDown() override
    {
        // The window refers to the client's procedures, so it goes before the global protocol and
        // parameter texts are withdrawn.
        window.reset();
        SetProtocol(nullptr);
        SetParaTexts(nullptr);
    }
    // Each test calls this itself, after storing the records the window is to find, because the
    // register is loaded by the constructor.
    void open() { window = std::make_unique<Accntfrm>(client.api, Clock(), config); }
    QString stored(const QString& key) { return client.api.ReadRecord(kExtDb, kItem, key); }

    TelephonyFolders folders;
    ParameterTextMap paras;
    TestServer server;
    TestClient client;
    AccntConfig config;
    RecordingMessageSink sink;
    // Declared last and therefore destroyed first, ahead of the connection, settings and message
    // sink it works with.
    std::unique_ptr<Accntfrm> window;
};

}  // namespace

TEST_F(AccntfrmE2ETest, TheSettingsBesideTheConfigurationNameTheRegister)
{
    ASSERT_EQ(client.api.WriteRecord(kExtDb, kItem, "8001", "<所有者>前台</所有者>\r\n<使用者>张三</使用者>"), 0);
    open();
    EXPECT_EQ(window->ExtensionDb(), "Bill\\EXT.RVL");  // found whatever the file's letter case
    EXPECT_EQ(Column(*window->UserList(), 0), QStringList({"8001"}));
    EXPECT_EQ(Column(*window->UserList(), 1), QStringList({"前台"}));

    window->Fjhm()->setText("801");
    // The owner is filled in so that the length of 801, three characters against a minimum of
    // four, is the one thing left to refuse.
    window->Syz()->setEditText("前台");
    window->UsrAdd_Click();
    ASSERT_EQ(sink.calls.size(), 1);
    EXPECT_EQ(sink.calls[0].text, "分机号码太短!");
    // Reading a record that does not exist answers with an ERROR block, so this shows that the
    // refused extension was not written.
    EXPECT_TRUE(stored("801").contains("<ERROR>"));
}

TEST_F(AccntfrmE2ETest, ExtensionsAreAddedModifiedAndDeletedAsRecords)
{
    open();
    // Row 0 holds the captions, so an empty register has one row.
    ASSERT_EQ(window->UserList()->Rows(), 1);
    window->Fjhm()->setText("8002");
    window->Syz()->setEditText("客房部");
    window->Syr()->setEditText("李四");
    window->Hcqx()->setEditText("国内");
    window->Yjcz()->setText("200");
    window->UsrAdd_Click();
    EXPECT_TRUE(sink.calls.isEmpty());
    QString record = stored("8002");
    // The lists were not clicked, so a new extension gets the default strings: charged for
    // everything, exempt from nothing.
    EXPECT_EQ(tavo::GetTagValue(record, "收费参数"), "11111111");
    EXPECT_EQ(tavo::GetTagValue(record, "减免参数"), "00000000");
    EXPECT_EQ(tavo::GetTagValue(record, "押金初值"), "200.00");
    // The number is the record's key and is not repeated as an element inside it.
    EXPECT_FALSE(record.contains("<分机号>"));

    // Another desk adds an element the register does not show.
    ASSERT_EQ(client.api.WriteRecord(kExtDb, kItem, "8002", record + "\r\n<备注>大堂</备注>"), 0);
    window->Fjhm()->setText("8002");
    // Boxes left empty mean "keep what is stored" when an extension is modified; only the user is
    // replaced here.
    window->Syz()->setEditText("");
    window->Syr()->setEditText("王五");
    window->Hcqx()->setEditText("");
    window->Yjcz()->clear();
    window->UsrAdd_Click();  // the question is answered Yes
    record = stored("8002");
    EXPECT_EQ(tavo::GetTagValue(record, "使用者"), "王五");
    EXPECT_EQ(tavo::GetTagValue(record, "所有者"), "客房部");
    EXPECT_EQ(tavo::GetTagValue(record, "呼出权限"), "国内");
    EXPECT_EQ(tavo::GetTagValue(record, "收费参数"), "11111111");
    EXPECT_EQ(tavo::GetTagValue(record, "押金初值"), "200.00");
    // The element was added after the window had loaded, so it survives only if the change is
    // merged into the record as now stored, not rebuilt from the grid row.
    EXPECT_EQ(tavo::GetTagValue(record, "备注"), "大堂");

    // Drops the recorded confirmation question, so that the count below covers the deletion alone.
    sink.calls.clear();
    window->UserList()->SetRow(1);
    window->UsrDel_Click();
    EXPECT_TRUE(stored("8002").contains("<ERROR>"));
    ASSERT_EQ(window->UserList()->Rows(), 2);  // the only row stays, emptied
    // Fifteen empty texts, one for each column of the register.
    EXPECT_EQ(window->UserList()->Matrix().RowTexts(1), QStringList(15));
    // Deleting copies the extension's values into the edit boxes, which is why the later click can
    // store it again without anything being typed.
    EXPECT_EQ(window->Fjhm()->text(), "8002");
    EXPECT_EQ(window->Syz()->currentText(), "客房部");
    EXPECT_EQ(window->Syr()->currentText(), "王五");
    EXPECT_EQ(window->Yjcz()->text(), "200.00");
    ASSERT_EQ(sink.calls.size(), 1);
    EXPECT_EQ(sink.calls[0].text, "8002的数据已经删除！");

    // Added back, it goes into the emptied row.
    window->UsrAdd_Click();
    EXPECT_EQ(Column(*window->UserList(), 0), QStringList({"8002"}));
    EXPECT_EQ(tavo::GetTagValue(stored("8002"), "使用者"), "王五");
}

TEST_F(AccntfrmE2ETest, ClosingWhileItLoadsIsRefused)
{
    ASSERT_EQ(client.api.WriteRecord(kExtDb, kItem, "8001", "<所有者>前台</所有者>"), 0);
    SlowReads slow(client.api);
    QList<bool> closes;
    // The window loads in its constructor: each slow read tries to close the
    // window it has shown meanwhile.
    slow.whileWaiting = [&] {
        // The member window is still null while the constructor runs, so the half-loaded window
        // has to be found among the application's top-level widgets.
        for (QWidget* top : QApplication::topLevelWidgets()) {
            auto* found = qobject_cast<Accntfrm*>(top);
            // Hidden windows are passed over, so three recorded closes also prove that the window
            // was already on screen at every read.
            if (found && found->isVisible())
                closes << found->close();
        }
    };
    window = std::make_unique<Accntfrm>(slow, Clock(), config);
    // One read for the single extension and two in the fee database.
    EXPECT_EQ(slow.reads, 3);
    ASSERT_EQ(closes.size(), 3);
    EXPECT_EQ(closes, QList<bool>({false, false, false}));
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(Column(*window->UserList(), 0), QStringList({"8001"}));
    EXPECT_EQ(window->MousePointer(), 0);
    // The same call that was refused three times succeeds once loading is over, so the refusal
    // does not outlast the load.
    EXPECT_TRUE(window->close());
}
