// What the terminal tells the employee after a clock event: the system beep,
// a sound file for the media player, and the message window's timed notices.
// The program's sink (client/attendance/ui) binds the real devices; tests
// record the calls.
#pragma once

#include <QString>

namespace hostra {

class ClockFeedback {
public:
    virtual ~ClockFeedback() = default;
    virtual void beep() = 0;
    // A sound file named by a parameter text ("Wave\成功.wav"); a file that
    // cannot be played sounds the beep instead.
    virtual void playSound(const QString& file) = 0;
    // The message window's timed alert (style "103", seconds "3") and balloon.
    virtual void PopupMsg(const QString& style, const QString& text, const QString& seconds,
                          const QString& title) = 0;
    virtual void PromptMsg(const QString& text, double seconds, const QString& title) = 0;
};

}  // namespace hostra
