// The staff queries against the in-process server, their windows scripted:
// the server's query engine selects the women of every department and the
// expired trainings of a sub-table, and an employee deleted through the
// list is found among the departed staff.
#include "tests/client/core/ClientTestSupport.h"

#include "client/common/ui/CmnGrd.h"
#include "client/common/ui/CmnQuery.h"
#include "client/common/ui/CmnSubQuery.h"
#include "client/common/ui/WaitFrm.h"
#include "client/core/AppPaths.h"
#include "client/core/LoginSession.h"
#include "client/core/LoginState.h"
#include "client/core/ParameterSet.h"
#include "client/personnel/rules/StaffDatabases.h"
#include "client/personnel/ui/FrmYgxx.h"
#include "client/personnel/ui/StaffQueries.h"
#include "client/widgets/FlexGrid.h"
#include "tests/support/RecordingMessageSink.h"
#include "tests/support/RecordingPopupNotifier.h"

#include <QApplication>
#include <QComboBox>
#include <QTemporaryDir>
#include <QTimer>

using namespace hostra;
using namespace hostra::test;

namespace {

const QString kSummary = QStringLiteral("Ygxx\\YgJmxx.RVL");
const QString kDetail = QStringLiteral("Ygxx\\Ygxx.RVL");

// Builds a record of tagged fields. The text in more is appended as it stands, so it has to bring
// its own leading line break.
QString Record(const QString& number, const QString& name, const QString& department, const QString& sex,
               const QString& more = {})
{
    return QStringLiteral("<编号>%1</编号>\r\n<姓名>%2</姓名>\r\n<所在部门>%3</所在部门>\r\n<性别>%4</性别>")
               .arg(number, name, department, sex) +
           more;
}

// A text the combo lacks gives index -1, which clears the selection instead of failing here; the
// mistake then shows in the query's result.
void Pick(QComboBox* combo, const QString& text)
{
    combo->setCurrentIndex(combo->findText(text));
}

// A template because CmnQuery and CmnSubQuery offer the same accessors. It adds one condition and
// leaves the search to the caller's script.
template <typename W>
void Condition(W& window, const QString& field, const QString& op, const QString& target)
{
    Pick(window.Fld(), field);
    Pick(window.Cnd(), op);
    window.Vl()->setEditText(target);
    window.Add_cmd_Click();
}

// Fixture with a real server and client on the local machine. The protocol, login and parameter
// texts are set globally as pointers to its members, so TearDown has to take them back before
// those members are destroyed.
class StaffQueriesE2E : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A failed assertion ends SetUp and skips the test body, but TearDown still runs, so it
        // must cope with a half-built fixture.
        ASSERT_TRUE(root.isValid());
        AppPaths::setRootForTests(root.path());
        ASSERT_TRUE(server.start());
        ASSERT_EQ(client.exchange.ConnectServer(QStringLiteral("127.0.0.1"), server.port()), 0);
        ASSERT_EQ(Login(client.exchange, kUser, kPassword), 0);
        SetParaTexts(&paras);
        SetProtocol(&client.api);
        SetCurrentLogin(&login);
        login.setUserName(QStringLiteral("管理员"));
        session.loginName = kUser;
        session.rights = QStringLiteral("人事管理\r\n员工信息\r\n");
        // Both databases get the same two departments, since employee() writes each record to
        // both.
        for (const QString& db : {kSummary, kDetail}) {
            ASSERT_EQ(client.api.CreateDatabase(db), 0);
            for (const QString& item : {"前台", "客房部"})
                ASSERT_EQ(client.api.CreateItem(db, item, QString()), 0);
        }
        // Rows 01 and 03 are expired and 02 is valid, so a correct sub-query yields 甲校 and 丙校 and
        // leaves out the row between them.
        const QString training = QStringLiteral(
            "\r\n<培训简历><01><培训单位>甲校</培训单位><培训状态>过期</培训状态></01>"
            "<02><培训单位>乙校</培训单位><培训状态>有效</培训状态></02>"
            "<03><培训单位>丙校</培训单位><培训状态>过期</培训状态></03></培训简历>");
        employee("前台", Record("0004", "李红", "前台", "女", training));
        employee("前台", Record("0005", "张强", "前台", "男"));
        employee("客房部", Record("0002", "王芳", "客房部", "女",
                                  "\r\n<培训简历><01><培训单位>丁校</培训单位><培训状态>有效</培训状态></01></培训简历>"));
    }
    // Windows go first, while the protocol and login they may use are still set; the global
    // pointers are cleared after them.
    void TearDown() override
    {
        if (CmnGrd::Loaded())
            CmnGrd::Unload();
        if (CmnQuery::Loaded())
            CmnQuery::Unload();
        if (CmnSubQuery::Loaded())
            CmnSubQuery::Unload();
        window.reset();
        delete &WaitFrm::Instance();
        SetCurrentLogin(nullptr);
        SetProtocol(nullptr);
        SetParaTexts(nullptr);
        AppPaths::setRootForTests(QString());
    }

    // The key is read from the record's own 编号, so the two cannot differ. The same text goes into
    // the summary and the detail database.
    void employee(const QString& department, const QString& record)
    {
        const QString number = tavo::GetTagValue(record, QStringLiteral("编号"));
        for (const QString& db : {kSummary, kDetail})
            ASSERT_EQ(client.api.WriteRecord(db, department, number, record), 0);
    }
    // Runs a query that blocks in modal windows. The timer keeps firing inside their event loops
    // and hands the active window to its script, so a script has to end by searching or closing,
    // or the query never returns. Clearing rows first means that no result list leaves them empty.
    void run(const std::function<void()>& query, const std::function<void(CmnQuery&)>& ask,
             const std::function<void(CmnSubQuery&)>& askSub = {})
    {
        rows.clear();
        QTimer poll;
        QObject::connect(&poll, &QTimer::timeout, [&] {
            QWidget* modal = QApplication::activeModalWidget();
            if (auto* q = qobject_cast<CmnQuery*>(modal)) {
                ask(*q);
            } else if (auto* s = qobject_cast<CmnSubQuery*>(modal)) {
                // Without a script the sub-query window is closed, which leaves the query with its
                // main conditions alone.
                if (askSub)
                    askSub(*s);
                else
                    s->close();
            } else if (auto* g = qobject_cast<CmnGrd*>(modal)) {
                // The grid is copied before closing, heading row included, because the tests look
                // at it after the query has returned.
                for (int r = 0; r < g->Grd()->Rows(); ++r)
                    rows.append(g->Grd()->Matrix().RowTexts(r));
                g->close();
            }
        });
        poll.start(5);
        query();
    }
    // Skips row 0, the headings. A row too short for the column gives an empty text instead of
    // failing.
    QStringList column(int c) const
    {
        QStringList cells;
        for (int r = 1; r < rows.size(); ++r)
            cells << rows.at(r).value(c);
        return cells;
    }

    // Members are destroyed in reverse order: the window before the session, login and client it
    // was built on, the client before the server, and the directory last.
    QTemporaryDir root;
    TestServer server;
    TestClient client;
    ParameterTextMap paras;
    MemoryLoginState login;
    LoginSession session;
    tavo::ui::RecordingMessageSink sink;
    RecordingPopupNotifier notifier;
    std::unique_ptr<FrmYgxx> window;
    QList<QStringList> rows;
};

}  // namespace

