/*
 * Runs the list window of one front-office register, built entirely from the RegisterMember it is
 * given: columns, buttons, captions, messages and storage item. The grid is the working copy: a
 * save first puts the field texts into a grid row, then writes that row to the server, and a
 * selected row is loaded back into the fields. Writes whose answer was lost are kept in
 * m_unconfirmed and settled at opening and again before an add, a settling or a deletion. Photos
 * wait in the work folder until their record is saved, with m_takenPhotos telling which row may
 * send them. Server calls and messages can outlast the window, so the methods hold a QPointer to
 * it and test that before touching members again.
 */
#include "client/registers/ui/RegisterTemplate.h"

#include "client/common/rules/CategoryRules.h"
#include "client/common/rules/CmnGrdRules.h"
#include "client/common/rules/KeptRetry.h"
#include "client/common/rules/KeptSettling.h"
#include "client/common/rules/SettledUpload.h"
#include "client/common/ui/CmnGrd.h"
#include "client/common/ui/CmnQuery.h"
#include "client/common/ui/GridFit.h"
#include "client/common/ui/GridRows.h"
#include "client/common/ui/GridSort.h"
#include "client/common/ui/GridTextIo.h"
#include "client/common/ui/LoadParaList.h"
#include "client/common/ui/RecordGridIo.h"
#include "client/common/ui/SaveUnconfirmed.h"
#include "client/common/ui/WindowHelpers.h"
#include "client/core/AppPaths.h"
#include "client/core/ClockService.h"
#include "client/core/LoginSession.h"
#include "client/core/ParameterSet.h"
#include "client/core/ProtocolApi.h"
#include "client/devices/rules/PhotoName.h"
#include "client/devices/ui/AutoCam.h"
#include "client/devices/ui/PicForm.h"
#include "client/devices/ui/ShowStoredPhoto.h"
#include "client/registers/rules/RegisterRules.h"
#include "client/widgets/FlexGrid.h"
#include "client/widgets/ImageButton.h"
#include "client/widgets/TypeOverValue.h"
#include "shared/text/Money.h"
#include "shared/text/TextUtil.h"
#include "shared/ui/MessageSink.h"

#include <QComboBox>
#include <QDateEdit>
#include <QFile>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QRegularExpressionValidator>
#include <QStyle>
#include <QTabWidget>
#include <QVBoxLayout>

#include <algorithm>

