/*
 * Fills a grid with the guests of one room each time the window is activated, and hands a
 * double-clicked guest's folio number to the charges launcher. event() turns the activation into a
 * reload, which reads the stay of the room in Tag, cuts it into rows and refits the columns. Tag
 * has to be set before the window is activated, since an empty one only hides it. m_loading spans
 * the read and its message box, so that reloads do not nest.
 */
#include "client/frontdesk/ui/KfxxFrm.h"

#include "client/common/ui/GridFit.h"
#include "client/core/ProtocolApi.h"
#include "client/frontdesk/rules/RoomGuestList.h"
#include "client/frontdesk/rules/RoomRecordService.h"
#include "client/frontdesk/ui/ChargesWindowLauncher.h"
#include "client/widgets/FlexGrid.h"
#include "shared/ui/MessageSink.h"

#include <QEvent>
#include <QPointer>
#include <QVBoxLayout>

namespace hostra {

namespace {

constexpr int kCentred = 4;
const QString kStayUnread = QStringLiteral("该房间的入住信息读取失败，请重新打开！");

}  // namespace

KfxxFrm::KfxxFrm(QWidget* owner) : KfxxFrm(Protocol(), owner) {}

KfxxFrm::KfxxFrm(ProtocolApi& api, QWidget* owner) : QWidget(owner, Qt::Window), m_api(api)
{
    setObjectName(QStringLiteral("KfxxFrm"));
    setWindowTitle(QStringLiteral("客房详细信息"));
    m_krxxQd = new FlexGrid(this);
    m_krxxQd->setObjectName(QStringLiteral("KrxxQd"));
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_krxxQd);
    connect(m_krxxQd, &FlexGrid::DblClick, this, &KfxxFrm::KrxxQd_DblClick);
    resize(720, 260);
    Form_Load();
}

void KfxxFrm::Form_Load()
{
    const QStringList& headers = GuestListHeaders();
    m_krxxQd->SetRows(1);
    m_krxxQd->SetCols(int(headers.size()));
    m_krxxQd->Matrix().SetRowTexts(0, headers);
    m_krxxQd->SetColAlignment(0, kCentred);
    m_krxxQd->SetColAlignment(1, kCentred);
    AutoFitGrid(*m_krxxQd);
}

bool KfxxFrm::event(QEvent* event)
{
    const bool handled = QWidget::event(event);
    if (event->type() == QEvent::WindowActivate)
        Form_Activate();
    return handled;
}

void KfxxFrm::Form_Activate()
{
    if (m_loading)
        return;
    m_loading = true;
    // Only the header row stays, so a read that fails or finds nothing leaves no guests of an
    // earlier room behind.
    m_krxxQd->SetRows(1);
    if (m_tag.isEmpty()) {
        hide();
        m_loading = false;
        return;
    }
    // The window may be destroyed while the read or a message box runs. self is then null, and no
    // member may be touched, m_loading included.
    const QPointer<KfxxFrm> self(this);
    const CheckedRead read = ReadKfrzxx(m_api, m_tag);
    if (!self)
        return;
    // Judged by the read's outcome: a stay that could not be read is not a
    // room without guests. An item holding only line breaks is no stay.
    QString stay = read.found() ? read.value : QString();
    if (stay.trimmed().isEmpty())
        stay.clear();
    if (stay.isEmpty()) {
        // Hidden first, so that closing the message activates nothing here.
        hide();
        if (read.answered())
            tavo::ui::Messages().showMessage(QStringLiteral("该房间目前没有可供显示的相关数据！"),
                                             QStringLiteral("即将关闭"), tavo::ui::MsgButtons::Ok,
                                             tavo::ui::MsgIcon::None, this);
        else
            tavo::ui::Messages().showMessage(kStayUnread, QStringLiteral("错误"), tavo::ui::MsgButtons::Ok,
                                             tavo::ui::MsgIcon::None, this);
        if (self)
            m_loading = false;
        return;
    }
    const QList<QStringList> rows = GuestListRows(stay);
    // One row more than there are guests, for the header: three guests give four rows and fill
    // rows 1 to 3.
    m_krxxQd->SetRows(int(rows.size()) + 1);
    for (int i = 0; i < rows.size(); ++i)
        m_krxxQd->Matrix().SetRowTexts(i + 1, rows.at(i));
    AutoFitGrid(*m_krxxQd);
    m_loading = false;
}

void KfxxFrm::KrxxQd_DblClick()
{
    // Row 0 holds the headers, so only rows from 1 up can name a guest.
    const int row = m_krxxQd->Row();
    if (row < 1 || row >= m_krxxQd->Rows())
        return;
    const QString folio = m_krxxQd->TextMatrix(row, kGuestListFolioCol);
    if (IsFolioNumberLength(folio))
        ChargesLauncher().OpenCharges(folio, this);
}

}  // namespace hostra
