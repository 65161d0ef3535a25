// The front-hall surveillance post (前台监控): takes a picture on demand, at
// a fixed interval or at random intervals, stores it on the server in the
// hour folder of the server's clock (SnapshotStore), skips a picture whose
// file size hardly differs from the last stored one, and sounds the alarm
// (DogFile through the media player) on every third stored picture in a row.
// A tick while another window waits for the server is skipped (ServerTicks):
// the countdown stands still, and a capture due then is made at the next
// tick after the wait.
//
// The capture file lives in the work folder for the capture only. The last
// stored length moves only after a successful upload; a failed upload says
// "上传失败" in the status panel. Without a camera the window says so and
// keeps working; a capture then stores nothing.
#pragma once

#include "client/common/ui/WindowBusy.h"
#include "client/devices/rules/PictureFit.h"
#include "client/devices/rules/Surveillance.h"

#include <QWidget>

class QCheckBox;
class QFrame;
class QGroupBox;
class QLabel;
class QLineEdit;
class QRadioButton;
class QStatusBar;
class QTimer;

namespace hostra {

class AutoCam;
class ImageButton;
class ProtocolApi;

class PicCap : public QWidget {
    Q_OBJECT
public:
    static inline const QString kCaption = QStringLiteral("前厅摄像监控控制");
    static inline const QString kLogContent = QStringLiteral("启动监控拍照功能");
    static constexpr int kTickMs = 1000;

    // Over the program's protocol procedures and camera window.
    explicit PicCap(QWidget* owner = nullptr);
    PicCap(ProtocolApi& api, AutoCam& cam, QWidget* owner = nullptr);
    ~PicCap() override;

    QGroupBox* Frame1 = nullptr;
    QGroupBox* Frame2 = nullptr;
    QRadioButton* Option3 = nullptr;  // manual
    QRadioButton* Option1 = nullptr;  // timed
    QRadioButton* Option2 = nullptr;  // random
    QLabel* Label1 = nullptr;
    QLineEdit* Sec = nullptr;
    QLabel* Label2 = nullptr;
    QLabel* Label4 = nullptr;
    QLineEdit* Cnt = nullptr;
    QLabel* Label3 = nullptr;
    QCheckBox* ZipCmd = nullptr;
    QLabel* Label5 = nullptr;
    QLineEdit* ZipFact = nullptr;
    QCheckBox* DogActv = nullptr;
    QFrame* Picture1 = nullptr;
    QLabel* ImgZp = nullptr;
    ImageButton* CapCmd = nullptr;
    ImageButton* DispCmd = nullptr;
    QTimer* Timer1 = nullptr;
    QStatusBar* StatusBar = nullptr;
    QLabel* StatusPanel1 = nullptr;

    // The alarm countdown kept with DogActv: "", "2", "1" or "0".
    const QString& alarmCountdown() const { return m_alarm; }
    qint64 lastStoredLength() const { return m_filter.lastStoredLength(); }
    const TwipsBox& pictureBox() const { return m_box; }
    bool busy() const { return m_busy; }

public slots:
    void Timer1_Timer();
    void CapCmd_Click();
    void DispCmd_Click();

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void buildWindow();
    void Form_Load();
    void capture();
    void alarm();
    CaptureMode mode() const;
    void disconnectCamera();

    ProtocolApi& m_api;
    AutoCam& m_cam;
    TwipsBox m_box;
    ChangeFilter m_filter;
    QString m_alarm;
    WindowBusyFlag m_busy{this};
    bool m_disconnected = false;
};

}  // namespace hostra
