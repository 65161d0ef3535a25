/*
 * Counts down a text field on a one-second timer and takes a picture when the countdown asks for
 * one; the button runs the same capture path. A capture reads the server's stamp, derives folder
 * and file name from it, lets the camera write a local file and has a filter judge its size. The
 * picture is then shown and uploaded, or only reported as still. Timer and busy flag keep captures
 * from nesting. The camera is connected at load and released once, on closing or destruction.
 */
#include "client/devices/ui/PicCap.h"

#include "client/core/AppPaths.h"
#include "client/core/ClockService.h"
#include "client/core/LoginState.h"
#include "client/core/ParameterSet.h"
#include "client/core/ProtocolApi.h"
#include "client/core/ServerTicks.h"
#include "client/devices/rules/PhotoName.h"
#include "client/devices/rules/SnapshotStore.h"
#include "client/devices/ui/AutoCam.h"
#include "client/devices/ui/LoadPicture.h"
#include "client/devices/ui/MCIPlayer.h"
#include "client/widgets/FlexGrid.h"
#include "client/widgets/ImageButton.h"
#include "client/widgets/TypeOverValue.h"
#include "shared/text/TextUtil.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QFile>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QRadioButton>
#include <QStatusBar>
#include <QStyle>
#include <QTimer>
#include <QVBoxLayout>

#include <cmath>
#include <limits>

