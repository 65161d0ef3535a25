/*
 * Runs the employee card editor: a scrolling sheet of fields with a hidden frame of tabs laid over
 * it. The constructor builds the controls, registers them by name, and then lets Form_Load fill
 * lists and starting dates. SetYgxx spreads a record's text over boxes and grids, and GetYgxx
 * gathers them again on top of the loaded record. In between, m_loaded and m_shownRows hold what
 * was loaded, so grid rows must stay in step with them. Closing a visible window hides it and
 * emits closed(); values shared between windows live in TableEditorValues().
 */
#include "client/personnel/ui/frmYgEdit.h"

#include "client/common/ui/BoxKeyFilters.h"
#include "client/common/ui/GridFit.h"
#include "client/common/ui/KeptWindows.h"
#include "client/common/ui/ListHelpers.h"
#include "client/common/ui/LoadParaList.h"
#include "client/common/ui/PromptWindowApi.h"
#include "client/common/ui/QuickEntry.h"
#include "client/common/rules/CategoryRules.h"
#include "client/common/rules/CellText.h"
#include "client/common/rules/ReadChecked.h"
#include "client/core/ClockService.h"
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
#include "client/personnel/rules/EmployeeRecordBuilder.h"
#include "client/personnel/rules/ServiceYears.h"
#include "client/personnel/rules/StaffDirectory.h"
#include "client/personnel/rules/StaffNumbering.h"
#include "client/personnel/ui/EmployeeButtonTips.h"
#include "client/personnel/ui/EmployeeChoiceLists.h"
#include "client/personnel/ui/EmployeeEditorFactory.h"
#include "client/personnel/ui/GridCellTyping.h"
#include "client/personnel/ui/PrintFormatChooser.h"
#include "client/personnel/ui/ShiftRows.h"
#include "client/personnel/ui/StatusTransferRules.h"
#include "client/personnel/ui/SubTableRowEditor.h"
#include "client/personnel/ui/EmployeeEntryRules.h"
#include "client/widgets/FlexGrid.h"
#include "client/widgets/ImageButton.h"
#include "client/widgets/TypeOverValue.h"
#include "shared/protocol/ProtocolWords.h"
#include "shared/text/TextUtil.h"
#include "shared/ui/MessageSink.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QDateEdit>
#include <QFile>
#include <QFileInfo>
#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPointer>
#include <QRadioButton>
#include <QScrollBar>
#include <QStyle>
#include <QTabWidget>
#include <QTimeEdit>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace hostra {

namespace {

using tavo::ui::Messages;
using tavo::ui::MsgAnswer;
using tavo::ui::MsgButtons;
using tavo::ui::MsgIcon;

const QString kDateFormat = QStringLiteral("yyyy-MM-dd");
// A date picker cannot be empty, so this date stands for none given. It is the lowest date
// dateEdit allows, the date a new picker starts from, and the fallback in clearRecordControls.
const QDate kNoDate{1900, 1, 1};
// The photo size is in twips, 1440 to the inch, and is converted with the screen's dpi. At 96 dpi,
// 1890 by 2385 twips gives 126 by 159 pixels.
constexpr int kPhotoWidth = 1890;
constexpr int kPhotoHeight = 2385;

// The sheet: label and field boxes in three pairs a line.
constexpr int kSheetMargin = 10;
constexpr int kLabelWidth = 90;
constexpr int kFieldWidth = 140;
constexpr int kLineHeight = 30;
// Three pairs of 90 + 140 pixels and two margins of 10 give 710 pixels. The viewport, the grid
// blocks and the tab frame take their widths from this.
constexpr int kSheetWidth = 2 * kSheetMargin + 3 * (kLabelWidth + kFieldWidth);
constexpr int kGridBlockHeight = 160;
constexpr int kViewportHeight = 420;

// Which number rule a focus change asks for. eventFilter picks the value and queues it, and
// runNumberRule turns it into the matching handler call.
enum NumberRule { EnterNumber, LeaveNumber, EnterName };

// The boxes whose loaded value the status and transfer rules compare with.
const QStringList& RememberedBoxes()
{
    static const QStringList boxes{"Zt", "YgZw", "YgBm", "JzBm1", "JzZw1", "JzBm2", "JzZw2"};
    return boxes;
}

// The grid captions of this editor: the record's columns, but the résumé's
// period ends are captioned 经历开始/经历结束 and the materials grid has no
// deposit columns.
QStringList GridCaptions(const EmployeeTableSpec& spec)
{
    QStringList captions;
    for (const QString& column : spec.columns) {
        // The deposit columns are left out of the grid but not out of the record: gridRows carries
        // them over from the loaded row, and showDeposits sums them up in read-only boxes on the
        // sheet.
        if (spec.table == EmployeeTable::Materials &&
            (column == QStringLiteral("应收保证金") || column == QStringLiteral("已收保证金")))
            continue;
        // The alias map runs from caption to record column, so this is the reverse look-up. A
        // column without an alias gives an empty key and serves as its own caption.
        const QString alias = spec.aliases.key(column);
        captions << (alias.isEmpty() ? column : alias);
    }
    return captions;
}

// The record column a grid caption shows.
QString RecordColumn(const EmployeeTableSpec& spec, const QString& caption)
{
    // The inverse of GridCaptions, used when filling the grids and when reading them back. A
    // caption that is neither a column nor an alias yields an empty name, so a new alias has to be
    // entered in the table's spec.
    return spec.columns.contains(caption) ? caption : spec.aliases.value(caption);
}

// Shows a value in a combo box, with an empty value meaning no choice at all. The empty case needs
// its own branch because a filled list would otherwise go on showing an entry that the record does
// not have.
void SelectListEntry(QComboBox* box, const QString& value)
{
    if (value.isEmpty()) {
        box->setCurrentIndex(-1);
        if (box->isEditable())
            box->setEditText(QString());
        return;
    }
    SubTableRowEditor::SetFieldText(box, value);
}

// Judges by the file name alone, not by the content. Letter case is ignored and the text after the
// last dot counts, so a.JPEG passes and a.jpg.bmp does not.
bool IsJpeg(const QString& path)
{
    const QString suffix = QFileInfo(path).suffix();
    return suffix.compare(QStringLiteral("jpg"), Qt::CaseInsensitive) == 0 ||
           suffix.compare(QStringLiteral("jpeg"), Qt::CaseInsensitive) == 0;
}

// The printed sheet: the program draws its title, frames and labels; the
// fields lie on it at the places of the printed boxes.
class SheetPicture : public QWidget {
public:
    // One printed cell pair, in the coordinates of the sheet widget. The field widget is a child
    // of the same sheet and lies inside fieldRect, so drawing and controls scroll together.
    struct Box {
        QString label;
        QRect labelRect;
        QRect fieldRect;
    };
    using QWidget::QWidget;
    QList<Box> boxes;

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.fillRect(rect(), Qt::white);
        QFont title = font();
        title.setPointSize(title.pointSize() + 6);
        title.setBold(true);
        p.setFont(title);
        p.drawText(QRect(0, 0, width(), 2 * kLineHeight), Qt::AlignCenter, frmYgEdit::kCaption);
        p.setFont(font());
        for (const Box& b : boxes) {
            // drawRect with a one-pixel pen reaches one pixel past the given width and height.
            // Shrinking by one keeps the frame inside its cell: a label at x 10 with width 90 is
            // outlined from pixel 10 to 99, and its field starts at 100.
            p.drawRect(b.labelRect.adjusted(0, 0, -1, -1));
            p.drawRect(b.fieldRect.adjusted(0, 0, -1, -1));
            p.drawText(b.labelRect, Qt::AlignCenter, b.label);
        }
    }
};

}  // namespace

// One object for the whole process, created on first use. It outlives a single editor window, so
// the last capture's path and the shift buffer are still there when a new window is made.
TableEditorKeep& TableEditorValues()
{
    static TableEditorKeep keep;
    return keep;
}

