// The arithmetic of fitting a picture into a box, in twips.
#include "client/devices/rules/PictureFit.h"

#include <gtest/gtest.h>

using namespace hostra;

TEST(FitPicture, KeepsProportionsAndCentresAlongTheShortSide)
{
    const int L = 1000, T = 2000;
    const struct {
        int w, h, maxW, maxH;
        TwipsBox fit;
    } cases[] = {
        {800, 400, 400, 300, {L, T + 50, 400, 200}},         // wider: full width, centred down
        {200, 400, 400, 300, {L + 125, T, 150, 300}},        // taller: full height, centred across
        {400, 300, 200, 200, {L, T + 25, 200, 150}},
        {300, 400, 200, 200, {L + 25, T, 150, 200}},
        {500, 500, 300, 300, {L, T, 300, 300}},              // same proportions fill the box
        {4000, 3000, 4000, 3000, {L, T, 4000, 3000}},
        {1, 3, 3000, 3000, {L + 1000, T, 1000, 3000}},
    };
    for (const auto& c : cases) {
        const std::optional<TwipsBox> fit = FitPicture(c.w, c.h, {L, T, c.maxW, c.maxH});
        ASSERT_TRUE(fit) << c.w << "x" << c.h;
        EXPECT_EQ(*fit, c.fit) << c.w << "x" << c.h << " into " << c.maxW << "x" << c.maxH;
    }
}

TEST(FitPicture, NothingFitsWithoutExtentOrRoom)
{
    EXPECT_FALSE(FitPicture(0, 400, {0, 0, 400, 300}));
    EXPECT_FALSE(FitPicture(400, 0, {0, 0, 400, 300}));
    EXPECT_FALSE(FitPicture(400, 300, {0, 0, 0, 300}));
    EXPECT_FALSE(HasRoom({0, 0, 400, 0}));
    EXPECT_FALSE(HasRoom({0, 0, -5, 300}));
    EXPECT_TRUE(HasRoom({0, 0, 1, 1}));
}
