/*
 * Builds a window of two tab pages: a date picker above a call grid on the first, a single grid on
 * the second. The constructor creates the widgets and layouts, then has Form_Load give the call
 * grid its columns and heading from CallCaptions. Each widget has a parent, so Qt deletes them all
 * with the window.
 */
#include "client/telephony/ui/HdfjFrm.h"

#include "client/common/ui/GridFit.h"
#include "client/core/ClockService.h"
#include "client/widgets/FlexGrid.h"

#include <QDateEdit>
#include <QHBoxLayout>
#include <QLabel>
#include <QTabWidget>
#include <QVBoxLayout>

namespace hostra {

namespace {

constexpr int kCentred = 4;  // centre horizontally and vertically

}  // namespace

// The position of a caption is its column number. The text is split at single spaces, so a caption
// cannot contain one, and a doubled space would add an empty column.
const QStringList& HdfjFrm::CallCaptions()
{
    static const QStringList captions =
        QStringLiteral("分机号 所有者 使用者 被叫号码 话始日期 话始时间 通话时长 通话地区 费率类别 总话费 通话费 "
                       "手续费 浮动费 过线费 附加费 建设费 地方费 标志 记录号 话终日期 话终时间 结账号")
            .split(QLatin1Char(' '));
    return captions;
}

// Qt::Window makes this a window of its own even with an owner, which still deletes it when
// destroyed.
HdfjFrm::HdfjFrm(QWidget* owner) : QWidget(owner, Qt::Window)
{
    setObjectName(QStringLiteral("HdfjFrm"));
    setWindowTitle(QStringLiteral("电话话单分拣处理"));
    if (owner)
        setWindowIcon(owner->windowIcon());

    m_ssTab1 = new QTabWidget(this);
    m_ssTab1->setObjectName(QStringLiteral("SSTab1"));
    auto* listPage = new QWidget(m_ssTab1);
    auto* settingsPage = new QWidget(m_ssTab1);
    m_ssTab1->addTab(listPage, QStringLiteral("话单分拣处理清单"));
    m_ssTab1->addTab(settingsPage, QStringLiteral("话单分拣参数设定"));

    m_hdQd = new FlexGrid(listPage);
    m_hdQd->setObjectName(QStringLiteral("HdQd"));
    m_label24 = new QLabel(QStringLiteral("当前处理话单日期："), listPage);
    m_label24->setObjectName(QStringLiteral("Label24"));
    m_billDate = new QDateEdit(listPage);
    m_billDate->setObjectName(QStringLiteral("BillDate"));
    m_billDate->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
    m_billDate->setCalendarPopup(true);
    m_billDate->setToolTip(
        QStringLiteral("党获得焦点时，系统暂停。注意错误的时间设定，将会导致重复话单收取！"));
    // The picker shows today until the sorting is given a behaviour.
    m_billDate->setDate(Clock().today());
    auto* top = new QHBoxLayout;
    top->addWidget(m_label24);
    top->addWidget(m_billDate);
    top->addStretch(1);
    auto* listLayout = new QVBoxLayout(listPage);
    listLayout->addLayout(top);
    listLayout->addWidget(m_hdQd, 1);

    m_msFlexGrid2 = new FlexGrid(settingsPage);
    m_msFlexGrid2->setObjectName(QStringLiteral("MSFlexGrid2"));
    auto* settingsLayout = new QVBoxLayout(settingsPage);
    settingsLayout->addWidget(m_msFlexGrid2);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_ssTab1);
    resize(900, 560);

    // Comes last because it works on m_hdQd, which must exist by then.
    Form_Load();
}

void HdfjFrm::Form_Load()
{
    // The column count is taken from the captions, so the heading row fits when one is added or
    // removed.
    m_hdQd->SetCols(int(CallCaptions().size()));
    m_hdQd->SetFixedCols(3);
    // Leaves the heading row alone, so loading again drops any listed calls.
    m_hdQd->SetRows(1);
    m_hdQd->SetColAlignment(0, kCentred);
    m_hdQd->SetColAlignment(2, kCentred);
    m_hdQd->Matrix().SetRowTexts(0, CallCaptions());
    AutoFitGrid(*m_hdQd);
}

}  // namespace hostra
