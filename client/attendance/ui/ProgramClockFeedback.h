// The terminal's feedback on the program's devices: QApplication::beep(), the
// media player (MCIPlayer) and the message window (PromptWindowApi).
#pragma once

#include "client/attendance/rules/ClockFeedback.h"

#include <QObject>
#include <QPointer>
#include <functional>

class QWidget;

namespace hostra {

class MCIPlayer;

class ProgramClockFeedback final : public ClockFeedback {
public:
    // owner: the window the notices belong to; beep: the system beep unless a
    // test gives another.
    explicit ProgramClockFeedback(QWidget* owner, std::function<void()> beep = {});

    void beep() override;
    // A file the player cannot find, cannot tell the device of, or fails to
    // open or play (now or later, as a MIDI file it cannot decode) sounds the
    // beep instead; no message box appears.
    void playSound(const QString& file) override;
    void PopupMsg(const QString& style, const QString& text, const QString& seconds, const QString& title) override;
    void PromptMsg(const QString& text, double seconds, const QString& title) override;

private:
    void watch(MCIPlayer& player);

    QPointer<QWidget> m_owner;
    std::function<void()> m_beep;
    QPointer<MCIPlayer> m_watched;
    bool m_playing = false;  // a sound of ours was started and has not ended
    QObject m_context;       // ends the player connections with this object
};

}  // namespace hostra
