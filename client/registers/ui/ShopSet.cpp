/*
 * Lists the hotel's shop units in a grid and lets the clerk add, change, delete, print and export
 * them, with a photo per unit. A row loaded from the grid fills the boxes; add and modify build a
 * tagged record from the boxes. The three writing clicks first settle writes left unconfirmed
 * earlier, then read the stored unit, and only then write, so a lost answer is cleared up before
 * new data goes out. The boxes' starting texts, the chosen photo path and the kept unconfirmed
 * writes are shared between the clicks, and the grid row is refreshed after a confirmed save.
 */
#include "client/registers/ui/ShopSet.h"

#include "client/common/rules/KeptRetry.h"
#include "client/common/rules/KeptSettling.h"
#include "client/common/rules/ReadChecked.h"
#include "client/common/rules/RecordRows.h"
#include "client/common/rules/SettledUpload.h"
#include "client/common/ui/CmnGrd.h"
#include "client/common/ui/GridFit.h"
#include "client/common/ui/GridRows.h"
#include "client/common/ui/GridSort.h"
#include "client/common/ui/GridTextIo.h"
#include "client/common/ui/SaveUnconfirmed.h"
#include "client/core/LoginState.h"
#include "client/core/ProtocolApi.h"
#include "client/devices/ui/LoadPicture.h"
#include "client/devices/ui/ShowStoredPhoto.h"
#include "client/registers/rules/ShopUnit.h"
#include "client/widgets/FlexGrid.h"
#include "client/widgets/PictureButtonRow.h"
#include "shared/text/TaggedText.h"
#include "shared/text/TextUtil.h"
#include "shared/ui/MessageSink.h"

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
// The print and file buttons are re-evaluated twice a second, by Timer1_Timer.
constexpr int kTimerMs = 500;
constexpr int kGenericAscending = 1;
// The photo box, in twips.
constexpr int kPhotoWidth = 2880;
// 2880 by 2160 twips is 2 by 1.5 inches at 1440 twips to the inch, which makes 192 by 144 pixels
// on a 96 dpi screen.
constexpr int kPhotoHeight = 2160;
// The grid's fixed columns: the serial number, the unit and its photo name.
constexpr int kNameCol = 1;
// Both column numbers are positions in kCaptions: 铺面名 stands at index 1 and 照片 at index 7. Moving
// a caption means moving these with it.
constexpr int kPhotoCol = 7;

const QString kErrorTitle = QStringLiteral("错误");
const QString kNoticeTitle = QStringLiteral("提示");

// The captions are more than headings: the fill methods take a column's heading as the name of the
// tag to show there. Rewording one here changes which tag the column reads. The order from 铺面名 on
// must also match the box array in LoadRow.
const QStringList kCaptions = {QStringLiteral("序号"),     QStringLiteral("铺面名"),   QStringLiteral("楼层号"),
                               QStringLiteral("面积"),     QStringLiteral("电话号码"), QStringLiteral("网络端口"),
                               QStringLiteral("说明"),     QStringLiteral("照片")};

// Typed text passes through here before it becomes a tag value in the record an add builds. The
// unit name does not, because CheckUnitName has already refused a name with unusable characters.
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

// The serial number is the row's place in the list, not data of the unit, so it is rewritten
// whenever the order may have changed. Row 0 holds the captions and is left out.
void Renumber(FlexGrid& grid)
{
    for (int r = 1; r < grid.Rows(); ++r)
        grid.SetTextMatrix(r, 0, QString::number(r));
}

}  // namespace

ShopSet::ShopSet(QWidget* owner) : ShopSet(Protocol(), CurrentLogin(), owner) {}

