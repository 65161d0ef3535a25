// The caption below an image button.
#include "tests/support/GridTestSupport.h"

#include "client/widgets/CaptionLabel.h"
#include "client/widgets/ImageButton.h"

#include <gtest/gtest.h>

using namespace hostra;
using namespace hostra::test;

// The button's own clicked signal is counted, so the label has to go through the button. Clicking
// it while disabled leaves the count at 1.
TEST(CaptionLabel, RunsTheButtonOnlyWhileItIsEnabled)
{
    ImageButton button(QIcon(), "保存");
    CaptionLabel label("保存", &button);
    label.resize(60, 20);
    int runs = 0;
    QObject::connect(&button, &QToolButton::clicked, [&] { ++runs; });
    EXPECT_EQ(button.toolTip(), "保存");

    ClickAt(&label, QPoint(10, 10));
    EXPECT_EQ(runs, 1);
    button.setEnabled(false);
    ClickAt(&label, QPoint(10, 10));
    EXPECT_EQ(runs, 1);
    button.setEnabled(true);
    // The button is enabled again here, so only the mouse button used can keep the count at 1.
    SendMouse(&label, QEvent::MouseButtonPress, QPoint(10, 10), Qt::RightButton);
    SendMouse(&label, QEvent::MouseButtonRelease, QPoint(10, 10), Qt::RightButton);
    EXPECT_EQ(runs, 1);
}
