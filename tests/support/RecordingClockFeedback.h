// The attendance terminal's feedback for tests: every call in order, as one
// line each ("beep", "sound:<file>", "popup:<style>|<text>|<seconds>|<title>",
// "prompt:<text>|<seconds>|<title>").
#pragma once

#include "client/attendance/rules/ClockFeedback.h"

#include <QStringList>

namespace hostra {

class RecordingClockFeedback final : public ClockFeedback {
public:
    QStringList calls;

    void beep() override { calls.append(QStringLiteral("beep")); }
    void playSound(const QString& file) override { calls.append(QStringLiteral("sound:") + file); }
    void PopupMsg(const QString& style, const QString& text, const QString& seconds, const QString& title) override
    {
        calls.append(QStringLiteral("popup:%1|%2|%3|%4").arg(style, text, seconds, title));
    }
    void PromptMsg(const QString& text, double seconds, const QString& title) override
    {
        calls.append(QStringLiteral("prompt:%1|%2|%3").arg(text, QString::number(seconds), title));
    }
    QStringList take()
    {
        QStringList taken = calls;
        calls.clear();
        return taken;
    }
};

}  // namespace hostra
