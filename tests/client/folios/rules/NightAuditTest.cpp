// The night audit over the in-memory store: which night each guest is billed
// for and at what share of the price, where 结算日期 moves and where it stays,
// the log lines, the marker that keeps two workstations apart, and the
// folio check that keeps a night from being billed twice.
#include "client/common/rules/SettledWrite.h"
#include "client/folios/rules/ChargeKind.h"
#include "client/folios/rules/FolioPaths.h"
#include "client/folios/rules/NightAudit.h"
#include "client/frontdesk/rules/RoomRecordService.h"
#include "client/frontdesk/rules/RoomStayService.h"
#include "shared/text/TaggedText.h"
#include "tests/client/folios/rules/FoliosTestSupport.h"
#include "tests/support/TestWriteKeeper.h"

#include <gtest/gtest.h>

using namespace hostra;
using namespace hostra::folios;
using namespace hostra::test;
namespace cmd = tavo::protocol::cmd;
using tavo::GetTagValue;

namespace {

// Runs NightAudit against a store in memory, with a fixed clock and a test login. A test seeds the
// room list, the folio register and the stays, runs one or more audits, and reads back the fees,
// 结算日期, the marker and the log. The store's interceptor stands in for a troubled connection or a
// busy desk: a returned text is the reply in place of the store's, and nullopt lets the request
// through. Successive audits in a test share the store, login, clock and backlog, so what one
// leaves behind is what the next one meets.
const QString kFolio = QStringLiteral("270518140000");
const QString kRoom = QStringLiteral("208");

// A guest of kFolio who arrived on the day at the time, at the price.
QString StayGuest(const QString& name, const QString& arrival, const QString& at, const QString& price = "188",
              const QString& settled = {}, const QString& status = QStringLiteral("住房"))
{
    QString block = QStringLiteral("<客人姓名>%1</客人姓名><结账号>%2</结账号><房态>%3</房态><确认房价>%4</确认房价>"
                                   "<入住日期>%5</入住日期><入住时间>%6</入住时间>")
                        .arg(name, kFolio, status, price, arrival, at);
    // Without a settled date the tag is left out altogether, which makes the audit treat the night
    // as a first settlement, priced by the arrival time.
    if (!settled.isEmpty())
        block += QStringLiteral("<结算日期>%1</结算日期>").arg(settled);
    return block;
}

// Refuses the writes (修改记录, 替换记录) to the databases whose name holds the text.
std::function<std::optional<QString>(const FakeRvlStore::Request&)> RefuseWritesTo(const QString& part)
{
    // The text is captured by value because the returned function outlives this call as the
    // store's interceptor.
    return [part](const FakeRvlStore::Request& r) -> std::optional<QString> {
        // The database is matched by part of its name, so a folio number catches the folio's
        // charge database and a longer piece of path can single out the journal.
        if ((r.command == cmd::kReplaceRecord || r.command == cmd::kSetRecord) &&
            r.arg(tavo::protocol::arg::kDatabase).contains(part))
            return kRefused;
        return std::nullopt;
    };
}

class NightAuditTest : public ::testing::Test {
protected:
    // Some tests call this again to restore rooms and register. Stays, charges and the audit
    // marker are left as they are, so those tests reset them on their own.
    void SetUp() override
    {
        rooms({{kRoom, QStringLiteral("<房间号>208</房间号><房态>住房</房态>")}});
        // The folio lists every guest the tests put in 208: a guest a stay
        // holds stands in his folio there.
        folios({{kFolio, QStringLiteral("<基本信息><客人姓名>张三</客人姓名></基本信息>"
                                        "<208><床位01><客人姓名>张三</客人姓名></床位01>"
                                        "<床位02><客人姓名>李四</客人姓名></床位02>"
                                        "<床位03><客人姓名>甲</客人姓名></床位03>"
                                        "<床位04><客人姓名>乙</客人姓名></床位04>"
                                        "<床位05><客人姓名>丙</客人姓名></床位05></208>")}});
    }

    // Each replaces what its database held.
    void put(const QString& db, const QString& item, const QList<QPair<QString, QString>>& records)
    {
        // The whole database goes, not only the item, so records of an earlier case cannot linger.
        // With an empty list it serves to clear the fees.
        store.removeDatabase(db);
        store.putItem(db, item, records);
    }
    void rooms(const QList<QPair<QString, QString>>& records) { put(RoomDatabase(), kRoomItem, records); }
    void folios(const QList<QPair<QString, QString>>& records) { put(FolioRegisterDb(), kRegisterItem, records); }
    void stay(const QString& room, const QList<QPair<QString, QString>>& guests)
    {
        // Guests are put in as records keyed by 客人01 and so on, while guestField reads the whole
        // item as one tagged text in which those keys are the tags.
        put(RoomStayDatabase(room), hostra::kRoomStayItem, guests);
    }

    NightAuditSetup setup(const QStringList& statuses = {QStringLiteral("住房")}) const
    {
        NightAuditSetup s;
        // With the clock at 22:30 on 2027-05-20 this gives 2027-05-21, so a guest settled to
        // 2027-05-19 has two nights open and one settled to 2027-05-20 has one.
        s.date = NightAudit::AuditDate(clock.now());
        s.billableStatuses = statuses;
        s.handler = QStringLiteral("夜审员");
        s.dept = QStringLiteral("前台");
        s.workstation = QStringLiteral("10.0.0.8");
        // A first settlement is charged at half price when the arrival lies between this time and
        // dayStart, both ends included; an arrival earlier or later pays in full.
        s.times.nightHalfStart = QStringLiteral("06:00");
        // Compared as plain text, "16:00" would sort before "7:00", and an afternoon arrival would
        // be taken for one before the day's start.
        s.times.dayStart = QStringLiteral("7:00");  // normalised before it is compared
        return s;
    }

    // Runs a whole audit; its log.
    QStringList audit(const QStringList& statuses = {QStringLiteral("住房")})
    {
        // A new audit each time, as when the clerk opens the night audit again. What carries over
        // lies in the store, the backlog and the writes kept for the workstation.
        NightAudit night(store, setup(statuses), login, clock, backlog);
        while (night.RunStep() >= 0) {
        }
        return night.Log();
    }

    QString guestField(const QString& room, const QString& tag, const QString& field) const
    {
        // A stay that does not exist reads as an empty text, so the date of a guest who is not in
        // the room comes out empty rather than failing.
        const QString stayText = store.record(RoomStayDatabase(room), QString(), hostra::kRoomStayItem).value_or(QString());
        return GetTagValue(GetTagValue(stayText, tag), field);
    }
    QString settled(const QString& tag, const QString& room = kRoom) const
    {
        return guestField(room, tag, QStringLiteral("结算日期"));
    }
    QStringList fees(const char* tag) { return StoredEntries(store, kFolio, ChargeKind::RoomFee, QString::fromUtf8(tag)); }
    int stayWrites(const QString& room = kRoom) const
    {
        int writes = 0;
        // Counts requests, not successes: a write the interceptor refused is counted too.
        for (const FakeRvlStore::Request& r : store.requests())
            if ((r.command == cmd::kSetRecord || r.command == cmd::kReplaceRecord) &&
                r.arg(tavo::protocol::arg::kDatabase) == RoomStayDatabase(room))
                ++writes;
        return writes;
    }

    FakeRvlStore store;
    MemoryLoginState login;
    // After 18:00, so the audit date is already the next day, while fees are still posted under
    // 2027-05-20.
    FixedClock clock{QDateTime(QDate(2027, 5, 20), QTime(22, 30))};
    JournalBacklog backlog;
};

}  // namespace

