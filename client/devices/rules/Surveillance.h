// The rules of the front-hall surveillance post: its one-second countdown in
// the three modes, the random interval, the change filter that skips a
// picture whose file size hardly differs from the last stored one, the alarm
// countdown and the status texts.
#pragma once

#include <QString>
#include <QtGlobal>
#include <optional>

namespace hostra {

enum class CaptureMode { Manual, Timed, Random };

// One step of the countdown from the count's text.
struct CountdownStep {
    bool capture = false;           // take a picture now
    std::optional<QString> count;   // the count's new text; unchanged when empty
};

// A count of 1 or more counts down by one. At 0 or below the timed and
// random modes capture (the caller then sets the next count), the manual
// mode does nothing. The count is read by the number at the start of its
// text and rounded to the nearest 16-bit integer (halves to even); a count
// outside that range is a failed step: nothing happens.
CountdownStep Countdown(const QString& count, CaptureMode mode);

// The count after a random-mode capture: r × (interval) + 3 with r drawn
// uniformly from [0, 1) by a generator seeded with seed, to the nearest
// whole number.
QString RandomCount(const QString& interval, quint32 seed);

// Skips a picture whose byte length lies closer than the threshold to the
// last stored one. The last stored length starts at 0 and moves only when a
// filtered picture has really been stored.
class ChangeFilter {
public:
    struct Verdict {
        bool store = true;
        qint64 difference = 0;  // distance to the last stored length
    };

    // Filtering off: always stored. Filtering on: stored unless the
    // threshold (read by the number at the start of its text) exceeds the
    // difference.
    Verdict judge(qint64 length, bool filtering, const QString& threshold) const;
    // After a successful upload; filtering off leaves the last length alone.
    void stored(qint64 length, bool filtering);
    qint64 lastStoredLength() const { return m_last; }

private:
    qint64 m_last = 0;
};

// The alarm countdown: "" or "0" restarts at "2"; otherwise it counts down,
// and reaching "0" plays the alarm. A skipped picture sets it to "2".
inline const QString kAlarmRestart = QStringLiteral("2");
struct AlarmStep {
    QString countdown;
    bool play = false;
};
AlarmStep NextAlarm(const QString& countdown);

// Panel 1 after a capture: date and time are the server's texts.
QString StoredStatus(const QString& date, const QString& time, const QString& fileName);
QString UploadFailedStatus(const QString& date, const QString& time);
QString StillStatus(const QString& date, const QString& time, qint64 difference);

}  // namespace hostra
