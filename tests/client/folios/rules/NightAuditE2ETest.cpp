// The night audit against the in-process server: two workstations auditing
// the same night bill each guest once, and a check-in made on another
// terminal while the audit works is kept when the stay is written back.
#include "client/common/rules/ReadChecked.h"
#include "client/folios/rules/ChargeKind.h"
#include "client/folios/rules/FolioPaths.h"
#include "client/folios/rules/NightAudit.h"
#include "client/frontdesk/rules/RoomRecordService.h"
#include "shared/text/TaggedText.h"
#include "tests/client/core/ClientTestSupport.h"
#include "tests/client/folios/rules/FoliosTestSupport.h"
#include "tests/support/ForwardingProtocolApi.h"

using namespace hostra;
using namespace hostra::folios;
using namespace hostra::test;
using tavo::GetTagValue;

namespace {

// Drives the audit through two logged-in clients against a server started inside the test process.
// SetUp starts the server, logs both clients in and stores three guests of one folio in rooms 208
// and 209. The tests then step NightAudit objects and read fees and stays back through the first
// client. The clock stands at 22:30 on 2027-05-20, so the audit date is 2027-05-21 and a guest
// settled to an earlier date still owes a night. One test interleaves two audits; the other slips
// a desk's write in through MeanwhileApi.
const QString kFolio = QStringLiteral("270518140000");

// A connection that lets another terminal work right before its first
// write into the database of a value holding the marker.
class MeanwhileApi final : public ForwardingProtocolApi {
public:
    using ForwardingProtocolApi::ForwardingProtocolApi;
    QString database;
    QString marker;
    // Empty once it has run, so a test can check afterwards that the moment it waited for really
    // came.
    std::function<void()> meanwhile;

    ReplaceOutcome ReplaceRecord(const QString& d, const QString& i, const QString& k, const QString& v) override
    {
        // The exchange empties the member before the call, so the hook runs at most once, even if
        // its own work came back through this connection.
        if (d == database && v.contains(marker) && meanwhile)
            std::exchange(meanwhile, nullptr)();
        return ForwardingProtocolApi::ReplaceRecord(d, i, k, v);
    }
    // The fee's entry is claimed by a conditional replace.
    CompareWrite ReplaceRecordIf(const QString& d, const QString& i, const QString& k, const QString& v,
                                 const QString& e) override
    {
        if (d == database && v.contains(marker) && meanwhile)
            std::exchange(meanwhile, nullptr)();
        return ForwardingProtocolApi::ReplaceRecordIf(d, i, k, v, e);
    }
};

QString StayGuest(const QString& name, const QString& settled, const QString& status = QStringLiteral("住房"))
{
    // An empty settled date still leaves an empty 结算日期 tag in the block.
    return QStringLiteral("<客人姓名>%1</客人姓名><结账号>%2</结账号><房态>%3</房态><确认房价>150</确认房价>"
                          "<入住日期>2027-05-18</入住日期><入住时间>14:00</入住时间><结算日期>%4</结算日期>")
        .arg(name, kFolio, status, settled);
}

class NightAuditE2E : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(server.start());
        for (TestClient* c : {&first, &second}) {
            // The port comes from the running server, so the start has to precede both connects.
            ASSERT_EQ(c->exchange.ConnectServer(QStringLiteral("127.0.0.1"), server.port()), 0);
            ASSERT_EQ(Login(c->exchange, kUser, kPassword), 0);
        }
        for (const QString room : {"208", "209"}) {
            GetKfjbxx(first.api, room);
            ASSERT_EQ(SetKfjbxx(first.api, room, QStringLiteral("<房间号>%1</房间号><房态>住房</房态>").arg(room)), 0);
        }
        // The folio lists each guest where his stay holds him.
        const QString folioRooms = QStringLiteral(
            "<208><床位01><客人姓名>张三</客人姓名></床位01></208>"
            "<209><床位01><客人姓名>李四</客人姓名></床位01><床位02><客人姓名>王五</客人姓名></床位02></209>");
        writeStay("208", QStringLiteral("<客人01>%1</客人01>").arg(StayGuest("张三", "2027-05-20")));
        // Both guests here are 散客 and billed one by one; with 住房 the room would be billed through
        // its first guest only.
        writeStay("209", QStringLiteral("<客人01>%1</客人01><客人02>%2</客人02>")
                             .arg(StayGuest("李四", "2027-05-20", "散客"), StayGuest("王五", "2027-05-19", "散客")));
        first.api.CreateDatabase(FolioRegisterDb());
        first.api.CreateItem(FolioRegisterDb(), kRegisterItem, QString());
        ASSERT_EQ(first.api.WriteRecord(FolioRegisterDb(), kRegisterItem, kFolio, folioRooms), 0);
    }

    void writeStay(const QString& room, const QString& stay)
    {
        first.api.CreateDatabase(RoomStayDatabase(room));
        first.api.CreateItem(RoomStayDatabase(room), hostra::kRoomStayItem, QString());
        // The assertion leaves only this helper, but a fatal failure during SetUp still keeps the
        // test body from running.
        ASSERT_EQ(first.api.WriteRecord(RoomStayDatabase(room), QString(), hostra::kRoomStayItem, stay), 0);
    }
    QString stay(const QString& room)
    {
        return ReadChecked(first.api, RoomStayDatabase(room), QString(), hostra::kRoomStayItem).value;
    }

    NightAuditSetup setup() const
    {
        NightAuditSetup s;
        s.date = NightAudit::AuditDate(clock.now());
        s.billableStatuses = {QStringLiteral("住房")};
        s.handler = QStringLiteral("夜审员");
        s.dept = QStringLiteral("前台");
        s.workstation = QStringLiteral("10.0.0.8");
        return s;
    }
    static void Finish(NightAudit& audit)
    {
        // RunStep gives a negative value once no step is left.
        while (audit.RunStep() >= 0) {
        }
    }
    QStringList fees(const char* tag)
    {
        return StoredEntries(first.api, kFolio, ChargeKind::RoomFee, QString::fromUtf8(tag));
    }

    // Declared before the clients, so it is destroyed after them and they never outlive their
    // server.
    TestServer server;
    TestClient first;
    TestClient second;
    MemoryLoginState login;
    FixedClock clock{QDateTime(QDate(2027, 5, 20), QTime(22, 30))};
    JournalBacklog backlog;
};

}  // namespace

