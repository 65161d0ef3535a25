/*
 * Runs the window in which a clerk lists, adds, changes and deletes the hotel's rooms. A grid row
 * is copied into the fields by LoadRow, the fields become a tagged record in the add and change
 * handlers, WriteRoom stores it under a guard, and the stored result goes back into the grid row.
 * An add or deletion whose answer was lost is kept in m_unconfirmed, and SettleEarlierWrites has
 * to run before the next add, change or deletion. The captions below the buttons reach the same
 * handlers through the event filter.
 */
#include "client/frontdesk/ui/RoomSet.h"

#include "client/common/rules/CategoryRules.h"
#include "client/common/rules/CmnGrdRules.h"
#include "client/common/rules/KeptRetry.h"
#include "client/common/rules/ReadChecked.h"
#include "client/common/rules/SafeFileName.h"
#include "client/common/rules/SettledUpload.h"
#include "client/common/ui/CmnGrd.h"
#include "client/common/ui/GridFit.h"
#include "client/common/ui/GridRows.h"
#include "client/common/ui/GridSort.h"
#include "client/common/ui/GridTextIo.h"
#include "client/common/ui/LoadParaList.h"
#include "client/common/ui/SaveUnconfirmed.h"
#include "client/core/LoginState.h"
#include "client/core/ProtocolApi.h"
#include "client/devices/ui/LoadPicture.h"
#include "client/devices/ui/ShowStoredPhoto.h"
#include "client/frontdesk/rules/PriceTable.h"
#include "client/frontdesk/rules/RoomListLoader.h"
#include "client/frontdesk/rules/RoomRecordService.h"
#include "client/frontdesk/ui/RoomGrid.h"
#include "client/widgets/FlexGrid.h"
#include "client/widgets/PictureButtonRow.h"
#include "shared/text/TaggedText.h"
#include "shared/text/TextUtil.h"
#include "shared/ui/MessageSink.h"

#include <QComboBox>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QTimer>
#include <QVBoxLayout>

