// The fault plan itself: a refused request never reaches the server and a
// lost one does; a numbered write that does not recognise its own record,
// and a save that reports done after a refused write, are caught, while the
// claimed number passes. The retry modes catch a claim kept where the
// reopened window or the restarted program no longer finds it, and a kept
// claim another record takes for its own, and a settling that tells a
// save stored that the server does not hold.
#include "tests/support/FaultPlan.h"

#include "client/common/rules/ReadChecked.h"
#include "client/common/rules/RecordNumbering.h"
#include "client/common/rules/SettledWrite.h"
#include "shared/protocol/ProtocolWords.h"
#include "shared/text/TaggedText.h"
#include "shared/text/TextUtil.h"
#include "shared/ui/MessageSink.h"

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
        return ClaimNextRecordNo(run.api(), run.login(), kDb, kItem, kValue).claimed() ? Reported::Done
                                                                                        : Reported::Told;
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

// A window whose loading reads the entries it copies on the act: a read
// that got no answer is taken as no entries, or told.
class LoadedCopy final : public FaultScenario {
public:
    explicit LoadedCopy(bool tells) : m_tells(tells) {}
    void setUp(PlanRun& run) override
    {
        run.inspector().CreateDatabase(kDb);
        run.inspector().CreateItem(kDb, kItem, QString());
        run.inspector().WriteRecord(kDb, kItem, QStringLiteral("a"), kValue);
        run.inspector().CreateItem(kDb, kCopies, QString());
    }
    Reported load(PlanRun& run) override
    {
        const CheckedRead read = ReadChecked(run.api(), kDb, QString(), kItem);
        m_entries.clear();
        for (const auto& [key, value] : RecordsOf(read.value))
            m_entries.append(key);
        return m_tells && read.outcome == ReadOutcome::Failed ? Reported::Told : Reported::Done;
    }
    QStringList shown(PlanRun& run) override
    {
        (void)run;
        return m_entries;
    }
    Reported act(PlanRun& run) override
    {
        for (const QString& key : m_entries)
            if (run.api().WriteRecord(kDb, kCopies, key, kValue) != 0)
                return Reported::Told;
        return Reported::Done;
    }

private:
    static inline const QString kCopies = QStringLiteral("副本");
    bool m_tells;
    QStringList m_entries;
};

// Numbered by the largest key; a write without an answer is judged by
// reading it back, and a judge that fails is told. Its retry takes a fresh
// number: one fault never stores it twice, two do.
class JudgedNumbering final : public NumberedWrite {
public:
    Reported act(PlanRun& run) override
    {
        const QString key = GetNextRecordNo(run.api(), kDb, kItem);
        if (run.api().WriteRecord(kDb, kItem, key, kValue) == 0)
            return Reported::Done;
        return ReadChecked(run.api(), kDb, kItem, key).outcome == ReadOutcome::Found ? Reported::Done
                                                                                      : Reported::Told;
    }
};

// A numbered save whose claim, when its answer cannot be settled, is kept
// by the window, by an object of the program, or by the workstation's
// keeper; a kept claim found standing is taken for this save, or judged by
// its value and, when another record's, told as saved.
class KeptClaim final : public NumberedWrite {
public:
    enum class Holder { Window, Program, Keeper };
    KeptClaim(Holder holder, bool judged) : m_holder(holder), m_judged(judged) {}

