#include "client/common/rules/FolioClaims.h"

#include "client/common/rules/GuardedWrite.h"
#include "client/common/rules/ReadChecked.h"
#include "client/core/EventPump.h"
#include "client/core/ForwardingApi.h"
#include "client/core/ParameterSet.h"
#include "client/core/ServerTicks.h"
#include "shared/identity/MachineIdentity.h"
#include "shared/text/TaggedText.h"
#include "shared/text/TextUtil.h"

#include <QElapsedTimer>
#include <QHash>
#include <QRandomGenerator>
#include <QSet>
#include <QTimer>

#include <algorithm>
#include <climits>

namespace hostra {

namespace {

// Rounds of takeStable before the folios count as busy.
constexpr int kStableRounds = 3;

qint64 SteadyNow()
{
    const ClaimTiming& timing = FolioClaimTiming();
    if (timing.steadyMs)
        return timing.steadyMs();
    static QElapsedTimer clock = [] {
        QElapsedTimer t;
        t.start();
        return t;
    }();
    return clock.elapsed();
}

// What a desk has seen of other desks' claims: per desk (its login state),
// per folio, the value found and the steady time it was first found.
struct Sighting {
    QString value;
    qint64 since = 0;
};
QHash<const LoginState*, QHash<QString, Sighting>>& Sightings()
{
    static QHash<const LoginState*, QHash<QString, Sighting>> book;
    return book;
}

// The claims this desk's own operations could not give back (their answer
// lost, the network cut), folio -> value: an operation of the same desk
// that resumes its own work (takeOwnLeftovers) and finds one standing takes
// it at once, its holder having ended; anyone else waits out the lease.
QHash<const LoginState*, QHash<QString, QString>>& Unreturned()
{
    static QHash<const LoginState*, QHash<QString, QString>> book;
    return book;
}

// The claims alive at each desk (its login state), whatever they hold.
QHash<const LoginState*, QList<FolioClaims*>>& LiveClaims()
{
    static QHash<const LoginState*, QList<FolioClaims*>> live;
    return live;
}

const QString& Workstation()
{
    static const QString address = tavo::GetLocalIP();
    return address;
}

bool Settled(const CompareWrite& w)
{
    return w.outcome != CompareOutcome::Failed;
}

}  // namespace

QString FolioClaimDb()
{
    return ParaTexts().Text(QStringLiteral("KzxxLj")) + ParaTexts().Text(QStringLiteral("JzhZy"));
}

ClaimTiming& FolioClaimTiming()
{
    static ClaimTiming timing;
    return timing;
}

qint64 ClaimSteadyNow() { return SteadyNow(); }

void WaitOnClaimClock(qint64 ms)
{
    if (ms <= 0)
        return;
    if (FolioClaimTiming().wait) {
        FolioClaimTiming().wait(ms);
        return;
    }
    const qint64 until = SteadyNow() + ms;
    WaitUntil([until] { return SteadyNow() >= until; }, int(std::min<qint64>(ms + 1000, INT_MAX)));
}

void FolioClaims::NoteSeen(const LoginState& login, const QMap<QString, QString>& claims)
{
    QHash<QString, Sighting>& book = Sightings()[&login];
    const qint64 now = SteadyNow();
    for (auto it = claims.cbegin(); it != claims.cend(); ++it) {
        if (tavo::TrimBlanks(it.value()).isEmpty())
            continue;
        Sighting& seen = book[it.key()];
        if (!SameRecordValue(seen.value, it.value()))
            seen = {it.value(), now};
    }
}

QString FolioBusyMessage(const QString& folio)
{
    return QStringLiteral("结账号%1正在其他工作站处理，请稍后再试").arg(folio);
}

QString FolioHandledElsewhereMessage(const QString& folio)
{
    return QStringLiteral("结账号%1已在其他工作站处理，请刷新").arg(folio);
}

QString FolioTakenOverMessage(const QString& folio)
{
    return QStringLiteral("结账号%1已在其他工作站处理，请查看房态后再操作").arg(folio);
}

// The operation's procedures: reads pass through; a write renews the claims
// first when due and is refused once they are lost.
class FolioClaims::KeepingApi final : public ForwardingApi {
public:
    KeepingApi(ProtocolApi& inner, FolioClaims& claims) : ForwardingApi(inner), m_claims(claims) {}
    FolioClaims& claims() const { return m_claims; }

private:
    bool mayWrite() override { return m_claims.renewIfDue(); }