namespace hostra {

namespace {

using tavo::ClientTag::SetTagValue;
using tavo::ui::Messages;
using tavo::ui::MsgAnswer;
using tavo::ui::MsgButtons;
using tavo::ui::MsgIcon;

constexpr int kCentred = 4;  // centre horizontally and vertically
constexpr int kTimerMs = 500;
// The photo frame, in twips.
constexpr int kPhotoWidth = 2880;
// A twip is 1/1440 inch, so the frame measures 2 by 1.5 inches, which is 192 by 144 pixels at 96
// dpi.
constexpr int kPhotoHeight = 2160;
// The grid's fixed columns: the serial number, the room and its photo name.
constexpr int kRoomCol = 1;
// This is the index of 照片 in kHeaders, as kRoomCol is that of 房间号. The boxes array in LoadRow
// follows the same order, so a column moved or inserted has to be changed in all of these places.
constexpr int kPhotoCol = 8;

const QString kPhotoTag = QStringLiteral("照片");
const QString kErrorTitle = QStringLiteral("错误");
const QString kNoticeTitle = QStringLiteral("提示");
const QString kStayUnreadNoDelete = QStringLiteral("客房入住信息读取失败，房间没有删除，请重试！");

// These texts are both the captions and the tag names by which LoadkfQd and UpdateKfGrid look up
// the record. A header reworded here no longer matches the tag that the add and change handlers
// write.
const QStringList kHeaders = {QStringLiteral("序号"),     QStringLiteral("房间号"),   QStringLiteral("楼层号"),
                              QStringLiteral("客房类型"), QStringLiteral("床位数"),   QStringLiteral("电话号码"),
                              QStringLiteral("网络端口"), QStringLiteral("说明"),     QStringLiteral("照片")};

// The clerk's text passes through here before it becomes a tag's value. The room number does not:
// CheckRoomNumber refuses a bad one instead of altering it, because it is also the record's key.
QString Typed(const QString& text)
{
    return tavo::SanitizeFieldText(text);
}

QLabel* FieldLabel(const QString& text, const char* name, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    label->setObjectName(QString::fromLatin1(name));
    return label;
}

QLineEdit* Field(const char* name, QWidget* parent)
{
    auto* box = new QLineEdit(parent);
    box->setObjectName(QString::fromLatin1(name));
    return box;
}

}  // namespace

RoomSet::RoomSet(QWidget* owner) : RoomSet(Protocol(), CurrentLogin(), owner) {}

// Form_Load comes last because it uses the grid, the type box and the timer built here, and it may
// already show a message box while the window is still being constructed.
RoomSet::RoomSet(ProtocolApi& api, LoginState& login, QWidget* owner)
    : QWidget(owner, Qt::Window), m_api(api), m_login(login)
{
    setObjectName(QStringLiteral("RoomSet"));
    setWindowTitle(QStringLiteral("客房基本信息管理"));

    m_frame1 = new QGroupBox(QStringLiteral("房间基本情况"), this);
    m_frame1->setObjectName(QStringLiteral("Frame1"));
    m_fjh = Field("Fjh", m_frame1);
    m_lch = Field("Lch", m_frame1);
    m_fjlx = new QComboBox(m_frame1);
    m_fjlx->setObjectName(QStringLiteral("Fjlx"));
    m_fjlx->setEditable(true);
    m_cws = Field("Cws", m_frame1);
    m_dhhm = Field("Dhhm", m_frame1);
    m_wldk = Field("Wldk", m_frame1);
    m_sm = Field("Sm", m_frame1);
    m_zp = Field("Zp", m_frame1);

    m_findPic = new ImageButton(style()->standardIcon(QStyle::SP_DirOpenIcon), QString(), m_frame1);
    m_findPic->setObjectName(QStringLiteral("FindPic"));
    m_findPic->setToolTip(QStringLiteral("选择照片文件"));
    m_photoFrame = new QWidget(m_frame1);
    m_photoFrame->setObjectName(QStringLiteral("PhotoFrame"));
    const int dpi = logicalDpiX();
    m_photoFrame->setFixedSize(FlexGrid::TwipsToPixels(kPhotoWidth, dpi), FlexGrid::TwipsToPixels(kPhotoHeight, dpi));
    m_imgZp = new QLabel(m_photoFrame);
    m_imgZp->setObjectName(QStringLiteral("ImgZp"));
    m_imgZp->setToolTip(QStringLiteral("如果要用现成图片，请单击本图片框添加现有图片！"));
    m_imgZp->setGeometry(m_photoFrame->rect());

    auto* fields = new QGridLayout(m_frame1);
    // A field takes two layout columns, the label at c * 2 and its box right after it: row(2, 1,
    // ...) fills columns 2 and 3. That leaves column 4 for the photo frame, which spans all five
    // rows.
    const auto row = [fields](int r, int c, QLabel* label, QWidget* box) {
        fields->addWidget(label, r, c * 2);
        fields->addWidget(box, r, c * 2 + 1);
    };
    row(0, 0, FieldLabel(QStringLiteral("房间号"), "Label1", m_frame1), m_fjh);
    row(0, 1, FieldLabel(QStringLiteral("楼层号"), "Label2", m_frame1), m_lch);
    row(1, 0, FieldLabel(QStringLiteral("客房类型"), "Label3", m_frame1), m_fjlx);
    row(1, 1, FieldLabel(QStringLiteral("床位数"), "Label4", m_frame1), m_cws);
    row(2, 0, FieldLabel(QStringLiteral("电话号码"), "Label5", m_frame1), m_dhhm);
    row(2, 1, FieldLabel(QStringLiteral("网络端口"), "Label1", m_frame1), m_wldk);
    row(3, 0, FieldLabel(QStringLiteral("说明"), "Label7", m_frame1), m_sm);
    auto* photoLine = new QHBoxLayout;
    photoLine->addWidget(m_zp, 1);
    photoLine->addWidget(m_findPic);
    fields->addWidget(FieldLabel(QStringLiteral("照片"), "Label6", m_frame1), 4, 0);
    fields->addLayout(photoLine, 4, 1, 1, 3);
    fields->addWidget(m_photoFrame, 0, 4, 5, 1);

    m_frame2 = new QGroupBox(this);
    m_frame2->setObjectName(QStringLiteral("Frame2"));
    m_kfxxQd = new FlexGrid(m_frame2);
    m_kfxxQd->setObjectName(QStringLiteral("KfxxQd"));
    m_kfxxQd->setToolTip(
        QStringLiteral("请选择要操作的记录进行相应的操作！点击标题行可以进行相应的升降序排队。"));
    auto* gridLayout = new QVBoxLayout(m_frame2);
    gridLayout->addWidget(m_kfxxQd);

    // The captions log before they run their buttons, so they click nothing
    // themselves.
    auto* buttons = new PictureButtonRow;
    buttons->add(this,
                 {
                     {m_cmdAdd, m_lbAdd, "CmdAdd", QStyle::SP_FileDialogNewFolder,
                      QStringLiteral("按照输入的信息，在清单的末尾增加一个新纪录"), QStringLiteral("增加房间"), "LbAdd"},
                     {m_cmdModify, m_lbModify, "CmdModify", QStyle::SP_DialogSaveButton,
                      QStringLiteral("开始修改指定的行"), QStringLiteral("更改设定"), "LbModify"},
                     {m_cmdDel, m_lbDel, "cmdDel", QStyle::SP_TrashIcon, QStringLiteral("删除指定的行"),
                      QStringLiteral("删除信息"), "LbDel"},
                     {m_cmdPrint, m_lbPrint, "CmdPrint", QStyle::SP_FileDialogDetailedView,
                      QStringLiteral("将清单打印输出"), QStringLiteral("打印输出"), "LbPrint"},
                     {m_cmdFile, m_lbSave, "CmdFile", QStyle::SP_DriveFDIcon,
                      QStringLiteral("将清单保存为文本文件，供其它软件引用或导入．"), QStringLiteral("清单文件"),
                      "LbSave"},
                 },
                 false, false);
    // The caption pointers are filled by add(), so the filter can be installed only after it; the
    // same holds for the button connections further down.
    for (CaptionLabel* caption : {m_lbAdd, m_lbModify, m_lbDel, m_lbPrint, m_lbSave})
        caption->installEventFilter(this);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_frame1);
    layout->addWidget(m_frame2, 1);
    layout->addLayout(buttons);