namespace hostra {

namespace {

// The picture box's size in pixels.
constexpr int kBoxWidth = 320;
constexpr int kBoxHeight = 240;

// An inch has 1440 twips, so 320 pixels at 96 dpi give 320 * 1440 / 96 = 4800. Without a usable
// dpi, 15 twips a pixel is taken, which is the 96 dpi ratio.
int PixelsToTwips(int pixels, int dpi)
{
    return dpi > 0 ? int(std::lround(pixels * 1440.0 / dpi)) : pixels * 15;
}

// The camera's device number as the parameter gives it; 0 when the text is
// not a 16-bit number (the first driver is taken then).
int DeviceNumber(const QString& text)
{
    // Under the default rounding mode halves go to the even neighbour: 2.5 gives 2 and 3.5 gives
    // 4.
    const double value = std::nearbyint(tavo::Val(text));
    // Tested before the cast, because converting a double outside int's range is undefined.
    // Written as a negated "inside" test, it turns away NaN as well.
    if (!(value >= std::numeric_limits<qint16>::min() && value <= std::numeric_limits<qint16>::max()))
        return 0;
    return int(value);
}

}  // namespace

PicCap::PicCap(QWidget* owner) : PicCap(Protocol(), Cam(), owner) {}

// The window keeps references to the protocol and the camera, so both must outlive it. The widgets
// are built before Form_Load, which reads the picture label's geometry and starts the timer.
PicCap::PicCap(ProtocolApi& api, AutoCam& cam, QWidget* owner)
    : QWidget(owner, Qt::Window), m_api(api), m_cam(cam)
{
    setObjectName(QStringLiteral("PicCap"));
    setWindowTitle(kCaption);
    setAttribute(Qt::WA_DeleteOnClose);
    buildWindow();
    Form_Load();
}

// Covers a window destroyed without a close event, for instance together with its owner; after a
// normal close this call does nothing.
PicCap::~PicCap()
{
    disconnectCamera();
}

void PicCap::buildWindow()
{
    Frame1 = new QGroupBox(this);
    Frame1->setObjectName(QStringLiteral("Frame1"));
    Option3 = new QRadioButton(QStringLiteral("手动拍照"), Frame1);
    Option3->setObjectName(QStringLiteral("Option3"));
    Option3->setToolTip(QStringLiteral("表示目前处于手动拍摄方式"));
    Option1 = new QRadioButton(QStringLiteral("定时拍照"), Frame1);
    Option1->setObjectName(QStringLiteral("Option1"));
    Option1->setToolTip(QStringLiteral("每隔时间间隔拍摄一幅照片，自动反复执行"));
    // The three buttons share Frame1 as parent and so exclude each other; the window starts in
    // timed mode.
    Option1->setChecked(true);
    Option2 = new QRadioButton(QStringLiteral("随机拍照"), Frame1);
    Option2->setObjectName(QStringLiteral("Option2"));
    Option2->setToolTip(QStringLiteral("随机决定自动拍摄的时间间隔，参考时间间隔参数。"));

    Label1 = new QLabel(QStringLiteral("时间间隔："), Frame1);
    Sec = new QLineEdit(QStringLiteral("3"), Frame1);
    Sec->setObjectName(QStringLiteral("Sec"));
    Sec->setToolTip(QStringLiteral(
        "每隔时间间隔拍摄一幅照片，自动反复执行过程中延时的秒数。0表示每秒一幅。当然最高速度取决于系统的能力。"));
    Label2 = new QLabel(QStringLiteral("秒"), Frame1);
    Label4 = new QLabel(QStringLiteral("当前计数："), Frame1);
    Cnt = new QLineEdit(QStringLiteral("0"), Frame1);
    Cnt->setObjectName(QStringLiteral("Cnt"));
    Cnt->setToolTip(QStringLiteral("自动拍摄的倒计时计时器"));
    Label3 = new QLabel(QStringLiteral("秒"), Frame1);
    ZipCmd = new QCheckBox(QStringLiteral("压缩存储"), Frame1);
    ZipCmd->setObjectName(QStringLiteral("ZipCmd"));
    ZipCmd->setChecked(true);
    ZipCmd->setToolTip(QStringLiteral("启动或停止压缩存贮功能。压缩存储后如果图像没有大的变化，将不保存新图片，可以大大节省服务器硬盘空间。"));
    Label5 = new QLabel(QStringLiteral("灵敏系数："), Frame1);
    ZipFact = new QLineEdit(QStringLiteral("50"), Frame1);
    ZipFact->setObjectName(QStringLiteral("ZipFact"));
    // The interval and the sensitivity proposed are typed over.
    TypeOverValue(*Sec);
    TypeOverValue(*ZipFact);
    ZipFact->setToolTip(QStringLiteral("压缩存储的控制系数,即当采集到的图片变化系数小于该数值，就将忽略，不保存。"));
    DogActv = new QCheckBox(QStringLiteral("启动报警"), Frame1);
    DogActv->setObjectName(QStringLiteral("DogActv"));
    DogActv->setChecked(true);
    DogActv->setToolTip(QStringLiteral("启动或停止动态图像报警功能。"));

    QStyle* st = style();
    CapCmd = new ImageButton(st->standardIcon(QStyle::SP_DialogApplyButton), QStringLiteral("手动拍照一次"), Frame1);
    CapCmd->setObjectName(QStringLiteral("CapCmd"));
    DispCmd = new ImageButton(st->standardIcon(QStyle::SP_TitleBarShadeButton),
                              QStringLiteral("临时隐藏摄像头的拍摄画面。"), Frame1);
    DispCmd->setObjectName(QStringLiteral("DispCmd"));

    auto* controls = new QGridLayout(Frame1);
    controls->addWidget(Option3, 0, 0, 1, 3);
    controls->addWidget(Option1, 1, 0, 1, 3);
    controls->addWidget(Option2, 2, 0, 1, 3);
    controls->addWidget(Label1, 3, 0);
    controls->addWidget(Sec, 3, 1);
    controls->addWidget(Label2, 3, 2);
    controls->addWidget(Label4, 4, 0);
    controls->addWidget(Cnt, 4, 1);
    controls->addWidget(Label3, 4, 2);
    controls->addWidget(ZipCmd, 5, 0, 1, 3);
    controls->addWidget(Label5, 6, 0);
    controls->addWidget(ZipFact, 6, 1);
    controls->addWidget(DogActv, 7, 0, 1, 3);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(CapCmd);
    buttons->addWidget(DispCmd);
    buttons->addStretch();
    controls->addLayout(buttons, 8, 0, 1, 3);

    Frame2 = new QGroupBox(this);
    Frame2->setObjectName(QStringLiteral("Frame2"));
    Picture1 = new QFrame(Frame2);
    Picture1->setObjectName(QStringLiteral("Picture1"));
    Picture1->setFixedSize(kBoxWidth, kBoxHeight);
    ImgZp = new QLabel(Picture1);
    ImgZp->setObjectName(QStringLiteral("ImgZp"));
    ImgZp->setToolTip(QStringLiteral("拍摄的最新一幅照片"));
    // Placed by hand, with no layout in Picture1, because load_picture moves and resizes this
    // label for each picture it fits.
    ImgZp->setGeometry(0, 0, kBoxWidth, kBoxHeight);
    auto* pictureLayout = new QVBoxLayout(Frame2);
    pictureLayout->addWidget(Picture1);

    StatusBar = new QStatusBar(this);
    StatusBar->setObjectName(QStringLiteral("StatusBar"));
    StatusBar->setSizeGripEnabled(false);
    StatusPanel1 = new QLabel(StatusBar);
    StatusPanel1->setObjectName(QStringLiteral("Panel1"));
    StatusPanel1->setTextFormat(Qt::PlainText);  // shows the server's date and time
    StatusBar->addWidget(StatusPanel1, 1);

    auto* top = new QHBoxLayout;
    top->addWidget(Frame1);
    top->addWidget(Frame2, 1);
    auto* outer = new QVBoxLayout(this);
    outer->addLayout(top);
    outer->addWidget(StatusBar);

    Timer1 = new QTimer(this);
    Timer1->setObjectName(QStringLiteral("Timer1"));
    // The tick goes through ConnectServerTick, while the two buttons below are connected directly.
    ConnectServerTick(Timer1, this, &PicCap::Timer1_Timer);
    connect(CapCmd, &QToolButton::clicked, this, &PicCap::CapCmd_Click);
    connect(DispCmd, &QToolButton::clicked, this, &PicCap::DispCmd_Click);
}

void PicCap::Form_Load()
{
    // Every picture is fitted into the box as it is now, so it never drifts.
    const int dpi = ImgZp->logicalDpiX();
    // load_picture shrinks the label to the fitted picture, so reading the box from the label
    // later would give the last picture's size instead of the full frame.
    const QRect box = ImgZp->geometry();
    // At 96 dpi the 320 by 240 pixel label gives a box of 4800 by 3600 twips at 0, 0.
    m_box = {PixelsToTwips(box.left(), dpi), PixelsToTwips(box.top(), dpi), PixelsToTwips(box.width(), dpi),
             PixelsToTwips(box.height(), dpi)};

    if (!m_cam.CamConnect(this, DeviceNumber(ParaTexts().Text(QStringLiteral("CamDev"))), false))
        StatusPanel1->setText(kNoCamera);

    Timer1->setInterval(kTickMs);
    Timer1->start();
    CurrentLogin().SaveLogRec(kLogContent, QString());
}

// Option3 is not asked: manual is what remains when neither automatic mode is ticked.
CaptureMode PicCap::mode() const
{
    if (Option1->isChecked())
        return CaptureMode::Timed;
    if (Option2->isChecked())
        return CaptureMode::Random;
    return CaptureMode::Manual;
}

void PicCap::Timer1_Timer()
{
    // Read once, so the refill after the capture follows the mode that led to it, even if the
    // operator picks another meanwhile.
    const CaptureMode now = mode();
    const CountdownStep step = Countdown(Cnt->text(), now);
    // A step with a new count only updates the field; a step with neither count nor capture
    // changes nothing.
    if (step.count) {
        Cnt->setText(*step.count);
        return;
    }
    if (!step.capture)
        return;
    // The window may be destroyed while the capture runs. The QPointer then turns null, and no
    // member may be touched any more.
    QPointer<PicCap> self(this);
    CapCmd_Click();
    if (!self)
        return;
    // The countdown is refilled after the capture, so the interval runs from its end and a slow
    // upload does not eat into it.
    if (now == CaptureMode::Timed) {
        Cnt->setText(Sec->text());
    } else {
        // A new seed at every draw: the time of day to the millisecond.
        const auto seed = quint32(Clock().now().time().msecsSinceStartOfDay());
        Cnt->setText(RandomCount(Sec->text(), seed));
    }
}

void PicCap::CapCmd_Click()
{
    // A close meanwhile waits for the capture's end (m_busy, WindowBusyFlag).
    if (m_busy)
        return;
    // Set before the camera window is shown, so that a second click or tick arriving during the
    // capture returns at the test above.
    m_busy = true;
    QPointer<PicCap> self(this);
    setCursor(Qt::WaitCursor);
    // The camera captures only while its window is visible.
    const bool camShown = m_cam.isVisible();
    m_cam.show();
    // No tick comes due during the capture, and the start below begins a full interval anew.
    Timer1->stop();
    // The early returns inside capture() all come back here, so cursor, camera window and timer
    // are restored even when no picture was made.
    capture();
    if (!self)
        return;
    unsetCursor();
    m_cam.setVisible(camShown);
    Timer1->start();
    // Cleared last: a close held back until now finds the cursor, the camera window and the timer
    // already restored.
    m_busy = false;
}

void PicCap::capture()
{
    // Folder, file name and status text all come from this one stamp, so they agree even when the
    // hour changes during the capture. Without a stamp nothing is captured.
    const std::optional<ServerStamp> stamp = ReadServerStamp(m_api);
    if (!stamp)
        return;
    const QString folder = SnapshotHourFolder(ParaTexts().Text(QStringLiteral("QtzpLj")), *stamp);
    const QString name = SnapshotFileName(*stamp);
    if (folder.isEmpty() || name.isEmpty())
        return;
    // A file of that name in the work folder is not ours to replace or
    // delete: the capture then takes a fresh name. The file is made by the
    // capture alone, so that nothing left before passes for it.
    const QString local = AppPaths::freshLocalFileFor(name);
    if (local.isEmpty())
        return;
    QFile::remove(local);
    m_cam.CamPic(local);
    const QFileInfo info(local);
    // The file's presence is the test of success here: a camera that wrote nothing ends the
    // capture, with the status panel and the alarm countdown unchanged.
    if (!info.isFile())
        return;
    const bool filtering = ZipCmd->isChecked();
    // The judgement rests on the file's length in bytes, not on its pixels.
    const ChangeFilter::Verdict verdict = m_filter.judge(info.size(), filtering, ZipFact->text());
    if (verdict.store) {
        // Shown before the upload, so the operator sees the new picture even when the server does
        // not take it.
        load_picture(ImgZp, local, m_box);
        // Zero means success. Folder and name are joined as they stand, with no separator added
        // here. After a failure the filter keeps its old length, so the next picture is still
        // compared with the last one that was uploaded.
        if (m_api.UploadFile(local, folder + name) == 0) {
            m_filter.stored(info.size(), filtering);
            StatusPanel1->setText(StoredStatus(stamp->date, stamp->time, name));
        } else {
            StatusPanel1->setText(UploadFailedStatus(stamp->date, stamp->time));
        }
        // Reached after either upload result, so a picture judged worth storing moves the alarm
        // countdown on even if its upload failed.
        if (DogActv->isChecked())
            alarm();
    } else {
        StatusPanel1->setText(StillStatus(stamp->date, stamp->time, verdict.difference));
        // A still picture breaks the run, and the alarm countdown starts over.
        m_alarm = kAlarmRestart;
    }
    QFile::remove(local);
}

// Moves the countdown one step and keeps the result for the next picture. Playing is just writing
// the file name into the player: while the same name still stands there, the text does not change
// and the sound is not started again.
void PicCap::alarm()
{
    const AlarmStep step = NextAlarm(m_alarm);
    m_alarm = step.countdown;
    if (step.play)
        Player().Mfile->setText(ParaTexts().Text(QStringLiteral("DogFile")));
}

// CapCmd_Click reads the visibility chosen here and puts it back after each capture.
void PicCap::DispCmd_Click()
{
    m_cam.setVisible(!m_cam.isVisible());
}

// Runs from the close event and again from the destructor; the flag lets only the first call act,
// so a camera that another caller has connected since is not released.
void PicCap::disconnectCamera()
{
    if (m_disconnected)
        return;
    m_disconnected = true;
    // A camera window hidden by DispCmd would keep its driver, and every
    // later caller would find the camera connected but not ready.
    if (m_cam.Capture1().connectedIndex() >= 0)
        m_cam.show();
    m_cam.CamDisConnect();
}

void PicCap::closeEvent(QCloseEvent* event)
{
    // Stopped before the camera is released, so that no further tick of this timer starts a
    // capture while the closed window waits for its deletion.
    Timer1->stop();
    disconnectCamera();
    QWidget::closeEvent(event);
}

}  // namespace hostra
