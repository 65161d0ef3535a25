// The front desk's and the folios' operations as their windows make them,
// for the step tests of two and three desks (FrontdeskClaimsTest.cpp): each a
// DeskOperation of the two-desk plan (TwoDeskPlan.h) on the fault plan's
// small hotel (FaultPlanHotel.h), prepared (the window opened and filled)
// before any desk acts.
#pragma once

#include "tests/client/folios/ui/FaultPlanHotel.h"

#include "client/folios/rules/CheckoutCommit.h"
#include "client/folios/rules/CheckoutListing.h"
#include "client/folios/rules/FolioAccount.h"
#include "client/folios/rules/FolioRegister.h"
#include "client/folios/rules/RoomFeeRules.h"
#include "client/frontdesk/rules/CheckInCommit.h"
#include "client/frontdesk/rules/PriceTable.h"
#include "client/frontdesk/rules/RoomChangeCommit.h"
#include "client/frontdesk/rules/RoomStayService.h"
#include "tests/support/TwoDeskPlan.h"

namespace hostra::test::faults {

// One guest checked into a bed of a room, registered before any desk commits.
class CheckInOp final : public DeskOperation {
public:
    CheckInOp(QString name, QString folio, QString room, int bed, int beds, bool shared, bool paying = true)
        : m_name(std::move(name)), m_folio(std::move(folio)), m_room(std::move(room)), m_bed(bed), m_beds(beds),
          m_shared(shared), m_paying(paying)
    {
    }
    void prepare(Desk& desk) override
    {
        (void)desk;
        const QString status = m_shared ? QStringLiteral("散客") : QStringLiteral("住房");
        QString block = HotelGuest(m_name, m_folio, m_room, m_bed, status, QStringLiteral("2027-03-09 12:30"),
                                   QString(), QStringLiteral("180"), m_paying);
        if (m_shared)
            block = tavo::ClientTag::SetTagValue(block, QStringLiteral("散住"), QStringLiteral("1"));
        m_buffer = RegistrationBuffer(RegistrationOwner::CheckIn,
                                      tavo::ClientTag::SetTagValue(QString(), m_room, Slot(m_bed, block)));
        m_chosen = {{m_room, m_shared ? QStringLiteral("散客") : QStringLiteral("空房"), QStringLiteral("标准间"), m_beds}};
    }
    Reported act(Desk& desk) override
    {
        CheckInCommit commit(desk.api, desk.login, m_register, [](const QString&) { return QString(); });
        return commit.run(m_buffer, m_chosen) == CheckInCommit::Result::Done ? Reported::Done : Reported::Told;
    }
    bool pending() const { return !m_chosen.isEmpty(); }
    const QString& name() const { return m_name; }
    const QString& folio() const { return m_folio; }

private:
    QString m_name, m_folio, m_room;
    int m_bed, m_beds;
    bool m_shared, m_paying;
    folios::FrontdeskFolioRegister m_register;
    RegistrationBuffer m_buffer;
    QList<ChosenRoom> m_chosen;
};

// The guests of a room moved to another, re-confirmed before either desk acts.
class MoveOp final : public DeskOperation {
public:
    MoveOp(QString from, QString to) : m_from(std::move(from)), m_to(std::move(to)) {}
    void prepare(Desk& desk) override
    {
        const RoomRow oldRoom{m_from, GetKfjbxx(desk.api, m_from)};
        const RoomRow newRoom{m_to, GetKfjbxx(desk.api, m_to)};
        const QString stay = RoomStayService(desk.api, desk.login).GetRmRec(m_from);
        m_buffer = RegistrationBuffer(RegistrationOwner::RoomChange,
                                      PrepareRoomChange(stay, oldRoom, newRoom, QStringLiteral("空调故障")));
    }
    Reported act(Desk& desk) override
    {
        const RoomChangeRequest request{m_from, m_to, QStringLiteral("空调故障"), QStringLiteral("待扫")};
        return RoomChangeCommit(desk.api, desk.login, m_register).run(request, m_buffer) == RoomChangeCommit::Result::Done
                   ? Reported::Done
                   : Reported::Told;
    }

private:
    QString m_from, m_to;
    folios::FrontdeskFolioRegister m_register;
    RegistrationBuffer m_buffer;
};

// A full check-out of a folio as the check-out window makes it: its rooms
// listed and their fees computed when the window is opened; the account read,
// the due paid in cash and the settlement made on the click.
class CheckoutOp final : public DeskOperation {
public:
    explicit CheckoutOp(QString folio) : m_folio(std::move(folio)) {}
    void prepare(Desk& desk) override
    {
        const QDateTime now = desk.run.clock().now();
        m_rows = folios::TickedForCheckout(folios::LoadCheckoutListing(desk.api, desk.login, m_folio).rows, now);
        for (QStringList& row : m_rows) {
            const folios::RowFeeInput input{row.value(folios::kStatusCol), row.value(folios::kRoomTypeCol),
                                            row.value(folios::kPriceCol), row.value(folios::kArrivalDateCol),
                                            row.value(folios::kArrivalTimeCol)};
            row[folios::kFeeCol] =
                folios::CheckoutFee(input, folios::FeeBand::Full, PriceTable(), now).value_or(QString());
        }
    }
    Reported act(Desk& desk) override
    {
        folios::FolioAccount account(desk.api);
        if (!account.load(m_folio))
            return Reported::Told;
        const folios::CheckoutTotals totals = folios::SumTickedRows(m_rows);
        const tavo::Money due =
            totals.roomFees.value_or(tavo::Money()).plus(account.charges())->minus(account.received()).value();
        folios::CheckoutProgress progress;
        folios::CheckoutPayment payment;
        payment.method = QStringLiteral("现金");
        payment.dueText = due.toString();
        payment.discountText = QStringLiteral("0.00");
        payment.due = due;
        payment.received = due;
        progress.payment = payment;
        folios::CheckoutInput input;
        input.folio = m_folio;
        input.rows = m_rows;
        input.guest = totals.guest;
        input.afterUseStatus = QStringLiteral("待扫");
        input.accountKnown = true;
        for (const folios::ChargeGridLayout& layout : folios::FeeGridLayouts())
            for (const folios::ChargeEntry& entry : account.entries(layout.kind))
                input.accountEntries.insert(folios::EntryId(layout.kind, entry.key));
        const folios::CheckoutOutcome outcome =
            folios::CheckoutCommit(desk.api, desk.login, desk.run.clock())
                .Run(input, progress, QStringLiteral("前台"), QStringLiteral("收银员"));
        return outcome.finished && !outcome.reopened ? Reported::Done : Reported::Told;
    }

private:
    QString m_folio;
    QList<QStringList> m_rows;
};

}  // namespace hostra::test::faults
