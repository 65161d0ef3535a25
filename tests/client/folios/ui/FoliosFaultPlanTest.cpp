// The folios' saves under the fault plan: every request of a posting in the
// fee window (a charge, a deposit, a credit), a deletion, a charge slip, a
// full, a partial and a group check-out, the guest history of a departure
// and the night audit refused or its reply lost, each followed by the
// operator's retry and compared with the undisturbed save. The check-out
// and the audit window's loading runs under the plan as well. Every save
// meets two faults (each write's reply lost, then each request of its
// recovery refused), the check-outs three, and every record write of every
// save is tried with its answer lost (or the request refused) and every
// read that would settle it refused: told, kept, and settled by the retry.
#include "tests/client/folios/ui/DeskOperations.h"
#include "tests/client/folios/ui/FaultPlanHotel.h"
#include "tests/client/folios/ui/FeeWindowFields.h"

#include "client/common/rules/ReadChecked.h"
#include "client/common/rules/SettledWrite.h"
#include "client/common/ui/CmnGrd.h"
#include "client/common/ui/ProtocolTreeStore.h"
#include "client/folios/rules/CheckoutCommit.h"
#include "client/folios/rules/CheckoutListing.h"
#include "client/folios/rules/CheckoutReading.h"
#include "client/folios/rules/GuestHistory.h"
#include "client/folios/rules/NightAudit.h"
#include "client/folios/rules/PaymentRules.h"
#include "client/folios/rules/RoomFeeLine.h"
#include "client/folios/ui/FyxxFrm.h"
#include "client/folios/ui/JzhxxFrm.h"
#include "client/folios/ui/JztfFrm.h"
#include "client/folios/ui/QdjzFrm.h"
#include "client/folios/ui/QrtfFrm.h"
#include "client/folios/ui/YstjFrm.h"
#include "client/frontdesk/ui/Fjxxfrm.h"
#include "client/widgets/FlexGrid.h"
#include "client/widgets/ImageButton.h"
#include "shared/text/TextUtil.h"
#include "tests/support/GridTestSupport.h"

#include <QApplication>
#include <QComboBox>
#include <QCoreApplication>
#include <QRegularExpression>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QDir>
#include <QTemporaryDir>
#include <QTimer>

#include <gtest/gtest.h>

#include <iostream>

namespace hostra::test::faults {

namespace {

using folios::ChargeKind;
using tavo::GetTagValue;

QList<QPair<QString, QString>> Entries(ProtocolApi& api, const QString& folio, ChargeKind kind)
{
    return ItemRecords(api, folios::FolioChargeDb(folio), folios::ChargeItemName(kind));
}

// A failure told: any message but those telling that a kept save stands
// (found by a settling, or this click's retry taken for it).
bool AnyMessage(PlanRun& run, int mark) { return !WithoutKeptSavesFound(run.messagesSince(mark)).isEmpty(); }

// ---- the fee window ----

class FeeWindowScenario : public FolioScenario {
public:
    void prepare(PlanRun& run) override
    {
        FolioScenario::prepare(run);
        openProgram(run);
    }
    ~FeeWindowScenario() override { closeProgram(); }

protected:
    // The folio view and the fee window opened on the folio.
    void openProgram(PlanRun& run)
    {
        tree = std::make_unique<ProtocolTreeStore>(run.api());
        view = std::make_unique<JzhxxFrm>(run.api(), *tree);
        openFee(run);
    }
    void openFee(PlanRun& run)
    {
        fee = std::make_unique<FyxxFrm>(run.api(), *view, *tree);
        fee->show();
        fee->Jzh()->setEditText(kF1);
        ASSERT_EQ(fee->Account().folio(), kF1);
    }
    void closeProgram()
    {
        fee.reset();
        view.reset();
        tree.reset();
        if (CmnGrd::Loaded())
            CmnGrd::Unload();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    // The fee window closed and opened again on the folio.
    void reopenFee(PlanRun& run)
    {
        fee.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        openFee(run);
    }
    // The program started again: its windows gone, the keeper read anew
    // from its file, the clerk logged in (which writes the journal backlog)
    // and the fee window opened on the folio.
    void restartProgram(PlanRun& run)
    {
        closeProgram();
        run.restartKeeper();
        folios::SettleKeptAtLogin(run.api(), run.login(), run.clock());
        openProgram(run);
    }

    void set(const char* name, const QString& text) { SetFeeField(*fee, name, text); }
    QString text(const char* name) const { return FeeFieldText(*fee, name); }
    void click(const char* button)
    {
        auto* target = fee->Control<QPushButton>(QString::fromLatin1(button));
        ASSERT_NE(target, nullptr) << button;
        ASSERT_TRUE(target->isEnabled()) << button;
        target->click();
    }

    // The grid of the kind shows only entries the folio holds, as stored,
    // and the totals are the folio's; while a posting or deletion made here
    // is unsettled (told so), the totals say they may be off instead, and
    // the entry it touched may still show.
    QStringList shownButNotStored(PlanRun& run, ChargeKind kind)
    {
        fee->TotalsStep();
        const bool unsure = fee->Zhye()->text() == folios::kIncompleteChargesMessage &&
                            fee->Zhxfe()->text() == folios::kIncompleteChargesMessage;
        if (unsure)
            return {};
        QMap<QString, QString> stored;
        for (const auto& [key, record] : Entries(run.inspector(), kF1, kind))
            stored.insert(key, record);
        QStringList faults;
        FlexGrid* grid = fee->Grid(kind);
        for (int r = 1; r < grid->Rows(); ++r) {
            const QString key = grid->TextMatrix(r, 0);
            if (key.isEmpty())
                continue;
            if (!stored.contains(key))
                faults.append(QStringLiteral("the window shows entry %1, which the folio lacks").arg(key));
        }
        folios::FolioAccount account(run.inspector());
        account.load(kF1);
        if (fee->Zhye()->text() != account.balance().toString() || fee->Zhxfe()->text() != account.charges().toString())
            faults.append(QStringLiteral("the window shows the balance %1 and charges %2, the folio holds %3 and %4")
                              .arg(fee->Zhye()->text(), fee->Zhxfe()->text(), account.balance().toString(),
                                   account.charges().toString()));
        return faults;
    }

    std::unique_ptr<ProtocolTreeStore> tree;
    std::unique_ptr<JzhxxFrm> view;
    std::unique_ptr<FyxxFrm> fee;
};

// A posting on one panel; the next ordinary action is a second posting, or
// (nextDay) the same posting the next day after the program started again:
// a posting of its own however the first one was settled and told.
class FeePosting final : public FeeWindowScenario {
public:
    enum class Panel { Catering, Deposit, Credit };
    explicit FeePosting(Panel panel, bool nextDay = false) : m_panel(panel), m_nextDay(nextDay) {}

