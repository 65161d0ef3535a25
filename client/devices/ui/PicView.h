// The snapshot browser (前厅照片): lists the pictures a surveillance post
// stored for a date and an hour, shows the one clicked, and with RealView
// ticked follows the post, showing each new picture of the server's current
// minute once (a tick while another window waits for the server is skipped,
// ServerTicks). A picture is fetched into "temp.pic" in the work folder and
// that file is deleted as soon as the picture is on screen; a listed name
// that is not a bare file name is never fetched.
#pragma once

#include "client/devices/rules/PictureFit.h"

#include <QWidget>

class QCheckBox;
class QComboBox;
class QDateEdit;
class QGroupBox;
class QLabel;
class QListWidget;
class QStatusBar;
class QTimer;

namespace hostra {

class ProtocolApi;

class PicView : public QWidget {
    Q_OBJECT
public:
    static inline const QString kCaption = QStringLiteral("前厅历史照片浏览");
    static inline const QString kTempPicture = QStringLiteral("temp.pic");
    static constexpr int kTickMs = 3000;

    // Over the program's protocol procedures.
    explicit PicView(QWidget* owner = nullptr);
    explicit PicView(ProtocolApi& api, QWidget* owner = nullptr);

    QLabel* Label4 = nullptr;
    QDateEdit* PicPath = nullptr;
    QLabel* Label1 = nullptr;
    QComboBox* Hr = nullptr;
    QLabel* Label3 = nullptr;
    QListWidget* PicList = nullptr;
    QGroupBox* Frame2 = nullptr;
    QLabel* ImgZp = nullptr;
    QCheckBox* RealView = nullptr;
    QTimer* Timer1 = nullptr;
    QStatusBar* StatusBar = nullptr;
    QLabel* StatusPanel1 = nullptr;

    // The hour folder the list shows.
    const QString& currentFolder() const { return m_folder; }
    const QString& lastRealTimeName() const { return m_lastRealTime; }
    const TwipsBox& pictureBox() const { return m_box; }
    bool busy() const { return m_busy > 0; }

public slots:
    void PicPath_Change();
    void Hr_Click();
    void PicList_Click();
    void Timer1_Timer();

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void buildWindow();
    void Form_Load();
    // Lists the folder's names under the pattern into PicList.
    void fillList(const QString& folder, const QString& pattern);
    void loadList();
    void realTimeStep();
    void begin();
    void end();

    ProtocolApi& m_api;
    QString m_folder;
    QString m_lastRealTime;
    TwipsBox m_box;
    int m_busy = 0;
    bool m_filling = false;
};

}  // namespace hostra
