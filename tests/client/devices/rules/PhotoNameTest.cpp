// Photo names from the client's clock, and the one "no photo".
#include "client/core/ClockService.h"
#include "client/devices/rules/PhotoName.h"

#include <gtest/gtest.h>

using namespace hostra;

TEST(PhotoName, OneClockReadingMakesTheName)
{
    FixedClock clock(QDateTime(QDate(2024, 3, 7), QTime(23, 59, 59, 900)));
    EXPECT_EQ(ClockPhotoName(clock), QStringLiteral("240307235959.JPG"));
    // The 100 ms carry 23:59:59.900 over midnight, so time and date must both move on:
    // 240307235959 becomes 240308000000.
    clock.advanceMs(100);
    EXPECT_EQ(ClockPhotoName(clock), QStringLiteral("240308000000.JPG"));
}

// Only the exact spelling "Nul" counts; lower-case "nul" is a name like others.
TEST(PhotoName, EmptyAndNulMeanNoPhoto)
{
    EXPECT_TRUE(IsNoPhoto(QString()));
    EXPECT_TRUE(IsNoPhoto(QStringLiteral("Nul")));
    EXPECT_FALSE(IsNoPhoto(QStringLiteral("nul")));
    EXPECT_FALSE(IsNoPhoto(QStringLiteral("240307101500.JPG")));
}