// Pairs each record tag with the control of that name and tells whether the load trims it. SetYgxx
// and GetYgxx walk this list and go by the control's actual class, so a field added here also
// needs a control registered under the same name. 工号 must stay ahead of 编号: when SetYgxx reaches
// 编号 it looks whether the 工号 box was left empty, and that box must have been filled by then.
const QList<frmYgEdit::Field>& frmYgEdit::Fields()
{
    using K = FieldKind;
    // The load trims every text but the card code and the photo name.
    static const QList<Field> fields{
        {"工号", "YgGh", K::Text, true},         {"编号", "YgBh", K::Text, true},
        {"姓名", "YgXm", K::Text, true},         {"状态", "Zt", K::Choice, true},
        {"职务", "YgZw", K::Choice, true},       {"所在部门", "YgBm", K::Choice, true},
        {"兼职部门1", "JzBm1", K::Choice, true}, {"兼职职务1", "JzZw1", K::Choice, true},
        {"兼职部门2", "JzBm2", K::Choice, true}, {"兼职职务2", "JzZw2", K::Choice, true},
        {"毕业院校", "Byyx", K::Text, true},     {"学历学位", "Ygxl", K::Choice, true},
        {"专业", "Ygzy", K::Text, true},         {"职称", "Ygzc", K::Choice, true},
        {"外语语种", "Ygwy", K::Choice, true},   {"身份证号", "Sfzh", K::Text, true},
        {"驾驶技能", "Jsjn", K::Choice, true},   {"参加工作", "Cjgz", K::Date, false},
        {"生日", "Sr", K::Date, false},          {"籍贯", "Jg", K::Choice, true},
        {"政治面貌", "Zzmm", K::Choice, true},   {"身高", "Sg", K::Text, true},
        {"体重", "Tz", K::Text, true},           {"性别", "YgXb", K::Choice, true},
        {"婚姻状态", "Hyzt", K::Choice, true},   {"视力", "Sl", K::Choice, true},
        {"民族", "Mz", K::Choice, true},         {"血型", "Xx", K::Choice, true},
        {"邮政编码", "Yzbm", K::Text, true},     {"通讯地址", "Txdz", K::Text, true},
        {"联系电话", "Lxdh", K::Text, true},     {"个人电邮", "Grdy", K::Text, true},
        {"身体情况", "Stqk", K::Text, true},     {"先天疾患", "Xtjh", K::Text, true},
        {"其他情况", "Qtqk", K::Text, true},     {"家庭住址", "Jtzz", K::Text, true},
        {"住宅电话", "Zzdh", K::Text, true},     {"个人QQ", "GrQQ", K::Text, true},
        {"户口地址", "Hkdz", K::Choice, true},   {"入党团时间", "Dtsj", K::Date, false},
        {"服役情况", "Fyqk", K::Choice, true},   {"复转时间", "Fzsj", K::Date, false},
        {"外语级别", "Wyjb", K::Choice, true},   {"取证时间", "Qzsj", K::Date, false},
        {"业务专长", "Ywzc", K::Text, true},     {"岗前培训", "Gqpx", K::Choice, true},
        {"劳动合同", "Ldht", K::Choice, true},   {"劳动合同号", "Hth", K::Text, true},
        {"合同生效", "Htsx", K::Date, false},    {"合同截止", "Htjz", K::Date, false},
        {"合同摘要", "Htzy", K::Text, true},     {"下岗失业证", "Xgsyz", K::Choice, true},
        {"证书编号", "Zsbh", K::Text, true},     {"其它保险", "Qtbx", K::Text, true},
    };
    return fields;
}

frmYgEdit::frmYgEdit(QWidget* parent) : frmYgEdit(Protocol(), parent) {}

frmYgEdit::frmYgEdit(ProtocolApi& api, QWidget* parent) : EmployeeEditor(parent), m_api(api)
{
    // The window flag keeps this a top-level window even when a parent is given; the parent then
    // still owns it but does not contain it.
    setWindowFlag(Qt::Window);
    setObjectName(QStringLiteral("frmYgEdit"));
    setWindowTitle(kCaption);
    // The controls must exist before Form_Load, which looks them up by name and fills their lists,
    // dates and grid headers.
    buildWindow();
    Form_Load();
}

frmYgEdit::~frmYgEdit() = default;

// ---- layout ----

QLineEdit* frmYgEdit::lineEdit(const QString& name, QWidget* parent)
{
    auto* box = new QLineEdit(parent);
    box->setObjectName(name);
    // The object name doubles as the key in m_controls, and the field list and Form_Load rely on
    // those keys. Registering a second control under the same name would replace the first one in
    // the map.
    m_controls.insert(name, box);
    return box;
}

QComboBox* frmYgEdit::comboBox(const QString& name, QWidget* parent)
{
    auto* box = new QComboBox(parent);
    box->setObjectName(name);
    // The name decides the list: a box with a choice list of its own is set up by that list's
    // rules for this editor, any other box starts empty and takes typed text.
    if (const EmployeeChoiceList* list = EmployeeChoiceListOf(name))
        ApplyChoiceList(box, *list, EmployeeEditorKind::Table);
    else
        box->setEditable(true);
    m_controls.insert(name, box);
    return box;
}

QDateEdit* frmYgEdit::dateEdit(const QString& name, QWidget* parent)
{
    auto* box = new QDateEdit(parent);
    box->setObjectName(name);
    box->setDisplayFormat(kDateFormat);
    box->setDateRange(kNoDate, QDate(9999, 12, 31));
    box->setDate(kNoDate);
    m_controls.insert(name, box);
    return box;
}

ImageButton* frmYgEdit::button(const QString& name, const QString& caption, QWidget* parent)
{
    auto* b = new ImageButton(style()->standardIcon(QStyle::SP_ArrowRight), caption, parent);
    b->setObjectName(name);
    b->setText(caption);
    // The button's own tooltip where it has one; else it shows its caption.
    if (const QString tip = EmployeeButtonTip(name); !tip.isEmpty())
        b->setToolTip(tip);
    m_controls.insert(name, b);
    return b;
}

FlexGrid* frmYgEdit::subTableGrid(EmployeeTable table, const QString& name, QWidget* parent)
{
    auto* g = new FlexGrid(parent);
    g->setObjectName(name);
    m_controls.insert(name, g);
    // A grid is registered twice, by name for control look-ups and by table for the loops over the
    // table specs.
    m_grids[table] = g;
    return g;
}

// Gives nullptr for a table whose grid has not been built. Form_Load and fillGrids use the result
// unchecked, so each table in EmployeeTableSpecs() needs a subTableGrid call in buildSheet or
// buildFrame.
FlexGrid* frmYgEdit::grid(EmployeeTable table) const
{
    const auto it = m_grids.find(table);
    return it == m_grids.end() ? nullptr : it->second;
}

// Creates the top row, then the sheet, then the tab frame, and connects signals last. That order
// matters: the connections use members such as Cjgz from buildSheet and Hide_cmd from buildFrame,
// which hold no control before those calls.
void frmYgEdit::buildWindow()
{
    cmdSinglePrint = button(QStringLiteral("cmdSinglePrint"), QStringLiteral("打印 (&P)"), this);
    DygsXz = new QWidget(this);
    DygsXz->setObjectName(QStringLiteral("DygsXz"));
    auto* chooser = new QHBoxLayout(DygsXz);
    chooser->setContentsMargins(0, 0, 0, 0);
    chooser->addWidget(new QLabel(QStringLiteral("打印格式选择："), DygsXz));
    DygsQd = new QComboBox(DygsXz);
    DygsQd->setObjectName(QStringLiteral("DygsQd"));
    chooser->addWidget(DygsQd);
    DygsQd->setToolTip(QStringLiteral("请选择一个打印格式，然后点击“打印”图标,ESC中止打印"));
    DygsQd->installEventFilter(this);
    // Shown only while a format is being chosen.
    DygsXz->hide();
    m_formats = std::make_unique<PrintFormatChooser>(m_api, DygsXz, DygsQd);
    Qtxx_cmd = button(QStringLiteral("Qtxx_cmd"), QStringLiteral("其它信息(&O)"), this);
    YgBh = lineEdit(QStringLiteral("YgBh"), this);
    // The number proposed is typed over however the clerk comes to it.
    TypeOverValue(*YgBh);
    LuruBox = lineEdit(QStringLiteral("Luru"), this);
    LuruBox->setReadOnly(true);
    Title = new QLabel(kCaption, this);
    Title->setObjectName(QStringLiteral("Title"));
    QFont titleFont = Title->font();
    titleFont.setPointSize(titleFont.pointSize() + 4);
    titleFont.setBold(true);
    Title->setFont(titleFont);

    auto* top = new QHBoxLayout;
    top->addWidget(cmdSinglePrint);
    top->addWidget(DygsXz);
    top->addWidget(Qtxx_cmd);
    top->addWidget(new QLabel(QStringLiteral("员工编号："), this));
    top->addWidget(YgBh);
    top->addWidget(new QLabel(QStringLiteral("录入员："), this));
    top->addWidget(LuruBox);
    top->addStretch();
    top->addWidget(Title);

    ParWlzw_Wlzw = new QWidget(this);
    ParWlzw_Wlzw->setObjectName(QStringLiteral("ParWlzw_Wlzw"));
    // This widget is a fixed window of 710 by 420 pixels onto the taller sheet, its child.
    // Whatever lies outside it is clipped, and scrolling moves the child beneath it.
    ParWlzw_Wlzw->setFixedSize(kSheetWidth, kViewportHeight);
    Wlzw_Vsl = new QScrollBar(Qt::Vertical, this);
    Wlzw_Vsl->setObjectName(QStringLiteral("Wlzw_Vsl"));
    buildSheet();
    buildFrame();
    // The 工号 the editor copies from the number is typed over, and follows
    // the number typed.
    TypeOverValue(*YgGh);
    // The first box receives the copy, the second is its source. It has to wait for buildSheet,
    // which creates YgGh.
    m_workNumberCopy = new FollowingCopy(*YgGh, *YgBh);

    auto* middle = new QHBoxLayout;
    middle->addWidget(ParWlzw_Wlzw);
    middle->addWidget(Wlzw_Vsl);
    middle->addStretch();
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addLayout(middle, 1);

    Timer1 = new QTimer(this);
    Timer1->setObjectName(QStringLiteral("Timer1"));

    connect(cmdSinglePrint, &QAbstractButton::clicked, this, &frmYgEdit::cmdSinglePrint_Click);
    connect(Qtxx_cmd, &QAbstractButton::clicked, this, &frmYgEdit::Qtxx_cmd_Click);
    connect(Hide_cmd, &QAbstractButton::clicked, this, &frmYgEdit::Hide_cmd_Click);
    connect(Wlzw_Vsl, &QScrollBar::valueChanged, this, &frmYgEdit::Wlzw_Vsl_Change);
    connect(Timer1, &QTimer::timeout, this, &frmYgEdit::Timer1_Timer);
    connect(Cjgz, &QDateEdit::dateChanged, this, &frmYgEdit::Cjgz_Change);
    connect(Htsx, &QDateEdit::dateChanged, this, &frmYgEdit::Htsx_Change);
    connect(Htjz, &QDateEdit::dateChanged, this, &frmYgEdit::Htjz_Change);
    connect(CmdShX, &QAbstractButton::clicked, this, &frmYgEdit::CmdShX_Click);
    connect(CmdBarCode, &QAbstractButton::clicked, this, &frmYgEdit::CmdBarCode_Click);
    connect(CmdKaH, &QAbstractButton::clicked, this, &frmYgEdit::CmdKaH_Click);
    // editingFinished comes on Enter as well as on leaving the box, so the number is also examined
    // when the operator just presses Enter.
    connect(Sfzh, &QLineEdit::editingFinished, this, &frmYgEdit::Sfzh_LostFocus);
    // Pasted text is cut down to its digits like typed keys.
    connect(YgBh, &QLineEdit::textEdited, this, [this](const QString& text) {
        // setText does not emit textEdited, so writing the shortened text back does not call this
        // handler again. Typing or pasting 12a-3 leaves 123.
        const QString digits = DigitsOnly(text);
        if (digits != text)
            YgBh->setText(digits);
    });
    // Text composed by an input method does not arrive as plain key presses and would pass by the
    // key filter in eventFilter, so input methods are turned off for this box.
    YgBh->setAttribute(Qt::WA_InputMethodEnabled, false);
    // Plain labels have no clicked signal, so the photo and the caption labels get their clicks
    // through eventFilter. The two edit boxes are watched for their focus changes, and YgBh for
    // its keys too.
    for (QWidget* w : {static_cast<QWidget*>(YgBh), static_cast<QWidget*>(YgXm), static_cast<QWidget*>(ImgZp),
                       static_cast<QWidget*>(lb1), static_cast<QWidget*>(lb2), static_cast<QWidget*>(lb3),
                       static_cast<QWidget*>(DdqkCmd), static_cast<QWidget*>(LdbzCmd),
                       static_cast<QWidget*>(WzlyCmd)})
        w->installEventFilter(this);
    // The focus leaving the frame for another control of the window hides
    // the frame; its panels stay as they are.
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget* old, QWidget* now) {
        // Both pointers are set only when the focus moves between two widgets of the program;
        // switching to another application gives a null one and leaves the frame open.
        // isAncestorOf(now) is false for widgets in other windows, so a dialog opened from the
        // frame does not hide it either.
        if (old && now && QtxxFrm->isVisible() && QtxxFrm->isAncestorOf(old) && !QtxxFrm->isAncestorOf(now) &&
            isAncestorOf(now))
            QtxxFrm->hide();
    });
    for (const char* name : {"TjSd", "ScSd", "Qksd", "KbSd", "ZtSd"}) {
        auto* b = qobject_cast<QAbstractButton*>(control(QString::fromLatin1(name)));
        // The slot is found by name at run time: TjSd calls TjSd_Click. Renaming a button or its
        // method still compiles but leaves the button dead, and the methods must stay known to the
        // meta-object system.
        const QByteArray slot = QByteArray(name) + "_Click";
        connect(b, &QAbstractButton::clicked, this, [this, slot] { QMetaObject::invokeMethod(this, slot.constData()); });
    }
    connectEntries();
    resize(kSheetWidth + 60, kViewportHeight + 80);
}

