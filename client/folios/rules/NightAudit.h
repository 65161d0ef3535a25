// The night audit: eleven steps, "0" to "10", run one per call, each writing
// its lines into the audit log. Step 1 posts one night's room fee for every
// guest of a billable room and moves the guest's 结算日期 on; step 2 closes the
// folios that hold no room; the others only write their line.
//
// A night is never billed twice: a 结算日期 moves only once its fee stands in
// the folio (or the rules post nothing for that night), an entry an earlier
// run posted for the stay is found in the folio before posting again, and a
// marker per settlement date keeps a second workstation from settling while
// one runs. Guests of one name in one room and folio are told apart by
// count: one entry each, those already settled to the same date included.
// The stay records are read again right before they are written back, and
// only the 结算日期 of the guests settled here change.
//
// The billable rooms' stays are read as every decider reads one, with their
// guests' folios (RoomStayService::ReadStaysOfFolios, all stays first, then
// each folio once): a guest his folio does not name in that room (a dead
// desk's late stay write) is taken out and logged, never billed there.
//
// A room whose guests' folio is claimed at a desk (a check-out or a room
// change under way) is left for the end of the run and tried once more. The
// claims are judged as a desk judges them: read when the fee step starts,
// and at the last try once the lease has passed on this desk's steady clock
// (the rest of it waited out when the run was shorter); a claim unchanged
// all that time belongs to a desk that died, and the audit takes it over,
// bills the room when its folio is open and holds no settlement record,
// and gives the claim back. A folio with a check-out or a room change half
// done is never finished here. A room it still cannot bill is logged, and
// so is every room left unbilled by a failure: such a run says so on a line
// of its own before the end line. A guest met again in another room in the same run (moved meanwhile)
// is not billed twice for the night.
//
// A fee whose write got no answer is settled by reading its key; one that
// still cannot be is logged as unconfirmed and left unbilled by the run: the
// next run finds it in the folio when it stands (and bills it otherwise),
// and its journal copy, kept in the backlog, is written once the entry is
// found standing (the fee step writes the kept copies first).
//
// Failures are written to the log; nothing is shown.
#pragma once

#include "client/common/rules/FolioClaims.h"
#include "client/common/rules/ReadChecked.h"
#include "client/common/rules/SettledWrite.h"
#include "client/core/ClockService.h"
#include "client/core/ProtocolApi.h"
#include "client/folios/rules/ChargeLedger.h"
#include "client/folios/rules/RoomFeeRules.h"

#include <QDateTime>
#include <QHash>
#include <QSet>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

namespace hostra::folios {

// The marker of each settlement date's audit: item 夜审标记 of KzxxLj &
// "ysbj.rvl", keyed by the date "yyyy-MM-dd".
inline const QString kAuditMarkerItem = QStringLiteral("夜审标记");
inline const QString kAuditRunning = QStringLiteral("进行中");
inline const QString kAuditDone = QStringLiteral("完成");
// A running marker younger than this belongs to an audit still at work.
inline constexpr qint64 kAuditMarkerHoldSecs = 2 * 60 * 60;
QString AuditMarkerDb();
// The writes the program's audits could not settle (their answer never came
// and their key could not be read), for the next audit to settle first: a
// marker it could not end (found still running with that audit's value, it
// is this program's own, not another workstation's), and a folio closing of
// the folio check (found gone, the folio is listed among the closed ones);
// kept in the program's keeper, so an audit after a restart settles them.
UnconfirmedWrites& ProgramAuditWrites();

inline const QString kAuditElsewhere = QStringLiteral("另一工作站正在夜审，本次不结算房费");
// The line before the end line of a run that left rooms unbilled.
inline const QString kAuditIncomplete = QStringLiteral("夜审没有全部完成，房费没有结算的房间：");
inline const QString kAuditRoomsUnread = QStringLiteral("夜审没有全部完成，客房数据读取失败，房费没有结算");
inline const QString kBillableUnread = QStringLiteral("结算房态读取失败，夜审没有计费");
// The end line's text of a run that billed no room for want of the statuses.
inline const QString kAuditUnbilledEnd = QStringLiteral("夜审未完成，房费没有结算！");
// The remark of every entry the audit posts.
inline const QString kAuditRemark = QStringLiteral("自动结算");

struct NightAuditSetup {
    QString date;                   // Jsrq, "yyyy-MM-dd"
    QStringList billableStatuses;   // the entries of Jsft, in order
    // False when the category 结算房态 could not be read: the statuses are
    // unknown, not none, and no room is billed.
    bool billableRead = true;
    QString handler;                // Jsr
    QString dept;                   // Jbdw
    QString workstation;            // the local address
    TimeBandParams times;
};

class NightAudit {
public:
    static constexpr int kLastStep = 10;

    // The settlement date of an audit opened at now: today, or tomorrow once
    // the time of day is past 18:00:00.
    static QString AuditDate(const QDateTime& now);
    // The date as month, day and four-digit year joined by hyphens, a blank,
    // the time "HH:mm:ss", then the text.
    static QString StampedLine(const QDateTime& now, const QString& text);

    NightAudit(ProtocolApi& api, NightAuditSetup setup, LoginState& login = CurrentLogin(),
               ClockService& clock = Clock(), JournalBacklog& backlog = ProgramJournalBacklog(),
               UnconfirmedWrites& kept = ProgramAuditWrites());

    // The step the next call runs: "0" to "10", "" once the audit has ended.
    const QString& Step() const { return m_step; }
    bool Finished() const { return m_step.isEmpty(); }
    // Runs the step the audit stands at and moves on; the number of the step
    // run, -1 when the audit had ended.
    int RunStep();