ShopSet::ShopSet(ProtocolApi& api, LoginState& login, QWidget* owner)
    : QWidget(owner, Qt::Window), m_api(api), m_login(login)
{
    setObjectName(QStringLiteral("ShopSet"));
    setWindowTitle(QStringLiteral("铺面房基本信息管理"));

    m_frame2 = new QGroupBox(this);
    m_frame2->setObjectName(QStringLiteral("Frame2"));
    m_pmxxQd = new FlexGrid(m_frame2);
    m_pmxxQd->setObjectName(QStringLiteral("PmxxQd"));
    m_pmxxQd->setToolTip(
        QStringLiteral("请选择要操作的记录进行相应的操作！点击标题行可以进行相应的升降序排队。"));
    auto* gridLayout = new QVBoxLayout(m_frame2);
    gridLayout->addWidget(m_pmxxQd);

    m_frame1 = new QGroupBox(QStringLiteral("铺面房基本情况"), this);
    m_frame1->setObjectName(QStringLiteral("Frame1"));
    m_pm = Field("Pm", m_frame1);
    m_lch = Field("Lch", m_frame1);
    m_mj = Field("Mj", m_frame1);
    m_dhhm = Field("Dhhm", m_frame1);
    m_zp = Field("Zp", m_frame1);
    m_wldk = Field("Wldk", m_frame1);
    m_sm = Field("Sm", m_frame1);
    m_findPic = new ImageButton(style()->standardIcon(QStyle::SP_DirOpenIcon), QString(), m_frame1);
    m_findPic->setObjectName(QStringLiteral("FindPic"));
    m_findPic->setToolTip(QStringLiteral("选择照片文件"));

    auto* fields = new QGridLayout(m_frame1);
    // The column given is a pair of label and box: pair 0 takes layout columns 0 and 1, pair 1
    // takes columns 2 and 3.
    const auto row = [fields](int r, int c, QLabel* label, QWidget* box) {
        fields->addWidget(label, r, c * 2);
        fields->addWidget(box, r, c * 2 + 1);
    };
    row(0, 0, FieldLabel(QStringLiteral("铺面名"), "Label1", m_frame1), m_pm);
    row(0, 1, FieldLabel(QStringLiteral("楼层号"), "Label2", m_frame1), m_lch);
    row(1, 0, FieldLabel(QStringLiteral("面  积"), "Label3", m_frame1), m_mj);
    row(1, 1, FieldLabel(QStringLiteral("电话号码"), "Label4", m_frame1), m_dhhm);
    auto* photoLine = new QHBoxLayout;
    photoLine->addWidget(m_zp, 1);
    photoLine->addWidget(m_findPic);
    fields->addWidget(FieldLabel(QStringLiteral("照片"), "Label5", m_frame1), 2, 0);
    // The photo line spans columns 1 to 3, the full width beside its label, since a file path is
    // longer than the other fields.
    fields->addLayout(photoLine, 2, 1, 1, 3);
    row(3, 0, FieldLabel(QStringLiteral("网络端口"), "Label6", m_frame1), m_wldk);
    row(3, 1, FieldLabel(QStringLiteral("说明"), "Label7", m_frame1), m_sm);
    setTabOrder(m_pm, m_lch);
    setTabOrder(m_lch, m_mj);
    setTabOrder(m_mj, m_dhhm);
    setTabOrder(m_dhhm, m_zp);
    setTabOrder(m_zp, m_wldk);
    setTabOrder(m_wldk, m_sm);

    m_photoFrame = new QWidget(this);
    m_photoFrame->setObjectName(QStringLiteral("PhotoFrame"));
    const int dpi = logicalDpiX();
    m_photoFrame->setFixedSize(FlexGrid::TwipsToPixels(kPhotoWidth, dpi), FlexGrid::TwipsToPixels(kPhotoHeight, dpi));
    m_imgZp = new QLabel(m_photoFrame);
    m_imgZp->setObjectName(QStringLiteral("ImgZp"));
    m_imgZp->setToolTip(QStringLiteral("如果要用现成图片，请单击本图片框添加现有图片！"));
    m_imgZp->setGeometry(m_photoFrame->rect());

    // The captions log before they run their buttons, so they click nothing
    // themselves.
    auto* buttons = new PictureButtonRow;
    buttons->add(this,
                 {
                     {m_cmdAdd, m_lbAdd, "CmdAdd", QStyle::SP_FileDialogNewFolder,
                      QStringLiteral("按照输入的信息，在清单的末尾增加一个新纪录"), QStringLiteral("增加铺面"), "LbAdd"},
                     {m_cmdDel, m_lbDel, "cmdDel", QStyle::SP_TrashIcon, QStringLiteral("删除指定的行"),
                      QStringLiteral("删除信息"), "LbDel"},
                     {m_cmdModify, m_lbModify, "CmdModify", QStyle::SP_DialogSaveButton,
                      QStringLiteral("开始修改指定的行"), QStringLiteral("更改设定"), "LbModify"},
                     {m_cmdFile, m_lbSave, "CmdFile", QStyle::SP_DriveFDIcon,
                      QStringLiteral("将清单保存为文本文件，供其它软件引用或导入．"), QStringLiteral("清单文件"),
                      "LbSave"},
                     {m_cmdPrint, m_lbPrint, "CmdPrint", QStyle::SP_FileDialogDetailedView,
                      QStringLiteral("将清单打印输出"), QStringLiteral("打印输出"), "LbPrint"},
                 },
                 true, false);
    for (CaptionLabel* caption : {m_lbAdd, m_lbDel, m_lbModify, m_lbSave, m_lbPrint})
        caption->installEventFilter(this);

    auto* upper = new QHBoxLayout;
    upper->addWidget(m_frame2, 1);
    upper->addLayout(buttons);
    auto* lower = new QHBoxLayout;
    lower->addWidget(m_frame1, 1);
    lower->addWidget(m_photoFrame);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(upper, 1);
    layout->addLayout(lower);

    m_timer1 = new QTimer(this);
    m_timer1->setObjectName(QStringLiteral("Timer1"));

    connect(m_cmdAdd, &QAbstractButton::clicked, this, &ShopSet::CmdAdd_Click);
    connect(m_cmdModify, &QAbstractButton::clicked, this, &ShopSet::CmdModify_Click);
    connect(m_cmdDel, &QAbstractButton::clicked, this, &ShopSet::cmdDel_Click);
    connect(m_cmdPrint, &QAbstractButton::clicked, this, &ShopSet::CmdPrint_Click);
    connect(m_cmdFile, &QAbstractButton::clicked, this, &ShopSet::CmdFile_Click);
    connect(m_findPic, &QAbstractButton::clicked, this, &ShopSet::FindPic_Click);
    connect(m_pmxxQd, &FlexGrid::Click, this, &ShopSet::PmxxQd_Click);
    connect(m_pmxxQd, &FlexGrid::DblClick, this, &ShopSet::PmxxQd_DblClick);
    connect(m_timer1, &QTimer::timeout, this, &ShopSet::Timer1_Timer);

    resize(760, 560);
    // Loading comes last because it uses the grid, the boxes and the timer built above. It reads
    // from the server and can show message boxes before the constructor returns.
    Form_Load();
}

