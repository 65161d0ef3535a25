/*
 * Shows one folio as a grid, a tree and a guest photo, and passes register operations on to a
 * FolioRegister built for each call. A complete number in the folio field goes from Jzh_Change to
 * LoadJzhToGrid, which reads the folio and hands it to ShowFolio or, for another window's grid,
 * straight to fillGrid and fillTree. Events can run during reads and messages: m_loading admits
 * one load at a time, m_pending holds the newest request made meanwhile, and QPointers tell
 * whether the window still exists. fillTree sets m_dbPath, which later tree clicks read from.
 */
#include "client/folios/ui/JzhxxFrm.h"

#include "client/common/ui/GridFit.h"
#include "client/common/ui/KeptWindows.h"
#include "client/common/ui/ProtocolTreeStore.h"
#include "client/core/ClientLink.h"
#include "client/core/ProtocolApi.h"
#include "client/devices/ui/ShowStoredPhoto.h"
#include "client/folios/rules/ChargeKind.h"
#include "client/folios/rules/FolioPaths.h"
#include "client/frontdesk/rules/FolioNumber.h"
#include "client/widgets/FlexGrid.h"
#include "client/widgets/TypeOverValue.h"
#include "shared/text/TextUtil.h"
#include "shared/tree/DatabaseTree.h"
#include "shared/ui/MessageSink.h"

#include <QCloseEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QVBoxLayout>