namespace hostra {

namespace {

using tavo::ui::Messages;
using tavo::ui::MsgButtons;
using tavo::ui::MsgIcon;

// Shared by the pickers' display, the text stored in a record and the parsing in ShowSelectedRow.
// Changing it would leave dates already stored unreadable to the pickers.
const QString kDateFormat = QStringLiteral("yyyy-MM-dd");
const QString kTimeFormat = QStringLiteral("HH:mm:ss");
const QString kErrorTitle = QStringLiteral("意外错误");
const QString kForbiddenTitle = QStringLiteral("操作禁止");
const QString kHintTitle = QStringLiteral("提示");
// Names the parameter that holds the photo folder. Viewing and uploading both read it, so they
// look in the same place.
const QString kPhotoFolderParam = QStringLiteral("SwzpLj");
const QString kUploadFailed = QStringLiteral("照片上传失败");

// The switch has no default label, so a compiler that checks enum switches can point out a role
// added later. The return below it serves a value outside the enum.
QStyle::StandardPixmap IconOf(ButtonRole role)
{
    switch (role) {
    case ButtonRole::Add:
        return QStyle::SP_FileDialogNewFolder;
    case ButtonRole::Settle:
        return QStyle::SP_DialogSaveButton;
    case ButtonRole::Delete:
        return QStyle::SP_TrashIcon;
    case ButtonRole::Range:
        return QStyle::SP_BrowserReload;
    case ButtonRole::History:
        return QStyle::SP_FileDialogContentsView;
    case ButtonRole::File:
        return QStyle::SP_DriveFDIcon;
    case ButtonRole::Print:
        return QStyle::SP_FileDialogDetailedView;
    case ButtonRole::ItemPhoto:
    case ButtonRole::ClaimPhoto:
        return QStyle::SP_DesktopIcon;
    }
    return QStyle::SP_FileIcon;
}

}  // namespace

// Delegates to the constructor below with the application-wide protocol, clock and login session.
RegisterTemplate::RegisterTemplate(const RegisterMember& member, QWidget* owner)
    : RegisterTemplate(member, Protocol(), Clock(), CurrentSession(), owner)
{
}

// Takes its services from the caller. The loading runs inside the constructor, so server requests
// and messages can occur before the caller holds the finished window.
RegisterTemplate::RegisterTemplate(const RegisterMember& member, ProtocolApi& api, const ClockService& clock,
                                   const LoginSession& session, QWidget* owner)
    : QWidget(owner, Qt::Window), m_member(member), m_api(api), m_clock(clock), m_session(session),
      m_delay([](int ms) { DelayMs(ms); })
{
    setObjectName(m_member.window);
    setWindowTitle(m_member.caption);
    // The controls must exist before Form_Load, which fills the grid, the operator boxes and the
    // category lists through them.
    BuildWindow();
    resize(880, 600);
    Form_Load();
}

// Makes the widget that suits the column's kind and files it in m_controls under its control name.
// An Operator column yields null: its box was made by BuildWindow beforehand. FieldText casts by
// the same kinds, so a widget type changed here must be changed there too.
QWidget* RegisterTemplate::BuildControl(const RegisterColumn& column, QWidget* parent)
{
    QWidget* control = nullptr;
    switch (column.kind) {
    case FieldKind::Key: {
        // Kept in its own member besides m_controls, because adding and settling both take the
        // record key from this box.
        m_number = new QLineEdit(parent);
        // The key names records and archive paths: digits only, 12 at most.
        m_number->setValidator(
            new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]{0,12}")), m_number));
        control = m_number;
        break;
    }
    case FieldKind::Combo: {
        auto* box = new QComboBox(parent);
        // Editable, so that a text outside the category list can be typed, and so that setEditText
        // in ShowSelectedRow works: Qt ignores that call on a box that is not editable.
        box->setEditable(true);
        control = box;
        break;
    }
    case FieldKind::Date: {
        auto* box = new QDateEdit(parent);
        box->setDisplayFormat(kDateFormat);
        box->setCalendarPopup(true);
        // The day comes from the window's clock service, as do the proposals and the settling
        // date, so all of them agree.
        box->setDate(m_clock.today());
        control = box;
        break;
    }
    case FieldKind::Photo: {
        auto* box = new QLineEdit(parent);
        // Only the camera names a photo.
        box->setReadOnly(true);
        control = box;
        break;
    }
    case FieldKind::Operator:
        return nullptr;  // one of the operator fields
    case FieldKind::Text:
    case FieldKind::Amount:
    case FieldKind::Time:
        control = new QLineEdit(parent);
        break;
    }
    control->setObjectName(column.control);
    // The control name is the key by which every later lookup finds the widget, so two columns
    // must not share one.
    m_controls.insert(column.control, control);
    // The number, the operator and the time a new entry is proposed are
    // typed over.
    const bool proposed = (column.kind == FieldKind::Text && (column.proposal == Proposal::OperatorName ||
                                                              column.proposal == Proposal::OperatorDept)) ||
                          (column.kind == FieldKind::Time && column.proposal == Proposal::Now);
    // The cast holds because Key, Text and Time columns all get a QLineEdit above. Another kind
    // added to this condition would need the same widget.
    if (column.kind == FieldKind::Key || proposed)
        TypeOverValue(*static_cast<QLineEdit*>(control));
    return control;
}

// Tells TakeAs whether the present texts are proposals or real content: true after Prepare, false
// once an entry is stored or a listed row is shown.
void RegisterTemplate::TakeFieldsAs(bool proposals)
{
    TakeAs(m_controls.values(), proposals);
}

// Index 0 of each pair of arrays is the entry side and index 1 the result side. A register with
// two tabs gets a page for each side with its own buttons; any other gets two frames next to each
// other above one common row of buttons.
void RegisterTemplate::BuildWindow()
{
    m_grid = new FlexGrid(this);
    m_grid->setObjectName(m_member.grid);
    if (!m_member.tabs.isEmpty())
        m_grid->setToolTip(QStringLiteral("单击列头排序"));

    // Exactly two captions are required, since the loop below reads tabs[0] and tabs[1].
    const bool tabbed = m_member.tabs.size() == 2;
    QWidget* sides[2];
    if (tabbed) {
        m_tabs = new QTabWidget(this);
        m_tabs->setObjectName(m_member.tabControl);
        for (int i = 0; i < 2; ++i) {
            sides[i] = new QWidget(m_tabs);
            m_tabs->addTab(sides[i], m_member.tabs[i]);
        }
    } else {
        // The loop variable is a reference to the pointer, so the new frame is stored in the array
        // itself.
        for (QWidget*& side : sides)
            side = new QGroupBox(this);
    }
    QGridLayout* forms[2] = {new QGridLayout, new QGridLayout};
    int lines[2] = {0, 0};
    const auto addLine = [&](FieldPhase phase, const QString& label, QWidget* control) {
        const int s = phase == FieldPhase::Entry ? 0 : 1;
        const int line = lines[s]++;
        // Two label-control pairs a line.
        forms[s]->addWidget(new QLabel(label, sides[s]), line / 2, (line % 2) * 2);
        forms[s]->addWidget(control, line / 2, (line % 2) * 2 + 1);
    };

    // These boxes have to exist before the columns are built: for an Operator column BuildControl
    // returns null, and the loop below then fetches the box from m_controls by its name.
    for (const OperatorField& field : m_member.operators) {
        auto* box = new QLineEdit(this);
        box->setObjectName(field.control);
        // Filled from the login session; never typed.
        box->setReadOnly(true);
        m_controls.insert(field.control, box);
    }
    for (const RegisterColumn& column : m_member.columns) {
        const int s = column.phase == FieldPhase::Entry ? 0 : 1;
        QWidget* control = BuildControl(column, sides[s]);
        if (!control)
            control = m_controls.value(column.control);
        // An Operator column whose control no operator field supplies gets no line in the form.
        if (control)
            addLine(column.phase, column.label, control);
    }
    // Operator fields that are no column stand below the entry fields.
    for (const OperatorField& field : m_member.operators) {
        const bool isColumn = std::any_of(m_member.columns.begin(), m_member.columns.end(),
                                          [&field](const RegisterColumn& c) { return c.control == field.control; });
        if (!isColumn)
            addLine(field.side, field.label, m_controls.value(field.control));
    }

    QHBoxLayout* buttonRows[2] = {new QHBoxLayout, new QHBoxLayout};
    auto* bottom = new QHBoxLayout;
    for (const RegisterButton& spec : m_member.buttons) {
        auto* button = new ImageButton(style()->standardIcon(IconOf(spec.role)), spec.toolTip, this);
        button->setObjectName(spec.control);
        // Filed by role, so a register can have one reachable button for each role; a second one
        // of the same role would replace the first here and stay unconnected.
        m_buttons.insert(int(spec.role), button);
        if (tabbed)
            buttonRows[spec.side == FieldPhase::Entry ? 0 : 1]->addWidget(button);
        else
            bottom->addWidget(button);
    }
    for (int s = 0; s < 2; ++s) {
        // Nesting the form and button layouts in a layout that is set on the side makes Qt give
        // their widgets that side as parent. This moves the operator boxes and tab buttons,
        // created on the window, into their page or frame.
        auto* layout = new QVBoxLayout(sides[s]);
        layout->addLayout(forms[s]);
        if (tabbed) {
            buttonRows[s]->addStretch();
            layout->addLayout(buttonRows[s]);
        } else {
            // Without tabs this row was never attached to a widget or another layout, so nothing
            // else would free it.
            delete buttonRows[s];
        }
        layout->addStretch();
    }

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_grid, 1);
    if (tabbed) {
        layout->addWidget(m_tabs);
    } else {
        auto* frames = new QHBoxLayout;
        frames->addWidget(sides[0], 2);
        frames->addWidget(sides[1], 1);
        layout->addLayout(frames);
        bottom->addStretch();
        layout->addLayout(bottom);
    }