// Puts up the captions, reads the units and settles earlier writes, in that order: settling
// refreshes or appends rows, and a list read after it would start the grid anew. The columns are
// fitted once to the captions and once more to the data.
void ShopSet::Form_Load()
{
    m_pmxxQd->SetRows(1);
    m_pmxxQd->SetCols(int(kCaptions.size()));
    for (int c = 0; c < kCaptions.size(); ++c)
        m_pmxxQd->SetTextMatrix(0, c, kCaptions.at(c));
    m_pmxxQd->SetColAlignment(0, kCentred);
    m_pmxxQd->SetColAlignment(kNameCol, kCentred);
    AutoFitGrid(*m_pmxxQd);
    m_photoBox = TwipsBox{0, 0, kPhotoWidth, kPhotoHeight};
    SetBusy(true);
    LoadPmQd(*m_pmxxQd);
    // What an earlier click left unconfirmed is settled and told where the
    // clerk first sees the units, before he can act.
    SettleEarlierSaves();
    AutoFitGrid(*m_pmxxQd);
    SetBusy(false);
    // Started only when the list stands, so the first tick finds a filled grid.
    m_timer1->start(kTimerMs);
}

// Switches the flag, the grid and the cursor together. It does not count nested calls: one call
// with false restores the cursor whatever came before, so a caller has to pair its calls and must
// not return between them.
void ShopSet::SetBusy(bool busy)
{
    m_busy = busy;
    m_pmxxQd->SetBusy(busy);
    if (busy)
        setCursor(Qt::WaitCursor);
    else
        unsetCursor();
}

bool ShopSet::eventFilter(QObject* watched, QEvent* event)
{
    // A caption counts as clicked when the left button is released with the pointer still inside
    // it, so dragging off the caption before letting go cancels the click, as on a button.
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
    // The release is not swallowed: the caption still gets it after the handler has run.
    return QWidget::eventFilter(watched, event);
}

// Brings the list in line with one record without reading the whole list again. The row is looked
// up by the unit's name; a unit not listed yet gets a new row at the bottom, outside the sort
// order. With three units listed, Rows() is 4, so the new row is 4 and its serial number is 4 too.
// Existing rows are never moved.
void ShopSet::UpdatePmGrid(const QString& unit, const QString& record)
{
    FlexGrid& grid = *m_pmxxQd;
    int keyCol = -1;
    // The name column is found by its caption. Were there none, keyCol would stay -1, the row
    // search would not run and the record would be appended.
    for (int c = 0; c < grid.Cols() && keyCol < 0; ++c)
        if (grid.TextMatrix(0, c) == kShopUnitNameTag)
            keyCol = c;
    int row = -1;
    for (int r = 1; keyCol >= 0 && r < grid.Rows() && row < 0; ++r)
        if (grid.TextMatrix(r, keyCol) == unit)
            row = r;
    if (row < 0) {
        row = grid.Rows();
        grid.SetRows(row + 1);
        grid.SetTextMatrix(row, 0, QString::number(row));
    }
    // The cells from column 1 on are taken from the record, so what the row showed before does not
    // survive; column 0 keeps its number.
    for (int c = 1; c < grid.Cols(); ++c)
        grid.SetTextMatrix(row, c, tavo::GetTagValue(record, grid.TextMatrix(0, c)));
}

