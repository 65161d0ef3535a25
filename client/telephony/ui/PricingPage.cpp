// The pricing page: Timer1's tick prices the call records of the day in
// BillDate (client/telephony/rules/CallPricing.h) and lists those that pass
// the display filter in LjjfQd.
#include "client/telephony/ui/Accntfrm.h"

#include "client/common/rules/KeptSettling.h"

#include "client/common/ui/GridFit.h"
#include "client/common/ui/PromptWindowApi.h"
#include "client/common/ui/RecordGridIo.h"
#include "client/core/ClockService.h"
#include "client/core/EventPump.h"
#include "client/core/ProtocolApi.h"
#include "client/telephony/rules/Beeper.h"
#include "client/widgets/FlexGrid.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QLineEdit>
#include <QListWidget>
#include <QPointer>
#include <QTabWidget>
#include <QTimer>

namespace hostra {

namespace {

class SystemBeeper final : public Beeper {
public:
    void Beep() override { QApplication::beep(); }
};

Beeper& DefaultBeeper()
{
    static SystemBeeper beeper;
    return beeper;
}

}  // namespace

void Accntfrm::SetBeeper(Beeper* beeper)
{
    m_beeper = beeper;
}

void Accntfrm::BillDate_Change()
{
    m_billDateTag.clear();
}

void Accntfrm::Timer1_Timer()
{
    // A close meanwhile waits for the save's end (WindowBusy).
    const WindowBusy busy(this);
    // Only on the pricing page; never inside another operation (nor,
    // ServerTicks, inside another window's wait for the server).
    if (m_accntTab->currentIndex() != 0 || Busy() || !m_unreadTables.isEmpty())
        return;
    const QPointer<Accntfrm> self(this);
    const QDate day = m_billDate->date();
    const QString database = CallDayDatabase(m_teldbLj->text(), day);
    const QString stamp = m_api.CheckDatabase(database, kFileTimeCode);
    if (!self)
        return;
    // A missing database answers "-1", a failed request an error text.
    const bool stampRead = stamp.size() == 8;
    using End = PricingPassResult::End;
    std::optional<End> ran;
    if (stampRead && stamp != m_billDateTag) {
        End end = End::NamesRanOut;
        if (!PricingPass(database, stamp, end))
            return;
        ran = end;
    }

    // An earlier day is left only once its file has been quiet for a while
    // (the collector may store late calls into it after midnight), and only
    // after one more pass whatever its file time: a record written in the
    // second a pass began leaves the file time unchanged.
    const QDateTime now = m_clock.now();
    if (m_billDateTag.isEmpty() || m_billDate->date() != day || day >= now.date() || !stampRead ||
        !DayFileSettled(stamp, now.time()))
        return;
    if (!ran) {
        End end = End::NamesRanOut;
        if (!PricingPass(database, stamp, end))
            return;
        ran = end;
    }
    if (*ran == End::NamesRanOut && !m_billDateTag.isEmpty() && m_billDate->date() == day)
        m_billDate->setDate(day.addDays(1));  // empties the Tag
}

void Accntfrm::ShowPricedCall(const QString& record)
{
    CallDisplayFilter filter;
    filter.extension = m_xsFjh->currentText();
    filter.owner = m_xsSyz->currentText();
    filter.user = m_xsSyr->currentText();
    filter.number = m_xsHm->text();
    filter.minDuration = m_xsZx->text();
    filter.maxDuration = m_xsZd->text();
    for (int i = 0; i < m_xslbQd->count(); ++i) {
        filter.categoryEntries << m_xslbQd->item(i)->text();
        filter.categorySelected << m_xslbQd->item(i)->isSelected();
    }
    filter.showWithoutOwner = m_blackDisp->isChecked();
    if (MatchDisplayFilter(record, filter)) {
        // Fitted once the pass is through: a fit per row costs the whole grid.
        AppendGridRow(record, *m_ljjfQd);
        FitAtRowLimit(*m_ljjfQd);
    }
    if (!m_beepOff->isChecked())
        (m_beeper ? *m_beeper : DefaultBeeper()).Beep();
}

void Accntfrm::SettleKeptPricing()
{
    const QPointer<Accntfrm> self(this);
    bool listed = false;
    SettleKeptWhereSeen(
        m_api, m_unconfirmedPricing,
        [&](const UnconfirmedWrites::Entry& entry, const WriteSettlement& settled) -> std::optional<KeptFound> {
            // One not written is left unpriced: the next pass finds it.
            if (!settled.written())
                return std::nullopt;
            ShowPricedCall(settled.current);
            listed = true;
            return KeptFound{QStringLiteral("话单") + entry.key, true, std::nullopt};
        },
        this);
    if (self && listed)
        AutoFitGrid(*m_ljjfQd);
}

bool Accntfrm::PricingPass(const QString& database, const QString& stamp, PricingPassResult::End& end)
{
    using End = PricingPassResult::End;
    const QPointer<Accntfrm> self(this);
    // Passes never overlap: the timer rests while one runs.
    const bool ticking = m_timer1->isActive();
    m_timer1->stop();
    SetMousePointer(kWaitPointer);
    m_billDateTag = stamp;

    PricingPassHooks hooks;
    hooks.tables = [this] {
        return PricingTables{m_userList->Matrix().Texts(), m_feeList->Matrix().Texts(), m_feePara->Matrix().Texts()};
    };
    hooks.unpriceable = [](const QString& key, const QString& reason) {
        PromptWindowApi::DispMsg(QStringLiteral("话单%1无法计费：%2").arg(key, reason), 0, QStringLiteral("电话计费"));
    };
    hooks.priced = [this](const QString& record) { ShowPricedCall(record); };
    hooks.alive = [self] { return !self.isNull(); };

    const PricingPassResult result =
        RunPricingPass(m_api, database, m_unpriceable, hooks, m_config, m_clock, &m_unconfirmedPricing);
    if (!self || result.end == End::Abandoned)
        return false;
    AutoFitGrid(*m_ljjfQd);
    // More may wait, the last write failed, or a search or read failed: the
    // next tick passes again.
    if (result.end != End::NamesRanOut || result.missed)
        m_billDateTag.clear();
    if (ticking)
        m_timer1->start();
    SetMousePointer(0);
    end = result.end;
    return true;
}

}  // namespace hostra