void frmYgEdit::buildSheet()
{
    auto* sheet = new SheetPicture(ParWlzw_Wlzw);
    picWlzw = sheet;
    picWlzw->setObjectName(QStringLiteral("picWlzw"));
    int line = 2;  // below the title
    int column = 0;
    // Puts a label and its field into the next free cell, three pairs to a line. The first pair
    // lies at x 10, y 60. The third starts at 10 + 2 * 230 = 470, its field at 560, ending at 700
    // just before the right margin. The fourth wraps to x 10, y 90.
    const auto place = [&](const QString& label, QWidget* field) {
        const int x = kSheetMargin + column * (kLabelWidth + kFieldWidth);
        const int y = line * kLineHeight;
        const QRect labelRect(x, y, kLabelWidth, kLineHeight);
        const QRect fieldRect(x + kLabelWidth, y, kFieldWidth, kLineHeight);
        sheet->boxes.append({label, labelRect, fieldRect});
        field->setParent(picWlzw);
        // Two pixels are left free on each side so that the control does not cover the frame the
        // sheet draws around the cell.
        field->setGeometry(fieldRect.adjusted(2, 2, -2, -2));
        if (++column == 3) {
            column = 0;
            ++line;
        }
    };
    // Moves on only when the current line has been begun, so calling it twice in a row leaves no
    // blank line.
    const auto newLine = [&] {
        if (column != 0) {
            column = 0;
            ++line;
        }
    };
    YgGh = lineEdit(QStringLiteral("YgGh"), picWlzw);
    YgXm = lineEdit(QStringLiteral("YgXm"), picWlzw);
    YgBm = comboBox(QStringLiteral("YgBm"), picWlzw);
    YgZw = comboBox(QStringLiteral("YgZw"), picWlzw);
    Zt = comboBox(QStringLiteral("Zt"), picWlzw);
    Sfzh = lineEdit(QStringLiteral("Sfzh"), picWlzw);
    Cjgz = dateEdit(QStringLiteral("Cjgz"), picWlzw);
    Yggl = lineEdit(QStringLiteral("Yggl"), picWlzw);
    // Worked out from the start of work by Cjgz_Change, not typed.
    Yggl->setReadOnly(true);
    Htsx = dateEdit(QStringLiteral("Htsx"), picWlzw);
    Htjz = dateEdit(QStringLiteral("Htjz"), picWlzw);
    Ysbzj = lineEdit(QStringLiteral("Ysbzj"), picWlzw);
    Ysje = lineEdit(QStringLiteral("Ysje"), picWlzw);
    YsbzjYe = lineEdit(QStringLiteral("YsbzjYe"), picWlzw);
    // The deposits are the figures of the materials' rows.
    for (QLineEdit* box : {Ysbzj, Ysje, YsbzjYe})
        box->setReadOnly(true);
    // The order here is the order on the sheet, because place takes the next free cell each time.
    // Inserting an entry shifts all that follow.
    const QList<QPair<QString, QWidget*>> fields{
        {QStringLiteral("工号"), YgGh},
        {QStringLiteral("姓名"), YgXm},
        {QStringLiteral("所在部门"), YgBm},
        {QStringLiteral("职务"), YgZw},
        {QStringLiteral("状态"), Zt},
        {QStringLiteral("生日"), dateEdit(QStringLiteral("Sr"), picWlzw)},
        {QStringLiteral("性别"), comboBox(QStringLiteral("YgXb"), picWlzw)},
        {QStringLiteral("民族"), comboBox(QStringLiteral("Mz"), picWlzw)},
        {QStringLiteral("籍贯"), comboBox(QStringLiteral("Jg"), picWlzw)},
        {QStringLiteral("身份证号"), Sfzh},
        {QStringLiteral("政治面貌"), comboBox(QStringLiteral("Zzmm"), picWlzw)},
        {QStringLiteral("入党团时间"), dateEdit(QStringLiteral("Dtsj"), picWlzw)},
        {QStringLiteral("婚姻状态"), comboBox(QStringLiteral("Hyzt"), picWlzw)},
        {QStringLiteral("服役情况"), comboBox(QStringLiteral("Fyqk"), picWlzw)},
        {QStringLiteral("复转时间"), dateEdit(QStringLiteral("Fzsj"), picWlzw)},
        {QStringLiteral("合同生效"), Htsx},
        {QStringLiteral("合同截止"), Htjz},
        {QStringLiteral("合同摘要"), lineEdit(QStringLiteral("Htzy"), picWlzw)},
        {QStringLiteral("参加工作"), Cjgz},
        {QStringLiteral("工龄"), Yggl},
        {QStringLiteral("学历学位"), comboBox(QStringLiteral("Ygxl"), picWlzw)},
        {QStringLiteral("专业"), lineEdit(QStringLiteral("Ygzy"), picWlzw)},
        {QStringLiteral("毕业院校"), lineEdit(QStringLiteral("Byyx"), picWlzw)},
        {QStringLiteral("身体情况"), lineEdit(QStringLiteral("Stqk"), picWlzw)},
        {QStringLiteral("家庭住址"), lineEdit(QStringLiteral("Jtzz"), picWlzw)},
        {QStringLiteral("联系电话"), lineEdit(QStringLiteral("Lxdh"), picWlzw)},
        {QStringLiteral("业务专长"), lineEdit(QStringLiteral("Ywzc"), picWlzw)},
        {QStringLiteral("岗前培训"), comboBox(QStringLiteral("Gqpx"), picWlzw)},
        {QStringLiteral("其他情况"), lineEdit(QStringLiteral("Qtqk"), picWlzw)},
        {QStringLiteral("下岗失业证"), comboBox(QStringLiteral("Xgsyz"), picWlzw)},
        {QStringLiteral("证书编号"), lineEdit(QStringLiteral("Zsbh"), picWlzw)},
        {QStringLiteral("其它保险"), lineEdit(QStringLiteral("Qtbx"), picWlzw)},
        {QStringLiteral("应收保证金"), Ysbzj},
        {QStringLiteral("已收保证金"), Ysje},
        {QStringLiteral("应收保证金余额"), YsbzjYe},
    };
    for (const auto& [label, field] : fields)
        place(label, field);
    buildSheetPanels(place, newLine);
    newLine();
    // The résumé and the family grids, then the captions that open the
    // frame at its work-history, welfare and materials tabs.
    const auto gridBlock = [&](EmployeeTable table, const QString& name, const QString& caption) {
        const int y = line * kLineHeight;
        sheet->boxes.append({caption, QRect(kSheetMargin, y, kLabelWidth, kGridBlockHeight),
                             QRect(kSheetMargin + kLabelWidth, y, kSheetWidth - 2 * kSheetMargin - kLabelWidth,
                                   kGridBlockHeight)});
        FlexGrid* g = subTableGrid(table, name, picWlzw);
        g->setGeometry(kSheetMargin + kLabelWidth + 2, y + 2, kSheetWidth - 2 * kSheetMargin - kLabelWidth - 4,
                       kGridBlockHeight - 4);
        // A block uses whole lines so that later rows stay on the line raster. 160 / 30 gives 5 in
        // integers, plus one is 6 lines or 180 pixels, which leaves a gap of 20 pixels below the
        // grid.
        line += kGridBlockHeight / kLineHeight + 1;
    };
    gridBlock(EmployeeTable::Resume, QStringLiteral("Grjl"), QStringLiteral("个人简历"));
    gridBlock(EmployeeTable::Family, QStringLiteral("Jtqk"), QStringLiteral("家庭情况"));
    int x = kSheetMargin;
    // Each tuple carries the address of the member pointer, so the loop creates the label and
    // stores it in the member. The step of 230 pixels puts the three captions at x 10, 240 and
    // 470, in line with the field columns above.
    for (auto [label, name, caption] :
         {std::tuple{&DdqkCmd, "DdqkCmd", "工作经历"}, std::tuple{&LdbzCmd, "LdbzCmd", "劳动保障"},
          std::tuple{&WzlyCmd, "WzlyCmd", "物资领用"}}) {
        *label = new QLabel(QString::fromUtf8(caption), picWlzw);
        (*label)->setObjectName(QString::fromLatin1(name));
        (*label)->setCursor(Qt::PointingHandCursor);
        (*label)->setGeometry(x, line * kLineHeight, kLabelWidth, kLineHeight);
        m_controls.insert((*label)->objectName(), *label);
        x += kLabelWidth + kFieldWidth;
    }
    line += 2;
    // The height is known only after everything has been placed. Form_Load derives the scroll
    // range from it, so controls placed later than this would lie outside the sheet.
    picWlzw->setFixedSize(kSheetWidth, (line + 1) * kLineHeight);
    picWlzw->move(0, 0);
}