    // Skips roles for which the register has no button, so the one list of connections below
    // serves every register.
    const auto bind = [this](ButtonRole role, void (RegisterTemplate::*slot)()) {
        if (ImageButton* button = Button(role))
            connect(button, &QAbstractButton::clicked, this, slot);
    };
    bind(ButtonRole::Add, &RegisterTemplate::CmdAdd_Click);
    bind(ButtonRole::Settle, &RegisterTemplate::Settle_Click);
    bind(ButtonRole::Delete, &RegisterTemplate::cmdDel_Click);
    bind(ButtonRole::Range, &RegisterTemplate::CmdRange_Click);
    bind(ButtonRole::History, &RegisterTemplate::HistCmd_Click);
    bind(ButtonRole::File, &RegisterTemplate::CmdFile_Click);
    bind(ButtonRole::Print, &RegisterTemplate::CmdPrint_Click);
    bind(ButtonRole::ItemPhoto, &RegisterTemplate::CmdPhoto_Click);
    bind(ButtonRole::ClaimPhoto, &RegisterTemplate::CmdPhoto1_Click);
    connect(m_grid, &FlexGrid::Click, this, &RegisterTemplate::Grid_Click);
}

// Form_Load sets this at its start and clears it at its end. Its early returns leave it set, which
// does not matter: they are taken when the window no longer exists.
void RegisterTemplate::SetBusy(bool busy)
{
    m_busy = busy;
    if (busy)
        setCursor(Qt::WaitCursor);
    else
        unsetCursor();
}

// Waits for the operator's answer, during which the window may go away; a caller that still uses
// members afterwards tests its QPointer first.
void RegisterTemplate::Message(const QString& text, const QString& title)
{
    Messages().showMessage(text, title, MsgButtons::Ok, MsgIcon::None, this);
}

// Fills the window in a fixed order: operator boxes, list, category boxes, and then the settling
// of earlier saves, which updates rows in the list already loaded. A list that could not be read
// is told, and the rest of the loading still goes on.
void RegisterTemplate::Form_Load()
{
    const QPointer<RegisterTemplate> self(this);
    // Worked out once here; the saves, deletions and moves below all use it together with the
    // member's item.
    m_database = RegisterDatabase(m_member);
    for (const OperatorField& field : m_member.operators) {
        auto* box = qobject_cast<QLineEdit*>(m_controls.value(field.control));
        box->setText(field.value == OperatorValue::Name ? m_session.userName : m_session.dept);
    }
    const QStringList captions = m_member.captions();
    // Leaves just the caption row. Row 0 holds the captions from here on, so entries start at row
    // 1.
    m_grid->SetRows(1);
    m_grid->SetCols(int(captions.size()));
    m_grid->Matrix().SetRowTexts(0, captions);

    SetBusy(true);
    const ReadOutcome listed = FillGridFromList(m_api, m_database, m_member.item, m_grid, 0);
    if (!self)
        return;
    // An unread register is not shown as an empty one.
    if (listed == ReadOutcome::Failed) {
        Message(m_member.caption + QStringLiteral("清单读取失败，请重新打开！"), QStringLiteral("错误"));
        if (!self)
            return;
    }
    for (const RegisterColumn& column : m_member.columns) {
        // Columns without a category have no list to load. One that has a category must be a
        // Combo, since its control is cast to a combo box and handed on.
        if (column.category.isEmpty())
            continue;
        auto* box = qobject_cast<QComboBox*>(m_controls.value(column.control));
        load_ParaList(m_api, box, CategoryDatabase(), column.category);
        if (!self)
            return;
        // Clears the choice after loading, so that the first category does not stand in the box as
        // if the clerk had picked it.
        box->setCurrentIndex(-1);
    }
    // What an earlier click left unconfirmed is settled and told where the
    // clerk first sees the register, before he can act.
    SettleEarlierSaves();
    if (!self)
        return;
    SetBusy(false);
    if (m_tabs)
        m_tabs->setCurrentIndex(0);
}

// The key at index i belongs to grid row i + 1. Callers therefore write indexOf(key) + 1 to find a
// row, and a key that is not listed gives -1 + 1 = 0, the caption row, which they treat as not
// found. A blank row contributes an empty key.
QStringList RegisterTemplate::ListedKeys() const
{
    QStringList keys;
    for (int r = 1; r < m_grid->Rows(); ++r)
        keys << m_grid->TextMatrix(r, 0);
    return keys;
}

// Tells the clerk itself when the key is refused, so a caller simply returns on false.
bool RegisterTemplate::CheckKey(const QString& key)
{
    if (IsRegisterKey(key))
        return true;
    Message(kBadKeyMessage, kMissingTitle);
    return false;
}

// Gives a field in the form in which it goes into the grid and the record: a date in kDateFormat
// and an amount as Money's own text, so that different ways of typing one amount are stored alike.
QString RegisterTemplate::FieldText(int col) const
{
    const RegisterColumn& column = m_member.columns.at(col);
    QWidget* control = m_controls.value(column.control);
    switch (column.kind) {
    case FieldKind::Amount:
        return tavo::Money::Read(qobject_cast<QLineEdit*>(control)->text()).toString();
    case FieldKind::Combo:
        return qobject_cast<QComboBox*>(control)->currentText();
    case FieldKind::Date:
        return qobject_cast<QDateEdit*>(control)->date().toString(kDateFormat);
    case FieldKind::Key:
    case FieldKind::Text:
    case FieldKind::Time:
    case FieldKind::Photo:
    case FieldKind::Operator:
        break;
    }
    return qobject_cast<QLineEdit*>(control)->text();
}

// One button has two meanings. With the number empty or already listed it prepares a new entry;
// otherwise it stores the fields. So a first click proposes a number, a second stores the entry
// under it, and a third finds it listed and proposes the next. A failed save leaves its number
// unlisted, so the click after it stores again.
void RegisterTemplate::CmdAdd_Click()
{
    // A close meanwhile waits for the save's end (WindowBusy).
    const WindowBusy busy(this);
    const QString key = m_number->text();
    if (key.isEmpty() || ListedKeys().contains(key))
        Prepare();
    else
        Store();
}

