/*
 * Shows one employee record as a card of ten pages, lets the operator edit it and hands it back as
 * text. The pages make named controls, and one table of record tags and control names drives
 * clearing, loading, collecting and the test for typed entries. Loading keeps the parsed record
 * and its sub-table rows; collecting lays the shown values over them. Row editors work the
 * sub-table grids, and the kept rows must stay in step with them. Questions that arise from a
 * focus change are queued until the focus has moved.
 */
#include "client/personnel/ui/frmManRecord.h"

#include "client/common/rules/CategoryRules.h"
#include "client/common/rules/CellText.h"
#include "client/common/rules/ReadChecked.h"
#include "client/common/ui/BoxKeyFilters.h"
#include "client/common/ui/GridFit.h"
#include "client/common/ui/KeptWindows.h"
#include "client/common/ui/ListHelpers.h"
#include "client/common/ui/LoadParaList.h"
#include "client/common/ui/PromptWindowApi.h"
#include "client/common/ui/QuickEntry.h"
#include "client/core/ClockService.h"
#include "client/core/LoginState.h"
#include "client/core/ParameterSet.h"
#include "client/core/ProtocolApi.h"
#include "client/core/ServerTicks.h"
#include "client/devices/rules/PhotoName.h"
#include "client/devices/rules/PinAnalysis.h"
#include "client/devices/ui/AutoCam.h"
#include "client/devices/ui/BarCodeMaker.h"
#include "client/devices/ui/LoadPicture.h"
#include "client/devices/ui/ShowStoredPhoto.h"
#include "client/personnel/rules/CardCheck.h"
#include "client/personnel/rules/ContractDates.h"
#include "client/personnel/rules/EmployeeAmounts.h"
#include "client/personnel/rules/EmployeeRecordBuilder.h"
#include "client/personnel/rules/StaffDirectory.h"
#include "client/personnel/rules/ServiceYears.h"
#include "client/personnel/rules/StaffNumbering.h"
#include "client/personnel/ui/EmployeeButtonTips.h"
#include "client/personnel/ui/EmployeeChoiceLists.h"
#include "client/personnel/ui/EmployeeEditorFactory.h"
#include "client/personnel/ui/EmployeeEntryRules.h"
#include "client/personnel/ui/ShiftRows.h"
#include "client/personnel/ui/PrintFormatChooser.h"
#include "client/personnel/ui/StatusTransferRules.h"
#include "client/personnel/ui/SubTableRowEditor.h"
#include "client/personnel/ui/TypingLimit.h"
#include "client/widgets/FlexGrid.h"
#include "client/widgets/ImageButton.h"
#include "client/widgets/TypeOverValue.h"
#include "shared/protocol/ProtocolWords.h"
#include "shared/ui/MessageSink.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QDateEdit>
#include <QFile>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QRadioButton>
#include <QStyle>
#include <QTabWidget>
#include <QTimeEdit>
#include <QTimer>
#include <QVBoxLayout>