// The date turns strictly after 18:00:00: that very second still belongs to the day, one second
// later gives the next. An audit run at 01:30 therefore keeps the calendar day it runs on, and the
// last evening of December leads into the new year.
TEST(NightAuditDates, TheSettlementDateTurnsAfterSixInTheEveningAndLinesCarryTheStamp)
{
    const QDate day(2027, 5, 20);
    EXPECT_EQ(NightAudit::AuditDate(QDateTime(day, QTime(18, 0, 0))), "2027-05-20");
    EXPECT_EQ(NightAudit::AuditDate(QDateTime(day, QTime(18, 0, 1))), "2027-05-21");
    EXPECT_EQ(NightAudit::AuditDate(QDateTime(day, QTime(1, 30))), "2027-05-20");
    EXPECT_EQ(NightAudit::AuditDate(QDateTime(QDate(2027, 12, 31), QTime(23, 5))), "2028-01-01");
    // Month first, and the text follows the time without a space.
    EXPECT_EQ(NightAudit::StampedLine(QDateTime(QDate(2026, 12, 31), QTime(23, 5, 10)), "夜审开始："),
              "12-31-2026 23:05:10夜审开始：");
}

// Each case settles one guest who has no 结算日期 yet. Arrival time decides both the share of the
// price and whether the date becomes the arrival day or the day after it.
TEST_F(NightAuditTest, FirstSettlementsFollowTheArrivalTime)
{
    struct Case {
        const char* at;
        const char* price;
        const char* amount;  // nullptr: nothing posted
        const char* settledTo;
    };
    // An arrival at 04:10 pays the full price for the night already running and is settled to the
    // arrival day, so the coming night is still due. Half of 95.55 is 47.775, posted as 47.78. The
    // price 150+30 is added up to 180.00, and an afternoon arrival is settled to the next day.
    const Case cases[] = {
        {"04:10", "188", "188.00", "2027-05-20"},
        {"06:00", "180", "90.00", "2027-05-20"},
        {"06:30", "95.55", "47.78", "2027-05-20"},
        {"07:00", "100", "50.00", "2027-05-20"},
        {"16:00", "150+30", "180.00", "2027-05-21"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.at);
        // Fees of the previous case would otherwise be read along with this one's, and could count
        // as this night's fee.
        store.removeDatabase(FolioChargeDb(kFolio));
        stay(kRoom, {{QStringLiteral("客人01"), StayGuest("张三", "2027-05-20", c.at, c.price)}});
        const QStringList log = audit();
        EXPECT_EQ(fees("金额"), QStringList{c.amount});
        // A first settlement is named 房费 without a date; later nights carry theirs in the name.
        EXPECT_EQ(fees("费用名称"), QStringList{"房费"});
        EXPECT_EQ(fees("备注"), QStringList{"自动结算"});
        EXPECT_EQ(fees("经办人"), QStringList{"夜审员"});
        EXPECT_EQ(settled("客人01"), c.settledTo);
        EXPECT_TRUE(log.contains("    结算208房间的客人01的房费成功")) << log.join('\n').toStdString();
    }

    // Opened in the morning for a guest who arrived that morning after the
    // day's start: that night is not billed yet.
    store.removeDatabase(FolioChargeDb(kFolio));
    // At 07:40 the audit date is still 2027-05-21, the arrival day itself. The guest came at
    // 07:20, after the 07:00 day start, so no night is over that he could owe. His date is set to
    // the arrival day without a fee.
    clock.set(QDateTime(QDate(2027, 5, 21), QTime(7, 40)));
    stay(kRoom, {{QStringLiteral("客人01"), StayGuest("张三", "2027-05-21", "07:20")}});
    audit();
    EXPECT_TRUE(fees("金额").isEmpty());
    EXPECT_EQ(settled("客人01"), "2027-05-21");
}

// Settled to 2027-05-19 with the audit date at 2027-05-21, the guest has two nights open. Each run
// takes one, names it after the old date and moves the date on by a day.
TEST_F(NightAuditTest, ASettledGuestIsBilledTheNextNightInFullOnce)
{
    stay(kRoom, {{QStringLiteral("客人02"), StayGuest("李四", "2027-05-17", "14:00", "200", "2027-05-19")}});
    const QStringList log = audit();
    EXPECT_EQ(fees("费用名称"), QStringList{"2027-05-19房费"});
    EXPECT_EQ(fees("金额"), QStringList{"200.00"});
    EXPECT_EQ(fees("客人"), QStringList{"李四"});
    EXPECT_EQ(fees("房间号"), QStringList{"208"});
    EXPECT_EQ(fees("备注"), QStringList{"自动结算"});
    // 日期 and 时间 are the moment of posting taken from the clock, neither the night billed nor the
    // audit date.
    EXPECT_EQ(fees("日期"), QStringList{"2027-05-20"});
    EXPECT_EQ(fees("时间"), QStringList{"22:30:00"});
    EXPECT_EQ(settled("客人02"), "2027-05-20");
    EXPECT_TRUE(log.contains("    结算208房间的客人02的2027-05-19房费成功")) << log.join('\n').toStdString();
    // The journal of the day holds the copy.
    EXPECT_TRUE(store.hasDatabase(ChargeJournalDb(ChargeItemName(ChargeKind::RoomFee), QDate(2027, 5, 20))));

    // One night per audit: the next run bills the next night.
    audit();
    EXPECT_EQ(fees("费用名称"), (QStringList{"2027-05-19房费", "2027-05-20房费"}));
    EXPECT_EQ(settled("客人02"), "2027-05-21");
    // Settled up to the settlement date: passed over, the stay not rewritten.
    store.clearRequests();
    // The requests were cleared just before, so the count below covers this third run alone. A
    // guest already at the audit date causes neither a fee nor a write of his stay.
    audit();
    EXPECT_EQ(fees("金额").size(), 2);
    EXPECT_EQ(stayWrites(), 0);
}

// The date may move only when the fee stands. Here the posting is refused, so the date stays at
// 2027-05-19 and the next run finds the same night due.
TEST_F(NightAuditTest, ARefusedPostingLeavesTheDateAndTheNextAuditBillsTheNightOnce)
{
    stay(kRoom, {{QStringLiteral("客人01"), StayGuest("张三", "2027-05-17", "14:00", "188", "2027-05-19")}});
    // The folio number is part of the charge database's name, so the fee is refused while stay and
    // marker can still be written.
    store.interceptor = RefuseWritesTo(QStringLiteral("270518140000"));
    QStringList log = audit();
    EXPECT_TRUE(log.contains("    结算208房间的客人01的2027-05-19房费保存失败")) << log.join('\n').toStdString();
    EXPECT_EQ(settled("客人01"), "2027-05-19");
    store.interceptor = nullptr;
    audit();
    EXPECT_EQ(fees("费用名称"), QStringList{"2027-05-19房费"});
    EXPECT_EQ(settled("客人01"), "2027-05-20");
}