// Builds the frame that lies over the sheet. The order in which pages are added fixes their tab
// numbers, and the caption clicks open tabs 1, 2 and 5 by number; a page inserted before those
// needs the numbers in the click handlers changed too. It runs after buildSheet because it also
// fetches the résumé and family grids made there.
void frmYgEdit::buildFrame()
{
    QtxxFrm = new QFrame(this);
    QtxxFrm->setObjectName(QStringLiteral("QtxxFrm"));
    QtxxFrm->setFrameShape(QFrame::Box);
    QtxxFrm->setAutoFillBackground(true);
    Hide_cmd = new QToolButton(QtxxFrm);
    Hide_cmd->setObjectName(QStringLiteral("Hide_cmd"));
    Hide_cmd->setText(QStringLiteral("×"));
    YgxxTab = new QTabWidget(QtxxFrm);
    YgxxTab->setObjectName(QStringLiteral("YgxxTab"));
    auto* frameLayout = new QVBoxLayout(QtxxFrm);
    auto* closeRow = new QHBoxLayout;
    closeRow->addStretch();
    closeRow->addWidget(Hide_cmd);
    frameLayout->addLayout(closeRow);
    frameLayout->addWidget(YgxxTab);

    const auto page = [this](const QString& caption) {
        auto* w = new QWidget(YgxxTab);
        YgxxTab->addTab(w, caption);
        return w;
    };
    // Lays label and widget pairs side by side in one grid row, two columns to a pair: the second
    // pair of a row goes to columns 2 and 3.
    const auto pairs = [](QGridLayout* g, int row, const QList<QPair<QString, QWidget*>>& list) {
        int col = 0;
        for (const auto& [label, widget] : list) {
            g->addWidget(new QLabel(label, g->parentWidget()), row, col);
            g->addWidget(widget, row, col + 1);
            col += 2;
        }
    };

    // 0 其他信息: the photo with its buttons and the personal details.
    {
        QWidget* p = page(QStringLiteral("其他信息"));
        auto* layout = new QHBoxLayout(p);
        auto* photo = new QVBoxLayout;
        ImgZp = new QLabel(p);
        ImgZp->setObjectName(QStringLiteral("ImgZp"));
        ImgZp->setFixedSize(FlexGrid::TwipsToPixels(kPhotoWidth, logicalDpiX()),
                            FlexGrid::TwipsToPixels(kPhotoHeight, logicalDpiY()));
        ImgZp->setFrameShape(QFrame::Box);
        m_controls.insert(QStringLiteral("ImgZp"), ImgZp);
        photo->addWidget(ImgZp);
        CmdShX = button(QStringLiteral("CmdShX"), QString(), p);
        CmdBarCode = button(QStringLiteral("CmdBarCode"), QString(), p);
        CmdKaH = button(QStringLiteral("CmdKaH"), QString(), p);
        lb1 = new QLabel(QStringLiteral("拍摄扫描"), p);
        lb1->setObjectName(QStringLiteral("lb1"));
        lb2 = new QLabel(QStringLiteral("生成条码"), p);
        lb2->setObjectName(QStringLiteral("lb2"));
        lb3 = new QLabel(QStringLiteral("登记磁卡"), p);
        lb3->setObjectName(QStringLiteral("lb3"));
        auto* buttons = new QGridLayout;
        int c = 0;
        for (const auto& [b, l] : {std::pair{CmdShX, lb1}, std::pair{CmdBarCode, lb2}, std::pair{CmdKaH, lb3}}) {
            buttons->addWidget(b, 0, c);
            // The column advances only here, after the button above has taken the same one, so
            // each label stands under its button.
            buttons->addWidget(l, 1, c++);
        }
        photo->addLayout(buttons);
        photo->addStretch();
        layout->addLayout(photo);
        auto* details = new QGroupBox(p);
        auto* d = new QGridLayout(details);
        pairs(d, 0, {{QStringLiteral("劳动合同号"), lineEdit(QStringLiteral("Hth"), details)},
                     {QStringLiteral("劳动合同"), comboBox(QStringLiteral("Ldht"), details)}});
        pairs(d, 1, {{QStringLiteral("驾驶技能"), comboBox(QStringLiteral("Jsjn"), details)},
                     {QStringLiteral("取证时间"), dateEdit(QStringLiteral("Qzsj"), details)}});
        pairs(d, 2, {{QStringLiteral("外语语种"), comboBox(QStringLiteral("Ygwy"), details)},
                     {QStringLiteral("视力"), comboBox(QStringLiteral("Sl"), details)}});
        pairs(d, 3, {{QStringLiteral("血型"), comboBox(QStringLiteral("Xx"), details)},
                     {QStringLiteral("身高"), lineEdit(QStringLiteral("Sg"), details)}});
        pairs(d, 4, {{QStringLiteral("体重"), lineEdit(QStringLiteral("Tz"), details)},
                     {QStringLiteral("先天疾患"), lineEdit(QStringLiteral("Xtjh"), details)}});
        pairs(d, 5, {{QStringLiteral("户口地址"), comboBox(QStringLiteral("Hkdz"), details)},
                     {QStringLiteral("住宅电话"), lineEdit(QStringLiteral("Zzdh"), details)}});
        pairs(d, 6, {{QStringLiteral("个人QQ"), lineEdit(QStringLiteral("GrQQ"), details)},
                     {QStringLiteral("邮政编码"), lineEdit(QStringLiteral("Yzbm"), details)}});
        pairs(d, 7, {{QStringLiteral("个人电邮"), lineEdit(QStringLiteral("Grdy"), details)},
                     {QStringLiteral("通讯地址"), lineEdit(QStringLiteral("Txdz"), details)}});
        layout->addWidget(details);
        auto* parts = new QGroupBox(p);
        auto* pt = new QGridLayout(parts);
        JzBm1 = comboBox(QStringLiteral("JzBm1"), parts);
        JzBm2 = comboBox(QStringLiteral("JzBm2"), parts);
        pairs(pt, 0, {{QStringLiteral("兼职部门1"), JzBm1}});
        pairs(pt, 1, {{QStringLiteral("兼职职务1"), comboBox(QStringLiteral("JzZw1"), parts)}});
        pairs(pt, 2, {{QStringLiteral("兼职部门2"), JzBm2}});
        pairs(pt, 3, {{QStringLiteral("兼职职务2"), comboBox(QStringLiteral("JzZw2"), parts)}});
        pairs(pt, 4, {{QStringLiteral("职称"), comboBox(QStringLiteral("Ygzc"), parts)}});
        pairs(pt, 5, {{QStringLiteral("外语级别"), comboBox(QStringLiteral("Wyjb"), parts)}});
        layout->addWidget(parts);
    }
    // 1 劳动保障, 2 物资领用, 3 培训信息: their grids.
    const auto gridPage = [&](const QString& caption, EmployeeTable table, const QString& name) {
        // The page is returned so that the shift page can add its entry controls below the grid.
        QWidget* p = page(caption);
        auto* v = new QVBoxLayout(p);
        v->addWidget(subTableGrid(table, name, p), 1);
        return p;
    };
    gridPage(QStringLiteral("劳动保障"), EmployeeTable::Welfare, QStringLiteral("Flqd"));
    gridPage(QStringLiteral("物资领用"), EmployeeTable::Materials, QStringLiteral("WzQd"));
    gridPage(QStringLiteral("培训信息"), EmployeeTable::Training, QStringLiteral("Pxjl"));
    // 4 考勤参数: the shift grid, its entry, the modes, the weekdays and the
    // five buttons.
    {
        QWidget* p = gridPage(QStringLiteral("考勤参数"), EmployeeTable::Shifts, QStringLiteral("Kqsd"));
        // The cast holds because gridPage gives each page a QVBoxLayout. Another layout there
        // would need a change here as well.
        auto* v = static_cast<QVBoxLayout*>(p->layout());
        auto* entry = new QGroupBox(QStringLiteral("班次信息"), p);
        entry->setObjectName(QStringLiteral("Frame6"));
        auto* e = new QGridLayout(entry);
        Kssj = new QTimeEdit(QTime(8, 0, 0), entry);
        Kssj->setObjectName(QStringLiteral("Kssj"));
        Kssj->setDisplayFormat(QStringLiteral("HH:mm:ss"));
        Jssj = new QTimeEdit(QTime(18, 0, 0), entry);
        Jssj->setObjectName(QStringLiteral("Jssj"));
        Jssj->setDisplayFormat(QStringLiteral("HH:mm:ss"));
        m_controls.insert(QStringLiteral("Kssj"), Kssj);
        m_controls.insert(QStringLiteral("Jssj"), Jssj);
        QLineEdit* absence = lineEdit(QStringLiteral("Qqzs"), entry);
        absence->setText(QStringLiteral("0"));
        absence->setToolTip(QStringLiteral("缺勤的总天数"));
        QLineEdit* early = lineEdit(QStringLiteral("Tqsj"), entry);
        early->setText(QStringLiteral("30"));
        early->setToolTip(QStringLiteral("上班时打卡者所能提前的最长时间"));
        QLineEdit* late = lineEdit(QStringLiteral("Ycsj"), entry);
        late->setText(QStringLiteral("30"));
        late->setToolTip(QStringLiteral("员工下班时打卡所推迟的最晚时间"));
        pairs(e, 0, {{QStringLiteral("班次名称："), comboBox(QStringLiteral("Bcmc"), entry)},
                     {QStringLiteral("开始时间："), Kssj},
                     {QStringLiteral("可提前："), early}});
        pairs(e, 1, {{QStringLiteral("缺勤折算："), absence},
                     {QStringLiteral("结束时间："), Jssj},
                     {QStringLiteral("可延迟："), late}});
        v->addWidget(entry);
        auto* modes = new QGroupBox(QStringLiteral("考勤方式"), p);
        auto* m = new QHBoxLayout(modes);
        const QStringList captions{QStringLiteral("常规"), QStringLiteral("时间"), QStringLiteral("倒班"),
                                   QStringLiteral("登记")};
        const QStringList tips{QStringLiteral("规定每天必须考勤的班次"), QStringLiteral("规定每天工作够一定时间的考勤"),
                               QStringLiteral("每天任意登记某一个班次的考勤"),
                               QStringLiteral("不定期,不定时,随意纪录上下班的考勤")};
        // Collects pointers to the controls built below. Everything that adds, removes or pastes
        // shift rows works through ShiftRows with these settings, so a control has to be entered
        // here to take part.
        ShiftRowsSettings s;
        // captions and tips are read by the same index and must keep the same length and order.
        // Radio buttons in one group box exclude each other, so checking the first leaves the
        // other three off.
        for (int i = 0; i < captions.size(); ++i) {
            auto* r = new QRadioButton(captions.at(i), modes);
            r->setObjectName(QStringLiteral("Kqfs_%1").arg(i));
            r->setToolTip(tips.at(i));
            r->setChecked(i == 0);
            m->addWidget(r);
            s.modes.append(r);
        }
        auto* days = new QGroupBox(QStringLiteral("星期设定"), p);
        auto* d = new QHBoxLayout(days);
        int i = 0;
        for (const QString& caption : {QStringLiteral("一"), QStringLiteral("二"), QStringLiteral("三"),
                                       QStringLiteral("四"), QStringLiteral("五"), QStringLiteral("六"),
                                       QStringLiteral("日")}) {
            auto* x = new QCheckBox(caption, days);
            x->setObjectName(QStringLiteral("Xq_%1").arg(i));
            // The increment sits in this line, after the name has used the old value. Indexes 0 to
            // 4, 一 to 五, start checked; 5 and 6, 六 and 日, do not.
            x->setChecked(i++ < 5);
            d->addWidget(x);
            s.weekdays.append(x);
        }
        auto* row = new QHBoxLayout;
        row->addWidget(modes);
        row->addWidget(days);
        v->addLayout(row);
        auto* buttons = new QHBoxLayout;
        for (const char* name : {"TjSd", "ScSd", "Qksd", "KbSd", "ZtSd"})
            buttons->addWidget(button(QString::fromLatin1(name), QString(), p));
        buttons->addStretch();
        v->addLayout(buttons);

        // The grid was registered by the gridPage call that opened this block, so the look-up
        // cannot come back empty.
        s.grid = grid(EmployeeTable::Shifts);
        s.owner = this;
        s.name = qobject_cast<QComboBox*>(control(QStringLiteral("Bcmc")));
        s.absence = absence;
        s.start = Kssj;
        s.early = early;
        s.end = Jssj;
        s.late = late;
        s.tristateWeekdays = false;
        s.emptyName = RowNotice{NoticeChannel::Balloon, QStringLiteral("提示"), QStringLiteral("信息项不能空白"), 3};
        s.duplicateName = RowNotice{NoticeChannel::MessageBox, QStringLiteral("错误名称"),
                                    QStringLiteral("班次名称不能相同！"), 0, MsgButtons::YesNoCancel};
        // A paste skips repeated names with the card's alert, once.
        s.pasteSkipped =
            RowNotice{NoticeChannel::Alert, QStringLiteral("错误名称"), QStringLiteral("班次名称不能相同！"), 3};
        s.notCurrent =
            RowNotice{NoticeChannel::Balloon, QStringLiteral("提示"), QStringLiteral("请从最后一条开始删除"), 3};
        s.overLimit = RowNotice{NoticeChannel::Balloon, QStringLiteral("提示"), QStringLiteral("最多1000条记录！"), 3};
        s.paste = ShiftRowsSettings::Paste::Update;
        // s is moved from here and must not be read afterwards. The shift buffer comes from the
        // process-wide values rather than from this window.
        m_shifts = std::make_unique<ShiftRows>(std::move(s), TableEditorValues().shiftBuffer);
    }
    // 5 工作经历 with the post list of its entry; 6 奖惩纪录.
    gridPage(QStringLiteral("工作经历"), EmployeeTable::WorkHistory, QStringLiteral("Gzjl"));
    gridPage(QStringLiteral("奖惩纪录"), EmployeeTable::Rewards, QStringLiteral("Jcjl"));
    // Short names for the registered grids. Grjl and Jtqk come from buildSheet, the other six from
    // the pages above, so this must stay behind the last gridPage call.
    Gzjl = grid(EmployeeTable::WorkHistory);
    Grjl = grid(EmployeeTable::Resume);
    Pxjl = grid(EmployeeTable::Training);
    Kqsd = grid(EmployeeTable::Shifts);
    Jcjl = grid(EmployeeTable::Rewards);
    Jtqk = grid(EmployeeTable::Family);
    Flqd = grid(EmployeeTable::Welfare);
    WzQd = grid(EmployeeTable::Materials);
    buildEntryFrames();
    // The part-time departments and the work-history post take typed text.
    for (QComboBox* box : {JzBm1, JzBm2, Grzw})
        box->setEditable(true);
    // The frame is in no layout; it is placed by hand as a child of the window so that it can
    // cover the sheet, and it stays hidden until showFrameAt.
    QtxxFrm->setGeometry(10, 60, kSheetWidth, kViewportHeight);
    QtxxFrm->hide();
}

