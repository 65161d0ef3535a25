// The rate tables against the in-process server: the sample parameter table
// written over the protocol, prefixes typed into an empty table and saved as
// the whole item, read back by a new window and priced from its grids, and a
// save that would drop rows refused by the operator.
#include "tests/client/core/ClientTestSupport.h"

#include "client/core/ClockService.h"
#include "client/core/LoginState.h"
#include "client/core/ParameterSet.h"
#include "client/telephony/rules/AccntConfig.h"
#include "client/telephony/rules/CallFees.h"
#include "client/telephony/ui/Accntfrm.h"
#include "client/widgets/FlexGrid.h"
#include "shared/text/TaggedText.h"
#include "tests/client/telephony/ui/TelephonyTestSupport.h"
#include "tests/support/ForwardingProtocolApi.h"
#include "tests/support/GridTestSupport.h"
#include "tests/support/RecordingMessageSink.h"

#include <QFile>
#include <memory>

using namespace hostra;
using namespace hostra::test;
using tavo::ui::MsgAnswer;
using tavo::ui::RecordingMessageSink;

namespace {

const QString kFeeDb = QStringLiteral("Bill\\FEE.RVL");
const QString kListItem = QStringLiteral("费率定义");
const QString kParaItem = QStringLiteral("系统参数");

// The records of item 系统参数 as an installation holds them: 91 rows.
QString SampleParameters()
{
    QFile file(QString::fromUtf8(TELEPHONY_TEST_DATA "/fee-parameters.txt"));
    EXPECT_TRUE(file.open(QIODevice::ReadOnly));
    return QString::fromUtf8(file.readAll());
}

// The procedures, with every whole-item write noted by the item written.
class NotedWrites final : public ForwardingProtocolApi {
public:
    using ForwardingProtocolApi::ForwardingProtocolApi;
    QStringList written;

    int WriteRecord(const QString& d, const QString& i, const QString& k, const QString& v) override
    {
        written << k;
        return ForwardingProtocolApi::WriteRecord(d, i, k, v);
    }
};

class RateTablesE2ETest : public ::testing::Test {
protected:
    void SetUp() override
    {
        SetParaTexts(&paras);
        SetCurrentLogin(&login);
        ASSERT_TRUE(server.start());
        ASSERT_EQ(client.exchange.ConnectServer(QStringLiteral("127.0.0.1"), server.port()), 0);
        ASSERT_EQ(Login(client.exchange, kUser, kPassword), 0);
        SetProtocol(&client.api);
        ASSERT_EQ(client.api.CreateDatabase(kFeeDb), 0);
        ASSERT_EQ(client.api.CreateItem(kFeeDb, kParaItem, QString()), 0);
        ASSERT_EQ(client.api.WriteRecord(kFeeDb, QString(), kParaItem, SampleParameters()), 0);
    }
    void TearDown() override
    {
        window.reset();
        SetProtocol(nullptr);
        SetCurrentLogin(nullptr);
        SetParaTexts(nullptr);
    }
    std::unique_ptr<Accntfrm> open(ProtocolApi& api)
    {
        auto opened = std::make_unique<Accntfrm>(api, Clock(), config);
        opened->AccntTab()->setCurrentIndex(2);
        return opened;
    }
    QString item(const QString& name) { return client.api.ReadRecord(kFeeDb, QString(), name); }

    TelephonyFolders folders;
    ParameterTextMap paras;
    MemoryLoginState login;
    TestServer server;
    TestClient client;
    AccntConfig config;
    RecordingMessageSink sink;
    std::unique_ptr<Accntfrm> window;
};

}  // namespace