TEST_F(NightAuditE2E, TwoWorkstationsAuditingTogetherBillEachNightOnce)
{
    NightAudit one(first.api, setup(), login, clock, backlog);
    NightAudit two(second.api, setup(), login, clock, backlog);
    // Audit one takes every step first and so claims the night's marker before two looks for it.
    // Two still walks its steps to the end, but settles nothing.
    while (!one.Finished() || !two.Finished()) {
        one.RunStep();
        two.RunStep();
    }
    EXPECT_FALSE(one.Yielded());
    EXPECT_TRUE(two.Yielded());
    EXPECT_TRUE(two.Log().contains("  " + kAuditElsewhere)) << two.Log().join('\n').toStdString();
    EXPECT_FALSE(one.Log().contains("  " + kAuditElsewhere));
    const QStringList names = fees("费用名称");
    // Three guests give three fees: 张三 and 李四, settled to 2027-05-20, owe that night, and 王五,
    // settled to 2027-05-19, owes the one before.
    EXPECT_EQ(names.size(), 3) << names.join(',').toStdString();
    EXPECT_EQ(names.count("2027-05-20房费"), 2);
    EXPECT_EQ(names.count("2027-05-19房费"), 1);
    EXPECT_EQ(GetTagValue(GetTagValue(stay("209"), "客人02"), "结算日期"), "2027-05-20");
    EXPECT_EQ(GetTagValue(GetTagValue(stay("208"), "客人01"), "结算日期"), "2027-05-21");

    // A later run bills only the night still due.
    NightAudit three(first.api, setup(), login, clock, backlog);
    Finish(three);
    EXPECT_FALSE(three.Yielded());
    // Only 王五 was still behind, at 2027-05-20, so one fee joins the three. After it all guests
    // stand at the audit date, and the fourth run has nothing to post.
    EXPECT_EQ(fees("费用名称").size(), 4);
    EXPECT_EQ(fees("费用名称").count("2027-05-20房费"), 3);
    EXPECT_EQ(GetTagValue(GetTagValue(stay("209"), "客人02"), "结算日期"), "2027-05-21");
    NightAudit four(second.api, setup(), login, clock, backlog);
    Finish(four);
    EXPECT_EQ(fees("费用名称").size(), 4);
}

TEST_F(NightAuditE2E, AGuestCheckedInWhileTheAuditWorksIsKept)
{
    MeanwhileApi api(first.api);
    api.database = FolioChargeDb(kFolio);
    // The marker is found in the fee entry for 208. By then the audit has read that room's stay
    // and has not yet written it back, which is the gap the newcomer must fall into.
    api.marker = QStringLiteral("<房间号>208</房间号>");
    const QString newcomer = StayGuest("赵六", QString());
    api.meanwhile = [&] {
        // The other terminal reads the stay afresh and adds 客人03 to it, so its own write loses no
        // guest.
        const QString current = ReadChecked(second.api, RoomStayDatabase("208"), QString(), hostra::kRoomStayItem).value;
        ASSERT_EQ(second.api.WriteRecord(RoomStayDatabase("208"), QString(), hostra::kRoomStayItem,
                                         tavo::ClientTag::SetTagValue(current, "客人03", newcomer)),
                  0);
    };
    NightAudit audit(api, setup(), login, clock, backlog);
    Finish(audit);
    // An empty hook proves the check-in happened during the audit; without this the checks below
    // could pass for the wrong reason.
    EXPECT_FALSE(api.meanwhile);
    const QString after = stay("208");
    EXPECT_EQ(GetTagValue(GetTagValue(after, "客人03"), "客人姓名"), "赵六");
    // Both changes must survive in one stay: the newcomer's block and the moved date of the guest
    // already there.
    EXPECT_EQ(GetTagValue(GetTagValue(after, "客人01"), "结算日期"), "2027-05-21");
    EXPECT_TRUE(audit.Log().contains("    结算208房间的客人01的2027-05-20房费成功")) << audit.Log().join('\n').toStdString();
}