// Proposes a number and refills the fields from one reading of the clock, so that the number, the
// dates and the time agree. Nothing is stored or listed yet.
void RegisterTemplate::Prepare()
{
    const QDateTime now = m_clock.now();
    // Gives 12 digits, the most the number box accepts: 14:07:09 on 3 May 2024 becomes
    // 240503140709. FindFreeKey may still choose another number when the entry is stored.
    m_number->setText(now.toString(QStringLiteral("yyMMddHHmmss")));
    for (const RegisterColumn& column : m_member.columns) {
        QWidget* control = m_controls.value(column.control);
        // A Keep column holds on to its last text, which spares retyping it over a run of similar
        // entries.
        if (column.kind == FieldKind::Key || column.proposal == Proposal::Keep || !control)
            continue;
        // A date picker has no empty state, so each one that is not Keep goes to today, whatever
        // its proposal.
        if (auto* picker = qobject_cast<QDateEdit*>(control)) {
            picker->setDate(now.date());
            continue;
        }
        // Stays empty unless a proposal below fills it, and so clears what the previous entry left
        // in the field.
        QString text;
        if (column.proposal == Proposal::OperatorName)
            text = m_session.userName;
        else if (column.proposal == Proposal::OperatorDept)
            text = m_session.dept;
        else if (column.proposal == Proposal::Now && column.kind == FieldKind::Time)
            text = now.toString(kTimeFormat);
        if (auto* combo = qobject_cast<QComboBox*>(control)) {
            // The order matters: clearing the index also clears the edit text, so the proposal has
            // to be set after it.
            combo->setCurrentIndex(-1);
            combo->setEditText(text);
        } else if (auto* box = qobject_cast<QLineEdit*>(control)) {
            box->setText(text);
        }
    }
    // Proposed anew, also where a proposal reads as the last entry's.
    TakeFieldsAs(true);
}

// Builds the row an add stores. Result columns go in blank unless the register stores results with
// an add and the result box holds text; then all of them are taken. A result left in the fields
// from another entry is thus kept out of a new one in a register that settles separately. Cell 0
// is the key passed in, not the text of the number box.
QStringList RegisterTemplate::EntryCells(const QString& key) const
{
    QStringList cells;
    const bool withResult = m_member.addStoresResult && !FieldText(m_member.resultCol).isEmpty();
    for (int c = 0; c < m_member.columns.size(); ++c) {
        if (c == 0)
            cells << key;
        else if (m_member.columns[c].phase == FieldPhase::Entry || withResult)
            cells << FieldText(c);
        else
            cells << QString();
    }
    return cells;
}

namespace {

// How a register's kept add is told from its kept settling: the add's
// entry carries this subject (an older add carries its identity digest,
// a settling none).
const QString kKeptAddSubject = QStringLiteral("add");

// Relies on Store giving its kept add a subject, while Settle_Click leaves the subject of its kept
// entry untouched.
bool IsKeptSettling(const UnconfirmedWrites::Entry& entry)
{
    return entry.subject.isEmpty();
}

}  // namespace

// Digests what makes two entries equal to the clerk. It starts at column 1 because each attempt
// may carry another number. Time and photo cells become empty parts, not dropped ones, so the
// other columns keep their positions. The texts are sanitized, so that cells typed now can be
// compared with cells read back from a stored record.
QString RegisterTemplate::EntryEqual(const QStringList& cells) const
{
    QStringList parts;
    for (int c = 1; c < m_member.columns.size(); ++c) {
        const FieldKind kind = m_member.columns[c].kind;
        parts << (kind == FieldKind::Time || kind == FieldKind::Photo ? QString()
                                                                       : tavo::SanitizeFieldText(cells.value(c)));
    }
    return EqualDigest(QStringLiteral("register entry"), parts);
}

// Built from the key alone: a second settling of the same entry counts as a repeat even when its
// result differs, and the clerk is asked about it.
QString RegisterTemplate::ResultEqual(const QString& key) const
{
    return EqualDigest(QStringLiteral("register settling"), {key});
}

// Settles what m_unconfirmed still holds and tells the clerk the outcome. Returns true when the
// window still stands and nothing is left unsettled; Store, Settle_Click and cmdDel_Click go no
// further on false. The optional redoes picks out a write found not stored that the current click
// will make anyway, so it is not reported as lost.
bool RegisterTemplate::SettleEarlierSaves(const std::function<bool(const UnconfirmedWrites::Entry&)>& redoes)
{
    const QString number = m_member.columns.value(0).caption;
    const QString result = m_member.columns.value(m_member.resultCol).caption;
    // The photos of the entries found standing, sent once the clerk is told.
    struct Owed {
        QString key;
        FieldPhase claiming;
        QStringList files;
    };
    // Collected during the settling and sent after it, because an upload needs the entry's row to
    // be in the grid.
    QList<Owed> owed;
    const KeptSettling settling = SettleKeptWhereSeen(
        m_api, m_unconfirmed,
        [&](const UnconfirmedWrites::Entry& entry, const WriteSettlement& settled) -> std::optional<KeptFound> {
            const QString what = number + entry.key;
            if (!settled.written()) {
                if (redoes && redoes(entry))
                    return std::nullopt;
                return KeptFound{what, false, std::nullopt};
            }
            // Stored at that click: listed now, as it stands, as the add
            // lists an entry.
            const int row = RowForKey(*m_grid, 0, entry.key);
            // The row is filled from the record as the store holds it now, so a change made to it
            // since that click is shown as well.
            m_grid->Matrix().SetRowTexts(row, RecordCells(m_member.captions(), entry.key, settled.current, 0));
            owed.append({entry.key, IsKeptSettling(entry) ? FieldPhase::Result : FieldPhase::Entry, entry.files});
            // A settling is named by its number and the result's caption and compared by key; an
            // add is named by its number alone and compared by the digest kept with it.
            if (IsKeptSettling(entry))
                return KeptFoundOf(entry, what, m_unconfirmed.scope(), ResultEqual(entry.key),
                                   what + QStringLiteral("的") + result);
            return KeptFoundOf(entry, what, m_unconfirmed.scope(), entry.equal, what);
        },
        this);
    // Tested before anything else, since the grid and the photo map are gone with the window.
    if (settling.windowGone)
        return false;
    bool uploaded = true;
    // The upload stands to the left of the &&, so the remaining entries are still sent after one
    // has failed. The row is looked up anew; for a key no longer listed it is 0, and nothing is
    // sent. Passing the kept file names lets photos go that this window's m_takenPhotos does not
    // know.
    for (const Owed& o : owed)
        uploaded = UploadPhotos(int(ListedKeys().indexOf(o.key)) + 1, o.claiming, o.files) && uploaded;
    if (!owed.isEmpty())
        AutoFitGrid(*m_grid);
    // A failed upload is told but does not turn the result to false: the record itself is settled,
    // and its photo waits for the next save of the row.
    if (!uploaded) {
        const QPointer<RegisterTemplate> self(this);
        Message(kUploadFailed, kHintTitle);
        if (!self)
            return false;
    }
    return !settling.unsettled;
}