TEST_F(RateTablesE2ETest, TypedPrefixesAreSavedWholeAndShownByTheNextWindow)
{
    NotedWrites api(client.api);
    window = open(api);
    ASSERT_EQ(window->FeePara()->Rows(), 92);
    EXPECT_EQ(window->FeePara()->TextMatrix(91, 1), "专网计费步长");
    ASSERT_EQ(window->FeeList()->Rows(), 1);
    const QString parameters = item(kParaItem);

    // Three prefixes into the empty table; Space cycles the category from
    // 市话 (1 press) to 国内 (4) and 国际 (5).
    FlexGrid& list = *window->FeeList();
    TypeKeys(list, QStringLiteral("010\r    \r0.3\r北京\r"));
    TypeKeys(list, QStringLiteral("021\r    \r.3\r上海\r"));
    TypeKeys(list, QStringLiteral("00\r     \r8\r国际\r"));
    EXPECT_EQ(list.Rows(), 5);  // Enter below the last prefix opened a fourth row
    EXPECT_EQ(list.Tag(), "已修改");
    EXPECT_TRUE(window->FeePara()->Tag().isEmpty());

    window->FeeModify_Click();
    EXPECT_TRUE(sink.calls.isEmpty());
    EXPECT_TRUE(api.written.contains(kListItem));
    EXPECT_FALSE(api.written.contains(kParaItem));  // the unmarked parameters are not written
    EXPECT_TRUE(list.Tag().isEmpty());
    EXPECT_EQ(login.log(), QList<MemoryLoginState::LogRecord>({{"修改号码费率定义信息", ""}}));
    const QString stored = item(kListItem);
    EXPECT_LT(stored.indexOf("<010>"), stored.indexOf("<021>"));
    EXPECT_LT(stored.indexOf("<021>"), stored.indexOf("<00>"));
    EXPECT_EQ(tavo::GetTagValue(tavo::GetTagValue(stored, "021"), "起价费率"), "0.30");
    EXPECT_EQ(item(kParaItem), parameters);
    window.reset();

    window = open(client.api);
    const FlexGrid& shown = *window->FeeList();
    EXPECT_EQ(Column(shown, 0), QStringList({"010", "021", "00"}));
    EXPECT_EQ(Column(shown, 1), QStringList({"国内", "国内", "国际"}));
    EXPECT_EQ(Column(shown, 2), QStringList({"0.30", "0.30", "8.00"}));
    EXPECT_EQ(Column(shown, 3), QStringList({"北京", "上海", "国际"}));

    // The sample prices a two-minute call to Beijing: 0.60 by the prefix's
    // rate, 15 % floating fee and a service fee of 0.50.
    QString call = QStringLiteral("<话始日期>2024-05-10</话始日期><话始时间>10:00:00</话始时间>"
                                  "<通话时长>00:02:00</通话时长><被叫号码>01088886666</被叫号码>");
    ASSERT_TRUE(ComputeCallFees(call, shown.Matrix().Texts(), window->FeePara()->Matrix().Texts(), 1, config,
                                Clock()));
    EXPECT_EQ(tavo::GetTagValue(call, "通话费"), "0.60");
    EXPECT_EQ(tavo::GetTagValue(call, "浮动费"), "0.09");
    EXPECT_EQ(tavo::GetTagValue(call, "手续费"), "0.50");
    EXPECT_EQ(tavo::GetTagValue(call, "总话费"), "1.19");
}

TEST_F(RateTablesE2ETest, ASaveThatWouldDropRowsWritesNothingWhenRefused)
{
    ASSERT_EQ(client.api.CreateItem(kFeeDb, kListItem, QString()), 0);
    QString rows;
    for (const char* prefix : {"010", "021", "022", "023", "024"})
        rows += QStringLiteral("<%1>\r\n<类别>国内</类别>\r\n<起价费率>0.30</起价费率>\r\n</%1>\r\n").arg(prefix);
    ASSERT_EQ(client.api.WriteRecord(kFeeDb, QString(), kListItem, rows), 0);
    const QString before = item(kListItem);

    NotedWrites api(client.api);
    window = open(api);
    FlexGrid& list = *window->FeeList();
    ASSERT_EQ(list.Rows(), 6);
    list.SetRow(3);
    list.SetCol(0);
    TypeKeys(list, QStringLiteral("\x1b"));  // row 3 of 5 loses its prefix
    EXPECT_EQ(list.Tag(), "已修改");

    sink.answers = {MsgAnswer::No};
    window->FeeModify_Click();
    ASSERT_EQ(sink.calls.size(), 1);
    EXPECT_EQ(sink.calls[0].text, "第2行以后的3行费率定义将被删除，继续吗？");
    EXPECT_TRUE(api.written.isEmpty());
    EXPECT_EQ(item(kListItem), before);
    EXPECT_EQ(list.Tag(), "已修改");
    EXPECT_TRUE(login.log().isEmpty());
}
