// The attendance terminal "员工考勤登记": an employee swipes a card, types his
// number and Enter, or picks department and number with the mouse; the
// terminal identifies him from its employee table, registers the event
// (ClockRegistration: rule, photo, record, sound) and lists it in the day's
// clock list. Codes entered while the terminal is busy, or while any wait of
// the client runs, are queued in the input box's list and taken up one per
// idle tick of the 100 ms timer, which also reloads the list now and then and
// takes the server's time into the client's clock every 3000 ticks.
//
// The input box is a registered stop control, so its keys reach it during
// every wait; its Enter only queues then, and the timer starts nothing, so
// no registration begins inside a wait.
#pragma once

#include "client/attendance/rules/AttendanceCalendar.h"
#include "client/attendance/rules/ClockRegistration.h"
#include "client/attendance/rules/EmployeeCodeTable.h"

#include "client/attendance/ui/WindowBusyScope.h"
#include "client/common/ui/WindowBusy.h"

#include <QWidget>
#include <functional>
#include <memory>

class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QTimer;

namespace hostra {

class AutoCam;
class ClockFeedback;
class FlexGrid;
class ImageButton;
class ProtocolApi;

class FrmKq : public QWidget {
    Q_OBJECT
public:
    static inline const QString kCaption = QStringLiteral("员工考勤登记");
    static constexpr int kTimerMs = 100;
    // Ticks after which the client's clock is taken from the server again.
    static constexpr int kClockTicks = 3000;

    // What the terminal works with; each null member takes the program's own.
    struct Seams {
        ProtocolApi* api = nullptr;          // Protocol()
        AutoCam* camera = nullptr;           // Cam()
        ClockFeedback* feedback = nullptr;   // beep, media player, message window
        WorkdayLookup workdays;              // the program's calendar
        std::function<double()> random;      // a number in [0, 1)
        QString machineNumber;               // the identity's machine number
    };

    explicit FrmKq(QWidget* owner = nullptr);
    FrmKq(const Seams& seams, QWidget* owner = nullptr);
    ~FrmKq() override;

    // Controls, under their names.
    QComboBox* KqBuf() const { return m_kqBuf; }
    QComboBox* ComBm() const { return m_comBm; }
    QComboBox* ComBh() const { return m_comBh; }
    QLineEdit* TexXm() const { return m_texXm; }
    QLineEdit* TxtZw() const { return m_txtZw; }
    QLineEdit* DevPos() const { return m_devPos; }
    QLineEdit* DevLock() const { return m_devLock; }
    QLineEdit* Kqms() const { return m_kqms; }
    QComboBox* Kqgn() const { return m_kqgn; }
    QComboBox* Kqzt() const { return m_kqzt; }
    QLineEdit* Kqsm() const { return m_kqsm; }
    FlexGrid* Kqqd() const { return m_kqqd; }
    QLabel* ImgZpShb() const { return m_imgZpShb; }
    ImageButton* CmdShb() const { return m_cmdShb; }
    ImageButton* FreshCmd() const { return m_freshCmd; }
    QTimer* Timer1() const { return m_timer1; }
    QGroupBox* Frame6() const { return m_frame6; }
    QLineEdit* Dqrq() const { return m_dqrq; }
    QLineEdit* Xqt() const { return m_xqt; }
    QLineEdit* Dqsj() const { return m_dqsj; }
    QComboBox* Bcmc() const { return m_bcmc; }
    QComboBox* Kqfs() const { return m_kqfs; }
    QLineEdit* Kssj() const { return m_kssj; }
    QLineEdit* Jssj() const { return m_jssj; }
    QLineEdit* Tqsj() const { return m_tqsj; }
    QLineEdit* Ycsj() const { return m_ycsj; }
    QLineEdit* Xqsd() const { return m_xqsd; }

    // The typing time of the current code ("#0.0" seconds, "" when not
    // measured) and the timer's tick counter ("" counts 0).
    QString KqBufTag() const { return m_kqBufTag; }
    QString Timer1Tag() const { return m_timer1Tag; }
    // The input queue: the input box's list.
    QStringList Queue() const;
    // Busy from a submitted code or a pick until the registration ends;
    // shown as the wait cursor.
    bool Busy() const { return m_busy > 0; }
    const EmployeeCodeTable& CodeTable() const { return m_table; }
    // Whether the opening connected the camera.
    bool CameraConnected() const { return m_cameraConnected; }

