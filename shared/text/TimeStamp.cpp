#include "shared/text/TimeStamp.h"

namespace tavo {

namespace {
NowSource& Source()
{
    static NowSource source;
    return source;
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
    return GetTimeStamp(TimeStampNow().time());
}

QString GetTimeStamp(const QTime& at)
{
    return at.toString(QStringLiteral("HH:mm:ss")) + QLatin1Char('.') +
           QString::number(at.msec() / 10).rightJustified(2, QLatin1Char('0'));
}

}  // namespace tavo