// Reads the whole list and sorts it by unit name. After a failed read the clerk is told, and the
// grid is still filled with whatever the read returned.
void ShopSet::LoadPmQd(FlexGrid& grid)
{
    bool answered = true;
    const QList<ShopUnitRow> units = LoadShopUnits(m_api, &answered);
    // An unread list is no hotel without shop units.
    if (!answered)
        Messages().showMessage(QStringLiteral("铺面房清单读取失败，请重新打开！"), kErrorTitle, MsgButtons::Ok,
                               MsgIcon::None, this);
    // Cutting the grid back to its caption row first drops the old rows before the new ones are
    // made.
    grid.SetRows(1);
    grid.SetRows(int(units.size()) + 1);
    for (int i = 0; i < units.size(); ++i) {
        const int r = i + 1;
        grid.SetTextMatrix(r, 0, QString::number(r));
        grid.SetTextMatrix(r, kNameCol, units.at(i).name);
        for (int c = kNameCol + 1; c < grid.Cols(); ++c)
            grid.SetTextMatrix(r, c, ShopGridCell(grid.TextMatrix(0, c), units.at(i).record));
    }
    // The sort works on the selected rows by the current column, so the selection is stretched
    // from the first unit to the last and the column set to the name. With no units there is no
    // row 1 to select, hence the test.
    if (grid.Rows() > 1) {
        grid.SetRow(1);
        grid.SetRowSel(grid.Rows() - 1);
        grid.SetCol(kNameCol);
        grid.Sort(kGenericAscending);
        m_api.YieldEvents();
    }
    // The numbers were given in the order of reading. If B was read first and A second, the sort
    // puts A on top, and this makes A number 1 again.
    Renumber(grid);
}

QString ShopSet::GetPmjbxx(const QString& unit)
{
    // The namespace has to be spelled out in these three wrappers: inside the class the plain name
    // finds the member, which hides the free function of the same name.
    return hostra::GetPmjbxx(m_api, unit);
}

int ShopSet::SetPmjbxx(const QString& unit, const QString& record)
{
    return hostra::SetPmjbxx(m_api, unit, record);
}

int ShopSet::SetPmft(const QString& unit, const QString& status)
{
    return hostra::SetPmft(m_api, unit, status);
}

// Trims the boxes themselves rather than copies, so the checks, the change digest, the starting
// texts and the stored record all work from the same text.
void ShopSet::TrimFields()
{
    for (QLineEdit* box : {m_pm, m_mj, m_dhhm, m_wldk, m_sm, m_lch, m_zp})
        box->setText(tavo::TrimSpaces(box->text()));
}

// Shows the refusal itself, so a caller has only to return on false.
bool ShopSet::CheckUnitName()
{
    // The unit name is the record's key, and so a tag name.
    if (IsShopUnitName(m_pm->text()))
        return true;
    Messages().showMessage(QStringLiteral("铺面名含有不能使用的字符"), kErrorTitle, MsgButtons::Ok, MsgIcon::None,
                           this);
    return false;
}

// Runs before the record is written, so that a new photo name enters the record only once the
// server has the file. The name is for use on Done alone. On None or Failed the caller leaves the
// photo tag as it was and still saves the other fields.
ShopSet::Upload ShopSet::UploadPhoto(const QString& unit, QString& name)
{
    const QString local = m_zp->text();
    // Only the file the operator chose is read: a name copied from the list
    // or typed names nothing to upload.
    if (local.isEmpty() || local != m_chosenPhoto || !QFileInfo(local).isFile())
        return Upload::None;
    name = ShopPhotoName(unit, local);
    if (name.isEmpty())
        return Upload::None;
    // An upload whose answer was lost is looked for on the server first.
    return UploadSettled(m_api, local, ShopPhotoFolder() + name) ? Upload::Done : Upload::Failed;
}

void ShopSet::ReportSaveFailed()
{
    Messages().showMessage(QStringLiteral("铺面房信息保存失败，可能需要重新登录数据库！"),
                           QStringLiteral("数据库操作失败"), MsgButtons::Ok, MsgIcon::None, this);
}

void ShopSet::ReportUploadFailed()
{
    Messages().showMessage(QStringLiteral("照片上传失败"), kNoticeTitle, MsgButtons::Ok, MsgIcon::Warning, this);
}

// Writes the record against the value read just before: an empty string for an add, the stored
// record for a modify. True means confirmed. False covers both a failure and an unknown outcome,
// each already told here, and the caller then leaves the grid row and the starting texts alone.
bool ShopSet::WriteUnit(const QString& unit, const QString& record, const std::optional<QString>& before,
                        const QString& change)
{
    const int code = hostra::SetPmjbxx(m_api, unit, record, before, &m_unconfirmed);
    if (code == 0)
        return true;
    if (code == kWriteUnconfirmed) {
        // The boxes may change before this save is settled, so their texts are set aside now. If
        // the save is later found standing, SettleEarlierSaves makes them the starting texts.
        m_unsureStart = {unit, FieldTexts()};
        // The entry found is a copy, so marking it with the digest has no effect until it is kept
        // again. An add passes no digest and its entry stays as it was kept.
        if (std::optional<UnconfirmedWrites::Entry> kept = m_unconfirmed.find(ShopUnitDatabase(), kShopUnitItem, unit);
            kept && !change.isEmpty()) {
            kept->subject = change;
            m_unconfirmed.keepAgain(*kept);
        }
        TellSaveUnconfirmed(this);
    }
    else
        ReportSaveFailed();
    return false;
}