    void prepare(PlanRun& run) override
    {
        FeeWindowScenario::prepare(run);
        fee->SSTab1()->setCurrentIndex(m_panel == Panel::Catering ? 2 : 0);
        fill(QStringLiteral("66"));
    }
    Reported act(PlanRun& run) override
    {
        const int mark = run.mark();
        click(button());
        return AnyMessage(run, mark) ? Reported::Told : Reported::Done;
    }
    void retry(PlanRun& run) override
    {
        // "没有保存成功,稍候再试!": the panel kept its values for another try.
        if (!text(amountField()).isEmpty())
            act(run);
    }
    void next(PlanRun& run) override
    {
        if (m_nextDay) {
            restartProgram(run);
            run.clock().set(run.clock().now().addDays(1));
            fillAgain();
        } else {
            fill(QStringLiteral("34"));
        }
        const int mark = run.mark();
        click(button());
        // A posting of its own: stored, nothing told.
        if (m_nextDay)
            EXPECT_EQ(run.messagesSince(mark), QStringList{}) << "the same posting the next day";
    }
    QStringList invariants(PlanRun& run) override
    {
        return shownButNotStored(run, m_panel == Panel::Catering ? ChargeKind::Catering : ChargeKind::Deposit);
    }
    QStringList attemptLogged() const override
    {
        return m_panel == Panel::Catering ? QStringList{} : QStringList{QStringLiteral("信用押金增加操作")};
    }
    bool reopen(PlanRun& run) override
    {
        reopenFee(run);
        fillAgain();
        return true;
    }
    bool restart(PlanRun& run) override
    {
        restartProgram(run);
        fillAgain();
        return true;
    }
    // Another posting of the panel first, then the panel filled in again.
    bool otherRecord(PlanRun& run) override
    {
        (void)run;
        fill(QStringLiteral("21"));
        click(button());
        fillAgain();
        return true;
    }
    // A posting equal to one found standing asks before it posts.
    bool asksBeforeStoringAgain() const override { return true; }
    // Another meal of the same fee and amount (another deposit of the same
    // kind and amount, on another receipt), posted as one of its own (是),
    // then the panel filled in again.
    bool equalRecord(PlanRun& run) override
    {
        (void)run;
        fee->SSTab1()->setCurrentIndex(m_panel == Panel::Catering ? 2 : 0);
        fill(QStringLiteral("66"), QStringLiteral("另一桌"));
        click(button());
        fillAgain();
        return true;
    }
    // The same posting with its remark (receipt number) corrected.
    bool remarkChanged(PlanRun& run) override
    {
        (void)run;
        fee->SSTab1()->setCurrentIndex(m_panel == Panel::Catering ? 2 : 0);
        fill(QStringLiteral("66"), QStringLiteral("补录"));
        return true;
    }

private:
    void fillAgain()
    {
        fee->SSTab1()->setCurrentIndex(m_panel == Panel::Catering ? 2 : 0);
        fill(QStringLiteral("66"));
    }
    const char* button() const { return m_panel == Panel::Catering ? "XfAdd" : "YjAdd"; }
    const char* amountField() const { return m_panel == Panel::Catering ? "Xfje" : "Yje"; }
    // The panel filled in; `remark` (a receipt number for a deposit) in
    // place of the usual one when given.
    void fill(const QString& amount, const QString& remark = QString())
    {
        switch (m_panel) {
        case Panel::Catering:
            set("Cymc", QStringLiteral("酒水"));
            set("Jsdd", QStringLiteral("餐厅"));
            // Typed as stored: a posting found standing later is logged from
            // the stored entry.
            set("Xfje", amount + QStringLiteral(".00"));
            set("Xfsm", remark);
            break;
        case Panel::Deposit:
            set("Xyzl", QStringLiteral("现金押金"));
            set("Zffs", QStringLiteral("现金"));
            set("Yje", amount + QStringLiteral("0"));
            set("Xysm", remark.isEmpty() ? QStringLiteral("收据A1") : remark);
            break;
        case Panel::Credit:
            set("Xyzl", QStringLiteral("担保"));
            set("Zffs", QStringLiteral("支票"));
            set("Yje", amount + QStringLiteral("00"));
            set("Xysm", remark.isEmpty() ? QStringLiteral("经理签字") : remark);
            break;
        }
    }

    Panel m_panel;
    bool m_nextDay;
};

// The operator's own newest charge deleted, its reversal in the journal.
class ChargeDeletion final : public FeeWindowScenario {
public:
    void prepare(PlanRun& run) override
    {
        FeeWindowScenario::prepare(run);
        FlexGrid* grid = fee->CyylQd();
        ASSERT_EQ(grid->Rows(), 2);
        m_key = grid->TextMatrix(1, 0);
        ASSERT_FALSE(m_key.isEmpty());
        ASSERT_TRUE(pick());
    }
    // The entry picked in the grid and deleted; a window that no longer
    // shows it leaves the clerk nothing to delete.
    Reported act(PlanRun& run) override
    {
        if (!pick())
            return Reported::Done;
        const int mark = run.mark();
        click("XfDel");
        return AnyMessage(run, mark) ? Reported::Told : Reported::Done;
    }
    void retry(PlanRun& run) override
    {
        // "删除操作失败": the row is still there and selected.
        if (fee->CyylQd()->Rows() == 2 && !fee->CyylQd()->TextMatrix(1, 0).isEmpty())
            act(run);
    }
    QStringList invariants(PlanRun& run) override
    {
        QStringList faults = shownButNotStored(run, ChargeKind::Catering);
        // A row taken out of the grid is out of the folio.
        if (fee->CyylQd()->TextMatrix(fee->CyylQd()->Rows() - 1, 0).isEmpty() &&
            !Entries(run.inspector(), kF1, ChargeKind::Catering).isEmpty())
            faults.append(QStringLiteral("the grid lost the entry the folio still holds"));
        return faults;
    }
    bool reopen(PlanRun& run) override
    {
        reopenFee(run);
        return true;
    }
    bool restart(PlanRun& run) override
    {
        restartProgram(run);
        return true;
    }
    QString cannotMeet(RetryMode mode) const override
    {
        if (mode == RetryMode::EqualRecord)
            return QStringLiteral("a deletion takes out the one entry it names: no other deletion is equal to it");
        if (mode == RetryMode::RemarkChanged)
            return QStringLiteral("a deletion carries no remark or receipt number of its own");
        return {};
    }
    // A charge posted on the folio first, its panel filled in whole (a
    // row picked for the deletion left its values there).
    bool otherRecord(PlanRun& run) override
    {
        (void)run;
        fee->SSTab1()->setCurrentIndex(2);
        set("Cymc", QStringLiteral("酒水"));
        set("Jsdd", QStringLiteral("餐厅"));
        set("Jldw", QString());
        set("Jssl", QString());
        set("Xfsm", QString());
        set("Xfje", QStringLiteral("21"));
        click("XfAdd");
        return true;
    }

private:
    // The entry's row clicked, when the grid shows it.
    bool pick()
    {
        fee->SSTab1()->setCurrentIndex(2);
        FlexGrid* grid = fee->CyylQd();
        for (int r = 1; r < grid->Rows(); ++r) {
            if (grid->TextMatrix(r, 0) != m_key)
                continue;
            ClickCell(*grid, r, 1);
            return grid->Row() == r;
        }
        return false;
    }

