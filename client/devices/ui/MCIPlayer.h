// The media player: the client's only sound output. A caller writes a file's
// name into Mfile and playback starts at once; the window itself stays
// hidden. The device type comes from the file's ending (MediaDeviceType);
// completion clears Mfile, so the same name plays again, or unloads the
// window when AutoExit is ticked; a failure clears Mfile and says nothing.
//
// A relative name ("wave\闹铃.wav") is looked up with "/" for "\" in the work
// folder, then among the program's resources (":/wave/闹铃.wav"), where the
// alarm sounds are shipped.
#pragma once

#include "client/devices/ui/MediaBackend.h"

#include <QWidget>
#include <memory>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;

namespace hostra {

class MCIPlayer : public QWidget {
    Q_OBJECT
public:
    static inline const QString kCaption = QStringLiteral("媒体播放模块 V1.00 2003-12");

    explicit MCIPlayer(std::unique_ptr<MediaBackend> backend, QWidget* parent = nullptr);
    ~MCIPlayer() override;

    // The file a name stands for: an absolute path that exists, else the
    // name in the work folder, else the resource of that name; "" when none
    // is found.
    static QString FindMediaFile(const QString& name);

    QLabel* Label1 = nullptr;
    QLineEdit* Mfile = nullptr;
    QLabel* Label2 = nullptr;
    QComboBox* Mfmt = nullptr;
    QCheckBox* AutoExit = nullptr;
    MediaBackend& Mmc1() { return *m_backend; }

private slots:
    void Mfile_Change();
    void Mmc1_Done();
    void Mmc1_Failed();

private:
    // Runs a command; a failure clears Mfile. False when the command failed
    // or Mfile changed meanwhile.
    bool run(const QString& command);

    std::unique_ptr<MediaBackend> m_backend;
    quint64 m_changes = 0;
};

// The program's media player (Qt Multimedia), loaded hidden on first use and
// again after AutoExit unloaded it, unless one was set.
MCIPlayer& Player();
// Installs a player (not owned); nullptr restores the program's.
void SetPlayer(MCIPlayer* player);

}  // namespace hostra