// ---- load ----

void frmYgEdit::Form_Load()
{
    // Marks the changes below as the program's own. The date handlers are handed the same
    // m_programSets, so the starting dates set here are told apart from an operator's choice.
    const ProgramSets programSets(m_programSets);
    // The window may be gone by the time a server read returns. The pointer then reads null, and
    // the method leaves without touching a member.
    const QPointer<frmYgEdit> self(this);
    fillDepartments();
    if (!self)
        return;
    const QString categories = CategoryDatabase();
    // Only fills the boxes; judged by what the read learned, so that a post
    // named ERROR is a post like any other.
    const CheckedRead posts = ReadChecked(m_api, categories, QString(), QStringLiteral("岗位定义"));
    if (!self)
        return;
    // With no post definition, or an empty one, the post boxes keep what they had.
    if (posts.found() && !posts.value.isEmpty()) {
        YgZw->clear();
        load_ParaList(m_api, YgZw, categories, QStringLiteral("岗位定义"));
        load_ParaList(m_api, Grzw, categories, QStringLiteral("岗位定义"));
        if (!self)
            return;
        // A filled list shows no post until one is chosen.
        for (QComboBox* box : {YgZw, Grzw})
            box->setCurrentIndex(-1);
    }
    for (const EmployeeTableSpec& spec : EmployeeTableSpecs()) {
        FlexGrid* g = grid(spec.table);
        // Column 0 holds the running tag, so record columns begin at 1. The loops in fillGrids and
        // gridRows start at 1 for this reason. One row is set, the caption row.
        const QStringList captions = QStringList{QStringLiteral("序号")} + GridCaptions(spec);
        g->SetRows(1);
        g->SetCols(int(captions.size()));
        g->Matrix().SetRowTexts(0, captions);
        g->SetColAlignment(0, 4);
        AutoFitGrid(*g);
    }
    TableEditorValues().photoFrame = TwipsBox{0, 0, kPhotoWidth, kPhotoHeight};
    const QDate today = Clock().today();
    // The names are looked up with a checked cast, so one without a date picker is passed over.
    for (const char* name : {"Htsx", "Hjsj", "Flrq", "Lyjsrq"}) {
        if (auto* d = qobject_cast<QDateEdit*>(control(QString::fromLatin1(name))))
            d->setDate(today);
    }
    Htjz->setDate(today.addDays(kContractSpanDays));
    // Taken after the starting dates are set, so that clearRecordControls can bring them back:
    // Htsx returns to the day this window was loaded, a picker that was not given a date returns
    // to kNoDate.
    for (auto it = m_controls.cbegin(); it != m_controls.cend(); ++it) {
        if (auto* d = qobject_cast<QDateEdit*>(it.value()))
            m_loadDates.insert(it.key(), d->date());
    }
    // The sheet scrolls by steps of kScrollUnit pixels.
    const int maximum = qRound((picWlzw->height() - ParWlzw_Wlzw->height()) / double(kScrollUnit));
    // The bar counts in scroll units, not pixels. If the sheet were 900 pixels high and the unit
    // 10, the range would end at (900 - 420) / 10 = 48, with a page step of 10 and a single step
    // of 2. A sheet shorter than the viewport gives 0, and the steps never fall below 1, since a
    // step of 0 would not move.
    Wlzw_Vsl->setRange(0, qMax(0, maximum));
    Wlzw_Vsl->setPageStep(qMax(1, qRound(maximum / 5.0)));
    Wlzw_Vsl->setSingleStep(qMax(1, qRound(maximum / 20.0)));
    picWlzw->move(0, -kScrollUnit * Wlzw_Vsl->value());
    Timer1->start(500);
    // Run once by hand so that the date boxes are enabled correctly before the first tick, half a
    // second later.
    Timer1_Timer();
    SetComboDropHeight(this, DygsQd);
}