    m_timer1 = new QTimer(this);
    m_timer1->setObjectName(QStringLiteral("Timer1"));

    connect(m_cmdAdd, &QAbstractButton::clicked, this, &RoomSet::CmdAdd_Click);
    connect(m_cmdModify, &QAbstractButton::clicked, this, &RoomSet::CmdModify_Click);
    connect(m_cmdDel, &QAbstractButton::clicked, this, &RoomSet::cmdDel_Click);
    connect(m_cmdPrint, &QAbstractButton::clicked, this, &RoomSet::CmdPrint_Click);
    connect(m_cmdFile, &QAbstractButton::clicked, this, &RoomSet::CmdFile_Click);
    connect(m_findPic, &QAbstractButton::clicked, this, &RoomSet::FindPic_Click);
    connect(m_kfxxQd, &FlexGrid::Click, this, &RoomSet::KfxxQd_Click);
    connect(m_kfxxQd, &FlexGrid::DblClick, this, &RoomSet::KfxxQd_DblClick);
    connect(m_timer1, &QTimer::timeout, this, &RoomSet::Timer1_Timer);

    resize(760, 560);
    Form_Load();
}

void RoomSet::Form_Load()
{
    // Columns and headers must stand before LoadkfQd runs, because it reads row 0 to learn which
    // tag belongs in which column.
    m_kfxxQd->SetRows(1);
    m_kfxxQd->SetCols(int(kHeaders.size()));
    for (int c = 0; c < kHeaders.size(); ++c)
        m_kfxxQd->SetTextMatrix(0, c, kHeaders.at(c));
    m_kfxxQd->SetColAlignment(0, kCentred);
    m_kfxxQd->SetColAlignment(kRoomCol, kCentred);
    AutoFitGrid(*m_kfxxQd);
    m_photoBox = TwipsBox{0, 0, kPhotoWidth, kPhotoHeight};
    load_ParaList(m_api, m_fjlx, CategoryDatabase(), kRoomTypeCategory);
    // No type is preselected: the box starts empty, so an add without a deliberate choice is
    // stopped by the type check in CmdAdd_Click.
    m_fjlx->setCurrentIndex(-1);
    // LoadkfQd yields to the event loop before it returns, so the window can get events while the
    // list is still being set up; the busy state covers that time.
    SetBusy(true);
    const bool roomsRead = LoadkfQd(m_api, *m_kfxxQd);
    AutoFitGrid(*m_kfxxQd);
    SetBusy(false);
    // Started only after the load, so that no tick of this timer runs while LoadkfQd yields
    // events.
    m_timer1->start(kTimerMs);
    // No list of rooms is not a hotel without rooms.
    if (!roomsRead)
        ShowError(kRoomsUnreadReopen, kErrorTitle);
}

// Keeps m_busy, the grid's own flag and the cursor in step. It is a flag and not a count: in a
// nested use the inner SetBusy(false) would end the busy state for the outer one too.
void RoomSet::SetBusy(bool busy)
{
    m_busy = busy;
    m_kfxxQd->SetBusy(busy);
    if (busy)
        setCursor(Qt::WaitCursor);
    else
        unsetCursor();
}

// Turns a left-button release inside a caption into a click on it; a release after dragging off
// the caption does nothing. The event is then passed on and not swallowed. The filter does not
// look at the button's state, so the called handlers test it themselves.
bool RoomSet::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::MouseButtonRelease) {
        auto* mouse = static_cast<QMouseEvent*>(event);
        auto* caption = qobject_cast<QWidget*>(watched);
        if (mouse->button() == Qt::LeftButton && caption && caption->rect().contains(mouse->position().toPoint())) {
            if (watched == m_lbAdd)
                LbAdd_Click();
            else if (watched == m_lbModify)
                LbModify_Click();
            else if (watched == m_lbDel)
                LbDel_Click();
            else if (watched == m_lbPrint)
                LbPrint_Click();
            else if (watched == m_lbSave)
                LbSave_Click();
        }
    }
    return QWidget::eventFilter(watched, event);
}

void RoomSet::ShowError(const QString& text, const QString& title)
{
    Messages().showMessage(text, title, MsgButtons::Ok, MsgIcon::None, this);
}

void RoomSet::ShowNotice(const QString& text)
{
    Messages().showMessage(text, kNoticeTitle, MsgButtons::Ok, MsgIcon::Warning, this);
}

// The trimmed text is written back into the boxes, so the checks for empty fields, the record key
// and the stored values all see the same text. The type box is not among them; the add and change
// handlers trim its text when they read it.
void RoomSet::TrimFields()
{
    for (QLineEdit* box : {m_fjh, m_cws, m_dhhm, m_wldk, m_sm, m_lch, m_zp})
        box->setText(tavo::TrimSpaces(box->text()));
}