// Identifies a change by what the boxes hold, so that a second click with the same contents can be
// recognised as the same change. Area 20 clicked twice gives one digest; 20 and then 25 gives two.
QString ShopSet::ChangeDigest() const
{
    QStringList parts{m_pm->text()};
    for (QLineEdit* box : {m_lch, m_mj, m_dhhm, m_wldk, m_sm})
        parts << box->text();
    // A photo name that was merely copied from the list counts as none, in step with UploadPhoto,
    // which would not send it.
    parts << (m_zp->text() == m_chosenPhoto ? m_chosenPhoto : QString());
    return SubjectDigest(parts);
}

// The order matters: starting texts and current texts are compared position by position when a
// change is built, so a field added here must keep its place in both. The unit name and the photo
// are handled apart.
QStringList ShopSet::FieldTexts() const
{
    return {m_lch->text(), m_mj->text(), m_dhhm->text(), m_wldk->text(), m_sm->text()};
}

// Marks the present texts as unchanged by the clerk. If a row was loaded with telephone 100 and
// another workstation has since stored 200, a modify that only alters the area finds 100 equal to
// its starting text and leaves 200 standing. The set-aside texts are dropped, so an older save
// settled later cannot replace this newer start.
void ShopSet::StartFromBoxes(const QString& unit)
{
    m_start = {unit, FieldTexts()};
    m_unsureStart = {};
}

// Built from the unit name alone, so any later change of the same unit counts as equal, whichever
// fields differ. SettleEarlierSaves remembers under this value and CmdModify_Click asks under it;
// the two must stay the same or the question is never put.
QString ShopSet::RevisionEqual(const QString& unit)
{
    return EqualDigest(QStringLiteral("shop unit change"), {unit});
}

// Goes through the kept writes and decides for each what the clerk is told. A result tells an
// entry as stored or not stored; nullopt passes over it in silence, used when `redoes` says the
// present click makes that same write anyway. On false the caller must not write, because an
// earlier outcome is still open or the window is gone.
bool ShopSet::SettleEarlierSaves(const std::function<bool(const UnconfirmedWrites::Entry&)>& redoes)
{
    const KeptSettling settling = SettleKeptWhereSeen(
        m_api, m_unconfirmed,
        [&](const UnconfirmedWrites::Entry& entry, const WriteSettlement& settled) -> std::optional<KeptFound> {
            const bool deletion = entry.operation == KeptOperation::Delete;
            const QString what = (deletion ? QStringLiteral("删除铺面") : QStringLiteral("铺面")) + entry.key;
            if (settled.written()) {
                // A deletion found done needs no work on the grid: cmdDel_Click removed the row
                // when it left the outcome open, and a window opened since has read the list
                // without the unit.
                if (deletion)
                    return KeptFound{what, true, std::nullopt};
                UpdatePmGrid(entry.key, settled.current);
                // A save from these boxes found standing: each box starts
                // from what it held at that save.
                if (entry.key == m_unsureStart.unit) {
                    m_start = m_unsureStart;
                    m_unsureStart = {};
                }
                // An add found standing needs no question: the unit's name
                // is its key, and an add of a unit that stands is refused.
                const bool change = entry.before != kDigestAbsent;
                return KeptFoundOf(entry, what, m_unconfirmed.scope(), change ? RevisionEqual(entry.key) : QString(),
                                   what + QStringLiteral("的修改"));
            }
            // That save was not stored, so its texts must not become the starting texts. The older
            // start stays, and the clerk's edits still count as changes at the next modify.
            if (entry.key == m_unsureStart.unit)
                m_unsureStart = {};
            // The unit stands after all: listed again.
            if (deletion && !settled.current.isEmpty())
                UpdatePmGrid(entry.key, settled.current);
            // This click makes it itself.
            if (redoes && redoes(entry))
                return std::nullopt;
            return KeptFound{what, false, std::nullopt};
        },
        this);
    return !settling.windowGone && !settling.unsettled;
}

