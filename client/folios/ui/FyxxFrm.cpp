/*
 * Shows the charges of one folio on tabs, one per kind of charge, with its totals above and an
 * entry panel under each list. A valid number in the folio box goes through Jzh_Change to
 * FreshFyxx, which reads the account, fills the grids, the folio view, the guest and room boxes
 * and the totals, and then settles postings left unconfirmed. Another folio may be asked for, or
 * the window deleted, while a call is running, so m_busy and m_pendingFolio let one load run at a
 * time and QPointer guards are tested before members are touched again. Controls are found by
 * object name, so the names in the tables below tie the panels to the code that uses them.
 */
#include "client/folios/ui/FyxxFrm.h"

#include "client/common/ui/GridFit.h"
#include "client/common/ui/GridSort.h"
#include "client/common/ui/KeptWindows.h"
#include "client/common/ui/ListHelpers.h"
#include "client/common/ui/LoadParaList.h"
#include "client/common/ui/ProtocolTreeStore.h"
#include "client/core/ClientLink.h"
#include "client/core/ClockService.h"
#include "client/core/LoginSession.h"
#include "client/core/ProtocolApi.h"
#include "client/folios/rules/FolioPaths.h"
#include "client/folios/rules/FolioRegister.h"
#include "client/folios/ui/JzhxxFrm.h"
#include "client/folios/ui/Jzhfrm.h"
#include "client/frontdesk/rules/FolioNumber.h"
#include "client/frontdesk/rules/RoomRecordService.h"
#include "client/widgets/FlexGrid.h"
#include "client/widgets/ImageButton.h"
#include "client/widgets/TypeOverValue.h"
#include "shared/text/TaggedText.h"
#include "shared/text/TextUtil.h"
#include "shared/ui/MessageSink.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QDateEdit>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStyle>
#include <QTabWidget>
#include <QTimer>
#include <QVBoxLayout>

