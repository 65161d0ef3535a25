#include "client/attendance/rules/ClockRegistration.h"

#include "client/attendance/rules/AttendancePhoto.h"
#include "client/attendance/rules/ClockFeedback.h"
#include "client/attendance/rules/ClockRecord.h"
#include "client/attendance/rules/ClockRevision.h"
#include "client/attendance/rules/MatchKqsd.h"
#include "client/common/rules/KeptRetry.h"
#include "client/common/rules/KeptSettling.h"
#include "client/common/rules/ReadChecked.h"
#include "client/common/rules/RecordNumbering.h"
#include "client/core/ClockService.h"
#include "client/core/EventPump.h"
#include "client/core/LoginState.h"
#include "client/core/ParameterSet.h"
#include "client/core/ProtocolApi.h"
#include "client/common/rules/SettledUpload.h"
#include "client/personnel/rules/StaffDatabases.h"
#include "shared/protocol/ProtocolWords.h"
#include "shared/text/TaggedText.h"
#include "shared/text/TextUtil.h"

#include <QFile>

#include <algorithm>

namespace hostra {

namespace {

const QString kNoCameraMark = QStringLiteral("Nul");

bool KeyTaken(ProtocolApi& api, const QString& database, const QString& key)
{
    const CheckedRead read = ReadChecked(api, database, kClockItem, key);
    return read.found() && !read.value.isEmpty();
}

}  // namespace

ClockEventStore StoreClockEvent(ProtocolApi& api, LoginState& login, const QString& database, const QDate& date,
                                const QTime& time, const QString& value)
{
    using Outcome = ClockEventStore::Outcome;
    if (database.isEmpty() || !date.isValid() || !time.isValid())
        return {};
    int step = 0;
    // The keys end with the day's last second: the event lies in the day
    // database of its swipe, where the day's statistics count it, while its
    // revision finds the day by the key's date. A burst that passes 23:59:59
    // is refused rather than stored under the next day's keys.
    const int keys = std::min(ClockRegistration::kMaxKeys, ClockKeysLeftInDay(time));
    // Skips the keys seen taken; a read error ends the look-ahead, and only
    // the claim below decides.
    while (step < keys && KeyTaken(api, database, ClockRecordKey(date, time, step)))
        ++step;
    // Each key is claimed by a compare-and-set over an absent record: another
    // terminal's event standing there is never written over, not even when
    // a reply is lost, and the event goes on to the next second.
    for (; step < keys; ++step) {
        const QString key = ClockRecordKey(date, time, step);
        switch (ClaimRecordKey(api, login, database, kClockItem, key, value)) {
        case ClaimResult::Claimed: return {Outcome::Stored, key};
        case ClaimResult::Taken: continue;
        // It may stand under this key: no second copy under the next.
        case ClaimResult::Unknown: return {Outcome::Unknown, key};
        case ClaimResult::Failed: return {};
        }
    }
    return {};
}

namespace {

// The employee and the direction of a kept event, as its entry names them
// (digests: a department's name stays out of the keeper's file).
QString EmployeeSubject(const TerminalFields& fields)
{
    return SubjectDigest({fields.number, fields.department}) + QLatin1Char(':');
}

QString EventSubject(const TerminalFields& fields)
{
    return EmployeeSubject(fields) + SubjectDigest({fields.direction});
}

// The moment an event's key names (its swipe, or the second it went on to).
QDateTime KeyMoment(const QString& key)
{
    return QDateTime::fromString(QStringLiteral("20") + key, QStringLiteral("yyyyMMddHHmmss"));
}

// The moment a key names, as a clerk reads it ("03-10 08:00:03").
QString KeyWhen(const QString& key)
{
    const QDateTime at = KeyMoment(key);
    return at.isValid() ? at.toString(QStringLiteral("MM-dd HH:mm:ss")) : key;
}

// A kept event as the employee is told of it: his name and the moment its
// key names.
QString EventName(const QString& name, const QString& key)
{
    return QStringLiteral("%1的考勤（%2）").arg(name, KeyWhen(key));
}

QString EventName(const TerminalFields& fields, const QString& key)
{
    return EventName(fields.name, key);
}

// An event found standing, as its told write knows it: the employee and
// direction (the kept entry's subject) and the event's key.
QString SwipeEqual(const QString& subject, const QString& key)
{
    return EqualDigest(QStringLiteral("clock swipe"), {subject, key});
}

}  // namespace

WriteScope ClockTerminalScope()
{
    return {QStringLiteral("clock terminal"), QString()};
}

ClockRegistration::ClockRegistration(ProtocolApi& api, ClockService& clock, ClockFeedback& feedback)
    : m_api(api), m_clock(clock), m_feedback(feedback), m_namer(api), m_pending(ClockTerminalScope())
{
}

QStringList ClockRegistration::unconfirmedKeys() const
{
    QStringList keys;
    for (const UnconfirmedWrites::Entry& e : m_pending.entries())
        keys.append(e.key);
    return keys;
}

LoginState& ClockRegistration::login() const
{
    return m_login ? *m_login : CurrentLogin();
}

bool ClockRegistration::settleKept(QObject* window)
{
    const KeptSettling settling = SettleKeptWhereSeen(
        m_api, m_pending,
        [](const KeptWrite& e, const WriteSettlement& found) -> std::optional<KeptFound> {
            // The keeper's file names no employee: the record found does.
            const QString naming = QStringLiteral("考勤（") + KeyWhen(e.key) + QStringLiteral("）");
            if (!found.written())
                return KeptFound{QStringLiteral("考勤记录") + naming, false, std::nullopt};
            const QString name = tavo::GetTagValue(found.current, clock_tag::kName);
            return KeptFoundOf(e, name.isEmpty() ? QStringLiteral("考勤记录") + naming : EventName(name, e.key),
                               ClockTerminalScope(), SwipeEqual(e.subject, e.key), naming);
        },
        window);
    return !settling.windowGone;
}

bool ClockRegistration::takeToldRetry(const TerminalFields& fields, const QDateTime& swipeAt,
                                      RegistrationResult& result)
{
    if (!swipeAt.isValid())
        return false;
    // The events told on the swipe's day and on the day before: the repeat
    // interval does not end with the day (a swipe at 00:00:30 repeats one
    // told at 23:59:50).
    const WriteKeeper& keeper = ProgramWriteKeeper();
    QSet<QString> told;
    for (const ToldWrite& t : keeper.toldOn(swipeAt.date().addDays(-1)) + keeper.toldOn(swipeAt.date()))
        if (t.scope == ClockTerminalScope() && !m_toldTaken.contains(t.equal))
            told.insert(t.equal);
    if (told.isEmpty())
        return false;
    // The told event within the repeat interval of this swipe, either side,
    // of the same employee and direction.
    const QString subject = EventSubject(fields);
    for (int s = -kSwipeRetrySeconds; s <= kSwipeRetrySeconds; ++s) {
        const QString key = swipeAt.addSecs(s).toString(QStringLiteral("yyMMddHHmmss"));
        const QString equal = SwipeEqual(subject, key);
        if (!told.contains(equal))
            continue;
        // Only while the event stands (it may have been deleted since it
        // was told): otherwise this swipe is stored as usual.
        const CheckedRead stands = ReadChecked(m_api, ClockRecordDatabase(key), kClockItem, key);
        const bool answered = stands.answered();
        if (answered && (!stands.found() || stands.value.isEmpty() ||
                         tavo::GetTagValue(stands.value, clock_tag::kNumber) != fields.number))
            return false;
        result.key = key;
        result.earlierKey = key;
        result.earlierSameDay = KeyMoment(key).date() == swipeAt.date();
        if (!answered) {
            // Whether the swipe is that event or one of its own is not known:
            // nothing is stored, and the told event stays for his next swipe
            // to settle, as an event kept unconfirmed does.
            result.outcome = RegistrationResult::Outcome::Unconfirmed;
            tellUnconfirmed();
            return true;
        }
        m_toldTaken.insert(equal);
        result.outcome = RegistrationResult::Outcome::Stored;
        result.earlierStands = true;
        tellStored(fields);
        m_feedback.PopupMsg(QStringLiteral("103"), KeptRetryFoundText(EventName(fields, key)), QStringLiteral("3"),
                            QStringLiteral("提示"));
        return true;
    }
    return false;
}

RegistrationResult ClockRegistration::registerEvent(TerminalFields& fields, int rowNumber)
{
    if (fields.number.isEmpty() || fields.department.isEmpty() || fields.name.isEmpty()) {
        m_feedback.playSound(ParaTexts().Text(QStringLiteral("KqSb")));
        return {};
    }
    const ShiftDecision decision =
        MatchKqsd(m_api, m_clock, m_workdays, StaffDatabases::Summary(), fields.department, fields.number);
    if (!decision.recordRead) {
        // The status and shift of the event come from the employee's
        // shifts: an event made without them would be stored wrong.
        m_feedback.beep();
        m_feedback.PopupMsg(QStringLiteral("103"), kShiftsUnreadText, QStringLiteral("3"), QStringLiteral("提示"));
        m_feedback.playSound(ParaTexts().Text(QStringLiteral("KqSb")));
        RegistrationResult unread;
        unread.outcome = RegistrationResult::Outcome::NotRead;
        return unread;
    }
    fields.time = decision.time;
    fields.date = decision.date;
    fields.weekday = decision.weekday;
    fields.birthday = decision.birthday;
    const ShiftOutcome& o = decision.outcome;
    fields.direction = o.direction;
    fields.status = o.status;
    fields.shiftName = o.shiftName;
    fields.method = o.method;
    fields.start = o.start;
    fields.end = o.end;
    fields.early = o.early;
    fields.late = o.late;
    fields.weekMask = o.weekMask;

    RegistrationResult result;
    if (!settleEarlier(fields, result))
        result = SaveRec(fields, SaveKq(fields, rowNumber), result);

    // The next employee starts from a clean slate, the note included.
    fields.name.clear();
    fields.number.clear();
    fields.jobTitle.clear();
    fields.note.clear();
    return result;
}

QString ClockRegistration::takePhoto()
{
    const QDateTime shot = m_clock.now();
    const QString second = shot.toString(QStringLiteral("yyMMddHHmmss"));
    if (second == m_photoSecond)
        return m_photoValue;  // one photo per clock second

    QString photo;
    const QString local = m_capture ? m_capture() : QString();
    if (!local.isEmpty() && local != kNoCameraMark) {
        const QString name = AttendancePhotoName(shot, m_machineNumber);
        const QString server = AttendancePhotoServerName(name);
        const bool uploaded = UploadSettled(m_api, local, server, [this] {
            if (m_delay)
                m_delay(kUploadRetryMs);
            else
                WaitUntil([] { return false; }, kUploadRetryMs);
        });
        if (uploaded)
            photo = name;
        else
            m_feedback.PromptMsg(QStringLiteral("照片") + name + QStringLiteral("上传到服务器时失败!"), 48,
                                 QStringLiteral("提示"));
        QFile::remove(local);
    }
    m_photoSecond = second;
    m_photoValue = photo;
    return photo;
}

QStringList ClockRegistration::SaveKq(const TerminalFields& fields, int rowNumber)
{
    using namespace clock_tag;
    ClockRecord record;
    record.set(kNumber, fields.number);
    record.set(kName, fields.name);
    record.set(kDepartment, fields.department);
    record.set(kTime, fields.time);
    record.set(kStatus, fields.status);
    record.set(kShiftName, fields.shiftName);
    record.set(kMethod, fields.method);
    record.set(kDirection, fields.direction);
    record.set(kMode, fields.mode);
    record.set(kDate, fields.date);
    record.set(kNote, fields.note);
    record.set(kOperator, login().UserName());
    record.set(kJobTitle, fields.jobTitle);
    record.set(kPlace, fields.place);
    record.set(kPhoto, takePhoto());
    return record.listRow(QString::number(rowNumber), QString());
}

bool ClockRegistration::settleEarlier(const TerminalFields& fields, RegistrationResult& result)
{
    using namespace clock_tag;
    const QString today = AttendanceDayDb(AttendanceDate(fields.date));
    const QList<UnconfirmedWrites::Entry> kept = m_pending.entries();
    QStringList saved;
    QStringList notSaved;
    const auto tellSettled = [&] {
        for (const bool found : {true, false}) {
            const QStringList& what = found ? saved : notSaved;
            if (!what.isEmpty())
                m_feedback.PopupMsg(QStringLiteral("103"),
                                    (found ? KeptSaveFoundText : KeptSaveNotFoundText)(what.join(u'、')),
                                    QStringLiteral("3"), QStringLiteral("提示"));
        }
    };
    const QDateTime swipeAt(AttendanceDate(fields.date), QTime::fromString(fields.time, QStringLiteral("HH:mm:ss")));
    for (const UnconfirmedWrites::Entry& e : kept) {
        if (!e.subject.startsWith(EmployeeSubject(fields)))
            continue;
        // The swipe the employee was told to repeat: the same direction,
        // within the terminal's repeat interval of the kept event. Any later
        // swipe (his clock-out, his afternoon clock-in) is an event of its
        // own, stored as usual, and the kept one is told as found.
        const bool sameDay = e.database.compare(today, Qt::CaseInsensitive) == 0;
        const bool repeats = IsSwipeRetryOf(e, EventSubject(fields), KeyMoment(e.key), swipeAt);
        const QStringList listed = m_pendingRows.value(e.key);
        const std::optional<WriteSettlement> settled = m_pending.settle(m_api, e.database, e.item, e.key);
        if (!settled)
            continue;
        if (settled->state == WriteState::Unknown) {
            if (!repeats)
                continue;  // another event of the employee: this one is stored as usual
            result.outcome = RegistrationResult::Outcome::Unconfirmed;
            result.key = e.key;
            result.row = listed;
            result.earlierRow = listed;
            result.earlierKey = e.key;
            result.earlierSameDay = true;
            tellSettled();
            tellUnconfirmed();
            return true;
        }
        m_pendingRows.remove(e.key);
        // The row as this run listed it; a terminal opened again lists the
        // event as it stands.
        QStringList row = listed;
        if (row.isEmpty() && settled->written())
            row = ClockRecord::Parse(settled->current).listRow(QString(), kNotConfirmed);
        result.earlierRow = row;
        result.earlierKey = e.key;
        result.earlierStands = settled->written();
        result.earlierSameDay = sameDay;
        const QString what = EventName(fields, e.key);
        if (settled->written() && repeats) {
            // It stands: this swipe is that event, stored once, and the
            // employee is told so.
            result.outcome = RegistrationResult::Outcome::Stored;
            result.key = e.key;
            result.row = row;
            if (!result.row.isEmpty())
                result.row.last() = e.key;
            tellStored(fields);
            tellSettled();
            m_feedback.PopupMsg(QStringLiteral("103"), KeptRetryFoundText(what), QStringLiteral("3"),
                                QStringLiteral("提示"));
            return true;
        }
        // Not stored, the swipe it repeats stores it now; any other earlier
        // event is told as found.
        if (!repeats)
            (settled->written() ? saved : notSaved).append(what);
    }
    tellSettled();
    return takeToldRetry(fields, swipeAt, result);
}

void ClockRegistration::tellUnconfirmed()
{
    m_feedback.beep();
    m_feedback.PopupMsg(QStringLiteral("103"), SaveUnconfirmedText(), QStringLiteral("3"), kSaveUnconfirmedTitle);
    m_feedback.playSound(ParaTexts().Text(QStringLiteral("KqSb")));
}

void ClockRegistration::tellStored(const TerminalFields& fields)
{
    if (m_codesQueued && m_codesQueued()) {
        m_feedback.beep();
    } else if (fields.birthday.size() == 10 &&
               fields.birthday.right(5) == m_clock.today().toString(QStringLiteral("MM-dd"))) {
        m_feedback.playSound(ParaTexts().Text(QStringLiteral("Ygsr")));
    } else {
        m_feedback.playSound(ParaTexts().Text(QStringLiteral("KqCg")));
    }
}

RegistrationResult ClockRegistration::SaveRec(const TerminalFields& fields, QStringList row)
{
    return SaveRec(fields, std::move(row), RegistrationResult());
}

RegistrationResult ClockRegistration::SaveRec(const TerminalFields& fields, QStringList row,
                                              const RegistrationResult& settled)
{
    RegistrationResult result = settled;
    const QString database = m_namer.CreateRVL(fields.date);
    const QString value = ClockRecord::FromListRow(row).toText();
    const QDate date = AttendanceDate(fields.date);
    const QTime time = QTime::fromString(fields.time, QStringLiteral("HH:mm:ss"));
    // A day whose creation failed is created now, with both its items,
    // before the event is stored into it.
    if (m_namer.lastName() != database)
        m_namer.CreateMissing(database);
    const ClockEventStore store = StoreClockEvent(m_api, login(), database, date, time, value);
    using Outcome = ClockEventStore::Outcome;
    result.key = store.key;
    switch (store.outcome) {
    case Outcome::Stored:
        result.outcome = RegistrationResult::Outcome::Stored;
        row.last() = store.key;
        break;
    case Outcome::NotStored:
        result.outcome = RegistrationResult::Outcome::NotStored;
        row.last() = kNotStored;
        break;
    case Outcome::Unknown:
        // Kept: the employee's next swipe settles it before anything is stored.
        result.outcome = RegistrationResult::Outcome::Unconfirmed;
        row.last() = kNotConfirmed;
        m_pending.keep({database, kClockItem, store.key, value, QString()}, KeptOperation::Claim,
                       EventSubject(fields));
        m_pendingRows.insert(store.key, row);
        break;
    }
    result.row = row;

    switch (result.outcome) {
    case RegistrationResult::Outcome::Stored:
        tellStored(fields);
        break;
    case RegistrationResult::Outcome::Unconfirmed:
        tellUnconfirmed();
        break;
    default:
        // Told every time, queue or not: the employee must register again.
        m_feedback.beep();
        m_feedback.PopupMsg(QStringLiteral("103"), kStoreFailedText, QStringLiteral("3"), QStringLiteral("提示"));
        m_feedback.playSound(ParaTexts().Text(QStringLiteral("KqSb")));
        break;
    }
    return result;
}

}  // namespace hostra
