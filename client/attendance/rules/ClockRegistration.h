// Registering one clock event at the attendance terminal: the shift-period
// rule decides direction and status, the list row is built and the photo
// taken and uploaded (SaveKq), the event is stored in the day database under
// a key nobody else holds (SaveRec), and the employee hears how it went.
//
// The terminal keeps its fields in TerminalFields and hands the object its
// seams: the protocol, the clock, the camera (a capture function), the
// feedback sink, the workday lookup and the machine number. One object per
// terminal window: it remembers the day database it created last and the
// photo of the last clock second.
#pragma once

#include "client/attendance/rules/AttendanceCalendar.h"
#include "client/attendance/rules/AttendanceDayDb.h"
#include "client/common/rules/SettledWrite.h"

#include <QDate>
#include <QDateTime>
#include <QHash>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QTime>
#include <functional>

namespace hostra {

class ClockFeedback;
class ClockService;
class LoginState;
class ProtocolApi;

inline const QString kStoreFailedText = QStringLiteral("信息保存失败，请重新登记！");
inline const QString kShiftsUnreadText = QStringLiteral("员工考勤时段读取失败，没有登记，请重新登记！");
// What the list's 记录号 cell shows for an event whose store could not be
// settled: it may stand, and the employee's next swipe settles it.
inline const QString kNotConfirmed = QStringLiteral("未确认");
// The terminal's fields an event is made of.
struct TerminalFields {
    // Identification.
    QString number;      // ComBh
    QString name;        // TexXm
    QString department;  // ComBm
    QString jobTitle;    // TxtZw
    QString mode;        // Kqms
    QString place;       // DevPos
    QString note;        // Kqsm, typed by the user
    // Written by the rule.
    QString direction;   // Kqgn
    QString status;      // Kqzt
    QString shiftName;   // Bcmc
    QString method;      // Kqfs
    QString start;       // Kssj
    QString end;         // Jssj
    QString early;       // Tqsj
    QString late;        // Ycsj
    QString weekMask;    // Xqsd
    QString time;        // Dqsj
    QString date;        // Dqrq
    QString weekday;     // Xqt
    QString birthday;
};

struct RegistrationResult {
    enum class Outcome {
        NotIdentified,  // number, department or name missing: no row, nothing stored
        Stored,
        NotStored,
        NotRead,        // the employee's record (the shifts) could not be read: no row, nothing stored
        Unconfirmed,    // not known whether the event stands: kept until the employee's next swipe
    };
    Outcome outcome = Outcome::NotIdentified;
    QString key;      // the key stored under ("" when not stored; Unconfirmed: the key kept)
    QStringList row;  // the clock list's 17 cells; 记录号 "未保存" when not stored, "未确认" when not known
    // The swipe settled the employee's earlier unconfirmed event first: that
    // event's row as listed (记录号 "未确认"; as the terminal lists it when
    // this run listed none, a terminal started again), its key, whether it
    // stands and whether it lies in this swipe's day. When it is the event
    // this swipe repeats, the result is that event (key earlierKey) and
    // nothing new was stored.
    QStringList earlierRow;
    QString earlierKey;
    bool earlierStands = false;
    bool earlierSameDay = false;
};

// A clock event stored under a key, or why not.
struct ClockEventStore {
    enum class Outcome {
        Stored,
        NotStored,  // nothing of it stands
        Unknown,    // its write could not be settled: key is the key it was sent under
    };
    Outcome outcome = Outcome::NotStored;
    QString key;
};

// Stores a clock event's value in item 上班记录 of the day database under
// the key of date and time, or the first later second nobody holds: the
// read-ahead skips keys seen taken, and each key is claimed by a
// compare-and-set over an absent record (ClaimRecordKey). Another terminal's
// event under the key is never written over, not even when a reply is lost
// (the record read again tells whether this event landed), and this event
// goes on one second later. At most kMaxKeys keys are tried, none past the
// day's last second (23:59:59). A claim whose answer was lost and whose key
// cannot be read is Unknown: no later key is tried, as the event may stand
// under that one.
ClockEventStore StoreClockEvent(ProtocolApi& api, LoginState& login, const QString& database, const QDate& date,
                                const QTime& time, const QString& value);

// The scope of the clock events this workstation's terminal could not
// settle (WriteKeeper.h): a terminal settles them as it opens, where the
// clerk who opens it sees what it finds, and an employee's kept event is
// settled before his next swipe is stored. The events found standing at the
// opening are remembered there as told (ToldWrite): the employee's retry
// within the repeat interval is still his retry.
WriteScope ClockTerminalScope();

class ClockRegistration {
public:
    static constexpr int kMaxKeys = 60;
    static constexpr int kUploadRetryMs = 300;

    // The local photo file of a capture, or "", or "Nul" when there is no
    // camera. The file is deleted once uploaded.
    using Capture = std::function<QString()>;

    ClockRegistration(ProtocolApi& api, ClockService& clock, ClockFeedback& feedback);