namespace hostra {

namespace {

using folios::ChargeKind;

// A QPointer turns null by itself when the window is deleted, so Loaded then answers false and the
// next Instance call builds a new window.
QPointer<FyxxFrm> g_instance;

// The totals are redrawn from the held account at this interval, twice a second.
constexpr int kTimerMs = 500;

const QString kViewRight = QStringLiteral("费用查询");
const QString kPostRight = QStringLiteral("签单记账");
// Compared with the state tag of the loaded account: a folio in this state keeps its posting
// buttons disabled even for an operator who has the posting right.
const QString kExpired = QStringLiteral("失效");
const QString kDeleteTip =
    QStringLiteral("删除输入的信息，通常为了安全，仅仅允许操作人员删除自己输入的最后的信息，推荐用“冲红”方式纠正可能的错误。");
const QString kPrintTip = QStringLiteral("打印最后一条或选中的那些单据");

// One field of an entry panel: its control name, its caption and its kind.
enum class FieldKind { Text, Combo, Date };
// The name becomes the object name of the box, by which Control finds it. Renaming a field here
// means renaming it in CategoryLists and in each lookup by that name.
struct PanelField {
    const char* name;
    const char16_t* caption;
    FieldKind kind;
};

// One tab: caption, panel caption, the buttons' name prefix and captions,
// the print-when-settling box, and the panel's fields.
struct TabSpec {
    ChargeKind kind;
    const char16_t* caption;
    const char16_t* panelCaption;
    const char* grid;
    const char* add;
    const char* del;
    const char* print;
    const char16_t* printCaption;
    const char* printFlag;
    QList<PanelField> fields;
};

// The order of this list is the order of the tabs and also of m_grids, which Grid relies on. The
// list is built at the first call and shared from then on.
const QList<TabSpec>& Tabs()
{
    using K = FieldKind;
    static const QList<TabSpec> tabs{
        {ChargeKind::Deposit, u"信用押金信息", u"", "XyyjQd", "YjAdd", "YjDel", "YjPrint", u"打印收据", "YjPrtFlg",
         {{"Xyzl", u"种类", K::Combo}, {"Zffs", u"支付方式", K::Combo}, {"Yje", u"金额", K::Text},
          {"Xysm", u"备注", K::Text}}},
        {ChargeKind::RoomFee, u"房费明细信息", u"特殊房费信息输入", "FfxxQd", "FfAdd", "FfDel", "FfPrint", u"打印清单",
         "FfPrtFlg",
         {{"Tsff", u"费用名称", K::Combo}, {"Ffje", u"金额", K::Text}, {"Ffsm", u"备注", K::Text}}},
        {ChargeKind::Catering, u"餐饮娱乐费用", u"餐饮娱乐服务类签单输入", "CyylQd", "XfAdd", "XfDel", "XfPrint",
         u"打印清单", "FyPrtFlg",
         {{"Cymc", u"费用名称", K::Combo}, {"Jsdd", u"结算地点", K::Combo}, {"Jldw", u"计量单位", K::Combo},
          {"Jssl", u"数量", K::Text}, {"Xfje", u"金额", K::Text}, {"Xfsm", u"备注", K::Text}}},
        {ChargeKind::Broadband, u"宽带网络费用", u"网络宽带相关业务服务签单输入", "KdjfQd", "WlAdd", "WlDel", "WlPrint",
         u"打印清单", "WlPrtFlg",
         {{"Wlfymc", u"费用名称", K::Combo}, {"Wldk", u"网络端口", K::Text}, {"Wlsc", u"时长", K::Text},
          {"Wlrq", u"日期", K::Date}, {"Wlsj", u"时间", K::Text}, {"Wlll", u"计费流量", K::Text},
          {"Wlfy", u"基本金额", K::Text}, {"Wlfwf", u"服务费", K::Text}, {"Wlfhj", u"金额", K::Text},
          {"Wlbz", u"备注", K::Text}}},
        {ChargeKind::Telephone, u"电话计费信息", u"电话相关业务服务签单输入", "DhjfQd", "DhfAdd", "DhfDel", "DhfPrint",
         u"打印清单", "DhPrtFlg",
         {{"DxywMc", u"费用名称", K::Combo}, {"Zjdh", u"主叫电话", K::Text}, {"Dxjsdd", u"结算地点", K::Combo},
          {"Thsc", u"时长", K::Text}, {"Thrq", u"日期", K::Date}, {"Thsj", u"时间", K::Text},
          {"Tddq", u"通达地区", K::Text}, {"Hfje", u"话费金额", K::Text}, {"Fwfje", u"服务费", K::Text},
          {"Hjhf", u"金额", K::Text}, {"Bjhm", u"被叫号码", K::Text}, {"Dhbz", u"备注", K::Text}}},
        {ChargeKind::RoomService, u"客房服务费用", u"客房服务类签单输入", "KffwQd", "KffwAdd", "KffwDel", "KffwPrint",
         u"打印清单", "KffwPrtFlg",
         {{"Fwlb", u"服务类别", K::Combo}, {"Fwmx", u"服务明细", K::Combo}, {"Fwdh", u"服务单号", K::Text},
          {"Fwdw", u"计量单位", K::Combo}, {"Fwsl", u"数量", K::Text}, {"Fwje", u"金额", K::Text},
          {"Fwsm", u"服务说明", K::Text}}},
    };
    return tabs;
}

// The buttons SetPostingEnabled sets: the adds and deletes of every panel
// and the list prints of the first four.
const char* const kPostingButtons[] = {"YjAdd", "YjDel", "YjPrint", "XfAdd",  "XfDel",  "XfPrint",
                                       "FfAdd", "FfDel", "FfPrint", "WlAdd",  "WlDel",  "WlPrint",
                                       "DhfAdd", "DhfDel", "KffwAdd", "KffwDel"};

// The category lists of the panels, in the order the load fills them.
const QList<QPair<const char*, const char16_t*>>& CategoryLists()
{
    // Each pair is a combo's object name and the category list that fills it. One list may serve
    // two panels: 结算地点 fills Dxjsdd and Jsdd, 计量单位 fills Jldw and Fwdw. Fwmx is absent because its
    // choices depend on the category picked in Fwlb.
    static const QList<QPair<const char*, const char16_t*>> lists{
        {"Xyzl", u"信用保证种类"}, {"Zffs", u"支付方式"},     {"Tsff", u"特殊房费项目"},
        {"Dxjsdd", u"结算地点"},   {"DxywMc", u"电信业务名称"}, {"Wlfymc", u"宽带业务名称"},
        {"Jsdd", u"结算地点"},     {"Cymc", u"餐饮娱乐服务种类"}, {"Fwlb", u"客房服务种类"},
        {"Jldw", u"计量单位"},     {"Fwdw", u"计量单位"}};
    return lists;
}

QLineEdit* Field(const char* name, QWidget* parent, const QString& tip = {})
{
    auto* edit = new QLineEdit(parent);
    edit->setObjectName(QString::fromLatin1(name));
    edit->setToolTip(tip);
    return edit;
}

// Read-only stops the operator's typing but not setText, through which TotalsStep writes the
// amount or the warning.
QLineEdit* TotalField(const char* name, QWidget* parent, const QString& tip)
{
    QLineEdit* edit = Field(name, parent, tip);
    edit->setReadOnly(true);
    edit->setAlignment(Qt::AlignRight);
    return edit;
}

// The two parameter texts are joined with nothing between them, so any separator must be part of
// one of them.
QString CategoryDatabase()
{
    return ParaTexts().Text(QStringLiteral("XtsjLj")) + ParaTexts().Text(QStringLiteral("Flmcxx"));
}

}  // namespace

FyxxFrm& FyxxFrm::Instance()
{
    if (!g_instance) {
        JzhxxFrm& view = JzhxxFrm::Instance();
        static ProtocolTreeStore programStore(Serv());
        // A store supplied by the folio view is preferred. The static one is made once and serves
        // later windows too, since this window may be destroyed and created again.
        tavo::TreeStore* store = JzhxxFrm::FolioTreeStore();
        // It outlives every owner, so none is its parent.
        g_instance = new FyxxFrm(Protocol(), view, store ? *store : programStore);
        UnloadWhenOperatorLeaves(g_instance);
    }
    return *g_instance;
}

// Lets a caller ask whether the window exists without creating it, as Instance would.
bool FyxxFrm::Loaded() { return !g_instance.isNull(); }

// Builds the controls, connects them and calls Form_Load last, because the loading looks boxes up
// by name and writes into the grids. The window keeps references to api, folioView and store, so
// all three must outlive it.
FyxxFrm::FyxxFrm(ProtocolApi& api, JzhxxFrm& folioView, tavo::TreeStore& store, QWidget* parent)
    : QWidget(parent, Qt::Window), m_api(api), m_folioView(folioView), m_store(store), m_account(api)
{
    setObjectName(QStringLiteral("FyxxFrm"));
    setWindowTitle(QStringLiteral("账号账务详细信息清单"));

    m_jzh = new QComboBox(this);
    m_jzh->setObjectName(QStringLiteral("Jzh"));
    SetUpFolioBox(*m_jzh);
    m_jzh->setToolTip(QStringLiteral("输入结账号，也可以输入多个条件查找，各个条件用逗号隔开，回车开始查询。"));
    // Keys reach the box (the focus widget), which hands them to its line
    // edit past that edit's filters.
    m_jzh->installEventFilter(this);
    const auto button = [this](const char* name, QStyle::StandardPixmap icon, const QString& tip) {
        auto* b = new ImageButton(style()->standardIcon(icon), tip, this);
        b->setObjectName(QString::fromLatin1(name));
        return b;
    };
    m_freshJzh = button("FreshJzh", QStyle::SP_BrowserReload, QStringLiteral("刷新当前结账号信息清单"));
    m_jzhCmd = button("JzhCmd", QStyle::SP_FileDialogDetailedView, QStringLiteral("察看结账号详细信息"));
    m_freshCmd = button("FreshCmd", QStyle::SP_BrowserReload, QStringLiteral("刷新当前费用信息"));
    m_fileSave = button("FileSave", QStyle::SP_DialogSaveButton,
                        QStringLiteral("将清单保存为文本文件，供其它软件引用或导入．"));
    m_printCmd = button("Print_cmd", QStyle::SP_FileIcon, QStringLiteral("结账打印所有选择的账务清单"));
    // No behaviour is given to these two: they are shown, disabled.
    m_fileSave->setEnabled(false);
    m_printCmd->setEnabled(false);
    m_krxm = Field("Krxm", this);
    m_fjh = Field("Fjh", this);
    m_fjdh = Field("Fjdh", this);
    m_zhxye = TotalField("Zhxye", this,
                         QStringLiteral("本结账号各种信用保证额度总和,如空白限额支票,待添信用卡刷卡纪录单,领导批示等."
                                        "最终仍需具体支付或重新确认的信用额.主要是不计入每天收入."));
    m_zssje = TotalField("Zssje", this,
                         QStringLiteral("本结账号各种已收现金,支票等不再改变或退回的收入金额.,将计入每天实际收款额."));
    m_zhxfe = TotalField("Zhxfe", this, QStringLiteral("本结账号所有各种费用总和"));
    m_zhye = TotalField("Zhye", this, QStringLiteral("总信用额减去总消费额的值"));
    m_jbdw = Field("Jbdw", this);
    m_jsr = Field("Jsr", this);
    // The guest and room proposed by the folio, the room's telephone and the
    // operator are the program's: typed over, as they are when kept for the
    // next entry.
    for (QLineEdit* box : {m_krxm, m_fjh, m_fjdh, m_jbdw, m_jsr})
        TypeOverValue(*box);
    // Only created here; Form_Load starts it once the lists are filled.
    m_timer1 = new QTimer(this);
    m_timer1->setObjectName(QStringLiteral("Timer1"));

    auto* fields = new QGridLayout;
    // A logical column takes two grid columns, caption then box: column 2 puts its caption in grid
    // column 4 and its box in 5. The folio line spans grid columns 1 to 3, so row 0 goes on at
    // logical column 2.
    const auto labelled = [this, fields](int row, int col, const QString& caption, QWidget* box) {
        fields->addWidget(new QLabel(caption, this), row, col * 2);
        fields->addWidget(box, row, col * 2 + 1);
    };
    auto* folioLine = new QHBoxLayout;
    folioLine->addWidget(m_jzh, 1);
    folioLine->addWidget(m_freshJzh);
    folioLine->addWidget(m_jzhCmd);
    folioLine->addWidget(m_freshCmd);
    folioLine->addWidget(m_fileSave);
    folioLine->addWidget(m_printCmd);
    fields->addWidget(new QLabel(QStringLiteral("结账号"), this), 0, 0);
    fields->addLayout(folioLine, 0, 1, 1, 3);
    labelled(0, 2, QStringLiteral("经办单位"), m_jbdw);
    labelled(0, 3, QStringLiteral("经手人"), m_jsr);
    labelled(1, 0, QStringLiteral("客人姓名"), m_krxm);
    labelled(1, 1, QStringLiteral("房间号"), m_fjh);
    labelled(1, 2, QStringLiteral("房间电话"), m_fjdh);
    labelled(2, 0, QStringLiteral("信用额"), m_zhxye);
    labelled(2, 1, QStringLiteral("实收金额"), m_zssje);
    labelled(2, 2, QStringLiteral("总费用额"), m_zhxfe);
    labelled(2, 3, QStringLiteral("信用余额"), m_zhye);

    m_tabs = new QTabWidget(this);
    m_tabs->setObjectName(QStringLiteral("SSTab1"));
    BuildTabs();
    ConnectPanels();
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(fields);
    layout->addWidget(m_tabs, 1);
    resize(900, 620);

    connect(m_jzh, &QComboBox::editTextChanged, this, [this] { Jzh_Change(); });
    // QComboBox sends activated even when the entry picked is the one already shown, which leaves
    // the text unchanged; picking the same folio again therefore reloads it.
    connect(m_jzh, &QComboBox::activated, this, [this] { Jzh_Change(); });
    connect(m_freshJzh, &QAbstractButton::clicked, this, &FyxxFrm::FreshJzh_Click);
    connect(m_freshCmd, &QAbstractButton::clicked, this, &FyxxFrm::FreshCmd_Click);
    connect(m_jzhCmd, &QAbstractButton::clicked, this, &FyxxFrm::JzhCmd_Click);
    connect(m_krxm, &QLineEdit::returnPressed, this, &FyxxFrm::Krxm_Enter);
    // textChanged also fires for setText, so a room filled in by the program gets its telephone
    // looked up just as a typed one does.
    connect(m_fjh, &QLineEdit::textChanged, this, &FyxxFrm::Fjh_Change);
    connect(m_timer1, &QTimer::timeout, this, &FyxxFrm::TotalsStep);
    Form_Load();
}

FyxxFrm::~FyxxFrm()
{
    // Deleting the children takes the focus off the folio field, whose
    // signals would otherwise load a folio into a window half gone.
    disconnect(m_jzh, nullptr, this, nullptr);
}

// Makes one page per entry of Tabs, the grid above and the entry panel below. Grids are appended
// in the same order, which keeps their positions equal to those in Tabs.
void FyxxFrm::BuildTabs()
{
    for (const TabSpec& spec : Tabs()) {
        auto* page = new QWidget(m_tabs);
        auto* grid = new FlexGrid(page);
        grid->setObjectName(QString::fromLatin1(spec.grid));
        m_grids.append(grid);
        connect(grid, &FlexGrid::Click, this, [grid] { SortGridByHeader(*grid); });

        auto* panel = new QGroupBox(QString::fromUtf16(spec.panelCaption), page);
        auto* panelFields = new QGridLayout(panel);
        int n = 0;
        for (const PanelField& field : spec.fields) {
            // What the panel keeps from the last entry or proposes (the
            // time, a credit limit, an amount tidied) is typed over; a
            // date picker never is.
            QWidget* box = nullptr;
            if (field.kind == FieldKind::Combo) {
                auto* combo = new QComboBox(panel);
                combo->setEditable(true);
                combo->setInsertPolicy(QComboBox::NoInsert);
                TypeOverValue(*combo);
                box = combo;
            } else if (field.kind == FieldKind::Date) {
                auto* date = new QDateEdit(panel);
                date->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
                date->setCalendarPopup(true);
                box = date;
            } else {
                auto* edit = new QLineEdit(panel);
                TypeOverValue(*edit);
                box = edit;
            }
            box->setObjectName(QString::fromLatin1(field.name));
            // Date pickers stay out of m_entryBoxes, so code that walks the boxes of a kind meets
            // line edits and combos but no date.
            if (field.kind != FieldKind::Date)
                m_entryBoxes[spec.kind].append(box);
            // Four caption and box pairs fit in a row: the sixth field has n = 5 and goes to row
            // 1, grid columns 2 and 3.
            panelFields->addWidget(new QLabel(QString::fromUtf16(field.caption), panel), n / 4, (n % 4) * 2);
            panelFields->addWidget(box, n / 4, (n % 4) * 2 + 1);
            ++n;
        }
        auto* buttons = new QHBoxLayout;
        const auto push = [&](const char* name, const QString& caption, const QString& tip) {
            auto* b = new QPushButton(caption, panel);
            b->setObjectName(QString::fromLatin1(name));
            b->setToolTip(tip);
            buttons->addWidget(b);
        };
        push(spec.add, QStringLiteral("增加"), QString());
        push(spec.del, QStringLiteral("删除"), kDeleteTip);
        push(spec.print, QString::fromUtf16(spec.printCaption), kPrintTip);
        // The deposit tab prints two things, the receipt through its regular print button and the
        // list through this extra one.
        if (spec.kind == ChargeKind::Deposit)
            push("YjQdPrint", QStringLiteral("打印清单"), kPrintTip);
        auto* printFlag = new QCheckBox(QStringLiteral("结账时打印"), panel);
        printFlag->setObjectName(QString::fromLatin1(spec.printFlag));
        // Nothing reads the box yet: shown, disabled.
        printFlag->setEnabled(false);
        buttons->addWidget(printFlag);
        buttons->addStretch(1);
        // Rounding up gives the first free row: 4 fields fill row 0 and the buttons go to row 1,
        // 10 fields fill rows 0 to 2 and the buttons go to row 3. The 8 columns are the four
        // pairs.
        panelFields->addLayout(buttons, (n + 3) / 4, 0, 1, 8);

        auto* pageLayout = new QVBoxLayout(page);
        pageLayout->addWidget(grid, 1);
        pageLayout->addWidget(panel);
        m_tabs->addTab(page, QString::fromUtf16(spec.caption));
    }
}

// Finds the kind's position in Tabs and takes the grid at that position, so it works only after
// BuildTabs. Form_Load and ShowAccount use the result untested: a kind listed in FeeGridLayouts
// must have a tab.
FlexGrid* FyxxFrm::Grid(ChargeKind kind) const
{
    for (int i = 0; i < Tabs().size(); ++i)
        if (Tabs().at(i).kind == kind)
            return m_grids.at(i);
    return nullptr;
}

void FyxxFrm::SetOperator()
{
    // The operator logged in now: after another login on this workstation
    // the entries carry the new name.
    m_jsr->setText(CurrentSession().userName);
    m_jbdw->setText(CurrentSession().dept);
}

// The flag makes FreshFyxx queue a request instead of starting a second load. It is not a count:
// the first call with false ends the busy state, however often true was set.
void FyxxFrm::SetBusy(bool busy)
{
    m_busy = busy;
    if (busy)
        setCursor(Qt::WaitCursor);
    else
        unsetCursor();
}

void FyxxFrm::Form_Load()
{
    SetOperator();
    for (const folios::ChargeGridLayout& layout : folios::FeeGridLayouts()) {
        FlexGrid* grid = Grid(layout.kind);
        // One row is the caption row alone; entries start at row 1. LoadJzhxx later reads these
        // captions back to arrange the cells of its rows.
        grid->SetRows(1);
        grid->SetCols(int(layout.captions.size()));
        grid->Matrix().SetRowTexts(0, layout.captions);
        AutoFitGrid(*grid);
    }
    const QPointer<FyxxFrm> self(this);
    // Stays set through the server reads below, so a number typed meanwhile does not start a folio
    // load in a window still being filled.
    SetBusy(true);
    const QString categories = CategoryDatabase();
    for (const auto& list : CategoryLists()) {
        if (!self)
            return;
        load_ParaList(m_api, Control<QComboBox>(QString::fromLatin1(list.first)), categories,
                      QString::fromUtf16(list.second));
    }
    if (!self)
        return;
    LoadJzhList(m_jzh);
    if (!self)
        return;
    m_roomServiceDetails.load(m_api);
    if (!self)
        return;
    // The category shown lists its details.
    Fwlb_Click();
    SetBusy(false);
    m_timer1->start(kTimerMs);
    // One reading of the clock serves the date and the time boxes, so they cannot fall on
    // different sides of midnight.
    const QDateTime now = Clock().now();
    for (const char* name : {"Thrq", "Wlrq"})
        Control<QDateEdit>(QString::fromLatin1(name))->setDate(now.date());
    for (const char* name : {"Thsj", "Wlsj"})
        Control<QLineEdit>(QString::fromLatin1(name))->setText(now.toString(QStringLiteral("HH:mm")));
    m_tabs->setCurrentIndex(0);
    SetComboDropHeight(this, m_jzh);
    // Shows the totals at once instead of leaving the boxes empty until the first timer tick.
    TotalsStep();
}

// Refills the list with the register's folios and keeps the text in the box, even when that text
// is not among the new entries.
void FyxxFrm::LoadJzhList(QComboBox* list)
{
    if (!list)
        return;
    const QString kept = list->currentText();
    const QStringList folios = folios::FolioRegister(m_api).LoadJzhQd();
    // Refilling the list changes its text on the way: no folio is loaded.
    const bool blocked = list->blockSignals(true);
    list->clear();
    list->addItems(folios);
    list->setEditText(kept);
    // Puts back the earlier blocking state rather than plain false, so a block set by the caller
    // survives.
    list->blockSignals(blocked);
}

// Runs at each change of the text. An unfinished number fails the check and loads nothing; the
// load starts when the text has become a whole folio number.
void FyxxFrm::Jzh_Change()
{
    const QString folio = tavo::TrimBlanks(m_jzh->currentText());
    if (!FolioNumber::valid(folio))
        return;
    // Loaded or told, the number is typed over by the next one.
    const TypeOverAfter typeOver(*m_jzh);
    FreshFyxx(folio);
}

// Fills one grid from one stored item of the folio, with the grid's own caption row deciding where
// the cells go. The entries obtained are shown even when the list is marked failed; the return
// value tells the caller that they may not be all.
bool FyxxFrm::LoadJzhxx(const QString& folio, const QString& item, FlexGrid* grid, int amountCol, int totalCol,
                        int amountCol2, int totalCol2)
{
    if (!grid)
        return false;
    // The grid can be deleted with its window while the list is being read, so it is tested again
    // before it is filled.
    const QPointer<FlexGrid> target(grid);
    const folios::ChargeList list = folios::LoadChargeList(m_api, folio, item);
    if (!target)
        return false;
    const QList<QStringList> rows = folios::ChargeRows(list.entries, target->Matrix().RowTexts(0), amountCol,
                                                       totalCol, amountCol2, totalCol2);
    target->SetRows(int(rows.size()) + 1);
    for (int r = 0; r < rows.size(); ++r)
        target->Matrix().SetRowTexts(r + 1, rows.at(r));
    AutoFitGrid(*target);
    return !list.failed;
}

// Loads and shows a folio, one load at a time. If B and then C are asked for while A is being
// read, both calls only set m_pendingFolio and C replaces B; the reading of A is dropped unshown
// and C is read next. An invalid number changes nothing.
void FyxxFrm::FreshFyxx(const QString& folio)
{
    if (!FolioNumber::valid(folio))
        return;
    if (m_busy) {
        // Loaded when the running load ends; the newest request wins.
        m_pendingFolio = folio;
        return;
    }
    const QPointer<FyxxFrm> self(this);
    SetBusy(true);
    QString next = folio;
    while (!next.isEmpty()) {
        // Emptied before the read, so whatever it holds afterwards was asked for during this
        // round.
        m_pendingFolio.clear();
        folios::FolioAccount account(m_api);
        account.load(next);
        if (!self)
            return;
        if (!m_pendingFolio.isEmpty()) {
            next = m_pendingFolio;
            continue;
        }
        // The account is read into a local and taken over only when the window still exists and no
        // newer request waits. Until then the timer goes on showing the totals of the previous
        // account, not those of one half read.
        m_account = account;
        m_accountLoaded = true;
        m_jzhTag = m_account.stateTag();
        ShowAccount();
        // The folio view shows the same reading; its message may let events
        // run, so a newer request is still taken up below.
        m_folioView.ShowFolio(next, m_account.viewSource());
        if (!self)
            return;
        // Cleared first so that setting the same room again still counts as a change; without it
        // textChanged would stay silent and the telephone would not be read anew for this folio. A
        // folio without a room leaves the box empty.
        m_krxm->clear();
        m_fjh->clear();
        const folios::DefaultGuest guest = m_account.defaultGuest();
        m_krxm->setText(guest.guest);
        if (!guest.room.isEmpty())
            m_fjh->setText(guest.room);
        if (!self)
            return;
        TotalsStep();
        // Both conditions come from this moment: the right of the operator logged in now and the
        // state tag of the account just read.
        SetPostingEnabled(CurrentSession().hasRight(kPostRight) && m_jzhTag != kExpired);
        // What this workstation left unconfirmed on the folio (a posting, a
        // deletion) is settled as the folio opens, and told: a posting found
        // standing shows with its telling, a deletion's row leaves, or stays
        // to be deleted.
        const QList<folios::SettledEarlier> settled = folios::SettleFolioKeptPostings(m_api, next);
        if (!self)
            return;
        if (!settled.isEmpty()) {
            if (!ShowSettledEarlier(settled))
                return;
            ShowUnsettled(next);
        }
        // Takes up a request made while the view, the guest boxes or the settling ran; an empty
        // one ends the loop. The busy state is lifted only after that, so no second loop can start
        // beside this one.
        next = m_pendingFolio;
    }
    SetBusy(false);
}

// Setting the row count before writing also removes what a longer folio left behind: going from 12
// entries to 3 shrinks the grid from 13 rows to 4, captions included.
void FyxxFrm::ShowAccount()
{
    for (const folios::ChargeGridLayout& layout : folios::FeeGridLayouts()) {
        FlexGrid* grid = Grid(layout.kind);
        const QList<QStringList> rows = m_account.rows(layout.kind);
        grid->SetRows(int(rows.size()) + 1);
        for (int r = 0; r < rows.size(); ++r)
            grid->Matrix().SetRowTexts(r + 1, rows.at(r));
        AutoFitGrid(*grid);
    }
}

// Touches just the buttons named in kPostingButtons. YjQdPrint, DhfPrint and KffwPrint are not
// among them, so those lists stay printable when posting is not allowed.
void FyxxFrm::SetPostingEnabled(bool enabled)
{
    for (const char* name : kPostingButtons) {
        if (QPushButton* b = Control<QPushButton>(QString::fromLatin1(name)))
            b->setEnabled(enabled);
    }
}

// Called by the timer and directly after a load. When part of the loaded account could not be
// read, all four boxes show the warning in red, because a sum over some of the charges would look
// like a real amount. Before the first load there is no warning.
void FyxxFrm::TotalsStep()
{
    const bool warn = m_accountLoaded && !m_account.complete();
    const auto show = [&](QLineEdit* field, const tavo::Money& amount) {
        field->setText(warn ? folios::kIncompleteChargesMessage : amount.toString());
        field->setStyleSheet(warn ? QStringLiteral("color: red;") : QString());
    };
    show(m_zhxye, m_account.credit());
    show(m_zssje, m_account.received());
    show(m_zhxfe, m_account.charges());
    show(m_zhye, m_account.balance());
}

void FyxxFrm::Form_Activate()
{
    const LoginSession& session = CurrentSession();
    if (!session.hasRight(kViewRight)) {
        // Hidden before the message, so the charges are not on screen while it waits, and event()
        // does not take the return from the message for another activation.
        hide();
        tavo::ui::Messages().showMessage(QStringLiteral("您无权浏览客人的费用信息！"), QStringLiteral("请联系管理员"),
                                         tavo::ui::MsgButtons::Ok, tavo::ui::MsgIcon::None, this);
        return;
    }
    SetOperator();
    SetPostingEnabled(session.hasRight(kPostRight) && m_jzhTag != kExpired);
    // A folio already in the box is kept. Only an empty box is given a proposal from the list.
    if (!m_jzh->currentText().isEmpty())
        return;
    QString greatest;
    // The comparison is by text, so the greatest entry is the highest number as long as the
    // numbers have the same length.
    for (int i = 0; i < m_jzh->count(); ++i)
        greatest = qMax(greatest, m_jzh->itemText(i));
    if (!greatest.isEmpty())
        m_jzh->setEditText(greatest);
}

void FyxxFrm::FreshJzh_Click() { LoadJzhList(m_jzh); }

// Takes the same path as typing: the number in the box is checked and its folio read again, while
// the list of folios stays as it is.
void FyxxFrm::FreshCmd_Click() { Jzh_Change(); }

void FyxxFrm::JzhCmd_Click() { m_folioView.ShowModal(); }

// Enter in the guest box opens the folio view on the current folio as a chooser; the row picked
// there supplies the guest and, if its label names one, the room.
void FyxxFrm::Krxm_Enter()
{
    const QPointer<FyxxFrm> self(this);
    m_folioView.Jzh()->setText(m_jzh->currentText());
    m_folioView.ShowModal();
    if (!self)
        return;
    const int row = m_folioView.ChosenRow();
    // Row 0 holds the captions, so anything below 1 means that no guest was chosen and the boxes
    // keep their contents.
    if (row < 1)
        return;
    const FlexGrid* grid = m_folioView.JzhmxQd();
    m_krxm->setText(grid->TextMatrix(row, folios::kViewGuestCol));
    m_fjh->clear();
    // The label is taken for a room number when its first two characters read as a number above 0:
    // 305 is tested as 30 and accepted. Otherwise the room box stays cleared.
    const QString label = grid->TextMatrix(row, folios::kViewLabelCol);
    if (!label.isEmpty() && tavo::Val(label.left(2)) > 0)
        m_fjh->setText(label);
}

void FyxxFrm::Fjh_Change()
{
    const QString room = m_fjh->text();
    // A number that names no room leaves no other room's telephone behind.
    m_fjdh->clear();
    m_fjhTag.clear();
    if (room.isEmpty())
        return;
    const QPointer<FyxxFrm> self(this);
    // "" for a room that is not there or could not be read: the telephone
    // box stays empty, and a record's text is data whatever it holds.
    const QString record = GetKfjbxx(m_api, room);
    // Typing went on meanwhile: that change looks its own room up.
    if (!self || m_fjh->text() != room || record.isEmpty())
        return;
    m_fjdh->setText(tavo::GetTagValue(record, QStringLiteral("电话号码")));
    // Kept whole beside the telephone and cleared at each change of the room, so it is either the
    // record of the room in the box or empty.
    m_fjhTag = record;
}

// Made at the first need and reused afterwards. As a child of this window it is deleted along with
// it.
Jzhfrm& FyxxFrm::Picker()
{
    if (!m_picker)
        m_picker = new Jzhfrm(m_store, this);
    return *m_picker;
}

// Escape empties the folio box, Enter in an empty box opens the picker, and Enter on a text
// searches the register for it. A folio picked is only written into the box; the change of text is
// what loads it.
void FyxxFrm::Jzh_KeyPress(int key)
{
    if (key == Qt::Key_Escape) {
        m_jzh->setEditText(QString());
        return;
    }
    const QString text = m_jzh->currentText();
    if (text.isEmpty()) {
        const QPointer<FyxxFrm> self(this);
        const QString chosen = Picker().PickFolio();
        if (self)
            m_jzh->setEditText(chosen);
        return;
    }
    SearchFolios(text);
}

void FyxxFrm::SearchFolios(const QString& text)
{
    const QPointer<FyxxFrm> self(this);
    bool answered = false;
    // The callback tells the search whether this window has gone meanwhile, and answered separates
    // a search without hits from one that got no reply.
    const QStringList hits = folios::SearchFolioRegister(m_api, text, [&self] { return self.isNull(); }, &answered);
    if (!self)
        return;
    // A search that got no answer found nothing out: the typed text stays
    // for another Enter.
    if (!answered) {
        Tell(kFolioSearchFailed, QStringLiteral("错误"));
        return;
    }
    ShowFolioHits(*m_jzh, hits, QStringLiteral(" "));
}

bool FyxxFrm::eventFilter(QObject* watched, QEvent* event)
{
    // Only Enter and Escape in the folio box are acted on here. Events of the other watched
    // controls, and these as well, go on to PanelEvent.
    if (watched == m_jzh && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Escape)
            Jzh_KeyPress(key);
    }
    PanelEvent(watched, event);
    // No key is swallowed.
    return QWidget::eventFilter(watched, event);
}

