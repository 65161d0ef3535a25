// The call accounting's saves under the fault plan: a pricing pass over the
// calls the collector stored in the day database, and the rate tables saved.
// Each request refused or its reply lost, then the next tick or the
// operator's retry, compared with the undisturbed save.
#include "client/core/LoginState.h"
#include "client/telephony/rules/AccntConfig.h"
#include "client/telephony/rules/CallPricing.h"
#include "client/telephony/rules/CollectorFeed.h"
#include "client/telephony/ui/Accntfrm.h"
#include "client/widgets/FlexGrid.h"
#include "client/widgets/ImageButton.h"
#include "shared/protocol/ProtocolWords.h"
#include "shared/text/TaggedText.h"
#include "tests/client/telephony/rules/CallTestData.h"
#include "tests/client/telephony/ui/TelephonyTestSupport.h"
#include "tests/support/FaultPlan.h"
#include "tests/support/GridTestSupport.h"
#include "tests/support/RecordingBeeper.h"

#include <QCoreApplication>
#include <QTabWidget>
#include <QTimer>

#include <gtest/gtest.h>

namespace hostra::test::faults {

namespace {

const QString kStation = QStringLiteral("Bill\\STATION.RVL");
const QString kFeeDb = QStringLiteral("Bill\\FEE.RVL");
const QString kListItem = QStringLiteral("费率定义");
const QString kParaItem = QStringLiteral("系统参数");

QStringList Rows(const FlexGrid& grid)
{
    QStringList rows;
    for (int r = 0; r < grid.Rows(); ++r)
        rows.append(grid.Matrix().RowTexts(r).join(QLatin1Char('|')));
    return rows;
}

void WriteItem(ProtocolApi& api, const QString& db, const QString& item, const QList<QStringList>& rows)
{
    QString text;
    for (const auto& [key, value] : GridRecords(rows))
        text += tavo::OpenTag(key) + QStringLiteral("\r\n") + value + tavo::CloseTag(key) + QStringLiteral("\r\n");
    api.CreateDatabase(db);
    api.CreateItem(db, item, QString());
    ASSERT_EQ(api.WriteRecord(db, QString(), item, text), 0);
}

class TelephonyScenario : public FaultScenario {
public:
    enum class Action { Pricing, RateTables };
    explicit TelephonyScenario(Action action) : m_action(action) {}
    ~TelephonyScenario() override
    {
        window.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    void setUp(PlanRun& run) override
    {
        ProtocolApi& api = run.inspector();
        WriteItem(api, kFeeDb, kParaItem, SampleFeePara());
        if (m_action == Action::RateTables)
            return;
        WriteItem(api, kStation, QStringLiteral("分机信息"), SampleUserList());
        WriteItem(api, kFeeDb, kListItem, SampleFeeList());
        // Two calls the collector stored today, not priced yet.
        const QString day = run.clock().today().toString(QStringLiteral("yyyy-MM-dd"));
        const QList<CollectorCall> calls{
            {{"分机号", "8001"}, {"被叫号码", "01062345678"}, {"话始日期", day}, {"话始时间", "09:00:00"}, {"通话时长", "95"}},
            {{"分机号", "8002"}, {"被叫号码", "88881234"}, {"话始日期", day}, {"话始时间", "10:00:00"}, {"通话时长", "40"}}};
        MemoryLoginState collector;
        ASSERT_EQ(FeedCalls(api, collector, CallDayDatabase(QStringLiteral("Bill\\"), run.clock().today()), calls).failed,
                  0);
    }
    // The window loads the extensions and both rate tables: one that could
    // not be read is told, and neither priced from nor saved over.
    Reported load(PlanRun& run) override
    {
        const int mark = run.mark();
        window = std::make_unique<Accntfrm>(run.api(), run.clock(), m_config);
        window->Timer1()->stop();  // the plan ticks by hand
        window->SetBeeper(&m_beeper);
        window->show();
        // What the window found of an earlier pass as it opened is no
        // failure of its loading.
        QStringList told = run.messagesSince(mark);
        told.removeIf([](const QString& text) { return text.startsWith(kKeptSettledPrefix); });
        if (m_action == Action::RateTables) {
            window->AccntTab()->setCurrentIndex(2);
            // The clerk types the rate in, unless the table shows it stored.
            if (!Rows(*window->FeeList()).join(QLatin1Char('\n')).contains(QStringLiteral("010|"))) {
                TypeKeys(*window->FeeList(), QStringLiteral("010\r    \r0.3\r北京\r"));
                EXPECT_EQ(window->FeeList()->Tag(), QStringLiteral("已修改"));
            }
        }
        return told.isEmpty() ? Reported::Done : Reported::Told;
    }
    QStringList shown(PlanRun& run) override
    {
        (void)run;
        QStringList lines;
        for (FlexGrid* grid : {window->UserList(), window->FeePara(), window->FeeList()})
            lines.append(grid->objectName() + QStringLiteral(": ") + Rows(*grid).join(QStringLiteral(" / ")));
        return lines;
    }
    // A pass that did not get through says so by leaving the day's file
    // time unnoted: the next tick, its retry, passes again.
    Reported act(PlanRun& run) override
    {
        const int mark = run.mark();
        if (m_action == Action::Pricing) {
            window->Timer1_Timer();
            if (window->BillDateTag().isEmpty())
                return Reported::Told;
        } else {
            window->FeeModify()->click();
        }
        // A call an earlier pass left unconfirmed, told found priced, is no
        // failure of this pass.
        return WithoutKeptSavesFound(run.messagesSince(mark)).isEmpty() ? Reported::Done : Reported::Told;
    }
    // The pricing's next ordinary action: the timer's next tick, which finds
    // nothing left to price.
    void next(PlanRun& run) override
    {
        (void)run;
        if (m_action == Action::Pricing)
            window->Timer1_Timer();
    }
    QStringList invariants(PlanRun& run) override
    {
        ProtocolApi& api = run.inspector();
        if (m_action == Action::RateTables) {
            // A table shown as saved (its mark cleared) is stored.
            const bool stored = api.ReadRecord(kFeeDb, QString(), kListItem).contains(QStringLiteral("<010>"));
            if (window->FeeList()->Tag().isEmpty() && !stored)
                return {QStringLiteral("the rate table is shown saved but is not stored")};
            return {};
        }
        // Every listed call is stored priced.
        const QString day = CallDayDatabase(QStringLiteral("Bill\\"), run.clock().today());
        const QString item = api.ReadRecord(day, QString(), kCallItem);
        const int priced = int(item.count(kPricedMark));
        const int listed = window->LjjfQd()->Rows() - 1;
        if (listed > priced)
            return {QStringLiteral("%1 calls listed, %2 stored priced").arg(listed).arg(priced)};
        return {};
    }
    QStringList attemptLogged() const override { return {QStringLiteral("修改号码费率定义信息")}; }
    Accntfrm* pricingWindow() const { return window.get(); }
    // The retry modes. The pricing pass: the window closed and opened
    // again, the program started again (its keeper read anew), the window
    // settling what a pass left unconfirmed as it opens and its timer then
    // ticking once; and a rate for 021 (no call of the day dials it) saved
    // first through the same window, which then goes back to its pricing
    // page. The rate tables: the window opened again (or after a restart)
    // tells whether the table left unconfirmed stands, the clerk typing the
    // rate in again when it does not; and a parameter changed and saved
    // first through the same window, whose save button stores every table
    // marked as changed.
    bool reopen(PlanRun& run) override { return reopenWindow(run, false); }
    bool restart(PlanRun& run) override { return reopenWindow(run, true); }
    bool otherRecord(PlanRun& run) override
    {
        (void)run;
        if (m_action == Action::RateTables) {
            FlexGrid& para = *window->FeePara();
            ClickCell(para, 2, 1);
            TypeKeys(para, QStringLiteral("\x1b" "1.5\r"));
            EXPECT_EQ(para.Tag(), QStringLiteral("已修改"));
            window->FeeModify()->click();
            return true;
        }
        window->AccntTab()->setCurrentIndex(2);
        TypeKeys(*window->FeeList(), QStringLiteral("021\r    \r0.4\r上海\r"));
        window->FeeModify()->click();
        window->AccntTab()->setCurrentIndex(0);
        return true;
    }
    QString cannotMeet(RetryMode mode) const override
    {
        if (mode != RetryMode::EqualRecord && mode != RetryMode::RemarkChanged)
            return {};
        if (m_action == Action::RateTables)
            return QStringLiteral("the rate table is written whole, one row per number prefix: no other rate "
                                  "equals a row, and a row has no remark");
        return QStringLiteral("a pass writes the fee into the calls the collector stored: no click of the clerk "
                              "stores a call, so none is equal to a kept one, and a call has no remark");
    }

private:
    bool reopenWindow(PlanRun& run, bool restart)
    {
        window.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        if (restart)
            run.restartKeeper();
        load(run);
        if (m_action == Action::Pricing)
            window->Timer1_Timer();
        return true;
    }

    Action m_action;
    AccntConfig m_config;
    RecordingBeeper m_beeper;
    std::unique_ptr<Accntfrm> window;
};

// The scenario's save made once with its write left unknown (the settling
// reads refused): told "保存未确认".
void ActLeftUnknown(PlanRun& run, TelephonyScenario& scenario)
{
    scenario.setUp(run);
    scenario.prepare(run);
    ASSERT_EQ(scenario.load(run), Reported::Done);
    run.channel().leaveUnknown(tavo::protocol::cmd::kSetRecord, WriteSettleTiming().reads);
    const int mark = run.mark();
    ASSERT_EQ(scenario.act(run), Reported::Told);
    ASSERT_TRUE(run.channel().leftUnknown());
    ASSERT_TRUE(run.messagesSince(mark).contains(kSaveUnconfirmedNoted));
}

// A pass whose write of a priced call got no answer (and whose settling
// reads were refused): the pricing window opened again after a restart reads
// that call first and tells it in one box, listing it as priced; nothing is
// priced twice.
TEST(TelephonyRetry, APricedCallLeftUnconfirmedIsToldAndListedAsThePricingWindowOpensAgain)
{
    PlanRun run;
    ASSERT_TRUE(run.ready());
    TelephonyScenario scenario(TelephonyScenario::Action::Pricing);
    ASSERT_NO_FATAL_FAILURE(ActLeftUnknown(run, scenario));
    int mark = run.mark();
    const QString day = CallDayDatabase(QStringLiteral("Bill\\"), run.clock().today());
    ASSERT_EQ(run.inspector().ReadRecord(day, QString(), kCallItem).count(kPricedMark), 1);

    mark = run.mark();
    ASSERT_TRUE(scenario.restart(run));
    const QStringList told = run.messagesSince(mark);
    ASSERT_FALSE(told.isEmpty());
    EXPECT_EQ(told.first(), KeptSaveFoundText(QStringLiteral("话单2")));
    EXPECT_TRUE(run.keeper().entries().isEmpty());
    // The pass after it prices the other call only: both listed, once each.
    EXPECT_EQ(run.inspector().ReadRecord(day, QString(), kCallItem).count(kPricedMark), 2);
    EXPECT_EQ(scenario.pricingWindow()->LjjfQd()->Rows() - 1, 2);
}

// A rate table whose save got no answer (its settling reads refused): the
// window opened again, or after a restart, tells it stored in one box and
// logs it as its save would have; a retry from the same window that stores
// it leaves nothing for a later opening to tell.
TEST(TelephonyRetry, ARateTableLeftUnconfirmedIsToldWhereTheWindowOpensNextAndLoggedOnce)
{
    const QString logged = QStringLiteral("修改号码费率定义信息|");
    const QString unconfirmed = QStringLiteral("修改号码费率定义信息|") + kSaveUnconfirmedTitle;
    struct Case {
        const char* name;
        bool retryHere;  // the same button again in the same window first
        bool restart;
        QStringList toldAtOpening;
        QStringList log;
    };
    const Case cases[] = {
        {"reopened", false, false, {KeptSaveFoundText(QStringLiteral("费率定义"))}, {unconfirmed, logged}},
        {"restarted", false, true, {KeptSaveFoundText(QStringLiteral("费率定义"))}, {unconfirmed, logged}},
        {"retried in the same window, then reopened", true, false, {}, {unconfirmed, logged}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PlanRun run;
        ASSERT_TRUE(run.ready());
        TelephonyScenario scenario(TelephonyScenario::Action::RateTables);
        ASSERT_NO_FATAL_FAILURE(ActLeftUnknown(run, scenario));
        int mark = run.mark();
        EXPECT_EQ(run.keeper().entries().size(), 1);
        if (c.retryHere) {
            mark = run.mark();
            EXPECT_EQ(scenario.act(run), Reported::Done);
            EXPECT_EQ(run.messagesSince(mark), QStringList{});
        }
        mark = run.mark();
        ASSERT_TRUE(c.restart ? scenario.restart(run) : scenario.reopen(run));
        EXPECT_EQ(run.messagesSince(mark), c.toldAtOpening);
        EXPECT_TRUE(run.keeper().entries().isEmpty());
        EXPECT_EQ(scenario.log(run), c.log);
        EXPECT_TRUE(run.inspector().ReadRecord(kFeeDb, QString(), kListItem).contains(QStringLiteral("<010>")));
    }
}

const ScenarioRow kRows[] = {
    {"pricing a batch of calls", [] { return std::make_unique<TelephonyScenario>(TelephonyScenario::Action::Pricing); }},
    {"rate tables saved", [] { return std::make_unique<TelephonyScenario>(TelephonyScenario::Action::RateTables); }},
};

class TelephonyFaultPlan : public ::testing::TestWithParam<ScenarioRow> {};

TEST_P(TelephonyFaultPlan, EveryRequestRefusedOrItsReplyLostEndsWhereTheUndisturbedSaveEnds)
{
    RunFaultPlan(GetParam());
}

INSTANTIATE_TEST_SUITE_P(Saves, TelephonyFaultPlan, ::testing::ValuesIn(kRows), ScenarioTestName);

class TelephonyTwoFaultPlan : public ::testing::TestWithParam<ScenarioRow> {};

TEST_P(TelephonyTwoFaultPlan, EachWritesReplyLostAndItsRecoveryRefusedEndsWhereTheUndisturbedSaveEnds)
{
    RunTwoFaultPlan(GetParam());
}

INSTANTIATE_TEST_SUITE_P(Saves, TelephonyTwoFaultPlan, ::testing::ValuesIn(kRows), ScenarioTestName);

// The whole retry matrix (make test-keeper-matrix): every save of the
// table, each write left unknown, retried from the window opened again,
// after a restart, and after another record; the saves without a retry
// mode are listed.
class TelephonyRetryMatrix : public ::testing::TestWithParam<ScenarioRow> {};

TEST_P(TelephonyRetryMatrix, EveryWriteLeftUnknownRetriedInEveryModeEndsWhereTheUndisturbedSaveEnds)
{
    RunRetryMatrix(GetParam());
}

INSTANTIATE_TEST_SUITE_P(Saves, TelephonyRetryMatrix, ::testing::ValuesIn(kRows), ScenarioTestName);

// The family's sample of the retry modes in every run: a pricing pass, each
// write left unknown, retried from the window opened again, after a restart
// and after a rate saved first.
TEST(TelephonyRetryModes, APricingPassLeftUnknownPricesEachCallOnceInEveryRetryMode)
{
    EXPECT_EQ(RunRetryModes(kRows[0]), QStringList{});
}

}  // namespace

}  // namespace hostra::test::faults
