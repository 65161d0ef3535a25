#include "client/core/ServerClock.h"

#include "client/core/ProtocolApi.h"

namespace hostra {

namespace {

bool NearMidnight(const QTime& time)
{
    return time.isValid() && time.secsTo(QTime(23, 59, 59)) < kNearMidnightSeconds;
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
        moment.time = QTime::fromString(readTime(), QStringLiteral("HH:mm:ss"));
        if (!going())
            return moment;
        const QDate date = QDate::fromString(readDate(), QStringLiteral("yyyy-MM-dd"));
        if (!going() || !date.isValid())
            return moment;
        if (!NearMidnight(moment.time)) {
            moment.date = date;
            return moment;
        }
        const QTime after = QTime::fromString(readTime(), QStringLiteral("HH:mm:ss"));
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

ServerMoment ReadServerMoment(ProtocolApi& api, const std::function<bool()>& goOn)
{
    return ReadServerMoment([&api] { return api.GetServerTime(); }, [&api] { return api.GetServerDate(); }, goOn);
}

ServerMoment TakeServerClock(ProtocolApi& api, ClockService& clock, const std::function<bool()>& goOn)
{
    const ServerMoment moment = ReadServerMoment(api, goOn);
    if (moment.time.isValid())
        clock.setTime(moment.time);
    if (moment.date.isValid())
        clock.setDate(moment.date);
    return moment;
}

}  // namespace hostra
