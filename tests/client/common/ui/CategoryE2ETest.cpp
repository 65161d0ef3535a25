// Category lists and the category editor against the real server, through
// the client core's procedures.
#include "tests/client/core/ClientTestSupport.h"

#include "tests/support/GridTestSupport.h"

#include "client/common/rules/CategoryRules.h"
#include "client/common/ui/FlmcFrm.h"
#include "client/common/ui/LoadParaList.h"
#include "shared/text/TaggedText.h"
#include "shared/text/TextUtil.h"
#include "tests/support/ForwardingProtocolApi.h"
#include "tests/support/RecordingMessageSink.h"

#include <QComboBox>
#include <memory>

using namespace hostra;
using namespace hostra::test;

namespace {

// SetUp registers this name as the Flmcxx parameter, so the database the tests write is the one
// the category window and CategoryDatabase() open.
const QString kCategoryDb = QStringLiteral("FLMC.RVL");

// Every read answered with the reply given, as a refused request or a lost
// reply is; the rest passed on. An empty reply passes the read on too.
class DisturbedReads final : public ForwardingProtocolApi {
public:
    using ForwardingProtocolApi::ForwardingProtocolApi;
    QString reply;
    QString ReadRecord(const QString& d, const QString& i, const QString& k) override
    {
        // The base class must be named in the call. A plain ReadRecord here would enter this
        // override again and recurse without end.
        return reply.isEmpty() ? ForwardingProtocolApi::ReadRecord(d, i, k) : Unanswered(reply);
    }
};

// Runs a real server and a logged-in client for each test, then hands the fixture's own protocol,
// parameter texts and login to the client code, which reaches them through the Set functions and
// not through arguments.
class CategoryE2E : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A failed ASSERT here leaves SetUp at once and the test body is not run, but TearDown
        // still is. It therefore has to work even when the Set calls below were not reached.
        ASSERT_TRUE(server.start());
        ASSERT_EQ(client.exchange.ConnectServer(QStringLiteral("127.0.0.1"), server.port()), 0);
        ASSERT_EQ(Login(client.exchange, kUser, kPassword), 0);
        paras.set(QStringLiteral("XtsjLj"), QString());
        paras.set(QStringLiteral("Flmcxx"), kCategoryDb);
        SetProtocol(&api);
        SetParaTexts(&paras);
        SetCurrentLogin(&login);
    }
    void TearDown() override
    {
        // The Set functions were given addresses of fixture members. They are cleared before those
        // members are destroyed, or the next user of the protocol, texts or login would follow a
        // dangling pointer.
        SetProtocol(nullptr);
        SetParaTexts(nullptr);
        SetCurrentLogin(nullptr);
    }

    // Declaration order matters. The reference api binds to client.api, so client must be built
    // first, and destruction in reverse order takes the client down while its server still exists.
    TestServer server;
    TestClient client;
    ProtocolApi& api{client.api};
    ParameterTextMap paras;
    MemoryLoginState login;
};

}  // namespace

TEST_F(CategoryE2E, LoadParaListFillsAnEmptyComboInEntryOrder)
{
    ASSERT_EQ(api.CreateDatabase(kCategoryDb), 0);
    ASSERT_EQ(api.CreateItem(kCategoryDb, QStringLiteral("客房类型"), QString()), 0);
    // Record 02 has no 内容 on purpose. It must still give an entry, an empty one, so that combo
    // positions keep matching the entries: 豪华间 stays at index 2 and does not move up to 1.
    ASSERT_EQ(api.WriteRecord(kCategoryDb, QString(), QStringLiteral("客房类型"),
                              QStringLiteral("<记录01>\r\n<编号>01</编号>\r\n<内容>标准间</内容>\r\n</记录01>\r\n"
                                             "<记录02>\r\n<编号>02</编号>\r\n</记录02>\r\n"
                                             "<记录03>\r\n<编号>03</编号>\r\n<内容>豪华间</内容>\r\n</记录03>")),
              0);
    QComboBox combo;
    load_ParaList(&combo, CategoryDatabase(), QStringLiteral("客房类型"));
    QStringList items;
    for (int i = 0; i < combo.count(); ++i)
        items << combo.itemText(i);
    EXPECT_EQ(items, QStringList({QStringLiteral("标准间"), QString(), QStringLiteral("豪华间")}));

    QComboBox missing;
    load_ParaList(&missing, CategoryDatabase(), QStringLiteral("无此分类"));
    EXPECT_EQ(missing.count(), 0);
}