// Stores a new unit and never replaces one. Name, floor and area are required, and the checks run
// before the first server call, so a refused entry costs no traffic.
void ShopSet::CmdAdd_Click()
{
    // A close meanwhile waits for the save's end (WindowBusy).
    const WindowBusy busy(this);
    TrimFields();
    const auto error = [this](const QString& text) {
        Messages().showMessage(text, kErrorTitle, MsgButtons::Ok, MsgIcon::None, this);
    };
    if (m_pm->text().isEmpty()) {
        error(QStringLiteral("铺面名错误，必须输入！"));
        return;
    }
    if (!CheckUnitName())
        return;
    if (m_lch->text().isEmpty()) {
        error(QStringLiteral("楼层号错误，必须输入！"));
        return;
    }
    if (m_mj->text().isEmpty()) {
        error(QStringLiteral("铺面房面积必须输入！"));
        return;
    }

    // Disabled until the click has ended, which also stops the caption, since LbAdd_Click tests
    // the same state. Each return from here on has to enable it again.
    m_cmdAdd->setEnabled(false);
    const QString unit = m_pm->text();
    QString record;
    record = SetTagValue(record, kShopUnitNameTag, unit);
    record = SetTagValue(record, QStringLiteral("楼层号"), Typed(m_lch->text()));
    record = SetTagValue(record, QStringLiteral("面积"), Typed(FormatShopArea(m_mj->text())));
    record = SetTagValue(record, QStringLiteral("电话号码"), Typed(m_dhhm->text()));
    record = SetTagValue(record, QStringLiteral("网络端口"), Typed(m_wldk->text()));
    record = SetTagValue(record, QStringLiteral("说明"), Typed(m_sm->text()));
    // An add of this unit found standing is listed and told: the read
    // below then finds the unit, which an add never replaces.
    const auto sameAdd = [&unit](const UnconfirmedWrites::Entry& entry) {
        // An add is known by its earlier value, which is absent; a change of the same unit carries
        // another one. If the kept add turns out not stored, nothing is said, because this click
        // now makes it.
        return entry.key == unit && entry.operation != KeptOperation::Delete && entry.before == kDigestAbsent;
    };
    if (!SettleEarlierSaves(sameAdd)) {
        m_cmdAdd->setEnabled(true);
        return;
    }
    const CheckedRead stored = ReadChecked(m_api, ShopUnitDatabase(), kShopUnitItem, unit);
    if (stored.outcome == ReadOutcome::Found) {
        error(QStringLiteral("铺面房信息已经存在，请使用修改命令"));
    } else if (stored.outcome == ReadOutcome::Failed) {
        // Nothing is known of the stored unit: a write could replace it.
        ReportSaveFailed();
    } else {
        QString photo;
        const Upload upload = UploadPhoto(unit, photo);
        if (upload == Upload::Done)
            record = SetTagValue(record, kShopPhotoTag, photo);
        // The empty string is the earlier value, as the read above found no record under this
        // name.
        if (WriteUnit(unit, record, QString())) {
            UpdatePmGrid(unit, record);
            StartFromBoxes(unit);
        }
        // Told after the write, whatever that brought: a failed photo does not hold back the unit,
        // which is then saved without the photo name.
        if (upload == Upload::Failed)
            ReportUploadFailed();
    }
    m_cmdAdd->setEnabled(true);
}

// Changes a unit that already stands. The new record is built on the one read back at this click,
// not on the grid row, which may be out of date.
void ShopSet::CmdModify_Click()
{
    // A close meanwhile waits for the save's end (WindowBusy).
    const WindowBusy busy(this);
    TrimFields();
    if (m_pm->text().isEmpty()) {
        Messages().showMessage(QStringLiteral("请选择要修改的记录,再执行本功能！"), kNoticeTitle, MsgButtons::Ok,
                               MsgIcon::Warning, this);
        return;
    }
    if (!CheckUnitName())
        return;

    m_cmdModify->setEnabled(false);
    const QString unit = m_pm->text();
    // A change of this unit found standing: the clerk says whether to
    // change it once more.
    const QString change = ChangeDigest();
    // Only a kept change with the same box contents is redone in silence. If the kept one held
    // area 20 and the boxes now say 25, the clerk is told that the earlier change was not stored.
    const auto sameChange = [&](const UnconfirmedWrites::Entry& entry) {
        return entry.key == unit && entry.operation != KeptOperation::Delete && entry.before != kDigestAbsent &&
               entry.subject == change;
    };
    // Settling has to come first: it is what remembers a change found standing, and the question
    // that follows looks for exactly that. Declining the question ends the click with nothing
    // written.
    if (!SettleEarlierSaves(sameChange) ||
        !MayStoreAgain(m_unconfirmed.scope(), RevisionEqual(unit), ReviseAgainQuestion, RowHoldsRevision(m_api),
                       this)) {
        m_cmdModify->setEnabled(true);
        return;
    }
    // A change that went through at an earlier click is read back with the
    // unit: writing the same boxes again stores nothing new.
    const CheckedRead stored = ReadChecked(m_api, ShopUnitDatabase(), kShopUnitItem, unit);
    if (stored.outcome == ReadOutcome::Failed) {
        ReportSaveFailed();
    } else if (stored.outcome == ReadOutcome::Missing || stored.value.isEmpty()) {
        Messages().showMessage(QStringLiteral("铺面房信息不存在，必须首先增加"), kErrorTitle, MsgButtons::Ok,
                               MsgIcon::None, this);
    } else {
        // Only boxes that hold text change their tags: a modify never
        // clears a field, and 房态 and every other tag stay as stored. A box
        // still holding the text it started from is no change of the
        // clerk's: what stands stays, whatever the list row shows (it
        // follows the store after each save, the boxes do not).
        QString record = ShopUnitChange(stored.value, unit, FieldTexts(), m_start);
        QString photo;
        const Upload upload = UploadPhoto(unit, photo);
        if (upload == Upload::Done)
            record = SetTagValue(record, kShopPhotoTag, photo);
        // The record read above goes along as the earlier value, and the digest marks the entry if
        // the outcome stays unknown, so that the next click can recognise it.
        if (WriteUnit(unit, record, stored.value, change)) {
            UpdatePmGrid(unit, record);
            StartFromBoxes(unit);
        }
        if (upload == Upload::Failed)
            ReportUploadFailed();
    }
    m_cmdModify->setEnabled(true);
}

