// The bulk messaging's only server write under the fault plan: a closing
// phrase stored with Enter, the label window's loading included. Each
// request refused or its reply lost, then the operator's retry, compared
// with the undisturbed save; and in the retry modes: the window closed and
// opened again, the program started again, and another phrase entered
// first in the same box.
#include "client/messaging/rules/LabelRules.h"
#include "client/messaging/ui/PlDyxf.h"
#include "tests/support/FaultPlan.h"

#include <QApplication>
#include <QComboBox>
#include <QCoreApplication>
#include <QKeyEvent>

#include <gtest/gtest.h>

namespace hostra::test::faults {

namespace {

const QString kPhrase = QStringLiteral("此致敬礼");
const QString kOtherPhrase = QStringLiteral("顺颂时祺");

class ClosingPhrase final : public FaultScenario {
public:
    explicit ClosingPhrase(bool listed) : m_listed(listed) {}
    ~ClosingPhrase() override
    {
        window.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    void setUp(PlanRun& run) override
    {
        if (!m_listed)
            return;
        // A list stored already: the save replaces it whole.
        ProtocolApi& api = run.inspector();
        const QString db = LabelPhraseDatabase(run.login().UserName());
        api.CreateDatabase(db);
        api.CreateItem(db, QStringLiteral("落款1"), QString());
        ASSERT_EQ(api.WriteRecord(db, QString(), QStringLiteral("落款1"),
                                  QStringLiteral("<记录01><内容>顺颂商祺</内容></记录01>")),
                  0);
    }
    // The window loads the phrase lists. A list whose load got no answer
    // shows nothing and is read again before Enter changes it, so that the
    // save never replaces the stored list by the one phrase typed: the
    // window shows nothing decided on.
    Reported load(PlanRun& run) override
    {
        const int mark = run.mark();
        window = std::make_unique<PlDyxf>(run.api(), run.login());
        window->show();
        QApplication::setActiveWindow(window.get());
        return run.messagesSince(mark).isEmpty() ? Reported::Done : Reported::Told;
    }
    Reported act(PlanRun& run) override { return enter(run, QStringLiteral(" ") + kPhrase); }
    // The window closed and opened again: it loads the lists anew, so a
    // phrase whose save landed is listed and Enter stores nothing again.
    bool reopen(PlanRun& run) override
    {
        closeWindow();
        load(run);
        return true;
    }
    // The program started again: the window and the keeper made anew.
    bool restart(PlanRun& run) override
    {
        closeWindow();
        run.restartKeeper();
        load(run);
        return true;
    }
    // Another phrase entered first in the same box; then the first is typed
    // again (the retry).
    bool otherRecord(PlanRun& run) override
    {
        enter(run, kOtherPhrase);
        return true;
    }
    QString cannotMeet(RetryMode mode) const override
    {
        if (mode == RetryMode::EqualRecord || mode == RetryMode::RemarkChanged)
            return QStringLiteral("a phrase list holds each phrase once: a phrase equal to the kept one is that "
                                  "phrase, and a phrase has no remark");
        return {};
    }
    QStringList invariants(PlanRun& run) override
    {
        const QString stored = run.inspector().ReadRecord(LabelPhraseDatabase(run.login().UserName()), QString(),
                                                          QStringLiteral("落款1"));
        if (window->Sgline1()->findText(kPhrase) >= 0 && !stored.contains(kPhrase))
            return {QStringLiteral("the box lists a phrase that is not stored")};
        return {};
    }

private:
    // The clerk types the text into the first closing line and presses Enter.
    Reported enter(PlanRun& run, const QString& text)
    {
        const int mark = run.mark();
        window->Sgline1()->setFocus();
        window->Sgline1()->setEditText(text);
        QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"));
        QApplication::sendEvent(QApplication::focusWidget(), &enter);
        return run.messagesSince(mark).isEmpty() ? Reported::Done : Reported::Told;
    }
    void closeWindow()
    {
        window.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    bool m_listed;
    std::unique_ptr<PlDyxf> window;
};

const ScenarioRow kRows[] = {
    {"first closing phrase stored", [] { return std::make_unique<ClosingPhrase>(false); }},
    {"closing phrase added to the list", [] { return std::make_unique<ClosingPhrase>(true); }},
};

class MessagingFaultPlan : public ::testing::TestWithParam<ScenarioRow> {};

TEST_P(MessagingFaultPlan, EveryRequestRefusedOrItsReplyLostEndsWhereTheUndisturbedSaveEnds)
{
    RunFaultPlan(GetParam());
}

INSTANTIATE_TEST_SUITE_P(Saves, MessagingFaultPlan, ::testing::ValuesIn(kRows), ScenarioTestName);

class MessagingTwoFaultPlan : public ::testing::TestWithParam<ScenarioRow> {};

TEST_P(MessagingTwoFaultPlan, EachWritesReplyLostAndItsRecoveryRefusedEndsWhereTheUndisturbedSaveEnds)
{
    RunTwoFaultPlan(GetParam());
}

INSTANTIATE_TEST_SUITE_P(Saves, MessagingTwoFaultPlan, ::testing::ValuesIn(kRows), ScenarioTestName);

// The family's sample of the retry modes: a phrase added to a stored list,
// its save left unknown, retried from the window opened again, after a
// restart, and after another phrase.
TEST(MessagingRetryModes, AClosingPhraseLeftUnknownIsStoredOnceWhateverTheRetry)
{
    EXPECT_EQ(RunRetryModes(kRows[1]), QStringList{});
}

// The whole retry matrix (make test-keeper-matrix): every save of the
// table, each write left unknown, retried from the window opened again,
// after a restart, and after another record; the saves without a retry
// mode are listed.
class MessagingRetryMatrix : public ::testing::TestWithParam<ScenarioRow> {};

TEST_P(MessagingRetryMatrix, EveryWriteLeftUnknownRetriedInEveryModeEndsWhereTheUndisturbedSaveEnds)
{
    RunRetryMatrix(GetParam());
}

INSTANTIATE_TEST_SUITE_P(Saves, MessagingRetryMatrix, ::testing::ValuesIn(kRows), ScenarioTestName);

}  // namespace

}  // namespace hostra::test::faults
