// The number-box key filters' verdicts.
#include "client/common/rules/KeyFilters.h"

#include <gtest/gtest.h>

using namespace hostra;

// Puts each typed text through both filters and compares the verdicts with its table row. The
// filters differ only on the point, which the number filter alone passes.
TEST(KeyFilters, Table)
{
    using V = KeyVerdict;
    // A text is judged as a whole: "1a" is swallowed despite its digit, and an escape clears the
    // box when it comes last, not when a letter follows. The "\x1b" "a" literal is split because
    // the hex escape would otherwise take in the a.
    const struct {
        QString typed;
        KeyVerdict digits, number;
    } cases[] = {
        {QStringLiteral("7"), V::Pass, V::Pass},          {QStringLiteral("."), V::Swallow, V::Pass},
        {QStringLiteral("\b"), V::Pass, V::Pass},         {QStringLiteral("\r"), V::Pass, V::Pass},
        {QStringLiteral("\n"), V::Pass, V::Pass},         {QStringLiteral("a"), V::Swallow, V::Swallow},
        {QStringLiteral("-"), V::Swallow, V::Swallow},    {QStringLiteral("１"), V::Swallow, V::Swallow},
        {QStringLiteral("12"), V::Pass, V::Pass},         {QStringLiteral("1a"), V::Swallow, V::Swallow},
        {QStringLiteral("五"), V::Swallow, V::Swallow},   {QString(), V::Pass, V::Pass},
        {QStringLiteral("\x1b"), V::ClearBox, V::ClearBox}, {QStringLiteral("1\x1b"), V::ClearBox, V::ClearBox},
        {QStringLiteral("\x1b" "a"), V::Swallow, V::Swallow},
        // Tab moves the focus on; it never types into the box.
        {QStringLiteral("\t"), V::Pass, V::Pass},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(KeyDigitsOnly(c.typed), c.digits) << c.typed.toStdString();
        EXPECT_EQ(KeyNumberOnly(c.typed), c.number) << c.typed.toStdString();
    }
}