TEST_F(StaffQueriesE2E, TheServerSelectsTheWomenAndTheirExpiredTrainings)
{
    const auto women = [](CmnQuery& q) {
        Condition(q, "性别", "等于", "女");
        q.Search_cmd_Click();
    };
    run([] { YgxxQuery(); }, women);
    ASSERT_FALSE(rows.isEmpty());
    // Sorted so that the check does not depend on the order in which the departments are searched.
    QStringList keys = column(0);
    keys.sort();
    EXPECT_EQ(keys, QStringList({"0002", "0004"}));
    EXPECT_EQ(column(3), QStringList({"女", "女"}));

    run([] { YgxxQuery(); }, women, [](CmnSubQuery& s) {
        Pick(s.FlmcQd(), "培训简历");
        s.FlmcQd_Click();
        Condition(s, "培训状态", "等于", "过期");
        s.Search_cmd_Click();
    });
    // The heading plus two rows: 李红 appears once per expired training. 王芳 meets the first
    // condition, but her one training is valid, so she drops out.
    ASSERT_EQ(rows.size(), 3);
    EXPECT_EQ(column(0), QStringList({"0004", "0004"}));
    EXPECT_EQ(column(61), QStringList({"甲校", "丙校"}));
    EXPECT_EQ(column(64), QStringList({"过期", "过期"}));
}

TEST_F(StaffQueriesE2E, AnEmployeeDeletedThroughTheListIsADepartedOne)
{
    const auto number = [](CmnQuery& q) {
        Condition(q, "编号", "等于", "0004");
        q.Search_cmd_Click();
    };
    // The history keeps earlier messages, so its length is noted and only what comes after it is
    // examined.
    const qsizetype before = WaitFrm::Instance().History().size();
    // Run before the deletion to show that 0004 is not yet among the departed; otherwise the later
    // hit would prove nothing.
    run([] { YglsxxQuery(); }, number);
    EXPECT_TRUE(rows.isEmpty());
    EXPECT_TRUE(WaitFrm::Instance().History().mid(before).contains("重新查询:没有找到满足条件的信息！"));

    window = std::make_unique<FrmYgxx>(client.api, login, session);
    ASSERT_TRUE(window->MoveStaffToHistory("前台", "0004"));
    run([] { YglsxxQuery(); }, number);
    ASSERT_EQ(rows.size(), 2);
    EXPECT_EQ(rows.at(1).first(), "0004");
    // The departed list ends with these two columns, 58 and 59. The date depends on the day of the
    // run, so it is only checked for being filled; the operator is the user name SetUp gave the
    // login.
    EXPECT_EQ(rows.at(0).mid(58), QStringList({"处理日期", "操作人"}));
    EXPECT_FALSE(rows.at(1).at(58).isEmpty());
    EXPECT_EQ(rows.at(1).at(59), "管理员");
}