// Refills the three department boxes without losing what they show. It runs at load and again on
// each ShowOwnedBy, so a window that was only hidden shows the current list when it comes back.
void frmYgEdit::fillDepartments()
{
    // The department list of the whole client: the summary database's items.
    const QStringList departments = StaffDirectory(m_api).departments();
    for (QComboBox* box : {YgBm, JzBm1, JzBm2}) {
        const QString current = box->currentText();
        box->clear();
        box->addItems(departments);
        // Filling an empty combo box makes Qt select the first item, so the earlier text has to be
        // put back even when it was empty; otherwise a blank box would suddenly name a department.
        SelectListEntry(box, current);
    }
}

// ---- the editor's side of the staff list ----

void frmYgEdit::SetLuru(const QString& clerk)
{
    LuruBox->setText(clerk);
}

QString frmYgEdit::Luru() const
{
    return LuruBox->text();
}

QString frmYgEdit::YgBhText() const
{
    return YgBh->text();
}

QString frmYgEdit::YgBmText() const
{
    return YgBm->currentText();
}

void frmYgEdit::SetYgBhText(const QString& number)
{
    YgBh->setText(number);
}

void frmYgEdit::ShowOwnedBy(QWidget* owner)
{
    fillDepartments();
    EmployeeEditor::ShowOwnedBy(owner);
}

// Ends the window for good, without the question closeEvent asks. The flag makes a second call do
// nothing. The window is detached from its owner and deleted later, from the event loop, so it
// still exists for a while; RegisterTableEditor checks unloaded() for that reason.
void frmYgEdit::Unload()
{
    if (m_unloaded)
        return;
    m_unloaded = true;
    hide();
    removeOwnCameraFile();
    setParent(nullptr, Qt::Window);
    deleteLater();
}

// Brings the card back to an empty entry: boxes, remembered values, photo, card code and grids.
// SetYgxx calls it before loading, since a record that lacks a value would otherwise show the
// previous employee's.
void frmYgEdit::clearRecordControls()
{
    const ProgramSets programSets(m_programSets);
    // Whatever the editor copied before is gone with the entry it was for.
    m_workNumberCopy->stop();
    for (const Field& f : Fields()) {
        QWidget* w = control(f.control);
        if (auto* line = qobject_cast<QLineEdit*>(w))
            line->clear();
        else if (auto* combo = qobject_cast<QComboBox*>(w))
            SelectListEntry(combo, QString());
        else if (auto* date = qobject_cast<QDateEdit*>(w))
            date->setDate(m_loadDates.value(f.control, kNoDate));
    }
    for (const QString& name : RememberedBoxes())
        SetComboTag(qobject_cast<QComboBox*>(control(name)), QString());
    for (QLineEdit* box : {Yggl, Ysbzj, Ysje, YsbzjYe})
        box->clear();
    ImgZp->clear();
    m_photoTag.clear();
    m_newPhoto.clear();
    m_cardCode.clear();
    // The loaded record, the shown rows and the grids are emptied together. gridRows pairs grid
    // rows with m_shownRows by position, so a leftover in one would mix two employees' cells.
    m_loaded = EmployeeRecord();
    m_shownRows.clear();
    for (const auto& [table, g] : m_grids)
        g->SetRows(1);
}

void frmYgEdit::SetYgxx(const QString& record)
{
    // An empty record leaves the card exactly as it stands, without clearing it.
    if (record.isEmpty())
        return;
    // Another employee may be loaded over this one (the number look-up):
    // nothing of the previous one stays.
    clearRecordControls();
    m_loaded = EmployeeRecord::FromText(record, TableEditorDefaultRows());
    // The card code has no box on the card. It is kept here untrimmed and written back by GetYgxx,
    // or replaced by CmdKaH_Click.
    m_cardCode = m_loaded.scalar(QStringLiteral("识别卡号"));
    for (const Field& f : Fields()) {
        const QString stored = m_loaded.scalar(f.tag);
        const QString value = f.trimmed ? tavo::TrimBlanks(stored) : stored;
        QWidget* w = control(f.control);
        if (auto* line = qobject_cast<QLineEdit*>(w)) {
            line->setText(value);
        } else if (auto* combo = qobject_cast<QComboBox*>(w)) {
            SelectListEntry(combo, value);
        } else if (auto* date = qobject_cast<QDateEdit*>(w)) {
            // The date rules run as on the operator's change; a date that
            // does not read leaves the picker at its cleared date.
            const QDate d = QDate::fromString(value, kDateFormat);
            if (d.isValid())
                date->setDate(d);
        }
        // A record without 工号 shows its 编号 there: the editor's copy.
        if (f.control == QLatin1String("YgBh") && YgGh->text().isEmpty())
            m_workNumberCopy->copy();
        else if (f.control == QLatin1String("YgBh"))
            TakeAsRecordField(*YgGh);
    }
    // Remembered after all fields are in, and taken from the box rather than the record, so that
    // later comparisons are between two texts as the box shows them.
    for (const QString& name : RememberedBoxes()) {
        auto* combo = qobject_cast<QComboBox*>(control(name));
        SetComboTag(combo, combo->currentText());
    }
    // Notes the stored name for display. m_newPhoto stays empty after the clearing above, which
    // tells GetYgxx to leave the record's photo name alone.
    m_photoTag = m_loaded.scalar(QStringLiteral("照片"));
    ShowStoredPhoto(m_api, ImgZp, ParaTexts().Text(QStringLiteral("YgZp")), m_photoTag,
                    TableEditorValues().photoFrame);
    // Sets m_shownRows as well, which showDeposits needs for the deposit figures that the
    // materials grid does not show.
    fillGrids();
    // The deposit boxes last, from the rows' figures.
    showDeposits();
}

void frmYgEdit::fillGrids()
{
    for (const EmployeeTableSpec& spec : EmployeeTableSpecs()) {
        FlexGrid* g = grid(spec.table);
        QList<EmployeeRow> rows = m_loaded.table(spec.table).shownRows();
        // Stored before the blank entry row is added, so gridRows can tell loaded rows from new
        // ones by position.
        m_shownRows[spec.table] = rows;
        // The entry row of in-grid editing.
        QList<EmployeeRow> defaults;
        if (spec.table == EmployeeTable::Resume || spec.table == EmployeeTable::Family)
            defaults.append(EmployeeRow(spec.table));
        rows += defaults;
        // Three stored résumé rows give five grid rows: captions, the three, and one blank.
        // m_shownRows holds three, so text typed into grid row 4 becomes a new row and not a
        // change to a loaded one.
        g->SetRows(1 + int(rows.size()));
        for (int r = 0; r < rows.size(); ++r) {
            g->SetTextMatrix(r + 1, 0, EmployeeRowTag(r + 1));
            for (int c = 1; c < g->Cols(); ++c)
                g->SetTextMatrix(r + 1, c, rows.at(r).cell(RecordColumn(spec, g->TextMatrix(0, c))));
        }
        // These three tables have further controls fed from their grids, so each is refreshed once
        // its grid is filled. Hide_cmd_Click makes the same calls.
        if (spec.table == EmployeeTable::WorkHistory)
            LoadGzjlToGzdd();
        else if (spec.table == EmployeeTable::Welfare)
            LoadFlqdToFldy();
        else if (spec.table == EmployeeTable::Materials)
            LoadWzQdToWzpb();
    }
    for (EmployeeTable t : {EmployeeTable::WorkHistory, EmployeeTable::Resume, EmployeeTable::Training,
                            EmployeeTable::Shifts, EmployeeTable::Rewards, EmployeeTable::Family,
                            EmployeeTable::Welfare, EmployeeTable::Materials})
        AutoFitGrid(*grid(t));
}

