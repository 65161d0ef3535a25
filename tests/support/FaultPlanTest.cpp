// The fault plan itself: a refused request never reaches the server and a
// lost one does; a numbered write that does not recognise its own record,
// and a save that reports done after a refused write, are caught, while the
// claimed number passes.
#include "tests/support/FaultPlan.h"

#include "client/common/rules/RecordNumbering.h"
#include "shared/protocol/ProtocolWords.h"

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

namespace hostra::test::faults {

namespace {

const QString kDb = QStringLiteral("DATA\\ITEMS.RVL");
const QString kItem = QStringLiteral("条目");
const QString kValue = QStringLiteral("<名称>甲</名称>");

class NumberedWrite : public FaultScenario {
public:
    void setUp(PlanRun& run) override
    {
        run.inspector().CreateDatabase(kDb);
        run.inspector().CreateItem(kDb, kItem, QString());
    }
};

// Numbered by the largest key and written again under a fresh number when
// the answer is no success: a lost answer stores the entry twice.
class NaiveNumbering final : public NumberedWrite {
public:
    Reported act(PlanRun& run) override
    {
        for (int attempt = 0; attempt < 2; ++attempt) {
            if (run.api().WriteRecord(kDb, kItem, GetNextRecordNo(run.api(), kDb, kItem), kValue) == 0)
                return Reported::Done;
        }
        return Reported::Told;
    }
};

// The same write claimed: the retry after a lost answer finds its own value.
class ClaimedNumbering final : public NumberedWrite {
public:
    Reported act(PlanRun& run) override
    {
        return ClaimNextRecordNo(run.api(), run.login(), kDb, kItem, kValue).isEmpty() ? Reported::Told
                                                                                         : Reported::Done;
    }
};

// Two writes whose results are not looked at: a refused one is reported done.
class UncheckedWrites final : public NumberedWrite {
public:
    Reported act(PlanRun& run) override
    {
        run.api().WriteRecord(kDb, kItem, QStringLiteral("a"), kValue);
        run.api().WriteRecord(kDb, kItem, QStringLiteral("b"), kValue);
        return Reported::Done;
    }
};

QStringList Failures(const ScenarioRow& row)
{
    ::testing::TestPartResultArray results;
    {
        ::testing::ScopedFakeTestPartResultReporter reporter(
            ::testing::ScopedFakeTestPartResultReporter::INTERCEPT_ONLY_CURRENT_THREAD, &results);
        RunFaultPlan(row);
    }
    QStringList texts;
    for (int i = 0; i < results.size(); ++i)
        texts.append(QString::fromUtf8(results.GetTestPartResult(i).message()));
    return texts;
}

}  // namespace

TEST(FaultChannel, ARefusedRequestNeverReachesTheServerAndALostOneDoes)
{
    PlanRun run;
    ASSERT_TRUE(run.ready());
    NaiveNumbering().setUp(run);
    struct Case {
        Fault fault;
        bool stored;
    };
    for (const Case& c : {Case{Fault::Refused, false}, Case{Fault::Lost, true}}) {
        SCOPED_TRACE(FaultName(c.fault));
        run.inspector().DeleteRecord(kDb, kItem, QStringLiteral("k"));
        run.channel().arm(2, c.fault);
        EXPECT_TRUE(run.api().ReadRecord(kDb, kItem, QStringLiteral("k")).contains(tavo::protocol::kErrorMark));
        EXPECT_EQ(run.api().WriteRecord(kDb, kItem, QStringLiteral("k"), kValue), 1);
        EXPECT_TRUE(run.channel().fired());
        EXPECT_EQ(run.channel().words(),
                  (QStringList{tavo::protocol::cmd::kReadRecord, tavo::protocol::cmd::kSetRecord}));
        run.channel().disarm();
        EXPECT_EQ(run.inspector().ReadRecord(kDb, kItem, QStringLiteral("k")).contains(QStringLiteral("<名称>甲")), c.stored);
    }
}

TEST(FaultPlan, AnEntryStoredTwiceAfterALostAnswerIsCaught)
{
    const QStringList failures = Failures({"naive numbering", [] { return std::make_unique<NaiveNumbering>(); }});
    EXPECT_FALSE(failures.filter(QStringLiteral("lost reply: after the disturbed save")).isEmpty())
        << failures.join('\n').toStdString();
    EXPECT_FALSE(failures.filter(QStringLiteral("stored 2 times in DATA\\ITEMS.RVL|条目")).isEmpty())
        << failures.join('\n').toStdString();
    EXPECT_TRUE(failures.filter(QStringLiteral("refused: after")).isEmpty()) << failures.join('\n').toStdString();
}

TEST(FaultPlan, ASaveReportedDoneWithAWriteRefusedIsCaught)
{
    const QStringList failures = Failures({"unchecked writes", [] { return std::make_unique<UncheckedWrites>(); }});
    EXPECT_FALSE(failures.filter(QStringLiteral("reported done, yet missing DATA\\ITEMS.RVL|条目|a")).isEmpty())
        << failures.join('\n').toStdString();
    EXPECT_FALSE(failures.filter(QStringLiteral("after the retry, unlike the undisturbed end")).isEmpty())
        << failures.join('\n').toStdString();
}

TEST(FaultPlan, AClaimedNumberPassesEveryFault)
{
    ScenarioRow row{"claimed numbering", [] { return std::make_unique<ClaimedNumbering>(); }};
    EXPECT_EQ(Failures(row), QStringList{});
    EXPECT_GT(RunFaultPlan(row), 2);
}

}  // namespace hostra::test::faults