bool RoomSet::CheckRoomNumber()
{
    // The room number is the record's key, and so a tag name.
    if (tavo::IsValidTagName(m_fjh->text()))
        return true;
    ShowError(QStringLiteral("房间号不能含有空格或<>/字符！"), kErrorTitle);
    return false;
}

// Returns the name under which the server holds the new photo, or an empty string when there is
// none: the box is empty, its text is no local file (as with a stored name from a loaded row), no
// name could be formed, or the upload did not settle as done. Callers then leave the photo tag out
// of their change and still save the room.
QString RoomSet::UploadPhoto(const QString& room)
{
    const QString local = m_zp->text();
    if (local.isEmpty() || !QFileInfo(local).isFile())
        return {};
    const QString name = RoomPhotoName(room, local);
    if (name.isEmpty())
        return {};
    // The setting is joined to the name as it stands, so it has to bring its own closing
    // separator. LoadRow uses the same setting to find the photo again.
    const QString folder = ParaTexts().Text(QStringLiteral("KfZpLj"));
    // A lost answer is settled by reading the file back: a photo the
    // server holds is named in the room's record.
    return UploadSettled(m_api, local, folder + name) ? name : QString();
}

// Here `read` is the record the caller last saw, empty for a room that should not exist yet. The
// change callback gets the current record and returns the new one, or nullopt to refuse. It may
// run more than once, so it must build its result from its argument and not from `read`. Lost
// answers and failures are told here; a refusal is left to the caller, who knows what it means.
GuardedWrite RoomSet::WriteRoom(const QString& room, const QString& read, const RecordChange& change)
{
    // A compare-and-set over the record as read: a change another desk made
    // meanwhile (a check-in's 住客数, a status) stays, and the window's own
    // change is made again on the record as it stands.
    const GuardedWrite write = WriteGuarded(m_api, m_login, RoomDatabase(), kRoomItem, room, read, change);
    if (write.unknown)
        Messages().showMessage(SaveUnconfirmedText(), kSaveUnconfirmedTitle, MsgButtons::Ok, MsgIcon::None, this);
    else if (write.outcome == GuardedOutcome::Failed)
        Messages().showMessage(QStringLiteral("房间信息保存失败，可能需要重新登录数据库！"),
                               QStringLiteral("数据库操作失败"), MsgButtons::Ok, MsgIcon::None, this);
    return write;
}

// Stops after the first match, since the rows below move up once one is deleted and the loop's
// index would no longer fit. A room that is not listed changes nothing.
void RoomSet::RemoveRoomRow(const QString& room)
{
    for (int r = 1; r < m_kfxxQd->Rows(); ++r) {
        if (m_kfxxQd->TextMatrix(r, kRoomCol) == room) {
            DeleteGridRow(*m_kfxxQd, r, 0);
            return;
        }
    }
}

// Settles what earlier clicks left open and brings the list up to date with it. The parameters
// describe the present click: its room, whether it deletes, and for an add the record it wants to
// store. False means that some write is still unknown and the caller must stop; *roomDone turns
// true when an earlier click has already done what this one asks for.
bool RoomSet::SettleEarlierWrites(const QString& room, bool deletion, bool* roomDone, const QString& added)
{
    if (roomDone)
        *roomDone = false;
    // The loop runs over its own copy, so it does not depend on what settle does to the kept
    // entries.
    const QList<UnconfirmedWrites::Entry> kept = m_unconfirmed.entries();
    for (const UnconfirmedWrites::Entry& entry : kept) {
        const std::optional<WriteSettlement> settled =
            m_unconfirmed.settle(m_api, entry.database, entry.item, entry.key);
        if (!settled)
            continue;
        // The first entry still unknown ends the loop, and later ones wait for the next click. By
        // then *roomDone may already be true from an entry before it, so callers test the return
        // value first.
        if (settled->state == WriteState::Unknown) {
            Messages().showMessage(SaveUnconfirmedText(), kSaveUnconfirmedTitle, MsgButtons::Ok, MsgIcon::None, this);
            return false;
        }
        const bool removed = entry.operation == KeptOperation::Delete;
        // The same change of the same room as this click: this click makes
        // it again, or tells it done. An add is the same only when it holds
        // the same room; another add of that number is told as found.
        const bool sameRoom =
            removed || (settled->written() ? RetryDigest(settled->current, {kPhotoTag}) == RetryDigest(added, {kPhotoTag})
                                           : true);
        // The photo is left out of the comparison because `added` is built before the upload,
        // while the record of the earlier click may already carry a photo name. Example: room 301
        // sent again with the same fields counts as this change. With other fields it is only told
        // as found, and the add then goes on to its own read, which reports the room as existing.
        // Without a roomDone pointer nothing counts as this change.
        const bool thisChange = roomDone && entry.key == room && removed == deletion && sameRoom;
        const QString what = (removed ? QStringLiteral("删除客房") : QStringLiteral("增加客房")) + entry.key;
        // The earlier write did not take. That is told only if this click is not about to repeat
        // it, since a repeat brings its own message.
        if (!settled->written()) {
            if (!thisChange)
                TellKeptSaveSettled(what, false, this);
            continue;
        }
        // Done by the earlier click: the list shows it now, as it stands,
        // and the clerk is told (a deletion this click asked for is told by
        // its own success message).
        if (thisChange)
            *roomDone = true;
        if (removed)
            RemoveRoomRow(entry.key);
        else
            UpdateKfGrid(*m_kfxxQd, entry.key, settled->current);
        // Told found, never taken for the click in silence: a room number
        // is unique, so this click adds nothing more.
        if (!thisChange || !deletion)
            TellKeptSaveSettled(what, true, this);
    }
    return true;
}