bool FyxxFrm::event(QEvent* event)
{
    // A hidden window activated late (it was hidden meanwhile) is no activation.
    if (event->type() == QEvent::WindowActivate && isVisible())
        Form_Activate();
    return QWidget::event(event);
}

void FyxxFrm::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // Where a shown window is not activated (offscreen, some window
    // systems), the activation follows the showing all the same.
    QTimer::singleShot(0, this, [this] {
        // An active window has already had its Form_Activate through event(), so it is not run
        // again. With this as the context object, Qt drops the call if the window is deleted
        // first.
        if (isVisible() && !isActiveWindow())
            Form_Activate();
    });
}

void FyxxFrm::closeEvent(QCloseEvent* event)
{
    // A close during a load or an entry is held until it ends (WindowBusy).
    const QPointer<FyxxFrm> self(this);
    // Comes before the choice between hiding and closing, so edited details are written back in
    // both cases. The write talks to the server, hence the test of the window after it.
    m_roomServiceDetails.writeBack(m_api);
    if (!self)
        return;
    if (isVisible()) {
        // Other windows keep using the folio shown: closing only hides it.
        event->ignore();
        hide();
        return;
    }
    // Reached only when the window is already hidden. A window that was merely hidden keeps its
    // timer, and with it the totals, running.
    m_timer1->stop();
    QWidget::closeEvent(event);
}

}  // namespace hostra