    FolioClaims& m_claims;
};

FolioClaims::FolioClaims(ProtocolApi& api, LoginState& login)
    : m_api(api),
      m_login(login),
      m_serial(QString::number(QRandomGenerator::system()->generate64(), 36).toUpper()),
      m_keeping(std::make_unique<KeepingApi>(api, *this))
{
    LiveClaims()[&m_login].append(this);
}

FolioClaims::~FolioClaims()
{
    release();
    delete m_timer;
    QList<FolioClaims*>& live = LiveClaims()[&m_login];
    live.removeOne(this);
    if (live.isEmpty())
        LiveClaims().remove(&m_login);
}

ProtocolApi& FolioClaims::api() { return *m_keeping; }

FolioClaims* FolioClaims::WritingThrough(ProtocolApi& api)
{
    const auto* keeping = dynamic_cast<const KeepingApi*>(&api);
    return keeping ? &keeping->claims() : nullptr;
}

FolioClaims* FolioClaims::HeldHere(const LoginState& login, const QString& folio)
{
    if (WaitInProgress())
        return nullptr;
    for (FolioClaims* claims : LiveClaims().value(&login))
        if (claims->holds(folio) && !claims->lost())
            return claims;
    return nullptr;
}

QString FolioClaims::makeValue(int count) const
{
    return tavo::OpenTag(QStringLiteral("工作站")) + tavo::SanitizeFieldText(Workstation()) +
           tavo::CloseTag(QStringLiteral("工作站")) + tavo::OpenTag(QStringLiteral("操作员")) +
           tavo::SanitizeFieldText(m_login.UserName()) + tavo::CloseTag(QStringLiteral("操作员")) +
           tavo::OpenTag(QStringLiteral("序号")) + m_serial + tavo::CloseTag(QStringLiteral("序号")) +
           tavo::OpenTag(QStringLiteral("次数")) + QString::number(count) + tavo::CloseTag(QStringLiteral("次数"));
}

ClaimTake FolioClaims::takeOne(const QString& folio, bool takeOver)
{
    const QString db = FolioClaimDb();
    const QString value = makeValue(m_count);
    QString expected;  // a claim is taken over an absent record
    bool created = false;
    int failures = 0;
    for (int round = 0; round < 6; ++round) {
        CompareWrite write = m_api.ReplaceRecordIf(db, kFolioClaimItem, folio, value, expected);
        if (write.outcome == CompareOutcome::NoDatabase && !created) {
            created = true;
            m_api.CreateDatabase(db);
            continue;
        }
        if (write.outcome == CompareOutcome::NotCompared) {
            ReportServerCannotCompare(m_login, db, folio);
            return ClaimTake::CannotCompare;
        }
        if (!Settled(write) || write.outcome == CompareOutcome::NoDatabase) {
            // Refused, or its answer lost: the record tells whether it landed.
            const CheckedRead fresh = ReadChecked(m_api, db, kFolioClaimItem, folio);
            if (fresh.outcome == ReadOutcome::Failed) {
                // Neither the write nor the read could be judged: whatever
                // may stand of this claim goes back.
                giveBack(folio, value);
                return ClaimTake::Failed;
            }
            write.current = fresh.outcome == ReadOutcome::Found ? fresh.value : QString();
            if (SameRecordValue(write.current, value))
                write.outcome = CompareOutcome::Written;
            else if (++failures == 2)
                return ClaimTake::Failed;
            else if (SameRecordValue(write.current, expected))
                continue;  // the write did not land: once more
            else
                write.outcome = CompareOutcome::Changed;
        }
        if (write.written() || SameRecordValue(write.current, value)) {
            m_held.insert(folio, value);
            Sightings()[&m_login].remove(folio);
            return ClaimTake::Taken;
        }
        // Another value stands.
        if (tavo::TrimBlanks(write.current).isEmpty()) {
            expected.clear();  // given back meanwhile
            continue;
        }
        // Left by an operation of this desk that ended without giving it
        // back: taken again at once by one that resumes its own work.
        if (m_takesOwnLeftovers && SameRecordValue(Unreturned()[&m_login].value(folio), write.current)) {
            Unreturned()[&m_login].remove(folio);
            expected = write.current;
            continue;
        }
        Sighting& seen = Sightings()[&m_login][folio];
        const qint64 now = SteadyNow();
        if (!SameRecordValue(seen.value, write.current)) {
            seen = {write.current, now};
            m_busy = folio;
            return ClaimTake::Busy;
        }
        if (!takeOver || now - seen.since < FolioClaimTiming().leaseMs) {
            m_busy = folio;
            return ClaimTake::Busy;
        }
        // Unchanged for the whole lease: its holder is gone.
        m_login.SaveLogRec(QStringLiteral("接管结账号占用"), folio + QLatin1Char('|') + write.current);
        expected = write.current;
        m_tookOver = true;
    }
    m_busy = folio;
    return ClaimTake::Busy;
}

ClaimTake FolioClaims::take(const QStringList& folios)
{
    return takeAll(folios, true);
}

ClaimTake FolioClaims::takeIfFree(const QStringList& folios)
{
    return takeAll(folios, false);
}

ClaimTake FolioClaims::takeAll(const QStringList& folios, bool takeOver)
{
    QStringList wanted;
    for (const QString& folio : folios) {
        const QString f = tavo::TrimBlanks(folio);
        if (!f.isEmpty() && !wanted.contains(f) && !m_held.contains(f))
            wanted.append(f);
    }
    std::sort(wanted.begin(), wanted.end());
    m_busy.clear();
    if (m_lost)
        return ClaimTake::Failed;
    if (m_held.isEmpty())
        m_renewedAt = SteadyNow();
    QStringList taken;
    for (const QString& folio : wanted) {
        const ClaimTake result = takeOne(folio, takeOver);
        if (result != ClaimTake::Taken) {
            for (const QString& mine : taken) {
                giveBack(mine, m_held.value(mine));
                m_held.remove(mine);
            }
            return result;
        }
        taken.append(folio);
    }
    if (!m_held.isEmpty() && !m_timer) {
        // Keeps the claims alive while the operation waits on a modal box.
        m_timer = new QTimer;
        ConnectServerTick(m_timer, m_timer, [this] { tick(); });
    }
    if (m_timer && !m_timer->isActive())
        m_timer->start(int(std::max<qint64>(FolioClaimTiming().leaseMs / 6, 10)));
    if (!taken.isEmpty())
        m_confirmedAt = m_renewedAt;
    return ClaimTake::Taken;
}

ClaimTake FolioClaims::takeStable(const std::function<std::optional<QStringList>()>& names)
{
    const auto asSet = [](const QStringList& list) {
        QSet<QString> set;
        for (const QString& f : list)
            if (!tavo::TrimBlanks(f).isEmpty())
                set.insert(tavo::TrimBlanks(f));
        return set;
    };
    QString last;
    for (int round = 0; round < kStableRounds; ++round) {
        const std::optional<QStringList> before = names();
        if (!before)
            return ClaimTake::Failed;
        const ClaimTake taken = take(*before);
        if (taken != ClaimTake::Taken)
            return taken;
        const std::optional<QStringList> after = names();
        if (!after) {
            release();
            return ClaimTake::Failed;
        }
        if (asSet(*after) == asSet(*before))
            return ClaimTake::Taken;
        // What names the claims changed while they were taken: all back, again.
        release();
        QStringList changed = after->isEmpty() ? *before : *after;
        std::sort(changed.begin(), changed.end());
        last = changed.value(0);
    }
    m_busy = last;
    return ClaimTake::Busy;
}

bool FolioClaims::renewIfDue()
{
    if (m_lost)
        return false;
    if (m_held.isEmpty() || SteadyNow() - m_renewedAt < FolioClaimTiming().leaseMs / 3)
        return true;
    return renew();
}

bool FolioClaims::renew()
{
    m_renewedAt = SteadyNow();
    const QString db = FolioClaimDb();
    const QString next = makeValue(m_count + 1);
    for (auto it = m_held.begin(); it != m_held.end(); ++it) {
        const QString folio = it.key();
        const QString value = it.value();
        bool renewed = false;
        bool other = false;
        for (int attempt = 0; attempt < 2 && !renewed; ++attempt) {
            const CompareWrite write = m_api.ReplaceRecordIf(db, kFolioClaimItem, folio, next, value);
            if (write.written()) {
                renewed = true;
                break;
            }
            if (write.outcome == CompareOutcome::Changed && SameRecordValue(write.current, next)) {
                renewed = true;  // an earlier attempt landed
                break;
            }
            if (write.outcome != CompareOutcome::Failed) {
                other = write.outcome == CompareOutcome::Changed;
                break;  // taken over, or the database gone: the claim is lost
            }
            const CheckedRead fresh = ReadChecked(m_api, db, kFolioClaimItem, folio);
            if (fresh.outcome == ReadOutcome::Found && SameRecordValue(fresh.value, next)) {
                renewed = true;
                break;
            }
            if (fresh.outcome == ReadOutcome::Failed) {
                m_unsettled.insert(folio, next);  // given back by either value
                break;
            }
            if (!(fresh.outcome == ReadOutcome::Found && SameRecordValue(fresh.value, value))) {
                other = true;
                break;  // another value stands
            }
        }
        if (!renewed) {
            m_lost = true;
            m_takenOver = other;
            m_lostFolio = folio;
            m_login.SaveLogRec(QStringLiteral("结账号占用续期失败"), folio);
            return false;
        }
        it.value() = next;
    }
    ++m_count;
    m_confirmedAt = m_renewedAt;
    return true;
}

bool FolioClaims::leaseRanOut() const
{
    return SteadyNow() - m_confirmedAt > FolioClaimTiming().leaseMs;
}

bool FolioClaims::giveBack(const QString& folio, const QString& value, const QString& alsoValue)
{
    const QString db = FolioClaimDb();
    // The claim stands under `value`, or under `alsoValue` when a renewal of
    // it could not be judged. Anything else there is not ours to remove.
    QStringList mine{value};
    if (!alsoValue.isEmpty())
        mine.append(alsoValue);
    const auto ours = [&](const QString& v) {
        return std::any_of(mine.cbegin(), mine.cend(), [&](const QString& m) { return SameRecordValue(v, m); });
    };
    QString expected = value;
    for (int attempt = 0; attempt < 4; ++attempt) {
        const CompareWrite write = m_api.ReplaceRecordIf(db, kFolioClaimItem, folio, QString(), expected);
        QString standing;
        if (write.written() || write.outcome == CompareOutcome::NoDatabase) {
            return true;
        } else if (write.outcome == CompareOutcome::Changed) {
            standing = write.current;
        } else if (write.outcome == CompareOutcome::Failed) {
            const CheckedRead fresh = ReadChecked(m_api, db, kFolioClaimItem, folio);
            if (fresh.outcome == ReadOutcome::Failed)
                continue;
            standing = fresh.outcome == ReadOutcome::Found ? fresh.value : QString();
        } else {
            break;
        }
        if (tavo::TrimBlanks(standing).isEmpty() || !ours(standing))
            return true;  // gone, or taken over by another desk
        expected = standing;
    }
    // Left to the lease: another desk takes it over once it has seen it
    // unchanged that long; this desk's next operation resuming its own work
    // takes it at once.
    m_login.SaveLogRec(QStringLiteral("结账号占用未能归还"), folio);
    Unreturned()[&m_login].insert(folio, expected);
    return false;
}

void FolioClaims::release()
{
    if (m_timer)
        m_timer->stop();
    for (auto it = m_held.cbegin(); it != m_held.cend(); ++it)
        giveBack(it.key(), it.value(), m_unsettled.value(it.key()));
    m_held.clear();
    m_unsettled.clear();
    m_lost = false;
    m_lostFolio.clear();
}

void FolioClaims::tick()
{
    // Never inside another request's wait (ServerTicks): a modal box's own
    // loop only.
    if (m_held.isEmpty())
        return;
    renewIfDue();
}

CompareSupport CheckServerCompares(ProtocolApi& api)
{
    const QString db = FolioClaimDb();
    const QString key = QStringLiteral("条件写入检查");
    // An expectation no record holds: a comparing server writes nothing.
    const QString expected =
        QStringLiteral("<检查>%1</检查>").arg(QRandomGenerator::system()->generate64(), 0, 36);
    const QString probe = QStringLiteral("<检查>1</检查>");
    for (int attempt = 0; attempt < 2; ++attempt) {
        const CompareWrite write = api.ReplaceRecordIf(db, kFolioClaimItem, key, probe, expected);
        switch (write.outcome) {
        case CompareOutcome::Changed: return CompareSupport::Compares;
        case CompareOutcome::Written: return CompareSupport::Compares;  // cannot happen; it compared
        case CompareOutcome::NotCompared:
            api.DeleteRecord(db, kFolioClaimItem, key);  // the probe it wrote
            return CompareSupport::DoesNotCompare;
        case CompareOutcome::NoDatabase:
            if (api.CreateDatabase(db) != 0 && attempt > 0)
                return CompareSupport::Unknown;
            continue;
        case CompareOutcome::Failed: return CompareSupport::Unknown;
        }
    }
    return CompareSupport::Unknown;
}

}  // namespace hostra
