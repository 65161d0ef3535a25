// The staff list's two reports in the common result window: the roster of
// the employees listed and the staffing table of every department.
#include "client/personnel/ui/FrmYgxx.h"

#include "client/common/rules/CmnGrdRules.h"
#include "client/common/rules/ReadChecked.h"
#include "client/common/ui/CmnGrd.h"
#include "client/common/ui/GridRows.h"
#include "client/core/ClockService.h"
#include "client/core/LoginState.h"
#include "client/core/ParameterSet.h"
#include "client/core/ProtocolApi.h"
#include "client/personnel/rules/StaffDatabases.h"
#include "client/widgets/FlexGrid.h"
#include "shared/text/TaggedText.h"
#include "shared/text/TextUtil.h"

#include <QComboBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QPointer>

namespace hostra {

namespace {

// Columns copied from the staff list before the record's columns.
constexpr int kCopiedCols = 5;
// The staffing table's first post column.
constexpr int kFirstPostCol = 3;

// Each literal is read up to its terminating zero.
QStringList Names(std::initializer_list<const char16_t*> names)
{
    QStringList list;
    for (const char16_t* name : names)
        list.append(QString::fromUtf16(name));
    return list;
}

}  // namespace

// The captions have two uses: they head the roster's columns, and from the sixth on they are also
// the tag names looked up in each employee's record. A caption that differs from its tag leaves
// its column blank. The first five are filled by position from the staff list, so their order must
// follow that grid.
const QStringList& FrmYgxx::RosterCaptions()
{
    static const QStringList captions = Names(
        {u"序号",     u"编号",       u"工号",       u"姓名",     u"所在部门",  u"性别",      u"职务",      u"状态",
         u"毕业院校", u"学历学位",   u"证书编号",   u"专业",     u"职称",      u"外语语种",  u"外语级别",  u"身份证号",
         u"户口地址", u"参加工作",   u"下岗失业证", u"岗前培训", u"业务专长",  u"驾驶技能",  u"取证时间",  u"生日",
         u"籍贯",     u"政治面貌",   u"入党团时间", u"身高",     u"体重",      u"婚姻状态",  u"视力",      u"民族",
         u"血型",     u"邮政编码",   u"通讯地址",   u"家庭住址", u"联系电话",  u"住宅电话",  u"个人电邮",  u"个人QQ",
         u"身体情况", u"先天疾患",   u"其他情况",   u"照片",     u"识别卡号",  u"兼职部门1", u"兼职职务1", u"兼职部门2",
         u"兼职职务2", u"服役情况",  u"复转时间",   u"劳动合同", u"劳动合同号", u"合同生效", u"合同截止",  u"合同摘要",
         u"其它保险", u"应收保证金余额"});
    return captions;
}

// Row 0 of the staff list holds its captions, so a list of one row has nobody to print. Both this
// window and the result window can be destroyed while records are being read, hence the guarded
// pointers tested after the reads.
void FrmYgxx::CmdPrint_Click()
{
    if (m_busy || YgxxQd->Rows() <= 1)
        return;
    const QPointer<FrmYgxx> self(this);
    setBusy(true);
    const int rows = YgxxQd->Rows();
    const QStringList& captions = RosterCaptions();

    CmnGrd& shown = CmnGrd::Instance();
    shown.setWindowTitle(ComBm->currentText() + QStringLiteral("员工花名册"));
    QPointer<FlexGrid> grid(shown.Grd());
    grid->Clear();
    grid->SetCols(int(captions.size()));
    grid->SetRows(1);
    // The captions go in while the grid has its heading row alone; the employee rows are added
    // blank afterwards and filled one by one.
    grid->Matrix().SetRowTexts(0, captions);
    grid->SetRows(rows);
    // A close while the roster is built stops it; the rows built are shown.
    shown.SetTimer1Tag(kCmdWait);
    shown.show();
    shown.SetViewOnly(1);

    // Part-timers read their record from their own department.
    const int departmentCol = FindGridCol(*YgxxQd, QStringLiteral("所在部门"));
    const int numberCol = FindGridCol(*YgxxQd, QStringLiteral("编号"));
    const QString database = StaffDatabases::Detail();
    QStringList unread;
    // The grid pointer is tested before the tag, so the result window is not asked for its state
    // once its grid is gone.
    for (int r = 1; r < rows && grid && shown.Timer1Tag() != kCmdAbort; ++r) {
        for (int c = 0; c < kCopiedCols && c < YgxxQd->Cols(); ++c)
            grid->SetTextMatrix(r, c, YgxxQd->TextMatrix(r, c));
        // Without a department or a number column no record can be addressed, and the row keeps
        // just the copied cells.
        if (departmentCol < 0 || numberCol < 0)
            continue;
        const CheckedRead record = ReadBufferedChecked(m_api, database, YgxxQd->TextMatrix(r, departmentCol),
                                                       YgxxQd->TextMatrix(r, numberCol));
        // The next lines use this window's own grid, so its existence is tested first.
        if (!self)
            return;
        // Failed reads are gathered here and told in one message after the loop. An answered but
        // empty record is not a failure; it simply leaves blanks.
        if (!record.answered())
            unread.append(YgxxQd->TextMatrix(r, numberCol));
        // Each remaining cell takes the tag named by its column's caption: column 5, for example,
        // takes the value of 性别.
        for (int c = kCopiedCols; c < captions.size() && grid; ++c)
            grid->SetTextMatrix(r, c, record.value.isEmpty() ? QString() : tavo::GetTagValue(record.value, captions.at(c)));
    }
    if (grid && !unread.isEmpty()) {
        tellUnread(QStringLiteral("以下员工的详细信息读取失败，花名册中其资料空缺，请重试：") +
                   unread.join(QStringLiteral("、")));
        if (!self)
            return;
    }
    if (grid) {
        CmnGrd& result = CmnGrd::Instance();
        // The window is already open without being modal, and Qt applies a new modality only to a
        // window that was hidden first. The tag leaves its waiting value before the window is
        // shown again.
        result.hide();
        result.SetTimer1Tag(kCmdCheck);
        result.ShowModal();
    }
    // The unload comes ahead of the test of this window, so the result window goes even if the
    // staff list was destroyed during the modal display.
    if (CmnGrd::Loaded())
        CmnGrd::Unload();
    if (!self)
        return;
    // The heading row is not counted: a list of 21 rows is logged as 20 employees.
    m_login.SaveLogRec(QStringLiteral("执行员工名册打印功能"),
                       QStringLiteral("共有:%1条信息打印或显示").arg(rows - 1));
    setBusy(false);
}

// Builds one row per department by reading each employee's 职务 and counting it under the column of
// that caption. The columns start as the posts in m_zwTmp and grow whenever a record names another
// one.
void FrmYgxx::Tj_cmd_Click()
{
    if (m_busy)
        return;
    const QPointer<FrmYgxx> self(this);
    // Every department is counted: a list that could not be read counts none.
    if (!departmentsRead())
        return;
    ComBm->setCurrentIndex(-1);
    // Pending events run here and may destroy this window, so it is tested before its members are
    // used again.
    m_api.YieldEvents();
    if (!self)
        return;
    setBusy(true);
    YgqdFrm->setTitle(QStringLiteral("员工信息清单"));
    YgxxQd->SetRows(1);
    TxtBh->clear();
    TxtXm->clear();

    CmnGrd& shown = CmnGrd::Instance();
    shown.setWindowTitle(Clock().now().toString(QStringLiteral("yyyy年MM月份")) + QStringLiteral("员工编制表"));
    // A plain list, as the roster.
    shown.SetViewOnly(1);
    shown.SetTimer1Tag(kCmdWait);
    shown.show();
    QPointer<FlexGrid> grid(shown.Grd());
    grid->Clear();
    grid->SetCols(kFirstPostCol);
    grid->SetRows(1);
    grid->SetColAlignment(0, 4);
    grid->Matrix().SetRowTexts(0, {QStringLiteral("序号"), QStringLiteral("部门"), QStringLiteral("人数")});
    for (const QString& post : m_zwTmp) {
        // The column count before growing is the index of the new column: with three columns the
        // first post goes to column 3.
        const int col = grid->Cols();
        grid->SetCols(col + 1);
        grid->SetTextMatrix(0, col, post);
    }

    const QString database = StaffDatabases::Summary();
    const int recordBound = Parameters().MaxRecordCount;
    QStringList unread;
    for (const QString& department : listedDepartments()) {
        // Stopping here keeps the departments already counted; they are still totalled and shown
        // if the grid exists.
        if (!grid || shown.Timer1Tag() == kCmdAbort)
            break;
        // The department's posts read whole before its row is counted: a
        // department read in part would show figures that look complete.
        const CheckedList names = RecordNamesChecked(m_api, database, department);
        bool read = names.answered();
        QStringList posts;
        // The first record that fails ends the reading of this department, and the posts gathered
        // so far are then dropped. At most recordBound records are counted.
        for (qsizetype j = 0; read && grid && j < names.entries.size() && j < recordBound; ++j) {
            const CheckedRead record = ReadBufferedChecked(m_api, database, department, names.entries.at(j));
            read = record.answered();
            // Trimming lets a post stored with surrounding spaces match its column's caption.
            posts.append(tavo::TrimSpaces(tavo::GetTagValue(record.value, QStringLiteral("职务"))));
        }
        if (!grid)
            break;
        // A department read in part gets no row at all and is named in the message after the loop.
        if (!read) {
            unread.append(department);
            m_api.YieldEvents();
            continue;
        }
        // The old row count is both the new row's index and its number, padded to two digits: 1
        // gives 01, 12 gives 12.
        const int row = grid->Rows();
        grid->SetRows(row + 1);
        grid->SetTextMatrix(row, 0, QStringLiteral("%1").arg(row, 2, 10, QLatin1Char('0')));
        grid->SetTextMatrix(row, 1, department);
        // Starting from 0 gives a department without employees a visible headcount.
        grid->SetTextMatrix(row, 2, QStringLiteral("0"));
        for (const QString& post : std::as_const(posts)) {
            // Each record adds one to the headcount and one to its post. With A in column 3 as the
            // only post column, the posts A, B, A give A 2, a new column 4 for B with 1, and a
            // headcount of 3.
            grid->SetTextMatrix(row, 2, QString::number(qint64(tavo::Val(grid->TextMatrix(row, 2))) + 1));
            int col = kFirstPostCol;
            while (col < grid->Cols() && grid->TextMatrix(0, col) != post)
                ++col;
            // The search ran past the last column, so the post is new and gets its own. An empty
            // post is treated the same way and is counted under a blank caption.
            if (col == grid->Cols()) {
                grid->SetCols(col + 1);
                grid->SetTextMatrix(0, col, post);
            }
            grid->SetTextMatrix(row, col, QString::number(qint64(tavo::Val(grid->TextMatrix(row, col))) + 1));
        }
        m_api.YieldEvents();
    }
    if (grid && !unread.isEmpty()) {
        tellUnread(QStringLiteral("以下部门的员工资料未能读取，本表缺其员工：") + unread.join(QStringLiteral("、")));
        if (!self)
            return;
    }
    if (grid) {
        // The totals come before the blanking below, so that a post's total of 0 is blanked too.
        // Column 2 is summed but not blanked, which keeps a headcount of 0 readable.
        CmnGrd::CntTotal(*grid, 2, grid->Cols() - 1, QStringLiteral("#0"));
        // A post nobody holds stays blank, the total row included.
        for (int r = 1; r < grid->Rows(); ++r) {
            for (int c = kFirstPostCol; c < grid->Cols(); ++c) {
                if (tavo::Val(grid->TextMatrix(r, c)) == 0)
                    grid->SetTextMatrix(r, c, QString());
            }
        }
        CmnGrd& result = CmnGrd::Instance();
        result.hide();
        result.SetTimer1Tag(kCmdCheck);
        result.ShowModal();
    }
    // As with the roster, the result window is unloaded whether or not this window still exists.
    if (CmnGrd::Loaded())
        CmnGrd::Unload();
    if (self)
        setBusy(false);
}

}  // namespace hostra
