#include "server/store/StoreText.h"

#include <QRandomGenerator>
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
