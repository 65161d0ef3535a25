// The program's binding of the message seam: message boxes, input boxes and
// file dialogs as Qt's dialogs, timed pop-ups through the message window, so
// they land in its history like every other notice.
#pragma once

#include "shared/ui/qt/QtMessageSink.h"

namespace hostra {

class ProgramMessageSink : public tavo::ui::QtMessageSink {
public:
    void popup(const QString& title, const QString& text, int durationMs, QObject* owner) override;
};

}  // namespace hostra
