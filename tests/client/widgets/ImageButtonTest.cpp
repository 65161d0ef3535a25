// The image button's tooltip: a picture alone tells a new clerk nothing.
#include "client/widgets/CaptionLabel.h"
#include "client/widgets/ImageButton.h"

#include <QWidget>
#include <gtest/gtest.h>

using namespace hostra;

TEST(ImageButton, AccessMarksAreDroppedAsACaptionShowsThem)
{
    const struct {
        const char* caption;
        const char* shown;
    } cases[] = {
        {"[&P].打印", "[P].打印"}, {"打印 (&P)", "打印 (P)"}, {"A&&B", "A&B"}, {"结束&", "结束"}, {"保存", "保存"}, {"", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(WithoutAccessMarks(QString::fromUtf8(c.caption)), QString::fromUtf8(c.shown)) << c.caption;
}

TEST(ImageButton, AButtonWithoutATooltipShowsItsCaption)
{
    QWidget window;
    // Its own text, as the record card's print and close buttons carry it.
    auto* print = new ImageButton(QIcon(), QStringLiteral("[&P].打印"), &window);
    print->setText(QStringLiteral("[&P].打印"));
    // No tooltip and no text: the caption that clicks it.
    auto* save = new ImageButton(QIcon(), QString(), &window);
    new CaptionLabel(QStringLiteral("保存(&S)"), save, &window);
    // A tooltip of its own stays as written, ampersands and all.
    auto* own = new ImageButton(QIcon(), QStringLiteral("生成员工编号的条形码！"), &window);
    own->setText(QStringLiteral("条码"));
    auto* amp = new ImageButton(QIcon(), QStringLiteral("R&D 部门"), &window);
    window.show();

    EXPECT_EQ(print->toolTip(), QStringLiteral("[P].打印"));
    EXPECT_EQ(save->toolTip(), QStringLiteral("保存(S)"));
    EXPECT_EQ(own->toolTip(), QStringLiteral("生成员工编号的条形码！"));
    EXPECT_EQ(amp->toolTip(), QStringLiteral("R&D 部门"));
    // A window that sets its caption as the tooltip later.
    print->setToolTip(QStringLiteral("[&C].关闭"));
    EXPECT_EQ(print->toolTip(), QStringLiteral("[C].关闭"));
}
