// The income statistics over journals in the in-memory store: the day total
// beside a charge named 总计, group columns kept between runs, the group
// settlements with a record whose amount is no number, and the spans that
// make nothing.
#include "client/core/CommandExchange.h"
#include "client/folios/rules/FolioPaths.h"
#include "client/reports/rules/IncomeStatistics.h"
#include "shared/protocol/ProtocolWords.h"
#include "tests/support/FakeRvlStore.h"
#include "tests/support/RecordingMessageSink.h"

#include <gtest/gtest.h>

using namespace hostra;
using namespace hostra::reports;

namespace {

const QString kRoomFees = QStringLiteral("房费明细信息");
const QString kGroups = QStringLiteral("团队结算信息");

// Builds the body of a room fee record. The name tag is written even for an empty name, which
// gives a charge that belongs to no column.
QString Fee(const QString& name, const QString& amount)
{
    return QStringLiteral("<费用名称>%1</费用名称><金额>%2</金额>").arg(name, amount);
}

// An empty unit leaves its tag out altogether, while the group and amount tags are written even
// when empty.
QString Settlement(const QString& group, const QString& unit, const QString& amount)
{
    QString record = QStringLiteral("<团队编号>%1</团队编号>").arg(group);
    if (!unit.isEmpty())
        record += QStringLiteral("<单位名称>%1</单位名称>").arg(unit);
    return record + QStringLiteral("<金额>%1</金额>").arg(amount);
}

const ReportKind& Kind(const char16_t* name)
{
    const ReportKind* kind = FindReportKind(QString::fromUtf16(name));
    EXPECT_NE(kind, nullptr);
    return *kind;
}

class IncomeStatisticsTest : public ::testing::Test {
protected:
    // The item name is used twice: it helps choose the database path for the day, and it names the
    // item inside that database.
    void putJournal(const QString& item, const QDate& day, const QList<QPair<QString, QString>>& records)
    {
        store.putItem(folios::ChargeJournalDb(item, day), item, records);
    }

    // The sink is not handed to the statistics; the reversed span test reads the refusal message
    // from it.
    tavo::ui::RecordingMessageSink sink;
    FakeRvlStore store;
    QStringList titles;
    // Titles are collected in the order they are set, so the tests can check the progress titles
    // as well as the final one. The list is declared first because the callback writes to it.
    IncomeStatistics statistics{store, [this](const QString& title) { titles << title; }};
    const QDate june14{2027, 6, 14};
    const QDate june15{2027, 6, 15};
};

}  // namespace

TEST_F(IncomeStatisticsTest, AChargeNamedTotalGetsItsOwnColumnBesideTheDayTotal)
{
    // The charge without a name counts nowhere: the day total is 60.00 + 40.00 = 100.00, not
    // 109.00.
    putJournal(kRoomFees, june14,
               {{"1", Fee("房费", "60.00")}, {"2", Fee("总计", "40.00")}, {"3", Fee("", "9.00")}});
    const ReportKind& kind = Kind(u"房费收入统计表");
    ReportRows rows{kind.captions};
    ASSERT_TRUE(statistics.MakeFyTj(kind, june14, june14, rows));

    ASSERT_EQ(rows.size(), 3);
    // Column 1 is the fixed day total and column 3 the charge that happens to share its caption.
    // Finding a charge's column by caption over the whole row would add the 40.00 to the day
    // total's cell.
    EXPECT_EQ(rows[0], QStringList({"日期", "总计", "房费", "总计"}));
    EXPECT_EQ(rows[1], QStringList({"2027-06-14", "100.00", "60.00", "40.00"}));
    EXPECT_EQ(rows[2], QStringList({"合计", "100.00", "60.00", "40.00"}));
    // One title names the day being worked on, and the last names the span, even when it is a
    // single day.
    EXPECT_EQ(titles, QStringList({"房费收入统计表(处理2027-06-14)", "房费收入统计表(2027-06-14到2027-06-14)"}));
}

TEST_F(IncomeStatisticsTest, GroupColumnsStayForTheNextRunAndDaysWithoutJournalShowZero)
{
    // New columns are appended in the order their names are met, here A and then B, and a negative
    // amount lowers the day total: 10.00 - 2.50 = 7.50.
    putJournal(kRoomFees, june14, {{"1", Fee("A", "10.00")}, {"2", Fee("B", "-2.50")}});
    putJournal(kRoomFees, QDate(2027, 7, 1), {{"1", Fee("C", "7.00")}, {"2", Fee("B", "1.00")}});
    const ReportKind& kind = Kind(u"房费收入统计表");
    ReportRows rows{kind.captions};
    ASSERT_TRUE(statistics.MakeFyTj(kind, june14, june15, rows));
    EXPECT_EQ(rows[1], QStringList({"2027-06-14", "7.50", "10.00", "-2.50"}));
    // A day without a journal still gets its row, with a total of 0.00 and blank group cells.
    EXPECT_EQ(rows[2], QStringList({"2027-06-15", "0.00", "", ""}));
    EXPECT_EQ(rows[3], QStringList({"合计", "7.50", "10.00", "-2.50"}));

    // The second run begins with the first run's columns.
    ASSERT_TRUE(statistics.MakeFyTj(kind, QDate(2027, 7, 1), QDate(2027, 7, 1), rows));
    // The rows of the first run were passed in again: its captions stay, its day and total rows
    // are gone.
    ASSERT_EQ(rows.size(), 3);
    EXPECT_EQ(rows[0], QStringList({"日期", "总计", "A", "B", "C"}));
    // C comes first in this journal but stands after B, whose column already existed. A has no
    // charge, so its cell is blank in the day row and 0.00 in the total row.
    EXPECT_EQ(rows[1], QStringList({"2027-07-01", "8.00", "", "1.00", "7.00"}));
    EXPECT_EQ(rows[2], QStringList({"合计", "8.00", "0.00", "1.00", "7.00"}));
}

