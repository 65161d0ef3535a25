/*
 * Checks the walk over the elements of a text, which hands each element to a callback and returns
 * the position where it stopped. Walk records a complete run as names, values and stop, so most
 * tests compare whole runs. They cover where an element ends, the limits of a range and the
 * options for damaged or padded tags. The last test calls ForEachElement directly, to end the walk
 * from the callback and to supply its own search for closing tags.
 */
#include "shared/text/ElementWalker.h"

#include <QStringList>
#include <gtest/gtest.h>

using namespace tavo;

namespace {

// One run of the walk; names and values have one entry per element and the same order.
struct Walked {
    QStringList names;
    QStringList values;  // "-" for an unclosed element
    qsizetype stop = -1;
};

// The default range covers the whole text. The callback never asks to stop, so the end of a run
// depends on the text and the options alone.
Walked Walk(const QString& text, TextRange range = {}, ElementWalk walk = {})
{
    Walked w;
    w.stop = ForEachElement(
        text, range,
        [&](const Element& e) {
            w.names << e.name.toString();
            w.values << (e.closed() ? text.mid(e.valueStart, e.valueEnd - e.valueStart) : QStringLiteral("-"));
            return true;
        },
        walk);
    return w;
}

TEST(ElementWalker, TakesEachElementToTheFirstClosingTagOfItsName)
{
    const QString text = QStringLiteral("head <a>1</a>\r\n<b><c>2</c></b> mid <a>3</a><d>");
    const Walked w = Walk(text);
    // The element c is not reported by itself, because the walk goes on behind the closing tag of
    // b.
    EXPECT_EQ(w.names, (QStringList{"a", "b", "a"}));
    EXPECT_EQ(w.values, (QStringList{"1", "<c>2</c>", "3"}));
    EXPECT_EQ(w.stop, text.indexOf(QStringLiteral("<d>")));  // unclosed: the walk ends there

    // Textual: the first closing tag of the name ends the element, also one inside it.
    const Walked nested = Walk(QStringLiteral("<a><a>x</a></a><b>y</b>"));
    EXPECT_EQ(nested.names.first(), QStringLiteral("a"));
    EXPECT_EQ(nested.values.first(), QStringLiteral("<a>x"));

    // Without a further tag the walk stops at the end of the text, here 7 characters long.
    EXPECT_EQ(Walk(QStringLiteral("no tags")).stop, 7);
    EXPECT_EQ(Walk(QStringLiteral("<a>1</a> <b")).stop, 9);  // a "<" without ">"
}

TEST(ElementWalker, StaysInsideItsRange)
{
    const QString text = QStringLiteral("<i><a>1</a><b>2</b></i><c>3</c>");
    // The range starts behind the opening tag of i, 3 characters long, and ends before its closing
    // tag. The shorter range ends at 14, just behind the opening tag of b.
    const qsizetype begin = 3, end = text.indexOf(QStringLiteral("</i>"));
    EXPECT_EQ(Walk(text, {begin, end}).names, (QStringList{"a", "b"}));
    // A closing tag past the range does not close an element inside it.
    EXPECT_EQ(Walk(text, {begin, 14}).names, (QStringList{"a"}));
}

TEST(ElementWalker, CanPassUnclosedElementsAndTrimNames)
{
    // With both options on, the unclosed x is reported and the walk goes on with b. The padded
    // name a is found closed by a tag without blanks, and a tag holding only a blank gives an
    // empty name.
    const Walked w = Walk(QStringLiteral("< a >1</a><x><b>2</b>< >"), {}, ElementWalk{true, true});
    EXPECT_EQ(w.names, (QStringList{"a", "x", "b", ""}));
    EXPECT_EQ(w.values, (QStringList{"1", "-", "2", "-"}));
}

TEST(ElementWalker, EndsWhereTheCallerSaysAndUsesTheCallersSearch)
{
    const QString text = QStringLiteral("<a>1</a><b>2</b><c>3</c>");
    int searches = 0;
    QStringList names;
    const qsizetype stop = ForEachElement(
        text, {},
        [&](const Element& e) {
            names << e.name.toString();
            return e.name != QStringLiteral("b");
        },
        ElementWalk{},
        [&](QStringView needle, qsizetype from, qsizetype end) {
            ++searches;
            return FindInRange(text, needle, from, end);
        });
    EXPECT_EQ(names, (QStringList{"a", "b"}));
    // The element at which the callback returns false has been handed out already, yet the stop is
    // its start, not its end.
    EXPECT_EQ(stop, text.indexOf(QStringLiteral("<b>")));
    // One search for each element handed out, a and b; nothing is searched for c.
    EXPECT_EQ(searches, 2);
}

}  // namespace
