// The surveillance post's rules: countdown, random interval, change filter,
// alarm countdown and status texts.
#include "client/devices/rules/Surveillance.h"

#include <QSet>
#include <gtest/gtest.h>

using namespace hostra;

namespace {

struct CountCase {
    const char* count;
    CaptureMode mode;
    bool capture;
    const char* next;  // nullptr: the count is left as it is
};

}  // namespace

TEST(Surveillance, CountdownCountsDownAndCapturesAtZeroOrBelow)
{
    const CountCase cases[] = {
        {"3", CaptureMode::Timed, false, "2"},
        {"1", CaptureMode::Timed, false, "0"},
        {"0", CaptureMode::Timed, true, nullptr},
        {"-4", CaptureMode::Random, true, nullptr},
        {"0", CaptureMode::Manual, false, nullptr},
        {"2", CaptureMode::Manual, false, "1"},  // a count left from another mode runs down
        {"abc", CaptureMode::Timed, true, nullptr},  // not a number counts as 0
        {"", CaptureMode::Random, true, nullptr},
        {"7秒", CaptureMode::Timed, false, "6"},  // the number at the start of the text
        {"2.5", CaptureMode::Timed, false, "1"},   // halves to even, as the count always was
        {"3.5", CaptureMode::Timed, false, "3"},
        {"0.4", CaptureMode::Timed, true, nullptr},
        {"40000", CaptureMode::Timed, false, nullptr},  // no 16-bit count: the step fails
    };
    for (const CountCase& c : cases) {
        SCOPED_TRACE(c.count);
        const CountdownStep step = Countdown(QString::fromUtf8(c.count), c.mode);
        EXPECT_EQ(step.capture, c.capture);
        if (c.next)
            EXPECT_EQ(step.count, std::optional<QString>(QString::fromUtf8(c.next)));
        else
            EXPECT_FALSE(step.count.has_value());
    }
}

TEST(Surveillance, TimedModeWithAnIntervalOfTwoCapturesEveryThirdStep)
{
    QString count = QStringLiteral("0");
    QList<int> captures;
    for (int tick = 1; tick <= 9; ++tick) {
        const CountdownStep step = Countdown(count, CaptureMode::Timed);
        if (step.capture) {
            captures.append(tick);
            count = QStringLiteral("2");
        } else if (step.count) {
            count = *step.count;
        }
    }
    EXPECT_EQ(captures, (QList<int>{1, 4, 7}));
}

TEST(Surveillance, RandomCountsLieBetweenThreeAndThreePlusTheInterval)
{
    QSet<QString> seen;
    for (quint32 seed = 0; seed < 400; ++seed) {
        const QString count = RandomCount(QStringLiteral("5"), seed * 7919u);
        bool ok = false;
        const int n = count.toInt(&ok);
        ASSERT_TRUE(ok) << count.toStdString();
        EXPECT_GE(n, 3);
        EXPECT_LE(n, 8);
        seen.insert(count);
    }
    // Every whole number of the range comes up; the same seed draws the same.
    EXPECT_EQ(seen.size(), 6);
    EXPECT_EQ(RandomCount(QStringLiteral("5"), 42), RandomCount(QStringLiteral("5"), 42));
    EXPECT_EQ(RandomCount(QStringLiteral("0"), 42), QStringLiteral("3"));
}

TEST(Surveillance, TheFilterSkipsPicturesCloserThanTheThreshold)
{
    ChangeFilter filter;
    // The first picture is compared with 0.
    EXPECT_FALSE(filter.judge(40, true, QStringLiteral("50")).store);
    ChangeFilter::Verdict first = filter.judge(5000, true, QStringLiteral("50"));
    EXPECT_TRUE(first.store);
    EXPECT_EQ(first.difference, 5000);
    filter.stored(5000, true);

    const ChangeFilter::Verdict still = filter.judge(5049, true, QStringLiteral("50"));
    EXPECT_FALSE(still.store);
    EXPECT_EQ(still.difference, 49);
    EXPECT_TRUE(filter.judge(4950, true, QStringLiteral("50")).store);
    EXPECT_TRUE(filter.judge(5050, true, QStringLiteral("50")).store);
    EXPECT_FALSE(filter.judge(5099, true, QStringLiteral("100 字节")).store);
    EXPECT_TRUE(filter.judge(5100, true, QStringLiteral("100")).store);

    // Filtering off stores everything and leaves the last length alone.
    EXPECT_TRUE(filter.judge(5001, false, QStringLiteral("50")).store);
    filter.stored(9999, false);
    EXPECT_EQ(filter.lastStoredLength(), 5000);
}

TEST(Surveillance, TheAlarmSoundsOnEveryThirdPictureInARow)
{
    QString countdown;
    QStringList values;
    QList<int> plays;
    for (int picture = 1; picture <= 7; ++picture) {
        const AlarmStep step = NextAlarm(countdown);
        countdown = step.countdown;
        values.append(countdown);
        if (step.play)
            plays.append(picture);
    }
    EXPECT_EQ(values, (QStringList{"2", "1", "0", "2", "1", "0", "2"}));
    EXPECT_EQ(plays, (QList<int>{3, 6}));
}

TEST(Surveillance, StatusTexts)
{
    const QString date = QStringLiteral("2026-12-14");
    const QString time = QStringLiteral("14:59:59");
    EXPECT_EQ(StoredStatus(date, time, QStringLiteral("145959.JPG")),
              QStringLiteral("最后一次拍照：2026-12-14 14:59:59 图片文件：145959.JPG"));
    EXPECT_EQ(UploadFailedStatus(date, time), QStringLiteral("最后一次拍照：2026-12-14 14:59:59 上传失败"));
    EXPECT_EQ(StillStatus(date, time, 99), QStringLiteral("最后一次拍照：2026-12-14 14:59:59 图片因静止而忽略!变化系数：99"));
}