TEST_F(IncomeStatisticsTest, DepositsAddCreditAndReceivedIntoTheirKind)
{
    const QString deposits = QStringLiteral("信用押金信息");
    // A record may hold either amount or both. 现金押金 gets 600.00 + 0.50 + 0.25 = 600.75, and with
    // the 3000.00 of 担保 the day makes 3600.75.
    putJournal(deposits, june14,
               {{"1", "<信用保证种类>现金押金</信用保证种类><实收金额>600.00</实收金额>"},
                {"2", "<信用保证种类>担保</信用保证种类><信用金额>3000.00</信用金额>"},
                {"3", "<信用保证种类>现金押金</信用保证种类><信用金额>0.50</信用金额><实收金额>0.25</实收金额>"}});
    const ReportKind& kind = Kind(u"信用押金收款统计表");
    ReportRows rows{kind.captions};
    ASSERT_TRUE(statistics.MakeFyTj(kind, june14, june14, rows));
    EXPECT_EQ(rows[0], QStringList({"日期", "总计", "现金押金", "担保"}));
    EXPECT_EQ(rows[1], QStringList({"2027-06-14", "3600.75", "600.75", "3000.00"}));
}

TEST_F(IncomeStatisticsTest, GroupSettlementsCountEveryRecordAndSplitBySign)
{
    // The third record has no group number and is left out, so its 99.00 is missing from the
    // totals below.
    putJournal(kGroups, june14,
               {{"1", Settlement("931000001", "甲公司", "700.00")},
                {"2", Settlement("931000002", "", "50.00")},
                {"3", Settlement("", "无团队", "99.00")}});
    // An amount that is no number, or is empty, still counts as a settlement but adds no money.
    putJournal(kGroups, june15,
               {{"1", Settlement("931000001", "乙公司", "-200.00")}, {"2", Settlement("931000001", "", "x")},
                {"3", Settlement("931000002", "丙公司", "")}});
    const ReportKind& kind = Kind(u"团队结算统计清单");
    ReportRows rows{kind.captions};
    ASSERT_TRUE(statistics.MakeTdFyTj(kind, june14, june15, rows));

    ASSERT_EQ(rows.size(), 4);
    // Three records over both days: 700.00 in, 200.00 back (written without its sign), 500.00 net.
    // The unit stays 甲公司 although the next day says 乙公司.
    EXPECT_EQ(rows[1], QStringList({"1", "931000001", "甲公司", "3", "700.00", "200.00", "500.00", ""}));
    // The unit of the group's first record stays, even when it is empty.
    EXPECT_EQ(rows[2], QStringList({"2", "931000002", "", "2", "50.00", "", "50.00", ""}));
    // The totals add up the two groups: 3 + 2 records, 750.00 - 200.00 = 550.00.
    EXPECT_EQ(rows[3], QStringList({"合计", "", "", "5", "750.00", "200.00", "550.00", ""}));
    EXPECT_EQ(titles.last(), "团队结算统计清单(2027-06-14到2027-06-15)");
}

TEST_F(IncomeStatisticsTest, AReversedSpanIsRefusedWithItsMessageAndNoRows)
{
    // The two kinds go through different methods, and both must refuse in the same way.
    for (const char16_t* name : {u"房费收入统计表", u"团队结算统计清单"}) {
        sink.calls.clear();
        const ReportKind& kind = Kind(name);
        // The extra blank row stands for an earlier result, so the check below proves that a
        // refusal cuts the rows back to the captions.
        ReportRows rows{kind.captions, QStringList(kind.captions.size())};
        const bool made = kind.action == ReportAction::IncomeByDay
                              ? statistics.MakeFyTj(kind, june15, june14, rows)
                              : statistics.MakeTdFyTj(kind, june15, june14, rows);
        EXPECT_FALSE(made);
        EXPECT_EQ(rows, ReportRows{kind.captions});
        ASSERT_EQ(sink.calls.size(), 1);
        EXPECT_EQ(sink.calls[0].text, "统计报表起始日期不能大于终止日期");
        EXPECT_EQ(sink.calls[0].title, "时段错误");
    }
    // The refusal comes before the first title is set, so the window would keep its old one.
    EXPECT_TRUE(titles.isEmpty());
}