// Stores the fields as a new entry in steps that each may stop it: a valid key, earlier saves
// settled, no unwanted repeat, required fields present, a free number. Then the row is put into
// the grid and saved from there, and its photos follow only after the record is stored.
void RegisterTemplate::Store()
{
    const QPointer<RegisterTemplate> self(this);
    if (!CheckKey(m_number->text()))
        return;
    // An earlier add whose answer was lost, here or before the window was
    // closed or the program started again, is settled first and told; one
    // found not stored that holds what the fields hold now (its number,
    // time of day and photos aside) is made by this add.
    const QString equal = EntryEqual(EntryCells(QString()));
    // Picks a kept add whose digest matches the fields now. One kept without a digest does not
    // match, so it is reported as not stored instead of being taken for this entry.
    const bool settled = SettleEarlierSaves([&](const UnconfirmedWrites::Entry& entry) {
        return !IsKeptSettling(entry) && !entry.equal.isEmpty() && entry.equal == equal;
    });
    if (!self || !settled)
        return;
    // An entry equal to one this workstation left unconfirmed and found
    // standing, which the register still holds: the clerk says whether this
    // is another.
    const StandingCheck registerHoldsIt = EqualRecordAtPlace(m_api, [this](const QString& value) {
        return EntryEqual(RecordCells(m_member.captions(), QString(), value, 0));
    });
    if (!MayStoreAgain(m_unconfirmed.scope(), equal, AnotherEntryQuestion, registerHoldsIt, this) || !self)
        return;
    QStringList cells;
    // Takes every field, including the result columns that EntryCells may blank, because the check
    // for missing fields judges the form as the clerk sees it.
    for (int c = 0; c < m_member.columns.size(); ++c)
        cells << FieldText(c);
    const QString missing = MissingFieldMessage(m_member, cells);
    if (!missing.isEmpty()) {
        Message(missing, kMissingTitle);
        return;
    }
    // The listed numbers are passed along so that a number already in the grid can be avoided. The
    // key returned may differ from the one typed, which is why the number box is set again below.
    const FreeKey free =
        FindFreeKey(m_api, m_database, m_member.item, m_number->text(), ListedKeys(), m_clock, m_delay);
    if (!self)
        return;
    if (!free.found) {
        Message(m_member.saveFailed, kErrorTitle);
        return;
    }
    // The fields as they stand after the waits.
    cells = EntryCells(free.key);

    // The last row is reused when its key is blank, as DropRow leaves it after the final entry is
    // removed. In a grid with captions alone, the last row is row 0 with its caption text, so a
    // row is added.
    const bool added = !m_grid->TextMatrix(m_grid->Rows() - 1, 0).isEmpty();
    if (added)
        m_grid->SetRows(m_grid->Rows() + 1);
    const int row = m_grid->Rows() - 1;
    m_grid->Matrix().SetRowTexts(row, cells);
    m_number->setText(free.key);
    // Saves from the grid row, so the cells must be in place before this call. The grid may change
    // during the wait, hence the row checks after a failure.
    const int code = SaveGridRow(m_api, m_database, m_member.item, free.key, 0, *m_grid, row, &m_unconfirmed);
    if (!self)
        return;
    // The photos the add would send, taken before its row goes.
    const QStringList photos = code == kWriteUnconfirmed ? PhotosWaiting(row, FieldPhase::Entry) : QStringList();
    if (code != 0) {
        // Nothing listed that is not stored: the number box keeps the key,
        // so the next add stores the fields again (after settling a write
        // whose outcome is not known).
        if (added && row == m_grid->Rows() - 1)
            m_grid->SetRows(row);
        else if (row < m_grid->Rows())
            m_grid->Matrix().SetRowTexts(row, QStringList(m_grid->Cols()));
        if (code == kWriteUnconfirmed) {
            // Kept as an add, with what makes it equal to another, so that
            // it is told as such wherever it is settled.
            if (std::optional<UnconfirmedWrites::Entry> kept = m_unconfirmed.find(m_database, m_member.item, free.key)) {
                // The entry found is a copy; the subject, digest and photos take effect once
                // keepAgain puts it back.
                kept->subject = kKeptAddSubject;
                kept->equal = EntryEqual(cells);
                kept->files = photos;
                m_unconfirmed.keepAgain(*kept);
            }
            TellSaveUnconfirmed(this);
        } else {
            Message(m_member.saveFailed, kErrorTitle);
        }
    } else {
        // The entry stored stays shown as the row it now is.
        TakeFieldsAs(false);
        // The entry is already stored at this point, so a failed photo does not undo the row or
        // the record.
        if (!UploadPhotos(row, FieldPhase::Entry))
            Message(kUploadFailed, kHintTitle);
    }
    if (self)
        AutoFitGrid(*m_grid);
}

