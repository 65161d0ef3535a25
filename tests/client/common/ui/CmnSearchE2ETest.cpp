// CmnSearch against the real server, through the client core's procedures.
#include "tests/client/core/ClientTestSupport.h"

#include "tests/support/GridTestSupport.h"

#include "client/common/ui/CmnGrd.h"
#include "client/common/ui/CmnQuery.h"
#include "client/common/ui/GridSearchIo.h"
#include "client/common/rules/QueryCondition.h"
#include "tests/support/FaultPlan.h"
#include "tests/support/RecordingMessageSink.h"

using namespace hostra;
using namespace hostra::test;

namespace {

const QString kItem = QStringLiteral("员工");

// Gives each test its own running server and a logged-in client, and points the global protocol at
// that client's api.
class CmnSearchE2E : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The port is known only once the server runs, and the login needs the connection. A
        // failed ASSERT here makes googletest skip the test body, but TearDown still runs.
        ASSERT_TRUE(server.start());
        ASSERT_EQ(client.exchange.ConnectServer(QStringLiteral("127.0.0.1"), server.port()), 0);
        ASSERT_EQ(Login(client.exchange, kUser, kPassword), 0);
        SetProtocol(&api);
    }
    void TearDown() override
    {
        // Both windows are process-wide instances, so they are unloaded to keep one test's rows
        // out of the next. The protocol pointer is cleared because the client it leads to ends
        // with the fixture.
        CmnGrd::Unload();
        CmnQuery::Unload();
        SetProtocol(nullptr);
    }

    TestServer server;
    TestClient client;
    // Must stay below client, since the reference binds to a member of it.
    ProtocolApi& api{client.api};
};

}  // namespace

TEST_F(CmnSearchE2E, FieldAndKeywordSearchesAppendExactlyTheMatchingRecords)
{
    // The records are written as E03, E02, E01 and the search lists E01 before E02: the one
    // written last comes first.
    ASSERT_EQ(client.api.WriteRecord(kDb, kItem, "E03", "<姓名>王五</姓名>\r\n<部门>客房部</部门>"), 0);
    ASSERT_EQ(client.api.WriteRecord(kDb, kItem, "E02", "<姓名>李四</姓名>\r\n<部门>市场部</部门>"), 0);
    ASSERT_EQ(client.api.WriteRecord(kDb, kItem, "E01",
                                     "<姓名>张三</姓名>\r\n<部门>市场部</部门>\r\n<地址>北京市\r\n朝阳区</地址>"),
              0);

    CmnGrd& grd = CmnGrd::Instance();
    // The captions choose what a found record shows: 编号 takes its key and the others the field of
    // that name. 部门 can be searched without having a column, and E02, which has no 地址, leaves that
    // cell empty.
    FillGrid(*grd.Grd(), {{"编号", "姓名", "地址"}});
    int n = 0;
    const QString rows = AddSQL(QString(), n, "并且", "部门", "等于", "市场部");
    int aborted = 0;
    CmnQuery::Instance().CmnSearch(kDb, kItem, "<记录查询条件>" + rows + "</记录查询条件>", 0, aborted);
    EXPECT_EQ(aborted, 0);
    EXPECT_EQ(Column(*grd.Grd(), 0), QStringList({"E01", "E02"}));
    EXPECT_EQ(Column(*grd.Grd(), 1), QStringList({"张三", "李四"}));
    // The line break inside the stored 地址 appears as one space in the cell.
    EXPECT_EQ(Column(*grd.Grd(), 2), QStringList({"北京市 朝阳区", ""}));

    // A search appends to the rows already there, so the grid is first cut back to its caption
    // row.
    grd.Grd()->SetRows(1);
    CmnQuery::Instance().CmnSearch(kDb, kItem, WriteConditionSets("王", "", ""), 0, aborted);
    EXPECT_EQ(aborted, 0);
    EXPECT_EQ(Column(*grd.Grd(), 0), QStringList({"E03"}));
    EXPECT_EQ(Column(*grd.Grd(), 1), QStringList({"王五"}));

    aborted = 0;
    // An unknown database adds no row: the two rows are the caption and the E03 left by the
    // previous search, and aborted stays 0.
    CmnQuery::Instance().CmnSearch("NOSUCH.RVL", kItem, WriteConditionSets("王", "", ""), 0, aborted);
    EXPECT_EQ(grd.Grd()->Rows(), 2);
    EXPECT_EQ(aborted, 0);
}

