// The key filters applied to number boxes.
#include "client/common/ui/BoxKeyFilters.h"

#include <QLineEdit>
#include <gtest/gtest.h>

using namespace hostra;

// Each key goes through both filters, where true means the key is swallowed and false lets it
// through. The box must keep its 123 throughout, since these filters only decide about the key and
// leave the typing to the box.
TEST(BoxKeyFilters, SwallowOrPassAndEscEmptiesTheBox)
{
    // A full-width １ is swallowed like a letter, while a text of two digits or none at all passes
    // both filters.
    const struct {
        QString typed;
        bool digitsSwallow, numberSwallow;
    } cases[] = {
        {QStringLiteral("7"), false, false},  {QStringLiteral("."), true, false},
        {QStringLiteral("\b"), false, false}, {QStringLiteral("\r"), false, false},
        {QStringLiteral("a"), true, true},    {QStringLiteral("１"), true, true},
        {QStringLiteral("12"), false, false}, {QStringLiteral("五"), true, true},
        {QString(), false, false},
    };
    for (const auto& c : cases) {
        QLineEdit box(QStringLiteral("123"));
        EXPECT_EQ(KeyDigitsOnly(c.typed, &box), c.digitsSwallow) << c.typed.toStdString();
        EXPECT_EQ(KeyNumberOnly(c.typed, &box), c.numberSwallow) << c.typed.toStdString();
        EXPECT_EQ(box.text(), QStringLiteral("123"));
    }
    // The point passes although the box already holds two, so the number filter judges the key and
    // not the resulting text. Esc passes too, yet empties the box.
    QLineEdit box(QStringLiteral("1.2.3"));
    EXPECT_FALSE(KeyNumberOnly(QStringLiteral("."), &box));
    EXPECT_FALSE(KeyDigitsOnly(QStringLiteral("\x1b"), &box));
    EXPECT_TRUE(box.text().isEmpty());
    box.setText(QStringLiteral("9"));
    EXPECT_FALSE(KeyNumberOnly(QStringLiteral("\x1b"), &box));
    EXPECT_TRUE(box.text().isEmpty());
    box.setText(QStringLiteral("9"));
    EXPECT_FALSE(KeyDigitsOnly(QStringLiteral("\x1b"), nullptr));  // no box: nothing to empty
    EXPECT_EQ(box.text(), QStringLiteral("9"));
}

TEST(BoxKeyFilters, SelectAllTextSelectsOnlyABoxWithText)
{
    QLineEdit box(QStringLiteral("张三"));
    SelectAllText(&box);
    EXPECT_EQ(box.selectedText(), QStringLiteral("张三"));
    QLineEdit empty;
    SelectAllText(&empty);
    EXPECT_FALSE(empty.hasSelectedText());
    SelectAllText(nullptr);
}