// Writes the result side of an entry that is already listed, found by the number box and not by
// the selected row. The entry side is not taken from the fields, so edits made there are not saved
// by this button.
void RegisterTemplate::Settle_Click()
{
    // A close meanwhile waits for the save's end (WindowBusy).
    const WindowBusy busy(this);
    const QPointer<RegisterTemplate> self(this);
    const QString key = m_number->text();
    // Needs at least one row below the captions and a number to look for; without them the click
    // does nothing and says nothing.
    if (m_grid->Rows() < 2 || key.isEmpty())
        return;
    if (!CheckKey(key))
        return;
    if (FieldText(m_member.resultCol).isEmpty()) {
        Message(m_member.settleWithoutResult, QStringLiteral("操作错误"));
        return;
    }
    // A settling kept unconfirmed for this entry is made again by this
    // click when it was not stored; found stored, the clerk says whether
    // to settle the entry once more.
    const bool settled = SettleEarlierSaves([&key](const UnconfirmedWrites::Entry& entry) {
        return entry.key == key && IsKeptSettling(entry);
    });
    if (!self || !settled)
        return;
    // Asked only while the row holds what that settling wrote.
    if (!MayStoreAgain(m_unconfirmed.scope(), ResultEqual(key), ReviseAgainQuestion, RowHoldsRevision(m_api), this) ||
        !self)
        return;
    // Looked up after the waits above, which may have added or moved rows. A number that is not
    // listed gives 0, and nothing is saved.
    const int row = int(ListedKeys().indexOf(key)) + 1;
    if (row >= 1) {
        const QDate today = m_clock.today();
        // The settling revises the result's columns of the entry as it stands.
        QList<int> revised;
        for (int c = 0; c < m_member.columns.size(); ++c) {
            const RegisterColumn& column = m_member.columns[c];
            if (column.phase != FieldPhase::Result)
                continue;
            // Collects the columns this save may change. Passed to SaveGridRow, they limit the
            // revision to the result side of the record.
            revised << c;
            QWidget* control = m_controls.value(column.control);
            // The day of settling, whatever the picker showed.
            if (auto* picker = qobject_cast<QDateEdit*>(control))
                picker->setDate(today);
            if (column.kind == FieldKind::Text && column.proposal == Proposal::OperatorName) {
                auto* box = qobject_cast<QLineEdit*>(control);
                // A name already in the box stands, so one clerk can record a settling done by
                // another.
                if (box->text().isEmpty())
                    box->setText(m_session.userName);
            }
            // Reads the field after the date and the name have been filled in above, so the grid
            // and the record receive those values.
            m_grid->SetTextMatrix(row, c, FieldText(c));
        }
        const int code = SaveGridRow(m_api, m_database, m_member.item, key, 0, *m_grid, row, &m_unconfirmed, revised);
        if (!self)
            return;
        if (code == kWriteUnconfirmed) {
            // The names go with the kept write, so that SettleEarlierSaves can send the pictures
            // if the settling turns out to be stored.
            KeepPhotosWith(key, PhotosWaiting(row, FieldPhase::Result));
            TellSaveUnconfirmed(this);
        } else if (code != 0) {
            Message(m_member.settleFailed, kErrorTitle);
        } else if (!UploadPhotos(row, FieldPhase::Result)) {
            Message(kUploadFailed, kHintTitle);
        }
        if (!self)
            return;
    }
    AutoFitGrid(*m_grid);
}

// Takes an entry's row out of the grid. The last remaining one is blanked instead of deleted, so
// the grid keeps a row below the captions, which Store fills with the next new entry. Rows outside
// the entries, the caption row among them, are left alone.
void RegisterTemplate::DropRow(int row)
{
    if (row < 1 || row >= m_grid->Rows())
        return;
    if (row == 1 && m_grid->Rows() == 2)
        m_grid->Matrix().SetRowTexts(1, QStringList(m_grid->Cols()));
    else
        DeleteGridRow(*m_grid, row, -1);
}

// Judges the selected row by the register's rules first, then settles earlier saves, and deletes
// on the server before it touches the grid. The row goes once the deletion is confirmed.
void RegisterTemplate::cmdDel_Click()
{
    // A close meanwhile waits for the save's end (WindowBusy).
    const WindowBusy busy(this);
    QList<QStringList> rows;
    for (int r = 1; r < m_grid->Rows(); ++r)
        rows << m_grid->Matrix().RowTexts(r);
    int row = m_grid->Row();
    // The rows handed over leave out the captions, so grid row 3 is index 2 there. With the
    // caption row selected the index is -1.
    switch (JudgeDelete(m_member, rows, row - 1, m_clock.today(), m_session.userName, m_session.dept)) {
    case DeleteVerdict::Ignore:
        return;
    case DeleteVerdict::BadKey:
        Message(kBadKeyMessage, kMissingTitle);
        return;
    case DeleteVerdict::NotToday:
        Message(m_member.deleteNotToday, kForbiddenTitle);
        return;
    case DeleteVerdict::NotOwn:
        Message(m_member.deleteNotOwn, kForbiddenTitle);
        return;
    case DeleteVerdict::Allow:
        break;
    }
    const QPointer<RegisterTemplate> self(this);
    // Remembered as text, because the settling and the deletion may change the order or number of
    // rows while they wait.
    const QString key = m_grid->TextMatrix(row, 0);
    if (!SettleEarlierSaves() || !self)
        return;
    // A deletion whose answer was lost is found gone.
    const WriteSettlement deleted = DeleteSettled(m_api, m_database, m_member.item, key);
    if (!self)
        return;
    if (deleted.state == WriteState::Unknown) {
        // The row stays: the same button again finds the entry gone or
        // deletes it.
        TellSaveUnconfirmed(this);
        return;
    }
    if (!deleted.written()) {
        Message(QStringLiteral("数据删除失败,请再试一次！"), kErrorTitle);
        return;
    }
    // Finds the row again by its key; it may have moved, or gone from the grid, during the
    // requests.
    row = int(ListedKeys().indexOf(key)) + 1;
    if (row < 1)
        return;
    // Loads the deleted entry into the fields before its row goes. Its number is then no longer
    // listed, so the add button would store the same fields again.
    ShowSelectedRow(row);
    DropRow(row);
}

// Copies a grid row into the fields for viewing or revision. Adding afterwards starts a new entry,
// because the number shown is a listed one.
void RegisterTemplate::ShowSelectedRow(int row)
{
    if (row < 1 || row >= m_grid->Rows())
        return;
    for (int c = 0; c < m_member.columns.size(); ++c) {
        const RegisterColumn& column = m_member.columns[c];
        if (column.kind == FieldKind::Operator)
            continue;  // the operator fields keep the operator
        QWidget* control = m_controls.value(column.control);
        const QString cell = m_grid->TextMatrix(row, c);
        if (auto* picker = qobject_cast<QDateEdit*>(control)) {
            // An empty or malformed date leaves the picker on the day it showed before, since a
            // picker cannot be blank.
            const QDate day = QDate::fromString(cell, kDateFormat);
            if (day.isValid())
                picker->setDate(day);
        } else if (auto* combo = qobject_cast<QComboBox*>(control)) {
            // Sets the text without choosing a list item, so a stored value that has since left
            // the category list still appears.
            combo->setEditText(cell);
        } else if (auto* box = qobject_cast<QLineEdit*>(control)) {
            box->setText(column.kind == FieldKind::Amount ? tavo::FormatMoney(cell) : cell);
        }
    }
    // The row's fields, loaded for revision: never typed over.
    TakeFieldsAs(false);
}

