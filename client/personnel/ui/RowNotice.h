// A notice the personnel row editors give over their window: a balloon
// prompt or a timed alert of the prompt window, or a message box through the
// message seam.
#pragma once

#include "shared/ui/MessageSink.h"

#include <QString>

class QWidget;

namespace hostra {

enum class NoticeChannel { Balloon, Alert, MessageBox };

struct RowNotice {
    NoticeChannel channel = NoticeChannel::Balloon;
    QString title;
    QString text;
    int seconds = 3;
    tavo::ui::MsgButtons buttons = tavo::ui::MsgButtons::Ok;

    bool isSet() const { return !text.isEmpty(); }
};

// Shows the notice (nothing for an empty one) and gives the message box's
// answer; a balloon or an alert answers Ok.
tavo::ui::MsgAnswer ShowRowNotice(QWidget* owner, const RowNotice& notice);

}  // namespace hostra