namespace hostra {

namespace {

// Turns null by itself when the window is destroyed, so Loaded then answers false and the next
// Instance call builds a new window.
QPointer<JzhxxFrm> g_instance;
tavo::TreeStore* g_treeStore = nullptr;

// The photo area in twips, 1440 to the inch: 2 by 2.5 inches, which at 96 dpi makes a frame of 192
// by 240 pixels.
constexpr int kPhotoWidth = 2880;
constexpr int kPhotoHeight = 3600;
constexpr int kCentred = 4;

// The charge items whose entries the tree does not list: the fee window
// shows them.
bool IsChargeItem(const QString& item)
{
    for (const folios::ChargeKind kind :
         {folios::ChargeKind::Deposit, folios::ChargeKind::RoomFee, folios::ChargeKind::Catering,
          folios::ChargeKind::Broadband, folios::ChargeKind::Telephone})
        if (item == folios::ChargeItemName(kind))
            return true;
    return false;
}

}  // namespace

JzhxxFrm& JzhxxFrm::Instance()
{
    if (!g_instance) {
        // Without a bound store the tree reads over the program's connection.
        static ProtocolTreeStore programStore(Serv());
        // The store is chosen only here: one bound through SetFolioTreeStore while the window
        // exists is used from the next window on. The fallback is static because the window goes
        // on using it after this call returns.
        g_instance = new JzhxxFrm(Protocol(), g_treeStore ? *g_treeStore : programStore);
        // The folio typed and the guests it showed are not the next
        // operator's.
        UnloadWhenOperatorLeaves(g_instance);
    }
    return *g_instance;
}

bool JzhxxFrm::Loaded() { return !g_instance.isNull(); }

void JzhxxFrm::SetFolioTreeStore(tavo::TreeStore* store) { g_treeStore = store; }

tavo::TreeStore* JzhxxFrm::FolioTreeStore() { return g_treeStore; }

JzhxxFrm::JzhxxFrm(ProtocolApi& api, tavo::TreeStore& store, QWidget* parent) : QDialog(parent), m_api(api)
{
    setObjectName(QStringLiteral("JzhxxFrm"));
    setWindowTitle(QStringLiteral("结账号详细信息"));
    auto* label1 = new QLabel(QStringLiteral("结账号："), this);
    label1->setObjectName(QStringLiteral("Label1"));
    m_jzh = new QLineEdit(this);
    m_jzh->setObjectName(QStringLiteral("Jzh"));
    // The folio the view opens on is typed over, as in every folio box.
    TypeOverValue(*m_jzh);
    m_jzhmxQd = new FlexGrid(this);
    m_jzhmxQd->setObjectName(QStringLiteral("JzhmxQd"));
    m_jzhmxQd->setToolTip(QStringLiteral("本结账号所有关联房间和客人的简要信息"));
    m_tree = new tavo::DatabaseTree(store, this);
    m_tree->setObjectName(QStringLiteral("RVLTrVw"));
    m_tree->setHeaderHidden(true);
    m_photoFrame = new QWidget(this);
    m_photoFrame->setObjectName(QStringLiteral("PhotoFrame"));
    const int dpi = logicalDpiX();
    m_photoFrame->setFixedSize(FlexGrid::TwipsToPixels(kPhotoWidth, dpi), FlexGrid::TwipsToPixels(kPhotoHeight, dpi));
    m_imgZp = new QLabel(m_photoFrame);
    m_imgZp->setObjectName(QStringLiteral("ImgZp"));
    m_imgZp->setGeometry(m_photoFrame->rect());

    auto* top = new QHBoxLayout;
    top->addWidget(label1);
    top->addWidget(m_jzh);
    top->addStretch(1);
    auto* lower = new QHBoxLayout;
    lower->addWidget(m_tree, 1);
    lower->addWidget(m_photoFrame);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(m_jzhmxQd, 1);
    layout->addLayout(lower, 1);
    resize(760, 560);

    connect(m_jzh, &QLineEdit::textChanged, this, &JzhxxFrm::Jzh_Change);
    connect(m_jzhmxQd, &FlexGrid::Click, this, &JzhxxFrm::JzhmxQd_Click);
    connect(m_jzhmxQd, &FlexGrid::DblClick, this, &JzhxxFrm::JzhmxQd_DblClick);
    connect(m_tree, &QTreeWidget::itemClicked, this, &JzhxxFrm::RVLTrVw_Click);
    Form_Load();
}

JzhxxFrm::~JzhxxFrm() = default;

// Leaves the grid with its header row alone and sets the box photos are fitted to. It uses the
// grid, so the constructor calls it last.
void JzhxxFrm::Form_Load()
{
    const QStringList& headers = folios::FolioViewHeaders();
    m_jzhmxQd->SetRows(1);
    m_jzhmxQd->SetCols(int(headers.size()));
    for (int c = 0; c < headers.size(); ++c)
        m_jzhmxQd->SetTextMatrix(0, c, headers.at(c));
    m_jzhmxQd->SetColAlignment(0, kCentred);
    m_jzhmxQd->SetColAlignment(1, kCentred);
    AutoFitGrid(*m_jzhmxQd);
    m_photoBox = TwipsBox{0, 0, kPhotoWidth, kPhotoHeight};
}

// Calls do not nest, since one false restores the cursor whatever came before. LoadJzhToGrid
// therefore ends its busy stretch before fillTree starts another.
void JzhxxFrm::SetBusy(bool busy)
{
    m_busy = busy;
    if (busy)
        setCursor(Qt::WaitCursor);
    else
        unsetCursor();
}

void JzhxxFrm::Jzh_Change()
{
    if (m_showing)
        return;
    const QString folio = tavo::TrimBlanks(m_jzh->text());
    // This runs at each change of the text, so a number still being typed stops here: eleven
    // digits load nothing, the twelfth starts the read.
    if (!FolioNumber::valid(folio))
        return;
    // Loaded or told, the number is typed over by the next one.
    const TypeOverAfter typeOver(*m_jzh);
    LoadJzhToGrid(folio, m_jzhmxQd);
}

void JzhxxFrm::LoadJzhToGrid(const QString& folio, FlexGrid* grid)
{
    if (!grid || !FolioNumber::valid(folio))
        return;
    if (m_loading) {
        // The newest folio asked for is loaded when this load ends.
        m_pending = folio;
        return;
    }
    const QPointer<JzhxxFrm> self(this);
    const QPointer<FlexGrid> target(grid);
    m_loading = true;
    QString next = folio;
    while (!next.isEmpty()) {
        // Emptied before the read, so that a folio found here afterwards was asked for during it.
        m_pending.clear();
        SetBusy(true);
        const folios::FolioViewSource source = folios::LoadFolioViewSource(m_api, next);
        // The members went with the window, so not even m_loading may be reset here.
        if (!self)
            return;
        SetBusy(false);
        // A newer request makes the result just read worthless. If B and then C are asked for
        // while A is read, A is never shown, B is never read, and C comes next.
        if (!m_pending.isEmpty()) {
            next = m_pending;
            continue;
        }
        // The grid belongs to the caller and may be gone while this window lives on; leaving by
        // break still resets m_loading.
        if (!target)
            break;
        if (target == m_jzhmxQd) {
            ShowFolio(next, source);
        } else {
            fillGrid(*target, source);
            fillTree(next);
        }
        if (!self)
            return;
        // Picks up a folio asked for while this one was being shown, for instance during the tree
        // fill. An empty string ends the loop.
        next = m_pending;
    }
    m_loading = false;
}

void JzhxxFrm::ShowFolio(const QString& folio, const folios::FolioViewSource& source)
{
    if (!FolioNumber::valid(folio))
        return;
    if (tavo::TrimBlanks(m_jzh->text()) != folio) {
        // setText signals the change before it returns, so the flag is needed for this one call
        // only. Without it Jzh_Change would read the same folio again.
        m_showing = true;
        m_jzh->setText(folio);
        m_showing = false;
    }
    m_jzhTag = source.tag();
    // The previous folio's guests leave the grid before a message can appear over it. The message
    // does not end the method: in all four cases the grid and the tree are filled afterwards.
    m_jzhmxQd->SetRows(1);
    switch (source.source) {
    case folios::FolioSource::Snapshot:
        tavo::ui::Messages().showMessage(QStringLiteral("该结账号已经过期或结清！"), QStringLiteral("说明"),
                                         tavo::ui::MsgButtons::Ok, tavo::ui::MsgIcon::Information, this);
        break;
    case folios::FolioSource::None:
        tavo::ui::Messages().showMessage(QStringLiteral("没有这个结账号，请核对！"), QStringLiteral("错误"),
                                         tavo::ui::MsgButtons::Ok, tavo::ui::MsgIcon::Critical, this);
        break;
    case folios::FolioSource::Failed:
        tavo::ui::Messages().showMessage(QStringLiteral("结账号信息读取失败，请稍候再试！"), QStringLiteral("错误"),
                                         tavo::ui::MsgButtons::Ok, tavo::ui::MsgIcon::Critical, this);
        break;
    case folios::FolioSource::Register:
        break;
    }
    fillGrid(*m_jzhmxQd, source);
    fillTree(folio);
}

void JzhxxFrm::fillGrid(FlexGrid& grid, const folios::FolioViewSource& source)
{
    // The grid's own headings decide which columns are filled, so another window's grid may have
    // more of them. One with fewer than the standard set, such as a grid not yet set up, gets the
    // standard headings.
    QStringList headers = grid.Matrix().RowTexts(0);
    if (headers.size() < folios::FolioViewHeaders().size())
        headers = folios::FolioViewHeaders();
    const folios::FolioViewTable table = folios::FolioViewRows(source.record, headers);
    grid.SetRows(1);
    grid.SetCols(int(table.headers.size()));
    for (int c = 0; c < table.headers.size(); ++c)
        grid.SetTextMatrix(0, c, table.headers.at(c));
    // Row 0 holds the headings, so three records need four rows and record r goes to row r + 1.
    grid.SetRows(int(table.rows.size()) + 1);
    for (int r = 0; r < table.rows.size(); ++r)
        grid.Matrix().SetRowTexts(r + 1, table.rows.at(r));
    AutoFitGrid(grid);
}

void JzhxxFrm::fillTree(const QString& folio)
{
    m_dbPath = folios::FolioChargeDb(folio);
    const QPointer<JzhxxFrm> self(this);
    SetBusy(true);
    tavo::LoadItemNodes(*m_tree, m_dbPath, 0);
    QStringList items;
    // The item names are copied out before any records are loaded, because loading adds nodes to
    // the same tree. The window is tested before the tree is touched, as the call above may have
    // outlived it.
    for (int i = 0; self && i < m_tree->topLevelItemCount(); ++i)
        items.append(m_tree->topLevelItem(i)->text(0));
    for (const QString& item : items) {
        if (!self)
            return;
        // A charge item keeps its own node but gets no records beneath it.
        if (!IsChargeItem(item))
            tavo::LoadRecordNodes(*m_tree, m_dbPath, item, 1);
    }
    if (self)
        SetBusy(false);
}

void JzhxxFrm::JzhmxQd_Click()
{
    if (m_busy)
        return;
    SetBusy(true);
    // Cleared before the row is looked at, so a guest without a photo does not appear with the
    // previous guest's picture.
    m_imgZp->clear();
    const int row = m_jzhmxQd->Row();
    const QString name =
        row >= 1 && row < m_jzhmxQd->Rows() ? m_jzhmxQd->TextMatrix(row, folios::kViewPhotoCol) : QString();
    if (!name.isEmpty()) {
        const QPointer<JzhxxFrm> self(this);
        const StoredPhoto shown =
            ShowStoredPhoto(m_api, m_imgZp, ParaTexts().Text(QStringLiteral("KrzpLj")), name, m_photoBox);
        if (!self)
            return;
        // Only a failed read is told; any other outcome passes in silence. The window stays busy
        // until the message is answered, so grid clicks are ignored until then.
        if (shown == StoredPhoto::Failed)
            tavo::ui::Messages().showMessage(QStringLiteral("照片文件读取失败，若需要查看，请再次点击本行！"),
                                             QStringLiteral("提示"), tavo::ui::MsgButtons::Ok,
                                             tavo::ui::MsgIcon::Warning, this);
    }
    SetBusy(false);
}

// Hiding ends the exec in ShowModal. The grid keeps its current row, which the caller can then get
// from ChosenRow.
void JzhxxFrm::JzhmxQd_DblClick() { hide(); }

void JzhxxFrm::RVLTrVw_Click()
{
    tavo::TreeNode* node = m_tree->selectedNode();
    // Charge items have no records loaded here, and m_dbPath may still be filling the tree, so
    // neither case starts a read.
    if (!node || m_tree->busy() || IsChargeItem(node->key()))
        return;
    QString name;
    QString value;
    tavo::ReadSelectedNode(*m_tree, m_dbPath, name, value);
    // When no name comes back, the tooltip stays as it was.
    if (!name.isEmpty())
        m_tree->setToolTip(name + QStringLiteral(" = ") + tavo::DisplayFieldValue(name, value));
}

void JzhxxFrm::ShowModal()
{
    setWindowModality(Qt::ApplicationModal);
    exec();
}

int JzhxxFrm::ChosenRow() const
{
    const int row = m_jzhmxQd->Row();
    // With a heading and two guests Rows() is 3: rows 1 and 2 are returned as they are, while 0
    // and 3 give 0.
    return row >= 1 && row < m_jzhmxQd->Rows() ? row : 0;
}

void JzhxxFrm::closeEvent(QCloseEvent* event)
{
    // A close during a load is held until it ends (WindowBusy); the tree
    // fills by itself.
    if (m_tree->busy()) {
        event->ignore();
        return;
    }
    // The busy test comes first, so a window whose tree is filling is not even hidden. A close
    // that arrives when the window is already hidden goes through to QDialog.
    if (isVisible()) {
        // Other windows keep using the folio shown: closing only hides it.
        event->ignore();
        hide();
        return;
    }
    QDialog::closeEvent(event);
}

folios::FolioRegister JzhxxFrm::registerOps() const
{
    // Built anew for each call, so it takes the login current at that moment. The unsettled writes
    // must outlast it and are therefore lent by address from the window; m_unconfirmed is mutable
    // because this method is const.
    return folios::FolioRegister(m_api, CurrentLogin(), Clock(), &m_unconfirmed);
}

int JzhxxFrm::UpdateJzhByRmRec(const QString& stay, const QString& room)
{
    return registerOps().UpdateJzhByRmRec(stay, room);
}
bool JzhxxFrm::DelRmFromJzh(const QString& folio, const QString& room) { return registerOps().DelRmFromJzh(folio, room); }
bool JzhxxFrm::DelKrFromJzh(const QString& folio, const QString& room, const QString& bed)
{
    return registerOps().DelKrFromJzh(folio, room, bed);
}
QString JzhxxFrm::SaveJzhLsRec(const QString& folio, const QString& text) { return registerOps().SaveJzhLsRec(folio, text); }
QString JzhxxFrm::SaveJzhJzRec(const QString& folio, const QString& text) { return registerOps().SaveJzhJzRec(folio, text); }
QString JzhxxFrm::SaveRmLsToJzh(const QString& folio, const QString& room, const QString& text)
{
    return registerOps().SaveRmLsToJzh(folio, room, text);
}
CheckedRead JzhxxFrm::LoadJzhLastRec(const QString& folio, const QString& item)
{
    return registerOps().LoadJzhLastRec(folio, item);
}
QStringList JzhxxFrm::LoadJzhQd() { return registerOps().LoadJzhQd(); }
bool JzhxxFrm::DelJzh(const QString& folio) { return registerOps().DelJzh(folio); }
bool JzhxxFrm::Jzhjc() { return registerOps().Jzhjc(); }

}  // namespace hostra