    QString m_key;
};

// ---- the charge slips ----

class ChargeSlip final : public FolioScenario {
public:
    void prepare(PlanRun& run) override
    {
        FolioScenario::prepare(run);
        openProgram(run);
    }
    ~ChargeSlip() override { closeProgram(); }
    Reported act(PlanRun& run) override
    {
        const int mark = run.mark();
        slips->Control<QPushButton>(QStringLiteral("XfAdd"))->click();
        return AnyMessage(run, mark) ? Reported::Told : Reported::Done;
    }
    void retry(PlanRun& run) override
    {
        if (!slips->Control<QLineEdit>(QStringLiteral("Xfje"))->text().isEmpty())
            act(run);
    }
    void next(PlanRun& run) override
    {
        (void)run;
        fill(QStringLiteral("15"));
        slips->Control<QPushButton>(QStringLiteral("XfAdd"))->click();
    }
    QStringList invariants(PlanRun& run) override
    {
        QSet<QString> stored;
        for (const auto& [key, record] : Entries(run.inspector(), kF1, ChargeKind::Catering))
            stored.insert(key);
        QStringList faults;
        for (int r = 1; r < slips->CyylQd()->Rows(); ++r) {
            const QString key = slips->CyylQd()->TextMatrix(r, 0);
            if (!key.isEmpty() && !stored.contains(key))
                faults.append(QStringLiteral("the slip list shows %1, which the folio lacks").arg(key));
        }
        return faults;
    }
    bool reopen(PlanRun& run) override
    {
        slips.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        openSlips(run);
        return true;
    }
    // The program started again: the keeper read anew from its file, the
    // clerk logged in (the journal backlog written) and the window opened.
    bool restart(PlanRun& run) override
    {
        closeProgram();
        run.restartKeeper();
        folios::SettleKeptAtLogin(run.api(), run.login(), run.clock());
        openProgram(run);
        return true;
    }
    // Another slip of the folio first, then the slip filled in again.
    bool otherRecord(PlanRun& run) override
    {
        (void)run;
        fill(QStringLiteral("25"));
        slips->Control<QPushButton>(QStringLiteral("XfAdd"))->click();
        fill(QStringLiteral("45"));
        return true;
    }
    // A slip equal to one found standing asks before it posts.
    bool asksBeforeStoringAgain() const override { return true; }
    // Another round of the same drinks and amount, on a slip of its own (是).
    bool equalRecord(PlanRun& run) override
    {
        (void)run;
        fill(QStringLiteral("45"), QStringLiteral("第二轮"));
        slips->Control<QPushButton>(QStringLiteral("XfAdd"))->click();
        fill(QStringLiteral("45"));
        return true;
    }
    // The same slip with its remark added.
    bool remarkChanged(PlanRun& run) override
    {
        (void)run;
        fill(QStringLiteral("45"), QStringLiteral("补录"));
        return true;
    }

private:
    void openProgram(PlanRun& run)
    {
        tree = std::make_unique<ProtocolTreeStore>(run.api());
        view = std::make_unique<JzhxxFrm>(run.api(), *tree);
        openSlips(run);
    }
    void openSlips(PlanRun& run)
    {
        slips = std::make_unique<QdjzFrm>(run.api(), *view);
        slips->show();
        slips->Jzh()->setEditText(kF1);
        fill(QStringLiteral("45"));
    }
    void closeProgram()
    {
        slips.reset();
        view.reset();
        tree.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    void fill(const QString& amount, const QString& remark = QString())
    {
        slips->Control<QComboBox>(QStringLiteral("Cymc"))->setCurrentText(QStringLiteral("酒水"));
        slips->Control<QComboBox>(QStringLiteral("Jsdd"))->setCurrentText(QStringLiteral("餐厅"));
        // Typed as stored: a slip found standing later is logged from the
        // stored entry.
        slips->Control<QLineEdit>(QStringLiteral("Xfje"))->setText(amount + QStringLiteral(".00"));
        slips->Control<QLineEdit>(QStringLiteral("Xfsm"))->setText(remark);
    }

    std::unique_ptr<ProtocolTreeStore> tree;
    std::unique_ptr<JzhxxFrm> view;
    std::unique_ptr<QdjzFrm> slips;
};

// ---- check-out ----

// Answers the payment dialog once it shows: the due paid exactly, by a group
// when a customer number is given; a method list that could not be read
// (the operator finds no 现金 to pick) is cancelled.
void AnswerPayment(QObject* context, const QString& groupNumber, const QString& unit, bool* cancelled,
                   int tries = 400)
{
    QTimer::singleShot(2, context, [=] {
        auto* dialog = qobject_cast<QrtfFrm*>(QApplication::activeModalWidget());
        if (!dialog || !dialog->isVisible()) {
            if (tries > 0)
                AnswerPayment(context, groupNumber, unit, cancelled, tries - 1);
            return;
        }
        if (dialog->Zffs()->findText(QStringLiteral("现金")) < 0) {
            *cancelled = true;
            dialog->Qxcmd()->click();
            return;
        }
        dialog->Zffs()->setCurrentText(QStringLiteral("现金"));
        if (!groupNumber.isEmpty()) {
            dialog->khh()->setText(groupNumber);
            dialog->Skbz()->setPlainText(unit);
        }
        dialog->Ssje()->setText(dialog->Ysje()->text());
        dialog->QrCmd()->click();
        // A refused confirm leaves the dialog open: the operator gives up.
        if (dialog->isVisible()) {
            *cancelled = true;
            dialog->Qxcmd()->click();
        }
    });
}

class Checkout final : public FolioScenario {
public:
    enum class Kind { Full, Partial, Group };
    explicit Checkout(Kind kind) : m_kind(kind) {}