// Reads a grid back into record rows. Grid row r belongs to loaded row r - 1, so whatever deletes
// a grid row must also delete the entry in m_shownRows, as ScSd_Click does; otherwise hidden cells
// pass to the wrong row.
QList<EmployeeRow> frmYgEdit::gridRows(const EmployeeTableSpec& spec)
{
    const FlexGrid* g = grid(spec.table);
    const QList<EmployeeRow>& loaded = m_shownRows[spec.table];
    QList<EmployeeRow> rows;
    for (int r = 1; r < g->Rows(); ++r) {
        // A loaded row keeps the cells this editor does not show (the
        // materials' deposits among them).
        EmployeeRow row = r - 1 < loaded.size() ? loaded.at(r - 1) : EmployeeRow(spec.table);
        for (int c = 1; c < g->Cols(); ++c) {
            const QString column = RecordColumn(spec, g->TextMatrix(0, c));
            const QString cell = g->TextMatrix(r, c);
            // Written only when the text differs, so a cell nobody touched stays as it was loaded.
            if (row.cell(column) != cell)
                row.setCell(column, cell);
        }
        rows.append(row);
    }
    return rows;
}

// Works out the deposit boxes from the materials grid as it stands now. It does so on a copy,
// because m_loaded must remain the record as loaded: GetYgxx builds on it.
void frmYgEdit::showDeposits()
{
    EmployeeRecord current = m_loaded;
    current.table(EmployeeTable::Materials).setShownRows(gridRows(EmployeeTableSpecOf(EmployeeTable::Materials)));
    const MaterialDeposits deposits = current.deposits();
    // When the figures cannot be worked out the boxes keep what they showed before.
    if (!deposits.ok)
        return;
    Ysbzj->setText(deposits.receivable.toString());
    Ysje->setText(deposits.collected.toString());
    YsbzjYe->setText(deposits.balance.toString());
}

// Builds the record text from the card in its present state. Date pickers are read whether enabled
// or not, so a greyed-out date still travels with the values.
QString frmYgEdit::GetYgxx()
{
    // No 工号 given: the 编号's, which it follows should the entry come
    // back to the editor to be put right.
    if (YgGh->text().isEmpty())
        m_workNumberCopy->copy();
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
    // The tables go out as complete row lists, loaded rows with their hidden cells included, not
    // as a list of changes.
    for (const EmployeeTableSpec& spec : EmployeeTableSpecs())
        values.shownRows[spec.table] = gridRows(spec);
    return BuildEmployeeRecord(m_loaded, values).toText();
}

// ---- the sheet and the frame ----

void frmYgEdit::showFrameAt(int tab)
{
    // A negative number keeps the page the operator last used; the general button passes -1 for
    // that.
    if (tab >= 0)
        YgxxTab->setCurrentIndex(tab);
    QtxxFrm->show();
    QtxxFrm->raise();
}

void frmYgEdit::Qtxx_cmd_Click()
{
    showFrameAt(-1);
}

// This and the next two handlers name tabs by position in buildFrame: 5 is 工作经历, 1 is 劳动保障 and 2
// is 物资领用.
void frmYgEdit::DdqkCmd_Click()
{
    showFrameAt(5);
}

void frmYgEdit::LdbzCmd_Click()
{
    showFrameAt(1);
}

void frmYgEdit::WzlyCmd_Click()
{
    showFrameAt(2);
}

// The grids in the tabs may have been edited while the frame was open, so the controls fed from
// them and the deposit boxes on the sheet are brought up to date here.
void frmYgEdit::Hide_cmd_Click()
{
    QtxxFrm->hide();
    LoadGzjlToGzdd();
    LoadFlqdToFldy();
    LoadWzQdToWzpb();
    showDeposits();
}

void frmYgEdit::Wlzw_Vsl_Change(int value)
{
    picWlzw->move(0, -kScrollUnit * value);
}

// Polls twice a second instead of hanging on each box's signals, so enabling follows however a
// value got there: typed, chosen or loaded. It changes whether the dates can be edited, not the
// dates themselves.
void frmYgEdit::Timer1_Timer()
{
    const auto text = [this](const char* name) {
        return qobject_cast<QComboBox*>(control(QString::fromLatin1(name)))->currentText();
    };
    const QString party = text("Zzmm");
    // Tested by a single character, so any wording with 团 or 党 enables the date: 中共党员 does, 群众
    // does not.
    control(QStringLiteral("Dtsj"))->setEnabled(party.contains(QStringLiteral("团")) ||
                                                party.contains(QStringLiteral("党")));
    // The contract dates are written when 劳动合同号 is not empty: the same
    // condition enables them.
    const bool contract = !qobject_cast<QLineEdit*>(control(QStringLiteral("Hth")))->text().isEmpty();
    Htsx->setEnabled(contract);
    Htjz->setEnabled(contract);
    const QString service = text("Fyqk");
    // An empty box counts like 无: without service there is no date to enter.
    control(QStringLiteral("Fzsj"))->setEnabled(!service.isEmpty() && service != QStringLiteral("无"));
}

void frmYgEdit::Cjgz_Change() { FollowWorkStart(m_programSets, *Cjgz, *Yggl); }

void frmYgEdit::Htjz_Change() { FollowContractEnd(m_programSets, *Htsx, *Htjz); }

// Either contract date may call for a change to the other, so this handler and the one above take
// both pickers. They also share m_programSets, the mark held while the program sets dates itself.
void frmYgEdit::Htsx_Change() { FollowContractStart(m_programSets, *Htsx, *Htjz); }

// ---- closing ----

void frmYgEdit::closeEvent(QCloseEvent* event)
{
    // While the camera connects or takes a picture, CmdShX_Click is still running on this window,
    // so a close is refused until it has finished.
    if (m_cameraBusy) {
        event->ignore();
        return;
    }
    // A visible window is never really closed here: the event is ignored, the window hidden and
    // closed() emitted, so the same window can be shown again. A close that finds it already
    // hidden goes through to the end of the method.
    if (isVisible()) {
        const MsgAnswer answer = askSaveOnClose(MsgIcon::None);
        // A question closed unanswered goes back to the card: nothing is
        // cleared, and the staff list goes on waiting for the real close.
        if (answer == MsgAnswer::Closed) {
            event->ignore();
            return;
        }
        if (answer == MsgAnswer::Yes) {
            // No record is built from an amount that is no number.
            if (const int bad = invalidWelfareBox(); bad >= 0) {
                // Asked a second time to get the text of the error. The window stays open, so the
                // operator can put the amount right.
                QString description;
                welfareAmountValid(bad, &description);
                event->ignore();
                showExpressionError(bad, description);
                return;
            }
        }
        // For any answer but Yes the tag, number and department are emptied before closed() goes
        // out, so a listener finds no entry left. After Yes they stay, and GetYgxx can still read
        // the card.
        if (answer != MsgAnswer::Yes) {
            EmployeeEditor::SetTag(QString());
            YgBh->clear();
            YgBm->setCurrentIndex(-1);
        }
        event->ignore();
        hide();
        emit closed();
        return;
    }
    removeOwnCameraFile();
    event->accept();
}

void frmYgEdit::removeOwnCameraFile()
{
    // Only the window's own capture; a picture the operator chose stays.
    TableEditorKeep& keep = TableEditorValues();
    if (!keep.lastCapture.isEmpty())
        QFile::remove(keep.lastCapture);
    keep.lastCapture.clear();
}

// ---- events ----

bool frmYgEdit::eventFilter(QObject* watched, QEvent* event)
{
    const QEvent::Type type = event->type();
    // The labels act like buttons. Handlers that open dialogs or use devices are queued with a
    // zero delay, so they start after this event has been dealt with; the three that merely show
    // the frame run at once.
    if (type == QEvent::MouseButtonRelease) {
        if (watched == ImgZp)
            QTimer::singleShot(0, this, &frmYgEdit::ImgZp_Click);
        else if (watched == lb1)
            QTimer::singleShot(0, this, &frmYgEdit::CmdShX_Click);
        else if (watched == lb2)
            QTimer::singleShot(0, this, &frmYgEdit::CmdBarCode_Click);
        else if (watched == lb3)
            ServerSingleShot(0, this, &frmYgEdit::CmdKaH_Click);
        else if (watched == DdqkCmd)
            DdqkCmd_Click();
        else if (watched == LdbzCmd)
            LdbzCmd_Click();
        else if (watched == WzlyCmd)
            WzlyCmd_Click();
    }
    if (watched == YgBh && type == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        // Returning true swallows the key. Combinations with Ctrl or Alt are let through so that
        // shortcuts such as paste go on working; pasted text is cut to digits by the textEdited
        // handler.
        if (!(key->modifiers() & (Qt::ControlModifier | Qt::AltModifier)) && KeyDigitsOnly(key->text(), YgBh))
            return true;
    }
    entryEvent(watched, event);
    if ((watched == YgBh || watched == YgXm) && (type == QEvent::FocusIn || type == QEvent::FocusOut)) {
        const Qt::FocusReason reason = static_cast<QFocusEvent*>(event)->reason();
        // Coming back from another program, or closing a popup, also moves the focus, but the
        // operator has not entered or left the box. Without this test each switch of windows would
        // set off a number look-up.
        if (reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason) {
            // For YgXm both directions ask for the name rule. For YgBh, gaining the focus asks for
            // a number and losing it looks the number up.
            const int rule = watched == YgXm ? EnterName : type == QEvent::FocusIn ? EnterNumber : LeaveNumber;
            // Queued, so a question asked on leaving the box runs outside the
            // focus change it would otherwise start again.
            ServerSingleShot(0, this, [this, rule] { runNumberRule(rule); });
        }
    }
    return EmployeeEditor::eventFilter(watched, event);
}