// Runs one table of cases through both ways of learning the outcome: the flag ParaListEntries
// fills in, and the return value of load_ParaList. An empty list alone cannot tell an empty
// category from a failed read.
TEST_F(CategoryE2E, AListSaysWhetherItsReadWasAnswered)
{
    ASSERT_EQ(api.CreateDatabase(kCategoryDb), 0);
    ASSERT_EQ(api.CreateItem(kCategoryDb, QStringLiteral("客房类型"), QString()), 0);
    ASSERT_EQ(api.WriteRecord(kCategoryDb, QString(), QStringLiteral("客房类型"),
                              QStringLiteral("<记录01>\r\n<内容>标准间</内容>\r\n</记录01>\r\n"
                                             "<记录02>\r\n<内容>豪华间</内容>\r\n</记录02>")),
              0);
    ASSERT_EQ(api.CreateItem(kCategoryDb, QStringLiteral("空分类"), QString()), 0);
    const QString refused = QStringLiteral("<ERROR>无法连接服务器</ERROR>");
    const QString lost = QStringLiteral("<ERROR>命令响应超时</ERROR>");
    struct Case {
        const char* name;
        QString database, category, reply;
        QStringList entries;
        bool answered;
    };
    // Five of the seven cases yield no entries. The last one disturbs the read of a category that
    // really is empty, so there the answered flag is the sole difference from the second case.
    const QList<Case> cases = {
        {"listed", kCategoryDb, "客房类型", {}, {"标准间", "豪华间"}, true},
        // What the server says is not there is an empty list, as ever.
        {"empty category", kCategoryDb, "空分类", {}, {}, true},
        {"no such category", kCategoryDb, "无此分类", {}, {}, true},
        {"no such database", "NONE.RVL", "客房类型", {}, {}, true},
        // A read without an answer says nothing of the category.
        {"refused", kCategoryDb, "客房类型", refused, {}, false},
        {"reply lost", kCategoryDb, "客房类型", lost, {}, false},
        {"refused, category empty", kCategoryDb, "空分类", refused, {}, false},
    };
    for (const Case& c : cases) {
        DisturbedReads reads(api);
        reads.reply = c.reply;
        // Starts at the opposite of the expected value, so a call that never writes the flag fails
        // the case. For "listed", true is expected and the flag starts as false.
        bool answered = !c.answered;
        EXPECT_EQ(ParaListEntries(reads, c.database, c.category, &answered), c.entries) << c.name;
        EXPECT_EQ(answered, c.answered) << c.name;
        QComboBox combo;
        // This overload takes the protocol as an argument, so the disturbed reads are used in
        // place of the one registered in SetUp.
        EXPECT_EQ(load_ParaList(reads, &combo, c.database, c.category), c.answered) << c.name;
        EXPECT_EQ(combo.count(), c.entries.size()) << c.name;
    }
    // A list that holds items is not read again, so nothing failed.
    DisturbedReads reads(api);
    // With the reply lost, a second read would return false. The true below therefore shows that
    // the filled combo was left without asking the server.
    reads.reply = lost;
    QComboBox filled;
    filled.addItem(QStringLiteral("现金"));
    EXPECT_TRUE(load_ParaList(reads, &filled, kCategoryDb, QStringLiteral("客房类型")));
    EXPECT_EQ(filled.count(), 1);
}