    // Seams, each with a working default: no camera; the program's calendar;
    // no queue; a wait with the event loop running; the program's login
    // state for the operator's name and the log.
    void setCapture(Capture capture) { m_capture = std::move(capture); }
    void setMachineNumber(const QString& number) { m_machineNumber = number; }
    void setWorkdayLookup(WorkdayLookup lookup) { m_workdays = std::move(lookup); }
    void setCodesQueued(std::function<bool()> queued) { m_codesQueued = std::move(queued); }
    void setDelay(std::function<void(int ms)> delay) { m_delay = std::move(delay); }
    void setLogin(LoginState* login) { m_login = login; }

    // Registers the event the fields show as row `rowNumber` of the clock
    // list. Afterwards name, number, job title and note are empty; the rule's
    // fields hold what it decided. An event of the same employee whose store
    // could not be settled is settled first: when it is the event this swipe
    // repeats (the same direction within the terminal's repeat interval,
    // IsSwipeRetryOf), a stored one is this swipe's (nothing stored again,
    // told KeptRetryFoundText), and one still not known is told again with
    // nothing stored. Any other kept event of his is told as found (its
    // entry then leaves the keeper) and this swipe is stored as its own.
    // Nobody at the terminal can be asked: an event the terminal's opening
    // found standing is taken the same way for the employee's first swipe
    // of the same direction within the repeat interval of it, across
    // midnight too (a swipe at 00:00:30 repeats one of 23:59:30 told the day
    // before). Whether it still stands is read first: found gone, the swipe
    // is stored as usual; not answered, nothing is stored and the swipe is
    // told "保存未确认" (Unconfirmed, key the told event's), the told event
    // kept for his next swipe.
    RegistrationResult registerEvent(TerminalFields& fields, int rowNumber);

    // The terminal opening: settles every event it kept, tells what it found
    // in one box (owned by `window`: the clerk who opens the terminal sees
    // it), the events still not known after it ("保存未确认"). False when the
    // window went away meanwhile.
    bool settleKept(QObject* window);

    // The list row of the fields, with the photo taken and uploaded now
    // unless this clock second has one already.
    QStringList SaveKq(const TerminalFields& fields, int rowNumber);
    // Stores the row's record and gives the feedback; the row's 记录号 cell
    // receives the key, or "未保存" (or "未确认", the event kept).
    RegistrationResult SaveRec(const TerminalFields& fields, QStringList row);

    // The keys of events whose store is not settled yet, in this run or
    // before the terminal was opened again (the workstation's keeper holds
    // them): the clock list shows them as "未确认" rows, never as stored,
    // until the employee's next swipe settles them.
    QStringList unconfirmedKeys() const;
    // Whether this run's list shows the event's "未确认" row already, and
    // the row a list shows for it (a terminal opened again lists the kept
    // events found in the day's records).
    bool unconfirmedListed(const QString& key) const { return m_pendingRows.contains(key); }
    void noteUnconfirmedRow(const QString& key, const QStringList& row) { m_pendingRows.insert(key, row); }

    // The day database namer of the terminal: its clock list names the day
    // through it too, so a window creates each day once.
    DayDbNamer& namer() { return m_namer; }
    const DayDbNamer& namer() const { return m_namer; }

private:
    QString takePhoto();
    LoginState& login() const;

    ProtocolApi& m_api;
    ClockService& m_clock;
    ClockFeedback& m_feedback;
    DayDbNamer m_namer;
    Capture m_capture;
    QString m_machineNumber;
    WorkdayLookup m_workdays;
    std::function<bool()> m_codesQueued;
    std::function<void(int)> m_delay;
    LoginState* m_login = nullptr;

    // Settles the employee's kept events first: true when this swipe is
    // answered by one of them (result filled); otherwise result notes the
    // earlier event settled, if any.
    bool settleEarlier(const TerminalFields& fields, RegistrationResult& result);
    // SaveRec on a result that notes an earlier event settled.
    RegistrationResult SaveRec(const TerminalFields& fields, QStringList row, const RegistrationResult& settled);
    // The feedback of an event whose store could not be settled, and of one
    // stored.
    void tellUnconfirmed();
    void tellStored(const TerminalFields& fields);

    // The clock second of the last photo and the 照片 value it gave.
    QString m_photoSecond;
    QString m_photoValue;
    // Events whose store could not be settled (the workstation's terminal
    // keeps them, ClockTerminalScope), and the rows this run's list shows
    // for them.
    UnconfirmedWrites m_pending;
    QHash<QString, QStringList> m_pendingRows;
    // The events the opening found standing that an employee's retry took
    // already (their equal digests).
    QSet<QString> m_toldTaken;
    // The employee's retry of an event the opening found standing: result
    // filled, true.
    bool takeToldRetry(const TerminalFields& fields, const QDateTime& swipeAt, RegistrationResult& result);
};

}  // namespace hostra