// Deletes the unit of the selected row, whatever name was typed in the boxes. The row number is
// taken once and used again at the end; settling in between does not shift it, as UpdatePmGrid
// only rewrites rows or appends at the bottom.
void ShopSet::cmdDel_Click()
{
    // A close meanwhile waits for the save's end (WindowBusy).
    const WindowBusy busy(this);
    const int row = m_pmxxQd->Row();
    if (row < 1 || row >= m_pmxxQd->Rows())
        return;
    // Loading the row first puts its name, fields and photo before the clerk, so he sees the unit
    // he is asked about.
    LoadRow();
    const QString unit = m_pm->text();
    if (unit.isEmpty()) {
        Messages().showMessage(QStringLiteral("请选择要删除的铺面房记录！"), kNoticeTitle, MsgButtons::Ok,
                               MsgIcon::Warning, this);
        return;
    }

    m_cmdDel->setEnabled(false);
    const auto sameDeletion = [&unit](const UnconfirmedWrites::Entry& entry) {
        return entry.key == unit && entry.operation == KeptOperation::Delete;
    };
    if (!SettleEarlierSaves(sameDeletion)) {
        m_cmdDel->setEnabled(true);
        return;
    }
    const QString database = ShopUnitDatabase();
    const CheckedRead stored = ReadChecked(m_api, database, kShopUnitItem, unit);
    // A unit that reads as missing, or a failed read, still offers the delete.
    const bool present = stored.outcome != ReadOutcome::Found || !stored.value.isEmpty();
    // Only a record that was found but is empty makes `present` false. The click then ends without
    // a question, and the row stays listed.
    if (present &&
        Messages().showMessage(QStringLiteral("确认要删除铺面房:") + unit + QStringLiteral(" 的所有信息吗？"),
                               QStringLiteral("注意"), MsgButtons::OkCancel, MsgIcon::Warning, this) == MsgAnswer::Ok) {
        // A deletion whose answer was lost is found gone; one that cannot
        // be settled is kept and read first at the next click.
        const std::optional<QString> before =
            stored.found() ? std::optional<QString>(stored.value) : std::nullopt;
        const WriteSettlement deleted = DeleteSettled(m_api, database, kShopUnitItem, unit, before);
        if (deleted.written()) {
            Messages().showMessage(QStringLiteral("铺面房信息删除成功！"), kNoticeTitle, MsgButtons::Ok,
                                   MsgIcon::Information, this);
        } else if (deleted.state == WriteState::Unknown) {
            // Kept with an empty new value, so that the next click or the next opening of the
            // window can settle it. If the unit is then found still standing, it is listed again.
            m_unconfirmed.keep({database, kShopUnitItem, unit, QString(), before});
            TellSaveUnconfirmed(this);
        } else {
            Messages().showMessage(QStringLiteral("信息删除失败！"), kNoticeTitle, MsgButtons::Ok,
                                   MsgIcon::Information, this);
        }
        // Either way the row leaves the list; the numbering stays 1, 2, 3, ….
        m_pm->clear();
        // With the name box empty, add and modify both refuse until a name is typed or a row is
        // loaded. The other boxes keep their text.
        m_imgZp->clear();
        DeleteGridRow(*m_pmxxQd, row, 0);
    }
    m_cmdDel->setEnabled(true);
}

