// Time stamps of logs and record keys, read from a replaceable clock so that
// tests can fix the time.
#pragma once

#include <QDateTime>
#include <functional>

namespace tavo {

using NowSource = std::function<QDateTime()>;

// Replaces the clock the stamps read (an empty function restores the system clock).
void SetTimeStampSource(NowSource source);
QDateTime TimeStampNow();

// "yyMMddHHmmss" of the clock.
QString MakeTimeStamp();
QString MakeTimeStamp(const QDateTime& at);

// "HH:mm:ss" + "." + two digits of hundredths of the clock. The system clock's
// local time comes from LocalTimeOfDay, so a log line costs no look-up of the
// time zone.
QString GetTimeStamp();
QString GetTimeStamp(const QTime& at);

// The local offset from UTC, looked up once and again when the local hour
// changes: daylight saving starts and ends on the hour, and the look-up (which
// checks the zone file) is the costly part of a local time. A clock set back
// or forward leaves the hour too and is looked up afresh.
class LocalOffsetCache {
public:
    // The offset in seconds east of UTC at a time (seconds since the epoch).
    using Lookup = std::function<int(qint64 utcSeconds)>;

    // Without a lookup: the system's time zone, re-read at every look-up.
    explicit LocalOffsetCache(Lookup lookup = {});

    int offsetAt(qint64 utcSeconds);

private:
    Lookup m_lookup;
    qint64 m_from = 0;   // the hour the offset holds for, [from, until) in UTC
    qint64 m_until = 0;  // seconds; empty before the first look-up
    int m_offset = 0;
};

// The system clock's local time of day, through a LocalOffsetCache of the
// calling thread. Not the replaceable clock above.
QTime LocalTimeOfDay();

}  // namespace tavo
