// The camera window: a small live-video box at the bottom-left corner of the
// screen through which every window takes photos. A caller connects the
// camera (CamConnect), captures with one of the capture methods and hides the
// window again (CamDisConnect). Photos are written into the run's folder for
// temporary pictures (PhotoFolder()), named from the client's clock; the main
// menu deletes them when it is left.
//
// No camera: CamConnect answers false and the window stays hidden; every
// capture method then returns "Nul" ("" after a failed capture; callers treat
// both as no photo).
#pragma once

#include "client/devices/ui/CaptureBackend.h"

#include <QString>
#include <QWidget>
#include <memory>

class QCheckBox;
class QLabel;
class QPushButton;

namespace hostra {

class AutoCam : public QWidget {
    Q_OBJECT
public:
    // The time TakePhoto waits for a click, at most.
    static constexpr int kTakePhotoWaitMs = 99000;

    explicit AutoCam(std::unique_ptr<CaptureBackend> backend, QWidget* parent = nullptr);
    ~AutoCam() override;

    // device counts from 1 (below 1 or above the driver count: the first
    // driver); preview applies when the first choice fails and the drivers are
    // tried in turn. Shows the window when a driver was connected now; does
    // nothing when one is connected already. True when the camera is ready
    // afterwards.
    bool CamConnect(QWidget* caller, int device, bool preview);
    // Disconnects and hides, when the window shows a connected camera.
    void CamDisConnect();
    // Captures under a new clock name and shows the photo in the box (twips);
    // the name, also after a failed capture; "Nul" when not ready.
    QString SetPhoto(QLabel* image, int left, int top, int maxWidth, int maxHeight);
    // Captures under a new clock name; the name, also after a failed capture;
    // "Nul" when not ready.
    QString GetPhoto();
    // Captures and loads the photo into the label; "Nul" when not ready, ""
    // after a failure (told in a box titled "错误提示").
    QString TakePic(QLabel* image);
    // Shows any picture file scaled into the box; needs no camera.
    static void load_picture(QLabel* image, const QString& fileName, int left, int top, int maxWidth,
                             int maxHeight);
    // Captures into the file (a bare name lands in PhotoFolder()); a failure
    // is told in a box titled "提示".
    void CamPic(const QString& fileName);
    // Waits for a click on the camera window (or its loss of focus), at most
    // the wait time, then captures under a new clock name; "Nul" when not
    // ready, "" after a failed capture.
    QString TakePhoto();

    // The video device (the attendance terminal switches its preview).
    CaptureBackend& Capture1() { return *m_backend; }
    QCheckBox* Dynamic() const { return m_dynamic; }
    QPushButton* PicSupp() const { return m_picSupp; }

    // Where the photos are written, and a photo's full path there (a full
    // path given stays as it is).
    static QString PhotoFolder();
    static QString PhotoPath(const QString& name);

    // The horizontal and vertical margins around the video, in pixels.
    int marginX() const { return m_marginX; }
    int marginY() const { return m_marginY; }
    bool clickFlag() const { return m_clicked; }
    void setTakePhotoWaitMs(int ms) { m_waitMs = ms; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void changeEvent(QEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private slots:
    void Dynamic_Click();
    void PicSupp_Click();

private:
    bool ready(bool needDriver) const;
    bool capture(const QString& path, QString* error);
    void showControls(bool show);
    void layoutAroundVideo();

    std::unique_ptr<CaptureBackend> m_backend;
    QWidget* m_video = nullptr;
    QCheckBox* m_dynamic = nullptr;
    QPushButton* m_picSupp = nullptr;
    int m_marginX = 0;
    int m_marginY = 0;
    bool m_clicked = false;
    int m_waitMs = kTakePhotoWaitMs;
};

// The program's camera window (Qt Multimedia), made on first use, unless one
// was set.
AutoCam& Cam();
// Installs a camera window (not owned); nullptr restores the program's.
void SetCam(AutoCam* cam);

}  // namespace hostra
