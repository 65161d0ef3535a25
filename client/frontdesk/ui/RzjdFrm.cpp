/*
 * Runs the check-in desk: a window with a list of vacant rooms, a list of chosen rooms and the
 * commands that register guests into the chosen ones. The room choice object holds both lists; the
 * grids are redrawn from it after a move, and its change signal prunes rooms given back out of the
 * registration text, which lives in the registration form and not here. Opening settles what an
 * earlier check-in left, then loads the vacant rooms through the status filter. Registration
 * prepares a buffer for the form, and confirming copies that buffer out, commits it and writes the
 * remainder back. A busy flag keeps these steps from overlapping.
 */
#include "client/frontdesk/ui/RzjdFrm.h"

#include "client/common/rules/CategoryRules.h"
#include "client/common/ui/GridFit.h"
#include "client/common/ui/GridSort.h"
#include "client/common/ui/LoadParaList.h"
#include "client/core/LoginState.h"
#include "client/core/ParameterSet.h"
#include "client/core/ProtocolApi.h"
#include "client/devices/ui/ShowStoredPhoto.h"
#include "client/frontdesk/rules/CheckInCommit.h"
#include "client/frontdesk/rules/CheckInKept.h"
#include "client/frontdesk/rules/FolioRegisterApi.h"
#include "client/frontdesk/rules/RoomListLoader.h"
#include "client/frontdesk/rules/RoomRecordService.h"
#include "client/frontdesk/ui/ChargesWindowLauncher.h"
#include "client/frontdesk/ui/Fjxxfrm.h"
#include "client/frontdesk/ui/Ftxxfrm.h"
#include "client/frontdesk/ui/RegistrationSheet.h"
#include "client/frontdesk/ui/RoomGrid.h"
#include "client/frontdesk/ui/RzdjFrm.h"
#include "client/widgets/FlexGrid.h"
#include "client/widgets/ImageButton.h"
#include "shared/text/TaggedText.h"
#include "shared/text/TextUtil.h"
#include "shared/ui/MessageSink.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPointer>
#include <QStyle>
#include <QTimer>
#include <QVBoxLayout>