TEST(ReadJournal, TakesTheRecordsInStoredOrderAndNothingFromAFailedRead)
{
    FakeRvlStore store;
    const QString db = QStringLiteral("kzxx\\房费明细信息\\27\\06\\270614.rvl");
    // Key 3 is stored before key 2, and the record with the empty body between them must be
    // dropped.
    store.putItem(db, kRoomFees, {{"3", Fee("a", "1.00")}, {"1", ""}, {"2", Fee("b", "2.00")}});
    const QList<JournalRecord> records = ReadJournal(store, db, kRoomFees);
    ASSERT_EQ(records.size(), 2);
    EXPECT_EQ(records[0].key, "3");
    EXPECT_EQ(records[1].key, "2");
    // The whole journal is fetched in one request, not one for each record.
    EXPECT_EQ(store.requestCount(tavo::protocol::cmd::kReadRecord), 1);

    EXPECT_TRUE(ReadJournal(store, QStringLiteral("kzxx\\none.rvl"), kRoomFees).isEmpty());
    // The database still holds its records, so an empty result here comes from the failed reply
    // alone.
    store.scriptReply(tavo::protocol::cmd::kReadRecord, kTimeoutReply);
    EXPECT_TRUE(ReadJournal(store, db, kRoomFees).isEmpty());
}

// A journal is judged by the reply's frame: a short journal whose record is
// named like the error block is a journal; a read that got no answer is
// unknown, told apart from a day without a journal.
TEST(ReadJournal, AShortJournalHoldingVerdictTextIsReadAndAnUnansweredOneIsTold)
{
    FakeRvlStore store;
    const QString db = QStringLiteral("kzxx\\房费明细信息\\27\\06\\270614.rvl");
    // The record's key makes the served reply contain an ERROR tag. Searching the text for that
    // tag would take this good journal for a failure.
    store.putItem(db, kRoomFees, {{"ERROR", Fee("a", "1.00")}});
    bool answered = false;
    const QList<JournalRecord> records = ReadJournal(store, db, kRoomFees, &answered);
    EXPECT_TRUE(answered);
    ASSERT_EQ(records.size(), 1);
    EXPECT_EQ(records[0].key, "ERROR");

    EXPECT_TRUE(ReadJournal(store, QStringLiteral("kzxx\\none.rvl"), kRoomFees, &answered).isEmpty());
    // The store did reply, so a missing database counts as answered: there is no journal, and that
    // is known.
    EXPECT_TRUE(answered);
    for (const bool lost : {false, true}) {
        if (lost)
            store.scriptReplyAfterServing(tavo::protocol::cmd::kReadRecord, kTimeoutReply);
        else
            store.scriptReply(tavo::protocol::cmd::kReadRecord, kNoConnectionReply);
        // The list is empty just as for a missing journal; the flag alone tells them apart. It is
        // still true when the first pass begins, so the call has to set it to false.
        EXPECT_TRUE(ReadJournal(store, db, kRoomFees, &answered).isEmpty());
        EXPECT_FALSE(answered);
    }
}

// A day whose journal could not be read is named: the report counts nothing
// of it and must say so; the other days count as always.
TEST_F(IncomeStatisticsTest, ADayWhoseJournalGetsNoAnswerIsNamedAndTheOthersCount)
{
    putJournal(kRoomFees, june14, {{"1", Fee("房费", "100.00")}});
    putJournal(kRoomFees, june15, {{"1", Fee("房费", "80.00")}});
    for (const bool lost : {false, true}) {
        SCOPED_TRACE(lost ? "lost" : "refused");
        // Counts the journal reads of this pass. The span takes its days in order with one read
        // each, so the second read is that of June 15.
        int reads = 0;
        store.interceptor = [&](const FakeRvlStore::Request& r) -> std::optional<QString> {
            // The command is tested first, so requests of another kind do not move the count.
            if (r.command != tavo::protocol::cmd::kReadRecord || ++reads != 2)
                return std::nullopt;
            return lost ? kTimeoutReply : kNoConnectionReply;
        };
        const ReportKind& kind = Kind(u"房费收入统计表");
        ReportRows rows{kind.captions};
        // An unread day does not make the run fail: it still returns true, and the caller has to
        // look at unread().
        ASSERT_TRUE(statistics.MakeFyTj(kind, june14, june15, rows));
        EXPECT_EQ(statistics.unread(), QStringList{"2027-06-15"});
        // value() gives an empty text when a row or cell is missing, so a short result fails the
        // check instead of ending the program.
        EXPECT_EQ(rows.value(1).value(1), "100.00");
        // The interceptor holds references to this pass's variables and has to go before they do.
        // Removing it here also lets the next run read both days.
        store.interceptor = nullptr;
        rows = ReportRows{kind.captions};
        ASSERT_TRUE(statistics.MakeFyTj(kind, june14, june15, rows));
        // The list of unread days belongs to one run; a good run after a bad one starts it afresh.
        EXPECT_TRUE(statistics.unread().isEmpty());
        EXPECT_EQ(rows.value(2).value(1), "80.00");
    }
}
