// The program's binding of the message seam: message boxes, input boxes and
// file dialogs as Qt's dialogs, timed pop-ups through the message window, so
// they land in its history like every other notice. A box comes in front
// with the keyboard, but leaves it with the clock terminal reading cards
// when the box is another window's.
#pragma once

#include "shared/ui/qt/QtMessageSink.h"

namespace hostra {

class ProgramMessageSink : public tavo::ui::QtMessageSink {
public:
    void popup(const QString& title, const QString& text, int durationMs, QObject* owner) override;

protected:
    bool keyboardKept(const QWidget* owner) const override;
};

}  // namespace hostra
