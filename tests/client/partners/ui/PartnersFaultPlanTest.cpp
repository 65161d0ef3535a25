// The customers' and suppliers' saves under the fault plan: a group customer
// added on its card, a supplier added with its credit and product blocks
// (its three records), and a month's supply information added, each with
// one request refused or its reply lost, followed by the operator's retry
// (the same save button on the card that stayed open) and compared with the
// undisturbed save.
#include "client/common/ui/CmnGrd.h"
#include "client/common/ui/CmnQuery.h"
#include "client/partners/rules/GroupCustomer.h"
#include "client/partners/rules/Supplier.h"
#include "client/partners/rules/SupplyInfo.h"
#include "client/partners/ui/Gysmain.h"
#include "client/partners/ui/Gysxx.h"
#include "client/partners/ui/Gyxxxx.h"
#include "client/partners/ui/khxxxx.h"
#include "tests/support/FaultPlan.h"

#include <QCoreApplication>
#include <QLineEdit>
#include <QPushButton>

#include <gtest/gtest.h>

namespace hostra::test::faults {

namespace {

// Told: a message that is no success notice.
Reported ToldSince(PlanRun& run, int mark)
{
    for (const QString& text : run.messagesSince(mark))
        if (!text.contains(QStringLiteral("成功")))
            return Reported::Told;
    return Reported::Done;
}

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
        run.clock().set(QDateTime(QDate(2027, 3, 5), QTime(9, 30)));
        run.login().setUserName(QStringLiteral("张三"));
    }
    Reported act(PlanRun& run) override
    {
        const int mark = run.mark();
        QWidget* card = this->card();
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

protected:
    virtual QWidget* card() = 0;
};

// 甘肃饭店, a new group customer.
class CustomerAdd final : public CardScenario {
public:
    void prepare(PlanRun& run) override
    {
        CardScenario::prepare(run);
        m_card = std::make_unique<khxxxx>();
        m_card->SetTag(QString());
        m_card->SetKhByRec(QString());
        m_card->SetBcTag(khxxxx::kModeAdd);
        m_card->show();
        m_card->khmc()->setText(QStringLiteral("甘肃饭店"));
    }
    ~CustomerAdd() override { m_card.reset(); }

private:
    QWidget* card() override { return m_card.get(); }
    std::unique_ptr<khxxxx> m_card;
};

// 甘肃贸易公司, a new supplier whose credit and product blocks the dialogs
// handed back: its record, its index entry and its funds entry.
class SupplierAdd final : public CardScenario {
public:
    void prepare(PlanRun& run) override
    {
        CardScenario::prepare(run);
        m_window = std::make_unique<Gysmain>();
        m_window->FillSupplierCard(QString());
        Gysxx& card = m_window->Card();
        card.SetBcTag(Gysxx::kModeAdd);
        card.show();
        card.khmc()->setText(QStringLiteral("甘肃贸易公司"));
        card.khjm()->setText(QStringLiteral("GSMYGS"));
        card.SetCreditTag(QStringLiteral("<信用等级>A</信用等级>\r\n<发货控制额度>5000</发货控制额度>"));
        card.SetProductTag(QStringLiteral("<产品信息>水果 蔬菜</产品信息>"));
    }
    ~SupplierAdd() override { m_window.reset(); }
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
    QWidget* card() override { return &m_window->Card(); }
    std::unique_ptr<Gysmain> m_window;
};

// 甘肃果品's supply information of September.
class SupplyInfoAdd final : public CardScenario {
public:
    void prepare(PlanRun& run) override
    {
        CardScenario::prepare(run);
        run.clock().set(QDateTime(QDate(2027, 9, 14), QTime(10, 6, 2)));
        m_card = std::make_unique<Gyxxxx>();
        for (const QString& tag : partners::SupplyInfoTags())
            m_card->SetField(tag, QString());
        m_card->xxbh()->setText(QStringLiteral("2709141006"));
        m_card->cjrq()->setText(QStringLiteral("2027-09-14"));
        m_card->czy()->setText(QStringLiteral("张三"));
        m_card->khmc()->setText(QStringLiteral("甘肃果品"));
        m_card->SetBcTag(Gyxxxx::kModeAdd);
        m_card->show();
    }
    ~SupplyInfoAdd() override { m_card.reset(); }

private:
    QWidget* card() override { return m_card.get(); }
    std::unique_ptr<Gyxxxx> m_card;
};

const ScenarioRow kRows[] = {
    {"customer card added", [] { return std::make_unique<CustomerAdd>(); }},
    {"supplier added with credit and products", [] { return std::make_unique<SupplierAdd>(); }},
    {"monthly supply information added", [] { return std::make_unique<SupplyInfoAdd>(); }},
};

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

// The whole retry matrix (make test-keeper-matrix): every save of the
// table, each write left unknown, retried from the window opened again,
// after a restart, and after another record; the saves without a retry
// mode are listed.
class PartnersRetryMatrix : public ::testing::TestWithParam<ScenarioRow> {};

TEST_P(PartnersRetryMatrix, EveryWriteLeftUnknownRetriedInEveryModeEndsWhereTheUndisturbedSaveEnds)
{
    RunRetryMatrix(GetParam());
}

INSTANTIATE_TEST_SUITE_P(Saves, PartnersRetryMatrix, ::testing::ValuesIn(kRows), ScenarioTestName);

}  // namespace

}  // namespace hostra::test::faults