// Every request of a search refused, or its reply lost after the server
// answered: the search either lists what the undisturbed one lists, or says
// its reading failed (never "nothing found" for what it could not read).
// Records keyed ERROR and SUCCESS are records like any other.
TEST_F(CmnSearchE2E, ASearchWhoseReadGetsNoAnswerSaysSoAndListsNoLessUntold)
{
    ASSERT_EQ(client.api.WriteRecord(kDb, kItem, "ERROR", "<姓名>张三</姓名>\r\n<部门>市场部</部门>"), 0);
    ASSERT_EQ(client.api.WriteRecord(kDb, kItem, "SUCCESS", "<姓名>李四</姓名>\r\n<部门>市场部</部门>"), 0);
    ASSERT_EQ(client.api.WriteRecord(kDb, kItem, "E03", "<姓名>王五</姓名>\r\n<部门>客房部</部门>"), 0);
    int n = 0;
    const QString field = "<记录查询条件>" + AddSQL(QString(), n, "并且", "部门", "等于", "市场部") + "</记录查询条件>";
    // Both forms of condition pick the same two records, so one expected list serves both passes
    // of the loop below.
    const QString keyword = WriteConditionSets("市场部", "", "");

    // The faulty channel wraps the connection that is already logged in, so the faults hit only
    // the requests sent by the searches and not the setup.
    faults::FaultChannel channel(client.exchange);
    ServApi disturbed(channel, FastTiming());
    SetProtocol(&disturbed);
    tavo::ui::RecordingMessageSink sink;
    // Refills the grid and resets aborted on every call, so that neither rows nor a flag from an
    // earlier run can pass for the result of this one.
    const auto search = [&](const QString& conditions, int& aborted) {
        CmnGrd& grd = CmnGrd::Instance();
        FillGrid(*grd.Grd(), {{"编号", "姓名"}});
        aborted = 0;
        CmnQuery::Instance().CmnSearch(kDb, kItem, conditions, 0, aborted);
        return Column(*grd.Grd(), 0);
    };
    for (const QString& conditions : {field, keyword}) {
        channel.resetCount();
        int aborted = 0;
        const QStringList listed = search(conditions, aborted);
        // The undisturbed run supplies both the list to compare with and the number of requests,
        // which sets how far the loop over the faults has to go.
        const int requests = channel.count();
        ASSERT_EQ(aborted, 0);
        ASSERT_EQ(listed, QStringList({"SUCCESS", "ERROR"}));
        ASSERT_TRUE(sink.calls.isEmpty());
        for (int i = 1; i <= requests; ++i) {
            for (const faults::Fault fault : {faults::Fault::Refused, faults::Fault::Lost}) {
                SCOPED_TRACE(QStringLiteral("%1 request %2 %3")
                                 .arg(conditions == field ? "field" : "keyword")
                                 .arg(i)
                                 .arg(faults::FaultName(fault))
                                 .toStdString());
                sink.calls.clear();
                // The fault is armed by request number, so counting has to start again before each
                // search.
                channel.resetCount();
                channel.arm(i, fault);
                const QStringList rows = search(conditions, aborted);
                channel.disarm();
                // Without a message the search must have recovered fully, so its list has to equal
                // the undisturbed one. With a message there must be exactly that one text and the
                // matching flag; the rows are then left unchecked.
                if (sink.calls.isEmpty()) {
                    EXPECT_EQ(aborted, 0);
                    EXPECT_EQ(rows, listed);
                } else {
                    EXPECT_EQ(sink.messageTexts(), QStringList{kSearchUnreadText});
                    EXPECT_EQ(aborted, kSearchUnread);
                }
            }
        }
    }
    // The disturbed api and its channel are locals, so the fixture's own api is put back before
    // they go out of scope.
    SetProtocol(&api);
}