namespace hostra {

namespace {

using tavo::ui::Messages;
using tavo::ui::MsgAnswer;
using tavo::ui::MsgButtons;
using tavo::ui::MsgIcon;

const QString kDateFormat = QStringLiteral("yyyy-MM-dd");
// The earliest date the date boxes accept, and what they show until something else is set; it
// serves as the card's value for no date.
const QDate kNoDate{1900, 1, 1};
// The photo box: 1890 by 2385 twips.
constexpr int kPhotoWidth = 1890;
constexpr int kPhotoHeight = 2385;
constexpr int kBarcodeNoticeSeconds = 48;

// The focus changes that bear on the employee number. Leaving the name box has no entry, because
// it starts no rule; eventFilter picks the value and runNumberRule turns it into a handler call.
enum NumberRule { EnterNumber, LeaveNumber, EnterName };

// The six boxes whose loaded value the transfer handlers compare with.
const QStringList& RememberedBoxes()
{
    static const QStringList boxes{"YgZw", "YgBm", "JzBm1", "JzZw1", "JzBm2", "JzZw2"};
    return boxes;
}

// Goes by the part after the last dot, in either case: a.JPG passes, a.jpg.png does not. The
// contents are not looked at.
bool IsJpeg(const QString& path)
{
    const QString suffix = QFileInfo(path).suffix();
    return suffix.compare(QStringLiteral("jpg"), Qt::CaseInsensitive) == 0 ||
           suffix.compare(QStringLiteral("jpeg"), Qt::CaseInsensitive) == 0;
}

// Selects a value by its place in the list, so it also works for a box that takes no typing. An
// empty value selects nothing instead of adding a blank line. An unlisted value goes to the end:
// in a list of three it becomes index 3.
void SelectListEntry(QComboBox* box, const QString& value)
{
    if (value.isEmpty()) {
        box->setCurrentIndex(-1);
        return;
    }
    int index = box->findText(value);
    // A stored value the list lacks is offered, so it survives the round trip.
    if (index < 0) {
        box->addItem(value);
        index = box->count() - 1;
    }
    box->setCurrentIndex(index);
}

}  // namespace

// The one place that ties a record tag to a control. clearRecordControls, SetYgxx, GetYgxx and
// entryTyped walk this list, so a new line here is cleared, loaded, saved and counted as typing
// without further code, as long as buildPages makes a control of that name. The card code and the
// photo name are not in it, since no box holds them; those methods treat them separately.
const QList<frmManRecord::Field>& frmManRecord::Fields()
{
    using K = FieldKind;
    static const QList<Field> fields{
        {"编号", "YgBh", K::Text},         {"工号", "YgGh", K::Text},         {"姓名", "YgXm", K::Text},
        {"状态", "Zt", K::Choice},         {"职务", "YgZw", K::Choice},       {"所在部门", "YgBm", K::Choice},
        {"兼职职务1", "JzZw1", K::Choice}, {"兼职部门1", "JzBm1", K::Choice}, {"兼职职务2", "JzZw2", K::Choice},
        {"兼职部门2", "JzBm2", K::Choice}, {"毕业院校", "Byyx", K::Text},     {"学历学位", "Ygxl", K::Choice},
        {"专业", "Ygzy", K::Text},         {"职称", "Ygzc", K::Choice},       {"外语语种", "Ygwy", K::Choice},
        {"身份证号", "Sfzh", K::Text},     {"驾驶技能", "Jsjn", K::Choice},   {"参加工作", "Cjgz", K::Date},
        {"生日", "Sr", K::Date},           {"籍贯", "Jg", K::Choice},         {"政治面貌", "Zzmm", K::Choice},
        {"身高", "Sg", K::Text},           {"体重", "Tz", K::Text},           {"性别", "YgXb", K::Choice},
        {"婚姻状态", "Hyzt", K::Choice},   {"视力", "Sl", K::Choice},         {"民族", "Mz", K::Choice},
        {"血型", "Xx", K::Choice},         {"邮政编码", "Yzbm", K::Text},     {"通讯地址", "Txdz", K::Text},
        {"联系电话", "Lxdh", K::Text},     {"个人电邮", "Grdy", K::Text},     {"身体情况", "Stqk", K::Text},
        {"先天疾患", "Xtjh", K::Text},     {"其他情况", "Qtqk", K::Text},     {"家庭住址", "Jtzz", K::Text},
        {"住宅电话", "Zzdh", K::Text},     {"个人QQ", "GrQQ", K::Text},       {"户口地址", "Hkdz", K::Choice},
        {"入党团时间", "Dtsj", K::Date},   {"服役情况", "Fyqk", K::Choice},   {"复转时间", "Fzsj", K::Date},
        {"外语级别", "Wyjb", K::Choice},   {"取证时间", "Qzsj", K::Date},     {"业务专长", "Ywzc", K::Text},
        {"岗前培训", "Gqpx", K::Choice},   {"劳动合同", "Ldht", K::Choice},   {"劳动合同号", "Hth", K::Text},
        {"合同生效", "Htsx", K::Date},     {"合同截止", "Htjz", K::Date},     {"合同摘要", "Htzy", K::Text},
        {"下岗失业证", "Xgsyz", K::Choice}, {"证书编号", "Zsbh", K::Text},    {"其它保险", "Qtbx", K::Text},
    };
    return fields;
}

frmManRecord::frmManRecord(QWidget* parent) : frmManRecord(Protocol(), parent) {}

frmManRecord::frmManRecord(ProtocolApi& api, QWidget* parent) : EmployeeEditor(parent), m_api(api)
{
    setWindowFlag(Qt::Window);
    setObjectName(QStringLiteral("frmManRecord"));
    setWindowTitle(kCaption);
    buildPages();
    // Fills the lists and then takes down what an untouched card shows, so the controls and row
    // editors have to exist by now.
    Form_Load();
}

frmManRecord::~frmManRecord()
{
    // A card destroyed without going through an accepted close still takes its last capture with
    // it.
    removeOwnCameraFile();
}

// ---- layout ----

QLineEdit* frmManRecord::lineEdit(const QString& name)
{
    // Made as a child of the card and moved to its page when a layout there takes it. The name
    // must be unique, because m_controls is keyed by it and a second control of that name would
    // take the first one's place.
    auto* box = new QLineEdit(this);
    box->setObjectName(name);
    m_controls.insert(name, box);
    return box;
}

QComboBox* frmManRecord::comboBox(const QString& name, bool listOnly)
{
    auto* box = new QComboBox(this);
    box->setObjectName(name);
    // A ready-made choice list for the name decides how the box behaves; listOnly counts only for
    // boxes without one.
    if (const EmployeeChoiceList* list = EmployeeChoiceListOf(name))
        ApplyChoiceList(box, *list, EmployeeEditorKind::Card);
    else
        box->setEditable(!listOnly);
    m_controls.insert(name, box);
    return box;
}

QDateEdit* frmManRecord::dateEdit(const QString& name)
{
    auto* box = new QDateEdit(this);
    box->setObjectName(name);
    box->setDisplayFormat(kDateFormat);
    box->setDateRange(kNoDate, QDate(9999, 12, 31));
    // Qt starts a date box at 2000-01-01, which would look like an entered date, so the no-date
    // value is set at once.
    box->setDate(kNoDate);
    m_controls.insert(name, box);
    return box;
}

ImageButton* frmManRecord::button(const QString& name, const QString& caption)
{
    auto* b = new ImageButton(style()->standardIcon(QStyle::SP_ArrowRight), caption, this);
    b->setObjectName(name);
    b->setText(caption);
    // The button's own tooltip where it has one; else it shows its caption.
    if (const QString tip = EmployeeButtonTip(name); !tip.isEmpty())
        b->setToolTip(tip);
    m_controls.insert(name, b);
    return b;
}

FlexGrid* frmManRecord::subTableGrid(EmployeeTable table, const QString& name)
{
    auto* g = new FlexGrid(this);
    g->setObjectName(name);
    m_controls.insert(name, g);
    m_grids[table] = g;
    return g;
}

FlexGrid* frmManRecord::grid(EmployeeTable table) const
{
    const auto it = m_grids.find(table);
    // Null for a table that has no page. The loops over EmployeeTableSpecs use the result
    // unchecked, so a table added there needs its page in buildPages.
    return it == m_grids.end() ? nullptr : it->second;
}

QWidget* frmManRecord::page(const QString& caption)
{
    auto* w = new QWidget(YgxxTab);
    // Pages appear in the order of these calls, so moving a block in buildPages moves its tab.
    YgxxTab->addTab(w, caption);
    return w;
}

void frmManRecord::addPairs(QGridLayout* layout, int row, const QList<QPair<QString, QWidget*>>& pairs)
{
    // A pair takes two columns: the third pair puts its label in column 4 and its widget in column
    // 5. An empty label leaves its column blank, so the widget still lines up with those above it.
    int col = 0;
    for (const auto& [label, widget] : pairs) {
        if (!label.isEmpty())
            layout->addWidget(new QLabel(label, layout->parentWidget()), row, col);
        layout->addWidget(widget, row, col + 1);
        col += 2;
    }
}

void frmManRecord::buildPages()
{
    // The order inside this method matters: pages first, then the grid members read from the map,
    // then the strip and the connections, and buildRowEditors near the end, because it looks up
    // controls and grids from the pages.
    YgxxTab = new QTabWidget(this);
    YgxxTab->setObjectName(QStringLiteral("YgxxTab"));

    // 0 工作信息: the photo with its three buttons, the number, name, posts
    // and departments, and the personal contact details.
    {
        QWidget* p = page(QStringLiteral("工作信息"));
        auto* layout = new QGridLayout(p);
        ImgZp = new QLabel(p);
        ImgZp->setObjectName(QStringLiteral("ImgZp"));
        ImgZp->setToolTip(QStringLiteral("如果要用现成图片，请单击本图片框添加现有图片！"));
        // Twips are 1/1440 inch: at 96 dpi the 1890 by 2385 box is 126 by 159 pixels. Width and
        // height are converted with their own resolution, as the two can differ.
        ImgZp->setFixedSize(FlexGrid::TwipsToPixels(kPhotoWidth, logicalDpiX()),
                            FlexGrid::TwipsToPixels(kPhotoHeight, logicalDpiY()));
        ImgZp->setFrameShape(QFrame::Box);
        ImgZp->installEventFilter(this);
        m_controls.insert(QStringLiteral("ImgZp"), ImgZp);
        CmdShX = button(QStringLiteral("CmdShX"), QString());
        CmdBarCode = button(QStringLiteral("CmdBarCode"), QString());
        CmdKaH = button(QStringLiteral("CmdKaH"), QString());
        lb1 = new QLabel(QStringLiteral("拍摄扫描"), p);
        lb1->setObjectName(QStringLiteral("lb1"));
        lb2 = new QLabel(QStringLiteral("生成条码"), p);
        lb2->setObjectName(QStringLiteral("lb2"));
        lb3 = new QLabel(QStringLiteral("登记磁卡"), p);
        lb3->setObjectName(QStringLiteral("lb3"));
        auto* photo = new QVBoxLayout;
        photo->addWidget(ImgZp);
        auto* photoButtons = new QGridLayout;
        int c = 0;
        for (const auto& [b, l] : {std::pair{CmdShX, lb1}, std::pair{CmdBarCode, lb2}, std::pair{CmdKaH, lb3}}) {
            // The button goes in row 0 and its label below it in row 1; the column moves on only
            // after both are placed. The filter lets a click on the label act like one on the
            // button.
            photoButtons->addWidget(b, 0, c);
            photoButtons->addWidget(l, 1, c++);
            l->installEventFilter(this);
        }
        photo->addLayout(photoButtons);
        photo->addStretch();
        layout->addLayout(photo, 0, 0, 2, 1);

        auto* frame1 = new QGroupBox(p);
        frame1->setObjectName(QStringLiteral("Frame1"));
        auto* f1 = new QGridLayout(frame1);
        YgBh = lineEdit(QStringLiteral("YgBh"));
        YgXm = lineEdit(QStringLiteral("YgXm"));
        YgGh = lineEdit(QStringLiteral("YgGh"));
        YgZw = comboBox(QStringLiteral("YgZw"));
        YgBm = comboBox(QStringLiteral("YgBm"), true);
        JzZw1 = comboBox(QStringLiteral("JzZw1"));
        JzBm1 = comboBox(QStringLiteral("JzBm1"), true);
        JzZw2 = comboBox(QStringLiteral("JzZw2"));
        JzBm2 = comboBox(QStringLiteral("JzBm2"), true);
        addPairs(f1, 0, {{QStringLiteral("编号："), YgBh}, {QStringLiteral("姓名："), YgXm}, {QStringLiteral("工号："), YgGh}});
        addPairs(f1, 1, {{QStringLiteral("职务："), YgZw}, {QStringLiteral("部门："), YgBm}});
        addPairs(f1, 2, {{QStringLiteral("兼职："), JzZw1}, {QStringLiteral("部门："), JzBm1}});
        addPairs(f1, 3, {{QString(), JzZw2}, {QString(), JzBm2}});
        layout->addWidget(frame1, 0, 1);

        auto* grxx = new QGroupBox(p);
        grxx->setObjectName(QStringLiteral("GrxxFrm"));
        auto* g = new QGridLayout(grxx);
        Cjgz = dateEdit(QStringLiteral("Cjgz"));
        Yggl = lineEdit(QStringLiteral("Yggl"));
        // Follows from the start date, through SetYgxx and Cjgz_Change, so it takes no typing; it
        // is not in Fields() and is therefore not collected by GetYgxx.
        Yggl->setReadOnly(true);
        addPairs(g, 0, {{QStringLiteral("参加工作"), Cjgz}, {QStringLiteral("工龄"), Yggl},
                        {QStringLiteral("邮编"), lineEdit(QStringLiteral("Yzbm"))}});
        addPairs(g, 1, {{QStringLiteral("通讯地址"), lineEdit(QStringLiteral("Txdz"))}});
        addPairs(g, 2, {{QStringLiteral("家庭住址"), lineEdit(QStringLiteral("Jtzz"))}});
        addPairs(g, 3, {{QStringLiteral("联系电话"), lineEdit(QStringLiteral("Lxdh"))},
                        {QStringLiteral("住宅电话"), lineEdit(QStringLiteral("Zzdh"))}});
        addPairs(g, 4, {{QStringLiteral("个人电邮"), lineEdit(QStringLiteral("Grdy"))},
                        {QStringLiteral("个人ＱＱ"), lineEdit(QStringLiteral("GrQQ"))}});
        layout->addWidget(grxx, 1, 1);
    }

    // 1 基本信息.
    {
        QWidget* p = page(QStringLiteral("基本信息"));
        auto* g = new QGridLayout(p);
        Sfzh = lineEdit(QStringLiteral("Sfzh"));
        Sfzh->setToolTip(QStringLiteral("员工的身份证"));
        Jg = comboBox(QStringLiteral("Jg"));
        Sr = dateEdit(QStringLiteral("Sr"));
        YgXb = comboBox(QStringLiteral("YgXb"));
        Zzmm = comboBox(QStringLiteral("Zzmm"));
        Ygxl = comboBox(QStringLiteral("Ygxl"));
        addPairs(g, 0, {{QStringLiteral("身份证号"), Sfzh}, {QStringLiteral("户口地址"), comboBox(QStringLiteral("Hkdz"))},
                        {QStringLiteral("籍贯"), Jg}, {QStringLiteral("民族"), comboBox(QStringLiteral("Mz"))}});
        addPairs(g, 1, {{QStringLiteral("生日"), Sr}, {QStringLiteral("性别"), YgXb},
                        {QStringLiteral("身高"), lineEdit(QStringLiteral("Sg"))}, {QStringLiteral("体重"), lineEdit(QStringLiteral("Tz"))}});
        addPairs(g, 2, {{QStringLiteral("视力"), comboBox(QStringLiteral("Sl"))}, {QStringLiteral("血型"), comboBox(QStringLiteral("Xx"))}});
        addPairs(g, 3, {{QStringLiteral("政治面貌"), Zzmm}, {QStringLiteral("入党团时间"), dateEdit(QStringLiteral("Dtsj"))},
                        {QStringLiteral("服役情况"), comboBox(QStringLiteral("Fyqk"))},
                        {QStringLiteral("复转时间"), dateEdit(QStringLiteral("Fzsj"))}});
        addPairs(g, 4, {{QStringLiteral("毕业院校"), lineEdit(QStringLiteral("Byyx"))},
                        {QStringLiteral("所学专业"), lineEdit(QStringLiteral("Ygzy"))},
                        {QStringLiteral("证书编号"), lineEdit(QStringLiteral("Zsbh"))}});
        addPairs(g, 5, {{QStringLiteral("驾驶技能"), comboBox(QStringLiteral("Jsjn"))},
                        {QStringLiteral("取证时间"), dateEdit(QStringLiteral("Qzsj"))}, {QStringLiteral("文化程度"), Ygxl},
                        {QStringLiteral("最高职称"), comboBox(QStringLiteral("Ygzc"))}});
        addPairs(g, 6, {{QStringLiteral("业务专长"), lineEdit(QStringLiteral("Ywzc"))},
                        {QStringLiteral("外语语种"), comboBox(QStringLiteral("Ygwy"))},
                        {QStringLiteral("级别"), comboBox(QStringLiteral("Wyjb"))}});
        addPairs(g, 7, {{QStringLiteral("身体情况"), lineEdit(QStringLiteral("Stqk"))},
                        {QStringLiteral("先天疾患"), lineEdit(QStringLiteral("Xtjh"))}});
        addPairs(g, 8, {{QStringLiteral("其他情况"), lineEdit(QStringLiteral("Qtqk"))},
                        {QStringLiteral("下岗失业证"), comboBox(QStringLiteral("Xgsyz"))}});
    }

    // The sub-table pages: the grid, the entry frame and its buttons (the
    // row editors are added with their own handlers).
    const auto subTablePage = [this](const QString& caption, EmployeeTable table, const QString& gridName,
                                     const QString& frameName, const QString& frameCaption,
                                     const QList<QPair<QString, QWidget*>>& fields, const QStringList& buttons) {
        QWidget* p = page(caption);
        auto* v = new QVBoxLayout(p);
        // The layout starts as grid 0, frame 1, buttons 2. The callers below insert their extra
        // rows by these numbers, so a change of order here moves those rows.
        v->addWidget(subTableGrid(table, gridName), 1);
        auto* frame = new QGroupBox(frameCaption, p);
        frame->setObjectName(frameName);
        auto* g = new QGridLayout(frame);
        for (int i = 0; i < fields.size(); i += 4)
            addPairs(g, i / 4, fields.mid(i, 4));
        v->addWidget(frame);
        auto* row = new QHBoxLayout;
        for (const QString& b : buttons) {
            // The part before the first bar is the control name, the rest is the caption:
            // AddJl|添加简历 gives both, and TjSd| gives a button with an empty caption.
            const QString name = b.section(QLatin1Char('|'), 0, 0);
            row->addWidget(button(name, b.section(QLatin1Char('|'), 1)));
        }
        row->addStretch();
        v->addLayout(row);
        return p;
    };

    subTablePage(QStringLiteral("个人简历"), EmployeeTable::Resume, QStringLiteral("Grjl"), QStringLiteral("Ljfrm"),
                 QStringLiteral("个人历史简历"),
                 {{QStringLiteral("开始时间："), dateEdit(QStringLiteral("Lsks"))},
                  {QStringLiteral("原单位："), lineEdit(QStringLiteral("Grdw"))},
                  {QStringLiteral("职务："), lineEdit(QStringLiteral("Yzw"))},
                  {QStringLiteral("结束时间："), dateEdit(QStringLiteral("Lsjs"))},
                  {QStringLiteral("地点："), lineEdit(QStringLiteral("Grdwdd"))},
                  {QStringLiteral("证明人："), lineEdit(QStringLiteral("Grxxzm"))},
                  {QStringLiteral("简历说明："), lineEdit(QStringLiteral("Grjlxxsm"))}},
                 {QStringLiteral("AddJl|添加简历"), QStringLiteral("DelJl|删除简历")});
    QWidget* training = subTablePage(
        QStringLiteral("培训信息"), EmployeeTable::Training, QStringLiteral("Pxjl"), QStringLiteral("Pxfrm"),
        QStringLiteral("培训信息"),
        {{QStringLiteral("培训时间："), dateEdit(QStringLiteral("Pxsj"))},
         {QStringLiteral("培训单位："), lineEdit(QStringLiteral("Grpxdw"))},
         {QStringLiteral("培训费用："), lineEdit(QStringLiteral("Grpxf"))},
         {QStringLiteral("证书名称："), lineEdit(QStringLiteral("Grzszm"))},
         {QStringLiteral("证书编号："), lineEdit(QStringLiteral("GrZsbh"))},
         {QStringLiteral("状态："), comboBox(QStringLiteral("Grpxzt"))},
         {QStringLiteral("培训时数："), lineEdit(QStringLiteral("Grpxs"))},
         {QStringLiteral("培训说明："), lineEdit(QStringLiteral("Grpxsm"))}},
        {QStringLiteral("AddPxjl|添加培训"), QStringLiteral("DelPxjl|删除培训")});
    {
        auto* row = new QHBoxLayout;
        row->addWidget(new QLabel(QStringLiteral("岗前培训"), training));
        row->addWidget(comboBox(QStringLiteral("Gqpx")));
        row->addStretch();
        // Index 2 lies between the entry frame and the buttons. The box itself is a field of the
        // whole record, not part of the training rows.
        static_cast<QVBoxLayout*>(training->layout())->insertLayout(2, row);
    }

    // 4 考勤参数: the shift entry with its times, mode and weekdays.
    {
        // The time boxes have no maker of their own, so they are named and entered in m_controls
        // here, and they must exist before the field list below is put together.
        Kssj = new QTimeEdit(QTime(8, 0, 0), this);
        Kssj->setObjectName(QStringLiteral("Kssj"));
        Kssj->setDisplayFormat(QStringLiteral("HH:mm:ss"));
        Jssj = new QTimeEdit(QTime(18, 0, 0), this);
        Jssj->setObjectName(QStringLiteral("Jssj"));
        Jssj->setDisplayFormat(QStringLiteral("HH:mm:ss"));
        m_controls.insert(QStringLiteral("Kssj"), Kssj);
        m_controls.insert(QStringLiteral("Jssj"), Jssj);
        QWidget* p = subTablePage(QStringLiteral("考勤参数"), EmployeeTable::Shifts, QStringLiteral("Kqsd"),
                                  QStringLiteral("Frame6"), QStringLiteral("班次信息"),
                                  {{QStringLiteral("班次名称："), comboBox(QStringLiteral("Bcmc"))},
                                   {QStringLiteral("开始时间："), Kssj},
                                   {QStringLiteral("可提前："), lineEdit(QStringLiteral("Tqsj"))},
                                   {QStringLiteral("缺勤折算："), lineEdit(QStringLiteral("Qqzs"))},
                                   {QStringLiteral("结束时间："), Jssj},
                                   {QStringLiteral("可延迟："), lineEdit(QStringLiteral("Ycsj"))}},
                                  {QStringLiteral("TjSd|"), QStringLiteral("ScSd|"), QStringLiteral("Qksd|"),
                                   QStringLiteral("KbSd|"), QStringLiteral("ZtSd|")});
        auto* modes = new QGroupBox(QStringLiteral("考勤方式"), p);
        modes->setObjectName(QStringLiteral("Frame4"));
        auto* m = new QHBoxLayout(modes);
        int i = 0;
        for (const QString& caption : {QStringLiteral("常规"), QStringLiteral("时间"), QStringLiteral("倒班"),
                                       QStringLiteral("登记")}) {
            auto* r = new QRadioButton(caption, modes);
            // The number in the name is how buildRowEditors finds the buttons again; the count
            // moves on in the next line, where only button 0 is checked.
            r->setObjectName(QStringLiteral("Kqfs_%1").arg(i));
            r->setChecked(i++ == 0);
            m->addWidget(r);
        }
        auto* days = new QGroupBox(QStringLiteral("星期设定"), p);
        days->setObjectName(QStringLiteral("Frame2"));
        auto* d = new QHBoxLayout(days);
        i = 0;
        for (const QString& caption : {QStringLiteral("一"), QStringLiteral("二"), QStringLiteral("三"),
                                       QStringLiteral("四"), QStringLiteral("五"), QStringLiteral("六"),
                                       QStringLiteral("日")}) {
            auto* x = new QCheckBox(caption, days);
            x->setObjectName(QStringLiteral("Xq_%1").arg(i));
            // A greyed weekday is written "2".
            x->setTristate(true);
            // Monday to Friday start checked and the weekend unchecked, the same pattern as the
            // mask 1111100 that restoreFreshCard sets.
            x->setCheckState(i++ < 5 ? Qt::Checked : Qt::Unchecked);
            d->addWidget(x);
        }
        auto* row = new QHBoxLayout;
        row->addWidget(modes);
        row->addWidget(days);
        static_cast<QVBoxLayout*>(p->layout())->insertLayout(2, row);
    }

    subTablePage(QStringLiteral("工作经历"), EmployeeTable::WorkHistory, QStringLiteral("Gzjl"), QStringLiteral("Jlfrm"),
                 QStringLiteral("工作经历"),
                 {{QStringLiteral("开始时间："), dateEdit(QStringLiteral("Gzsj"))},
                  {QStringLiteral("工作单位："), lineEdit(QStringLiteral("Ydw"))},
                  {QStringLiteral("证明人："), lineEdit(QStringLiteral("Grjlzm"))},
                  {QStringLiteral("所在部门："), lineEdit(QStringLiteral("Grszbm"))},
                  {QStringLiteral("职务："), Grzw = comboBox(QStringLiteral("Grzw"))},
                  {QStringLiteral("职称："), comboBox(QStringLiteral("Cobzc"))},
                  {QStringLiteral("调入部门："), lineEdit(QStringLiteral("Drbm"))},
                  {QStringLiteral("经历说明："), lineEdit(QStringLiteral("Grjlsm"))},
                  {QStringLiteral("调入职务："), lineEdit(QStringLiteral("Drzw"))}},
                 {QStringLiteral("AddGzjl|添加经历"), QStringLiteral("DelGzjl|删除经历")});
    subTablePage(QStringLiteral("奖惩纪录"), EmployeeTable::Rewards, QStringLiteral("Jcjl"), QStringLiteral("Frame5"),
                 QStringLiteral("奖惩信息"),
                 {{QStringLiteral("获得时间："), dateEdit(QStringLiteral("Hjsj"))},
                  {QStringLiteral("奖惩名称："), comboBox(QStringLiteral("Jcmc"))},
                  {QStringLiteral("证明人："), lineEdit(QStringLiteral("Jczm"))},
                  {QStringLiteral("奖惩级别："), comboBox(QStringLiteral("Jcjb"))},
                  {QStringLiteral("奖惩单位："), lineEdit(QStringLiteral("Jcdw"))},
                  {QStringLiteral("奖惩说明："), lineEdit(QStringLiteral("Jcsm"))}},
                 {QStringLiteral("AddJc|添加纪录"), QStringLiteral("DelJc|删除纪录")});
    QWidget* family = subTablePage(QStringLiteral("家庭情况"), EmployeeTable::Family, QStringLiteral("Jtqk"),
                                   QStringLiteral("Frame3"), QStringLiteral("家庭成员"),
                                   // The relation's label is the family table's first column.
                                   {{EmployeeTableSpecOf(EmployeeTable::Family).columns.first(),
                                     comboBox(QStringLiteral("Qsgx"))},
                                    {QStringLiteral("姓名"), lineEdit(QStringLiteral("Qsxm"))},
                                    {QStringLiteral("出生年月"), lineEdit(QStringLiteral("Qssr"))},
                                    {QStringLiteral("文化程度"), comboBox(QStringLiteral("Qswh"))},
                                    {QStringLiteral("个人情况"), lineEdit(QStringLiteral("Qsqk"))}},
                                   {QStringLiteral("AddQs|添加纪录"), QStringLiteral("DelQs|删除纪录")});
    {
        auto* row = new QHBoxLayout;
        row->addWidget(new QLabel(QStringLiteral("本人婚姻状态"), family));
        row->addWidget(comboBox(QStringLiteral("Hyzt")));
        row->addStretch();
        static_cast<QVBoxLayout*>(family->layout())->insertLayout(2, row);
    }
    {
        Htsx = dateEdit(QStringLiteral("Htsx"));
        Htjz = dateEdit(QStringLiteral("Htjz"));
        QWidget* p = subTablePage(QStringLiteral("劳动保障"), EmployeeTable::Welfare, QStringLiteral("Flqd"),
                                  QStringLiteral("Frame7"), QStringLiteral("福利待遇"),
                                  {{QStringLiteral("福利种类"), comboBox(QStringLiteral("Flzl"))},
                                   {QStringLiteral("办理状态"), comboBox(QStringLiteral("Flzt"))},
                                   {QStringLiteral("办理日期"), dateEdit(QStringLiteral("Flrq"))},
                                   {QStringLiteral("经办人"), lineEdit(QStringLiteral("Fljb"))},
                                   {QStringLiteral("工资基数"), lineEdit(QStringLiteral("Fljs"))},
                                   {QStringLiteral("单位比例"), lineEdit(QStringLiteral("Fldw"))},
                                   {QString(), lineEdit(QStringLiteral("FldwJe"))},
                                   {QStringLiteral("个人比例"), lineEdit(QStringLiteral("Flgr"))},
                                   {QString(), lineEdit(QStringLiteral("FlgrJe"))},
                                   {QStringLiteral("合计"), lineEdit(QStringLiteral("Flhj"))}},
                                  {QStringLiteral("AddFl|添加纪录"), QStringLiteral("DelFl|删除纪录")});
        auto* top = new QGridLayout;
        addPairs(top, 0, {{QStringLiteral("劳动合同"), comboBox(QStringLiteral("Ldht"))},
                          {QStringLiteral("合同号"), lineEdit(QStringLiteral("Hth"))},
                          {QStringLiteral("生效时间"), Htsx}, {QStringLiteral("截至时间"), Htjz}});
        addPairs(top, 1, {{QStringLiteral("合同摘要"), lineEdit(QStringLiteral("Htzy"))}});
        // Inserted above the grid, which pushes grid, frame and buttons to 1, 2 and 3; that is why
        // the insurance row below uses index 3 to come between frame and buttons, where the other
        // pages use 2.
        static_cast<QVBoxLayout*>(p->layout())->insertLayout(0, top);
        auto* bottom = new QHBoxLayout;
        bottom->addWidget(new QLabel(QStringLiteral("其它保险"), p));
        bottom->addWidget(lineEdit(QStringLiteral("Qtbx")));
        static_cast<QVBoxLayout*>(p->layout())->insertLayout(3, bottom);
    }
    {
        QWidget* p = subTablePage(QStringLiteral("物资领用"), EmployeeTable::Materials, QStringLiteral("WzQd"),
                                  QStringLiteral("Frame8"), QStringLiteral("领用物资"),
                                  {{QStringLiteral("物资品名"), comboBox(QStringLiteral("Lywz"))},
                                   {QStringLiteral("领用日期"), dateEdit(QStringLiteral("Lyrq"))},
                                   {QStringLiteral("领用状态"), comboBox(QStringLiteral("Lyzt"))},
                                   {QStringLiteral("经办人"), lineEdit(QStringLiteral("Lyjb"))},
                                   {QStringLiteral("号码型号"), lineEdit(QStringLiteral("Lyxh"))},
                                   {QStringLiteral("数量"), lineEdit(QStringLiteral("Lysl"))},
                                   {QStringLiteral("单价"), lineEdit(QStringLiteral("Lydj"))},
                                   {QStringLiteral("合计金额"), lineEdit(QStringLiteral("Lyje"))},
                                   {QStringLiteral("应收保证金"), lineEdit(QStringLiteral("Ysbzj"))},
                                   {QStringLiteral("已收金额"), lineEdit(QStringLiteral("Ysje"))},
                                   {QStringLiteral("结算日期"), dateEdit(QStringLiteral("Lyjsrq"))},
                                   {QStringLiteral("金额"), lineEdit(QStringLiteral("Lyjsje"))},
                                   {QStringLiteral("说明"), comboBox(QStringLiteral("Lysm"))},
                                   {QStringLiteral("结算人"), lineEdit(QStringLiteral("Lyjsr"))}},
                                  {QStringLiteral("AddWz|添加纪录"), QStringLiteral("ModWz|结算修改"),
                                   QStringLiteral("DelWz|删除纪录")});
        auto* bottom = new QHBoxLayout;
        bottom->addWidget(new QLabel(QStringLiteral("应收保证金余额"), p));
        YsbzjYe = lineEdit(QStringLiteral("YsbzjYe"));
        // Holds the balance that showDeposits works out from the rows; the two labels beside it
        // take the totals from the same call. They are not in Fields().
        YsbzjYe->setReadOnly(true);
        bottom->addWidget(YsbzjYe);
        YsHj = new QLabel(p);
        YsHj->setObjectName(QStringLiteral("YsHj"));
        SsHj = new QLabel(p);
        SsHj->setObjectName(QStringLiteral("SsHj"));
        bottom->addWidget(new QLabel(QStringLiteral("应收合计"), p));
        bottom->addWidget(YsHj);
        bottom->addWidget(new QLabel(QStringLiteral("已收合计"), p));
        bottom->addWidget(SsHj);
        bottom->addStretch();
        static_cast<QVBoxLayout*>(p->layout())->insertLayout(2, bottom);
    }
    // Pages in the card's order: 工作信息, 基本信息, 个人简历, 培训信息,
    // 考勤参数, 工作经历, 奖惩纪录, 家庭情况, 劳动保障, 物资领用.
    Gzjl = grid(EmployeeTable::WorkHistory);
    Grjl = grid(EmployeeTable::Resume);
    Pxjl = grid(EmployeeTable::Training);
    Kqsd = grid(EmployeeTable::Shifts);
    Jcjl = grid(EmployeeTable::Rewards);
    Jtqk = grid(EmployeeTable::Family);
    Flqd = grid(EmployeeTable::Welfare);
    WzQd = grid(EmployeeTable::Materials);

    // The strip below the pages.
    LuruBox = lineEdit(QStringLiteral("Luru"));
    LuruBox->setReadOnly(true);
    Zt = comboBox(QStringLiteral("Zt"));
    Zt->setToolTip(QStringLiteral("当前所处的状态，发生变化将被记录在工作经历中"));
    cmdSinglePrint = button(QStringLiteral("cmdSinglePrint"), QStringLiteral("[&P].打印"));
    bc_cmd = button(QStringLiteral("bc_cmd"), QStringLiteral("[&C].关闭"));
    DygsXz = new QWidget(this);
    DygsXz->setObjectName(QStringLiteral("DygsXz"));
    auto* chooser = new QHBoxLayout(DygsXz);
    chooser->setContentsMargins(0, 0, 0, 0);
    chooser->addWidget(new QLabel(QStringLiteral("打印格式选择："), DygsXz));
    DygsQd = new QComboBox(DygsXz);
    DygsQd->setObjectName(QStringLiteral("DygsQd"));
    DygsQd->setToolTip(QStringLiteral("请选择一个打印格式，然后点击“打印”图标,ESC中止打印"));
    chooser->addWidget(DygsQd);
    DygsXz->hide();
    DygsQd->hide();
    auto* strip = new QHBoxLayout;
    strip->addWidget(new QLabel(QStringLiteral("录入员："), this));
    strip->addWidget(LuruBox);
    strip->addWidget(new QLabel(QStringLiteral("上岗状态："), this));
    strip->addWidget(Zt);
    strip->addWidget(DygsXz);
    strip->addStretch();
    strip->addWidget(cmdSinglePrint);
    strip->addWidget(bc_cmd);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(YgxxTab, 1);
    layout->addLayout(strip);

    connect(CmdShX, &QAbstractButton::clicked, this, &frmManRecord::CmdShX_Click);
    connect(CmdBarCode, &QAbstractButton::clicked, this, &frmManRecord::CmdBarCode_Click);
    connect(CmdKaH, &QAbstractButton::clicked, this, &frmManRecord::CmdKaH_Click);
    connect(bc_cmd, &QAbstractButton::clicked, this, &frmManRecord::bc_cmd_Click);
    connect(cmdSinglePrint, &QAbstractButton::clicked, this, &frmManRecord::cmdSinglePrint_Click);
    m_formats = std::make_unique<PrintFormatChooser>(m_api, DygsXz, DygsQd);
    DygsQd->installEventFilter(this);
    connect(Sfzh, &QLineEdit::editingFinished, this, &frmManRecord::Sfzh_LostFocus);
    // The number proposed, and the 工号 copied from it, are typed over
    // however the clerk comes to them; the copy follows the number typed.
    TypeOverValue(*YgBh);
    TypeOverValue(*YgGh);
    m_workNumberCopy = new FollowingCopy(*YgGh, *YgBh);
    // Pasted text is cut down to its digits like typed keys.
    connect(YgBh, &QLineEdit::textEdited, this, [this](const QString& text) {
        const QString digits = DigitsOnly(text);
        // textEdited is raised by typing and pasting but not by setText, so putting the digits
        // back does not call this again. A pasted 12a3 becomes 123.
        if (digits != text)
            YgBh->setText(digits);
    });
    YgBh->installEventFilter(this);
    YgXm->installEventFilter(this);
    YgBh->setAttribute(Qt::WA_InputMethodEnabled, false);
    buildRowEditors();
    resize(760, 560);
}

// ---- load ----

void frmManRecord::Form_Load()
{
    // Filling the lists and dates below raises the same change signals as an operator's edit.
    // m_programSets, which the date and amount rules are also given, marks them as the card's own
    // while this object lives.
    const ProgramSets programSets(m_programSets);
    const QPointer<frmManRecord> self(this);
    // Posts: the category replaces YgZw's design list and fills Grzw.
    const QString categories = CategoryDatabase();
    // Only fills the boxes; judged by what the read learned, so that a post
    // named ERROR is a post like any other.
    const CheckedRead posts = ReadChecked(m_api, categories, QString(), QStringLiteral("岗位定义"));
    if (!self)
        return;
    // The posts already in the box are cleared only when the category was found and holds
    // something, so a failed or empty read leaves the list that came with the box.
    if (posts.found() && !posts.value.isEmpty()) {
        YgZw->clear();
        load_ParaList(m_api, YgZw, categories, QStringLiteral("岗位定义"));
        load_ParaList(m_api, Grzw, categories, QStringLiteral("岗位定义"));
        if (!self)
            return;
    }
    fillDepartments();
    for (const EmployeeTableSpec& spec : EmployeeTableSpecs()) {
        // Row 0 takes the headings and column 0 the row number, so nine table columns make a grid
        // of ten. gridRows reads the headings back as column names, so they must stay exactly the
        // texts of the spec.
        FlexGrid* g = grid(spec.table);
        g->SetRows(1);
        g->SetCols(int(spec.columns.size()) + 1);
        g->Matrix().SetRowTexts(0, QStringList{QStringLiteral("序号")} + spec.columns);
        g->SetColAlignment(0, 4);
        AutoFitGrid(*g);
    }
    m_photoBox = TwipsBox{0, 0, kPhotoWidth, kPhotoHeight};
    const QDate today = Clock().today();
    // These four start at today's date; apart from the contract end below, the other date boxes
    // keep the no-date value until a record or the operator gives one.
    for (const char* name : {"Flrq", "Htsx", "Hjsj", "Lyjsrq"})
        static_cast<QDateEdit*>(control(QString::fromLatin1(name)))->setDate(today);
    // Counts 365 days, not a calendar year: from 2023-03-01 it gives 2024-02-29. It comes after
    // the contract start, whose change handler is also given this box.
    Htjz->setDate(today.addDays(365));
    SetComboDropHeight(this, DygsQd);

    // What a freshly loaded card shows, for every new entry.
    for (auto it = m_controls.cbegin(); it != m_controls.cend(); ++it) {
        // Taken after the lists and dates are in place; a snapshot made earlier would bring back
        // unfilled boxes for a new entry. Time boxes are not caught, since a QTimeEdit is not a
        // QDateEdit, and restoreFreshCard sets them itself.
        if (auto* combo = qobject_cast<QComboBox*>(it.value()))
            m_freshTexts.insert(it.key(), combo->currentText());
        else if (auto* date = qobject_cast<QDateEdit*>(it.value()))
            m_freshDates.insert(it.key(), date->date());
    }
    // What a new card proposes (a design text, the category's first post,
    // the shift's defaults) is typed over; a record loaded for revision
    // shows its own values.
    for (auto it = m_freshTexts.cbegin(); it != m_freshTexts.cend(); ++it) {
        auto* combo = qobject_cast<QComboBox*>(control(it.key()));
        // Only boxes that accept typing and propose something are typed over; an empty one has
        // nothing to replace. They are kept in m_proposingBoxes so that restoreFreshCard can offer
        // their values as proposals again.
        if (combo && combo->isEditable() && !it.value().isEmpty()) {
            TypeOverValue(*combo);
            m_proposingBoxes.append(combo);
        }
    }
    for (const char* name : {"Qqzs", "Tqsj", "Ycsj"}) {
        // Line boxes are not in the snapshot of texts, so the shift defaults are named here one by
        // one; restoreFreshCard writes their values itself.
        auto* box = qobject_cast<QLineEdit*>(control(QString::fromLatin1(name)));
        TypeOverValue(*box);
        m_proposingBoxes.append(box);
    }
}

void frmManRecord::fillDepartments()
{
    const QStringList departments = StaffDirectory(m_api).departments();
    for (QComboBox* box : {YgBm, JzBm1, JzBm2}) {
        // clear() drops the selection, so the shown department is taken down first and selected
        // again. If the directory no longer lists it, SelectListEntry adds it back, and the card
        // does not lose the employee's department by being shown.
        const QString current = box->currentText();
        box->clear();
        box->addItems(departments);
        SelectListEntry(box, current);
    }
}

// ---- the editor's side of the staff list ----

void frmManRecord::SetLuru(const QString& clerk)
{
    LuruBox->setText(clerk);
}

QString frmManRecord::Luru() const
{
    return LuruBox->text();
}

void frmManRecord::SetTag(const QString& tag)
{
    // A new entry wipes the card before the tag is stored. Other tags are only stored and leave
    // the controls alone, so a record to be revised also has to come through SetYgxx.
    if (tag == kNewEntry)
        restoreFreshCard();
    EmployeeEditor::SetTag(tag);
}

QString frmManRecord::YgBhText() const
{
    return YgBh->text();
}

QString frmManRecord::YgBmText() const
{
    return YgBm->currentText();
}

void frmManRecord::SetYgBhText(const QString& number)
{
    YgBh->setText(number);
}

void frmManRecord::ShowOwnedBy(QWidget* owner)
{
    // Read again at each showing, because the card is kept between uses and departments may have
    // been added or removed meanwhile.
    fillDepartments();
    EmployeeEditor::ShowOwnedBy(owner);
}

void frmManRecord::Unload()
{
    // Hidden and taken from its owner but not deleted: Qt deletes children with their parent, so a
    // card left attached would go when the owner window does. Qt::Window keeps it a window of its
    // own.
    hide();
    setParent(nullptr, Qt::Window);
}

QString frmManRecord::GetMaxBh()
{
    return StaffNumbering(m_api).GetMaxBh();
}

QString frmManRecord::BhGetBm(const QString& number)
{
    return StaffNumbering(m_api).BhGetBm(number);
}

void frmManRecord::clearRecordControls()
{
    const ProgramSets programSets(m_programSets);
    // Whatever the card copied before is gone with the entry it was for.
    m_workNumberCopy->stop();
    for (const Field& f : Fields()) {
        QWidget* w = control(f.control);
        if (auto* line = qobject_cast<QLineEdit*>(w)) {
            line->clear();
        } else if (auto* combo = qobject_cast<QComboBox*>(w)) {
            if (combo->isEditable())
                combo->setCurrentText(QString());
            else
                combo->setCurrentIndex(-1);
        } else if (auto* date = qobject_cast<QDateEdit*>(w)) {
            // Dates go back to the fresh card's value, not to blank: the contract start returns to
            // the day taken at load, a birthday to 1900-01-01.
            date->setDate(m_freshDates.value(f.control, kNoDate));
        }
    }
    // The tags hold the values the transfer rules compare with; left in place, the last employee's
    // post would count as the old post of the next.
    for (const QString& name : RememberedBoxes())
        SetComboTag(qobject_cast<QComboBox*>(control(name)), QString());
    SetComboTag(Zt, QString());
    Yggl->clear();
    YsbzjYe->clear();
    YsHj->clear();
    SsHj->clear();
    ImgZp->clear();
    m_photoTag.clear();
    m_newPhoto.clear();
    m_cardCode.clear();
    // The kept record, the kept rows and the grid rows are dropped together. gridRows pairs grid
    // row r with kept row r - 1, so clearing one without the others would mix cells of two
    // employees.
    m_loaded = EmployeeRecord();
    m_shownRows.clear();
    for (const auto& [table, g] : m_grids)
        g->SetRows(1);
}

void frmManRecord::restoreFreshCard()
{
    const ProgramSets programSets(m_programSets);
    // First emptied, then refilled from the snapshot. The clearing reaches the fields of the
    // record; the loops below also reach the entry boxes of the sub-table pages, which are not in
    // Fields().
    clearRecordControls();
    for (auto it = m_freshTexts.cbegin(); it != m_freshTexts.cend(); ++it) {
        auto* combo = qobject_cast<QComboBox*>(control(it.key()));
        if (!combo || combo == DygsQd)
            continue;
        // If the list no longer holds the text, findText gives -1 and the box ends up with nothing
        // selected.
        if (combo->isEditable())
            combo->setCurrentText(it.value());
        else
            combo->setCurrentIndex(combo->findText(it.value()));
    }
    for (auto it = m_freshDates.cbegin(); it != m_freshDates.cend(); ++it)
        static_cast<QDateEdit*>(control(it.key()))->setDate(it.value());
    for (QLineEdit* line : findChildren<QLineEdit*>()) {
        // Combo and date boxes carry a QLineEdit inside. findChildren returns those too, and
        // clearing them would blank the texts and dates just restored, so they are told apart by
        // their parent. The clerk's box is left as SetLuru filled it.
        if (line != LuruBox && !line->parent()->inherits("QComboBox") && !line->parent()->inherits("QAbstractSpinBox"))
            line->clear();
    }
    // Set after the sweep above, which has just emptied the line boxes. The same values stand in
    // buildPages and buildRowEditors for a card's first use, so a changed default has to be
    // changed there as well.
    Kssj->setTime(QTime(8, 0, 0));
    Jssj->setTime(QTime(18, 0, 0));
    qobject_cast<QLineEdit*>(control(QStringLiteral("Qqzs")))->setText(QStringLiteral("0"));
    qobject_cast<QLineEdit*>(control(QStringLiteral("Tqsj")))->setText(QStringLiteral("30"));
    qobject_cast<QLineEdit*>(control(QStringLiteral("Ycsj")))->setText(QStringLiteral("30"));
    findChild<QRadioButton*>(QStringLiteral("Kqfs_0"))->setChecked(true);
    m_shifts->setWeekdayMask(QStringLiteral("1111100"));
    // Proposed anew, also where a proposal reads as the last card's.
    for (QWidget* box : std::as_const(m_proposingBoxes))
        TakeAsProposal(*box);
}

void frmManRecord::SetYgxx(const QString& record)
{
    // An empty record leaves the card as it is, rather than clearing it.
    if (record.isEmpty())
        return;
    const ProgramSets programSets(m_programSets);
    clearRecordControls();
    // Kept whole, because GetYgxx hands it to BuildEmployeeRecord together with the card's values,
    // and the sub-table rows are drawn from it.
    m_loaded = EmployeeRecord::FromText(record);
    // No box shows the card code, so it is carried in a member between here and GetYgxx;
    // CmdKaH_Click may replace it.
    m_cardCode = m_loaded.scalar(QStringLiteral("识别卡号"));
    for (const Field& f : Fields()) {
        const QString value = m_loaded.scalar(f.tag);
        QWidget* w = control(f.control);
        if (auto* line = qobject_cast<QLineEdit*>(w)) {
            line->setText(value);
        } else if (auto* combo = qobject_cast<QComboBox*>(w)) {
            // A box that accepts typing can show a stored text the list lacks; a list-only one has
            // to be given the entry first.
            if (combo->isEditable())
                combo->setCurrentText(value);
            else
                SelectListEntry(combo, value);
        } else if (auto* date = qobject_cast<QDateEdit*>(w)) {
            // A date that does not read leaves the reset value.
            const QDate d = QDate::fromString(value, kDateFormat);
            if (d.isValid())
                date->setDate(d);
        }
    }
    // A record without 工号 shows its 编号 there: the card's copy, which
    // follows a number typed since; a stored 工号 stays as stored.
    // The record's fields are its own, never typed over; its number is the
    // key it was loaded by.
    for (const Field& f : Fields()) {
        if (QWidget* w = control(f.control); w && w != YgBh)
            TakeAsRecordField(*w);
    }
    if (YgGh->text().isEmpty())
        m_workNumberCopy->copy();
    // Read back from the boxes, so the remembered value is the text as shown and an untouched box
    // compares equal later.
    for (const QString& name : RememberedBoxes()) {
        auto* combo = qobject_cast<QComboBox*>(control(name));
        SetComboTag(combo, combo->currentText());
    }
    Yggl->setText(ServiceYears(Cjgz->date(), Clock().today()).value_or(QString()));
    // Comes before showDeposits, which adds up the rows as the grid shows them.
    fillGrids();
    // The balance as the record's own rows give it, never a stale figure.
    showDeposits();
    // m_newPhoto stays empty after a load, so GetYgxx does not replace the stored name unless a
    // picture is taken or chosen later.
    m_photoTag = m_loaded.scalar(QStringLiteral("照片"));
    ShowStoredPhoto(m_api, ImgZp, ParaTexts().Text(QStringLiteral("YgZp")), m_photoTag, m_photoBox);
}

void frmManRecord::fillGrids()
{
    for (const EmployeeTableSpec& spec : EmployeeTableSpecs()) {
        FlexGrid* g = grid(spec.table);
        // Only the rows meant to be shown reach the grid, and the same list is kept in m_shownRows
        // in the same order, so that edits can be written back to the right row.
        const QList<EmployeeRow> rows = m_loaded.table(spec.table).shownRows();
        m_shownRows[spec.table] = rows;
        // One row more than the data: kept row 0 goes to grid row 1, under the headings.
        g->SetRows(1 + int(rows.size()));
        for (int r = 0; r < rows.size(); ++r) {
            QStringList cells{EmployeeRowTag(r + 1)};
            for (const QString& column : spec.columns)
                cells.append(rows.at(r).cell(column));
            g->Matrix().SetRowTexts(r + 1, cells);
        }
        AutoFitGrid(*g);
    }
}

QString frmManRecord::GetYgxx()
{
    // No 工号 given: the 编号's, which it follows should the entry come
    // back to the card to be put right.
    if (YgGh->text().isEmpty())
        m_workNumberCopy->copy();
    // Values are collected under record tags rather than control names; texts and dates go
    // separately, so a date stays a QDate here and is not formatted.
    EmployeeEditorValues values;
    for (const Field& f : Fields()) {
        QWidget* w = control(f.control);
        if (auto* line = qobject_cast<QLineEdit*>(w))
            values.texts.insert(f.tag, line->text());
        else if (auto* combo = qobject_cast<QComboBox*>(w))
            values.texts.insert(f.tag, combo->currentText());
        else if (auto* date = qobject_cast<QDateEdit*>(w))
            values.dates.insert(f.tag, date->date());
    }
    values.texts.insert(QStringLiteral("识别卡号"), m_cardCode);
    // Only a picture taken or chosen in this use replaces the stored name.
    if (!m_newPhoto.isEmpty())
        values.texts.insert(QStringLiteral("照片"), m_newPhoto);
    // Taken from the grids, not from the kept rows alone, so added, changed and deleted rows all
    // count.
    for (const EmployeeTableSpec& spec : EmployeeTableSpecs())
        values.shownRows[spec.table] = gridRows(spec);
    // Builds on the loaded record instead of the card's values alone. For a new entry m_loaded is
    // an empty record, put there by clearRecordControls.
    return BuildEmployeeRecord(m_loaded, values).toText();
}

QList<EmployeeRow> frmManRecord::gridRows(const EmployeeTableSpec& spec)
{
    const FlexGrid* g = grid(spec.table);
    const QList<EmployeeRow>& loaded = m_shownRows[spec.table];
    QList<EmployeeRow> rows;
    for (int r = 1; r < g->Rows(); ++r) {
        // Starts from a copy of the loaded row, so cells without a grid column stay with it. With
        // three loaded rows and four in the grid, rows 1 to 3 start from kept rows 0 to 2 and row
        // 4 from an empty one. This relies on new rows being added at the end.
        EmployeeRow row = r - 1 < loaded.size() ? loaded.at(r - 1) : EmployeeRow(spec.table);
        for (int c = 1; c < g->Cols(); ++c) {
            const QString column = g->TextMatrix(0, c);
            const QString cell = g->TextMatrix(r, c);
            // A cell is set only where the grid differs, so an unchanged row stays exactly as it
            // was loaded.
            if (row.cell(column) != cell)
                row.setCell(column, cell);
        }
        rows.append(row);
    }
    return rows;
}

// ---- closing ----

void frmManRecord::bc_cmd_Click()
{
    close();
}

void frmManRecord::closeEvent(QCloseEvent* event)
{
    if (m_printing) {
        event->ignore();
        return;
    }
    // A visible card is not really closed: the event is refused, the card is hidden and closed()
    // tells the listener. Only a close that finds the card already hidden runs on to the end,
    // where it is accepted and the capture file is removed.
    if (isVisible()) {
        const MsgAnswer answer = askSaveOnClose(MsgIcon::Question);
        // A question closed unanswered goes back to the card: nothing is
        // cleared, and the staff list goes on waiting for the real close.
        if (answer == MsgAnswer::Closed) {
            event->ignore();
            return;
        }
        // Without a Yes the tag, both numbers and the department are emptied before closed() goes
        // out, so a listener finds no number on the card. After a Yes they stay for it to read.
        if (answer != MsgAnswer::Yes) {
            EmployeeEditor::SetTag(QString());
            YgBh->clear();
            YgGh->clear();
            YgBm->setCurrentIndex(-1);
        }
        event->ignore();
        hide();
        emit closed();
        return;
    }
    // The file is kept through the hide above, since the record collected from the card can still
    // name its path.
    removeOwnCameraFile();
    event->accept();
}

void frmManRecord::removeOwnCameraFile()
{
    // Only the card's own capture; a picture the operator chose stays.
    if (!m_lastCamera.isEmpty())
        QFile::remove(m_lastCamera);
    m_lastCamera.clear();
}

// ---- events ----

bool frmManRecord::eventFilter(QObject* watched, QEvent* event)
{
    // Serves the boxes and labels on which the filter was installed in buildPages and
    // buildRowEditors. The double-click and refused input for the number box are swallowed; other
    // events are only watched and go on to the base class.
    const QEvent::Type type = event->type();
    if (watched == DygsQd && type == QEvent::MouseButtonDblClick) {
        // After the events the double-click left pending.
        ServerSingleShot(0, this, &frmManRecord::DygsQd_DblClick);
        return true;
    }
    if (type == QEvent::MouseButtonRelease) {
        // Queued so that the release is finished before a handler opens a dialog or the camera.
        if (watched == ImgZp)
            QTimer::singleShot(0, this, &frmManRecord::ImgZp_Click);
        else if (watched == lb1)
            QTimer::singleShot(0, this, &frmManRecord::CmdShX_Click);
        else if (watched == lb2)
            QTimer::singleShot(0, this, &frmManRecord::CmdBarCode_Click);
        else if (watched == lb3)
            ServerSingleShot(0, this, &frmManRecord::CmdKaH_Click);
    }
    if (watched == YgBh && type == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        // Shortcuts with Ctrl or Alt pass, so pasting works; the textEdited handler in buildPages
        // then strips what is not a digit.
        if (!(key->modifiers() & (Qt::ControlModifier | Qt::AltModifier)) && KeyDigitsOnly(key->text(), YgBh))
            return true;
    }
    if (watched == YgBh && type == QEvent::InputMethod) {
        if (KeyDigitsOnly(static_cast<QInputMethodEvent*>(event)->commitString(), YgBh))
            return true;
    }
    if (type == QEvent::FocusOut && (watched == YgBm || watched == JzBm1 || watched == JzBm2)) {
        const Qt::FocusReason reason = static_cast<QFocusEvent*>(event)->reason();
        // Opening the box's own drop-down or switching to another window also takes the focus, but
        // the operator has not left the field, so no transfer question is due.
        if (reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason) {
            // Queued like the number rules: the question runs after the focus
            // has moved, and only once for this loss of focus.
            QPointer<QComboBox> box(static_cast<QComboBox*>(watched));
            QTimer::singleShot(0, this, [this, box] {
                if (box)
                    runTransferRule(box);
            });
        }
    }
    if (type == QEvent::FocusIn) {
        if (watched == Zt)
            m_status->statusFocused();
        else if (watched == control(QStringLiteral("Drbm")))
            m_status->toDepartmentFocused();
        else if (watched == control(QStringLiteral("Drzw")))
            m_status->toPostFocused();
    }
    // The name box proposes a number when entered only: leaving it neither
    // searches again nor puts back a number the operator removed.
    if ((watched == YgBh && (type == QEvent::FocusIn || type == QEvent::FocusOut)) ||
        (watched == YgXm && type == QEvent::FocusIn)) {
        // Window activation and pop-ups move no focus between the boxes.
        const Qt::FocusReason reason = static_cast<QFocusEvent*>(event)->reason();
        if (reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason) {
            // The name box means EnterName; otherwise focus in means EnterNumber and focus out
            // LeaveNumber. The name box's focus out cannot get here, as the condition above lets
            // that box through for focus in only.
            const int rule = watched == YgXm ? EnterName : type == QEvent::FocusIn ? EnterNumber : LeaveNumber;
            // Queued, so a question asked on leaving the box runs outside
            // the focus change it would otherwise start again.
            ServerSingleShot(0, this, [this, rule] { runNumberRule(rule); });
        }
    }
    return EmployeeEditor::eventFilter(watched, event);
}

void frmManRecord::runNumberRule(int rule)
{
    // A handler may show a question, which moves the focus and queues further rules; those are
    // dropped while the first is still at work.
    if (m_numberRuleRunning)
        return;
    m_numberRuleRunning = true;
    switch (rule) {
    case EnterNumber: YgBh_GotFocus(); break;
    case LeaveNumber: YgBh_LostFocus(); break;
    case EnterName: YgXm_GotFocus(); break;
    }
    m_numberRuleRunning = false;
}

void frmManRecord::YgBh_GotFocus()
{
    const QPointer<frmManRecord> self(this);
    const NumberProposal p = StaffNumbering(m_api).enterNumberBox(YgBh->text(), YgGh->text());
    if (!self)
        return;
    // The number is set before the copy is made, since the copy takes what the number box then
    // shows.
    if (p.setNumber)
        YgBh->setText(p.number);
    if (p.copyToWorkNumber)
        m_workNumberCopy->copy();
}

void frmManRecord::YgXm_GotFocus()
{
    const QPointer<frmManRecord> self(this);
    // Entering the name box can fill in a number but does not start the copy to 工号. If that is
    // still empty when the record is collected, GetYgxx makes the copy.
    const NumberProposal p = StaffNumbering(m_api).enterNameBox(YgBh->text());
    if (!self)
        return;
    if (p.setNumber)
        YgBh->setText(p.number);
}

bool frmManRecord::entryTyped() const
{
    for (const Field& f : Fields()) {
        // These two are skipped because the card fills them by itself; a proposed number is not
        // something the operator typed.
        if (f.control == QLatin1String("YgBh") || f.control == QLatin1String("YgGh"))
            continue;
        QWidget* w = control(f.control);
        if (auto* line = qobject_cast<QLineEdit*>(w); line && !line->text().isEmpty())
            return true;
        // A choice or a date counts once it differs from a fresh card's.
        if (auto* combo = qobject_cast<QComboBox*>(w); combo && combo->currentText() != m_freshTexts.value(f.control))
            return true;
        if (auto* date = qobject_cast<QDateEdit*>(w); date && date->date() != m_freshDates.value(f.control, kNoDate))
            return true;
    }
    for (const auto& [table, g] : m_grids) {
        // More than the heading row means that the card holds a sub-table entry, even if the
        // record's own fields are untouched.
        if (g->Rows() > 1)
            return true;
    }
    // Neither a picture nor a registered card shows up in the loops above, as both live in members
    // only.
    return !m_newPhoto.isEmpty() || !m_cardCode.isEmpty();
}

void frmManRecord::YgBh_LostFocus()
{
    const QString number = YgBh->text();
    // With no number there is nothing to look up: an emptied box may be left without a server
    // call.
    if (number.isEmpty())
        return;
    const QPointer<frmManRecord> self(this);
    const StoredEmployee stored = StaffNumbering(m_api).leaveNumberBox(number, Tag());
    if (!self || !stored.load)
        return;
    // A new entry with something typed is not overwritten unasked.
    if (Tag() == kNewEntry && entryTyped() &&
        Messages().showMessage(QStringLiteral("编号%1已存在，是否调入该员工资料？").arg(number),
                               QStringLiteral("请确认"), MsgButtons::YesNo, MsgIcon::Question,
                               this) != MsgAnswer::Yes)
        return;
    // From here on the card revises the stored employee: the tag becomes that record before its
    // values are loaded. A new entry with nothing typed, and a card that was already a revision,
    // get here without a question.
    EmployeeEditor::SetTag(stored.record);
    SetYgxx(stored.record);
}

// ---- photo, card, barcode, ID number ----

void frmManRecord::showPhotoFile(const QString& path)
{
    load_picture(ImgZp, path, m_photoBox);
}

void frmManRecord::CmdShX_Click()
{
    AutoCam& cam = Cam();
    if (!cam.CamConnect(this, 1, true)) {
        Messages().showMessage(QStringLiteral("没有可用的摄像头"), QStringLiteral("提示"), MsgButtons::Ok,
                               MsgIcon::Information, this);
        return;
    }
    const QPointer<frmManRecord> self(this);
    const QString name = cam.TakePhoto();
    // The camera is let go before the result is looked at, so it is freed also when no picture was
    // taken or the card is gone.
    cam.CamDisConnect();
    if (!self)
        return;
    // No picture: the previous one and its name stay.
    if (name.isEmpty() || name == kNoPhoto)
        return;
    const QString path = AutoCam::PhotoPath(name);
    // The earlier capture is deleted unless the new one has the same path; without that test the
    // picture just taken would be removed. Recording the path next makes the card its owner for
    // removeOwnCameraFile.
    if (!m_lastCamera.isEmpty() && m_lastCamera != path)
        QFile::remove(m_lastCamera);
    m_lastCamera = path;
    m_photoTag = path;
    m_newPhoto = path;
    showPhotoFile(path);
}

void frmManRecord::ImgZp_Click()
{
    const QString file = Messages().openFileName(QStringLiteral("选择员工照片"), QString(),
                                                  QStringLiteral("图片文件(*.JPG *.jpg *.JPEG *.jpeg)"), this);
    // A cancelled dialog gives an empty name. The suffix is tested again here, so the dialog's
    // filter is not the only check.
    if (file.isEmpty() || !IsJpeg(file))
        return;
    m_chosenPicture = file;
    // Too large a file is refused before the shown photo, m_photoTag or m_newPhoto change, so the
    // earlier picture stays in force. A file of exactly the limit passes.
    if (QFileInfo(file).size() > kMaxPictureBytes) {
        Messages().showMessage(QStringLiteral("为了提高系统综合速度，请尽量选择较小的员工图片，不要大于120K！"),
                               QStringLiteral("注意"), MsgButtons::Ok, MsgIcon::None, this);
        return;
    }
    showPhotoFile(file);
    m_photoTag = file;
    m_newPhoto = file;
}

void frmManRecord::CmdKaH_Click()
{
    const QPointer<frmManRecord> self(this);
    // No value means no new card was accepted, and the old code stays. An accepted code is only
    // kept in m_cardCode here; it reaches the record through GetYgxx.
    const std::optional<QString> card = AskNewAttendanceCard(m_api, m_cardCode, this);
    if (!self || !card)
        return;
    m_cardCode = *card;
    PromptWindowApi::DispMsg(QStringLiteral("该员工可以使用这张磁卡考勤了！"), 0, QStringLiteral("成功"));
}

void frmManRecord::CmdBarCode_Click()
{
    const QString number = YgBh->text();
    if (number.isEmpty())
        return;
    BarCodeMaker& maker = BarCodes();
    // Number 1001 gives the file name 1001.BMP and the bar text *1001*.
    const QString file = number + QStringLiteral(".BMP");
    maker.setTag(file);
    maker.show();
    maker.BarCode->setText(QLatin1Char('*') + number + QLatin1Char('*'));
    maker.hide();
    PromptWindowApi::DispMsg(QStringLiteral("已生成名为%1的条码文件，请最好选用激光打印机打印！").arg(file),
                             kBarcodeNoticeSeconds, QStringLiteral("提示"));
}

void frmManRecord::Sfzh_LostFocus()
{
    QString province, city, county, birth, age, sex;
    // A result other than 0 leaves birthplace, birthday and sex as they were, so a number that
    // cannot be parsed wipes nothing.
    if (ParsePIN(Sfzh->text(), province, city, county, birth, age, sex) != 0)
        return;
    // Province, city and county go in as one text with commas between them. A parsed number
    // overwrites earlier entries here and in the sex box, and in the birthday too if its date is
    // valid.
    Jg->setCurrentText(province + QLatin1Char(',') + city + QLatin1Char(',') + county);
    const QDate born = QDate::fromString(birth, kDateFormat);
    if (born.isValid())
        Sr->setDate(born);
    SelectListEntry(YgXb, sex);
    Zzmm->setFocus();
}

// ---- sub-table rows, shifts, status changes, welfare and materials ----

namespace {

RowNotice Balloon(const QString& title, const QString& text, int seconds = 3)
{
    return RowNotice{NoticeChannel::Balloon, title, text, seconds};
}

RowNotice Alert(const QString& title, const QString& text)
{
    return RowNotice{NoticeChannel::Alert, title, text, 3};
}

const RowNotice& AllBlanksNotice()
{
    static const RowNotice notice = Balloon(QStringLiteral("提示"), QStringLiteral("各项信息不能有空白！"));
    return notice;
}

const RowNotice& RowLimitNotice()
{
    static const RowNotice notice = Balloon(QStringLiteral("提示"), QStringLiteral("最多1000条记录！"));
    return notice;
}

const QString kMaterialsRequired = QStringLiteral("主要信息（物资品名，领用状态,号码型号）不能有空白！");

}  // namespace

void frmManRecord::buildRowEditors()
{
    using F = SubTableField;
    // Runs near the end of buildPages. The lambdas below hold what the sub-tables share; a table
    // with special needs changes its own copy of the settings before that is moved into the
    // editor.
    const auto columns = [this](std::initializer_list<F> fields) { return SubTableColumnsOf(m_controls, fields); };
    const auto settings = [this](FlexGrid* g, QList<SubTableColumn> cols, RowNotice missing) {
        SubTableSettings s;
        s.grid = g;
        s.owner = this;
        s.columns = std::move(cols);
        // A callback rather than a text, because SetLuru gives the clerk's name only after the
        // editors are built.
        s.clerk = [this] { return Luru(); };
        s.missing = std::move(missing);
        s.overLimit = RowLimitNotice();
        return s;
    };

    m_workHistory = std::make_unique<SubTableRowEditor>(
        settings(Gzjl,
                 columns({{"Gzsj"}, {"Ydw"}, {"Grszbm", true, true}, {"Grzw", true, true}, {"Cobzc", true, true},
                          {"Grjlsm", true, true}, {"Grjlzm", false, true}, {"Drbm"}, {"Drzw"}}),
                 AllBlanksNotice()));

    SubTableSettings resume =
        settings(Grjl,
                 columns({{"Lsks"}, {"Lsjs"}, {"Grdw", true, true}, {"Grdwdd", true, true}, {"Grjlxxsm", true, true},
                          {"Grxxzm", false, true}}),
                 AllBlanksNotice());
    resume.precheck = [this] {
        const QDate from = qobject_cast<QDateEdit*>(control(QStringLiteral("Lsks")))->date();
        const QDate to = qobject_cast<QDateEdit*>(control(QStringLiteral("Lsjs")))->date();
        // Equal dates pass, so a job of a single day can be entered; an end before the start is
        // told to the operator.
        if (from <= to)
            return true;
        ShowRowNotice(this, Balloon(QStringLiteral("请更正"), QStringLiteral("时间设定错误！"), 0));
        return false;
    };
    m_resume = std::make_unique<SubTableRowEditor>(std::move(resume));

    SubTableSettings training =
        settings(Pxjl,
                 columns({{"Pxsj"}, {"Grpxdw", true, true}, {"Grzszm", false, true}, {"GrZsbh"}, {"Grpxzt"},
                          {"Grpxf", true, true}, {"Grpxs", true, true}, {"Grpxsm", true, true}}),
                 Alert(QStringLiteral("提示"), QStringLiteral("各项信息不能为空")));
    training.cannotDelete = Alert(QStringLiteral("错误提示"), QStringLiteral("不能删除"));
    m_training = std::make_unique<SubTableRowEditor>(std::move(training));

    m_rewards = std::make_unique<SubTableRowEditor>(
        settings(Jcjl,
                 columns({{"Hjsj"}, {"Jcmc", false, true}, {"Jcjb", true, true}, {"Jcdw", true, true},
                          {"Jcsm", true, true}, {"Jczm"}}),
                 AllBlanksNotice()));
    // The boxes whose first flag is set, Qsgx and Qsxm, are the relation and the name that the
    // notice asks for. The flags and the notice text have to be changed together.
    m_family = std::make_unique<SubTableRowEditor>(
        settings(Jtqk,
                 columns({{"Qsgx", true, true}, {"Qsxm", true, true}, {"Qssr", false, true}, {"Qswh"}, {"Qsqk"}}),
                 Balloon(QStringLiteral("错误提示"), QStringLiteral("主要信息（关系、姓名）不能有空白！"))));
    m_welfare = std::make_unique<SubTableRowEditor>(
        settings(Flqd,
                 columns({{"Flzl", true, true}, {"Flzt", true, true}, {"Flrq"}, {"Fljs"}, {"Fldw"}, {"Flgr"},
                          {"FldwJe", false, false, false}, {"FlgrJe", false, false, false},
                          {"Flhj", false, false, false}, {"Fljb"}}),
                 Balloon(QStringLiteral("错误提示"), QStringLiteral("主要信息（福利种类，办理状态）不能有空白！"))));
    // Add and settlement clear 物资品名 and 号码型号 only after the log
    // record has named them.
    SubTableSettings materials =
        settings(WzQd,
                 columns({{"Lywz", true}, {"Lyxh", true}, {"Lyrq"}, {"Lyzt", true}, {"Lyje"}, {"Ysbzj"}, {"Ysje"},
                          {"Lysm"}, {"Lyjb"}, {"Lysl"}, {"Lydj"}, {"Lyjsrq"}, {"Lyjsje"}, {"Lyjsr"}}),
                 Balloon(QStringLiteral("错误提示"), kMaterialsRequired));
    // Materials have a limit of their own, so they also get their own notice in place of the
    // shared one that speaks of 1000 rows.
    materials.rowLimit = kMaterialRowLimit;
    // The amount is 数量 × 单价 whatever was typed over it.
    materials.beforeAppend = [this] { materialAmount(); };
    materials.overLimit = Balloon(QStringLiteral("提示"), QStringLiteral("物资领用最多100条记录！"));
    m_materials = std::make_unique<SubTableRowEditor>(std::move(materials));

    ShiftRowsSettings shifts;
    shifts.grid = Kqsd;
    shifts.owner = this;
    shifts.name = qobject_cast<QComboBox*>(control(QStringLiteral("Bcmc")));
    shifts.absence = qobject_cast<QLineEdit*>(control(QStringLiteral("Qqzs")));
    shifts.start = Kssj;
    shifts.early = qobject_cast<QLineEdit*>(control(QStringLiteral("Tqsj")));
    shifts.end = Jssj;
    shifts.late = qobject_cast<QLineEdit*>(control(QStringLiteral("Ycsj")));
    // The position in the list carries the meaning: modes by button number, weekdays from Monday
    // as 0. Adding them in another order would shift the settings.
    for (int i = 0; i < 4; ++i)
        shifts.modes.append(findChild<QRadioButton*>(QStringLiteral("Kqfs_%1").arg(i)));
    for (int i = 0; i < 7; ++i)
        shifts.weekdays.append(findChild<QCheckBox*>(QStringLiteral("Xq_%1").arg(i)));
    shifts.emptyName = Balloon(QStringLiteral("错误提示"), QStringLiteral("信息项不能空白"), 0);
    shifts.duplicateName = Alert(QStringLiteral("错误名称"), QStringLiteral("班次名称不能相同！"));
    shifts.notCurrent = Alert(QStringLiteral("提示"), QStringLiteral("请从最后一条开始删除"));
    shifts.overLimit = RowLimitNotice();
    // Set here, before Form_Load marks the three boxes as proposals to be typed over.
    shifts.absence->setText(QStringLiteral("0"));
    shifts.early->setText(QStringLiteral("30"));
    shifts.late->setText(QStringLiteral("30"));
    m_shifts = std::make_unique<ShiftRows>(std::move(shifts), SdClip);

    StatusTransferControls st;
    st.owner = this;
    st.status = Zt;
    st.name = YgXm;
    st.number = YgBh;
    st.department = YgBm;
    st.post = YgZw;
    st.partDepartment1 = JzBm1;
    st.partPost1 = JzZw1;
    st.partDepartment2 = JzBm2;
    st.partPost2 = JzZw2;
    st.training = qobject_cast<QComboBox*>(control(QStringLiteral("Gqpx")));
    st.startDate = qobject_cast<QDateEdit*>(control(QStringLiteral("Gzsj")));
    st.unit = qobject_cast<QLineEdit*>(control(QStringLiteral("Ydw")));
    st.fromDepartment = qobject_cast<QLineEdit*>(control(QStringLiteral("Grszbm")));
    st.fromPost = Grzw;
    st.remark = qobject_cast<QLineEdit*>(control(QStringLiteral("Grjlsm")));
    st.witness = qobject_cast<QLineEdit*>(control(QStringLiteral("Grjlzm")));
    st.toDepartment = qobject_cast<QLineEdit*>(control(QStringLiteral("Drbm")));
    st.toPost = qobject_cast<QLineEdit*>(control(QStringLiteral("Drzw")));
    st.tabs = YgxxTab;
    // The layout has moved the grid from the card to its tab page, so its parent is the page.
    // Passing the page rather than a tab number keeps this right if the tabs change order.
    st.historyPage = Gzjl->parentWidget();
    // The rules add their history row through the same slot as the button, so it meets the same
    // checks and row limit.
    st.addHistory = [this] { AddGzjl_Click(); };
    m_status = std::make_unique<StatusTransferRules>(std::move(st));

    // The typing limits (text the program sets is not cut).
    for (const auto& [name, limit] : {std::pair{"Qqzs", 5}, std::pair{"Tqsj", 4}, std::pair{"Ycsj", 4},
                                      std::pair{"Fldw", 3}, std::pair{"Flgr", 3}, std::pair{"FldwJe", 11},
                                      std::pair{"FlgrJe", 11}, std::pair{"Lydj", 11}})
        TypingLimit::Apply(qobject_cast<QLineEdit*>(control(QString::fromLatin1(name))), limit);

    const auto onClick = [this](const char* name, void (frmManRecord::*slot)()) {
        connect(qobject_cast<QAbstractButton*>(control(QString::fromLatin1(name))), &QAbstractButton::clicked, this,
                slot);
    };
    onClick("AddGzjl", &frmManRecord::AddGzjl_Click);
    onClick("DelGzjl", &frmManRecord::DelGzjl_Click);
    onClick("AddJl", &frmManRecord::AddJl_Click);
    onClick("DelJl", &frmManRecord::DelJl_Click);
    onClick("AddPxjl", &frmManRecord::AddPxjl_Click);
    onClick("DelPxjl", &frmManRecord::DelPxjl_Click);
    onClick("AddJc", &frmManRecord::AddJc_Click);
    onClick("DelJc", &frmManRecord::DelJc_Click);
    onClick("AddQs", &frmManRecord::AddQs_Click);
    onClick("DelQs", &frmManRecord::DelQs_Click);
    onClick("TjSd", &frmManRecord::TjSd_Click);
    onClick("ScSd", &frmManRecord::ScSd_Click);
    onClick("Qksd", &frmManRecord::Qksd_Click);
    onClick("KbSd", &frmManRecord::KbSd_Click);
    onClick("ZtSd", &frmManRecord::ZtSd_Click);
    onClick("AddFl", &frmManRecord::AddFl_Click);
    onClick("DelFl", &frmManRecord::DelFl_Click);
    onClick("AddWz", &frmManRecord::AddWz_Click);
    onClick("ModWz", &frmManRecord::ModWz_Click);
    onClick("DelWz", &frmManRecord::DelWz_Click);
    connect(Gzjl, &FlexGrid::Click, this, &frmManRecord::Gzjl_Click);
    connect(Grjl, &FlexGrid::Click, this, &frmManRecord::Grjl_Click);
    connect(Pxjl, &FlexGrid::Click, this, &frmManRecord::Pxjl_Click);
    connect(Jcjl, &FlexGrid::Click, this, &frmManRecord::Jcjl_Click);
    connect(Jtqk, &FlexGrid::Click, this, &frmManRecord::Jtqk_Click);
    connect(Flqd, &FlexGrid::Click, this, &frmManRecord::Flqd_Click);
    connect(WzQd, &FlexGrid::Click, this, &frmManRecord::WzQd_Click);

    // Only the operator's choices in the list change the status.
    connect(Zt, &QComboBox::activated, this, &frmManRecord::Zt_Click);
    // dateChanged is raised by setDate as well as by the operator, unlike activated above. The
    // three handlers therefore pass m_programSets on, so that the date rules can tell a record
    // being loaded from an edit.
    connect(Cjgz, &QDateEdit::dateChanged, this, &frmManRecord::Cjgz_Change);
    connect(Htsx, &QDateEdit::dateChanged, this, &frmManRecord::Htsx_Change);
    connect(Htjz, &QDateEdit::dateChanged, this, &frmManRecord::Htjz_Change);
    // eventFilter needs the focus events of these boxes. The casts give the braced list one common
    // type.
    for (QWidget* w : {static_cast<QWidget*>(YgBm), static_cast<QWidget*>(JzBm1), static_cast<QWidget*>(JzBm2),
                       static_cast<QWidget*>(Zt), control(QStringLiteral("Drbm")), control(QStringLiteral("Drzw"))})
        w->installEventFilter(this);

    ConnectEntryAmounts(this, m_controls, m_programSets);
}

void frmManRecord::materialAmount() { ComputeMaterialAmount(m_controls); }


// Removing a grid row also drops the loaded row it showed, so the cells the
// card keeps but does not show stay with their own row.
void frmManRecord::deleteRow(SubTableRowEditor& editor, EmployeeTable table)
{
    // Read before the removal, since the grid's current row can be another one afterwards.
    const int row = editor.currentRow();
    if (!editor.remove())
        return;
    QList<EmployeeRow>& shown = m_shownRows[table];
    // Grid row 2 is kept row 1. With three loaded rows and two added since, deleting row 2 drops
    // kept row 1, while deleting row 5 has no kept row to drop.
    if (row - 1 < shown.size())
        shown.removeAt(row - 1);
    if (table == EmployeeTable::Materials)
        showDeposits();
}

void frmManRecord::AddGzjl_Click() { m_workHistory->add(); }
// Deletions go through deleteRow and not straight to the editor, because the editor is not given
// m_shownRows. Adding needs no such step: a new row goes to the end, beyond the kept ones.
void frmManRecord::DelGzjl_Click() { deleteRow(*m_workHistory, EmployeeTable::WorkHistory); }
void frmManRecord::Gzjl_Click() { m_workHistory->rowClick(); }
void frmManRecord::AddJl_Click() { m_resume->add(); }
void frmManRecord::DelJl_Click() { deleteRow(*m_resume, EmployeeTable::Resume); }
void frmManRecord::Grjl_Click() { m_resume->rowClick(); }
void frmManRecord::AddPxjl_Click() { m_training->add(); }
void frmManRecord::DelPxjl_Click() { deleteRow(*m_training, EmployeeTable::Training); }
void frmManRecord::Pxjl_Click() { m_training->rowClick(); }
void frmManRecord::AddJc_Click() { m_rewards->add(); }
void frmManRecord::DelJc_Click() { deleteRow(*m_rewards, EmployeeTable::Rewards); }
void frmManRecord::Jcjl_Click() { m_rewards->rowClick(); }
void frmManRecord::AddQs_Click() { m_family->add(); }
void frmManRecord::DelQs_Click() { deleteRow(*m_family, EmployeeTable::Family); }
void frmManRecord::Jtqk_Click() { m_family->rowClick(); }
void frmManRecord::AddFl_Click() { m_welfare->add(); }
void frmManRecord::DelFl_Click() { deleteRow(*m_welfare, EmployeeTable::Welfare); }
void frmManRecord::Flqd_Click() { m_welfare->rowClick(); }

void frmManRecord::TjSd_Click() { m_shifts->add(); }

void frmManRecord::ScSd_Click()
{
    // Same bookkeeping as deleteRow, written out because ShiftRows is not a SubTableRowEditor; the
    // row is again read before it is removed.
    const int row = Kqsd->Row();
    if (m_shifts->remove()) {
        QList<EmployeeRow>& shown = m_shownRows[EmployeeTable::Shifts];
        if (row - 1 < shown.size())
            shown.removeAt(row - 1);
    }
}

void frmManRecord::Qksd_Click()
{
    // Both sides are emptied: kept rows left behind would lend their hidden cells to the shifts
    // entered next at the same positions.
    m_shifts->clear();
    m_shownRows[EmployeeTable::Shifts].clear();
}

void frmManRecord::KbSd_Click() { m_shifts->copy(); }
void frmManRecord::ZtSd_Click() { m_shifts->paste(); }

void frmManRecord::Zt_Click() { m_status->statusChosen(); }

void frmManRecord::Cjgz_Change() { FollowWorkStart(m_programSets, *Cjgz, *Yggl); }

void frmManRecord::Htjz_Change() { FollowContractEnd(m_programSets, *Htsx, *Htjz); }

void frmManRecord::Htsx_Change() { FollowContractStart(m_programSets, *Htsx, *Htjz); }

void frmManRecord::showDeposits()
{
    // Works on a copy, so m_loaded stays the record as it was loaded and this can run after each
    // change of the rows.
    EmployeeRecord current = m_loaded;
    current.table(EmployeeTable::Materials).setShownRows(gridRows(EmployeeTableSpecOf(EmployeeTable::Materials)));
    const MaterialDeposits deposits = current.deposits();
    // When the totals cannot be formed the three figures are left as shown; right after a load
    // that means blank, as clearRecordControls emptied them.
    if (!deposits.ok)
        return;
    YsHj->setText(deposits.receivable.toString());
    SsHj->setText(deposits.collected.toString());
    YsbzjYe->setText(deposits.balance.toString());
}

void frmManRecord::saveMaterialsLog(const QString& content)
{
    // Names the item from the entry boxes, not from the grid, so it must run before Lywz and Lyxh
    // are cleared.
    const auto text = [this](const char* name) { return SubTableRowEditor::FieldText(control(QString::fromLatin1(name))); };
    CurrentLogin().SaveLogRec(content, QStringLiteral("物资：%1，型号：%2，数量：%3").arg(text("Lywz"), text("Lyxh"), text("Lysl")));
}

void frmManRecord::AddWz_Click()
{
    // A refused add ends here: nothing is logged, and the two boxes below are not cleared.
    if (!m_materials->add())
        return;
    showDeposits();
    saveMaterialsLog(QStringLiteral("增加员工领用物资"));
    SubTableRowEditor::ClearField(control(QStringLiteral("Lywz")));
    SubTableRowEditor::ClearField(control(QStringLiteral("Lyxh")));
}

void frmManRecord::ModWz_Click()
{
    // Checked by hand, since a settlement does not pass through add(); the same three boxes are
    // flagged in the materials settings.
    for (const char* name : {"Lywz", "Lyxh", "Lyzt"}) {
        if (SubTableRowEditor::FieldText(control(QString::fromLatin1(name))).isEmpty()) {
            ShowRowNotice(this, Balloon(QStringLiteral("提示"), kMaterialsRequired));
            return;
        }
    }
    bool rewritten = false;
    // Row 0 is the heading line, which stands for no row chosen: nothing is asked or rewritten,
    // and rewritten stays false.
    if (m_materials->currentRow() != 0) {
        const QPointer<frmManRecord> self(this);
        const MsgAnswer answer = Messages().showMessage(QStringLiteral("要修改该行信息吗?"), QStringLiteral("请确认"),
                                                        MsgButtons::YesNo, MsgIcon::None, this);
        if (!self || answer != MsgAnswer::Yes)
            return;
        rewritten = m_materials->rewriteCurrent();
    }
    showDeposits();
    AutoFitGrid(*WzQd);
    // Only a settlement that rewrote a row is logged.
    if (rewritten)
        saveMaterialsLog(QStringLiteral("修改员工领用物资结算信息"));
    SubTableRowEditor::ClearField(control(QStringLiteral("Lywz")));
    SubTableRowEditor::ClearField(control(QStringLiteral("Lyxh")));
}

void frmManRecord::DelWz_Click()
{
    const int rows = WzQd->Rows();
    deleteRow(*m_materials, EmployeeTable::Materials);
    // deleteRow reports nothing back, so an unchanged row count is the sign that no row was
    // deleted.
    if (WzQd->Rows() == rows)
        return;
    saveMaterialsLog(QStringLiteral("删除员工领用物资"));
}

void frmManRecord::WzQd_Click() { m_materials->rowClick(); }

void frmManRecord::runTransferRule(QComboBox* box)
{
    // A question shown by the rule can itself move the focus between department boxes; a call that
    // comes in meanwhile is dropped.
    if (m_transferRunning)
        return;
    m_transferRunning = true;
    const QPointer<frmManRecord> self(this);
    m_status->departmentLeft(box);
    // The flag belongs to the card, so it is reset only if the card outlived the rule's work.
    if (self)
        m_transferRunning = false;
}

void RegisterCardEditor()
{
    RegisterEmployeeEditor(kCardInput, [] {
        // One card serves the requests and is made on the first. The QPointer turns null when the
        // card is deleted, so the next request makes a new one instead of returning a dead
        // pointer.
        static QPointer<frmManRecord> card;
        if (!card)
            UnloadWhenOperatorLeaves(card = new frmManRecord);
        return static_cast<EmployeeEditor*>(card.data());
    });
}

}  // namespace hostra