    void prepare(PlanRun& run) override
    {
        (void)run;
        m_program = std::make_unique<UnconfirmedWrites>(WriteScope::InMemory(QStringLiteral("program")));
        openWindow();
    }
    Reported act(PlanRun& run) override { return save(run, QStringLiteral("甲")); }
    bool reopen(PlanRun& run) override
    {
        (void)run;
        openWindow();
        return true;
    }
    bool restart(PlanRun& run) override
    {
        m_window.reset();
        m_program.reset();
        run.restartKeeper();
        prepare(run);
        return true;
    }
    bool otherRecord(PlanRun& run) override
    {
        save(run, QStringLiteral("乙"));
        return true;
    }

private:
    static QString Value(const QString& name) { return QStringLiteral("<名称>%1</名称>").arg(name); }
    void openWindow()
    {
        m_window = std::make_unique<UnconfirmedWrites>(m_holder == Holder::Keeper
                                                           ? WriteScope{QStringLiteral("toy"), QString()}
                                                           : WriteScope::InMemory(QStringLiteral("window")));
    }
    Reported save(PlanRun& run, const QString& name)
    {
        const QString value = Value(name);
        KeptClaimIsThisSave isThisSave;
        if (m_judged)
            isThisSave = [value](const QString& stored) { return tavo::SameRecordValue(stored, value); };
        UnconfirmedWrites& pending = m_holder == Holder::Program ? *m_program : *m_window;
        const NumberClaim claim = ClaimNextRecordNo(
            run.api(), run.login(), kDb, kItem, [&value](const QString&) { return value; }, nullptr, &pending,
            isThisSave);
        if (claim.earlierRecord)
            tavo::ui::Messages().showMessage(
                KeptSaveFoundText(claim.earlierRecord->key + QLatin1Char(' ') +
                                  tavo::GetTagValue(claim.earlierRecord->record, QStringLiteral("名称"))),
                QString());
        return claim.claimed() ? Reported::Done : Reported::Told;
    }

    Holder m_holder;
    bool m_judged;
    std::unique_ptr<UnconfirmedWrites> m_program;
    std::unique_ptr<UnconfirmedWrites> m_window;
};

// Two records written in turn; a first write without an answer stops the
// save, told unconfirmed. Its window opened again tells the save stored
// without looking (told saved when its second record was never written).
class HastySettling final : public NumberedWrite {
public:
    Reported act(PlanRun& run) override
    {
        for (const QString& key : {QStringLiteral("a"), QStringLiteral("b")}) {
            if (run.api().WriteRecord(kDb, kItem, key, kValue) != 0) {
                tavo::ui::Messages().showMessage(SaveUnconfirmedText(), kSaveUnconfirmedTitle);
                return Reported::Told;
            }
        }
        return Reported::Done;
    }
    bool reopen(PlanRun& run) override
    {
        (void)run;
        tavo::ui::Messages().showMessage(KeptSaveFoundText(QStringLiteral("甲")), QString());
        return true;
    }
};

QStringList Failures(const std::function<void()>& plan)
{
    ::testing::TestPartResultArray results;
    {
        ::testing::ScopedFakeTestPartResultReporter reporter(
            ::testing::ScopedFakeTestPartResultReporter::INTERCEPT_ONLY_CURRENT_THREAD, &results);
        plan();
    }
    QStringList texts;
    for (int i = 0; i < results.size(); ++i)
        texts.append(QString::fromUtf8(results.GetTestPartResult(i).message()));
    return texts;
}

QStringList Failures(const ScenarioRow& row, bool twoFaults = false)
{
    return Failures([&] {
        if (twoFaults)
            RunTwoFaultPlan(row);
        else
            RunFaultPlan(row);
    });
}

