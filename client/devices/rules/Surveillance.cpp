/*
 * Pure decisions for a camera post that ticks. Countdown and NextAlarm each take a counter's text
 * and give back its next text, RandomCount draws a fresh count, and the three status functions
 * build display lines. Only ChangeFilter keeps state: judge() reads the last stored length without
 * moving it, so the caller must report a finished store through stored().
 */
#include "client/devices/rules/Surveillance.h"

#include "shared/text/TextUtil.h"

#include <QRandomGenerator>
#include <cmath>
#include <limits>

namespace hostra {

namespace {

// The whole number nearest to the value, halves away from zero, as a count
// is shown.
QString WholeText(double value)
{
    return QString::number(qint64(std::round(value)));
}

}  // namespace

CountdownStep Countdown(const QString& count, CaptureMode mode)
{
    const double value = std::nearbyint(tavo::Val(count));  // rounding mode: to nearest, halves to even
    // Put as a negated in-range test so that a NaN fails it too, and the cast below stays in
    // range.
    if (!(value >= std::numeric_limits<qint16>::min() && value <= std::numeric_limits<qint16>::max()))
        return {};
    const int n = int(value);
    // "2.5" rounds to 2 and gives "1"; "0.5" rounds to 0 and falls through to the mode check.
    if (n >= 1)
        return {false, QString::number(n - 1)};
    if (mode == CaptureMode::Manual)
        return {};
    return {true, std::nullopt};
}

QString RandomCount(const QString& interval, quint32 seed)
{
    QRandomGenerator generator(seed);
    const double r = generator.generateDouble();
    // With interval "10" and r = 0.5 the count is 8; the result runs from 3 to 13.
    return WholeText(r * tavo::Val(interval) + 3);
}

ChangeFilter::Verdict ChangeFilter::judge(qint64 length, bool filtering, const QString& threshold) const
{
    if (!filtering)
        return {};
    const qint64 difference = std::llabs(length - m_last);
    // Last stored 20000, new 20400, threshold "500": the difference of 400 is skipped, while one
    // of exactly 500 is stored.
    return {!(tavo::Val(threshold) > double(difference)), difference};
}

void ChangeFilter::stored(qint64 length, bool filtering)
{
    if (filtering)
        m_last = length;
}

AlarmStep NextAlarm(const QString& countdown)
{
    const double t = tavo::Val(countdown);
    if (t > 0) {
        const QString next = WholeText(t - 1);
        // "2" gives "1", then "1" gives "0" and plays; the following call restarts at "2".
        return {next, next == QStringLiteral("0")};
    }
    return {kAlarmRestart, false};
}

QString StoredStatus(const QString& date, const QString& time, const QString& fileName)
{
    return QStringLiteral("最后一次拍照：") + date + QLatin1Char(' ') + time + QStringLiteral(" 图片文件：") + fileName;
}

QString UploadFailedStatus(const QString& date, const QString& time)
{
    return QStringLiteral("最后一次拍照：") + date + QLatin1Char(' ') + time + QStringLiteral(" 上传失败");
}

QString StillStatus(const QString& date, const QString& time, qint64 difference)
{
    return QStringLiteral("最后一次拍照：") + date + QLatin1Char(' ') + time + QStringLiteral(" 图片因静止而忽略!变化系数：") +
           QString::number(difference);
}

}  // namespace hostra