TEST_F(CategoryE2E, EditorShowsExtraFieldsAndSavesEveryField)
{
    // Written straight into the server's directory, before the window exists, since its
    // constructor already fills the category list. The second record is numbered 07 to show that
    // the grid numbers rows by position: it appears as 02. The 库说明 block must not turn up as a
    // category.
    WriteGbkFile(server.path(kCategoryDb),
                 QStringLiteral("<库说明>\r\n分类\r\n</库说明>\r\n<房态>\r\n"
                                "<记录01>\r\n<编号>01</编号>\r\n<内容>空房</内容>\r\n<快捷键>KF</快捷键>\r\n"
                                "<颜色>绿</颜色>\r\n</记录01>\r\n"
                                "<记录02>\r\n<编号>07</编号>\r\n<内容>脏房</内容>\r\n<快捷键>ZF</快捷键>\r\n</记录02>\r\n"
                                "</房态>\r\n<客房类型>\r\n</客房类型>\r\n"));
    tavo::ui::RecordingMessageSink sink;
    auto window = std::make_unique<FlmcFrm>();
    QStringList names;
    for (int i = 0; i < window->FlmcQd()->count(); ++i)
        names << window->FlmcQd()->itemText(i);
    EXPECT_EQ(names, QStringList({QStringLiteral("房态"), QStringLiteral("客房类型")}));

    window->FlmcQd()->setCurrentIndex(0);
    window->FlmcQd_Click();
    FlexGrid& grid = *window->FlxxQd();
    // The third argument is the row to start from. Row 0 includes the caption, which the
    // two-argument call further down leaves out.
    EXPECT_EQ(Column(grid, 0, 0).mid(0, 1), QStringList{QStringLiteral("编号")});
    QStringList captions;
    for (int c = 0; c < grid.Cols(); ++c)
        captions << grid.TextMatrix(0, c);
    // 颜色 occurs in the first record but not in the second, and still gets a column.
    EXPECT_EQ(captions, QStringList({QStringLiteral("编号"), QStringLiteral("内容"), QStringLiteral("快捷键"),
                                     QStringLiteral("颜色")}));
    EXPECT_EQ(Column(grid, 0), QStringList({QStringLiteral("01"), QStringLiteral("02")}));

    // 房态 is protected in the editor; the save itself is checked through
    // the grid the editor would write (a changed cell of an editable one).
    grid.SetTextMatrix(1, 1, QStringLiteral("空净房"));
    // SetTextMatrix is used in place of a key press, so the tag is set by hand. The grid then
    // counts as changed, and protection is what remains to hold the save back.
    grid.SetTag(FlmcFrm::kModified);
    window->CmdSave_Click();
    EXPECT_TRUE(sink.calls.isEmpty());  // protected: nothing saved

    // The old window goes before the data is rewritten, so that the new one loads the second set
    // of records.
    window.reset();
    ASSERT_EQ(api.WriteRecord(kCategoryDb, QString(), QStringLiteral("客房类型"),
                              QStringLiteral("<记录01>\r\n<编号>01</编号>\r\n<内容>标准间</内容>\r\n<快捷键>BZJ</快捷键>\r\n"
                                             "<颜色>蓝</颜色>\r\n</记录01>\r\n"
                                             "<记录02>\r\n<编号>09</编号>\r\n<内容>豪华间</内容>\r\n</记录02>")),
              0);
    window = std::make_unique<FlmcFrm>();
    window->FlmcQd()->setCurrentIndex(window->FlmcQd()->findText(QStringLiteral("客房类型")));
    window->FlmcQd_Click();
    FlexGrid& rooms = *window->FlxxQd();
    ASSERT_EQ(rooms.Cols(), 4);
    // Row 2, column 2 is the 快捷键 cell of 豪华间. It is empty, because record 02 was written without
    // that field.
    rooms.SetRow(2);
    rooms.SetCol(2);
    window->FlxxQd_KeyPress('h');
    window->CmdSave_Click();
    ASSERT_EQ(sink.calls.size(), 1);
    EXPECT_EQ(sink.calls.at(0).text, QStringLiteral("分类名称修改成功"));
    EXPECT_EQ(sink.calls.at(0).title, QStringLiteral("操作正常"));
    EXPECT_TRUE(rooms.Tag().isEmpty());
    ASSERT_EQ(login.log().size(), 1);
    EXPECT_EQ(login.log().at(0).content, QStringLiteral("修改分类名称定义"));
    EXPECT_EQ(login.log().at(0).remark, QStringLiteral("客房类型"));

    const QString stored = client.api.ReadRecord(kCategoryDb, QString(), QStringLiteral("客房类型"));
    // The record is cut out first and its fields are looked up inside it, because the same field
    // tags occur in both records.
    const QString second = tavo::GetTagValue(stored, QStringLiteral("记录02"));
    // The save writes the number shown in the grid, so the 09 written above comes back as 02.
    EXPECT_EQ(tavo::GetTagValue(second, QStringLiteral("编号")), QStringLiteral("02"));
    EXPECT_EQ(tavo::GetTagValue(second, QStringLiteral("内容")), QStringLiteral("豪华间"));
    // The key typed was a small h; the shortcut is stored in capitals.
    EXPECT_EQ(tavo::GetTagValue(second, QStringLiteral("快捷键")), QStringLiteral("H"));
    // Record 02 had no 颜色. After the save the field exists and holds a single space, as an empty
    // cell is not stored as an empty tag.
    EXPECT_EQ(tavo::GetTagValue(second, QStringLiteral("颜色")), QStringLiteral(" "));
    const QString first = tavo::GetTagValue(stored, QStringLiteral("记录01"));
    EXPECT_EQ(tavo::GetTagValue(first, QStringLiteral("编号")), QStringLiteral("01"));
    EXPECT_EQ(tavo::GetTagValue(first, QStringLiteral("颜色")), QStringLiteral("蓝"));
}