QStringList ModeFailures(KeptClaim::Holder holder, bool judged, RetryMode mode)
{
    const ScenarioRow row{"kept claim", [=] { return std::make_unique<KeptClaim>(holder, judged); }};
    return Failures([&] { EXPECT_EQ(RunRetryMode(row, mode), 1); });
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

TEST(FaultPlan, ALoadingReadTakenAsAnEmptyListIsCaughtAndOneToldPasses)
{
    const QStringList silent = Failures({"silent loading", [] { return std::make_unique<LoadedCopy>(false); }});
    for (const char* fault : {"refused", "lost reply"}) {
        const QString where = QStringLiteral("silent loading, loading request 1 (读取记录) %1").arg(QString::fromUtf8(fault));
        EXPECT_FALSE(silent.filter(where + QStringLiteral(": the loading told nothing and the window shows")).isEmpty())
            << silent.join('\n').toStdString();
        EXPECT_FALSE(silent.filter(where + QStringLiteral(": after the disturbed save")).isEmpty())
            << silent.join('\n').toStdString();
    }
    EXPECT_EQ(Failures({"told loading", [] { return std::make_unique<LoadedCopy>(true); }}), QStringList{});
}

TEST(FaultPlan, AWriteWhoseJudgeFailedTooIsCaughtOnlyByTwoFaults)
{
    const ScenarioRow row{"judged numbering", [] { return std::make_unique<JudgedNumbering>(); }};
    EXPECT_EQ(Failures(row), QStringList{});
    const QStringList failures = Failures(row, true);
    EXPECT_FALSE(failures
                     .filter(QStringLiteral("judged numbering, request 4 (修改记录) lost reply, then request 5 (读取记录) "
                                            "refused: after the retry, unlike the undisturbed end"))
                     .isEmpty())
        << failures.join('\n').toStdString();
    EXPECT_TRUE(IsWriteWord(tavo::protocol::cmd::kReplaceRecord));
    EXPECT_FALSE(IsWriteWord(tavo::protocol::cmd::kReadRecord));
}

TEST(RetryModes, AClaimKeptByTheWindowIsStoredTwiceOnceTheWindowIsOpenedAgain)
{
    const QStringList failures = ModeFailures(KeptClaim::Holder::Window, true, RetryMode::Reopened);
    EXPECT_FALSE(failures
                     .filter(QStringLiteral("kept claim, window reopened: request "))
                     .filter(QStringLiteral("(替换记录) lost reply, then 3 requests refused"))
                     .filter(QStringLiteral("stored 2 times in DATA\\ITEMS.RVL|条目"))
                     .isEmpty())
        << failures.join('\n').toStdString();
}

TEST(RetryModes, AClaimKeptInTheProgramsMemoryOutlivesTheWindowButNotARestart)
{
    EXPECT_EQ(ModeFailures(KeptClaim::Holder::Program, true, RetryMode::Reopened), QStringList{});
    const QStringList failures = ModeFailures(KeptClaim::Holder::Program, true, RetryMode::Restarted);
    EXPECT_FALSE(failures.filter(QStringLiteral("program restarted")).filter(QStringLiteral("stored 2 times")).isEmpty())
        << failures.join('\n').toStdString();
}

TEST(RetryModes, AKeptClaimAnotherRecordTakesForItsOwnIsCaught)
{
    const QStringList failures = ModeFailures(KeptClaim::Holder::Keeper, false, RetryMode::OtherRecord);
    // The other record was told saved and is not stored; the first is
    // stored twice by its retry, under the other's number.
    EXPECT_FALSE(failures.filter(QStringLiteral("other record first"))
                     .filter(QStringLiteral("the retry was told saved, yet differs DATA\\ITEMS.RVL|条目|2: "
                                            "<名称>甲</名称> instead of <名称>乙</名称>"))
                     .isEmpty())
        << failures.join('\n').toStdString();
    EXPECT_FALSE(failures.filter(QStringLiteral("stored 2 times")).isEmpty()) << failures.join('\n').toStdString();
}

TEST(RetryModes, AClaimInTheKeeperJudgedByItsValuePassesEveryModeAndAScenarioWithoutHooksIsListed)
{
    const ScenarioRow kept{"kept claim", [] { return std::make_unique<KeptClaim>(KeptClaim::Holder::Keeper, true); }};
    QStringList lacks{QStringLiteral("?")};
    EXPECT_EQ(Failures([&] { lacks = RunRetryModes(kept); }), QStringList{});
    EXPECT_EQ(lacks, QStringList{});
    const ScenarioRow bare{"claimed numbering", [] { return std::make_unique<ClaimedNumbering>(); }};
    EXPECT_EQ(Failures([&] { lacks = RunRetryModes(bare); }), QStringList{});
    EXPECT_EQ(lacks, (QStringList{QStringLiteral("window reopened"), QStringLiteral("program restarted"),
                                  QStringLiteral("other record first")}));
}

// Nothing told saved that is not stored: a settling that tells the save
// stored while its second record was never written is caught when it tells.
TEST(RetryModes, ASaveToldStoredThatTheServerDoesNotHoldIsCaught)
{
    const ScenarioRow row{"hasty settling", [] { return std::make_unique<HastySettling>(); }};
    const QStringList failures = Failures([&] { RunRetryMode(row, RetryMode::Reopened); });
    EXPECT_FALSE(failures.filter(QStringLiteral("hasty settling, window reopened: request 1 (修改记录) lost reply"))
                     .filter(QStringLiteral("a settling told it saved, yet missing DATA\\ITEMS.RVL|条目|b"))
                     .isEmpty())
        << failures.join('\n').toStdString();
}

}  // namespace hostra::test::faults
