// Quick-phrase lines cut into content, number and shortcut.
#include "client/common/rules/QuickPhrase.h"

#include <gtest/gtest.h>

using namespace hostra;

// Checks how a line is split at its first two commas, so that further commas stay in the third
// part, as in JA,B.
TEST(SplitKeyEntry, Table)
{
    const struct {
        QString line, p1, p2, p3;
    } cases[] = {
        {QStringLiteral("标准间,01,BZJ"), QStringLiteral("标准间"), QStringLiteral("01"), QStringLiteral("BZJ")},
        {QStringLiteral("甲,01,JA,B"), QStringLiteral("甲"), QStringLiteral("01"), QStringLiteral("JA,B")},
        {QStringLiteral("乙,02"), QStringLiteral("乙"), QStringLiteral("02"), QString()},
        {QStringLiteral(",,"), QString(), QString(), QString()},
        {QStringLiteral("无逗号"), QStringLiteral("旧"), QString(), QString()},
    };
    for (const auto& c : cases) {
        // The outputs start with old values to show what is overwritten: a line without a comma
        // leaves the first as 旧 but clears the other two.
        QString p1 = QStringLiteral("旧"), p2 = QStringLiteral("x"), p3 = QStringLiteral("y");
        SplitKeyEntry(c.line, p1, p2, p3);
        EXPECT_EQ(p1, c.p1) << c.line.toStdString();
        EXPECT_EQ(p2, c.p2) << c.line.toStdString();
        EXPECT_EQ(p3, c.p3) << c.line.toStdString();
    }
}