namespace hostra {

namespace {

constexpr int kCentred = 4;  // centre horizontally and vertically
// The two room counters are rewritten from the room choice at this interval, five times a second,
// so they can trail a move by up to 200 ms.
constexpr int kTimerMs = 200;
// Names the parameter list that fills the status filter, both on load and when a refresh has to
// read it again.
const QString kSellableStatuses = QStringLiteral("可售房态");
// The order is fixed by the code below: the column constants index this list, and ChosenRooms uses
// one of its texts as the tag it looks up in a room record. Moving or renaming a heading therefore
// changes what is read, not just what is displayed.
const QStringList kHeaders = {
    QStringLiteral("房间号"), QStringLiteral("房态"),     QStringLiteral("楼层号"),
    QStringLiteral("客房类型"), QStringLiteral("床位数"), QStringLiteral("住客数"),
    QStringLiteral("房态说明"), QStringLiteral("房价"),   QStringLiteral("照片"),
};
// Index 3 is 客房类型, the fourth heading.
constexpr int kTypeCol = 3;
// Index 8 is 照片, the last of the nine headings; its cell gives the stored photo name that a click
// on the row loads.
constexpr int kPhotoCol = 8;
// In twips, 1440 to the inch: 2880 by 2160 is 2 by 1.5 inches, the same 4:3 shape as the picture
// label's minimum of 160 by 120 pixels.
constexpr int kPhotoWidth = 2880;
constexpr int kPhotoHeight = 2160;

// The index in the rows of the room a grid row shows: a header click may
// have put the grid in another order than the lists'. -1 for none.
int IndexOf(const QList<RoomRow>& rows, const FlexGrid& grid)
{
    const int row = grid.Row();
    // Row 0 is the heading, so data rows run from 1 to Rows() - 1; an empty list has no such row
    // and gives -1.
    if (row < 1 || row >= grid.Rows())
        return -1;
    const QString room = grid.TextMatrix(row, 0);
    for (int i = 0; i < rows.size(); ++i) {
        // The room number ties a grid row to its list entry, so it has to be unique within a list:
        // with duplicates the first entry would be taken.
        if (rows.at(i).room == room)
            return i;
    }
    return -1;
}

// Brings a grid to its empty state: one fixed heading row and no rooms. Rooms are filled in later
// by ShowLists.
void LayOut(FlexGrid& grid)
{
    grid.SetRows(1);
    grid.SetCols(int(kHeaders.size()));
    grid.SetFixedRows(1);
    for (int c = 0; c < kHeaders.size(); ++c)
        grid.SetTextMatrix(0, c, kHeaders.at(c));
    grid.SetColAlignment(0, kCentred);
    grid.SetColAlignment(1, kCentred);
}

// Makes one command button with a standard icon. The parent supplies the style the icon comes
// from, so it must not be null.
ImageButton* Button(QStyle::StandardPixmap icon, const char* name, const QString& tip, QWidget* parent)
{
    auto* button = new ImageButton(parent->style()->standardIcon(icon), tip, parent);
    button->setObjectName(QString::fromLatin1(name));
    return button;
}

}  // namespace

// Binds the desk to the program's shared connection and login; the other constructor takes both
// from its caller.
RzjdFrm::RzjdFrm(QWidget* owner) : RzjdFrm(Protocol(), CurrentLogin(), owner) {}

// The connection and login are passed by reference and used by the later clicks, so they must
// outlive the window. Qt::Window keeps the desk a top-level window even when it has an owner.
RzjdFrm::RzjdFrm(ProtocolApi& api, LoginState& login, QWidget* owner)
    : QWidget(owner, Qt::Window), m_api(api), m_login(login)
{
    setObjectName(QStringLiteral("RzjdFrm"));
    setWindowTitle(kCaption);

    m_kxkfqd = new FlexGrid(this);
    m_kxkfqd->setObjectName(QStringLiteral("Kxkfqd"));
    m_kxkfqd->setToolTip(
        QStringLiteral("根据客房类别约束限制，最后挑选出的可以供客人选择的客房清单．双击直接选择．"));
    m_yxkfqd = new FlexGrid(this);
    m_yxkfqd->setObjectName(QStringLiteral("Yxkfqd"));
    m_yxkfqd->setToolTip(QStringLiteral("根据客人要求，初步选中的客房清单．双击可以退选"));
    m_kxnum = new QLineEdit(QStringLiteral("0"), this);
    m_kxnum->setObjectName(QStringLiteral("Kxnum"));
    m_yxnum = new QLineEdit(QStringLiteral("0"), this);
    m_yxnum->setObjectName(QStringLiteral("Yxnum"));
    m_frame1 = new QGroupBox(QStringLiteral("客房房态约束"), this);
    m_frame1->setObjectName(QStringLiteral("Frame1"));
    m_ftys = new QListWidget(m_frame1);
    m_ftys->setObjectName(QStringLiteral("Ftys"));
    // Several statuses can be ticked at once, and selectAll needs this mode: in single selection
    // it does nothing.
    m_ftys->setSelectionMode(QAbstractItemView::MultiSelection);
    m_ftys->setToolTip(QStringLiteral("可供使用的房间状态清单，根据客户的具体情况，选择某些类别．"));
    auto* frameLayout = new QVBoxLayout(m_frame1);
    frameLayout->addWidget(m_ftys);
    m_imgZp = new QLabel(this);
    m_imgZp->setObjectName(QStringLiteral("ImgZp"));
    // Keeps room for the picture while the label is empty, so the layout does not shift when a
    // photo appears.
    m_imgZp->setMinimumSize(160, 120);
    m_timer1 = new QTimer(this);
    m_timer1->setObjectName(QStringLiteral("Timer1"));

    m_freshCmd = Button(QStyle::SP_BrowserReload, "FreshCmd", QStringLiteral("清除已选房间,刷新可选房间清单."), this);
    m_downCmd = Button(QStyle::SP_ArrowDown, "DownCmd", QStringLiteral("重复选择房间,用于快速连续选择可用房间."), this);
    m_upCmd = Button(QStyle::SP_ArrowUp, "UpCmd", QStringLiteral("重复退选房间,用于快速连续退选预选房间."), this);
    m_djCmd = Button(QStyle::SP_FileDialogDetailedView, "DjCmd", QStringLiteral("客人详细信息登记"), this);
    m_qrCmd = Button(QStyle::SP_DialogApplyButton, "QrCmd", QStringLiteral("确认登记完成"), this);
    m_dyCmd = Button(QStyle::SP_FileIcon, "DyCmd", QStringLiteral("打印住房单"), this);
    m_ftCmd = Button(QStyle::SP_ComputerIcon, "FtCmd", QStringLiteral("察看房态"), this);
    m_jgbCmd = Button(QStyle::SP_FileDialogListView, "JgbCmd", QStringLiteral("当前房价表"), this);

    auto* kxLabel = new QLabel(QStringLiteral("可选房间清单"), this);
    kxLabel->setObjectName(QStringLiteral("Label1"));
    auto* yxLabel = new QLabel(QStringLiteral("已选房间清单"), this);
    yxLabel->setObjectName(QStringLiteral("Label1"));
    auto* kxUnit = new QLabel(QStringLiteral("间"), this);
    kxUnit->setObjectName(QStringLiteral("Label2"));
    auto* yxUnit = new QLabel(QStringLiteral("间"), this);
    yxUnit->setObjectName(QStringLiteral("Label2"));

    auto* layout = new QGridLayout(this);
    auto* kxHead = new QHBoxLayout;
    kxHead->addWidget(kxLabel);
    kxHead->addStretch();
    kxHead->addWidget(m_kxnum);
    kxHead->addWidget(kxUnit);
    auto* yxHead = new QHBoxLayout;
    yxHead->addWidget(yxLabel);
    yxHead->addStretch();
    yxHead->addWidget(m_yxnum);
    yxHead->addWidget(yxUnit);
    auto* moves = new QHBoxLayout;
    for (QWidget* w : {static_cast<QWidget*>(m_freshCmd), static_cast<QWidget*>(m_downCmd),
                       static_cast<QWidget*>(m_upCmd)})
        moves->addWidget(w);
    moves->addStretch();
    auto* commands = new QHBoxLayout;
    for (QWidget* w : {static_cast<QWidget*>(m_djCmd), static_cast<QWidget*>(m_qrCmd),
                       static_cast<QWidget*>(m_dyCmd), static_cast<QWidget*>(m_ftCmd),
                       static_cast<QWidget*>(m_jgbCmd)})
        commands->addWidget(w);
    commands->addStretch();
    layout->addLayout(kxHead, 0, 0);
    layout->addWidget(m_kxkfqd, 1, 0);
    layout->addLayout(moves, 2, 0);
    layout->addLayout(yxHead, 3, 0);
    layout->addWidget(m_yxkfqd, 4, 0);
    layout->addLayout(commands, 5, 0);
    layout->addWidget(m_frame1, 1, 1);
    layout->addWidget(m_imgZp, 4, 1);

    connect(m_freshCmd, &QAbstractButton::clicked, this, &RzjdFrm::FreshCmd_Click);
    connect(m_downCmd, &QAbstractButton::clicked, this, &RzjdFrm::DownCmd_Click);
    connect(m_upCmd, &QAbstractButton::clicked, this, &RzjdFrm::UpCmd_Click);
    connect(m_djCmd, &QAbstractButton::clicked, this, &RzjdFrm::DjCmd_Click);
    connect(m_qrCmd, &QAbstractButton::clicked, this, &RzjdFrm::QrCmd_Click);
    connect(m_dyCmd, &QAbstractButton::clicked, this, &RzjdFrm::DyCmd_Click);
    connect(m_ftCmd, &QAbstractButton::clicked, this, &RzjdFrm::FtCmd_Click);
    connect(m_jgbCmd, &QAbstractButton::clicked, this, &RzjdFrm::JgbCmd_Click);
    connect(m_kxkfqd, &FlexGrid::DblClick, this, [this] {
        // DownCmd_Click moves the grid's current row, not the row under the mouse. Without this
        // test a double click on the heading would move whichever room happened to be current.
        if (m_kxkfqd->MouseRow() > 0)
            DownCmd_Click();
    });
    connect(m_yxkfqd, &FlexGrid::DblClick, this, [this] {
        if (m_yxkfqd->MouseRow() > 0)
            UpCmd_Click();
    });
    connect(m_kxkfqd, &FlexGrid::Click, this, &RzjdFrm::Kxkfqd_Click);
    // Chosen rooms have no photo display: a click here only sorts, and only on the heading.
    connect(m_yxkfqd, &FlexGrid::Click, this, [this] {
        if (m_yxkfqd->MouseRow() == 0)
            SortGridByHeader(*m_yxkfqd);
    });
    connect(m_timer1, &QTimer::timeout, this, &RzjdFrm::Timer1_Timer);
    // Pruning follows every change of the chosen rooms at once, so a room
    // given back is never committed, whatever the counters show.
    connect(&m_choice, &RoomChoice::chosenChanged, this, &RzjdFrm::PruneRegistration);

    resize(820, 600);
    // Comes last because loading already fills the grids, starts the timer and may run a refresh,
    // which need the controls and connections made above.
    Form_Load();
}

// The order matters: the refresh at the end reads the ticked statuses and the room prices, so the
// status list and the price table must exist before it runs.
void RzjdFrm::Form_Load()
{
    LayOut(*m_kxkfqd);
    AutoFitGrid(*m_kxkfqd);
    LayOut(*m_yxkfqd);
    AutoFitGrid(*m_yxkfqd);
    // The outcome is remembered so that the next refresh can read the list again instead of
    // filtering by a list that never arrived.
    m_statusesRead = load_ParaList(m_api, m_ftys, CategoryDatabase(), kSellableStatuses);
    // Starts with every listed status ticked; the clerk narrows the offer by unticking some and
    // refreshing.
    m_ftys->selectAll();
    m_timer1->start(kTimerMs);
    // The price table is built hidden; the refresh reads its grid.
    Fjxxfrm::Instance(&m_api);
    // False means the window was destroyed while the kept rooms were being settled, so no member
    // may be touched after it.
    if (!SettleKept())
        return;
    FreshCmd_Click();
}

// Returns false only when the window is gone; with nothing kept it returns true at once, without
// going busy. Settling and its messages can outlast the window, hence the guarded pointer tested
// after each of them.
bool RzjdFrm::SettleKept()
{
    // What a check-in of this workstation left unfinished is settled and
    // told (in one box) as the desk opens, before the rooms are listed: a
    // room whose guests stand is finished and no longer offered, the rooms
    // still to come of a check-in that stood are checked in, and a guest
    // found checked in asks before he is checked in again anywhere.
    if (KeptCheckInRooms().isEmpty())
        return true;
    SetBusy(true);
    const QPointer<RzjdFrm> self(this);
    // The commit gets a function that turns a stored photo name into a path in the local picture
    // folder, where the registration form keeps the photos it takes.
    CheckInCommit commit(m_api, m_login, FolioRegister(), [](const QString& name) { return LocalPhotoPath(name); });
    const QList<KeptFound> found = commit.SettleKept();
    if (!self)
        return false;
    SetBusy(false);
    TellKeptFound(found, this);
    // Rooms of a check-in that could no longer be finished, named.
    if (self)
        commit.tellNotRegistered(this);
    // Tested again because the last message may also have let the window be closed and destroyed.
    return !self.isNull();
}

// Marks the desk busy and greys the controls that start or change a check-in; the handlers also
// test the flag themselves. The status board and price table buttons stay enabled. A caller that
// ends with a refresh has to clear the flag first, since FreshCmd_Click returns at once while it
// is set.
void RzjdFrm::SetBusy(bool busy)
{
    m_busy = busy;
    // The casts give the list one element type, as buttons and grids are different classes.
    for (QWidget* w : {static_cast<QWidget*>(m_freshCmd), static_cast<QWidget*>(m_downCmd),
                       static_cast<QWidget*>(m_upCmd), static_cast<QWidget*>(m_djCmd),
                       static_cast<QWidget*>(m_qrCmd), static_cast<QWidget*>(m_dyCmd),
                       static_cast<QWidget*>(m_kxkfqd), static_cast<QWidget*>(m_yxkfqd)})
        w->setEnabled(!busy);
    if (busy)
        setCursor(Qt::WaitCursor);
    else
        unsetCursor();
}

// Reloads the vacant rooms for the ticked statuses and redraws both lists. A status list that
// failed to load earlier is read again first, because the filter is built from it.
void RzjdFrm::FreshCmd_Click()
{
    if (m_busy)
        return;
    SetBusy(true);
    const QPointer<RzjdFrm> self(this);
    if (!m_statusesRead) {
        // Read again: the statuses filter what is offered.
        const bool read = load_ParaList(m_api, m_ftys, CategoryDatabase(), kSellableStatuses);
        if (!self)
            return;
        // Written only after the guard: the member no longer exists if the window went away during
        // the read.
        m_statusesRead = read;
        // A freshly read list starts fully ticked, as on opening.
        if (read)
            m_ftys->selectAll();
    }
    // Each ticked status is followed by a comma, the last one too: with A and C ticked out of A, B
    // and C the text is "A,C,". With none ticked it is empty.
    QString statusList;
    for (int i = 0; i < m_ftys->count(); ++i) {
        if (m_ftys->item(i)->isSelected())
            statusList += m_ftys->item(i)->text() + QLatin1Char(',');
    }
    bool roomsRead = false;
    m_choice.reset(LoadKxkfQd(m_api, statusList, RoomListing::FreeBeds, &roomsRead));
    if (!self)
        return;
    ShowLists(-1, -1);
    SetBusy(false);
    // One message covers both reads. If only the statuses failed, the text about them is shown; if
    // the rooms failed, their text is shown, whether or not the statuses failed too.
    if (!m_statusesRead || !roomsRead)
        tavo::ui::Messages().showMessage(roomsRead ? kSellableUnread : kRoomsUnreadRefresh, QStringLiteral("错误"),
                                         tavo::ui::MsgButtons::Ok, tavo::ui::MsgIcon::None, this);
}

// Redraws both grids from the room choice and selects a row in either. The arguments are list
// indexes, and -1 or an index past the end selects nothing.
void RzjdFrm::ShowLists(int vacantRow, int chosenRow)
{
    const QHash<QString, QString> prices = RoomTypePrices();
    FillRoomList(*m_kxkfqd, m_choice.vacant(), prices, false);
    FillRoomList(*m_yxkfqd, m_choice.chosen(), prices, false);
    // The row to take next: selected over all columns.
    if (vacantRow >= 0 && vacantRow < m_choice.vacant().size()) {
        // The heading takes row 0, so list index 0 is grid row 1.
        m_kxkfqd->SetRow(vacantRow + 1);
        m_kxkfqd->SetCol(0);
        m_kxkfqd->SetColSel(m_kxkfqd->Cols() - 1);
    }
    if (chosenRow >= 0 && chosenRow < m_choice.chosen().size()) {
        m_yxkfqd->SetRow(chosenRow + 1);
        m_yxkfqd->SetCol(0);
        m_yxkfqd->SetColSel(m_yxkfqd->Cols() - 1);
    }
}

// Moves the current vacant room to the chosen list. The index returned by the move becomes the
// selected row, so repeated clicks take room after room without selecting again.
void RzjdFrm::DownCmd_Click()
{
    const int index = IndexOf(m_choice.vacant(), *m_kxkfqd);
    if (m_busy || index < 0)
        return;
    const int next = m_choice.choose(index);
    ShowLists(next, -1);
}

// The mirror of DownCmd_Click: gives the current chosen room back and selects the next one to give
// back.
void RzjdFrm::UpCmd_Click()
{
    const int index = IndexOf(m_choice.chosen(), *m_yxkfqd);
    if (m_busy || index < 0)
        return;
    const int next = m_choice.giveBack(index);
    ShowLists(-1, next);
}

// Turns the chosen rows into the form the registration and the commit work with, reading status,
// type and beds out of each row's record rather than the grid, so sorting the grid has no effect
// here.
QList<ChosenRoom> RzjdFrm::ChosenRooms() const
{
    QList<ChosenRoom> rooms;
    for (const RoomRow& row : m_choice.chosen()) {
        ChosenRoom room;
        room.room = row.room;
        room.status = ListedStatus(row.record);
        room.type = tavo::GetTagValue(row.record, kHeaders.at(kTypeCol));
        // toInt gives 0 for a blank or non-numeric cell.
        room.beds = RoomGridCell(QStringLiteral("床位数"), row.record).toInt();
        rooms.append(room);
    }
    return rooms;
}

void RzjdFrm::PruneRegistration()
{
    // The commit prunes by itself; the list it leaves is set afterwards.
    if (m_busy || !RzdjFrm::Loaded())
        return;
    // Reached only when the form is already loaded, so pruning never creates it; that is why no
    // connection is passed.
    RzdjFrm& form = RzdjFrm::Instance();
    const QString buffer = form.Registration(RegistrationOwner::CheckIn);
    // The qualifier is needed: inside the class the plain name means this method, which hides the
    // free function.
    const QString pruned = hostra::PruneRegistration(buffer, m_choice.chosenRooms());
    // An unchanged text is not set again, which spares the form a needless update.
    if (pruned != buffer)
        form.SetRegistration(RegistrationOwner::CheckIn, pruned);
}

// Opens the guest form on the chosen rooms. The registration already held by the form goes into
// the preparation together with the rooms, so guests typed earlier are its starting point.
void RzjdFrm::DjCmd_Click()
{
    if (m_busy)
        return;
    const QList<ChosenRoom> chosen = ChosenRooms();
    if (chosen.isEmpty())
        return;
    SetBusy(true);
    RzdjFrm& form = RzdjFrm::Instance(&m_api);
    const std::optional<QString> prepared =
        PrepareRegistration(m_api, m_login, FolioRegister(), form.Registration(RegistrationOwner::CheckIn), chosen);
    SetBusy(false);
    // No prepared text means the form is not opened, and this method leaves the stored
    // registration as it was.
    if (!prepared)
        return;
    // One chosen room opens the single-room mode; two or more open the mode with room navigation.
    // A refusal needs no handling here, since the form tells the clerk itself when its other
    // driver is using it.
    form.OpenRegistration(RegistrationOwner::CheckIn, *prepared,
                          chosen.size() == 1 ? RegistrationMode::CheckInOneRoom : RegistrationMode::CheckInRooms,
                          this);
}

// Commits the registration: take the guest on screen, run the commit on a copy of the buffer,
// store the remainder and the folio numbers in the form, then bring the lists in line with the
// result.
void RzjdFrm::QrCmd_Click()
{
    // A close meanwhile waits for the save's end (WindowBusy).
    const WindowBusy busy(this);
    if (m_busy)
        return;
    // Not const, because the run works on it and the entries it holds afterwards count as the
    // rooms still to do. An empty choice is not refused here, unlike in DjCmd_Click: the run may
    // still finish rooms left by an earlier check-in.
    QList<ChosenRoom> chosen = ChosenRooms();
    RzdjFrm& form = RzdjFrm::Instance(&m_api);
    SetBusy(true);
    // The guest the open form shows complete is taken first, as moving on to
    // the next guest would take him: the clerk sees him typed. An incomplete
    // one stays on screen and the checks below tell what is missing.
    form.TakeShownGuest(RegistrationOwner::CheckIn, this);
    // A working copy of the form's text, so it must be made after the shown guest has been taken
    // and written back after the run.
    RegistrationBuffer buffer(RegistrationOwner::CheckIn, form.Registration(RegistrationOwner::CheckIn));
    // The numbers the form made are claimed, never taken for another desk's
    // folio; those claimed by earlier clicks are entered as they stand. What
    // a commit left unfinished is kept by the workstation (CheckInKept.h):
    // this click settles it first, whichever desk window left it.
    CheckInFolios folios;
    folios.made = form.MadeFolios(RegistrationOwner::CheckIn);
    folios.claimed = form.ClaimedFolios(RegistrationOwner::CheckIn);
    CheckInCommit commit(
        m_api, m_login, FolioRegister(), [](const QString& name) { return LocalPhotoPath(name); }, nullptr, &folios);
    const CheckInCommit::Result result = commit.run(buffer, chosen);
    // Goes before the folio updates: setting an empty buffer makes the form forget the numbers
    // made for it.
    form.SetRegistration(RegistrationOwner::CheckIn, buffer.text());
    // The form shows the number each new folio got.
    form.FoliosRenumbered(RegistrationOwner::CheckIn, commit.renumbered());
    // Claimed numbers matter only to rooms still waiting in the buffer; with nothing left there is
    // nothing to enter under them.
    if (!buffer.text().isEmpty())
        form.FoliosClaimed(RegistrationOwner::CheckIn, commit.claimedFolios());
    QStringList left;
    for (const ChosenRoom& room : chosen)
        left.append(room.room);
    // Must precede what follows: both the refresh and the pruning set off by a changed choice do
    // nothing while the desk is busy.
    SetBusy(false);
    if (result == CheckInCommit::Result::Done) {
        // With AutoFy set to anything but 0, a finished check-in goes straight to the charges: the
        // choice is emptied, the desk hides and the charges window opens. Otherwise the desk stays
        // and reloads its rooms.
        if (Parameters().option(QStringLiteral("AutoFy")) != 0) {
            m_choice.keepChosen({});
            ShowLists(-1, -1);
            hide();
            // The charges window belongs to the main menu, not to the desk;
            // it opens on a folio this click made or joined (the form may
            // show a guest the clerk left out).
            const QStringList folios = commit.foliosDone();
            const QString shown = tavo::TrimBlanks(form.Jzh->currentText());
            // With folios A and B done, a form showing B opens B, while a form showing C opens A,
            // the first one done.
            if (!folios.isEmpty())
                ChargesLauncher().OpenCharges(folios.contains(shown) ? shown : folios.first(), nullptr);
        } else {
            FreshCmd_Click();
        }
        return;
    }
    // A stopped run keeps the remaining rooms chosen so that the clerk can correct the
    // registration and confirm again. Results not handled here leave both lists as they are.
    if (result == CheckInCommit::Result::Stopped) {
        m_choice.keepChosen(left);
        ShowLists(-1, -1);
    } else if (result == CheckInCommit::Result::NothingChosen && !commit.roomsDone().isEmpty()) {
        // A room an earlier check-in left was finished: the lists show it.
        FreshCmd_Click();
    }
}

// Prints from the registration stored in the form, and does nothing without a chosen room. The
// buffer is a constant copy, so printing changes nothing in the form.
void RzjdFrm::DyCmd_Click()
{
    if (m_busy || ChosenRooms().isEmpty())
        return;
    RzdjFrm& form = RzdjFrm::Instance(&m_api);
    const RegistrationBuffer buffer(RegistrationOwner::CheckIn, form.Registration(RegistrationOwner::CheckIn));
    PrintRegistrationSheet(m_api, m_login, buffer);
}

void RzjdFrm::Kxkfqd_Click()
{
    // A heading click sorts and stops here, so it never loads a photo.
    if (m_kxkfqd->MouseRow() == 0) {
        SortGridByHeader(*m_kxkfqd);
        return;
    }
    const int row = m_kxkfqd->Row();
    if (m_busy || row < 1 || row >= m_kxkfqd->Rows())
        return;
    SetBusy(true);
    // The old picture goes first; otherwise a room without a photo, or one whose photo cannot be
    // read, would appear under the previous room's picture.
    m_imgZp->clear();
    const QString photo = m_kxkfqd->TextMatrix(row, kPhotoCol);
    // Stays None for a room without a photo name, so the failure message is kept for a photo that
    // exists but could not be read.
    StoredPhoto shown = StoredPhoto::None;
    if (!photo.isEmpty())
        shown = ShowStoredPhoto(m_api, m_imgZp, ParaTexts().Text(QStringLiteral("KfZpLj")), photo,
                                TwipsBox{0, 0, kPhotoWidth, kPhotoHeight});
    SetBusy(false);
    if (shown == StoredPhoto::Failed)
        tavo::ui::Messages().showMessage(QStringLiteral("照片文件读取失败，若需要查看，请再次点击本行！"),
                                         QStringLiteral("提示"), tavo::ui::MsgButtons::Ok,
                                         tavo::ui::MsgIcon::Warning, this);
}

void RzjdFrm::FtCmd_Click()
{
    auto* board = new Ftxxfrm(m_api, m_login, this);
    // Each click makes a new board, and closing it deletes it; boards still open are destroyed
    // with the desk, their parent.
    board->setAttribute(Qt::WA_DeleteOnClose);
    board->show();
}

void RzjdFrm::JgbCmd_Click()
{
    // Makes sure the price table is loaded with this connection before it is shown, as ShowFor is
    // given only the window.
    Fjxxfrm::Instance(&m_api);
    Fjxxfrm::ShowFor(this);
}

// Only the two counter boxes are written here; the commands work from the room choice and never
// read these numbers back.
void RzjdFrm::Timer1_Timer()
{
    m_yxnum->setText(RoomCount(m_choice.chosen()));
    m_kxnum->setText(RoomCount(m_choice.vacant()));
}

void RzjdFrm::closeEvent(QCloseEvent* event)
{
    // The desk had the price table built when it opened, so it asks for its unloading when it
    // closes.
    Fjxxfrm::RequestUnload();
    QWidget::closeEvent(event);
}

}  // namespace hostra
