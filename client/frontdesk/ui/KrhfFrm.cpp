/*
 * Moves the guests of one occupied room to another room in steps that share the two room boxes,
 * the reason and the registration form's buffer. Loading fills the status combos first, because
 * their entries decide which rooms are listed. Double clicks choose the rooms, XgCmd_Click
 * prepares and opens the registration, QrCmd_Click commits it with the chosen rooms, and
 * DyCmd_Click prints from it. The buffer holds for one pair of rooms and one reason, so choosing
 * another room or editing the reason discards it. m_busy turns away choices and steps while
 * another one runs.
 */
#include "client/frontdesk/ui/KrhfFrm.h"

#include "client/common/rules/CategoryRules.h"
#include "client/common/ui/GridFit.h"
#include "client/common/ui/GridSort.h"
#include "client/common/ui/LoadParaList.h"
#include "client/core/LoginState.h"
#include "client/core/ProtocolApi.h"
#include "client/frontdesk/rules/FolioRegisterApi.h"
#include "client/frontdesk/rules/RoomChangeCommit.h"
#include "client/frontdesk/rules/RoomChangeKept.h"
#include "client/frontdesk/rules/RoomListLoader.h"
#include "client/frontdesk/rules/RoomStayService.h"
#include "client/frontdesk/ui/Fjxxfrm.h"
#include "client/frontdesk/ui/Ftxxfrm.h"
#include "client/frontdesk/ui/RoomChangeNotice.h"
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
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QSignalBlocker>
#include <QStyle>
#include <QVBoxLayout>

#include <optional>

