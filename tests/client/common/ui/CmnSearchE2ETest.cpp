// CmnSearch against the real server, through the client core's procedures.
#include "tests/client/core/ClientTestSupport.h"

#include "tests/support/GridTestSupport.h"

#include "client/common/ui/CmnGrd.h"
#include "client/common/ui/CmnQuery.h"
#include "client/common/rules/QueryCondition.h"

using namespace hostra;
using namespace hostra::test;

namespace {

const QString kItem = QStringLiteral("员工");

class CmnSearchE2E : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(server.start());
        ASSERT_EQ(client.exchange.ConnectServer(QStringLiteral("127.0.0.1"), server.port()), 0);
        ASSERT_EQ(Login(client.exchange, kUser, kPassword), 0);
        SetProtocol(&api);
    }
    void TearDown() override
    {
        CmnGrd::Unload();
        CmnQuery::Unload();
        SetProtocol(nullptr);
    }

    TestServer server;
    TestClient client;
    ProtocolApi& api{client.api};
};

}  // namespace

TEST_F(CmnSearchE2E, FieldAndKeywordSearchesAppendExactlyTheMatchingRecords)
{
    ASSERT_EQ(client.api.WriteRecord(kDb, kItem, "E03", "<姓名>王五</姓名>\r\n<部门>客房部</部门>"), 0);
    ASSERT_EQ(client.api.WriteRecord(kDb, kItem, "E02", "<姓名>李四</姓名>\r\n<部门>市场部</部门>"), 0);
    ASSERT_EQ(client.api.WriteRecord(kDb, kItem, "E01",
                                     "<姓名>张三</姓名>\r\n<部门>市场部</部门>\r\n<地址>北京市\r\n朝阳区</地址>"),
              0);

    CmnGrd& grd = CmnGrd::Instance();
    FillGrid(*grd.Grd(), {{"编号", "姓名", "地址"}});
    int n = 0;
    const QString rows = AddSQL(QString(), n, "并且", "部门", "等于", "市场部");
    int aborted = 0;
    CmnQuery::Instance().CmnSearch(kDb, kItem, "<记录查询条件>" + rows + "</记录查询条件>", 0, aborted);
    EXPECT_EQ(aborted, 0);
    EXPECT_EQ(Column(*grd.Grd(), 0), QStringList({"E01", "E02"}));
    EXPECT_EQ(Column(*grd.Grd(), 1), QStringList({"张三", "李四"}));
    EXPECT_EQ(Column(*grd.Grd(), 2), QStringList({"北京市 朝阳区", ""}));

    grd.Grd()->SetRows(1);
    CmnQuery::Instance().CmnSearch(kDb, kItem, WriteConditionSets("王", "", ""), 0, aborted);
    EXPECT_EQ(aborted, 0);
    EXPECT_EQ(Column(*grd.Grd(), 0), QStringList({"E03"}));
    EXPECT_EQ(Column(*grd.Grd(), 1), QStringList({"王五"}));

    aborted = 0;
    CmnQuery::Instance().CmnSearch("NOSUCH.RVL", kItem, WriteConditionSets("王", "", ""), 0, aborted);
    EXPECT_EQ(grd.Grd()->Rows(), 2);
    EXPECT_EQ(aborted, 0);
}
