// The terminal's input rules: the card-reader test, the typing tag and the
// queue entries.
#include "client/attendance/rules/TerminalInput.h"

#include <gtest/gtest.h>

using namespace hostra;

// Checks the terminal's input functions by value, with no window or server: telling a card swipe
// from typing by speed, writing the typing time as a tag, splitting a queue entry and admitting a
// code to the queue. A tag that is empty or not a number counts as zero time, hence as a swipe.
TEST(TerminalInput, ACodeIsACardSwipeAtFiftyMillisecondsPerCharacterOrFaster)
{
    struct Case {
        int characters;
        const char* tag;
        bool card;
    };
    const Case cases[] = {
        {10, "0.5", true}, {10, "0.6", false}, {1, "", true},     {12, "0.6", true},
        {3, "0.2", false}, {4, "0.2", true},   {10, "0.0", true}, {2, "abc", true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(IsCardSpeed(c.characters, QString::fromLatin1(c.tag)), c.card) << c.characters << " " << c.tag;
}

TEST(TerminalInput, TheTypingTagKeepsTenthsAndCountsANegativeTimeAsZero)
{
    EXPECT_EQ(TypingTag(0.44), QStringLiteral("0.4"));
    EXPECT_EQ(TypingTag(12.0), QStringLiteral("12.0"));
    EXPECT_EQ(TypingTag(-86399.5), QStringLiteral("0.0"));
}

TEST(TerminalInput, AQueueEntryCarriesItsPositionAndThirdField)
{
    struct Case {
        const char* entry;
        const char* code;
        const char* position;
        const char* third;
    };
    // Only the first two commas separate; the third field keeps any later ones, as in "锁1,x".
    // Missing fields come back empty.
    const Case cases[] = {
        {"0042", "0042", "", ""},
        {"0042,3号门", "0042", "3号门", ""},
        {"0042,3号门,锁1", "0042", "3号门", "锁1"},
        {"0042,3号门,锁1,x", "0042", "3号门", "锁1,x"},
        {",,", "", "", ""},
    };
    for (const Case& c : cases) {
        const QueuedCode q = ParseQueuedEntry(QString::fromUtf8(c.entry));
        EXPECT_EQ(q.code, QString::fromUtf8(c.code)) << c.entry;
        EXPECT_EQ(q.position, QString::fromUtf8(c.position)) << c.entry;
        EXPECT_EQ(q.third, QString::fromUtf8(c.third)) << c.entry;
    }
}

TEST(TerminalInput, TheQueueTakesATrimmedCodeOnce)
{
    const QStringList queue = {QStringLiteral("0042")};
    // An empty result means nothing to add, for a code already queued once trimmed and for a blank
    // one alike.
    EXPECT_EQ(QueueEntryFor(queue, QStringLiteral(" 0042 ")), QString());
    EXPECT_EQ(QueueEntryFor(queue, QStringLiteral("   ")), QString());
    EXPECT_EQ(QueueEntryFor(queue, QStringLiteral(" 0043")), QStringLiteral("0043"));
}