    // Identification (the table is built on first use): the outputs empty
    // when nobody matched; without departments given, the table is built
    // from ComBm's list, read again first when it could not be read.
    EmployeeMatch ScanByCode(const QString& code, const QStringList& departments, const QString& database);
    EmployeeMatch ScanIDByCode(const QString& code);

    // The attendance helpers of this window.
    QString CreateRVL(const QString& date);
    QString DownZhaop(const QString& photoName);

    // The input box's key handler; the key is dropped when it comes back 0.
    void KqBuf_KeyPress(int& keyAscii);

public slots:
    void KqBuf_Change();
    void ComBm_GotFocus();
    void ComBm_Click();
    void ComBh_Click();
    void Kqzt_Change();
    void Kqqd_Click();
    void FreshCmd_Click();
    void Timer1_Timer();
    void CmdShb_Click();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    friend class WindowBusyScope<FrmKq>;
    using BusyScope = WindowBusyScope<FrmKq>;

    void buildControls();
    void Form_Load();
    void Form_Activate();
    void LoadKqQd();
    void setBusy(bool busy);
    void updateEnabled();
    void identify(const QString& code);
    void showMatch(const EmployeeMatch& match);
    TerminalFields fieldsFromWindow() const;
    void showFields(const TerminalFields& fields);
    void appendClockRow(const RegistrationResult& result);
    // The row of an earlier swipe the result settled: its key once it is
    // known to stand, "未保存" once it is known not to. False when the list
    // shows no row of it (a terminal opened again lists none until it
    // finds the event in the day's records).
    bool settleClockRow(const RegistrationResult& result);
    void queueAppend(const QString& entry);
    QString queueTakeFirst();
    void setEmptyStatus(QComboBox* box);
    void tellTableFull(bool full);

    ProtocolApi& m_api;
    AutoCam& m_camera;
    std::unique_ptr<ClockFeedback> m_ownFeedback;
    ClockFeedback* m_feedback = nullptr;
    std::function<double()> m_random;
    std::unique_ptr<ClockRegistration> m_registration;
    EmployeeCodeTable m_table;
    QString m_summaryDb;

    QComboBox* m_kqBuf = nullptr;
    QComboBox* m_comBm = nullptr;
    QComboBox* m_comBh = nullptr;
    QLineEdit* m_texXm = nullptr;
    QLineEdit* m_txtZw = nullptr;
    QLineEdit* m_devPos = nullptr;
    QLineEdit* m_devLock = nullptr;
    QLineEdit* m_kqms = nullptr;
    QComboBox* m_kqgn = nullptr;
    QComboBox* m_kqzt = nullptr;
    QLineEdit* m_kqsm = nullptr;
    FlexGrid* m_kqqd = nullptr;
    QLabel* m_imgZpShb = nullptr;
    ImageButton* m_cmdShb = nullptr;
    ImageButton* m_freshCmd = nullptr;
    QTimer* m_timer1 = nullptr;
    QGroupBox* m_frame6 = nullptr;
    QLineEdit* m_dqrq = nullptr;
    QLineEdit* m_xqt = nullptr;
    QLineEdit* m_dqsj = nullptr;
    QComboBox* m_bcmc = nullptr;
    QComboBox* m_kqfs = nullptr;
    QLineEdit* m_kssj = nullptr;
    QLineEdit* m_jssj = nullptr;
    QLineEdit* m_tqsj = nullptr;
    QLineEdit* m_ycsj = nullptr;
    QLineEdit* m_xqsd = nullptr;

    QString m_kqBufTag;
    QString m_timer1Tag;
    QString m_pickedDepartment;  // ComBm's tag: the department whose numbers ComBh lists
    bool m_keyTimed = false;     // the first character's time is held
    double m_firstKeySeconds = 0;
    int m_busy = 0;
    WindowBusyFlag m_busyState{this};  // set while m_busy > 0
    bool m_shbAllowed = true;    // the register button's own state, apart from busy
    bool m_cameraConnected = false;
    bool m_tableFullTold = false;
    // ComBm holds the department list read (a list that could not be read is
    // read again at the next focus or before the employee table is built).
    bool m_departmentsRead = false;
};

}  // namespace hostra