// A click on the captions sorts the list. A click on an entry loads it into the fields, and one on
// a filled photo cell shows the picture first.
void RegisterTemplate::Grid_Click()
{
    if (m_grid->Rows() < 2)
        return;
    if (m_grid->MouseRow() == 0) {
        SortGridByHeader(*m_grid);
        return;
    }
    const int row = m_grid->Row();
    if (row < 1)
        return;
    const int col = m_grid->Col();
    const QString cell = m_grid->TextMatrix(row, col);
    if (col >= 0 && col < m_member.columns.size() && m_member.columns[col].kind == FieldKind::Photo &&
        !cell.isEmpty()) {
        const QPointer<RegisterTemplate> self(this);
        // The name is checked before it is used to fetch a file; an unsuitable one skips the
        // request and gets the same warning as a picture that could not be read.
        const bool shown = IsRegisterPhotoName(cell) &&
                           PopupStoredPhoto(m_api, ParaTexts().Text(kPhotoFolderParam), cell) == StoredPhoto::Shown;
        if (!self)
            return;
        if (!shown)
            Messages().showMessage(QStringLiteral("照片文件读取失败，若需要查看，请再次点击本行！"), kHintTitle,
                                   MsgButtons::Ok, MsgIcon::Warning, this);
        // The list may have become shorter while the picture or the warning was open.
        if (!self || row >= m_grid->Rows())
            return;
    }
    ShowSelectedRow(row);
}

// Moves the settled entries, those with a text in the result column, into the archive that belongs
// to their number. Entries without a result stay, and so do those whose number yields no archive.
void RegisterTemplate::CmdRange_Click()
{
    // A close meanwhile waits for the save's end (WindowBusy).
    const WindowBusy busy(this);
    const QPointer<RegisterTemplate> self(this);
    bool failed = false;
    bool unconfirmed = false;
    // Runs from the bottom up because DropRow shifts the rows below the one it removes: with rows
    // 1 to 5, dropping row 5 and then row 4 leaves 1 to 3 where they were.
    for (int r = m_grid->Rows() - 1; r >= 1; --r) {
        // The first test covers a list that became shorter during the previous move's wait.
        if (r >= m_grid->Rows() || m_grid->TextMatrix(r, m_member.resultCol).isEmpty())
            continue;
        const QString key = m_grid->TextMatrix(r, 0);
        const QString archive = RegisterArchiveOfKey(m_member, key);
        if (archive.isEmpty())
            continue;
        // Item and key stay the same in the archive, so moving an entry again meets its own
        // earlier copy and not a new place.
        const int code = MoveRecord(m_api, m_database, m_member.item, key, archive, m_member.item, key);
        if (!self)
            return;
        // An entry the register no longer holds was moved already (by an
        // earlier archive whose answer was lost): done, not failed.
        const bool moveFailed = MoveFailed(m_api, m_database, m_member.item, key, code);
        if (!self)
            return;
        if (!moveFailed)
            DropRow(r);
        else
            failed = true;
        unconfirmed = unconfirmed || code == kWriteUnconfirmed;
    }
    // An entry that stayed is told once, so that the operator runs the
    // archive again instead of taking it for done; moved again, it is
    // copied over itself and never stored twice.
    if (unconfirmed)
        TellSaveUnconfirmed(this);
    else if (failed)
        Message(m_member.settleFailed, kErrorTitle);
}

// Asks for conditions and dates in the shared query window, gathers matches from one archive after
// another into the shared result window, and then shows that window modally. The register's own
// grid is not touched.
void RegisterTemplate::HistCmd_Click()
{
    const QPointer<RegisterTemplate> self(this);
    const QStringList captions = m_member.captions();
    QPointer<CmnQuery> query(&CmnQuery::Instance());
    query->DateFrm()->setEnabled(true);
    query->SetDefaultDates();
    query->setWindowTitle(m_member.historyQueryCaption);
    query->SetFields(QStringList{CmnQuery::kKeyField} + captions, captions.first());
    // Emptied first, because the window is shared and could still carry conditions from an earlier
    // search. Empty after closing thus means there is nothing to search for.
    query->SetTag(QString());
    query->ShowModal();
    if (!query || !self)
        return;
    const QString conditions = query->Tag();
    if (conditions.isEmpty())
        return;
    // The dates only choose which monthly archives are searched.
    const QStringList archives =
        RegisterHistoryDatabases(m_member, query->StDay()->date(), query->EndDay()->date());

    CmnGrd& shown = CmnGrd::Instance();
    shown.setWindowTitle(m_member.historyResultCaption);
    shown.show();
    shown.SetViewOnly(1);
    FlexGrid* grd = shown.Grd();
    grd->Clear();
    grd->SetCols(int(captions.size()));
    // Leaves the captions alone in the grid, so a row count of 1 or less after the search means
    // that nothing was found.
    grd->SetRows(1);
    grd->Matrix().SetRowTexts(0, captions);

    int aborted = 0;
    for (const QString& archive : archives) {
        // The result window can be closed between two months. Loaded is asked before Instance is
        // used again for the results.
        if (!query || !CmnGrd::Loaded())
            break;
        query->CmnSearch(archive, m_member.item, conditions, 0, aborted);
        // A stop ends the months; what was found so far is shown.
        if (aborted != 0)
            break;
    }
    if (!CmnGrd::Loaded())
        return;
    CmnGrd& result = CmnGrd::Instance();
    // Hidden before it is shown again as a modal window: Qt does not apply a change of modality to
    // a window that is visible.
    result.hide();
    // An incomplete result is dropped instead of shown, since the clerk could take it for the
    // whole history.
    if (aborted == kSearchUnread) {
        // Told by the search: a part is missing.
        CmnGrd::Unload();
        return;
    }
    if (result.Grd()->Rows() <= 1) {
        Messages().showMessage(QStringLiteral("没有找到满足条件的信息！"), QStringLiteral("重新查询"), MsgButtons::Ok,
                               MsgIcon::None, self);
        CmnGrd::Unload();
        return;
    }
    result.SetTimer1Tag(kCmdCheck);
    result.ShowModal();
    CmnGrd::Unload();
}

void RegisterTemplate::CmdFile_Click()
{
    ExportGridText(*m_grid, m_member.listTitle);
}

