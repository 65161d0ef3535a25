// The table editor's entry frames and the sheet's mirror panels: work
// history, training and rewards, status changes and transfers, issued
// materials with their deposits, welfare and insurance, and typing into the
// résumé and family grids.
#include "client/personnel/ui/frmYgEdit.h"

#include "client/common/rules/Calculator.h"
#include "client/common/ui/GridFit.h"
#include "client/common/ui/QuickEntry.h"
#include "client/core/ClockService.h"
#include "client/core/LoginState.h"
#include "client/core/ServerTicks.h"
#include "client/personnel/rules/EmployeeAmounts.h"
#include "client/personnel/ui/GridCellTyping.h"
#include "client/personnel/ui/StatusTransferRules.h"
#include "client/personnel/ui/SubTableRowEditor.h"
#include "client/personnel/ui/EmployeeEntryRules.h"
#include "client/widgets/FlexGrid.h"
#include "client/widgets/ImageButton.h"
#include "shared/text/Money.h"
#include "shared/ui/MessageSink.h"

#include <QComboBox>
#include <QDateEdit>
#include <QFocusEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QTabWidget>
#include <QTimer>
#include <QVBoxLayout>

namespace hostra {

namespace {

using tavo::ui::Messages;
using tavo::ui::MsgAnswer;
using tavo::ui::MsgButtons;
using tavo::ui::MsgIcon;

const QString kDateFormat = QStringLiteral("yyyy-MM-dd");

// Wraps a text as a balloon notice under one shared title. It suits refusals that need no answer;
// the question in ModWz_Click and the expression error go through Messages() instead.
RowNotice Prompt(const QString& text)
{
    return RowNotice{NoticeChannel::Balloon, QStringLiteral("提示"), text, 3};
}

const QString kAllFilled = QStringLiteral("各项信息不能有空白！");
const QString kMaterialsRequired = QStringLiteral("主要信息（物资品名，领用状态,号码型号）不能有空白！");
const QString kMaterialsLimit = QStringLiteral("物资领用最多100条记录！");
const QString kRowsLimit = QStringLiteral("最多1000条记录！");

// Work-history panel: box → column of the last entry.
constexpr int kGzddColumns[6] = {3, 4, 1, 8, 9, 6};

// Materials grid columns.
constexpr int kWzKind = 1;
constexpr int kWzModel = 2;
constexpr int kWzDate = 3;
constexpr int kWzAmount = 5;
constexpr int kWzRemark = 6;
constexpr int kWzQuantity = 8;
constexpr int kWzPrice = 9;

const QString kPhoneRow = QStringLiteral("手机领用");
const QString kHandsetRow = QStringLiteral("小灵通领用");

// Materials panel: the row a box is bound to and its column.
enum class WzRow { Current, Phone, Handset };
struct WzCell {
    WzRow row;
    int column;
};
// The position in this array is the box number in Wzpb, so entries may not be reordered on their
// own: LoadWzQdToWzpb and the label order in buildSheetPanels use the same numbers. Box 8, for
// example, is {Phone, kWzModel}, which is column 2 of the phone row.
constexpr WzCell kWzpbCells[14] = {
    {WzRow::Current, kWzKind},     {WzRow::Current, kWzDate},     {WzRow::Current, kWzRemark},
    {WzRow::Current, kWzQuantity}, {WzRow::Current, kWzPrice},    {WzRow::Current, kWzAmount},
    {WzRow::Phone, kWzRemark},     {WzRow::Phone, kWzDate},       {WzRow::Phone, kWzModel},
    {WzRow::Handset, kWzRemark},   {WzRow::Handset, kWzDate},     {WzRow::Handset, kWzModel},
    {WzRow::Phone, kWzQuantity},   {WzRow::Handset, kWzQuantity},
};

// Welfare panel: the three insurances, and the column of each position k.
const QStringList& WelfareKinds()
{
    // The order is the group number g used throughout the welfare panel. Group g owns boxes 6*g to
    // 6*g+5, and a missing row is inserted at grid row g+1 where the grid is long enough. The list
    // is static, so the returned reference stays valid after the call.
    static const QStringList kinds{QStringLiteral("养老保险"), QStringLiteral("失业保险"), QStringLiteral("医疗保险")};
    return kinds;
}
// Box 6*g+k shows column kFldyColumns[k] of the row of group g. Box 14 is g = 2, k = 2 and
// therefore column 8. Positions 0 to 3 are amounts, 4 is the clerk and 5 the date.
constexpr int kFldyColumns[6] = {4, 7, 8, 9, 10, 3};
constexpr int kWelfareKind = 1;

// Calculates an expression and returns it as Money text, or nullopt if it can't be evaluated or
// the result doesn't convert to Money. The reason goes into description, which may be null when
// the caller only needs a yes or no.
std::optional<QString> Evaluated(const QString& text, QString* description)
{
    try {
        // The two failures arrive by different ways: a malformed expression throws CalcError,
        // while a result that Money can't take comes back empty. Both end as nullopt, so CalcError
        // doesn't reach the focus handlers that call this.
        const std::optional<tavo::Money> value = tavo::Money::FromCalculated(CalcSub::CalcExpression(text));
        if (!value) {
            if (description)
                *description = QStringLiteral("溢出");
            return std::nullopt;
        }
        return value->toString();
    } catch (const CalcError& e) {
        if (description)
            *description = e.description;
        return std::nullopt;
    }
}

}  // namespace

// ---- building ----

void frmYgEdit::buildSheetPanels(const std::function<void(const QString&, QWidget*)>& place,
                                 const std::function<void()>& newLine)
{
    // Names the boxes by list and number, such as Gzdd_3. The loops below append them in ascending
    // order because the change and focus handlers use the position in the list as the box number.
    const auto box = [this](const QString& name, int index) {
        return lineEdit(QStringLiteral("%1_%2").arg(name).arg(index), picWlzw);
    };
    for (int i = 0; i < 6; ++i)
        Gzdd.append(box(QStringLiteral("Gzdd"), i));
    const QStringList gzddLabels{QStringLiteral("工作部门"), QStringLiteral("当时职务"), QStringLiteral("工作开始"),
                                 QStringLiteral("调入部门"), QStringLiteral("调入岗位"), QStringLiteral("经历说明")};
    newLine();
    for (int i = 0; i < 6; ++i)
        place(gzddLabels.at(i), Gzdd.at(i));

    for (int i = 0; i < 14; ++i)
        Wzpb.append(box(QStringLiteral("Wzpb"), i));
    // The display order differs from the box numbers: the quantities 12 and 13 are shown beside
    // the phone and handset entries. To move a box on the sheet, change only this list; its number
    // must stay, since kWzpbCells depends on it.
    const QList<QPair<int, QString>> wzpbOrder{
        {0, QStringLiteral("领用物资")},     {1, QStringLiteral("领用日期")},       {2, QStringLiteral("领用说明")},
        {3, QStringLiteral("数量")},         {4, QStringLiteral("单价")},           {5, QStringLiteral("合计金额")},
        {6, QStringLiteral("手机领用")},     {12, QStringLiteral("手机数量")},      {7, QStringLiteral("手机领用日期")},
        {8, QStringLiteral("手机号码型号")}, {9, QStringLiteral("小灵通领用")},     {13, QStringLiteral("小灵通数量")},
        {10, QStringLiteral("小灵通领用日期")}, {11, QStringLiteral("小灵通号码型号")},
    };
    newLine();
    for (const auto& [index, label] : wzpbOrder)
        place(label, Wzpb.at(index));

    for (int i = 0; i < 18; ++i)
        Fldy.append(box(QStringLiteral("Fldy"), i));
    // These are captions only. The rates that are applied stand in Fldy_Change as 20, 8, 2 and 1,
    // so a changed rate has to be changed in both places. The third insurance has no rate here and
    // no calculated shares there.
    const QStringList shares[3] = {{QStringLiteral("单位缴 20%"), QStringLiteral("个人缴 8%")},
                                   {QStringLiteral("单位缴 2%"), QStringLiteral("个人缴 1%")},
                                   {QStringLiteral("单位缴"), QStringLiteral("个人缴")}};
    for (int g = 0; g < 3; ++g) {
        newLine();
        place(WelfareKinds().at(g), Fldy.at(6 * g));
        place(shares[g].at(0), Fldy.at(6 * g + 1));
        place(shares[g].at(1), Fldy.at(6 * g + 2));
        place(QStringLiteral("合计"), Fldy.at(6 * g + 3));
        place(QStringLiteral("经办人"), Fldy.at(6 * g + 4));
        place(QStringLiteral("办理日期"), Fldy.at(6 * g + 5));
        // Fldy_LostFocus carries out the calculation announced here, replacing the typed
        // expression with its result. It treats position 0, the base, in the same way.
        for (int k = 1; k <= 3; ++k)
            Fldy.at(6 * g + k)->setToolTip(QStringLiteral("可以直接输入计算表达式,自动计算"));
    }
}

void frmYgEdit::buildEntryFrames()
{
    const auto frame = [this](int tab, const QString& caption, const QString& name) {
        QWidget* page = YgxxTab->widget(tab);
        auto* box = new QGroupBox(caption, page);
        if (!name.isEmpty())
            box->setObjectName(name);
        // The cast is unchecked, so each tab page passed here must already have a QVBoxLayout as
        // its layout.
        static_cast<QVBoxLayout*>(page->layout())->addWidget(box);
        return box;
    };
    // Label and field pairs, three a line, then the buttons.
    const auto fill = [this](QGroupBox* box, const QList<QPair<QString, QWidget*>>& fields,
                             const QList<QPair<QString, QPair<QString, QString>>>& buttons) {
        auto* grid = new QGridLayout(box);
        int i = 0;
        for (const auto& [label, field] : fields) {
            // The fields were created without a parent; this hands them to the group box, which
            // then owns and deletes them.
            field->setParent(box);
            // Each field takes two grid columns, label then editor. Field i = 4, for example,
            // lands in row 1, columns 2 and 3.
            grid->addWidget(new QLabel(label, box), i / 3, 2 * (i % 3));
            grid->addWidget(field, i / 3, 2 * (i % 3) + 1);
            ++i;
        }
        auto* row = new QHBoxLayout;
        row->addStretch();
        for (const auto& [name, texts] : buttons) {
            ImageButton* b = button(name, texts.first, box);
            b->setToolTip(texts.second);
            row->addWidget(b);
        }
        // (i + 2) / 3 rounds the number of field rows up, which gives the first free row. Nine
        // fields fill rows 0 to 2 and the buttons go to row 3; with ten fields they go to row 4.
        // The span of 6 covers the three label and field pairs.
        grid->addLayout(row, (i + 2) / 3, 0, 1, 6);
    };
    using B = QPair<QString, QPair<QString, QString>>;
    // Captions and tips are decoded as UTF-8 because they hold Chinese text. The names are plain
    // ASCII and are what connectEntries() later uses to find the buttons.
    const auto b = [](const char* name, const char* caption, const char* tip) {
        return B{QString::fromLatin1(name), {QString::fromUtf8(caption), QString::fromUtf8(tip)}};
    };
    // A typed null parent for the field helpers; fill() sets the real parent once the group box
    // exists.
    QWidget* none = nullptr;

    // 5 工作经历
    Grzw = comboBox(QStringLiteral("Grzw"), none);
    // The first argument of frame() is the page index in YgxxTab, and the frames are not built in
    // tab order. Page 5 is also handed to the status rules as the history page in
    // connectEntries(), so moving the tab means changing both.
    fill(frame(5, QStringLiteral("工作经历"), QString()),
         {{QStringLiteral("工作开始"), dateEdit(QStringLiteral("Gzsj"), none)},
          {QStringLiteral("工作单位"), lineEdit(QStringLiteral("Ydw"), none)},
          {QStringLiteral("工作部门"), lineEdit(QStringLiteral("Grszbm"), none)},
          {QStringLiteral("当时职务"), Grzw},
          {QStringLiteral("当时职称"), comboBox(QStringLiteral("Cobzc"), none)},
          {QStringLiteral("经历说明"), lineEdit(QStringLiteral("Grjlsm"), none)},
          {QStringLiteral("证明人"), lineEdit(QStringLiteral("Grjlzm"), none)},
          {QStringLiteral("调入部门"), lineEdit(QStringLiteral("Drbm"), none)},
          {QStringLiteral("调入岗位"), lineEdit(QStringLiteral("Drzw"), none)}},
         {b("AddGzjl", "添加经历", "添加本员工的信息"), b("DelGzjl", "删除经历", "删除本员工的信息")});
    // 3 培训信息
    fill(frame(3, QStringLiteral("培训信息"), QString()),
         {{QStringLiteral("培训时间"), dateEdit(QStringLiteral("Pxsj"), none)},
          {QStringLiteral("培训单位"), lineEdit(QStringLiteral("Grpxdw"), none)},
          {QStringLiteral("证书证明"), lineEdit(QStringLiteral("Grzszm"), none)},
          {QStringLiteral("证书编号"), lineEdit(QStringLiteral("GrZsbh"), none)},
          {QStringLiteral("培训状态"), comboBox(QStringLiteral("Grpxzt"), none)},
          {QStringLiteral("培训费用"), lineEdit(QStringLiteral("Grpxf"), none)},
          {QStringLiteral("培训时数"), lineEdit(QStringLiteral("Grpxs"), none)},
          {QStringLiteral("培训说明"), lineEdit(QStringLiteral("Grpxsm"), none)}},
         {b("AddPxjl", "添加培训", "添加该信息"), b("DelPxjl", "删除培训", "删除所选中的信息")});
    // 6 奖惩纪录
    fill(frame(6, QStringLiteral("奖惩信息"), QString()),
         {{QStringLiteral("获得时间"), dateEdit(QStringLiteral("Hjsj"), none)},
          {QStringLiteral("奖惩名称"), comboBox(QStringLiteral("Jcmc"), none)},
          {QStringLiteral("奖惩级别"), comboBox(QStringLiteral("Jcjb"), none)},
          {QStringLiteral("奖惩单位"), lineEdit(QStringLiteral("Jcdw"), none)},
          {QStringLiteral("奖惩说明"), lineEdit(QStringLiteral("Jcsm"), none)},
          {QStringLiteral("证明人"), lineEdit(QStringLiteral("Jczm"), none)}},
         {b("AddJc", "添加纪录", "添加本员工的奖励/惩罚记录 "), b("DelJc", "删除纪录", "删除本员工的奖励/惩罚记录")});
    grid(EmployeeTable::Rewards)->setToolTip(QStringLiteral("本员工的奖励/惩罚记录清单"));
    // 1 劳动保障
    {
        // These fields start with a zero text instead of an empty one, so the welfare frame shows
        // figures before anything is entered.
        QLineEdit* base = lineEdit(QStringLiteral("Fljs"), none);
        base->setText(QStringLiteral("0.00"));
        QLineEdit* unit = lineEdit(QStringLiteral("Fldw"), none);
        unit->setText(QStringLiteral("0"));
        QLineEdit* personal = lineEdit(QStringLiteral("Flgr"), none);
        personal->setText(QStringLiteral("0"));
        QLineEdit* amounts[3] = {lineEdit(QStringLiteral("FldwJe"), none), lineEdit(QStringLiteral("FlgrJe"), none),
                                 lineEdit(QStringLiteral("Flhj"), none)};
        for (QLineEdit* a : amounts)
            a->setText(QStringLiteral("0.00"));
        fill(frame(1, QStringLiteral("福利待遇"), QStringLiteral("Frame7")),
             {{QStringLiteral("福利种类"), comboBox(QStringLiteral("Flzl"), none)},
              {QStringLiteral("办理状态"), comboBox(QStringLiteral("Flzt"), none)},
              {QStringLiteral("办理日期"), dateEdit(QStringLiteral("Flrq"), none)},
              {QStringLiteral("工资基数"), base},
              {QStringLiteral("单位比例"), unit},
              {QStringLiteral("个人比例"), personal},
              {QStringLiteral("单位负担"), amounts[0]},
              {QStringLiteral("个人负担"), amounts[1]},
              {QStringLiteral("合计金额"), amounts[2]},
              {QStringLiteral("经办人"), lineEdit(QStringLiteral("Fljb"), none)}},
             {b("AddFl", "添加纪录", "添加本员工的劳动保障信息"), b("DelFl", "删除纪录", "删除员工的某个劳动保障信息")});
    }
    // 2 物资领用
    {
        QLineEdit* model = lineEdit(QStringLiteral("Lyxh"), none);
        model->setToolTip(QStringLiteral("物资的型号，手机则可以是号码和型号"));
        QComboBox* remark = comboBox(QStringLiteral("Lysm"), none);
        remark->setToolTip(QStringLiteral("有必要说明的一切事情"));
        QLineEdit* quantity = lineEdit(QStringLiteral("Lysl"), none);
        quantity->setToolTip(QStringLiteral("领用的数量"));
        QLineEdit* price = lineEdit(QStringLiteral("Lydj"), none);
        price->setToolTip(QStringLiteral("物品的单价"));
        QDateEdit* settled = dateEdit(QStringLiteral("Lyjsrq"), none);
        settled->setToolTip(QStringLiteral("员工退还、结算该物资的日期"));
        QLineEdit* charged = lineEdit(QStringLiteral("Lyjsje"), none);
        charged->setToolTip(
            QStringLiteral("决算时实际收取的金额．可能是退还，也可能收取．产权的变更，请在说明中注明．"));
        fill(frame(2, QStringLiteral("领用物资"), QStringLiteral("Frame8")),
             {{QStringLiteral("物资品种"), comboBox(QStringLiteral("Lywz"), none)},
              {QStringLiteral("号码型号"), model},
              {QStringLiteral("领用日期"), dateEdit(QStringLiteral("Lyrq"), none)},
              {QStringLiteral("领用状态"), comboBox(QStringLiteral("Lyzt"), none)},
              {QStringLiteral("合计金额"), lineEdit(QStringLiteral("Lyje"), none)},
              {QStringLiteral("领用说明"), remark},
              {QStringLiteral("领用经办"), lineEdit(QStringLiteral("Lyjb"), none)},
              {QStringLiteral("数量"), quantity},
              {QStringLiteral("单价"), price},
              {QStringLiteral("结算日期"), settled},
              {QStringLiteral("结算金额"), charged},
              {QStringLiteral("结算经办"), lineEdit(QStringLiteral("Lyjsr"), none)}},
             {b("AddWz", "添加纪录", "添加员工的物资领用记录 "), b("DelWz", "删除纪录", "删除员工的物资领用记录 "),
              b("ModWz", "结算修改", "修改员工的物资领用记录，例如物资退回、结算等")});
        grid(EmployeeTable::Materials)->setToolTip(QStringLiteral("本员工的领用物资记录清单"));
    }
}

// Has to run after the panels and entry frames are built, because it looks controls up by name and
// dereferences several of them. It creates the row editors and rule objects first and then
// connects the signals whose handlers use them.
void frmYgEdit::connectEntries()
{
    using F = SubTableField;
    // The order of the fields agrees with the grid column constants at the top, counted from 1:
    // Lywz is column 1 (kWzKind), Lyrq column 3 (kWzDate), Lydj column 9 (kWzPrice). Inserting a
    // field in the middle would put the constants and the mirror panels out of step.
    const auto columns = [this](std::initializer_list<F> fields) { return SubTableColumnsOf(m_controls, fields); };
    // Collects what the sub-tables have in common. A table with its own limit, texts or hooks
    // changes the returned settings before they are moved into its editor, as training and
    // materials do.
    const auto settings = [this](EmployeeTable table, QList<SubTableColumn> cols, RowNotice missing) {
        SubTableSettings s;
        s.grid = grid(table);
        s.owner = this;
        s.columns = std::move(cols);
        // Passed as a callable, so the clerk is asked for at the time of use and not fixed here.
        // Capturing this is sound because the form owns the editors.
        s.clerk = [this] { return Luru(); };
        s.missing = std::move(missing);
        s.overLimit = Prompt(kRowsLimit);
        return s;
    };
    m_workHistory = std::make_unique<SubTableRowEditor>(
        settings(EmployeeTable::WorkHistory,
                 columns({{"Gzsj"}, {"Ydw"}, {"Grszbm", true, true}, {"Grzw", true, true}, {"Cobzc", false, true},
                          {"Grjlsm", true, true}, {"Grjlzm", false, true}, {"Drbm", true, true},
                          {"Drzw", true, true}}),
                 Prompt(kAllFilled)));
    SubTableSettings training =
        settings(EmployeeTable::Training,
                 columns({{"Pxsj"}, {"Grpxdw", true, true}, {"Grzszm", false, true}, {"GrZsbh"}, {"Grpxzt"},
                          {"Grpxf", true, true}, {"Grpxs", true, true}, {"Grpxsm", true, true}}),
                 Prompt(QStringLiteral("各项信息不能为空")));
    training.cannotDelete = Prompt(QStringLiteral("不能在删除"));
    m_training = std::make_unique<SubTableRowEditor>(std::move(training));
    m_rewards = std::make_unique<SubTableRowEditor>(
        settings(EmployeeTable::Rewards,
                 columns({{"Hjsj"}, {"Jcmc", false, true}, {"Jcjb", true, true}, {"Jcdw", true, true},
                          {"Jcsm", true, true}, {"Jczm"}}),
                 Prompt(kAllFilled)));
    // The amounts are not taken back: they follow the base and the ratios.
    m_welfare = std::make_unique<SubTableRowEditor>(
        settings(EmployeeTable::Welfare,
                 columns({{"Flzl", true, true}, {"Flzt", true, true}, {"Flrq"}, {"Fljs"}, {"Fldw"}, {"Flgr"},
                          {"FldwJe", false, false, false}, {"FlgrJe", false, false, false},
                          {"Flhj", false, false, false}, {"Fljb"}}),
                 Prompt(QStringLiteral("主要信息（福利种类，办理状态）不能有空白！"))));
    // 物资品名 and 号码型号 are emptied only after the log record has named
    // them.
    SubTableSettings materials =
        settings(EmployeeTable::Materials,
                 columns({{"Lywz", true}, {"Lyxh", true}, {"Lyrq"}, {"Lyzt", true}, {"Lyje"}, {"Lysm"}, {"Lyjb"},
                          {"Lysl"}, {"Lydj"}, {"Lyjsrq"}, {"Lyjsje"}, {"Lyjsr"}}),
                 Prompt(kMaterialsRequired));
    // Wzpb_Change checks the same kMaterialRowLimit with the same notice, so rows typed in the
    // mirror panel meet the same ceiling as those added by the button. Keep the two together.
    materials.rowLimit = kMaterialRowLimit;
    materials.overLimit = Prompt(kMaterialsLimit);
    materials.beforeAppend = [this] { materialAmount(); };
    m_materials = std::make_unique<SubTableRowEditor>(std::move(materials));

    StatusTransferControls st;
    st.owner = this;
    st.status = Zt;
    st.name = YgXm;
    st.number = YgBh;
    st.department = YgBm;
    st.post = YgZw;
    st.partDepartment1 = JzBm1;
    st.partPost1 = qobject_cast<QComboBox*>(control(QStringLiteral("JzZw1")));
    st.partDepartment2 = JzBm2;
    st.partPost2 = qobject_cast<QComboBox*>(control(QStringLiteral("JzZw2")));
    st.training = qobject_cast<QComboBox*>(control(QStringLiteral("Gqpx")));
    // From here on the pointers lead to the entry fields of the work history frame, not to the
    // sheet. They are the same controls that m_workHistory reads, so whatever is written into them
    // is what a following AddGzjl_Click() picks up.
    st.startDate = qobject_cast<QDateEdit*>(control(QStringLiteral("Gzsj")));
    st.unit = qobject_cast<QLineEdit*>(control(QStringLiteral("Ydw")));
    st.fromDepartment = qobject_cast<QLineEdit*>(control(QStringLiteral("Grszbm")));
    st.fromPost = Grzw;
    st.remark = qobject_cast<QLineEdit*>(control(QStringLiteral("Grjlsm")));
    st.witness = qobject_cast<QLineEdit*>(control(QStringLiteral("Grjlzm")));
    st.toDepartment = qobject_cast<QLineEdit*>(control(QStringLiteral("Drbm")));
    st.toPost = qobject_cast<QLineEdit*>(control(QStringLiteral("Drzw")));
    st.tabs = YgxxTab;
    st.historyPage = YgxxTab->widget(5);
    // A history entry made by the status rules takes the same path as the button: the editor's
    // add() and, if that succeeds, the refresh of the Gzdd boxes.
    st.addHistory = [this] { AddGzjl_Click(); };
    m_status = std::make_unique<StatusTransferRules>(std::move(st));

    m_resumeTyping =
        std::make_unique<GridCellTyping>(grid(EmployeeTable::Resume), this, kEmployeeRowLimit, Prompt(kRowsLimit));
    m_familyTyping =
        std::make_unique<GridCellTyping>(grid(EmployeeTable::Family), this, kEmployeeRowLimit, Prompt(kRowsLimit));

    const auto onClick = [this](const char* name, void (frmYgEdit::*slot)()) {
        connect(qobject_cast<QAbstractButton*>(control(QString::fromLatin1(name))), &QAbstractButton::clicked, this,
                slot);
    };
    onClick("AddGzjl", &frmYgEdit::AddGzjl_Click);
    onClick("DelGzjl", &frmYgEdit::DelGzjl_Click);
    onClick("AddPxjl", &frmYgEdit::AddPxjl_Click);
    onClick("DelPxjl", &frmYgEdit::DelPxjl_Click);
    onClick("AddJc", &frmYgEdit::AddJc_Click);
    onClick("DelJc", &frmYgEdit::DelJc_Click);
    onClick("AddFl", &frmYgEdit::AddFl_Click);
    onClick("DelFl", &frmYgEdit::DelFl_Click);
    onClick("AddWz", &frmYgEdit::AddWz_Click);
    onClick("ModWz", &frmYgEdit::ModWz_Click);
    onClick("DelWz", &frmYgEdit::DelWz_Click);
    connect(Gzjl, &FlexGrid::Click, this, &frmYgEdit::Gzjl_Click);
    connect(Pxjl, &FlexGrid::Click, this, &frmYgEdit::Pxjl_Click);
    connect(Jcjl, &FlexGrid::Click, this, &frmYgEdit::Jcjl_Click);
    connect(Flqd, &FlexGrid::Click, this, &frmYgEdit::Flqd_Click);
    connect(WzQd, &FlexGrid::Click, this, &frmYgEdit::WzQd_Click);
    // Only the operator's choices in the list change the status.
    connect(Zt, &QComboBox::activated, this, &frmYgEdit::Zt_Click);
    // entryEvent() acts on focus leaving the three department boxes and on focus entering the
    // status, Drbm and Drzw. A control missing from this list would simply get no such handling.
    for (QWidget* w : {static_cast<QWidget*>(YgBm), static_cast<QWidget*>(JzBm1), static_cast<QWidget*>(JzBm2),
                       static_cast<QWidget*>(Zt), control(QStringLiteral("Drbm")), control(QStringLiteral("Drzw"))})
        w->installEventFilter(this);

    ConnectEntryAmounts(this, m_controls, m_programSets);

    // textChanged fires for setText() as well as for typing. Defaults filled in on focus therefore
    // reach the grid without further code, and loading a box writes the same text back to its
    // cell.
    for (int i = 0; i < Gzdd.size(); ++i) {
        connect(Gzdd.at(i), &QLineEdit::textChanged, this, [this, i] { Gzdd_Change(i); });
        Gzdd.at(i)->installEventFilter(this);
    }
    // The material's name is looked up once it is complete; the other boxes
    // write back on every change.
    connect(Wzpb.at(0), &QLineEdit::editingFinished, this, [this] { Wzpb_Change(0); });
    for (int i = 0; i < Wzpb.size(); ++i) {
        // Box 0 is left out because materialRow() compares whole names: on every keystroke a
        // half-typed name would match no row and could open a new one. Since editingFinished
        // doesn't fire for setText(), loading the name doesn't trigger a write-back either.
        if (i > 0)
            connect(Wzpb.at(i), &QLineEdit::textChanged, this, [this, i] { Wzpb_Change(i); });
        Wzpb.at(i)->installEventFilter(this);
    }
    for (int i = 0; i < Fldy.size(); ++i) {
        connect(Fldy.at(i), &QLineEdit::textChanged, this, [this, i] { Fldy_Change(i); });
        Fldy.at(i)->installEventFilter(this);
    }
}

// Reacts to double-clicks on DygsQd and to focus changes of the watched boxes. It returns nothing,
// so it can't report an event as handled. Work that may open a dialog or ask a question is queued
// and doesn't run inside the event.
void frmYgEdit::entryEvent(QObject* watched, QEvent* event)
{
    const QEvent::Type type = event->type();
    if (watched == DygsQd && type == QEvent::MouseButtonDblClick) {
        // After the events the double-click left pending.
        ServerSingleShot(0, this, &frmYgEdit::DygsQd_DblClick);
        return;
    }
    if (type != QEvent::FocusIn && type != QEvent::FocusOut)
        return;
    // The cast relies on the check above, which lets only FocusIn and FocusOut through.
    const Qt::FocusReason reason = static_cast<QFocusEvent*>(event)->reason();
    // Window activation and pop-ups move no focus between the boxes.
    if (reason == Qt::ActiveWindowFocusReason || reason == Qt::PopupFocusReason)
        return;
    auto* widget = qobject_cast<QWidget*>(watched);
    if (type == QEvent::FocusOut && (watched == YgBm || watched == JzBm1 || watched == JzBm2)) {
        // Queued: the question runs after the focus has moved, once.
        QPointer<QComboBox> box(static_cast<QComboBox*>(watched));
        QTimer::singleShot(0, this, [this, box] {
            // The flag is tested when the queued call runs, not when it is queued. If a question
            // shown by departmentLeft() moves the focus and queues another call, that call finds
            // the flag set and ends here, so no second question appears over the first.
            if (!box || m_transferRunning)
                return;
            m_transferRunning = true;
            // The form may be destroyed while departmentLeft() is running. The guarded pointer
            // keeps the line after the call from writing to a member of a deleted object.
            const QPointer<frmYgEdit> self(this);
            m_status->departmentLeft(box);
            if (self)
                m_transferRunning = false;
        });
        return;
    }
    if (type == QEvent::FocusIn) {
        if (watched == Zt) {
            m_status->statusFocused();
            return;
        }
        if (watched == control(QStringLiteral("Drbm"))) {
            m_status->toDepartmentFocused();
            return;
        }
        if (watched == control(QStringLiteral("Drzw"))) {
            m_status->toPostFocused();
            return;
        }
        // For a watched object that is no line edit the cast gives null, which is not in the list,
        // so the lookup yields -1 and the next test follows.
        if (const qsizetype i = Gzdd.indexOf(qobject_cast<QLineEdit*>(widget)); i >= 0) {
            Gzdd_GotFocus(int(i));
            return;
        }
        if (const qsizetype i = Wzpb.indexOf(qobject_cast<QLineEdit*>(widget)); i >= 0) {
            Wzpb_GotFocus(int(i));
            return;
        }
        if (const qsizetype i = Fldy.indexOf(qobject_cast<QLineEdit*>(widget)); i >= 0) {
            Fldy_GotFocus(int(i));
            return;
        }
        return;
    }
    // Only focus-out events get this far, and of the three mirror panels only welfare needs them:
    // its amounts may be expressions that have to be calculated when the box is left.
    if (const qsizetype i = Fldy.indexOf(qobject_cast<QLineEdit*>(widget)); i >= 0) {
        // Queued, so the correction prompt runs outside the focus change.
        const QPointer<QLineEdit> box(Fldy.at(i));
        QTimer::singleShot(0, this, [this, box, i] {
            if (box)
                Fldy_LostFocus(int(i));
        });
        return;
    }
    return;
}

// ---- work history, training, rewards ----

void frmYgEdit::deleteRow(SubTableRowEditor& editor, EmployeeTable table)
{
    // Read before remove(), because afterwards the row is gone and the editor's current row may
    // have changed. The number is needed below to find the loaded row that belongs to it.
    const int row = editor.currentRow();
    if (!editor.remove())
        return;
    // The loaded row goes with its grid row, so the cells this editor keeps
    // but does not show stay with their own row.
    QList<EmployeeRow>& shown = m_shownRows[table];
    // Grid row 1 matches entry 0, since row 0 is the header. Rows appended on the grid have no
    // loaded entry, so a row beyond the end of the list has nothing to remove.
    if (row - 1 < shown.size())
        shown.removeAt(row - 1);
}

// Inserts a blank row at position at, which may run from 1 to the current row count; the row count
// itself means appending. Row numbers from at upward grow by one, so a caller holding such a
// number must look it up again.
void frmYgEdit::insertGridRow(EmployeeTable table, int at)
{
    FlexGrid& g = *grid(table);
    g.SetRows(g.Rows() + 1);
    // Copies from the bottom up so that no row is overwritten before it has been moved. With a
    // header and three rows and at = 2, row 3 goes to 4, row 2 goes to 3, and then row 2 is
    // blanked.
    for (int r = g.Rows() - 1; r > at; --r)
        g.Matrix().SetRowTexts(r, g.Matrix().RowTexts(r - 1));
    g.Matrix().SetRowTexts(at, QStringList(g.Cols(), QString()));
    QList<EmployeeRow>& shown = m_shownRows[table];
    // Keeps the loaded rows aligned with the grid. Without the blank entry, every loaded row below
    // would be paired with the wrong grid row. An insertion past the loaded rows needs no entry.
    if (at - 1 < shown.size())
        shown.insert(at - 1, EmployeeRow(table));
}

void frmYgEdit::AddGzjl_Click()
{
    // The panel mirrors the last history row, so it is reloaded only when a row was really added;
    // a refused entry leaves the boxes alone.
    if (m_workHistory->add())
        LoadGzjlToGzdd();
}

void frmYgEdit::DelGzjl_Click() { deleteRow(*m_workHistory, EmployeeTable::WorkHistory); }
void frmYgEdit::Gzjl_Click() { m_workHistory->rowClick(); }
void frmYgEdit::AddPxjl_Click() { m_training->add(); }
void frmYgEdit::DelPxjl_Click() { deleteRow(*m_training, EmployeeTable::Training); }
void frmYgEdit::Pxjl_Click() { m_training->rowClick(); }
void frmYgEdit::AddJc_Click() { m_rewards->add(); }
void frmYgEdit::DelJc_Click() { deleteRow(*m_rewards, EmployeeTable::Rewards); }
void frmYgEdit::Jcjl_Click() { m_rewards->rowClick(); }
void frmYgEdit::Zt_Click() { m_status->statusChosen(); }

// Shows the last work history row in the six boxes. With only the header present the boxes keep
// their texts.
void frmYgEdit::LoadGzjlToGzdd()
{
    const int last = Gzjl->Rows() - 1;
    if (last < 1)
        return;
    // All cells are read before the first setText(), because each changed box writes back into
    // this same row through Gzdd_Change().
    QStringList texts;
    for (const int column : kGzddColumns)
        texts << Gzjl->TextMatrix(last, column);
    for (int i = 0; i < Gzdd.size(); ++i)
        Gzdd.at(i)->setText(texts.at(i));
}

// Writes a box into the last history row: box 3, for instance, goes to column 8. No row is created
// here, so with an empty grid the text stays in the box until a row exists.
void frmYgEdit::Gzdd_Change(int index)
{
    const int last = Gzjl->Rows() - 1;
    if (last >= 1 && index >= 0 && index < Gzdd.size())
        Gzjl->SetTextMatrix(last, kGzddColumns[index], Gzdd.at(index)->text());
}

void frmYgEdit::Gzdd_GotFocus(int index)
{
    // value() gives null for an index outside the list, which the next line catches. A box that
    // already holds text is left alone; only empty ones get today's date, the current department
    // or the current post.
    QLineEdit* box = Gzdd.value(index);
    if (!box || !box->text().isEmpty())
        return;
    if (index == 2)
        box->setText(Clock().today().toString(kDateFormat));
    else if (index == 3)
        box->setText(ComboTag(YgBm));
    else if (index == 4)
        box->setText(ComboTag(YgZw));
}

// ---- issued materials ----

void frmYgEdit::materialAmount() { ComputeMaterialAmount(m_controls); }

// Logs an operation with the name, model and quantity found in the entry fields at that moment. It
// must therefore be called before Lywz and Lyxh are cleared.
void frmYgEdit::saveMaterialsLog(const QString& content)
{
    const auto text = [this](const char* name) {
        return SubTableRowEditor::FieldText(control(QString::fromLatin1(name)));
    };
    // The three-argument arg() replaces the markers in one pass, so a "%2" typed into a material
    // name stays plain text.
    CurrentLogin().SaveLogRec(content,
                              QStringLiteral("物资：%1，型号：%2，数量：%3").arg(text("Lywz"), text("Lyxh"), text("Lysl")));
}

void frmYgEdit::AddWz_Click()
{
    // If the row is refused, nothing is logged and the fields keep their contents for correction.
    if (!m_materials->add())
        return;
    showDeposits();
    saveMaterialsLog(QStringLiteral("增加员工领用物资"));
    SubTableRowEditor::ClearField(control(QStringLiteral("Lywz")));
    SubTableRowEditor::ClearField(control(QStringLiteral("Lyxh")));
}

void frmYgEdit::ModWz_Click()
{
    // The same three fields are marked as required in the materials settings. Checking them first
    // means that the operator isn't asked to confirm an incomplete change.
    for (const char* name : {"Lywz", "Lyxh", "Lyzt"}) {
        if (SubTableRowEditor::FieldText(control(QString::fromLatin1(name))).isEmpty()) {
            ShowRowNotice(this, Prompt(kMaterialsRequired));
            return;
        }
    }
    bool rewritten = false;
    // Row 0 stands for no current row. In that case there is no question and no rewriting,
    // rewritten stays false and nothing is logged.
    if (m_materials->currentRow() != 0) {
        // Events run while the question is open, and the form may be closed and deleted meanwhile.
        // Testing self first avoids touching members after that. Any answer but Yes leaves grid
        // and fields as they are.
        const QPointer<frmYgEdit> self(this);
        const MsgAnswer answer = Messages().showMessage(QStringLiteral("要修改该行信息吗?"), QStringLiteral("请确认"),
                                                        MsgButtons::YesNo, MsgIcon::None, this);
        if (!self || answer != MsgAnswer::Yes)
            return;
        rewritten = m_materials->rewriteCurrent();
    }
    AutoFitGrid(*WzQd);
    showDeposits();
    // Only a settlement that rewrote a row is logged.
    if (rewritten)
        saveMaterialsLog(QStringLiteral("修改员工领用物资结算信息"));
    SubTableRowEditor::ClearField(control(QStringLiteral("Lywz")));
    SubTableRowEditor::ClearField(control(QStringLiteral("Lyxh")));
}

void frmYgEdit::DelWz_Click()
{
    const int rows = WzQd->Rows();
    deleteRow(*m_materials, EmployeeTable::Materials);
    // deleteRow() has no result, so an unchanged row count is the sign that nothing was deleted.
    // Deposits and log are then left alone.
    if (WzQd->Rows() == rows)
        return;
    showDeposits();
    saveMaterialsLog(QStringLiteral("删除员工领用物资"));
}

void frmYgEdit::WzQd_Click() { m_materials->rowClick(); }

// Finds the row of a material by its exact name. The search runs upward from the bottom, so of
// several rows with the same name the last one counts. The result 0 means not found, as row 0 is
// the header. An empty name matches a row whose name cell is empty, which Wzpb_Change relies on
// while no name has been typed.
int frmYgEdit::materialRow(const QString& kind) const
{
    for (int r = WzQd->Rows() - 1; r >= 1; --r) {
        if (WzQd->TextMatrix(r, kWzKind) == kind)
            return r;
    }
    return 0;
}

void frmYgEdit::LoadWzQdToWzpb()
{
    const int phone = materialRow(kPhoneRow);
    const int handset = materialRow(kHandsetRow);
    // The general boxes follow the material named in box 0. If no row has that name, the last row
    // is shown instead; with only the header this gives 0 and the boxes are not loaded.
    int current = materialRow(Wzpb.at(0)->text());
    if (current == 0)
        current = WzQd->Rows() - 1;
    // The texts are read before any box is set: the boxes' write-backs may
    // insert rows.
    QList<QPair<int, QString>> values;
    const auto take = [&](int row, std::initializer_list<int> boxes) {
        for (const int box : boxes)
            values.append({box, WzQd->TextMatrix(row, kWzpbCells[box].column)});
    };
    if (phone)
        take(phone, {6, 7, 8, 12});
    if (handset)
        take(handset, {9, 10, 11, 13});
    // Box 0 comes first on purpose. Setting boxes 1 to 5 triggers write-backs that find their row
    // by the name in box 0; with the former name still there they would write into another
    // material's row.
    if (current >= 1)
        take(current, {0, 1, 2, 3, 4, 5});
    for (const auto& [box, text] : values)
        Wzpb.at(box)->setText(text);
}

// Writes a box into its grid row, creating missing rows on the way. The phone and handset rows are
// made sure of on any change, whichever box it came from, and only then is the target row chosen.
// The order matters, since each insertion shifts the rows below.
void frmYgEdit::Wzpb_Change(int index)
{
    if (index < 0 || index >= Wzpb.size())
        return;
    // Checks for space before each new row and tells the operator if there is none. The callers
    // then return, so the text stays in the box but doesn't reach the grid.
    const auto room = [this] {
        if (WzQd->Rows() - 1 < kMaterialRowLimit)
            return true;
        ShowRowNotice(this, Prompt(kMaterialsLimit));
        return false;
    };
    int phone = materialRow(kPhoneRow);
    if (phone == 0) {
        if (!room())
            return;
        insertGridRow(EmployeeTable::Materials, 1);
        WzQd->SetTextMatrix(1, kWzKind, kPhoneRow);
        phone = 1;
    }
    // Looked up only after the phone row has been settled, because inserting that at row 1 would
    // have moved the handset row.
    int handset = materialRow(kHandsetRow);
    if (handset == 0) {
        if (!room())
            return;
        handset = qMin(2, WzQd->Rows());
        insertGridRow(EmployeeTable::Materials, handset);
        WzQd->SetTextMatrix(handset, kWzKind, kHandsetRow);
    }
    // Inserting the handset row at 2 may have pushed the phone row down: a phone row found at 5 is
    // now at 6. The earlier number can't be used any more.
    phone = materialRow(kPhoneRow);
    int row = 0;
    switch (kWzpbCells[index].row) {
    case WzRow::Phone: row = phone; break;
    case WzRow::Handset: row = handset; break;
    case WzRow::Current:
        row = materialRow(Wzpb.at(0)->text());
        if (row == 0) {
            const int last = WzQd->Rows() - 1;
            // A last row without a name is one begun before the material was named. It is taken
            // over, so that the name joins the values already typed there instead of opening a
            // second row.
            if (last >= 1 && WzQd->TextMatrix(last, kWzKind).isEmpty()) {
                row = last;
            } else {
                if (!room())
                    return;
                // An appended row needs no shifting, so it is added directly and given its row tag
                // in column 0.
                WzQd->SetRows(WzQd->Rows() + 1);
                row = WzQd->Rows() - 1;
                WzQd->SetTextMatrix(row, 0, EmployeeRowTag(row));
            }
        }
        break;
    }
    WzQd->SetTextMatrix(row, kWzpbCells[index].column, Wzpb.at(index)->text());
    showDeposits();
}

void frmYgEdit::Wzpb_GotFocus(int index)
{
    QLineEdit* box = Wzpb.value(index);
    if (!box || !box->text().isEmpty())
        return;
    if (index == 1 || index == 7 || index == 10) {
        box->setText(Clock().today().toString(kDateFormat));
    } else if (index == 5) {
        // The total is taken from quantity (box 3) and unit price (box 4), and only while box 5 is
        // empty, so a figure entered by hand is kept. If no amount can be computed, the box stays
        // empty.
        if (const std::optional<QString> amount = MaterialAmount(Wzpb.at(3)->text(), Wzpb.at(4)->text()))
            box->setText(*amount);
    }
}

// ---- welfare ----


void frmYgEdit::AddFl_Click() { m_welfare->add(); }
void frmYgEdit::DelFl_Click() { deleteRow(*m_welfare, EmployeeTable::Welfare); }
void frmYgEdit::Flqd_Click() { m_welfare->rowClick(); }

// Like materialRow(): the last row of the group's insurance kind, or 0 if there is none. The group
// must be 0 to 2.
int frmYgEdit::welfareRow(int group) const
{
    const QString& kind = WelfareKinds().at(group);
    for (int r = Flqd->Rows() - 1; r >= 1; --r) {
        if (Flqd->TextMatrix(r, kWelfareKind) == kind)
            return r;
    }
    return 0;
}

void frmYgEdit::LoadFlqdToFldy()
{
    // The fill shows the stored figures; it computes nothing.
    const bool filling = m_fillingWelfare;
    m_fillingWelfare = true;
    for (int g = 0; g < 3; ++g) {
        const int row = welfareRow(g);
        // A group without a row is skipped, not cleared: its six boxes keep what they show.
        if (row == 0)
            continue;
        QStringList texts;
        for (const int column : kFldyColumns)
            texts << Flqd->TextMatrix(row, column);
        // Each changed box still runs Fldy_Change(), which under the flag only writes the same
        // text back to its cell.
        for (int k = 0; k < 6; ++k)
            Fldy.at(6 * g + k)->setText(texts.at(k));
    }
    m_fillingWelfare = filling;
}

// Recalculates the dependent boxes of the group and then writes the changed box into the group's
// row. Setting a dependent box calls this method again for that box, and that is how the
// calculated amounts get into the grid.
void frmYgEdit::Fldy_Change(int index)
{
    if (index < 0 || index >= Fldy.size())
        return;
    const QString text = Fldy.at(index)->text();
    if (!m_fillingWelfare) {
        // Without a result, such as for an expression only half typed, the dependent box keeps its
        // former amount.
        const auto set = [this](int box, const std::optional<QString>& value) {
            if (value)
                Fldy.at(box)->setText(*value);
        };
        // At the labelled 20% and 8% a base of 5000 gives 1000 and 400, and the 28 passed for the
        // total is their sum, giving 1400. The second group works the same way with 2, 1 and 3. In
        // the third group the shares are typed and only their total, box 15, is calculated.
        if (index == 0) {
            set(1, WelfareShare(text, QStringLiteral("20")));
            set(2, WelfareShare(text, QStringLiteral("8")));
            set(3, WelfareShare(text, QStringLiteral("28")));
        } else if (index == 6) {
            set(7, WelfareShare(text, QStringLiteral("2")));
            set(8, WelfareShare(text, QStringLiteral("1")));
            set(9, WelfareShare(text, QStringLiteral("3")));
        } else if (index == 13 || index == 14) {
            set(15, WelfareTotal(Fldy.at(13)->text(), Fldy.at(14)->text()));
        }
    }
    // The group writes into the last row of its own kind only; a missing
    // row is inserted at the kind's place.
    const int group = index / 6;
    // Looked up after the calculation above, because the nested calls may already have inserted
    // the row. An earlier lookup would still say 0 and lead to a second row of the same kind.
    int row = welfareRow(group);
    if (row == 0) {
        if (Flqd->Rows() - 1 >= kEmployeeRowLimit) {
            ShowRowNotice(this, Prompt(kRowsLimit));
            return;
        }
        // The place is group + 1, but not beyond the end of the grid. For group 2 with only the
        // header this is min(3, 1) = 1; with one row already there it is min(3, 2) = 2, which
        // appends.
        row = qMin(group + 1, Flqd->Rows());
        insertGridRow(EmployeeTable::Welfare, row);
        Flqd->SetTextMatrix(row, kWelfareKind, WelfareKinds().at(group));
    }
    Flqd->SetTextMatrix(row, kFldyColumns[index % 6], Fldy.at(index)->text());
}

void frmYgEdit::Fldy_GotFocus(int index)
{
    QLineEdit* box = Fldy.value(index);
    if (!box)
        return;
    switch (index % 6) {
    // The total is renewed on each visit even if the box holds text, from the two shares before
    // it: box 9 adds boxes 7 and 8. This covers shares edited by hand in the first two groups,
    // where a change to a share alone doesn't recalculate the total.
    case 3:
        if (const std::optional<QString> sum = WelfareTotal(Fldy.at(index - 2)->text(), Fldy.at(index - 1)->text()))
            box->setText(*sum);
        break;
    // Unlike the total, the clerk and the date are only filled in while empty, so entries already
    // made are kept.
    case 4:
        if (box->text().isEmpty())
            box->setText(Luru());
        break;
    case 5:
        if (box->text().isEmpty())
            box->setText(Clock().today().toString(kDateFormat));
        break;
    default:
        break;
    }
}

// An empty box counts as valid because Fldy_LostFocus turns it into 0.00. Pass a description to
// learn why a text was rejected.
bool frmYgEdit::welfareAmountValid(int index, QString* description) const
{
    const QString text = Fldy.at(index)->text();
    return text.isEmpty() || Evaluated(text, description).has_value();
}

// Returns the first amount box whose text can't be calculated, or -1 if all can. It changes no
// box, so it can be used as a check before the figures are taken over.
int frmYgEdit::invalidWelfareBox() const
{
    for (int i = 0; i < Fldy.size(); ++i) {
        // Only positions 0 to 3 of a group hold amounts. The clerk and the date at 4 and 5 are
        // ordinary text and would fail as expressions.
        if (i % 6 <= 3 && !welfareAmountValid(i))
            return i;
    }
    return -1;
}

void frmYgEdit::showExpressionError(int index, const QString& description)
{
    // The box may be gone by the time the message is closed, hence the guarded pointer.
    const QPointer<QLineEdit> box(Fldy.at(index));
    Messages().showMessage(QStringLiteral("表达式错误：") + description, QStringLiteral("请更正"), MsgButtons::Ok,
                           MsgIcon::Warning, this);
    // Brings the operator back to the box to correct it. This focus reason isn't among those
    // entryEvent() filters out, so Fldy_GotFocus runs as it does for a normal visit.
    if (box)
        box->setFocus(Qt::OtherFocusReason);
}

// Replaces the expression in an amount box with its result. It returns false only when the text
// can't be calculated, after the message has been shown; clerk, date and out-of-range indexes
// return true untouched.
bool frmYgEdit::Fldy_LostFocus(int index)
{
    if (index < 0 || index >= Fldy.size() || index % 6 > 3)
        return true;
    QLineEdit* box = Fldy.at(index);
    if (box->text().isEmpty()) {
        // Setting the text goes through Fldy_Change(), so the zero reaches the grid, and for the
        // base of the first two groups the shares are recalculated as well.
        box->setText(QStringLiteral("0.00"));
        return true;
    }
    QString description;
    const std::optional<QString> value = Evaluated(box->text(), &description);
    if (!value) {
        // An amount that is no number never reaches the record.
        showExpressionError(index, description);
        return false;
    }
    // An entry such as 1000+200 is replaced by 1200 in Money's text form. The change writes the
    // figure into the grid over the expression that was stored there while typing.
    box->setText(*value);
    return true;
}

}  // namespace hostra
