// A text measurer for the windows' tests: 100 twips per display column, and
// a count of the texts measured. AutoFitGrid measures one text per column
// that holds any, so the count tells how often a window fitted its grid.
// Installed as the windows' measurer while it lives.
#pragma once

#include "client/common/rules/CellText.h"
#include "client/common/ui/GridFit.h"

namespace hostra::test {

class CountingMeasurer final : public TextMeasurer {
public:
    CountingMeasurer() { SetGridTextMeasurer(this); }
    ~CountingMeasurer() override { SetGridTextMeasurer(nullptr); }
    CountingMeasurer(const CountingMeasurer&) = delete;
    CountingMeasurer& operator=(const CountingMeasurer&) = delete;

    double TextTwips(const QString& text, const QFont&) const override
    {
        ++measured;
        return DisplayWidth(text) * 100.0;
    }

    mutable int measured = 0;
};

}  // namespace hostra::test