    void setUp(PlanRun& run) override
    {
        FolioScenario::setUp(run);
        const QString customers = folios::GroupCustomerDb();
        run.inspector().CreateDatabase(customers);
        run.inspector().CreateItem(customers, folios::kGroupCustomerItem, QString());
        ASSERT_EQ(run.inspector().WriteRecord(customers, folios::kGroupCustomerItem, QStringLiteral("00012346"),
                                              QStringLiteral("<单位名称>华联公司</单位名称><状态>有效</状态>")),
                  0);
    }
    // The window opened, the folio chosen and its fees computed.
    Reported load(PlanRun& run) override
    {
        const int mark = run.mark();
        tree = std::make_unique<ProtocolTreeStore>(run.api());
        window = std::make_unique<JztfFrm>(run.api(), run.login(), *tree);
        window->show();
        window->Jzh()->setEditText(folio());
        window->DjCmd()->click();
        if (m_kind == Kind::Partial) {
            // Only room 101 leaves: the 102 row is unticked.
            FlexGrid* grid = window->Jzdxqd();
            for (int r = 1; r < grid->Rows(); ++r) {
                if (grid->TextMatrix(r, folios::kRoomCol) != QStringLiteral("102"))
                    continue;
                // A double click on the row, as the operator gives it.
                const QPoint at =
                    grid->visualRect(grid->Matrix().index(grid->Matrix().ToModelRow(r), folios::kRoomCol)).center();
                ClickAt(grid->viewport(), at);
                SendMouse(grid->viewport(), QEvent::MouseButtonDblClick, at);
                SendMouse(grid->viewport(), QEvent::MouseButtonRelease, at);
                EXPECT_FALSE(folios::IsTicked(grid->Matrix().RowTexts(r)));
            }
            run.sink().answers = {tavo::ui::MsgAnswer::Yes};
        }
        m_rows.clear();
        for (int r = 1; r < window->Jzdxqd()->Rows(); ++r)
            m_rows.append(window->Jzdxqd()->Matrix().RowTexts(r));
        // A register read that got no answer is told as one, never as a
        // folio the register does not hold (a window opened again after the
        // folio's closing stood rightly tells it gone).
        if (run.messagesSince(mark).contains(folios::kFolioNotFoundPrefix + folio()))
            EXPECT_NE(ReadChecked(run.inspector(), folios::FolioRegisterDb(), folios::kRegisterItem, folio()).outcome,
                      ReadOutcome::Found)
                << "the registered folio was told unregistered";
        return run.messagesSince(mark).isEmpty() ? Reported::Done : Reported::Told;
    }
    QStringList shown(PlanRun& run) override
    {
        (void)run;
        QStringList lines;
        QStringList folioList;
        for (int i = 0; i < window->Jzh()->count(); ++i)
            folioList.append(window->Jzh()->itemText(i));
        lines.append(QStringLiteral("folios: ") + folioList.join(QLatin1Char(',')));
        for (const QStringList& row : m_rows)
            lines.append(row.join(QLatin1Char('|')));
        // The statuses after use are read again at the confirm when the
        // loading could not: not decided on as loaded.
        return lines;
    }
    ~Checkout() override { closeWindow(); }
    void closeWindow()
    {
        window.reset();
        tree.reset();
        if (Fjxxfrm::Loaded())
            Fjxxfrm::RequestUnload();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    Reported act(PlanRun& run) override
    {
        const int mark = run.mark();
        // A window opened again after the check-out's last step stood lists
        // nothing left to settle (the folio closed, told gone; the partial's
        // room gone from the folio): the clerk has nothing to confirm. Rows
        // shown 已退房 are still confirmed: they stay in the settlement.
        const bool open = std::any_of(m_rows.cbegin(), m_rows.cend(), [](const QStringList& row) {
            return folios::IsTicked(row);
        });
        if (!open)
            return Reported::Done;
        bool cancelled = false;
        if (m_kind != Kind::Partial)
            AnswerPayment(window.get(), m_kind == Kind::Group ? QStringLiteral("00012346") : QString(),
                          QStringLiteral("华联公司"), &cancelled);
        if (m_kind == Kind::Partial && run.sink().answers.isEmpty())
            run.sink().answers = {tavo::ui::MsgAnswer::Yes};
        window->QrCmd()->click();
        // Waits for the answer to land when the dialog never showed.
        QStringList told = run.messagesSince(mark);
        told.removeAll(QStringLiteral("账务已经结清"));
        told.removeAll(QStringLiteral("团队账务已经保存"));
        told.removeAll(folios::kPartialQuestion);
        // A window opened again takes the settlement its records show up
        // again, and says so: a notice, not a failure.
        told.removeAll(folios::ResumedSettlementMessage(folio()));
        return cancelled || !told.isEmpty() ? Reported::Told : Reported::Done;
    }
    QStringList invariants(PlanRun& run) override
    {
        ProtocolApi& api = run.inspector();
        QStringList faults = ClosedFolioStillHeld(api);
        // No guest released while the fee the check-out computed for them is
        // unposted.
        const auto fees = Entries(api, folio(), ChargeKind::RoomFee);
        for (const QStringList& row : m_rows) {
            if (!folios::IsTicked(row))
                continue;
            const QString room = row.value(folios::kRoomCol);
            const QString guest = row.value(folios::kGuestCol);
            if (StayGuests(api, room).contains(guest))
                continue;
            bool posted = false;
            for (const auto& [key, entry] : fees)
                posted = posted || (GetTagValue(entry, QStringLiteral("费用名称")) == folios::kRoomFeeLineName &&
                                    GetTagValue(entry, QStringLiteral("房间号")) == room);
            if (!posted)
                faults.append(QStringLiteral("%1 left room %2 before the room fee was posted").arg(guest, room));
        }
        // The window shows the folio settled only once it is.
        const bool open = ReadChecked(api, folios::FolioRegisterDb(), folios::kRegisterItem, folio()).outcome ==
                          ReadOutcome::Found;
        if (m_kind != Kind::Partial && window->Jzh()->findText(folio()) < 0 && open)
            faults.append(QStringLiteral("the window dropped the folio, which is still open"));
        bool cleared = true;
        for (int r = 1; r < window->Jzdxqd()->Rows(); ++r)
            cleared = cleared && !folios::IsTicked(window->Jzdxqd()->Matrix().RowTexts(r));
        if (cleared) {
            for (const QStringList& row : m_rows)
                if (folios::IsTicked(row) && StayGuests(api, row.value(folios::kRoomCol)).contains(row.value(folios::kGuestCol)))
                    faults.append(QStringLiteral("the window took %1 off the list, who still stays")
                                      .arg(row.value(folios::kGuestCol)));
        }
        return faults;
    }

    // The window closed and opened again on the folio, the rows chosen as
    // for the first confirm.
    bool reopen(PlanRun& run) override
    {
        closeWindow();
        load(run);
        return true;
    }
    // The program started again: its windows gone, the keeper read anew
    // from its file, the clerk logged in (the folios' part of the login)
    // and the window opened on the folio.
    bool restart(PlanRun& run) override
    {
        closeWindow();
        run.restartKeeper();
        folios::SettleKeptAtLogin(run.api(), run.login(), run.clock());
        load(run);
        return true;
    }
    // The check-out's log names the totals its window shows as it logs
    // (Zhxfe, Zssje, Jzff): a window opened again on a settlement half done
    // shows the folio as it then stands, its payment or room fees already
    // posted, so only the figures differ from the undisturbed line (they are
    // checked by the check-out's own tests); the line itself is compared.
    QStringList log(PlanRun& run) override
    {
        QStringList lines = FolioScenario::log(run);
        static const QRegularExpression figures(QStringLiteral("^(\\d+ (?:结账)?退房\\|(?:费用|房费):).*$"));
        for (QString& line : lines)
            line.replace(figures, QStringLiteral("\\1…"));
        return lines;
    }
    QString cannotMeet(RetryMode mode) const override
    {
        switch (mode) {
        case RetryMode::OtherRecord:
            return QStringLiteral("the plan's hotel gives each check-out a folio of its own to settle, and another "
                                  "desk's whole check-out beside it at every request is the two-desk plan's");
        case RetryMode::EqualRecord:
            return QStringLiteral("a folio is settled once: no second settlement of it is equal to the first");
        case RetryMode::RemarkChanged:
            return QStringLiteral("a settlement carries no remark or receipt number the clerk types again");
        case RetryMode::Reopened:
        case RetryMode::Restarted: break;
        }
        return {};
    }

private:
    QString folio() const { return m_kind == Kind::Group ? kF2 : kF1; }

    Kind m_kind;
    QList<QStringList> m_rows;
    std::unique_ptr<ProtocolTreeStore> tree;
    std::unique_ptr<JztfFrm> window;
};

// ---- the guest history a departure adds to ----

class DepartureHistory final : public FolioScenario {
public:
    Reported act(PlanRun& run) override
    {
        folios::GuestHistory history(run.api(), run.login());
        const folios::HistoryOutcome written = history.UpdateKrLsRec(
            QStringLiteral("张三"), QStringLiteral("外国护照"), QStringLiteral("E001011"), QStringLiteral("2027-03-09"), kF1);
        return written == folios::HistoryOutcome::Written ? Reported::Done : Reported::Told;
    }
    QString cannotMeet(RetryMode mode) const override
    {
        (void)mode;
        return QStringLiteral("the guest history is a step of the check-out, written with no window of its own and "
                              "no record the clerk makes: it is retried by the check-out that writes it");
    }
};

// ---- the night audit ----

class Audit final : public FolioScenario {
public:
    void prepare(PlanRun& run) override
    {
        FolioScenario::prepare(run);
        run.clock().set(QDateTime(QDate(2027, 3, 9), QTime(23, 0)));
    }
    ~Audit() override { closeWindow(); }
    void closeWindow()
    {
        if (window)
            window->Timer1()->stop();
        window.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    // The audit window opened: it reads the statuses it bills.
    Reported load(PlanRun& run) override
    {
        const int mark = run.mark();
        window = std::make_unique<YstjFrm>(run.api(), run.login());
        return run.messagesSince(mark).isEmpty() ? Reported::Done : Reported::Told;
    }
    QStringList shown(PlanRun& run) override
    {
        (void)run;
        QStringList statuses;
        for (int i = 0; i < window->Jsft()->count(); ++i)
            statuses.append(window->Jsft()->itemText(i));
        return {QStringLiteral("billed: ") + statuses.join(QLatin1Char(','))};
    }
    // The audit's steps, as the window's timer runs them.
    Reported act(PlanRun& run) override
    {
        (void)run;
        while (!window->Audit().Finished())
            window->Timer1_Timer();
        window->Timer1()->stop();
        m_log = window->LogLines();
        // A run that left a room unbilled says so too, and one that could
        // not confirm a write says that (what it found of an earlier run's
        // unconfirmed write is no failure).
        QStringList unconfirmed = m_log.filter(QStringLiteral("未确认"));
        unconfirmed.removeIf([](const QString& line) { return line.contains(kKeptSettledPrefix); });
        return m_log.filter(QStringLiteral("失败")).isEmpty() && m_log.filter(QStringLiteral("无法")).isEmpty() &&
                       unconfirmed.isEmpty() &&
                       m_log.filter(folios::kAuditIncomplete).isEmpty()
                   ? Reported::Done
                   : Reported::Told;
    }
    // The operator's answer to a told failure: the audit window opened again.
    void retry(PlanRun& run) override
    {
        window->Timer1()->stop();
        window.reset();
        load(run);
        act(run);
    }
    bool reopen(PlanRun& run) override
    {
        closeWindow();
        load(run);
        return true;
    }
    // The program started again: the keeper read anew from its file, the
    // clerk logged in (the journal backlog written) and the window opened.
    bool restart(PlanRun& run) override
    {
        closeWindow();
        run.restartKeeper();
        folios::SettleKeptAtLogin(run.api(), run.login(), run.clock());
        load(run);
        return true;
    }
    QString cannotMeet(RetryMode mode) const override
    {
        switch (mode) {
        case RetryMode::OtherRecord:
            return QStringLiteral("the night audit bills every room of the night in one run: no other record of "
                                  "it is saved first");
        case RetryMode::EqualRecord:
            return QStringLiteral("the night audit bills each guest's night once, judged by the night itself; no "
                                  "clerk makes an equal fee");
        case RetryMode::RemarkChanged:
            return QStringLiteral("the night audit's fees carry no remark the clerk types");
        case RetryMode::Reopened:
        case RetryMode::Restarted: break;
        }
        return {};
    }
    // A guest whose night failed is billed by the audit run again, after
    // the others: the room fees may stand in another order.
    void mask(StoreSnapshot& state) override
    {
        RenumberByContent(state, {folios::ChargeItemName(ChargeKind::RoomFee)});
    }
    QStringList invariants(PlanRun& run) override
    {
        // A night moves on only once its fee stands in the folio.
        ProtocolApi& api = run.inspector();
        QStringList faults = ClosedFolioStillHeld(api);
        for (const QString& room : {QStringLiteral("101"), QStringLiteral("102"), QStringLiteral("103")}) {
            for (const QString& block : StayGuests(api, room)) {
                if (GetTagValue(block, QStringLiteral("结算日期")) != QStringLiteral("2027-03-10"))
                    continue;
                const QString guest = GetTagValue(block, QStringLiteral("客人姓名"));
                bool billed = false;
                for (const auto& [key, entry] : Entries(api, GetTagValue(block, QStringLiteral("结账号")),
                                                        ChargeKind::RoomFee))
                    billed = billed || (GetTagValue(entry, QStringLiteral("客人")) == guest &&
                                        GetTagValue(entry, QStringLiteral("日期")) == QStringLiteral("2027-03-09"));
                if (!billed)
                    faults.append(QStringLiteral("%1 of room %2 is settled to 2027-03-10 without a fee").arg(guest, room));
            }
        }
        return faults;
    }

private:
    QStringList m_log;
    std::unique_ptr<YstjFrm> window;
};

const ScenarioRow kRows[] = {
    {"fee window: catering charge", [] { return std::make_unique<FeePosting>(FeePosting::Panel::Catering); }},
    {"fee window: deposit", [] { return std::make_unique<FeePosting>(FeePosting::Panel::Deposit); }},
    {"fee window: credit", [] { return std::make_unique<FeePosting>(FeePosting::Panel::Credit); }},
    {"fee window: deleting a charge", [] { return std::make_unique<ChargeDeletion>(); }},
    {"charge slip", [] { return std::make_unique<ChargeSlip>(); }},
    {"full check-out", [] { return std::make_unique<Checkout>(Checkout::Kind::Full); }},
    {"partial check-out", [] { return std::make_unique<Checkout>(Checkout::Kind::Partial); }},
    {"group check-out", [] { return std::make_unique<Checkout>(Checkout::Kind::Group); }},
    {"guest history at check-out", [] { return std::make_unique<DepartureHistory>(); }},
    {"night audit", [] { return std::make_unique<Audit>(); }},
};

class FoliosFaultPlan : public ::testing::TestWithParam<ScenarioRow> {};

TEST_P(FoliosFaultPlan, EveryRequestRefusedOrItsReplyLostEndsWhereTheUndisturbedSaveEnds)
{
    RunFaultPlan(GetParam());
}

// The check-outs send many requests: their sweeps run in parts, each a
// short test case on a busy machine.
const std::vector<ScenarioRow> kSplitRows = SplitRows(
    {std::begin(kRows), std::end(kRows)},
    {{"full check-out", 6}, {"group check-out", 6}, {"partial check-out", 3}, {"night audit", 2}});

INSTANTIATE_TEST_SUITE_P(Saves, FoliosFaultPlan, ::testing::ValuesIn(kSplitRows), ScenarioTestName);

class FoliosTwoFaultPlan : public ::testing::TestWithParam<ScenarioRow> {};

TEST_P(FoliosTwoFaultPlan, EachWritesReplyLostAndTheNextRequestRefusedEndsWhereTheUndisturbedSaveEnds)
{
    RunTwoFaultPlan(GetParam());
}

const std::vector<ScenarioRow> kTwoFaultSplitRows =
    SplitRows({std::begin(kRows), std::end(kRows)}, {{"full check-out", 3}, {"group check-out", 3}});

INSTANTIATE_TEST_SUITE_P(Saves, FoliosTwoFaultPlan, ::testing::ValuesIn(kTwoFaultSplitRows), ScenarioTestName);

// Three faults in one save (a reply lost, the next request refused, the one
// after it lost) over every write of the check-outs: the settling of a write
// whose answer never came meets a second cut.
const ScenarioRow kThreeFaultRows[] = {
    {"full check-out", [] { return std::make_unique<Checkout>(Checkout::Kind::Full); }},
    {"group check-out", [] { return std::make_unique<Checkout>(Checkout::Kind::Group); }},
};

class FoliosThreeFaultPlan : public ::testing::TestWithParam<ScenarioRow> {};

TEST_P(FoliosThreeFaultPlan, AReplyLostTheNextRequestRefusedAndTheOneAfterLostEndsWhereTheUndisturbedSaveEnds)
{
    RunThreeFaultPlan(GetParam());
}

INSTANTIATE_TEST_SUITE_P(Saves, FoliosThreeFaultPlan, ::testing::ValuesIn(kThreeFaultRows), ScenarioTestName);

// ---- writes that could not be settled ----

// The record writes (a numbered record's claim, a compare-and-set, a plain
// write, a deletion): what the settling read judges.
bool IsRecordWrite(const QString& word)
{
    namespace cmd = tavo::protocol::cmd;
    return word == cmd::kReplaceRecord || word == cmd::kSetRecord || word == cmd::kDeleteRecord ||
           word == cmd::kCreateRecord;
}

QStringList LogDifferencesAfterTold(const QStringList& expected, QStringList actual, const QStringList& attempts)
{
    QStringList faults;
    for (const QString& line : expected)
        if (!actual.removeOne(line))
            faults.append(QStringLiteral("log lacks ") + line);
    for (const QString& line : actual)
        if (!attempts.contains(line.section(QLatin1Char('|'), 0, 0)))
            faults.append(QStringLiteral("log has more: ") + line);
    return faults;
}

// Each record write of the act with its reply lost (or the request refused
// before it reached the server), then every read that could settle it
// refused: the save cannot tell whether it stands. It must tell so (never
// "done" on a state unlike the undisturbed one), keep it, and the
// operator's retry must settle it first: the end is the undisturbed one,
// nothing stored twice. Returns the number of runs.
int RunUnsettledPlan(const ScenarioRow& row)
{
    QTemporaryDir holder;
    const QString templateDir = QDir(holder.path()).filePath(QStringLiteral("start"));
    if (!BuildStartingData(row.name, [&row](PlanRun& run) { row.make()->setUp(run); }, templateDir))
        return 0;
    StoreSnapshot start, acted, done;
    QStringList words, totals, log;
    const auto masked = [](FaultScenario& scenario, StoreSnapshot state) {
        scenario.mask(state);
        return state;
    };
    {
        PlanRun run(templateDir);
        if (!run.ready()) {
            ADD_FAILURE() << row.name << ": the server did not start";
            return 0;
        }
        const std::unique_ptr<FaultScenario> scenario = row.make();
        start = masked(*scenario, run.snapshot());
        scenario->prepare(run);
        scenario->load(run);
        run.channel().resetCount();
        if (scenario->act(run) != Reported::Done) {
            ADD_FAILURE() << row.name << ": the undisturbed save told a failure";
            return 0;
        }
        words = run.channel().words();
        acted = masked(*scenario, run.snapshot());
        scenario->next(run);
        done = masked(*scenario, run.snapshot());
        totals = scenario->totals(run);
        log = scenario->log(run);
    }
    const int reads = WriteSettleTiming().reads;
    int runs = 0;
    for (int k = 1; k <= words.size(); ++k) {
        if (!IsRecordWrite(words.at(k - 1)))
            continue;
        for (const Fault fault : {Fault::Lost, Fault::Refused}) {
            ++runs;
            PlanRun run(templateDir);
            if (!run.ready()) {
                ADD_FAILURE() << row.name << ": the server did not start";
                continue;
            }
            const std::unique_ptr<FaultScenario> scenario = row.make();
            scenario->prepare(run);
            scenario->load(run);
            run.channel().arm(k, fault);
            for (int j = 1; j <= reads; ++j)
                run.channel().armAlso(k + j, Fault::Refused);
            const int mark = run.mark();
            const Reported reported = scenario->act(run);
            run.channel().disarm();
            const std::string where = QStringLiteral("%1, request %2 (%3) %4, then %5 requests refused")
                                          .arg(QString::fromUtf8(row.name))
                                          .arg(k)
                                          .arg(words.at(k - 1), QString::fromUtf8(FaultName(fault)))
                                          .arg(reads)
                                          .toStdString();
            if (!run.channel().fired()) {
                ADD_FAILURE() << where << ": the disturbed run sent only " << run.channel().count() << " requests";
                continue;
            }
            const StoreSnapshot after = masked(*scenario, run.snapshot());
            QStringList faults = scenario->invariants(run) + StoredTwice(after, start, acted);
            if (reported == Reported::Done)
                for (const QString& line : SnapshotDifferences(acted, after))
                    faults.append(QStringLiteral("reported done, yet ") + line);
            if (!faults.isEmpty())
                ADD_FAILURE() << where << ": after the disturbed save:\n  "
                              << faults.join(QStringLiteral("\n  ")).toStdString() << "\n(told: "
                              << run.messagesSince(mark).join(QStringLiteral(" / ")).toStdString() << ")";
            if (reported == Reported::Told)
                scenario->retry(run);
            scenario->next(run);
            // The program's next journal write writes the copies it kept.
            if (!folios::ProgramJournalBacklog().isEmpty())
                folios::ChargeLedger(run.api(), run.login(), run.clock()).WriteKeptCopies();
            const QStringList end = SnapshotDifferences(done, masked(*scenario, run.snapshot()));
            if (!end.isEmpty())
                ADD_FAILURE() << where << ": after the retry, unlike the undisturbed end:\n  "
                              << end.join(QStringLiteral("\n  ")).toStdString();
            const QStringList endTotals = scenario->totals(run);
            EXPECT_EQ(endTotals, totals) << where;
            const QStringList logFaults =
                reported == Reported::Told ? LogDifferencesAfterTold(log, scenario->log(run), scenario->attemptLogged())
                                           : LogDifferencesAfterTold(log, scenario->log(run), {});
            if (!logFaults.isEmpty())
                ADD_FAILURE() << where << ": operation log after the retry:\n  "
                              << logFaults.join(QStringLiteral("\n  ")).toStdString();
        }
    }
    std::cout << row.name << ": " << runs << " unsettled-write runs" << std::endl;
    if (runs == 0)
        ADD_FAILURE() << row.name << ": the save wrote no record";
    return runs;
}

class FoliosUnsettledWritePlan : public ::testing::TestWithParam<ScenarioRow> {};

TEST_P(FoliosUnsettledWritePlan, AWriteWhoseAnswerAndEverySettlingReadAreLostIsToldKeptAndSettledByTheRetry)
{
    RunUnsettledPlan(GetParam());
}

INSTANTIATE_TEST_SUITE_P(Saves, FoliosUnsettledWritePlan, ::testing::ValuesIn(kRows), ScenarioTestName);

// The retry modes over the family's postings, in make test: a catering
// charge and a deposit left unconfirmed, retried from the fee window opened
// again, after a restart and after another posting (each retry asked, 否
// storing nothing), after another meal (deposit) of the same fee (kind) and
// amount posted as one of its own (是: both stand), and with the remark
// (receipt number) corrected (否: stored once).
TEST(FoliosRetryModes, AChargeLeftUnconfirmedIsStoredOnceInEveryRetryMode)
{
    const ScenarioRow row{"fee window: catering charge",
                          [] { return std::make_unique<FeePosting>(FeePosting::Panel::Catering); }};
    EXPECT_EQ(RunRetryModes(row, AllRetryModes()), QStringList{});
}

TEST(FoliosRetryModes, ADepositLeftUnconfirmedIsStoredOnceInEveryRetryMode)
{
    const ScenarioRow row{"fee window: deposit", [] { return std::make_unique<FeePosting>(FeePosting::Panel::Deposit); }};
    EXPECT_EQ(RunRetryModes(row, AllRetryModes()), QStringList{});
}

// A kept charge told by a settling (the window opened again, the program
// started again, another posting) leaves the keeper: the same charge posted
// the next day after a restart is stored and logged as a posting of its
// own, in every mode.
const ScenarioRow kNextDayRow{"fee window: the same charge the next day",
                              [] { return std::make_unique<FeePosting>(FeePosting::Panel::Catering, true); }};

TEST(FoliosRetryModes, AChargeToldStoredLeavesTheSameChargeTheNextDayAPostingOfItsOwn)
{
    EXPECT_EQ(RunRetryModes(kNextDayRow), QStringList{});
}

// The whole retry matrix (make test-keeper-matrix): every save of the
// table, each write left unknown, retried from the window opened again,
// after a restart, and after another record; the saves without a retry
// mode are listed.
class FoliosRetryMatrix : public ::testing::TestWithParam<ScenarioRow> {};

TEST_P(FoliosRetryMatrix, EveryWriteLeftUnknownRetriedInEveryModeEndsWhereTheUndisturbedSaveEnds)
{
    RunRetryMatrix(GetParam());
}

INSTANTIATE_TEST_SUITE_P(Saves, FoliosRetryMatrix, ::testing::ValuesIn(kRows), ScenarioTestName);
INSTANTIATE_TEST_SUITE_P(KeptPostings, FoliosRetryMatrix, ::testing::Values(kNextDayRow), ScenarioTestName);

// ---- kept postings of a folio settled elsewhere, and the keeper's file ----

// A charge whose posting is left unknown (its reply lost, or the request
// refused, and the reads that would settle it refused), then another desk
// checks the folio out. The program started again, the clerk logs in and
// is told, with the folio named, whether it stood: told saved only when the
// folio holds it (and the check-out counted it: the folio settled with it),
// logged then; told not saved when it does not.
TEST(FoliosKeptPostings, AChargeLeftUnknownOnAFolioCheckedOutAtAnotherDeskIsToldAtTheNextLogin)
{
    QTemporaryDir holder;
    const QString templateDir = QDir(holder.path()).filePath(QStringLiteral("start"));
    ASSERT_TRUE(BuildStartingData("checked out at another desk", [](PlanRun& run) { BuildHotel(run); }, templateDir));
    for (const Fault fault : {Fault::Lost, Fault::Refused}) {
        const bool served = fault == Fault::Lost;
        SCOPED_TRACE(served ? "the charge reached the folio" : "the charge never reached the server");
        PlanRun run(templateDir);
        ASSERT_TRUE(run.ready());
        FeePosting posting(FeePosting::Panel::Catering);
        posting.prepare(run);
        posting.load(run);
        run.channel().leaveUnknown(tavo::protocol::cmd::kReplaceRecord, WriteSettleTiming().reads, fault);
        int mark = run.mark();
        ASSERT_EQ(posting.act(run), Reported::Told);
        ASSERT_TRUE(run.channel().leftUnknown());
        ASSERT_EQ(run.messagesSince(mark), QStringList{SaveUnconfirmedText()});

        // Another desk settles the folio.
        const std::unique_ptr<DeskConnection> other = run.connectDesk();
        ASSERT_NE(other, nullptr);
        Desk desk{other->api(), other->login(), other->sink(), run};
        CheckoutOp checkout(kF1);
        other->act([&] {
            checkout.prepare(desk);
            EXPECT_EQ(checkout.act(desk), Reported::Done) << other->sink().messageTexts().join(" / ").toStdString();
        });
        ASSERT_FALSE(ReadChecked(run.inspector(), folios::FolioRegisterDb(), folios::kRegisterItem, kF1).found());

        // The program started again and the clerk logged in.
        run.login().clearLog();
        mark = run.mark();
        posting.restart(run);
        const QString label = QStringLiteral("结账号") + kF1 + QStringLiteral(" 酒水 66.00");
        EXPECT_EQ(run.messagesSince(mark).mid(0, 1),
                  QStringList{served ? KeptSaveFoundText(label) : KeptSaveNotFoundText(label)});
        bool stored = false;
        for (const auto& [key, entry] : Entries(run.inspector(), kF1, ChargeKind::Catering))
            stored = stored || tavo::TrimBlanks(GetTagValue(entry, QStringLiteral("金额"))) == QStringLiteral("66.00");
        // Nothing told saved that is not stored, nor the other way round.
        EXPECT_EQ(stored, served);
        folios::FolioAccount account(run.inspector());
        ASSERT_TRUE(account.load(kF1));
        EXPECT_TRUE(folios::SettledAccount(account)) << "the check-out's due left out a charge the folio holds";
        QStringList logged;
        for (const MemoryLoginState::LogRecord& record : run.login().log())
            logged.append(record.content);
        EXPECT_EQ(logged.contains(QStringLiteral("餐饮娱乐服务增加操作")), served) << logged.join(" / ").toStdString();
        EXPECT_TRUE(run.keeper().entries().isEmpty());
    }
}

// A charge left unknown, then the check-out at this desk: before it reads
// the folio it settles the charge and tells the clerk what it found, the
// folio named (logged when found standing); its due holds the charge only
// when the folio does, and the folio is settled with what it holds.
TEST(FoliosKeptPostings, AChargeLeftUnknownIsSettledAndToldWhenTheCheckOutReadsItsFolio)
{
    QTemporaryDir holder;
    const QString templateDir = QDir(holder.path()).filePath(QStringLiteral("start"));
    ASSERT_TRUE(BuildStartingData("read by the check-out", [](PlanRun& run) { BuildHotel(run); }, templateDir));
    for (const Fault fault : {Fault::Lost, Fault::Refused}) {
        const bool served = fault == Fault::Lost;
        SCOPED_TRACE(served ? "the charge reached the folio" : "the charge never reached the server");
        PlanRun run(templateDir);
        ASSERT_TRUE(run.ready());
        FeePosting posting(FeePosting::Panel::Catering);
        posting.prepare(run);
        posting.load(run);
        run.channel().leaveUnknown(tavo::protocol::cmd::kReplaceRecord, WriteSettleTiming().reads, fault);
        ASSERT_EQ(posting.act(run), Reported::Told);
        ASSERT_TRUE(run.channel().leftUnknown());

        run.login().clearLog();
        const int mark = run.mark();
        Desk desk{run.api(), run.login(), run.sink(), run};
        CheckoutOp checkout(kF1);
        checkout.prepare(desk);
        EXPECT_EQ(checkout.act(desk), Reported::Done) << run.messagesSince(mark).join(" / ").toStdString();
        const QString label = QStringLiteral("结账号") + kF1 + QStringLiteral(" 酒水 66.00");
        EXPECT_EQ(run.messagesSince(mark).filter(kKeptSettledPrefix),
                  QStringList{served ? KeptSaveFoundText(label) : KeptSaveNotFoundText(label)});
        bool stored = false;
        for (const auto& [key, entry] : Entries(run.inspector(), kF1, ChargeKind::Catering))
            stored = stored || tavo::TrimBlanks(GetTagValue(entry, QStringLiteral("金额"))) == QStringLiteral("66.00");
        EXPECT_EQ(stored, served);
        folios::FolioAccount account(run.inspector());
        ASSERT_TRUE(account.load(kF1));
        EXPECT_TRUE(folios::SettledAccount(account));
        QStringList logged;
        for (const MemoryLoginState::LogRecord& record : run.login().log())
            logged.append(record.content);
        EXPECT_EQ(logged.contains(QStringLiteral("餐饮娱乐服务增加操作")), served) << logged.join(" / ").toStdString();
        EXPECT_TRUE(UnconfirmedWrites(folios::FolioScope(kF1)).isEmpty());
    }
}

// A keeper's file written by another account on a workstation clerks share:
// entries that would write an operator into the user database, or create a
// database of their own, with the next clerk's rights. At the login nothing
// of them is written; they are dropped and logged.
TEST(FoliosKeptPostings, APlantedKeeperEntryWritesNothingAtTheNextLogin)
{
    QTemporaryDir holder;
    const QString templateDir = QDir(holder.path()).filePath(QStringLiteral("start"));
    ASSERT_TRUE(BuildStartingData("planted keeper entries", [](PlanRun& run) { BuildHotel(run); }, templateDir));
    const QString operatorRecord =
        QStringLiteral("<用户名称>1</用户名称>\r\n<密码>1</密码>\r\n<权限>用户管理</权限>");
    const QString folioDb = folios::FolioChargeDb(kF1);
    const QString item = folios::ChargeItemName(ChargeKind::Catering);
    struct Case {
        const char* name;
        QString database, item, value;
    };
    const Case cases[] = {
        {"a planted operator entry", QStringLiteral("USER.RVL"), QStringLiteral("操作员定义"), operatorRecord},
        {"a planted new database", QStringLiteral("EVIL.RVL"), item, QStringLiteral("<金额>-5000.00</金额>")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PlanRun run(templateDir);
        ASSERT_TRUE(run.ready());
        // A real entry of the folio, which the planted entries claim to follow.
        const QString entry = QStringLiteral("<费用名称>酒水</费用名称>\r\n<金额>10.00</金额>\r\n<序号>1</序号>");
        run.inspector().CreateDatabase(folioDb);
        run.inspector().CreateItem(folioDb, item, QString());
        ASSERT_EQ(run.inspector().WriteRecord(folioDb, item, QStringLiteral("1"), entry), 0);
        const StoreSnapshot before = run.snapshot();
        KeptWrite planted;
        planted.scope = {QStringLiteral("journal backlog"), QString()};
        planted.database = c.database;
        planted.item = c.item;
        planted.operation = KeptOperation::JournalCopy;
        planted.sent = ValueDigest(c.value);
        planted.before = kDigestAbsent;
        planted.value = c.value;
        planted.follows = KeptWrite::Follows{folioDb, c.item, QStringLiteral("1"), ValueDigest(entry)};
        planted.operatorName = QStringLiteral("夜班");
        ASSERT_TRUE(run.keeper().put(planted));
        run.restartKeeper();
        const int mark = run.mark();
        EXPECT_TRUE(folios::SettleKeptAtLogin(run.api(), run.login(), run.clock()));
        EXPECT_TRUE(run.messagesSince(mark).isEmpty());
        EXPECT_EQ(SnapshotDifferences(before, run.snapshot()), QStringList{});
        EXPECT_FALSE(ReadChecked(run.inspector(), QStringLiteral("USER.RVL"), QStringLiteral("操作员定义"),
                                 QStringLiteral("1"))
                         .found());
        EXPECT_NE(ReadChecked(run.inspector(), QStringLiteral("EVIL.RVL"), QString(), c.item).outcome,
                  ReadOutcome::Found);
        EXPECT_TRUE(run.keeper().entries().isEmpty());
        ASSERT_EQ(run.login().log().size(), 1);
        EXPECT_EQ(run.login().log().first().content, folios::kDroppedCopyLog);
        EXPECT_TRUE(run.login().log().first().remark.contains(c.database)) << run.login().log().first().remark.toStdString();
    }
}

}  // namespace

}  // namespace hostra::test::faults