// Runs one rule at a time. A question opened by a rule moves the focus and may queue another; that
// one is dropped, not kept for later.
void frmYgEdit::runNumberRule(int rule)
{
    if (m_numberRuleRunning)
        return;
    m_numberRuleRunning = true;
    const QPointer<frmYgEdit> self(this);
    switch (rule) {
    case EnterNumber: YgBh_GotFocus(); break;
    case LeaveNumber: YgBh_LostFocus(); break;
    case EnterName: YgXm_GotFocus(); break;
    }
    // The rule may have ended with the window deleted, in which case the flag no longer exists to
    // be reset.
    if (self)
        m_numberRuleRunning = false;
}

// ---- identity ----

void frmYgEdit::YgBh_GotFocus()
{
    // This editor proposes the number only; 工号 stays as typed.
    YgXm_GotFocus();
}

// Passes the present number to the numbering rules and takes their proposal if they make one;
// otherwise the box is left as it is. The window is checked again before the box is touched, as
// the answer may need the server.
void frmYgEdit::YgXm_GotFocus()
{
    const QPointer<frmYgEdit> self(this);
    const NumberProposal p = StaffNumbering(m_api).enterNameBox(YgBh->text());
    if (self && p.setNumber)
        YgBh->setText(p.number);
}

// Looks up the number just entered and, if a stored employee is to be loaded, replaces the card
// with that record. An empty box asks nothing. For a new entry the operator has to agree first,
// because everything typed so far is cleared.
void frmYgEdit::YgBh_LostFocus()
{
    const QString number = YgBh->text();
    if (number.isEmpty())
        return;
    const QPointer<frmYgEdit> self(this);
    const StoredEmployee stored = StaffNumbering(m_api).leaveNumberBox(number, Tag());
    if (!self || !stored.load)
        return;
    // A new entry is not replaced by a stored employee unasked.
    if (Tag() == kNewEntry &&
        Messages().showMessage(QStringLiteral("编号%1已存在，是否调入该员工资料？").arg(number),
                               QStringLiteral("请确认"), MsgButtons::YesNo, MsgIcon::Question,
                               this) != MsgAnswer::Yes)
        return;
    if (!self)
        return;
    // The tag takes the stored record, so the card no longer counts as kNewEntry and a later
    // look-up compares with this employee.
    EmployeeEditor::SetTag(stored.record);
    SetYgxx(stored.record);
}

// Fills birthplace, birthday and sex from the identity number. Any result but 0 brings up the
// prompt and leaves those boxes alone; a good number overwrites what was typed there, then the
// focus moves on to Zzmm.
void frmYgEdit::Sfzh_LostFocus()
{
    QString province, city, county, birth, age, sex;
    if (ParsePIN(Sfzh->text(), province, city, county, birth, age, sex) != 0) {
        PromptWindowApi::PromptMsg(this, QStringLiteral("身份证号码有错误"), 0, QStringLiteral("请认真核对"));
        return;
    }
    qobject_cast<QComboBox*>(control(QStringLiteral("Jg")))
        ->setCurrentText(province + QLatin1Char(',') + city + QLatin1Char(',') + county);
    const QDate born = QDate::fromString(birth, kDateFormat);
    // The birthday text must read as yyyy-MM-dd; otherwise the picker keeps its date.
    if (born.isValid())
        qobject_cast<QDateEdit*>(control(QStringLiteral("Sr")))->setDate(born);
    SelectListEntry(qobject_cast<QComboBox*>(control(QStringLiteral("YgXb"))), sex);
    control(QStringLiteral("Zzmm"))->setFocus();
}

// Changes nothing if no card comes back. A new code is held in m_cardCode and reaches the record
// through GetYgxx, so it is not part of the record text before then.
void frmYgEdit::CmdKaH_Click()
{
    const QPointer<frmYgEdit> self(this);
    const std::optional<QString> card = AskNewAttendanceCard(m_api, m_cardCode, this);
    if (!self || !card)
        return;
    m_cardCode = *card;
    Messages().showMessage(QStringLiteral("该员工可以使用这张磁卡考勤了！"), QStringLiteral("成功"), MsgButtons::Ok,
                           MsgIcon::None, this);
}

void frmYgEdit::CmdShX_Click()
{
    AutoCam& cam = Cam();
    const QPointer<frmYgEdit> self(this);
    // The window refuses to close while the camera connects and captures.
    m_cameraBusy = true;
    const bool connected = cam.CamConnect(this, 1, true);
    if (!self)
        return;
    if (!connected) {
        m_cameraBusy = false;
        Messages().showMessage(QStringLiteral("没有可用的摄像头"), QStringLiteral("提示"), MsgButtons::Ok,
                               MsgIcon::Information, this);
        return;
    }
    const QString name = cam.TakePhoto();
    // The camera is released before the window is checked, since it has to be disconnected even if
    // the window has gone in the meantime.
    cam.CamDisConnect();
    if (!self)
        return;
    m_cameraBusy = false;
    // No picture: the previous one and its name stay.
    if (name.isEmpty() || name == kNoPhoto)
        return;
    const QString path = AutoCam::PhotoPath(name);
    TableEditorKeep& keep = TableEditorValues();
    // A retake replaces the earlier capture, whose file is deleted. The comparison matters: if
    // both have the same path, deleting would remove the picture just taken.
    if (!keep.lastCapture.isEmpty() && keep.lastCapture != path)
        QFile::remove(keep.lastCapture);
    keep.lastCapture = path;
    m_photoTag = path;
    // A non-empty m_newPhoto makes GetYgxx replace the stored photo name. Both names are set only
    // once a picture is there, so a failed attempt leaves the record's photo as it was.
    m_newPhoto = path;
    load_picture(ImgZp, path, keep.photoFrame);
}

void frmYgEdit::ImgZp_Click()
{
    const QString file = Messages().openFileName(QStringLiteral("选择员工照片"), QString(),
                                                  QStringLiteral("图片文件(*.JPG *.jpg *.JPEG *.jpeg)"), this);
    // The dialog's filter is a display aid, so the suffix is tested again on the file that comes
    // back. Cancelling gives an empty name.
    if (file.isEmpty() || !IsJpeg(file))
        return;
    TableEditorKeep& keep = TableEditorValues();
    keep.chosenPicture = file;
    keep.chosenName = QFileInfo(file).fileName();
    // Tested before the picture is shown or m_newPhoto is set, so a file that is too large leaves
    // the card with its previous photo.
    if (QFileInfo(file).size() > kMaxPictureBytes) {
        Messages().showMessage(QStringLiteral("为了提高系统综合速度，请尽量选择较小的员工图片，不要大于120K！"),
                               QStringLiteral("注意"), MsgButtons::Ok, MsgIcon::None, this);
        return;
    }
    load_picture(ImgZp, file, keep.photoFrame);
    m_photoTag = file;
    m_newPhoto = file;
}

void frmYgEdit::CmdBarCode_Click()
{
    const QString number = YgBh->text();
    if (number.isEmpty())
        return;
    BarCodeMaker& maker = BarCodes();
    const QString file = number + QStringLiteral(".BMP");
    maker.setTag(file);
    maker.show();
    // With the number 1024 the maker gets the tag 1024.BMP and the text *1024*. The text is set
    // between show and hide, and the message afterwards names the same file.
    maker.BarCode->setText(QLatin1Char('*') + number + QLatin1Char('*'));
    maker.hide();
    Messages().showMessage(QStringLiteral("已生成名为%1的条码文件，请最好选用激光打印机打印！").arg(file),
                           QStringLiteral("提示"), MsgButtons::Ok, MsgIcon::Warning, this);
}

// ---- shifts ----

void frmYgEdit::TjSd_Click()
{
    m_shifts->add();
}

void frmYgEdit::ScSd_Click()
{
    // Read before the removal, because the grid's current row may be another one afterwards.
    const int row = Kqsd->Row();
    if (m_shifts->remove()) {
        // Keeps the loaded rows in step with the grid. Grid row 1 is index 0. With three loaded
        // rows, removing grid row 5, added in this use, gives index 4, which is past the end, so
        // nothing is taken out.
        QList<EmployeeRow>& shown = m_shownRows[EmployeeTable::Shifts];
        if (row - 1 < shown.size())
            shown.removeAt(row - 1);
    }
}

void frmYgEdit::Qksd_Click()
{
    m_shifts->clear();
    // Without this, shifts added afterwards would take over the hidden cells of the rows that were
    // cleared, since gridRows matches them by position.
    m_shownRows[EmployeeTable::Shifts].clear();
}

void frmYgEdit::KbSd_Click()
{
    m_shifts->copy();
}

void frmYgEdit::ZtSd_Click()
{
    m_shifts->paste();
}

// Registers a factory that hands out one window and reuses it while it lasts. A fresh one is made
// when none exists yet, when the old one has been deleted, which empties the QPointer, or when it
// has been unloaded and is merely waiting for its deletion.
void RegisterTableEditor()
{
    RegisterEmployeeEditor(kTableInput, [] {
        static QPointer<frmYgEdit> window;
        if (!window || window->unloaded())
            UnloadWhenOperatorLeaves(window = new frmYgEdit);
        return static_cast<EmployeeEditor*>(window.data());
    });
}

}  // namespace hostra