// The fee's answer lost, then the reads that would settle it refused: a fee
// that stands is never logged as failed, nor billed or copied twice.
TEST_F(NightAuditTest, AFeeWhoseAnswerAndSettlingReadsGetNoAnswerIsBilledAndCopiedOnce)
{
    // How many reads the program spends on settling a write whose answer was lost. Refusing that
    // many leaves the outcome open; refusing one leaves others to decide it.
    const int reads = WriteSettleTiming().reads;
    struct Case {
        const char* name;
        // Whether the write reached the store before its answer was lost.
        bool served;
        int readsRefused;
        // What the first run logs for the guest and leaves.
        const char* line;
        int feesAfterFirst;
        bool settledByFirst;
    };
    // With one read refused, a later read settles the matter: a fee that landed is kept, one that
    // did not is posted again, and both end as 成功. With no read answered the audit cannot tell, so
    // it logs the fee as unconfirmed, and the date stays whether or not the fee is there.
    const Case cases[] = {
        {"landed, one settling read refused", true, 1, "    结算208房间的客人01的2027-05-19房费成功", 1, true},
        {"never arrived, one settling read refused", false, 1, "    结算208房间的客人01的2027-05-19房费成功", 1, true},
        {"landed, no settling read answered", true, reads,
         "    结算208房间的客人01的2027-05-19房费保存未确认，下次夜审先核对", 1, false},
        {"never arrived, no settling read answered", false, reads,
         "    结算208房间的客人01的2027-05-19房费保存未确认，下次夜审先核对", 0, false},
    };
    const SettleTiming saved = WriteSettleTiming();
    // No waiting between the settling reads. The timing is shared by the whole program, so the
    // saved values are put back at the end of the test.
    WriteSettleTiming().pauseMs = 0;
    const QString journal = ChargeJournalDb(ChargeItemName(ChargeKind::RoomFee), QDate(2027, 5, 20));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        put(FolioChargeDb(kFolio), ChargeItemName(ChargeKind::RoomFee), {});
        store.removeDatabase(journal);
        stay(kRoom, {{QStringLiteral("客人01"), StayGuest("张三", "2027-05-17", "14:00", "188", "2027-05-19")}});
        // Loses the answer to a write into the folio's charge database, then refuses the given
        // number of reads there. That both have been used up is checked after the run.
        const LostWrite fault(store, FolioChargeDb(kFolio), c.served, c.readsRefused);
        QStringList log = audit();
        EXPECT_TRUE(fault.spent());
        EXPECT_TRUE(log.contains(QString::fromUtf8(c.line))) << log.join('\n').toStdString();
        // 保存失败 would claim that the fee is not there, which the audit does not know in these
        // cases.
        EXPECT_TRUE(log.filter(QStringLiteral("保存失败")).isEmpty()) << log.join('\n').toStdString();
        EXPECT_EQ(fees("金额").size(), c.feesAfterFirst);
        EXPECT_EQ(settled("客人01"), c.settledByFirst ? "2027-05-20" : "2027-05-19");
        if (c.settledByFirst) {
            EXPECT_EQ(ItemKeys(store, journal, ChargeItemName(ChargeKind::RoomFee)).size(), 1);
            EXPECT_TRUE(backlog.isEmpty());
            continue;
        }
        // The run says it did not bill the room.
        EXPECT_FALSE(log.filter(kAuditIncomplete).isEmpty()) << log.join('\n').toStdString();
        // The journal gets its copy only when the fee is known to stand, so an unconfirmed fee has
        // none yet.
        EXPECT_TRUE(ItemKeys(store, journal, ChargeItemName(ChargeKind::RoomFee)).isEmpty());

        // The next run, after the program started again: the kept fee is
        // settled first and told, the night billed once, its copy in the
        // journal once, and nothing of it left kept.
        store.interceptor = nullptr;
        // Makes the kept write come from what the workstation stored rather than from memory, as
        // after a restart.
        test::RestartTestKeeper();
        log = audit();
        EXPECT_EQ(fees("金额"), QStringList{"188.00"});
        EXPECT_EQ(fees("费用名称"), QStringList{"2027-05-19房费"});
        EXPECT_EQ(settled("客人01"), "2027-05-20");
        EXPECT_EQ(ItemKeys(store, journal, ChargeItemName(ChargeKind::RoomFee)).size(), 1);
        EXPECT_TRUE(backlog.isEmpty());
        // Nothing may stay kept for the folio, or a later audit would settle the same fee again.
        EXPECT_TRUE(UnconfirmedWrites(FolioScope(kFolio)).isEmpty());
        // The log must tell what became of the kept fee. If it had landed, the guest's night
        // counts as 已记账 and only the date moves; if it had not, the night is posted anew and logs
        // 成功.
        if (c.served) {
            EXPECT_TRUE(log.contains("    上次未确认的保存已经核对：2027-05-19房费 188.00 已经保存"))
                << log.join('\n').toStdString();
            EXPECT_TRUE(log.contains("    结算208房间的客人01的2027-05-19房费已记账")) << log.join('\n').toStdString();
        } else {
            EXPECT_TRUE(log.contains("    上次未确认的保存已经核对：2027-05-19房费 188.00 没有保存，本次夜审重新记账"))
                << log.join('\n').toStdString();
            EXPECT_TRUE(log.contains("    结算208房间的客人01的2027-05-19房费成功")) << log.join('\n').toStdString();
        }
    }
    WriteSettleTiming() = saved;
}

// Here the fees land but the stay with the moved dates does not. The next run still sees
// 2027-05-19 as due, and only the entries in the folio tell it that the night has been paid.
TEST_F(NightAuditTest, AStayThatCannotBeWrittenBackIsNotBilledAgainByTheNextRun)
{
    stay(kRoom, {{QStringLiteral("客人01"), StayGuest("张三", "2027-05-17", "14:00", "188", "2027-05-19", "散客")},
                 {QStringLiteral("客人02"), StayGuest("李四", "2027-05-17", "14:00", "120", "2027-05-19", "散客")}});
    store.interceptor = RefuseWritesTo(RoomStayDatabase(kRoom));
    QStringList log = audit();
    EXPECT_TRUE(log.contains("更新208房间的结算日期失败")) << log.join('\n').toStdString();
    // The refused write-back shows up as two requests: the stay is sent once more before the log
    // reports the failure.
    EXPECT_EQ(stayWrites(), 2);
    EXPECT_EQ(fees("金额"), (QStringList{"188.00", "120.00"}));
    EXPECT_EQ(settled("客人01"), "2027-05-19");

    store.interceptor = nullptr;
    log = audit();
    EXPECT_EQ(fees("金额"), (QStringList{"188.00", "120.00"}));
    // The night is recognised by its entry, so nothing is posted and the date moves as if the fee
    // had just been written.
    EXPECT_TRUE(log.contains("    结算208房间的客人02的2027-05-19房费已记账")) << log.join('\n').toStdString();
    EXPECT_EQ(settled("客人01"), "2027-05-20");
    EXPECT_EQ(settled("客人02"), "2027-05-20");
}

TEST_F(NightAuditTest, AGuestBackInTheSameRoomOfTheSameFolioIsBilledForTheNewStay)
{
    // 张三 stayed in 101 under the folio before; the folio holds that night's
    // fee. He comes back on 2026-12-12 at 14:00 and the audit runs at 23:00.
    rooms({{QStringLiteral("101"), QStringLiteral("<房间号>101</房间号><房态>住房</房态>")}});
    folios({{kFolio, QStringLiteral("<101><床位01><客人姓名>张三</客人姓名></床位01></101>")}});
    // Same room, same guest and same fee name as the new first night; only the posting time, two
    // days before he arrived again, sets this entry apart.
    put(FolioChargeDb(kFolio), ChargeItemName(ChargeKind::RoomFee),
        {{QStringLiteral("1"), QStringLiteral("<费用名称>房费</费用名称><房间号>101</房间号><客人>张三</客人>"
                                              "<日期>2026-12-10</日期><时间>23:00:00</时间><金额>188.00</金额>"
                                              "<备注>自动结算</备注><序号>1</序号>")}});
    stay(QStringLiteral("101"), {{QStringLiteral("客人01"), StayGuest("张三", "2026-12-12", "14:00")}});
    // At 23:00 the audit date is 2026-12-13, which is where a guest who arrived at 14:00 on the
    // 12th ends up after his first night.
    clock.set(QDateTime(QDate(2026, 12, 12), QTime(23, 0)));
    const QStringList log = audit();
    EXPECT_TRUE(log.contains("    结算101房间的客人01的房费成功")) << log.join('\n').toStdString();
    EXPECT_EQ(fees("日期"), (QStringList{"2026-12-10", "2026-12-12"}));
    EXPECT_EQ(fees("费用名称"), (QStringList{"房费", "房费"}));
    EXPECT_EQ(settled("客人01", QStringLiteral("101")), "2026-12-13");
}

