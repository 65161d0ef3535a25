#include "shared/text/TimeStamp.h"

#include <ctime>

namespace tavo {

namespace {
NowSource& Source()
{
    static NowSource source;
    return source;
}

int SystemOffsetAt(qint64 utcSeconds)
{
    // tzset() reads the zone file again when it changed; localtime_r alone
    // would keep the zone of the first call for the whole run.
    ::tzset();
    const time_t at = time_t(utcSeconds);
    struct tm local {};
    if (!::localtime_r(&at, &local))
        return 0;
    return int(local.tm_gmtoff);
}

constexpr qint64 kHour = 3600;
constexpr qint64 kDay = 86400;

qint64 FloorDiv(qint64 a, qint64 b)
{
    return a / b - ((a % b) < 0 ? 1 : 0);
}

char16_t* TwoDigits(char16_t* out, int n)
{
    *out++ = char16_t(u'0' + n / 10);
    *out++ = char16_t(u'0' + n % 10);
    return out;
}

}  // namespace

void SetTimeStampSource(NowSource source)
{
    Source() = std::move(source);
}

QDateTime TimeStampNow()
{
    const NowSource& source = Source();
    return source ? source() : QDateTime::currentDateTime();
}

QString MakeTimeStamp()
{
    return MakeTimeStamp(TimeStampNow());
}

QString MakeTimeStamp(const QDateTime& at)
{
    return at.toString(QStringLiteral("yyMMddHHmmss"));
}

QString GetTimeStamp()
{
    const NowSource& source = Source();
    return GetTimeStamp(source ? source().time() : LocalTimeOfDay());
}

QString GetTimeStamp(const QTime& at)
{
    if (!at.isValid())
        return at.toString(QStringLiteral("HH:mm:ss")) + QStringLiteral(".00");
    // Written by hand: a stamp is made for every log line.
    char16_t stamp[11];
    char16_t* p = TwoDigits(stamp, at.hour());
    *p++ = u':';
    p = TwoDigits(p, at.minute());
    *p++ = u':';
    p = TwoDigits(p, at.second());
    *p++ = u'.';
    TwoDigits(p, at.msec() / 10);
    return QString(reinterpret_cast<const QChar*>(stamp), 11);
}

LocalOffsetCache::LocalOffsetCache(Lookup lookup)
    : m_lookup(lookup ? std::move(lookup) : Lookup(&SystemOffsetAt))
{
}

int LocalOffsetCache::offsetAt(qint64 utcSeconds)
{
    if (utcSeconds >= m_from && utcSeconds < m_until)
        return m_offset;
    m_offset = m_lookup(utcSeconds);
    // The local hour that holds the time, in UTC: with offsets of half and
    // quarter hours it does not start on a UTC hour.
    const qint64 local = utcSeconds + m_offset;
    m_from = FloorDiv(local, kHour) * kHour - m_offset;
    m_until = m_from + kHour;
    return m_offset;
}

QTime LocalTimeOfDay()
{
    thread_local LocalOffsetCache offsets;
    struct timespec now {};
    ::clock_gettime(CLOCK_REALTIME, &now);
    const qint64 local = qint64(now.tv_sec) + offsets.offsetAt(now.tv_sec);
    const qint64 secondOfDay = local - FloorDiv(local, kDay) * kDay;
    return QTime::fromMSecsSinceStartOfDay(int(secondOfDay * 1000 + now.tv_nsec / 1000000));
}

}  // namespace tavo