// Checks the fields, builds the record, settles earlier writes, reads the room and only then
// uploads and writes. The record comes before the settling because SettleEarlierWrites compares it
// with what is stored; the upload comes after the read, so a room already found to exist costs no
// upload.
void RoomSet::CmdAdd_Click()
{
    // A close meanwhile waits for the save's end (WindowBusy).
    const WindowBusy busy(this);
    TrimFields();
    // The box is editable, so a type outside the loaded list is accepted too; only an empty one is
    // refused.
    const QString type = tavo::TrimSpaces(m_fjlx->currentText());
    if (m_fjh->text().isEmpty()) {
        ShowError(QStringLiteral("房间号错误，必须输入！"), kErrorTitle);
        return;
    }
    if (!CheckRoomNumber())
        return;
    if (m_lch->text().isEmpty()) {
        ShowError(QStringLiteral("楼层号错误，必须输入！"), kErrorTitle);
        return;
    }
    if (m_cws->text().isEmpty()) {
        ShowError(QStringLiteral("房间内床位数量错误，必须输入！"), kErrorTitle);
        return;
    }
    if (type.isEmpty()) {
        ShowError(QStringLiteral("房间类型错误，必须选择！"), kErrorTitle);
        return;
    }

    // Off for the whole save, so that neither the button nor its caption can start a second add
    // while events are handled. Each return below this point has to switch it on again.
    m_cmdAdd->setEnabled(false);
    const QString room = m_fjh->text();
    // The phone, port and note tags are set even when their boxes are empty, unlike in a change,
    // where an empty box leaves the tag alone.
    QString record;
    record = SetTagValue(record, QStringLiteral("房间号"), room);
    record = SetTagValue(record, QStringLiteral("楼层号"), Typed(m_lch->text()));
    record = SetTagValue(record, QStringLiteral("床位数"), Typed(FormatBedCount(m_cws->text())));
    record = SetTagValue(record, QStringLiteral("客房类型"), Typed(type));
    record = SetTagValue(record, QStringLiteral("电话号码"), Typed(m_dhhm->text()));
    record = SetTagValue(record, QStringLiteral("网络端口"), Typed(m_wldk->text()));
    record = SetTagValue(record, QStringLiteral("说明"), Typed(m_sm->text()));
    // An add of this room that an earlier click could not settle is settled
    // first: found standing with this room, it is this add (and listed).
    bool addedBefore = false;
    if (!SettleEarlierWrites(room, false, &addedBefore, record) || addedBefore) {
        m_cmdAdd->setEnabled(true);
        return;
    }
    // Reading after the settling matters: a room that an earlier click did store, but with other
    // data, is found here and not written over.
    const CheckedRead stored = ReadChecked(m_api, RoomDatabase(), kRoomItem, room);
    if (stored.outcome == ReadOutcome::Found) {
        ShowError(QStringLiteral("房间信息已经存在，请使用修改命令"), kErrorTitle);
    } else if (stored.outcome == ReadOutcome::Failed) {
        // Nothing is known of the stored room: a write could replace it.
        Messages().showMessage(QStringLiteral("房间信息保存失败，可能需要重新登录数据库！"),
                               QStringLiteral("数据库操作失败"), MsgButtons::Ok, MsgIcon::None, this);
    } else {
        const QString photo = UploadPhoto(room);
        if (!photo.isEmpty())
            record = SetTagValue(record, kPhotoTag, photo);
        // Written only over an absent record: a room another desk added
        // meanwhile is never written over.
        const GuardedWrite write = WriteRoom(room, QString(), [&record](const QString& current) -> std::optional<QString> {
            // A record that is no longer blank means the number was taken after the read above.
            // The nullopt ends the write as Refused, which is told below in the same words as a
            // room found by that read.
            if (!tavo::TrimBlanks(current).isEmpty())
                return std::nullopt;
            return record;
        });
        // A plain failure has no branch here because WriteRoom has already told it; the grid and
        // the fields then stay as they are.
        if (write.written())
            UpdateKfGrid(*m_kfxxQd, room, record);
        else if (write.outcome == GuardedOutcome::Refused)
            ShowError(QStringLiteral("房间信息已经存在，请使用修改命令"), kErrorTitle);
        else if (write.unknown)
            // The next click finds out whether the room stands: never taken
            // for another desk's room then.
            m_unconfirmed.keep({RoomDatabase(), kRoomItem, room, record, QString()}, KeptOperation::Claim);
    }
    m_cmdAdd->setEnabled(true);
}