    const QStringList& Log() const { return m_log; }
    // Told of every line as it is written.
    std::function<void(const QString& line)> lineAdded;
    // Another workstation's audit of the same date was running: no fee was
    // settled and no folio closed by this one.
    bool Yielded() const { return m_yielded; }
    // The billable statuses could not be read: this run settled no room fee
    // (another workstation's audit was not left to) and did not end as a
    // normal one.
    bool BilledNoRoom() const { return !m_setup.billableRead && !m_yielded; }

    // Appends the indent's number of blanks and the text to the log.
    void AddAuditLine(int indent, const QString& text);
    // Settles every room whose status is billable.
    void SelectBillableRooms();
    // Bills the room's guests and moves their 结算日期 on.
    void SettleRoomFee(const QString& room);
    // The rooms this run could not bill (yet), in the order met.
    const QStringList& Unbilled() const { return m_unbilled; }

    enum class PostOutcome {
        Posted,          // the entry and its journal copy were written
        JournalMissing,  // the entry stands in the folio; its journal copy is kept for later
        AlreadyPosted,   // an earlier run posted this night's fee
        NoFolio,         // the 结账号 is not twelve characters
        FolioClosed,     // the folio is not in the register
        BadPrice,        // 确认房价 does not evaluate
        Failed,          // a read or the posting failed
        // The posting got no answer and could not be settled: not billed by
        // this run; its journal copy follows the entry from the backlog, and
        // the next run finds the entry when it stands.
        Unconfirmed,
    };
    // Whether the guest's night counts as billed.
    static bool Billed(PostOutcome outcome)
    {
        return outcome == PostOutcome::Posted || outcome == PostOutcome::JournalMissing ||
               outcome == PostOutcome::AlreadyPosted;
    }
    // Posts one guest's fee for the night (factor 1.0 or 0.5 of 确认房价) and
    // writes its log line.
    PostOutcome PostAuditRoomFee(const QString& block, const QString& room, const QString& tag, double factor);

private:
    struct Settled {
        QString tag;
        QString folio;
        QString guest;
        QString date;      // the new 结算日期
        QString id;        // 证件号码
        QString previous;  // the 结算日期 the guest was read with
    };

    enum class RoomOutcome { Settled, Deferred };
    // SettleRoomFee on the room's stay as `read` (none: read now, as every
    // decider reads a stay, RoomStayService::ReadStayOfFolios); a room whose
    // guests' folio is claimed at a desk is Deferred, or, on the last try,
    // logged as not billed.
    RoomOutcome settleRoom(const QString& room, bool lastTry, std::optional<CheckedRead> read = std::nullopt);
    // The folios of the stay's guests that a desk holds a claim on (none:
    // empty); std::nullopt when the claims could not be read.
    std::optional<QStringList> claimedFolios(const QString& stay);
    // The claims standing when the run started, noted as this desk's
    // sightings (FolioClaims::NoteSeen), and when.
    void readClaimsAtStart();
    // On the last try of a room whose folios are claimed: a claim seen
    // unchanged for the lease since the run started (the rest of the lease
    // waited out first) belongs to a dead desk and is taken over into
    // `claims`, when each folio is open and holds no settlement record
    // (a check-out half done is never finished here). False, logged, when
    // the room is not to be billed.
    bool takeOverDead(const QString& room, const QStringList& folios, FolioClaims& claims);
    void unbilled(const QString& room);
    void claimMarker();
    void finishMarker();
    QString markerValue(const QString& state) const;
    // The entries of the folio that bill this night of the guest: remark
    // 自动结算, the room, the guest and the fee's name, posted at or after the
    // arrival (an entry before it is an earlier stay's).
    int postedFor(const QString& folio, const QString& name, const QString& room, const QString& guest,
                  const QDateTime& arrived, bool* failed);
    void writeBack(const QString& room, const QList<Settled>& settled);
    // A guest settled here who left the room before the dates were written
    // back: moved at a desk meanwhile, the guest's block in another room of
    // the folio that still carries the date read here gets the new one, so
    // the night is not billed there again.
    void followMoved(const QString& room, const Settled& guest);

    ProtocolApi& m_api;
    NightAuditSetup m_setup;
    LoginState& m_login;
    ClockService& m_clock;
    ChargeLedger m_ledger;
    UnconfirmedWrites& m_kept;
    QString m_step = QStringLiteral("0");
    QStringList m_log;
    bool m_yielded = false;
    bool m_markerHeld = false;
    // The marker's write was not confirmed either way.
    bool m_markerUnsure = false;
    QString m_markerStart;
    // Guests billed or found billed so far, by folio, room, fee and name.
    QHash<QString, int> m_guestsMet;
    // The room being settled: its guests an earlier run settled, by folio,
    // room, name and date; and the date the guest being billed is billed to.
    QHash<QString, int> m_settledBefore;
    QString m_billingTo;
    // The room each guest's night was billed (or found billed) in by this
    // run, by folio, guest, ID and fee name: a guest moved meanwhile is not
    // billed for it again in the new room.
    QHash<QString, QString> m_nightRoom;
    QStringList m_unbilled;
    bool m_roomsUnread = false;
    // When the claims were read at the start of the fee step (on the
    // claims' steady clock); whether the rest of the lease was waited out.
    std::optional<qint64> m_claimsReadAt;
    bool m_leaseWaited = false;
    // Folios a dead desk left half done (or not open): none of their rooms
    // is billed by this run.
    QSet<QString> m_leftToDesks;
};

}  // namespace hostra::folios
