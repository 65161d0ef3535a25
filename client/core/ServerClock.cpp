#include "client/core/ServerClock.h"

#include "client/core/ProtocolApi.h"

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