// A first night's fee carries no date in its name, so the posting time is held against the
// arrival, 2027-05-20 14:00, to tell an earlier stay's entry from one of this stay.
TEST_F(NightAuditTest, OnlyAnEntryPostedSinceTheStayBeganCountsAsThisNightsFee)
{
    // The folio holds the first night's fee of 张三 in 208: posted before the
    // stay now in the room began (an earlier stay), or during it.
    struct Case {
        const char* posted;  // 日期 and 时间 of the entry there
        const char* line;
        QStringList fees;
    };
    // An entry from two days before the arrival does not count, so a second fee is posted. One
    // stamped at the very minute of arrival does count: the bound is inclusive.
    const Case cases[] = {
        {"2027-05-18 23:00:00", "    结算208房间的客人01的房费成功", {"188.00", "188.00"}},
        {"2027-05-20 14:00:00", "    结算208房间的客人01的房费已记账", {"188.00"}},
        {"2027-05-20 22:10:05", "    结算208房间的客人01的房费已记账", {"188.00"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.posted);
        const QString posted = QString::fromUtf8(c.posted);
        put(FolioChargeDb(kFolio), ChargeItemName(ChargeKind::RoomFee),
            {{QStringLiteral("1"), QStringLiteral("<费用名称>房费</费用名称><房间号>208</房间号><客人>张三</客人>"
                                                  "<日期>%1</日期><时间>%2</时间><金额>188.00</金额>"
                                                  "<备注>自动结算</备注><序号>1</序号>")
                                       .arg(posted.left(10), posted.mid(11))}});
        stay(kRoom, {{QStringLiteral("客人01"), StayGuest("张三", "2027-05-20", "14:00")}});
        const QStringList log = audit();
        EXPECT_TRUE(log.contains(QString::fromUtf8(c.line))) << log.join('\n').toStdString();
        EXPECT_EQ(fees("金额"), c.fees);
        // The date moves in all three cases, whether the fee was posted now or found already
        // there.
        EXPECT_EQ(settled("客人01"), "2027-05-21");
    }
}

// Two guests share name, room, folio and fee name. The second arrived at 15:30, before the first
// one's fee was posted at 22:30, so neither the name nor the arrival time alone shows that this
// entry is not his.
TEST_F(NightAuditTest, TwoGuestsOfOneNameInARoomBilledOneByOneAreBothBilledOnce)
{
    stay(kRoom, {{QStringLiteral("客人01"), StayGuest("张三", "2027-05-20", "14:00", "100", {}, "散客")},
                 {QStringLiteral("客人02"), StayGuest("张三", "2027-05-20", "15:30", "120", {}, "散客")}});
    // The second one's fee is refused the first time.
    int postings = 0;
    // The counter stands last in the condition, so only postings of 120.00 are counted. The first
    // two are refused, enough for the audit to give up on that fee; later ones would pass.
    store.interceptor = [&postings](const FakeRvlStore::Request& r) -> std::optional<QString> {
        if (r.command == cmd::kReplaceRecord && r.arg(tavo::protocol::arg::kDatabase) == FolioChargeDb(kFolio) &&
            r.arg(tavo::protocol::arg::kValue).contains(QStringLiteral("120.00")) && postings++ < 2)
            return kRefused;
        return std::nullopt;
    };
    QStringList log = audit();
    EXPECT_TRUE(log.contains("    结算208房间的客人02的房费保存失败")) << log.join('\n').toStdString();
    EXPECT_EQ(fees("金额"), QStringList{"100.00"});
    // One guest's refused fee does not hold back the other: the first is settled in the same room
    // and run, the second keeps no date at all.
    EXPECT_EQ(settled("客人01"), "2027-05-21");
    EXPECT_EQ(settled("客人02"), "");

    // The next audit bills the second 张三 and leaves the first alone.
    store.interceptor = nullptr;
    log = audit();
    EXPECT_TRUE(log.contains("    结算208房间的客人02的房费成功")) << log.join('\n').toStdString();
    // The 100.00 entry must not be taken for the second guest's fee, and the first guest must not
    // pay again.
    EXPECT_EQ(fees("金额"), (QStringList{"100.00", "120.00"}));
    EXPECT_EQ(settled("客人02"), "2027-05-21");

    // Both at once: one entry each.
    put(FolioChargeDb(kFolio), ChargeItemName(ChargeKind::RoomFee), {});
    stay(kRoom, {{QStringLiteral("客人01"), StayGuest("张三", "2027-05-20", "14:00", "100", {}, "散客")},
                 {QStringLiteral("客人02"), StayGuest("张三", "2027-05-20", "15:30", "120", {}, "散客")}});
    audit();
    EXPECT_EQ(fees("金额"), (QStringList{"100.00", "120.00"}));
    EXPECT_EQ(fees("费用名称"), (QStringList{"房费", "房费"}));
    EXPECT_EQ(fees("备注"), (QStringList{"自动结算", "自动结算"}));
}

TEST_F(NightAuditTest, WhatCannotBeReadIsWrittenToTheLogAndBilledByTheNextAudit)
{
    struct Case {
        QString key;  // the read that times out once
        const char* line;
    };
    // The first case loses the list of rooms, so no room is billed; the second loses one room's
    // stay. Each has its own log line.
    const Case cases[] = {
        {kRoomItem, "  读取客房数据失败，房费没有结算"},
        {hostra::kRoomStayItem, "  读取208房间的入住数据失败，房费没有结算"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        put(FolioChargeDb(kFolio), ChargeItemName(ChargeKind::RoomFee), {});
        stay(kRoom, {{QStringLiteral("客人01"), StayGuest("张三", "2027-05-17", "14:00", "188", "2027-05-19")}});
        int timeouts = 0;
        store.interceptor = [&](const FakeRvlStore::Request& r) -> std::optional<QString> {
            // The counter is raised only for a matching read, so just the first of them times out
            // and the rest of the audit gets its answers.
            if (r.command == cmd::kReadRecord && r.arg(tavo::protocol::arg::kKey) == c.key && timeouts++ == 0)
                return kTimeoutReply;
            return std::nullopt;
        };
        const QStringList log = audit();
        EXPECT_TRUE(log.contains(QString::fromUtf8(c.line))) << log.join('\n').toStdString();
        store.interceptor = nullptr;
        // The date was not touched by the run that could not read, so this one finds the same
        // night due and posts it once.
        audit();
        EXPECT_EQ(fees("金额"), QStringList{"188.00"});
        EXPECT_EQ(settled("客人01"), "2027-05-20");
    }

    // A register that cannot be read keeps a folio without rooms open: told,
    // and closed by the next audit.
    const QString empty = QStringLiteral("270518150000");
    // A folio with basic data but no room tag, which the second step would normally close.
    store.WriteRecord(FolioRegisterDb(), kRegisterItem, empty, QStringLiteral("<基本信息>x</基本信息>"));
    bool timedOut = false;
    store.interceptor = [&](const FakeRvlStore::Request& r) -> std::optional<QString> {
        // Only a read of the whole register is disturbed, and only the first time.
        if (r.command == cmd::kReadRecord && r.arg(tavo::protocol::arg::kKey) == kRegisterItem && !timedOut) {
            timedOut = true;
            return kTimeoutReply;
        }
        return std::nullopt;
    };
    const QStringList log = audit();
    EXPECT_TRUE(log.contains("    检查结账号失败，没有房间的结账号可能没有关闭")) << log.join('\n').toStdString();
    // An unread register must not pass for one without rooms: the folio stays until an audit can
    // look at it.
    EXPECT_TRUE(store.record(FolioRegisterDb(), kRegisterItem, empty).has_value());
    store.interceptor = nullptr;
    audit();
    EXPECT_FALSE(store.record(FolioRegisterDb(), kRegisterItem, empty).has_value());
}

// 张三 moves from 208 to 209 at a desk after the audit billed his night and
// before it writes 208's stay back: the date follows him into 209 when the
// folio and 209's stay can be read; when either cannot, the log says that
// his date stayed behind, never nothing.
TEST_F(NightAuditTest, ADateThatCannotFollowAMovedGuestIsWrittenToTheLog)
{
    const QString other = QStringLiteral("209");
    const QString behind = QStringLiteral("更新张三换房后的结算日期失败，结账号270518140000的房间数据读取失败");
    struct Case {
        const char* name;
        // Left empty in the first case, which therefore disturbs no read.
        QString database, key;  // the read that gets no answer once he moved
        QString line;
        QString date;  // 209's 结算日期 afterwards
    };
    const Case cases[] = {
        {"both read", {}, {}, QStringLiteral("    张三已从208房间换到209房间，结算日期随客人更新"), "2027-05-21"},
        {"the folio unread", FolioRegisterDb(), kFolio, behind, ""},
        {"209's stay unread", RoomStayDatabase(other), hostra::kRoomStayItem, behind, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        put(FolioChargeDb(kFolio), ChargeItemName(ChargeKind::RoomFee), {});
        stay(kRoom, {{QStringLiteral("客人01"), StayGuest("张三", "2027-05-20", "14:00")}});
        // The other room starts without a stay, so a date found there later can only have come
        // with the moved guest.
        store.removeDatabase(RoomStayDatabase(other));
        folios({{kFolio, QStringLiteral("<基本信息><客人姓名>张三</客人姓名></基本信息>"
                                        "<208><床位01><客人姓名>张三</客人姓名></床位01></208>")}});
        // The audit reads the stay of 208 twice, once to bill and once to write back. The second
        // read is the moment at which the guest is moved, when his fee already stands.
        int stayReads = 0;
        bool moved = false;
        store.interceptor = [&](const FakeRvlStore::Request& r) -> std::optional<QString> {
            if (r.command != cmd::kReadRecord)
                return std::nullopt;
            const QString db = r.arg(tavo::protocol::arg::kDatabase);
            // The write-back reads 208's stay again: he has just moved.
            if (db == RoomStayDatabase(kRoom) && ++stayReads == 2) {
                // The desk's whole move is done before this read is answered: 208's stay is gone,
                // 209 holds him without a 结算日期, and the folio names him there.
                store.removeDatabase(RoomStayDatabase(kRoom));
                stay(other, {{QStringLiteral("客人01"), StayGuest("张三", "2027-05-20", "14:00")}});
                folios({{kFolio, QStringLiteral("<基本信息><客人姓名>张三</客人姓名></基本信息>"
                                                "<209><床位01><客人姓名>张三</客人姓名></床位01></209>")}});
                // Only reads after the move are refused; the same reads earlier in the run must
                // succeed or he would not be billed at all.
                moved = true;
            } else if (moved && !c.database.isEmpty() && db == c.database &&
                       r.arg(tavo::protocol::arg::kKey) == c.key) {
                return kTimeoutReply;
            }
            return std::nullopt;
        };
        const QStringList log = audit();
        store.interceptor = nullptr;
        ASSERT_TRUE(moved);
        EXPECT_TRUE(log.contains(c.line)) << log.join('\n').toStdString();
        EXPECT_EQ(fees("金额"), QStringList{"188.00"});
        // The stay in 209 was written without a date, so an empty result shows that it did not
        // follow him. The fee above is posted once in all three cases.
        EXPECT_EQ(settled("客人01", other), c.date);
    }
}

TEST_F(NightAuditTest, NothingIsPostedAndTheDateStaysWhenTheNightCannotBeBilled)
{
    struct Case {
        const char* name;
        std::function<void()> arrange;
        QString price;
        QString line;
    };
    // Each case stops the billing at another point: the folio gone, a price that is no number, a
    // register that gives no answer, and a list of fees that gives none. Each must leave its own
    // line in the log, no fee and an unmoved date.
    const Case cases[] = {
        // Settled at a desk after the audit read the stay.
        {"closed folio",
         [&] {
             store.interceptor = [&](const FakeRvlStore::Request& r) -> std::optional<QString> {
                 // The register vanishes when the folio's fees are read, which comes after the
                 // stays were read with it. Removed any earlier, the stay itself would be judged
                 // differently.
                 if (r.command == cmd::kReadRecord && r.arg(tavo::protocol::arg::kKey) == "房费明细信息")
                     store.removeDatabase(FolioRegisterDb());
                 return std::nullopt;
             };
         },
         "188", "  客房：208的客人01结账号已结清或不存在"},
        {"price abc", [] {}, "abc", "    结算208房间的客人01的确认房价无效"},
        {"unreadable register",
         [&] {
             store.interceptor = [](const FakeRvlStore::Request& r) -> std::optional<QString> {
                 // Stays are read together with the register, which says who belongs in the room.
                 // When it gives no answer the log treats the room's stay as unread.
                 if (r.command == cmd::kReadRecord && r.arg(tavo::protocol::arg::kItem) == kRegisterItem)
                     return QStringLiteral("<ERROR>命令响应超时</ERROR>");
                 return std::nullopt;
             };
         },
         "188", "  读取208房间的入住数据失败，房费没有结算"},
        {"unreadable folio",
         [&] {
             store.interceptor = [](const FakeRvlStore::Request& r) -> std::optional<QString> {
                 // Without the list of fees the audit cannot tell whether the night has already
                 // been billed, so it posts nothing.
                 if (r.command == cmd::kReadRecord && r.arg(tavo::protocol::arg::kKey) == "房费明细信息")
                     return QStringLiteral("<ERROR>无法连接服务器</ERROR>");
                 return std::nullopt;
             };
         },
         "188", "    结算208房间的客人01的2027-05-19房费保存失败"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The closed-folio case removed the register, so rooms and folios are put back before each
        // case.
        SetUp();
        store.interceptor = nullptr;
        // The audit below stops after step 1: its marker stays running.
        store.removeDatabase(AuditMarkerDb());
        stay(kRoom, {{QStringLiteral("客人01"), StayGuest("张三", "2027-05-17", "14:00", c.price, "2027-05-19")}});
        c.arrange();
        NightAudit night(store, setup(), login, clock, backlog);
        // The first step claims the marker, the second settles the rooms. The remaining steps are
        // not needed here.
        night.RunStep();
        night.RunStep();
        // Cleared before the checks, because fees() reads the same records the interceptor
        // refuses.
        store.interceptor = nullptr;
        EXPECT_TRUE(night.Log().contains(c.line)) << night.Log().join('\n').toStdString();
        EXPECT_TRUE(fees("金额").isEmpty());
        EXPECT_EQ(settled("客人01"), "2027-05-19");
    }

    // A guest without a folio number.
    SetUp();
    store.removeDatabase(AuditMarkerDb());
    QString block = StayGuest("张三", "2027-05-17", "14:00", "188", "2027-05-19");
    // Ten digits in place of twelve, which the audit does not accept as a folio number.
    block.replace(kFolio, QStringLiteral("2705181400"));
    stay(kRoom, {{QStringLiteral("客人01"), block}});
    EXPECT_TRUE(audit().contains("  客房：208的客人01没有结账号，或结账号错误？"));
    EXPECT_EQ(settled("客人01"), "2027-05-19");

    // An empty price still bills the night, at 0.00.
    stay(kRoom, {{QStringLiteral("客人01"), StayGuest("张三", "2027-05-17", "14:00", "", "2027-05-19")}});
    audit();
    EXPECT_EQ(fees("金额"), QStringList{"0.00"});
    EXPECT_EQ(settled("客人01"), "2027-05-20");
}

TEST_F(NightAuditTest, AJournalThatRefusesStillMovesTheDateAndSaysSo)
{
    stay(kRoom, {{QStringLiteral("客人01"), StayGuest("张三", "2027-05-17", "14:00", "188", "2027-05-19")}});
    // The trailing backslash makes the text match the journal's path and not the folio's own
    // charge database, so the fee lands and only its copy is refused.
    store.interceptor = RefuseWritesTo(QStringLiteral("房费明细信息\\"));
    const QStringList log = audit();
    EXPECT_TRUE(log.contains("    结算208房间的客人01的2027-05-19房费成功，日记账写入失败"))
        << log.join('\n').toStdString();
    EXPECT_EQ(fees("金额"), QStringList{"188.00"});
    EXPECT_EQ(settled("客人01"), "2027-05-20");
    // The copy that could not be written waits in the backlog. The date moved because the folio's
    // entry, not the journal, decides whether the night is paid.
    EXPECT_FALSE(backlog.isEmpty());
}

TEST_F(NightAuditTest, ARoomIsBilledOnceThroughItsFirstGuestUnlessItsGuestsAreBilledOneByOne)
{
    // The beds start at 客人02, so the first guest is the first one present, not necessarily 客人01.
    const QList<QPair<QString, QString>> guests{
        {QStringLiteral("客人02"), StayGuest("甲", "2027-05-17", "14:00", "100", "2027-05-19")},
        {QStringLiteral("客人03"), StayGuest("乙", "2027-05-17", "14:00", "110", "2027-05-19")},
        {QStringLiteral("客人04"), StayGuest("丙", "2027-05-17", "14:00", "120", "2027-05-19")},
    };
    stay(kRoom, guests);
    audit();
    EXPECT_EQ(fees("客人"), QStringList{"甲"});
    EXPECT_EQ(settled("客人02"), "2027-05-20");
    // Only the guest who was billed has his date moved; the others in the room keep theirs.
    EXPECT_EQ(settled("客人03"), "2027-05-19");

    // 散住客人 marks a guest billed on his own, as at check-out.
    store.removeDatabase(FolioChargeDb(kFolio));
    QList<QPair<QString, QString>> shared = guests;
    // With this tag each guest pays his own price, so the same three stays now give three fees
    // instead of one.
    for (auto& guest : shared)
        guest.second += QStringLiteral("<散住客人>1</散住客人>");
    stay(kRoom, shared);
    audit();
    EXPECT_EQ(fees("金额"), (QStringList{"100.00", "110.00", "120.00"}));
    EXPECT_EQ(settled("客人04"), "2027-05-20");
}

// 208's first bed holds 乙客, whom his folio names in 209 (a dead desk's
// late stay write), its second 张三, whom the folio names in 208. The audit
// reads the billable rooms' stays with their folios' register: 乙客 is taken
// out of 208, logged, and billed once for the night, in 209; 208 is billed
// through 张三.
TEST_F(NightAuditTest, AGuestHisFolioDoesNotNameInTheRoomIsTakenOutAndBilledOnlyWhereHeStands)
{
    rooms({{kRoom, QStringLiteral("<房间号>208</房间号><房态>住房</房态>")},
           {QStringLiteral("209"), QStringLiteral("<房间号>209</房间号><房态>住房</房态>")}});
    folios({{kFolio, QStringLiteral("<基本信息><客人姓名>张三</客人姓名></基本信息>"
                                    "<208><床位01><客人姓名>张三</客人姓名></床位01></208>"
                                    "<209><床位01><客人姓名>乙客</客人姓名></床位01></209>")}});
    stay(kRoom, {{QStringLiteral("客人01"), StayGuest("乙客", "2027-05-17", "14:00", "150", "2027-05-19")},
                 {QStringLiteral("客人02"), StayGuest("张三", "2027-05-17", "14:00", "188", "2027-05-19")}});
    stay(QStringLiteral("209"), {{QStringLiteral("客人01"), StayGuest("乙客", "2027-05-17", "14:00", "150", "2027-05-19")}});
    const QStringList log = audit();
    // Guest and room come from the same entry at the same place in both lists. The pairs are
    // sorted because the order of posting does not matter here.
    const QStringList guests = fees("客人");
    const QStringList rooms = fees("房间号");
    QStringList billed;
    for (int n = 0; n < guests.size(); ++n)
        billed.append(guests.value(n) + QLatin1Char('|') + rooms.value(n));
    billed.sort();
    EXPECT_EQ(billed, (QStringList{"乙客|209", "张三|208"})) << log.join('\n').toStdString();
    // The first bed is emptied and the second guest keeps his number, so his date is still found
    // under 客人02.
    EXPECT_EQ(guestField(kRoom, QStringLiteral("客人01"), QStringLiteral("客人姓名")), QString());
    EXPECT_EQ(settled(QStringLiteral("客人02")), "2027-05-20");
    EXPECT_EQ(settled(QStringLiteral("客人01"), QStringLiteral("209")), "2027-05-20");
    // The removal is told in the login's operation log, not in the audit's own, and exactly once.
    QStringList taken;
    for (const auto& entry : login.log())
        if (entry.content == kPhantomLogContent)
            taken.append(entry.remark);
    EXPECT_EQ(taken, QStringList{QStringLiteral("客房208：结账号270518140000的乙客不在该结账号的本房间中，已移出")});
}

TEST_F(NightAuditTest, BillableRoomsAreMatchedWithinTheStatusList)
{
    struct Case {
        const char* status;  // the room's 房态
        QStringList listed;  // Jsft
        bool billed;
    };
    // The room's status is looked for inside the listed ones, so 包房 matches 长包房. An empty status
    // counts as 空房: it is billed when that is listed and not when only 住房 is, although an empty
    // text is contained in any other. An empty list bills no room.
    const Case cases[] = {
        {"包房", {"长包房", "散客"}, true},
        {"", {"空房"}, true},
        {"", {"住房"}, false},
        {"住房", {}, false},
        {"维修", {"住房"}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.status);
        store.removeDatabase(FolioChargeDb(kFolio));
        rooms({{kRoom, QStringLiteral("<房态>%1</房态>").arg(QString::fromUtf8(c.status))}});
        stay(kRoom, {{QStringLiteral("客人01"), StayGuest("张三", "2027-05-17", "14:00", "188", "2027-05-19")}});
        audit(c.listed);
        // The stay is the same in every case and owes a night, so only the room's status decides
        // whether a fee appears.
        EXPECT_EQ(fees("金额").size(), c.billed ? 1 : 0);
    }
}

TEST_F(NightAuditTest, EveryRoomOfALargeItemIsWalked)
{
    QList<QPair<QString, QString>> records;
    // Only room 1150 of the 1200 is billable and it lies near the end, so a walk that stopped
    // after the first thousand, for instance, would post nothing.
    for (int n = 1; n <= 1200; ++n)
        records.append({QString::number(n), n == 1150 ? QStringLiteral("<房态>住房</房态>")
                                                       : QStringLiteral("<房态>空闲</房态>")});
    rooms(records);
    // The folio from SetUp names its guests in 208. Without this one the guest would not belong to
    // room 1150.
    folios({{kFolio, QStringLiteral("<1150><床位01><客人姓名>张三</客人姓名></床位01></1150>")}});
    stay(QStringLiteral("1150"),
         {{QStringLiteral("客人01"), StayGuest("张三", "2027-05-17", "14:00", "188", "2027-05-19")}});
    audit();
    EXPECT_EQ(fees("房间号"), QStringList{"1150"});
    EXPECT_EQ(settled("客人01", QStringLiteral("1150")), "2027-05-20");
}

// No stay is seeded, so the first step adds no guest lines and the log consists of the frame
// alone. The clock stands still, which gives the opening and closing lines the same stamp.
TEST_F(NightAuditTest, StepsWriteTheirLinesInOrderAndTheAuditEnds)
{
    NightAudit night(store, setup(), login, clock, backlog);
    QStringList told;
    night.lineAdded = [&](const QString& line) { told.append(line); };
    QStringList steps;
    while (!night.Finished()) {
        steps.append(night.Step());
        night.RunStep();
    }
    // Step() is read before each run, from the opening to the closing step: ten is the last of
    // eleven.
    EXPECT_EQ(steps.size(), 11);
    EXPECT_EQ(steps.last(), "10");
    // Running a finished audit changes nothing and reports -1, the value on which the loops in
    // these tests end.
    EXPECT_EQ(night.RunStep(), -1);
    const QStringList expected{
        "05-20-2027 22:30:00夜审开始：", "", "  1:结算房费：", "", "  2:检查结账号", "", "  3:次日离店客人检查", "",
        "  4:计算常客积分", "", "  5:预订检查处理", "", "  6:数据检查校对", "", "  7:统计每日指标", "", "  8:自动延住", "",
        "  9:数据备份", "", "", "05-20-2027 22:30:00夜审结束！\r\n", ""};
    EXPECT_EQ(night.Log(), expected);
    // The callback must hand over the same lines in the same order as the log, since a window can
    // show only what it is told.
    EXPECT_EQ(told, expected);
}

TEST_F(NightAuditTest, ARunningAuditOfTheSameDateKeepsASecondOneFromSettling)
{
    stay(kRoom, {{QStringLiteral("客人01"), StayGuest("张三", "2027-05-17", "14:00", "188", "2027-05-20")}});
    // The marker's key is the audit date, not the day on which the audit runs.
    const QString key = QStringLiteral("2027-05-21");
    NightAudit first(store, setup(), login, clock, backlog);
    // One step is enough to claim the marker; the audit then stands as if it were still working on
    // another screen.
    first.RunStep();
    const QString claimed = store.record(AuditMarkerDb(), kAuditMarkerItem, key).value_or(QString());
    EXPECT_EQ(GetTagValue(claimed, QStringLiteral("状态")), kAuditRunning);
    EXPECT_EQ(GetTagValue(claimed, QStringLiteral("工作站")), "10.0.0.8");
    EXPECT_EQ(GetTagValue(claimed, QStringLiteral("经手人")), "夜审员");
    EXPECT_EQ(GetTagValue(claimed, QStringLiteral("开始时间")), "2027-05-20 22:30:00");

    // A minute later, so a marker written by the second audit would show another start time and be
    // noticed below.
    clock.advanceMs(60 * 1000);
    NightAudit second(store, setup(), login, clock, backlog);
    while (second.RunStep() >= 0) {
    }
    EXPECT_TRUE(second.Yielded());
    EXPECT_TRUE(second.Log().contains("  " + kAuditElsewhere));
    // The audit that yields skips the settling only and still goes through its other steps.
    EXPECT_TRUE(second.Log().contains("  2:检查结账号"));
    EXPECT_TRUE(fees("金额").isEmpty());
    // The first audit's marker is put back as it was.
    EXPECT_EQ(tavo::TrimBlanks(store.record(AuditMarkerDb(), kAuditMarkerItem, key).value_or(QString())),
              tavo::TrimBlanks(claimed));

    // The first audit goes on where it stopped, bills the night and sets its marker to done. The
    // second one's end must not have done that for it.
    while (first.RunStep() >= 0) {
    }
    EXPECT_FALSE(first.Yielded());
    EXPECT_EQ(fees("金额"), QStringList{"188.00"});
    EXPECT_EQ(GetTagValue(store.record(AuditMarkerDb(), kAuditMarkerItem, key).value_or(QString()),
                          QStringLiteral("状态")),
              kAuditDone);

    // After a finished audit another run is allowed and bills only what is due.
    NightAudit third(store, setup(), login, clock, backlog);
    // A finished marker keeps nobody out, and the guest's date already stands at the audit date,
    // so the run adds no fee.
    while (third.RunStep() >= 0) {
    }
    EXPECT_FALSE(third.Yielded());
    EXPECT_EQ(fees("金额"), QStringList{"188.00"});
}

// The marker is in the store, but the audit can learn that neither from the reply nor from its
// settling reads. It logs the failure, bills all the same, and must still end the marker at its
// close.
TEST_F(NightAuditTest, AMarkerWrittenUnseenAndNotJudgedIsStillEndedByItsAudit)
{
    stay(kRoom, {{QStringLiteral("客人01"), StayGuest("张三", "2027-05-17", "14:00", "188", "2027-05-20")}});
    const QString key = QStringLiteral("2027-05-21");
    // The marker's write lands with its reply lost, and the reads that would
    // judge it get no answer either.
    bool disturbed = false;
    int judgingReadsLeft = WriteSettleTiming().reads;
    store.interceptor = [&](const FakeRvlStore::Request& r) -> std::optional<QString> {
        if (r.arg(tavo::protocol::arg::kDatabase) != AuditMarkerDb())
            return std::nullopt;
        // The value is stored here by hand before the timeout is returned. The flag is set first,
        // so the branch is taken once.
        if (!disturbed && r.command == cmd::kReplaceRecord) {
            disturbed = true;
            store.WriteRecord(AuditMarkerDb(), kAuditMarkerItem, key, r.arg(tavo::protocol::arg::kValue));
            return kTimeoutReply;
        }
        // Exactly as many reads are refused as the program spends on settling; the reads that
        // follow are answered again.
        if (disturbed && judgingReadsLeft > 0 && r.command == cmd::kReadRecord) {
            --judgingReadsLeft;
            return kTimeoutReply;
        }
        return std::nullopt;
    };
    NightAudit night(store, setup(), login, clock, backlog);
    while (night.RunStep() >= 0) {
    }
    EXPECT_TRUE(disturbed);
    EXPECT_TRUE(night.Log().contains(QStringLiteral("  夜审标记保存失败")));
    EXPECT_EQ(fees("金额"), QStringList{"188.00"});
    // Its own marker is ended, so the next audit is not kept out for hours.
    EXPECT_EQ(GetTagValue(store.record(AuditMarkerDb(), kAuditMarkerItem, key).value_or(QString()),
                          QStringLiteral("状态")),
              kAuditDone);
}

// The marker's end refused, and every read that would settle it refused
// too: the run says so, and the next audit of this program takes the marker
// left running for its own, while another workstation still yields to it.
TEST_F(NightAuditTest, AMarkerTheAuditCouldNotEndKeepsOnlyOtherWorkstationsOut)
{
    const SettleTiming saved = WriteSettleTiming();
    WriteSettleTiming().pauseMs = 0;
    const QString key = QStringLiteral("2027-05-21");
    stay(kRoom, {{QStringLiteral("客人01"), StayGuest("张三", "2027-05-17", "14:00", "188", "2027-05-20")}});
    // The writes an audit could not confirm are kept here. The first and the last audit share this
    // object, as two runs of one program would.
    UnconfirmedWrites kept = test::FreshWrites();
    NightAudit first(store, setup(), login, clock, backlog, kept);
    // Runs everything but the closing step, so the fault below meets the write that ends the
    // marker and not the one that claimed it.
    while (first.Step() != QString::number(NightAudit::kLastStep))
        first.RunStep();
    {
        // The write is not served and every settling read is refused, so the marker stays running
        // and its end is kept as unconfirmed.
        const LostWrite fault(store, AuditMarkerDb(), false, WriteSettleTiming().reads);
        first.RunStep();
        EXPECT_TRUE(fault.spent());
    }
    store.interceptor = nullptr;
    EXPECT_TRUE(first.Log().contains(QStringLiteral("  夜审标记保存失败"))) << first.Log().join('\n').toStdString();
    EXPECT_EQ(GetTagValue(store.record(AuditMarkerDb(), kAuditMarkerItem, key).value_or(QString()),
                          QStringLiteral("状态")),
              kAuditRunning);

    // Five minutes are far below the two hours after which a marker is taken over, so age plays no
    // part in what follows.
    clock.advanceMs(5 * 60 * 1000);
    // The setup names the same workstation, so it is the empty set of kept writes that makes this
    // audit a stranger to the marker.
    UnconfirmedWrites elsewhere = test::FreshWrites();
    NightAudit other(store, setup(), login, clock, backlog, elsewhere);
    while (other.RunStep() >= 0) {
    }
    EXPECT_TRUE(other.Yielded());

    NightAudit again(store, setup(), login, clock, backlog, kept);
    while (again.RunStep() >= 0) {
    }
    EXPECT_FALSE(again.Yielded());
    // The marker is ended by this run, so the kept write is settled and must not be carried
    // further.
    EXPECT_TRUE(kept.isEmpty());
    EXPECT_EQ(GetTagValue(store.record(AuditMarkerDb(), kAuditMarkerItem, key).value_or(QString()),
                          QStringLiteral("状态")),
              kAuditDone);
    // The first audit had billed the night and moved the date, so only the marker was left to
    // finish.
    EXPECT_EQ(fees("金额"), QStringList{"188.00"});
    WriteSettleTiming() = saved;
}

// The same after the program started again: the workstation's keeper
// holds the marker its audit could not end, so the next audit of the date
// on this workstation takes it for its own and ends it.
TEST_F(NightAuditTest, AMarkerTheAuditCouldNotEndIsTheNextRunsOwnAfterTheProgramRestarts)
{
    const SettleTiming saved = WriteSettleTiming();
    WriteSettleTiming().pauseMs = 0;
    const QString key = QStringLiteral("2027-05-21");
    stay(kRoom, {{QStringLiteral("客人01"), StayGuest("张三", "2027-05-17", "14:00", "188", "2027-05-20")}});
    {
        // No set of kept writes is passed, so the audit uses the program's own, which outlives the
        // object and is checked below.
        NightAudit first(store, setup(), login, clock, backlog);
        while (first.Step() != QString::number(NightAudit::kLastStep))
            first.RunStep();
        const LostWrite fault(store, AuditMarkerDb(), false, WriteSettleTiming().reads);
        first.RunStep();
        EXPECT_TRUE(fault.spent());
    }
    store.interceptor = nullptr;
    // Without a kept write the restart would have nothing to bring back and the test would prove
    // nothing.
    ASSERT_FALSE(ProgramAuditWrites().isEmpty());
    test::RestartTestKeeper();
    clock.advanceMs(5 * 60 * 1000);
    NightAudit again(store, setup(), login, clock, backlog);
    while (again.RunStep() >= 0) {
    }
    EXPECT_FALSE(again.Yielded()) << again.Log().join('\n').toStdString();
    EXPECT_TRUE(ProgramAuditWrites().isEmpty());
    EXPECT_EQ(GetTagValue(store.record(AuditMarkerDb(), kAuditMarkerItem, key).value_or(QString()),
                          QStringLiteral("状态")),
              kAuditDone);
    EXPECT_EQ(fees("金额"), QStringList{"188.00"});
    WriteSettleTiming() = saved;
}

// The marker was begun at 20:30:00 and the clock stands at 22:30, so exactly two hours are enough
// for a takeover.
TEST_F(NightAuditTest, AMarkerLeftRunningForTwoHoursIsTakenOver)
{
    stay(kRoom, {{QStringLiteral("客人01"), StayGuest("张三", "2027-05-17", "14:00", "188", "2027-05-19")}});
    store.putItem(AuditMarkerDb(), kAuditMarkerItem,
                  {{QStringLiteral("2027-05-21"), QStringLiteral("<经手人>甲</经手人><工作站>10.0.0.9</工作站>"
                                                                 "<开始时间>2027-05-20 20:30:00</开始时间>"
                                                                 "<状态>进行中</状态>")}});
    const QStringList log = audit();
    EXPECT_FALSE(log.contains("  " + kAuditElsewhere));
    EXPECT_EQ(fees("金额"), QStringList{"188.00"});
}

TEST_F(NightAuditTest, TwoAuditsStartingTogetherDoNotBothHoldTheMarker)
{
    // Another workstation's audit writes its marker between this audit's
    // read of the marker and its write, whose answer may then be lost: the
    // write compares, so this one yields and the other's marker stands.
    namespace arg = tavo::protocol::arg;
    const QString key = QStringLiteral("2027-05-21");
    const QString theirs = QStringLiteral("<经手人>甲</经手人><工作站>10.0.0.9</工作站>"
                                          "<开始时间>2027-05-20 22:29:59</开始时间><状态>进行中</状态>");
    for (const bool lost : {false, true}) {
        SCOPED_TRACE(lost ? "the answer lost" : "answered");
        // A new store for each pass, or the marker left by the first would meet the second at its
        // very first read.
        store = FakeRvlStore();
        SetUp();
        stay(kRoom, {{QStringLiteral("客人01"), StayGuest("张三", "2027-05-17", "14:00", "188", "2027-05-19")}});
        bool met = false;
        store.interceptor = [&](const FakeRvlStore::Request& r) -> std::optional<QString> {
            // Waits for the first conditional replace of the marker. By then this audit has read
            // that no marker was there.
            if (met || r.command != cmd::kReplaceRecord || r.arg(arg::kDatabase) != AuditMarkerDb())
                return std::nullopt;
            met = true;
            // The rival's marker goes in before the audit's replace is compared, so the value it
            // expects is no longer the one stored.
            EXPECT_EQ(store.WriteRecord(AuditMarkerDb(), kAuditMarkerItem, key, theirs), 0);
            if (!lost)
                return std::nullopt;
            // The replace is carried out by hand, so it is really compared and turned down, and
            // only then is its answer lost. The audit has to read the marker to learn that the
            // night belongs to another.
            store.ReplaceRecordIf(r.arg(arg::kDatabase), r.arg(arg::kItem), r.arg(arg::kKey), r.arg(arg::kValue),
                                  r.arg(arg::kExpectedValue));
            return QStringLiteral("<ERROR>命令响应超时</ERROR>");
        };
        const QStringList log = audit();
        ASSERT_TRUE(met);
        EXPECT_TRUE(log.contains("  " + kAuditElsewhere));
        EXPECT_TRUE(fees("金额").isEmpty());
        // The other's marker must stand unchanged, also after this audit has come to its own end.
        EXPECT_EQ(tavo::TrimBlanks(store.record(AuditMarkerDb(), kAuditMarkerItem, key).value_or(QString())), theirs);
    }
}

TEST_F(NightAuditTest, AFolioThatHoldsNoRoomIsClosedByStepTwo)
{
    const QString empty = QStringLiteral("270517100000");
    // The first folio has a room tag with a bed and is kept. The second holds only its basic data
    // and is closed, though nobody settled it at a desk.
    folios({{kFolio, QStringLiteral("<基本信息>x</基本信息><208><床位01>y</床位01></208>")},
            {empty, QStringLiteral("<基本信息><客人姓名>王五</客人姓名></基本信息>")}});
    audit();
    EXPECT_TRUE(store.record(FolioRegisterDb(), kRegisterItem, kFolio).has_value());
    EXPECT_FALSE(store.record(FolioRegisterDb(), kRegisterItem, empty).has_value());
}

TEST_F(NightAuditTest, AClaimWhoseAnswerWasLostIsTheAuditsOwn)
{
    stay(kRoom, {{QStringLiteral("客人01"), StayGuest("张三", "2027-05-17", "14:00", "188", "2027-05-19")}});
    // The claim is the first replace of the run. It is served but answered with a timeout, so the
    // audit must recognise its own marker in the store instead of yielding to itself.
    store.scriptReplyAfterServing(cmd::kReplaceRecord, QStringLiteral("<ERROR>命令响应超时</ERROR>"));
    const QStringList log = audit();
    EXPECT_FALSE(log.contains("  " + kAuditElsewhere));
    EXPECT_EQ(fees("金额"), QStringList{"188.00"});
    // Reaching the done state shows that the audit held the marker to the end and closed it.
    EXPECT_EQ(GetTagValue(store.record(AuditMarkerDb(), kAuditMarkerItem, "2027-05-21").value_or(QString()),
                          QStringLiteral("状态")),
              kAuditDone);
}
