// The customers' and suppliers' saves under the fault plan: a group customer
// added on its card, a supplier added with its credit and product blocks
// (its three records), and a month's supply information added, each through
// the card its main window reuses for every add, with one request refused or
// its reply lost, followed by the operator's retry (the same save button on
// the card that stayed open) and compared with the undisturbed save; and in
// the retry modes: the main window closed and opened again, the program
// started again, and another record added first on the same card.
#include "client/common/rules/SettledWrite.h"
#include "client/common/ui/CmnGrd.h"
#include "client/common/ui/CmnQuery.h"
#include "client/partners/rules/GroupCustomer.h"
#include "client/partners/rules/Supplier.h"
#include "client/partners/rules/SupplyInfo.h"
#include "client/partners/ui/Gysmain.h"
#include "client/partners/ui/Gysxx.h"
#include "client/partners/ui/Gyxxmain.h"
#include "client/partners/ui/Gyxxxx.h"
#include "client/partners/ui/khxxmain.h"
#include "client/partners/ui/khxxxx.h"
#include "tests/support/FaultPlan.h"

#include <QCoreApplication>
#include <QLineEdit>
#include <QPushButton>

#include <gtest/gtest.h>

namespace hostra::test::faults {

namespace {

// Told: a message that is none of the notices of a save that went through.
// "保存未确认" holds the word 成功 too ("…是否成功…"): words are not enough.
Reported ToldSince(PlanRun& run, int mark)
{
    for (const QString& text : run.messagesSince(mark)) {
        const bool notice = text == QStringLiteral("记录保存成功！") || text.startsWith(QStringLiteral("编号已经调整为：")) ||
                            text.startsWith(QStringLiteral("供应信息编号已经调整为：")) ||
                            text.startsWith(kKeptSettledPrefix);
        if (!notice)
            return Reported::Told;
    }
    return Reported::Done;
}

// A card its main window reuses for every add: filled by the add button,
// typed into by the clerk, saved with its button. The window closed and
// opened again, or the program started again, gives a new main window and
// card; another record is added on the same card.
class CardScenario : public FaultScenario {
public:
    ~CardScenario() override
    {
        if (CmnQuery::Loaded())
            CmnQuery::Unload();
        if (CmnGrd::Loaded())
            CmnGrd::Unload();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    void setUp(PlanRun& run) override { (void)run; }
    void prepare(PlanRun& run) override
    {
        run.clock().set(now());
        run.login().setUserName(QStringLiteral("张三"));
        open();
        add(first());
    }
    Reported act(PlanRun& run) override
    {
        const int mark = run.mark();
        QDialog* card = this->card();
        auto* save = card->findChild<QPushButton*>(QStringLiteral("bc_cmd"));
        EXPECT_NE(save, nullptr);
        if (!save || !save->isEnabled())
            return Reported::Told;
        save->click();
        return ToldSince(run, mark);
    }
    // The card stays open after a failure: the same button again.
    void retry(PlanRun& run) override
    {
        if (card()->isVisible())
            act(run);
    }
    bool reopen(PlanRun& run) override
    {
        (void)run;
        close();
        open();
        add(first());
        return true;
    }
    bool restart(PlanRun& run) override
    {
        close();
        run.restartKeeper();
        open();
        add(first());
        return true;
    }
    // The clerk closes the card, adds another record with the add button
    // (the same card), then adds the first one again.
    bool otherRecord(PlanRun& run) override
    {
        card()->hide();
        add(other());
        act(run);
        card()->hide();
        add(first());
        return true;
    }
    // A record of the same fields added first (another branch filed under
    // the same name: asked for, 是), then the first one again.
    bool equalRecord(PlanRun& run) override
    {
        card()->hide();
        add(first());
        act(run);
        card()->hide();
        add(first());
        return true;
    }
    // A save equal to a record found standing asks before it stores.
    bool asksBeforeStoringAgain() const override { return true; }
    QString cannotMeet(RetryMode mode) const override
    {
        if (mode == RetryMode::RemarkChanged)
            return QStringLiteral("a customer, supplier or supply information is equal to another only with the "
                                  "same fields: one with another remark is a record of its own");
        return {};
    }

protected:
    virtual QDateTime now() const { return QDateTime(QDate(2027, 3, 5), QTime(9, 30)); }
    // The main window, opened and closed (its card with it).
    virtual void open() = 0;
    virtual void close() = 0;
    virtual QDialog* card() = 0;
    // The add button's filling of the card and the clerk's typing.
    virtual void add(const QString& name) = 0;
    virtual QString first() const = 0;
    virtual QString other() const = 0;
};

// 甘肃饭店, a new group customer; then 青海宾馆.
class CustomerAdd final : public CardScenario {
public:
    ~CustomerAdd() override { m_window.reset(); }

private:
    void open() override { m_window = std::make_unique<khxxmain>(); }
    void close() override { m_window.reset(); }
    QDialog* card() override { return &m_window->Card(); }
    void add(const QString& name) override
    {
        khxxxx& card = m_window->Card();
        card.SetTag(QString());
        card.SetKhByRec(QString());
        card.SetBcTag(khxxxx::kModeAdd);
        card.show();
        card.khmc()->setText(name);
    }
    QString first() const override { return QStringLiteral("甘肃饭店"); }
    QString other() const override { return QStringLiteral("青海宾馆"); }
    std::unique_ptr<khxxmain> m_window;
};

// 甘肃贸易公司, a new supplier whose credit and product blocks the dialogs
// handed back: its record, its index entry and its funds entry; then
// 青海建材公司. With `twin`, the other record is another 甘肃贸易公司 of the
// same short code, of 天水 and with other products: a supplier of its own,
// never taken for the first one kept unconfirmed (both stored, or the first
// told not saved).
class SupplierAdd final : public CardScenario {
public:
    explicit SupplierAdd(bool twin = false) : m_twin(twin) {}
    ~SupplierAdd() override { m_window.reset(); }
    bool otherRecord(PlanRun& run) override
    {
        if (!m_twin)
            return CardScenario::otherRecord(run);
        card()->hide();
        m_addingTwin = true;
        add(first());
        m_addingTwin = false;
        act(run);
        card()->hide();
        add(first());
        return true;
    }
    QStringList invariants(PlanRun& run) override
    {
        // The card closes only with the supplier's three records stored.
        QStringList faults;
        if (m_window->Card().isVisible())
            return faults;
        const StoreSnapshot state = run.snapshot();
        int records = 0;
        for (auto it = state.begin(); it != state.end(); ++it)
            records += it.key().section(QLatin1Char('|'), 2) == QStringLiteral("000001") ? 1 : 0;
        if (records != 3)
            faults.append(QStringLiteral("the card closed with %1 of the supplier's three records").arg(records));
        return faults;
    }

private:
    void open() override { m_window = std::make_unique<Gysmain>(); }
    void close() override { m_window.reset(); }
    QDialog* card() override { return &m_window->Card(); }
    void add(const QString& name) override
    {
        m_window->FillSupplierCard(QString());
        Gysxx& card = m_window->Card();
        card.SetBcTag(Gysxx::kModeAdd);
        card.show();
        card.khmc()->setText(name);
        card.khjm()->setText(name == first() ? QStringLiteral("GSMYGS") : QStringLiteral("QHJCGS"));
        card.findChild<QLineEdit*>(QStringLiteral("Txdz"))->setText(m_addingTwin ? QStringLiteral("天水")
                                                                                  : QStringLiteral("兰州"));
        card.SetCreditTag(QStringLiteral("<信用等级>A</信用等级>\r\n<发货控制额度>5000</发货控制额度>"));
        card.SetProductTag(m_addingTwin            ? QStringLiteral("<产品信息>花椒</产品信息>")
                           : name == first() ? QStringLiteral("<产品信息>水果 蔬菜</产品信息>")
                                             : QStringLiteral("<产品信息>建材</产品信息>"));
    }
    QString first() const override { return QStringLiteral("甘肃贸易公司"); }
    QString other() const override { return QStringLiteral("青海建材公司"); }
    bool m_twin;
    bool m_addingTwin = false;
    std::unique_ptr<Gysmain> m_window;
};

// 甘肃果品's supply information of September; then 青海蔬菜's.
class SupplyInfoAdd final : public CardScenario {
public:
    ~SupplyInfoAdd() override { m_window.reset(); }

private:
    QDateTime now() const override { return QDateTime(QDate(2027, 9, 14), QTime(10, 6, 2)); }
    void open() override { m_window = std::make_unique<Gyxxmain>(); }
    void close() override { m_window.reset(); }
    QDialog* card() override { return &m_window->Card(); }
    void add(const QString& name) override
    {
        m_window->FillSupplyInfoCard(QString());
        Gyxxxx& card = m_window->Card();
        card.SetBcTag(Gyxxxx::kModeAdd);
        card.show();
        card.khmc()->setText(name);
    }
    QString first() const override { return QStringLiteral("甘肃果品"); }
    QString other() const override { return QStringLiteral("青海蔬菜"); }
    std::unique_ptr<Gyxxmain> m_window;
};

const ScenarioRow kRows[] = {
    {"customer card added", [] { return std::make_unique<CustomerAdd>(); }},
    {"supplier added with credit and products", [] { return std::make_unique<SupplierAdd>(); }},
    {"monthly supply information added", [] { return std::make_unique<SupplyInfoAdd>(); }},
};

// The supplier's add whose other record is a supplier of the same name and
// short code: its act is the supplier's, so it runs in the retry modes only.
const ScenarioRow kTwinSupplierRow{"supplier added, then another of the same name and short code",
                                   [] { return std::make_unique<SupplierAdd>(true); }};
const ScenarioRow kRetryRows[] = {kRows[0], kRows[1], kRows[2], kTwinSupplierRow};

class PartnersFaultPlan : public ::testing::TestWithParam<ScenarioRow> {};

TEST_P(PartnersFaultPlan, EveryRequestRefusedOrItsReplyLostEndsWhereTheUndisturbedSaveEnds)
{
    RunFaultPlan(GetParam());
}

INSTANTIATE_TEST_SUITE_P(Saves, PartnersFaultPlan, ::testing::ValuesIn(kRows), ScenarioTestName);

class PartnersTwoFaultPlan : public ::testing::TestWithParam<ScenarioRow> {};

TEST_P(PartnersTwoFaultPlan, EachWritesReplyLostAndItsRecoveryRefusedEndsWhereTheUndisturbedSaveEnds)
{
    RunTwoFaultPlan(GetParam());
}

INSTANTIATE_TEST_SUITE_P(Saves, PartnersTwoFaultPlan, ::testing::ValuesIn(kRows), ScenarioTestName);

// The family's sample of the retry modes: the supplier, whose add writes
// three records, each write left unknown in turn.
TEST(PartnersRetryModes, ASupplierAddLeftUnknownIsStoredOnceWhateverTheRetry)
{
    EXPECT_EQ(RunRetryModes(kRows[1]), QStringList{});
}

// The supplier's add left unknown, then another supplier of its name and
// short code on the same card: both stored, or the first told not saved;
// never one told saved and the other lost.
TEST(PartnersRetryModes, TwoSuppliersOfOneNameAndShortCodeAreBothStored)
{
    EXPECT_GT(RunRetryMode(kTwinSupplierRow, RetryMode::OtherRecord), 0);
}

// The whole retry matrix (make test-keeper-matrix): every save of the
// table, each write left unknown, retried from the window opened again,
// after a restart, and after another record; the saves without a retry
// mode are listed.
class PartnersRetryMatrix : public ::testing::TestWithParam<ScenarioRow> {};

TEST_P(PartnersRetryMatrix, EveryWriteLeftUnknownRetriedInEveryModeEndsWhereTheUndisturbedSaveEnds)
{
    RunRetryMatrix(GetParam());
}

INSTANTIATE_TEST_SUITE_P(Saves, PartnersRetryMatrix, ::testing::ValuesIn(kRetryRows), ScenarioTestName);

}  // namespace

}  // namespace hostra::test::faults
