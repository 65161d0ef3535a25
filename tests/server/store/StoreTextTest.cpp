#include "server/store/StoreText.h"

#include <QRandomGenerator>
#include <QStringList>
#include <gtest/gtest.h>

using tavo::StoreText;

namespace {

// Texts built from a small alphabet rich in "<", ">" and "/", so tags overlap,
// nest and break off in every way.
QString randomText(QRandomGenerator& rng, int length)
{
    static const QString alphabet = QStringLiteral("<<>>//abAB客\r\n ");
    QString s;
    for (int i = 0; i < length; ++i)
        s += alphabet.at(rng.bounded(alphabet.size()));
    return s;
}

// Every lookup must give exactly what a plain scan of the text gives, with
// or without the index.
TEST(StoreText, IndexAgreesWithPlainSearch)
{
    QRandomGenerator rng(42);
    const QStringList needles = {
        QStringLiteral("<a>"), QStringLiteral("</a>"), QStringLiteral("<>"), QStringLiteral("</>"),
        QStringLiteral("<<a>"), QStringLiteral("<a<b>"), QStringLiteral("<客>"), QStringLiteral("<//a>"),
        QStringLiteral("<a>b>"), QStringLiteral("<"), QStringLiteral("a"), QStringLiteral("<a\r\n>"),
        QStringLiteral("<ab>"), QStringLiteral("</ab>"), QStringLiteral("< a>"),
    };
    for (int round = 0; round < 300; ++round) {
        const QString text = randomText(rng, 1 + rng.bounded(200));
        const StoreText indexed(text);
        const StoreText unindexed(text);  // only find(): never builds its index
        for (const QString& needle : needles) {
            for (qsizetype from = -1; from <= text.size() + 1; ++from) {
                ASSERT_EQ(indexed.indexOf(needle, from), text.indexOf(needle, std::max<qsizetype>(from, 0)))
                    << "text " << text.toStdString() << " needle " << needle.toStdString() << " from " << from;
                const qsizetype end = rng.bounded(int(text.size()) + 1);
                const qsizetype plain = QStringView(text).left(end).indexOf(needle, std::max<qsizetype>(from, 0));
                ASSERT_EQ(indexed.indexOf(needle, from, end), plain);
                ASSERT_EQ(indexed.find(needle, from, end), plain);
                ASSERT_EQ(unindexed.find(needle, from, end), plain);
            }
        }
    }
}

// Lookups index ranges of the text and remember answers to the end of the
// text; splices must keep both exact. Random texts take random lookups
// (confined to ranges, to the end, without indexing) and splices in turn:
// every answer must be a plain scan's, and the index the splices kept, once
// the rest of the text is indexed, one built afresh.
TEST(StoreText, IndexedRangesAndRememberedAnswersFollowEverySplice)
{
    QRandomGenerator rng(7);
    const QStringList needles = {
        QStringLiteral("<a>"),  QStringLiteral("</a>"), QStringLiteral("<ab>"), QStringLiteral("</ab>"),
        QStringLiteral("<>"),   QStringLiteral("</>"),  QStringLiteral("<客>"), QStringLiteral("<a<b>"),
        QStringLiteral("<//a>"), QStringLiteral("<B>"), QStringLiteral("</B>"), QStringLiteral("<a\r\n>"),
    };
    for (int round = 0; round < 400; ++round) {
        StoreText st(randomText(rng, 1 + rng.bounded(160)));
        for (int step = 0; step < 30; ++step) {
            const QString& text = st.text();
            const QString needle = needles.at(rng.bounded(needles.size()));
            const qsizetype from = rng.bounded(int(text.size()) + 1);
            const qsizetype end = from + rng.bounded(int(text.size() - from) + 1);
            const qsizetype plain = QStringView(text).left(end).indexOf(needle, from);
            switch (rng.bounded(4)) {
            case 0:
                ASSERT_EQ(st.indexOf(needle, from, end), plain) << "round " << round << " step " << step;
                break;
            case 1:
                ASSERT_EQ(st.indexOf(needle, from), text.indexOf(needle, from)) << "round " << round << " step " << step;
                break;
            case 2:
                ASSERT_EQ(st.find(needle, from, end), plain) << "round " << round << " step " << step;
                ASSERT_EQ(st.find(needle, from), text.indexOf(needle, from)) << "round " << round << " step " << step;
                break;
            default: {
                const qsizetype removed = rng.bounded(int(text.size() - from) + 1) / (1 + rng.bounded(4));
                const QString inserted = randomText(rng, rng.bounded(12));
                QString expected = text;
                expected.replace(from, removed, inserted);
                st.splice(from, removed, inserted);
                ASSERT_EQ(st.text(), expected);
                break;
            }
            }
        }
        const StoreText fresh(st.text());
        ASSERT_EQ(st.clone()->indexedTags(), fresh.indexedTags()) << "round " << round;
        for (const QString& needle : needles)
            ASSERT_EQ(st.indexOf(needle, 0), st.text().indexOf(needle)) << "round " << round;
    }
}

// A range lookup indexes that range, no more; a lookup to the end of the
// text indexes nothing.
TEST(StoreText, ALookupIndexesTheRangeItIsConfinedToOnly)
{
    QString text = QStringLiteral("<head>h</head>\r\n<A>\r\n");
    for (int i = 0; i < 50; ++i)
        text += QStringLiteral("<a%1>v</a%1>\r\n").arg(i);
    const qsizetype itemEnd = text.size();
    text += QStringLiteral("</A>\r\n<B>\r\n<b1>w</b1>\r\n</B>\r\n");
    const StoreText st(text);
    const qsizetype itemStart = text.indexOf(QStringLiteral("<A>"));
    EXPECT_EQ(st.indexOf(QStringLiteral("</A>"), itemStart), itemEnd);
    EXPECT_TRUE(st.indexedRanges().empty());
    EXPECT_EQ(st.indexOf(QStringLiteral("<a7>"), itemStart, itemEnd), text.indexOf(QStringLiteral("<a7>")));
    const std::vector<std::pair<qsizetype, qsizetype>> item{{itemStart, itemEnd}};
    EXPECT_EQ(st.indexedRanges(), item);
    EXPECT_EQ(st.indexOf(QStringLiteral("</a7>"), itemStart + 20, itemEnd), text.indexOf(QStringLiteral("</a7>")));
    EXPECT_EQ(st.indexedRanges(), item);  // inside the range already indexed
    EXPECT_EQ(st.find(QStringLiteral("<b1>"), 0, text.size() - 3), text.indexOf(QStringLiteral("<b1>")));
    EXPECT_EQ(st.indexedRanges(), item);  // find() never indexes
}

// A file's bytes hold a frame mark when its text, decoded as the store
// reads a file, holds one: bytes the decoder skips or drops inside a mark
// still make it, a byte pairing with the letter after it does not, and a
// mark or a pair cut where the bytes are looked at part by part counts as
// one.
TEST(StoreText, TheBytesOfAFileHoldAFrameMarkAsTheStoreReadsThem)
{
    const qsizetype part = qsizetype(1) << 20;
    const auto padded = [](qsizetype pad, const QByteArray& tail) { return QByteArray(pad, 'a') + tail; };
    struct Case {
        const char* what;
        QByteArray bytes;
        bool holds;
    };
    const Case cases[] = {
        {"an opening mark", "x<CmdID:001>", true},
        {"a closing mark", "x</CmdID:001>", true},
        {"a zero byte inside", QByteArray("<Cmd\0ID:1", 10), true},
        {"a lead byte dropped before a low byte", "<CmdID\x81:1", true},
        {"a lead byte pairing with the letter after it", "<\x81""CmdID:1", false},
        {"the words without their opening", "CmdID: /CmdID:", false},
        {"no colon", "<CmdID1>", false},
        {"a mark across the first part's end", padded(part - 3, "<CmdID:1>"), true},
        {"a mark whose dropped lead byte ends the first part", padded(part - 7, "<CmdID\x81:1"), true},
        {"a pair across the first part's end", padded(part - 2, "<\x81""CmdID:1"), false},
        {"nothing", QByteArray(), false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(StoreText::BytesHoldFrameMark(c.bytes), c.holds) << c.what;
        EXPECT_EQ(StoreText(QByteArray(c.bytes)).holdsFrameMark(), c.holds) << c.what;
    }
}

// What a text knows of its marks follows its splices: a splice that makes a
// mark makes the text hold one.
TEST(StoreText, ASpliceThatJoinsAMarkMakesTheTextHoldOne)
{
    StoreText st(QStringLiteral("<a>x<<b>y</b>CmdID:7></a>"));
    ASSERT_FALSE(st.holdsFrameMark());
    st.splice(st.text().indexOf(QStringLiteral("<b>")), 8, QString());
    ASSERT_EQ(st.text(), QStringLiteral("<a>x<CmdID:7></a>"));
    EXPECT_TRUE(st.holdsFrameMark());
}

TEST(StoreText, LongNamesFallBackToScanning)
{
    const QString name(StoreText::kMaxIndexedName + 1, QLatin1Char('x'));
    const QString shortName(StoreText::kMaxIndexedName, QLatin1Char('y'));
    const QString text = QStringLiteral("pad<") + name + QStringLiteral(">v</") + name + QStringLiteral(">")
        + QStringLiteral("<") + shortName + QStringLiteral(">");
    const StoreText indexed(text);
    EXPECT_EQ(indexed.indexOf(QLatin1Char('<') + name + QLatin1Char('>')), 3);
    EXPECT_EQ(indexed.indexOf(QStringLiteral("</") + name + QLatin1Char('>'), 0), text.indexOf(QStringLiteral("</")));
    EXPECT_EQ(indexed.indexOf(QLatin1Char('<') + shortName + QLatin1Char('>')),
              text.indexOf(QLatin1Char('<') + shortName + QLatin1Char('>')));
}

}  // namespace