// Copies the selected row into the boxes and shows its photo. The old picture is cleared first, so
// a unit without a photo, or one whose photo cannot be read, does not show its predecessor's. A
// photo that fails to load does not stop the fields from loading.
void ShopSet::LoadRow()
{
    const int row = m_pmxxQd->Row();
    if (row < 1 || row >= m_pmxxQd->Rows())
        return;
    SetBusy(true);
    m_imgZp->clear();
    const QString photo = m_pmxxQd->TextMatrix(row, kPhotoCol);
    if (!photo.isEmpty()) {
        const StoredPhoto shown = ShowStoredPhoto(m_api, m_imgZp, ShopPhotoFolder(), photo, m_photoBox);
        if (shown == StoredPhoto::Failed)
            Messages().showMessage(QStringLiteral("照片文件读取失败，若需要查看，请再次点击本行！"), kNoticeTitle,
                                   MsgButtons::Ok, MsgIcon::Warning, this);
    }
    // The boxes stand in the order of the grid columns, which starts at 1: column 1 goes to box 0,
    // the name, and column 7 to box 6, the photo.
    QLineEdit* boxes[] = {m_pm, m_lch, m_mj, m_dhhm, m_wldk, m_sm, m_zp};
    for (int c = kNameCol; c <= kPhotoCol; ++c)
        boxes[c - kNameCol]->setText(m_pmxxQd->TextMatrix(row, c));
    // Must follow the filling of the boxes, or the previous unit's texts would be taken as the
    // start and the untouched fields would pass for changes.
    StartFromBoxes(m_pm->text());
    // The photo name copied from the list is no file chosen here.
    m_chosenPhoto.clear();
    SetBusy(false);
}

// A double click on the caption row sorts by that column; anywhere else it loads the selected row
// for editing. A single click loads nothing.
void ShopSet::PmxxQd_DblClick()
{
    if (m_pmxxQd->MouseRow() == 0) {
        SortGridByHeader(*m_pmxxQd);
        return;
    }
    LoadRow();
}

// The caption over the serial numbers does not sort, as they only count the rows. Renumbering
// follows the sort, so the first column reads 1, 2, 3 in the new order.
void ShopSet::PmxxQd_Click()
{
    if (m_pmxxQd->MouseRow() == 0 && m_pmxxQd->MouseCol() != 0)
        SortGridByHeader(*m_pmxxQd);
    Renumber(*m_pmxxQd);
}

// Fills the photo box and remembers the path together, for UploadPhoto sends a file only while the
// two agree: editing the box by hand afterwards withdraws the choice. Cancelling the dialog
// changes nothing.
void ShopSet::FindPic_Click()
{
    const QString name =
        Messages().openFileName(QString(), QString(), QStringLiteral("JPEG图片文件 (*.jpg);;所有文件 (*)"), this);
    if (name.isEmpty())
        return;
    m_zp->setText(name);
    m_chosenPhoto = name;
    // A path that names no file stays in the box after the warning, but UploadPhoto tests for the
    // file again and sends nothing.
    if (QFileInfo(name).isFile())
        load_picture(m_imgZp, name, m_photoBox);
    else
        Messages().showMessage(QStringLiteral("照片文件不存在？"), QStringLiteral("请检查"), MsgButtons::Ok,
                               MsgIcon::None, this);
}

// Logged in the handler itself, so the button and its caption both leave one record. Modify and
// delete are logged in their caption handlers instead.
void ShopSet::CmdPrint_Click()
{
    m_login.SaveLogRec(kLogContent, QStringLiteral("打印清单"));
    CmnGrd::Instance().CmnGrdPrint(*m_pmxxQd, kListTitle);
}

void ShopSet::CmdFile_Click()
{
    m_login.SaveLogRec(kLogContent, QStringLiteral("生成清单"));
    ExportGridText(*m_pmxxQd, kListTitle);
}

void ShopSet::LbAdd_Click()
{
    // The caption calls the handler directly and not through the button, so the button's disabled
    // state has to be tested here. Without the test a second add could start while the first is
    // still saving.
    if (m_cmdAdd->isEnabled())
        CmdAdd_Click();
}

void ShopSet::LbModify_Click()
{
    if (!m_cmdModify->isEnabled())
        return;
    // Written before the change is tried, so the record tells of the click and not of its result.
    // A click on a disabled caption returns above and leaves no record.
    m_login.SaveLogRec(kLogContent, QStringLiteral("修改铺面房参数"));
    CmdModify_Click();
}

void ShopSet::LbDel_Click()
{
    if (!m_cmdDel->isEnabled())
        return;
    m_login.SaveLogRec(kLogContent, QStringLiteral("删除铺面房"));
    cmdDel_Click();
}

void ShopSet::LbPrint_Click()
{
    if (m_cmdPrint->isEnabled())
        CmdPrint_Click();
}

void ShopSet::LbSave_Click()
{
    if (m_cmdFile->isEnabled())
        CmdFile_Click();
}

// Sets both buttons from the grid's row count, in which the caption row is included.
void ShopSet::Timer1_Timer()
{
    const bool rows = m_pmxxQd->Rows() >= 1;
    m_cmdPrint->setEnabled(rows);
    m_cmdFile->setEnabled(rows);
}

}  // namespace hostra