// The number in the box selects the record. Typing another number over a loaded row therefore does
// not rename the room but applies the fields to the room with that other number, if it exists.
void RoomSet::CmdModify_Click()
{
    // A close meanwhile waits for the save's end (WindowBusy).
    const WindowBusy busy(this);
    TrimFields();
    if (m_fjh->text().isEmpty()) {
        ShowNotice(QStringLiteral("请选择要修改的记录,再执行本功能！"));
        return;
    }
    if (!CheckRoomNumber())
        return;

    m_cmdModify->setEnabled(false);
    const QString room = m_fjh->text();
    // Called without a room, so no earlier write is taken for this click's own and each settled
    // one is told to the clerk. A write still unknown holds the change back.
    if (!SettleEarlierWrites()) {
        m_cmdModify->setEnabled(true);
        return;
    }
    const CheckedRead stored = ReadChecked(m_api, RoomDatabase(), kRoomItem, room);
    // Without the stored record there is nothing to compare the write with, so a failed read ends
    // the change; the fields keep their text for another try.
    if (stored.outcome == ReadOutcome::Failed) {
        Messages().showMessage(QStringLiteral("房间信息保存失败，可能需要重新登录数据库！"),
                               QStringLiteral("数据库操作失败"), MsgButtons::Ok, MsgIcon::None, this);
    } else if (stored.outcome == ReadOutcome::Missing || stored.value.isEmpty()) {
        ShowError(QStringLiteral("房间信息不存在，必须首先增加"), kErrorTitle);
    } else {
        // Only the window's own tags change, and only from boxes that hold
        // text; 房态, 住客数 and every other tag stay as they stand.
        const QList<std::pair<QString, QString>> fields = {
            {QStringLiteral("楼层号"), m_lch->text()},
            {QStringLiteral("床位数"), m_cws->text()},
            {QStringLiteral("客房类型"), tavo::TrimSpaces(m_fjlx->currentText())},
            {QStringLiteral("电话号码"), m_dhhm->text()},
            {QStringLiteral("网络端口"), m_wldk->text()},
            {QStringLiteral("说明"), m_sm->text()},
        };
        const QString storedPhoto = tavo::GetTagValue(stored.value, kPhotoTag);
        const QString zp = m_zp->text();
        // A box that shows the stored photo (a loaded row) uploads nothing.
        QString photo;
        if (!zp.isEmpty() && zp != storedPhoto && RoomPhotoName(room, zp) != storedPhoto)
            photo = UploadPhoto(room);
        const GuardedWrite write =
            WriteRoom(room, stored.value, [&](const QString& current) -> std::optional<QString> {
                // Deleted meanwhile: not made anew from the window's tags.
                if (tavo::TrimBlanks(current).isEmpty())
                    return std::nullopt;
                // The tags go onto `current`, not onto the record read above. If a check-in has
                // raised 住客数 from 0 to 2 since then, the callback gets the record with 2 and the
                // saved one still says 2.
                QString record = SetTagValue(current, QStringLiteral("房间号"), room);
                // Emptying a box does not empty its tag: with 8301 stored as 电话号码 and the box
                // blank, the record keeps 8301, and the grid shows it after the write.
                for (const auto& [tag, text] : fields)
                    if (!text.isEmpty())
                        record = SetTagValue(record, tag, Typed(text));
                if (!photo.isEmpty())
                    record = SetTagValue(record, kPhotoTag, photo);
                return record;
            });
        // The grid takes the value actually written, which can hold another desk's changes besides
        // this window's. A change with a lost answer is not kept in m_unconfirmed: the next click
        // reads the room anew and sets the same tags again.
        if (write.written())
            UpdateKfGrid(*m_kfxxQd, room, write.value);
        else if (write.outcome == GuardedOutcome::Refused)
            ShowError(QStringLiteral("房间信息不存在，必须首先增加"), kErrorTitle);
    }
    m_cmdModify->setEnabled(true);
}

