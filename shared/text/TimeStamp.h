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

// "HH:mm:ss" + "." + two digits of hundredths of the clock.
QString GetTimeStamp();
QString GetTimeStamp(const QTime& at);

}  // namespace tavo
