/*
 * Builds the snapshot window in code and drives it from the date and hour fields, the picture list
 * and a repeating timer. A date or hour change refills the list from one server folder; selecting
 * a row fetches that file, draws it and deletes the copy. With the box ticked, a tick lists the
 * server's current minute and selects the newest name, so it ends in the same path as a click.
 * Those paths run between begin() and end(), whose nesting count holds the timer still and the
 * window open. The window may be destroyed while the server is awaited, so a QPointer decides
 * whether end() still runs.
 */
#include "client/devices/ui/PicView.h"

#include "client/core/ClockService.h"
#include "client/core/ParameterSet.h"
#include "client/core/ProtocolApi.h"
#include "client/core/ServerClock.h"
#include "client/core/ServerTicks.h"
#include "client/devices/rules/SnapshotStore.h"
#include "client/devices/ui/LoadPicture.h"
#include "client/devices/ui/ShowStoredPhoto.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QDateEdit>
#include <QFile>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QListWidget>
#include <QPointer>
#include <QStatusBar>
#include <QTimer>
#include <QVBoxLayout>

#include <cmath>

namespace hostra {

namespace {

// The picture box's size in pixels.
constexpr int kBoxWidth = 400;
constexpr int kBoxHeight = 300;
constexpr int kHours = 24;

const QString kDateFormat = QStringLiteral("yyyy-MM-dd");

// A twip is 1/1440 inch: 400 pixels at 96 dpi give 6000, at 120 dpi 4800. Without a usable dpi the
// factor is 15, the value for 96 dpi.
int PixelsToTwips(int pixels, int dpi)
{
    return dpi > 0 ? int(std::lround(pixels * 1440.0 / dpi)) : pixels * 15;
}

QString Root()
{
    return ParaTexts().Text(QStringLiteral("QtzpLj"));
}

}  // namespace

PicView::PicView(QWidget* owner) : PicView(Protocol(), owner) {}

PicView::PicView(ProtocolApi& api, QWidget* owner) : QWidget(owner, Qt::Window), m_api(api)
{
    setObjectName(QStringLiteral("PicView"));
    setWindowTitle(kCaption);
    // Closing destroys the window, so it has to be created with new.
    setAttribute(Qt::WA_DeleteOnClose);
    buildWindow();
    // Needs the finished widgets, and already asks the server for the first list.
    Form_Load();
}

void PicView::buildWindow()
{
    Label4 = new QLabel(QStringLiteral("日期选择"), this);
    PicPath = new QDateEdit(this);
    PicPath->setObjectName(QStringLiteral("PicPath"));
    PicPath->setDisplayFormat(kDateFormat);
    PicPath->setCalendarPopup(true);
    PicPath->setToolTip(QStringLiteral("输入想要察看照片的日期"));
    Label1 = new QLabel(QStringLiteral("小时："), this);
    Hr = new QComboBox(this);
    Hr->setObjectName(QStringLiteral("Hr"));
    Hr->setToolTip(QStringLiteral("输入选择照片的拍摄时间（小时）"));
    Label3 = new QLabel(QStringLiteral("图片清单"), this);
    PicList = new QListWidget(this);
    PicList->setObjectName(QStringLiteral("PicList"));
    PicList->setToolTip(QStringLiteral("选择的时段中可看照片清单"));
    RealView = new QCheckBox(QStringLiteral("实时图片"), this);
    RealView->setObjectName(QStringLiteral("RealView"));
    RealView->setToolTip(QStringLiteral("开始实时观察门卫拍摄的实时图片。当然门卫的本软件必须处于拍摄状态。"));
    Frame2 = new QGroupBox(this);
    Frame2->setObjectName(QStringLiteral("Frame2"));
    auto* picture = new QWidget(Frame2);
    picture->setFixedSize(kBoxWidth, kBoxHeight);
    // The label sits in a fixed-size holder, outside the layout, so its geometry stays at 0, 0,
    // 400 × 300 for Form_Load to measure.
    ImgZp = new QLabel(picture);
    ImgZp->setObjectName(QStringLiteral("ImgZp"));
    ImgZp->setGeometry(0, 0, kBoxWidth, kBoxHeight);
    auto* pictureLayout = new QVBoxLayout(Frame2);
    pictureLayout->addWidget(picture);

    StatusBar = new QStatusBar(this);
    StatusBar->setObjectName(QStringLiteral("StatusBar"));
    StatusBar->setSizeGripEnabled(false);
    StatusPanel1 = new QLabel(StatusBar);
    StatusPanel1->setObjectName(QStringLiteral("Panel1"));
    StatusPanel1->setTextFormat(Qt::PlainText);  // shows names the server listed
    StatusBar->addWidget(StatusPanel1, 1);

    auto* grid = new QGridLayout(this);
    grid->addWidget(Label4, 0, 0);
    grid->addWidget(PicPath, 0, 1);
    grid->addWidget(Label1, 1, 0);
    grid->addWidget(Hr, 1, 1);
    grid->addWidget(Label3, 2, 0, 1, 2);
    grid->addWidget(PicList, 3, 0, 1, 2);
    grid->addWidget(RealView, 4, 0, 1, 2);
    grid->addWidget(Frame2, 0, 2, 5, 1);
    grid->addWidget(StatusBar, 5, 0, 1, 3);

    Timer1 = new QTimer(this);
    Timer1->setObjectName(QStringLiteral("Timer1"));
    ConnectServerTick(Timer1, this, &PicView::Timer1_Timer);
    connect(PicPath, &QDateEdit::dateChanged, this, &PicView::PicPath_Change);
    // activated comes only from the user's choice, so setCurrentIndex lists nothing by itself;
    // dateChanged also follows a setDate from code, which realTimeStep relies on.
    connect(Hr, &QComboBox::activated, this, &PicView::Hr_Click);
    // Emptying the list reports row -1, and refilling may move the current row; neither may start
    // a fetch.
    connect(PicList, &QListWidget::currentRowChanged, this, [this](int row) {
        if (!m_filling && row >= 0)
            PicList_Click();
    });
}

void PicView::Form_Load()
{
    const QDateTime now = Clock().now();
    {
        // Unblocked, the new date would list a folder while Hr has no entries yet.
        const QSignalBlocker quiet(PicPath);
        PicPath->setDate(now.date());
    }
    // Entries run from "00" to "23", so the index is the hour itself: 7 selects "07".
    for (int hour = 0; hour < kHours; ++hour)
        Hr->addItem(QStringLiteral("%1").arg(hour, 2, 10, QLatin1Char('0')));
    Hr->setCurrentIndex(now.time().hour());
    Hr_Click();

    const int dpi = ImgZp->logicalDpiX();
    const QRect box = ImgZp->geometry();
    m_box = {PixelsToTwips(box.left(), dpi), PixelsToTwips(box.top(), dpi), PixelsToTwips(box.width(), dpi),
             PixelsToTwips(box.height(), dpi)};

    // The end() inside Hr_Click has already started the timer at its default interval of 0; the
    // real period is set before the event loop can deliver a tick.
    Timer1->setInterval(kTickMs);
    Timer1->start();
}

// Calls nest: a tick that shows a picture counts to 2, and the inner end() only goes back to 1, so
// the timer and the cursor wait for the outer one.
void PicView::begin()
{
    ++m_busy;
    setCursor(Qt::WaitCursor);
    Timer1->stop();
}

void PicView::end()
{
    if (--m_busy > 0)
        return;
    // Starting again gives a full interval after the work is done, so slow server calls don't pile
    // up ticks.
    Timer1->start();
    unsetCursor();
}

void PicView::fillList(const QString& folder, const QString& pattern)
{
    // Has to match the names in the list, as PicList_Click joins the two without a separator; the
    // folder text must end in its own.
    m_folder = folder;
    const QStringList names = ListSnapshots(m_api, folder, pattern);
    m_filling = true;
    PicList->clear();
    PicList->addItems(names);
    m_filling = false;
}

void PicView::loadList()
{
    QPointer<PicView> self(this);
    begin();
    // The bare pattern lists the whole hour, where realTimeStep narrows it to a minute.
    fillList(SnapshotHourFolder(Root(), PicPath->date(), Hr->currentText()), kSnapshotPattern);
    if (self)
        end();
}

void PicView::PicPath_Change()
{
    loadList();
}

void PicView::Hr_Click()
{
    loadList();
}

void PicView::PicList_Click()
{
    QPointer<PicView> self(this);
    begin();
    // Cleared first, so a failed fetch leaves an empty box and not the previous picture.
    ImgZp->clear();
    const QListWidgetItem* item = PicList->currentItem();
    const QString name = item ? item->text() : QString();
    // A name from the server's listing is fetched only as a file of the
    // listed folder.
    if (IsBarePhotoName(name)) {
        // A temp.pic the program did not make here is left alone.
        const QString serverName = m_folder + name;
        QString local = FetchToWorkFolder(m_api, serverName, kTempPicture);
        // One second attempt; self is tested first because m_api is a member of a window that may
        // be gone.
        if (self && local.isEmpty())
            local = FetchToWorkFolder(m_api, serverName, kTempPicture);
        // The copy is still deleted here, as nobody else knows of it; end() would touch a
        // destroyed window.
        if (!self) {
            if (!local.isEmpty())
                QFile::remove(local);
            return;
        }
        if (!local.isEmpty()) {
            load_picture(ImgZp, local, m_box);
            StatusPanel1->setText(PicPath->date().toString(kDateFormat) + QLatin1Char(' ') + name);
            QFile::remove(local);
        }
    }
    end();
}

void PicView::Timer1_Timer()
{
    QPointer<PicView> self(this);
    // Runs with the box unticked too; the tick then only restarts the timer.
    begin();
    if (RealView->isChecked())
        realTimeStep();
    if (self)
        end();
}

void PicView::realTimeStep()
{
    QPointer<PicView> self(this);
    // Time and date of one moment: a time read after the server's midnight
    // never lists the hour folder of the day before.
    const ServerMoment moment = ReadServerMoment(m_api, [&self] { return !self.isNull(); });
    if (!self || !moment.time.isValid() || !moment.date.isValid())
        return;
    const QDate date = moment.date;
    // An older day picked by the user also differs, so following the post moves the window back to
    // the server's date. setDate lists through PicPath_Change.
    if (date != PicPath->date()) {
        // The server's midnight: the new day's list of the chosen hour; the
        // minute listing resumes with the next tick.
        PicPath->setDate(date);
        return;
    }
    const QTime time = moment.time;
    const QString hour = time.toString(QStringLiteral("HH"));
    const QString minute = time.toString(QStringLiteral("mm"));
    // At 14:07 this lists hour folder 14 with "1407" put before the pattern. Hr keeps the user's
    // choice.
    fillList(SnapshotHourFolder(Root(), PicPath->date(), hour), hour + minute + kSnapshotPattern);
    if (!self)
        return;
    const QString latest = LatestSnapshot([this] {
        QStringList names;
        for (int i = 0; i < PicList->count(); ++i)
            names.append(PicList->item(i)->text());
        return names;
    }());
    if (latest.isEmpty() || latest == m_lastRealTime)
        return;
    // Noted before the fetch, so later ticks in the same minute don't load the same picture again.
    m_lastRealTime = latest;
    const QList<QListWidgetItem*> found = PicList->findItems(latest, Qt::MatchExactly);
    if (found.isEmpty())
        return;
    const int row = PicList->row(found.first());
    // setCurrentRow emits nothing for a row that is already current, so the picture is loaded
    // directly.
    if (PicList->currentRow() == row)
        PicList_Click();
    else
        PicList->setCurrentRow(row);  // shows it, as a click does
}

void PicView::closeEvent(QCloseEvent* event)
{
    // A load or fetch waits on the server: the window stays until it is done.
    if (m_busy > 0) {
        event->ignore();
        return;
    }
    // Deletion on close is deferred; no tick may start server work before it.
    Timer1->stop();
    QWidget::closeEvent(event);
}

}  // namespace hostra