void RoomSet::cmdDel_Click()
{
    // A close meanwhile waits for the save's end (WindowBusy).
    const WindowBusy busy(this);
    const int row = m_kfxxQd->Row();
    if (row < 1 || row >= m_kfxxQd->Rows())
        return;
    // Loading the selected row first ties the deletion to that row, whatever number was typed into
    // the box before. Unsaved typing in the fields is replaced by this.
    LoadRow();
    const QString room = m_fjh->text();
    if (room.isEmpty()) {
        ShowNotice(QStringLiteral("请选择要删除的客房记录！"));
        return;
    }

    m_cmdDel->setEnabled(false);
    const QString database = RoomDatabase();
    // Shared by the two ways to success, this click's deletion and an earlier one found done. With
    // the number box empty, a following change asks for a record instead of addressing the deleted
    // room.
    const auto deleted = [&] {
        Messages().showMessage(QStringLiteral("客房信息删除成功！"), kNoticeTitle, MsgButtons::Ok,
                               MsgIcon::Information, this);
        m_fjh->clear();
        m_imgZp->clear();
    };
    // A deletion of this room that an earlier click could not settle is
    // settled first: found gone, the room is deleted.
    bool deletedBefore = false;
    if (!SettleEarlierWrites(room, true, &deletedBefore)) {
        m_cmdDel->setEnabled(true);
        return;
    }
    // SettleEarlierWrites has already taken the row out of the grid, so only the message and the
    // fields remain to be done.
    if (deletedBefore) {
        deleted();
        m_cmdDel->setEnabled(true);
        return;
    }
    const CheckedRead stored = ReadChecked(m_api, database, kRoomItem, room);
    // A failed read counts as a room that is there: the delete is offered.
    const bool present = stored.outcome != ReadOutcome::Found || !stored.value.isEmpty();
    // Only a record that was found but is empty skips the deletion. A missing one goes on as well,
    // so a listed room whose record is already gone can still be cleared from the grid.
    if (present) {
        const QString guests = tavo::GetTagValue(stored.value, kRoomGuestsTag);
        // A room with guests keeps its record, so that no guest is left
        // without a room; a stay that could not be read may hold guests.
        const CheckedRead stay = tavo::Val(guests) > 0 ? CheckedRead{} : ReadKfrzxx(m_api, room);
        // Two sources must agree that the room is empty. With 住客数 at 2 the stay is not read at all
        // and the refusal follows; with 0 or no number the stay decides: unanswered or holding a
        // guest it blocks the deletion, otherwise the clerk is asked.
        if (tavo::Val(guests) <= 0 && !stay.answered()) {
            ShowError(kStayUnreadNoDelete, kErrorTitle);
        } else if (tavo::Val(guests) > 0 || StayHasGuest(stay.found() ? stay.value : QString())) {
            ShowError(QStringLiteral("客房：") + room + QStringLiteral(" 还有住客，不能删除！"),
                      QStringLiteral("不能操作"));
        } else if (Messages().showMessage(QStringLiteral("确认要删除客房:") + room + QStringLiteral(" 的所有信息吗？"),
                                          QStringLiteral("注意"), MsgButtons::OkCancel, MsgIcon::Warning,
                                          this) == MsgAnswer::Ok) {
            // Settled as every deletion is: a room found gone is deleted,
            // whether this try or its lost first one took it.
            const std::optional<QString> before =
                stored.found() ? std::optional<QString>(stored.value) : std::nullopt;
            // `before` carries the record only if the read found one; after a failed or missing
            // read it is nullopt, so no state is claimed that was not seen.
            const WriteSettlement settled = DeleteSettled(m_api, database, kRoomItem, room, before);
            if (settled.written()) {
                // This clears the number box, so the row is removed by `room`, the copy taken
                // earlier, and not by the box's text.
                deleted();
                RemoveRoomRow(room);
            } else if (settled.state == WriteState::Unknown) {
                // Not known whether the room went: the row and the fields
                // stay, and the next click settles it first.
                m_unconfirmed.keep({database, kRoomItem, room, QString(), before});
                Messages().showMessage(SaveUnconfirmedText(), kSaveUnconfirmedTitle, MsgButtons::Ok, MsgIcon::None,
                                       this);
            } else {
                // The room is still stored: the row and the fields stay.
                Messages().showMessage(QStringLiteral("信息删除失败！"), kNoticeTitle, MsgButtons::Ok,
                                       MsgIcon::Information, this);
            }
        }
    }
    m_cmdDel->setEnabled(true);
}

// Copies the grid's current row into the fields and shows its stored photo; without a valid row
// the fields stay as they are. The texts come from the grid and not from the server, so they can
// be older than the stored record, which is why the change and delete handlers read the room
// again.
void RoomSet::LoadRow()
{
    const int row = m_kfxxQd->Row();
    if (row < 1 || row >= m_kfxxQd->Rows())
        return;
    SetBusy(true);
    m_imgZp->clear();
    const QString photo = m_kfxxQd->TextMatrix(row, kPhotoCol);
    if (!photo.isEmpty()) {
        const StoredPhoto shown =
            ShowStoredPhoto(m_api, m_imgZp, ParaTexts().Text(QStringLiteral("KfZpLj")), photo, m_photoBox);
        // An unreadable photo is only told. The fields are filled all the same, so cmdDel_Click
        // still gets its room number.
        if (shown == StoredPhoto::Failed)
            ShowNotice(QStringLiteral("照片文件读取失败，若需要查看，请再次点击本行！"));
    }
    // One entry for each column from kRoomCol to kPhotoCol, with nullptr marking the type, which
    // sits in a combo box. Column 3 gives boxes[2], the nullptr, and goes to m_fjlx; column 8
    // gives boxes[7], the photo box.
    QLineEdit* boxes[] = {m_fjh, m_lch, nullptr, m_cws, m_dhhm, m_wldk, m_sm, m_zp};
    for (int c = kRoomCol; c <= kPhotoCol; ++c) {
        const QString text = m_kfxxQd->TextMatrix(row, c);
        if (QLineEdit* box = boxes[c - kRoomCol])
            box->setText(text);
        else
            m_fjlx->setEditText(text);
    }
    SetBusy(false);
}

