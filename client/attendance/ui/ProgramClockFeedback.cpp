/*
 * Sounds the beep, plays the terminal's sounds through the media player and hands notices on to
 * the prompt window. playSound raises m_playing for a sound it starts, and the handlers connected
 * by watch lower it at the end or on failure, so a failure beeps only for a sound started here.
 */
#include "client/attendance/ui/ProgramClockFeedback.h"

#include "client/common/ui/PromptWindowApi.h"
#include "client/devices/rules/MediaFormat.h"
#include "client/devices/ui/MCIPlayer.h"

#include <QApplication>
#include <QLineEdit>

namespace hostra {

ProgramClockFeedback::ProgramClockFeedback(QWidget* owner, std::function<void()> beep)
    : m_owner(owner), m_beep(std::move(beep))
{
}

void ProgramClockFeedback::beep()
{
    if (m_beep)
        m_beep();
    else
        QApplication::beep();
}

void ProgramClockFeedback::watch(MCIPlayer& player)
{
    // Connected once to a player; m_watched is a QPointer, so a new player after a destroyed one
    // is connected afresh.
    if (m_watched == &player)
        return;
    m_watched = &player;
    MediaBackend* device = &player.Mmc1();
    QObject::connect(device, &MediaBackend::completed, &m_context, [this] { m_playing = false; });
    QObject::connect(device, &MediaBackend::failed, &m_context, [this] {
        if (m_playing) {
            m_playing = false;
            beep();
        }
    });
}

void ProgramClockFeedback::playSound(const QString& file)
{
    m_playing = false;
    const QString found = MCIPlayer::FindMediaFile(file);
    if (found.isEmpty() || MediaDeviceType(found).isEmpty()) {
        beep();
        return;
    }
    MCIPlayer& player = Player();
    watch(player);
    // Cleared first, so the same file plays again even while it still plays.
    player.Mfile->clear();
    // Raised before the file is set, so that a failure signalled from then on is answered with the
    // beep.
    m_playing = true;
    player.Mfile->setText(file);
    if (player.Mfile->text().isEmpty()) {  // the device refused to open or play it
        m_playing = false;
        beep();
    }
}

void ProgramClockFeedback::PopupMsg(const QString& style, const QString& text, const QString& seconds,
                                    const QString& title)
{
    PromptWindowApi::PopupMsg(m_owner, style, text, seconds, title);
}

void ProgramClockFeedback::PromptMsg(const QString& text, double seconds, const QString& title)
{
    PromptWindowApi::PromptMsg(m_owner, text, seconds, title);
}

}  // namespace hostra
