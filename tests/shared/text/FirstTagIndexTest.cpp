// The first-tag index finds what a search for the tag from the text's start
// finds.
#include "shared/text/FirstTagIndex.h"

#include <gtest/gtest.h>

using tavo::FirstTagIndex;

TEST(FirstTagIndex, FindsWhatASearchFromTheStartFinds)
{
    // Tags inside other tags' values, a "<" without its own ">", a span with
    // a "<" in it, closing tags before opening ones, a repeated name.
    const QString text = QStringLiteral("</b>x<a<b>1</a><b>2</b><c>\r\n<a>3</a><<d>>< e>é</ e><b></b>tail<f");
    const QStringList spans = {"a", "b", "/a", "/b", "c", "/c", "a<b", "<d", "d", " e", "/ e", "f", "x", ""};
    const FirstTagIndex all(text);
    const FirstTagIndex some(text, {"a", "b", "c", " e"});
    for (const QString& span : spans) {
        const qsizetype searched = text.indexOf(QLatin1Char('<') + span + QLatin1Char('>'));
        EXPECT_EQ(all.first(span), searched) << span.toStdString();
        const bool named = QStringList({"a", "b", "/a", "/b", "c", "/c", " e", "/ e"}).contains(span);
        EXPECT_EQ(some.first(span), named ? searched : -1) << span.toStdString();
    }
    EXPECT_EQ(FirstTagIndex().first(QStringLiteral("a")), -1);
}