// The pointer's row only decides between sorting and loading; LoadRow itself works on the grid's
// current row.
void RoomSet::KfxxQd_DblClick()
{
    if (m_kfxxQd->MouseRow() == 0) {
        SortGridByHeader(*m_kfxxQd);
        return;
    }
    LoadRow();
}

// Column 0 holds serial numbers and is no sort key here. It is counted anew after the sort, so
// that it reads 1, 2, 3 from the top in whatever order the rows now stand.
void RoomSet::KfxxQd_Click()
{
    if (m_kfxxQd->MouseRow() == 0 && m_kfxxQd->MouseCol() != 0)
        SortGridByHeader(*m_kfxxQd);
    RenumberRoomGrid(*m_kfxxQd);
}

// Only enters the path and shows a preview; the file is uploaded when the room is added or
// changed. A path that is no file stays in the box after the message, and UploadPhoto passes over
// it.
void RoomSet::FindPic_Click()
{
    const QString name = Messages().openFileName(QString(), QString(),
                                                 QStringLiteral("JPEG图片文件 (*.jpg);;所有文件 (*)"), this);
    if (name.isEmpty())
        return;
    m_zp->setText(name);
    if (QFileInfo(name).isFile())
        load_picture(m_imgZp, name, m_photoBox);
    else
        Messages().showMessage(QStringLiteral("照片文件不存在？"), QStringLiteral("请检查"), MsgButtons::Ok,
                               MsgIcon::None, this);
}

void RoomSet::CmdPrint_Click()
{
    // The header counts as a row, so 1 means that no room is listed and there is nothing to print.
    if (m_kfxxQd->Rows() <= 1)
        return;
    // The list is copied into the shared result window, which is shown while it is filled, hidden
    // again and then run modally. Nothing may use `result` or `grd` after Unload.
    CmnGrd& result = CmnGrd::Instance();
    result.setWindowTitle(QStringLiteral("客房基本情况定义清单"));
    FlexGrid* grd = result.Grd();
    grd->Clear();
    grd->SetCols(m_kfxxQd->Cols());
    grd->SetRows(m_kfxxQd->Rows());
    result.setWindowIcon(windowIcon());
    result.show();
    result.SetViewOnly(1);
    for (int c = 0; c < m_kfxxQd->Cols(); ++c)
        for (int r = 0; r < m_kfxxQd->Rows(); ++r)
            grd->SetTextMatrix(r, c, m_kfxxQd->TextMatrix(r, c));
    result.hide();
    // Has to be set before ShowModal, which returns only when the operator is done with the
    // window.
    result.SetTimer1Tag(kCmdCheck);
    result.ShowModal();
    CmnGrd::Unload();
}

void RoomSet::CmdFile_Click()
{
    ExportGridText(*m_kfxxQd, QStringLiteral("客房基本情况清单"), QStringLiteral("本查询结果的存放文件名："));
}

// A caption calls the handler directly and not through its button, so it has to check for itself
// that the button is on; during a running add it is off.
void RoomSet::LbAdd_Click()
{
    if (m_cmdAdd->isEnabled())
        CmdAdd_Click();
}

void RoomSet::LbModify_Click()
{
    if (!m_cmdModify->isEnabled())
        return;
    // Logged before the handler checks anything, so the entry records the attempt, even one that
    // is then refused for a missing or invalid room number.
    m_login.SaveLogRec(kLogContent, QStringLiteral("修改房间参数"));
    CmdModify_Click();
}

void RoomSet::LbDel_Click()
{
    if (!m_cmdDel->isEnabled())
        return;
    // The entry is written before the confirmation question, so it also stands for a deletion the
    // clerk cancels or one refused because of guests.
    m_login.SaveLogRec(kLogContent, QStringLiteral("删除房间"));
    cmdDel_Click();
}

void RoomSet::LbPrint_Click()
{
    if (!m_cmdPrint->isEnabled())
        return;
    m_login.SaveLogRec(kLogContent, QStringLiteral("打印清单"));
    CmdPrint_Click();
}

void RoomSet::LbSave_Click()
{
    if (!m_cmdFile->isEnabled())
        return;
    m_login.SaveLogRec(kLogContent, QStringLiteral("生成清单"));
    CmdFile_Click();
}

// Runs every 500 ms and sets both buttons from the grid's row count, so a state set elsewhere
// lasts only until the next tick.
void RoomSet::Timer1_Timer()
{
    const bool rows = m_kfxxQd->Rows() >= 1;
    m_cmdPrint->setEnabled(rows);
    m_cmdFile->setEnabled(rows);
}

}  // namespace hostra