void RegisterTemplate::CmdPrint_Click()
{
    CmnGrd::Instance().CmnGrdPrint(*m_grid, m_member.listTitle);
}

// The first photo column of that side, or -1 when it has none, which TakePhoto ignores.
int RegisterTemplate::PhotoCol(FieldPhase phase) const
{
    for (int c = 0; c < m_member.columns.size(); ++c)
        if (m_member.columns[c].kind == FieldKind::Photo && m_member.columns[c].phase == phase)
            return c;
    return -1;
}

void RegisterTemplate::CmdPhoto_Click()
{
    TakePhoto(PhotoCol(FieldPhase::Entry));
}

void RegisterTemplate::CmdPhoto1_Click()
{
    TakePhoto(PhotoCol(FieldPhase::Result));
}

// Takes a picture, moves it into the work folder and puts its name into the field of the given
// column. Neither the grid nor the server knows of it until the next add or settling.
void RegisterTemplate::TakePhoto(int col)
{
    if (col < 0)
        return;
    const QPointer<RegisterTemplate> self(this);
    AutoCam& cam = Cam();
    const bool ready = cam.CamConnect(this, int(tavo::Val(ParaTexts().Text(QStringLiteral("CamDev")))), true);
    if (!self)
        return;
    if (!ready) {
        Message(kNoCamera, kHintTitle);
        return;
    }
    const QString name = cam.GetPhoto();
    // Releases the camera before any of the returns below, so that a rejected picture does not
    // leave it connected.
    cam.CamDisConnect();
    if (!self || IsNoPhoto(name) || name.toUpper() == QStringLiteral("NUL") || !IsRegisterPhotoName(name))
        return;
    // The picture waits for its record's save in the work folder, which
    // outlives the run's picture folder.
    const QString taken = AutoCam::PhotoPath(name);
    const QString waiting = AppPaths::localFileFor(name);
    if (waiting.isEmpty() || !QFileInfo(taken).isFile())
        return;
    // When both paths name the same file there is nothing to move, and the remove below would
    // delete the new picture itself.
    if (QFileInfo(taken).absoluteFilePath() != QFileInfo(waiting).absoluteFilePath()) {
        // Only a picture of this window's own may be replaced.
        const bool occupied = QFileInfo::exists(waiting) || QFileInfo(waiting).isSymLink();
        if (occupied && !m_takenPhotos.contains(name))
            return;
        // QFile::rename does not overwrite an existing file, so an earlier picture of the same
        // name has to go first.
        QFile::remove(waiting);
        if (!QFile::rename(taken, waiting))
            return;
    }
    // An empty value marks a picture that no row has claimed yet. After a failed upload
    // UploadPhotos replaces it with the row's key.
    m_takenPhotos.insert(name, QString());
    qobject_cast<QLineEdit*>(m_controls.value(m_member.columns[col].control))->setText(name);
    PicPopup().PicName->setText(waiting);
}

// Lists the photo names in a row that are still to be sent, each once. The claiming side decides
// which unclaimed pictures the row may take. Names in owed were kept with an unconfirmed write and
// need no claim in m_takenPhotos. The caption row and rows without a key give an empty list.
QStringList RegisterTemplate::PhotosWaiting(int row, FieldPhase claiming, const QStringList& owed) const
{
    QStringList names;
    if (row < 1 || row >= m_grid->Rows())
        return names;
    const QString key = m_grid->TextMatrix(row, 0);
    if (key.isEmpty())
        return names;
    for (int c = 0; c < m_member.columns.size(); ++c) {
        if (m_member.columns[c].kind != FieldKind::Photo)
            continue;
        const QString name = m_grid->TextMatrix(row, c);
        if (!IsRegisterPhotoName(name) || names.contains(name))
            continue;
        // Uploaded before, never taken here, or taken for another row: a
        // work-folder file of that name is not this row's picture.
        const auto taken = m_takenPhotos.constFind(name);
        // A picture already bound to this key qualifies. An unclaimed one goes to an add from any
        // photo column, but to a settling just from a result column: the entry photo taken for a
        // new entry must not be sent by settling another one.
        const bool ours = taken != m_takenPhotos.cend() &&
                          (*taken == key || (taken->isEmpty() && (claiming == FieldPhase::Entry ||
                                                                  m_member.columns[c].phase == FieldPhase::Result)));
        if (ours || owed.contains(name))
            names.append(name);
    }
    return names;
}

// Sends the row's waiting photos and returns false if at least one failed. It is true when there
// was nothing to send, so callers need not ask first. Call it after the record is saved, as it
// reads the names from the grid row.
bool RegisterTemplate::UploadPhotos(int row, FieldPhase claiming, const QStringList& owed)
{
    const QString folder = ParaTexts().Text(kPhotoFolderParam);
    const QString key = row >= 1 && row < m_grid->Rows() ? m_grid->TextMatrix(row, 0) : QString();
    bool sent = true;
    for (const QString& name : PhotosWaiting(row, claiming, owed)) {
        const QString local = AppPaths::localFileFor(name);
        const QFileInfo file(local);
        // A name without a regular file in the work folder has nothing to send. It is forgotten
        // and does not count as a failure, or each later save would report it again.
        if (local.isEmpty() || !file.isFile() || file.isSymLink()) {
            m_takenPhotos.remove(name);
            continue;
        }
        // Only an upload the server holds lets the photo go; otherwise the
        // next save of the row tries again.
        if (UploadSettled(m_api, local, folder + name)) {
            // The local picture is deleted after the upload is confirmed, and its name is dropped
            // so that the row does not look for it again.
            QFile::remove(local);
            m_takenPhotos.remove(name);
        } else {
            // Binds the picture to this row's key, so that a later save of another entry cannot
            // claim it.
            m_takenPhotos.insert(name, key);
            sent = false;
        }
    }
    return sent;
}

// Adds the photo names to the write SaveGridRow kept for this key, and does nothing when none was
// kept. The subject is left as it is, because an empty one is what marks the entry as a settling.
void RegisterTemplate::KeepPhotosWith(const QString& key, const QStringList& photos)
{
    if (photos.isEmpty())
        return;
    if (std::optional<UnconfirmedWrites::Entry> kept = m_unconfirmed.find(m_database, m_member.item, key)) {
        kept->files = photos;
        m_unconfirmed.keepAgain(*kept);
    }
}

}  // namespace hostra
