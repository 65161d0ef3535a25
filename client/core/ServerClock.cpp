#include "client/core/ServerClock.h"

#include "client/core/ProtocolApi.h"

#include <cstdlib>

namespace hostra {

namespace {

const QString kTimeFormat = QStringLiteral("HH:mm:ss");
const QString kDateFormat = QStringLiteral("yyyy-MM-dd");

bool NearMidnight(const QTime& time)
{
    return time.isValid() && time.secsTo(QTime(23, 59, 59)) < kNearMidnightSeconds;
}

// Only a text of the exact form is a time or a date: the readers name
// records, keys and folders by them.
QTime TimeOf(const QString& text)
{
    return text.size() == kTimeFormat.size() ? QTime::fromString(text, kTimeFormat) : QTime();
}

QDate DateOf(const QString& text)
{
    return text.size() == kDateFormat.size() ? QDate::fromString(text, kDateFormat) : QDate();
}

}  // namespace

ServerMoment ReadServerMoment(const std::function<QString()>& readTime, const std::function<QString()>& readDate,
                              const std::function<bool()>& goOn)
{
    const auto going = [&] { return !goOn || goOn(); };
    ServerMoment moment;
    // Read again at most twice: a time read just after midnight is far from it.
    for (int attempt = 0; attempt < 3; ++attempt) {
        moment = {};
        moment.time = TimeOf(readTime());
        if (!going())
            return moment;
        const QDate date = DateOf(readDate());
        if (!going() || !date.isValid())
            return moment;
        if (!NearMidnight(moment.time)) {
            moment.date = date;
            return moment;
        }
        const QTime after = TimeOf(readTime());
        if (!going())
            return moment;
        if (after.isValid() && after >= moment.time) {
            // Still the same day: the date belongs to the time.
            moment.date = date;
            return moment;
        }
        if (!after.isValid()) {
            // Cannot tell which day the date belongs to: the time alone.
            return moment;
        }
        // Midnight passed between the two: read both again.
    }
    moment.date = QDate();
    return moment;
}

ServerMoment ReadServerMoment(ProtocolApi& api, const std::function<bool()>& goOn, UnusableAnswer unusable)
{
    const auto going = [&] { return !goOn || goOn(); };
    const bool again = unusable == UnusableAnswer::AskedAgain;
    const auto readTime = [&] {
        QString text = api.GetServerTime();
        if (again && !TimeOf(text).isValid() && going())
            text = api.GetServerTime();
        return text;
    };
    const auto readDate = [&] {
        QString text = api.GetServerDate();
        if (again && !DateOf(text).isValid() && going())
            text = api.GetServerDate();
        return text;
    };
    return ReadServerMoment(readTime, readDate, goOn);
}

bool SetClockFromMoment(ClockService& clock, const ServerMoment& moment)
{
    if (!moment.time.isValid())
        return false;
    if (!moment.date.isValid()) {
        // 00:00:00 read alone at a desk showing 23:59:59.8 is the next day's:
        // put on the desk's date it would set the clock a day back. Times
        // that far apart stand either side of midnight.
        const qint64 apart = std::abs(qint64(moment.time.msecsSinceStartOfDay()) -
                                      qint64(clock.now().time().msecsSinceStartOfDay()));
        if (apart > qint64(kTimeAloneWithinSeconds) * 1000)
            return false;
        clock.setTime(moment.time);
        return true;
    }
    clock.setTime(moment.time);
    clock.setDate(moment.date);
    return true;
}

ServerMoment TakeServerClock(ProtocolApi& api, ClockService& clock, const std::function<bool()>& goOn)
{
    const ServerMoment moment = ReadServerMoment(api, goOn);
    SetClockFromMoment(clock, moment);
    return moment;
}

}  // namespace hostra