namespace hostra {

namespace {

constexpr int kCentred = 4;  // centre horizontally and vertically
const QStringList kHeaders = {
    QStringLiteral("房间号"), QStringLiteral("房态"),     QStringLiteral("楼层号"),   QStringLiteral("客房类型"),
    QStringLiteral("床位数"), QStringLiteral("住客数"), QStringLiteral("电话号码"), QStringLiteral("房价"),
};
// Has to match the place of the status in kHeaders, which is the second entry and so index 1.
constexpr int kStatusCol = 1;
// A room box's Tag: the chosen room's row in its list when it was chosen.
// The rooms themselves are found by number, since a header click reorders
// the list.
constexpr const char* kRowTag = "Tag";
const QString kAfterUseCategory = QStringLiteral("使用后房态");
const QString kAfterUseUnread = QStringLiteral("使用后房态读取失败，没有换房，请重试！");

// Gives both room lists the same columns, with one fixed header row and one blank row below it.
// The column count comes from kHeaders, so a header added there widens both grids.
void LayOut(FlexGrid& grid)
{
    grid.SetRows(2);
    grid.SetFixedRows(1);
    grid.SetCols(int(kHeaders.size()));
    for (int c = 0; c < kHeaders.size(); ++c)
        grid.SetTextMatrix(0, c, kHeaders.at(c));
    grid.SetColAlignment(0, kCentred);
    grid.SetColAlignment(1, kCentred);
    AutoFitGrid(grid);
}

// The status list of a combo's entries: each followed by ",".
QString StatusList(const QComboBox& box)
{
    QString list;
    // Takes all entries of the combo and not the selected one: 入住 and 包房 give "入住,包房,", and a
    // combo without entries gives an empty string.
    for (int i = 0; i < box.count(); ++i)
        list += box.itemText(i) + QLatin1Char(',');
    return list;
}

// Looks a room up by its number and returns a copy of the row, which stays valid if the list is
// replaced later. An unlisted or empty number normally gives nullopt, and callers must check for
// it.
std::optional<RoomRow> FindRoom(const QList<RoomRow>& rows, const QString& room)
{
    for (const RoomRow& row : rows) {
        if (row.room == room)
            return row;
    }
    return std::nullopt;
}

ImageButton* Button(QStyle::StandardPixmap icon, const char* name, const QString& tip, QWidget* parent)
{
    auto* button = new ImageButton(parent->style()->standardIcon(icon), tip, parent);
    button->setObjectName(QString::fromLatin1(name));
    return button;
}

QComboBox* List(const char* name, bool editable, QWidget* parent)
{
    auto* box = new QComboBox(parent);
    box->setObjectName(QString::fromLatin1(name));
    box->setEditable(editable);
    // A reason typed by hand counts for this change only; without NoInsert, Enter would add it to
    // the list.
    if (editable)
        box->setInsertPolicy(QComboBox::NoInsert);
    return box;
}

QLabel* Caption(const QString& text, const char* name, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    label->setObjectName(QString::fromLatin1(name));
    return label;
}

}  // namespace

KrhfFrm::KrhfFrm(QWidget* owner) : KrhfFrm(Protocol(), CurrentLogin(), owner) {}

KrhfFrm::KrhfFrm(ProtocolApi& api, LoginState& login, QWidget* owner)
    : QWidget(owner, Qt::Window), m_api(api), m_login(login)
{
    setObjectName(QStringLiteral("KrhfFrm"));
    setWindowTitle(kCaption);

    m_krfjQd = new FlexGrid(this);
    m_krfjQd->setObjectName(QStringLiteral("KrfjQd"));
    m_krfjQd->setToolTip(QStringLiteral("已经住有客人，可以执行换房操作的房间清单"));
    m_kxkfqd = new FlexGrid(this);
    m_kxkfqd->setObjectName(QStringLiteral("Kxkfqd"));
    m_kxkfqd->setToolTip(QStringLiteral("空闲,可以执行换房操作的可供选择的房间清单"));
    m_kxnum = new QLineEdit(QStringLiteral("0"), this);
    m_kxnum->setObjectName(QStringLiteral("Kxnum"));
    m_kxnum->setReadOnly(true);
    m_khft = List("Khft", false, this);
    m_kxft = List("Kxft", false, this);
    m_yfjh = new QLineEdit(this);
    m_yfjh->setObjectName(QStringLiteral("Yfjh"));
    m_yfjh->setReadOnly(true);
    m_xfjh = new QLineEdit(this);
    m_xfjh->setObjectName(QStringLiteral("Xfjh"));
    m_xfjh->setReadOnly(true);
    m_hfyy = List("Hfyy", true, this);
    m_yhft = List("Yhft", false, this);

    m_jgbCmd = Button(QStyle::SP_FileDialogListView, "JgbCmd", QStringLiteral("当前房价表"), this);
    m_ftCmd = Button(QStyle::SP_ComputerIcon, "FtCmd", QStringLiteral("察看房态"), this);
    m_xgCmd = Button(QStyle::SP_FileDialogDetailedView, "XgCmd",
                     QStringLiteral("换房时，可以同时调整某些设定，如房价，请核实客人详细信息"), this);
    m_qrCmd = Button(QStyle::SP_DialogApplyButton, "QrCmd", QStringLiteral("确认换房完成"), this);
    m_dyCmd = Button(QStyle::SP_FileIcon, "DyCmd", QStringLiteral("打印住房单"), this);

    auto* occupiedHead = new QHBoxLayout;
    occupiedHead->addWidget(Caption(QStringLiteral("客人房间清单"), "Label1", this));
    occupiedHead->addStretch();
    occupiedHead->addWidget(m_kxnum);
    occupiedHead->addWidget(Caption(QStringLiteral("间"), "Label2", this));
    occupiedHead->addWidget(m_khft);
    auto* vacantHead = new QHBoxLayout;
    vacantHead->addWidget(Caption(QStringLiteral("可选房间清单"), "Label1", this));
    vacantHead->addStretch();
    vacantHead->addWidget(m_kxft);
    auto* lists = new QVBoxLayout;
    lists->addLayout(occupiedHead);
    lists->addWidget(m_krfjQd);
    lists->addLayout(vacantHead);
    lists->addWidget(m_kxkfqd);

    auto* choice = new QGridLayout;
    choice->addWidget(Caption(QStringLiteral("原房间号"), "Label1", this), 0, 0);
    choice->addWidget(m_yfjh, 0, 1);
    choice->addWidget(Caption(QStringLiteral("新房间号"), "Label1", this), 1, 0);
    choice->addWidget(m_xfjh, 1, 1);
    choice->addWidget(Caption(QStringLiteral("换房原因"), "Label1", this), 2, 0);
    choice->addWidget(m_hfyy, 2, 1);
    choice->addWidget(Caption(QStringLiteral("使用后房态"), "Label1", this), 3, 0);
    choice->addWidget(m_yhft, 3, 1);
    auto* buttons = new QHBoxLayout;
    // The casts give the braced list one element type, without which the loop would not compile.
    for (QWidget* w : {static_cast<QWidget*>(m_jgbCmd), static_cast<QWidget*>(m_ftCmd),
                       static_cast<QWidget*>(m_xgCmd), static_cast<QWidget*>(m_qrCmd),
                       static_cast<QWidget*>(m_dyCmd)})
        buttons->addWidget(w);
    auto* side = new QVBoxLayout;
    side->addLayout(choice);
    side->addLayout(buttons);
    side->addStretch();

    auto* layout = new QHBoxLayout(this);
    layout->addLayout(lists, 1);
    layout->addLayout(side);

    connect(m_krfjQd, &FlexGrid::Click, this, &KrhfFrm::KrfjQd_Click);
    connect(m_kxkfqd, &FlexGrid::Click, this, &KrhfFrm::Kxkfqd_Click);
    // Row() is the current row and need not be the one under the mouse. Without the MouseRow test
    // a double click on the header, which already sorts the list, could also choose whichever room
    // is current.
    connect(m_krfjQd, &FlexGrid::DblClick, this, [this] {
        if (m_krfjQd->MouseRow() > 0)
            KrfjQd_DblClick();
    });
    connect(m_kxkfqd, &FlexGrid::DblClick, this, [this] {
        if (m_kxkfqd->MouseRow() > 0)
            Kxkfqd_DblClick();
    });
    connect(m_xgCmd, &QAbstractButton::clicked, this, &KrhfFrm::XgCmd_Click);
    connect(m_qrCmd, &QAbstractButton::clicked, this, &KrhfFrm::QrCmd_Click);
    connect(m_dyCmd, &QAbstractButton::clicked, this, &KrhfFrm::DyCmd_Click);
    connect(m_ftCmd, &QAbstractButton::clicked, this, &KrhfFrm::FtCmd_Click);
    connect(m_jgbCmd, &QAbstractButton::clicked, this, &KrhfFrm::JgbCmd_Click);

    resize(860, 600);
    // Needs all widgets above to exist, as it lays out the grids and fills the combos.
    Form_Load();
    // Connected after the load, whose fill of the list sets no reason.
    connect(m_hfyy, &QComboBox::editTextChanged, this, &KrhfFrm::Hfyy_Change);
}

void KrhfFrm::Form_Load()
{
    LayOut(*m_krfjQd);
    LayOut(*m_kxkfqd);
    // Busy from here until the rooms are listed, so that no room can be chosen and no step started
    // on half-loaded lists.
    SetBusy(true);
    const QString categories = CategoryDatabase();
    const bool occupiedRead = load_ParaList(m_api, m_khft, categories, QStringLiteral("入住房态"));
    const bool vacantRead = load_ParaList(m_api, m_kxft, categories, QStringLiteral("可售房态"));
    load_ParaList(m_api, m_hfyy, categories, QStringLiteral("换房原因"));
    // The outcome is kept because a failure here is not told at once: QrCmd_Click comes back to it
    // through AfterUseStatusesRead when the status is needed.
    m_afterUseRead = load_ParaList(m_api, m_yhft, categories, kAfterUseCategory);
    // The status boxes show the chosen rooms' statuses, the reason is typed
    // or picked; only the status after use starts with its first entry.
    m_khft->setCurrentIndex(-1);
    m_kxft->setCurrentIndex(-1);
    m_hfyy->setCurrentIndex(-1);
    m_hfyy->setCurrentText(QString());
    m_yhft->setCurrentIndex(m_yhft->count() > 0 ? 0 : -1);
    // The price table and the registration form wait hidden.
    Fjxxfrm::Instance(&m_api);
    RzdjFrm::Instance(&m_api);
    // A change this workstation left unfinished is finished (or told) before
    // the rooms are listed, so that the lists show the rooms as they stand.
    if (!KeptRoomChanges().isEmpty())
        RoomChangeCommit(m_api, m_login, FolioRegister()).SettleKept();
    const bool roomsRead = LoadRoomLists();
    // Ends before the messages, so the window is usable again once they are closed. At most one is
    // shown, and unread rooms take precedence over unread status lists.
    SetBusy(false);
    if (!roomsRead)
        tavo::ui::Messages().showMessage(kRoomsUnreadReopen, QStringLiteral("错误"), tavo::ui::MsgButtons::Ok,
                                         tavo::ui::MsgIcon::None, this);
    else if (!occupiedRead || !vacantRead)
        tavo::ui::Messages().showMessage(kRoomListsUnread, QStringLiteral("错误"), tavo::ui::MsgButtons::Ok,
                                         tavo::ui::MsgIcon::None, this);
}

// Hands the outcome of the first loading to the shared helper, together with the message for a
// repeated failure and a callback that keeps the window busy during the reading. The caller has to
// stop on false, since the combo cannot then be relied on for the old room's status.
bool KrhfFrm::AfterUseStatusesRead()
{
    return ReadParaListAgain(m_api, m_yhft, CategoryDatabase(), kAfterUseCategory, m_afterUseRead, kAfterUseUnread,
                             this, [this](bool on) { SetBusy(on); });
}

// Sets the flag, the controls and the cursor together. The calls do not nest: an inner
// SetBusy(false) enables the controls although an outer step still runs. The room status and price
// table buttons are not in the list and stay enabled.
void KrhfFrm::SetBusy(bool busy)
{
    m_busy = busy;
    for (QWidget* w : {static_cast<QWidget*>(m_xgCmd), static_cast<QWidget*>(m_qrCmd),
                       static_cast<QWidget*>(m_dyCmd), static_cast<QWidget*>(m_krfjQd),
                       static_cast<QWidget*>(m_kxkfqd)})
        w->setEnabled(!busy);
    if (busy)
        setCursor(Qt::WaitCursor);
    else
        unsetCursor();
}

QList<RoomRow> KrhfFrm::LoadKxkfQd(FlexGrid& grid, const QString& statusList, bool* answered)
{
    // The qualification is needed: inside the class the plain name finds this member, which hides
    // the free function of the same name.
    QList<RoomRow> rows = hostra::LoadKxkfQd(m_api, statusList, RoomListing::Occupied, answered);
    ShowList(grid, rows);
    return rows;
}

void KrhfFrm::ShowList(FlexGrid& grid, const QList<RoomRow>& rows) const
{
    FillRoomList(grid, rows, RoomTypePrices(), true);
}

// Reads both lists by the entries of the status combos, so load_ParaList must have filled those
// first. The rows are kept in m_occupied and m_vacant as well as shown, because later steps need
// the whole record and not only the grid's texts. Both reads are made even if the first one fails,
// and the result is true only if both were answered.
bool KrhfFrm::LoadRoomLists()
{
    bool occupiedRead = false;
    bool vacantRead = false;
    m_occupied = LoadKxkfQd(*m_krfjQd, StatusList(*m_khft), &occupiedRead);
    m_vacant = hostra::LoadKxkfQd(m_api, StatusList(*m_kxft), RoomListing::FreeBeds, &vacantRead);
    ShowList(*m_kxkfqd, m_vacant);
    m_kxnum->setText(QString::number(m_occupied.size()));
    return occupiedRead && vacantRead;
}

// Drops the prepared registration once its rooms or reason no longer apply. The Loaded test keeps
// this from creating the form just to clear it, and the owner passed along limits the call to the
// room change's registration.
void KrhfFrm::ForgetRegistration()
{
    if (RzdjFrm::Loaded())
        RzdjFrm::Instance().ClearRegistration(RegistrationOwner::RoomChange);
}

// Acts on the header row only; a press on a room does nothing until it becomes a double click. The
// registration is not dropped here, but the next room chosen differs from the emptied box and so
// drops it.
void KrhfFrm::KrfjQd_Click()
{
    if (m_krfjQd->MouseRow() != 0)
        return;
    m_yfjh->clear();
    SortGridByHeader(*m_krfjQd);
}

// The same for the rooms on offer, with the new room's box.
void KrhfFrm::Kxkfqd_Click()
{
    if (m_kxkfqd->MouseRow() != 0)
        return;
    m_xfjh->clear();
    SortGridByHeader(*m_kxkfqd);
}

void KrhfFrm::KrfjQd_DblClick()
{
    const int row = m_krfjQd->Row();
    // The row is checked as well as m_busy, because the slot is public and can be called without
    // the mouse test made at its connection.
    if (m_busy || row < 1 || row >= m_krfjQd->Rows())
        return;
    const QString room = m_krfjQd->TextMatrix(row, 0);
    // Choosing the same room again changes nothing, so a registration already confirmed for it is
    // kept.
    if (room.isEmpty() || room == m_yfjh->text())
        return;
    ForgetRegistration();
    m_yfjh->setText(room);
    m_yfjh->setProperty(kRowTag, QString::number(row));
    // Khft is not editable, so Qt selects the entry with this text and adds none.
    m_khft->setCurrentText(m_krfjQd->TextMatrix(row, kStatusCol));
}

void KrhfFrm::Kxkfqd_DblClick()
{
    const int row = m_kxkfqd->Row();
    if (m_busy || row < 1 || row >= m_kxkfqd->Rows())
        return;
    const QString room = m_kxkfqd->TextMatrix(row, 0);
    // As with the old room, a repeated choice keeps the registration.
    if (room.isEmpty() || room == m_xfjh->text())
        return;
    ForgetRegistration();
    m_xfjh->setText(room);
    m_xfjh->setProperty(kRowTag, QString::number(row));
    m_kxft->setCurrentText(m_kxkfqd->TextMatrix(row, kStatusCol));
}

// The reason is written into the registration by PrepareRoomChange, so each edit of it makes a
// prepared one out of date. Clearing the box in code would count as an edit too, which is why
// QrCmd_Click blocks the signal.
void KrhfFrm::Hfyy_Change() { ForgetRegistration(); }

// Opens the registration form for the chosen move. A registration already in progress is opened
// again as it stands, with what the operator entered; only when there is none is a new one built
// from the old room's stay, both listed rows and the reason. Nothing happens while busy, without
// both rooms, or with a reason of blanks only.
void KrhfFrm::XgCmd_Click()
{
    // A close meanwhile waits for the save's end (WindowBusy).
    const WindowBusy busy(this);
    const QString oldRoom = m_yfjh->text();
    const QString newRoom = m_xfjh->text();
    const QString reason = m_hfyy->currentText();
    if (m_busy || oldRoom.isEmpty() || newRoom.isEmpty() || tavo::TrimBlanks(reason).isEmpty())
        return;
    if (oldRoom == newRoom) {
        tavo::ui::Messages().showMessage(QStringLiteral("原房间和新房间不能相同！"), QStringLiteral("必要参数不全"));
        return;
    }
    RzdjFrm& form = RzdjFrm::Instance(&m_api);
    QString buffer = form.Registration(RegistrationOwner::RoomChange);
    if (buffer.isEmpty()) {
        // Both rows come from the lists as they were loaded, whereas the stay is read from the
        // server just below. If either room is no longer listed there is nothing to build from,
        // and the step ends.
        const std::optional<RoomRow> oldRow = FindRoom(m_occupied, oldRoom);
        const std::optional<RoomRow> newRow = FindRoom(m_vacant, newRoom);
        if (!oldRow || !newRow)
            return;
        SetBusy(true);
        const CheckedRead stay = RoomStayService(m_api, m_login).ReadStay(oldRoom);
        SetBusy(false);
        // A stay that cannot be read must not pass for an empty room.
        if (stay.outcome == ReadOutcome::Failed) {
            ShowRoomReadFailed(oldRoom);
            return;
        }
        // Only a stay that was found passes its text on; the remaining outcome, a room without a
        // stay, passes an empty string.
        buffer = PrepareRoomChange(stay.outcome == ReadOutcome::Found ? stay.value : QString(), *oldRow, *newRow,
                                   reason);
    }
    form.OpenRegistration(RegistrationOwner::RoomChange, buffer, RegistrationMode::RoomChange, this);
}

// Collects the boxes, the status after use, the status the new room was listed with and the
// registration into one request, and leaves the checking and saving to RoomChangeCommit. Missing
// rooms are not refused here: they only skip the status check, and the request goes to run() as it
// is.
void KrhfFrm::QrCmd_Click()
{
    // A close meanwhile waits for the save's end (WindowBusy).
    const WindowBusy busy(this);
    if (m_busy)
        return;
    RoomChangeRequest request;
    request.oldRoom = m_yfjh->text();
    request.newRoom = m_xfjh->text();
    request.reason = m_hfyy->currentText();
    // The status the old room takes is never guessed from a list that could
    // not be read.
    if (!request.oldRoom.isEmpty() && !request.newRoom.isEmpty()) {
        // The repeated reading may show a message, during which the window can go away, so self is
        // tested before any member is used again.
        const QPointer<KrhfFrm> self(this);
        if (!AfterUseStatusesRead() || !self)
            return;
    }
    // Taken only after AfterUseStatusesRead, which may have filled the list anew.
    request.statusAfter = m_yhft->currentText();
    // The status the new room was offered with: a status set since is decided on again.
    if (const std::optional<RoomRow> listed = FindRoom(m_vacant, request.newRoom))
        request.newListed = ListedStatus(listed->record);
    // An empty text stands for a form that was never created, so committing does not create one.
    const RegistrationBuffer buffer(RegistrationOwner::RoomChange,
                                    RzdjFrm::Loaded() ? RzdjFrm::Instance().Registration(RegistrationOwner::RoomChange)
                                                      : QString());
    SetBusy(true);
    const RoomChangeCommit::Result result = RoomChangeCommit(m_api, m_login, FolioRegister()).run(request, buffer);
    SetBusy(false);
    // Any other result leaves the rooms, the reason and the registration in place, so the operator
    // can try again without entering them anew.
    if (result != RoomChangeCommit::Result::Done)
        return;
    // The buffer stays for the notice's data; only the boxes are emptied.
    m_yfjh->clear();
    m_xfjh->clear();
    // Without the blocker, emptying the reason would run Hfyy_Change and drop the very buffer that
    // is to stay.
    const QSignalBlocker keepBuffer(m_hfyy);
    m_hfyy->setCurrentIndex(-1);
    m_hfyy->setCurrentText(QString());
}

void KrhfFrm::DyCmd_Click()
{
    if (m_busy || m_yfjh->text().isEmpty() || m_xfjh->text().isEmpty())
        return;
    const RegistrationBuffer buffer(RegistrationOwner::RoomChange,
                                    RzdjFrm::Loaded() ? RzdjFrm::Instance().Registration(RegistrationOwner::RoomChange)
                                                      : QString());
    SetBusy(true);
    // An empty buffer needs no test here, as Print tells the operator and prints nothing.
    RoomChangeNotice::Print(m_api, buffer, m_xfjh->text());
    SetBusy(false);
}

void KrhfFrm::FtCmd_Click()
{
    auto* board = new Ftxxfrm(m_api, m_login, this);
    // Each press opens a new board. Being a child of this window, a closed one would otherwise
    // stay in memory until the window itself is destroyed.
    board->setAttribute(Qt::WA_DeleteOnClose);
    board->show();
}

void KrhfFrm::JgbCmd_Click()
{
    // Comes before ShowFor so that the price table exists and works through this window's
    // procedures.
    Fjxxfrm::Instance(&m_api);
    Fjxxfrm::ShowFor(this);
}

void KrhfFrm::closeEvent(QCloseEvent* event)
{
    // The price table was created by this window's loading, so its unloading is requested along
    // with the close.
    Fjxxfrm::RequestUnload();
    QWidget::closeEvent(event);
}

}  // namespace hostra
