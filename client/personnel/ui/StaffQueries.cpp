/*
 * Runs the two staff searches from the condition window to the modal result window. Both go
 * through the same shared windows: CmnQuery supplies the conditions as its tag, StartResults shows
 * an emptied CmnGrd, the search is given the conditions, and ShowResults presents the rows or says
 * that nothing was found. The search over current staff adds a second window for sub-table
 * conditions and goes department by department, while the one over departed staff makes a single
 * call. The operator can close a window or press stop while events run, so windows are tested for
 * existence again before they are used.
 */
#include "client/personnel/ui/StaffQueries.h"

#include "client/common/rules/CmnGrdRules.h"
#include "client/common/ui/CmnGrd.h"
#include "client/common/ui/CmnQuery.h"
#include "client/common/ui/GridSearchIo.h"
#include "client/common/ui/CmnSubQuery.h"
#include "client/common/ui/PromptWindowApi.h"
#include "client/core/ParameterSet.h"
#include "client/core/ProtocolApi.h"
#include "client/personnel/rules/EmployeeSubTable.h"
#include "client/personnel/rules/StaffDatabases.h"
#include "client/personnel/rules/StaffDirectory.h"
#include "client/personnel/rules/StaffRegister.h"
#include "client/personnel/ui/frmManRecord.h"
#include "client/widgets/FlexGrid.h"
#include "shared/ui/MessageSink.h"

#include <QComboBox>
#include <QDateEdit>
#include <QGroupBox>
#include <QPointer>

namespace hostra {

namespace {

// Builds a list from UTF-16 literals. fromUtf16() gets no length and reads up to the terminating
// zero, so each entry must be a terminated string.
QStringList Names(std::initializer_list<const char16_t*> names)
{
    QStringList list;
    for (const char16_t* name : names)
        list.append(QString::fromUtf16(name));
    return list;
}

const QString kKeyCaption = QStringLiteral("编号");
const QString kNothingFound = QStringLiteral("没有找到满足条件的信息！");
const QString kRetry = QStringLiteral("重新查询");

// Prepares the shared condition window for one query. The tag is emptied because the callers read
// it after ShowModal() and take an empty one as "no search": conditions left from an earlier query
// would otherwise start one.
void SetUpConditions(CmnQuery& query, QWidget* owner, const QString& title, const QStringList& fields,
                     const QString& keyCaption)
{
    query.DateFrm()->setEnabled(false);
    query.SetDefaultDates();
    if (owner)
        query.setWindowIcon(owner->windowIcon());
    query.setWindowTitle(title);
    query.SetFields(fields, keyCaption);
    query.SetTag(QString());
}

// The sub-query window with the eight sub-tables and their sub-fields; it
// opens on the last one.
void SetUpSubQuery(CmnSubQuery& sub)
{
    sub.Fld()->clear();
    sub.FlmcQd()->clear();
    // Each round makes the new sub-table the current entry and puts its columns into the field
    // list before SaveFldList() is called, so the call finds both in step. A name without a
    // matching spec gets an empty field list. After the loop the field list still holds the
    // columns of the last sub-table.
    for (const QString& name : StaffQuerySubTables()) {
        sub.Fld()->clear();
        sub.FlmcQd()->addItem(name);
        sub.FlmcQd()->setCurrentIndex(sub.FlmcQd()->count() - 1);
        for (const EmployeeTableSpec& spec : EmployeeTableSpecs()) {
            if (spec.tag == name)
                sub.Fld()->addItems(spec.columns);
        }
        sub.SaveFldList();
    }
    sub.SetTag(QString());
}

// Empties the shared result window and shows it without blocking, so that it is visible while the
// search runs. One row remains, the captions in row 0; ShowResults relies on this when it takes a
// row count of 1 or less as no hit. An empty title leaves the window's title as it is.
CmnGrd& StartResults(const QStringList& captions, const QString& title)
{
    CmnGrd& grd = CmnGrd::Instance();
    if (!title.isEmpty())
        grd.setWindowTitle(title);
    grd.SetViewOnly(1);
    grd.show();
    FlexGrid* grid = grd.Grd();
    grid->Clear();
    grid->SetCols(int(captions.size()));
    grid->SetRows(1);
    grid->Matrix().SetRowTexts(0, captions);
    return grd;
}

// A stop keeps the rows found so far: only a search without any row (or a
// result window the operator closed) says so.
// aborted: the searches' end; after a search that could not be read (told
// already) no "nothing found" is told, as it would be untrue.
void ShowResults(QWidget* owner, int aborted)
{
    // The window can have been closed during the search. It is tested here before Instance() is
    // used, and the message then needs only the owner.
    if (!CmnGrd::Loaded()) {
        if (aborted != kSearchUnread)
            PromptWindowApi::PopupMsg(owner, QStringLiteral("103"), kNothingFound, QStringLiteral("3"), kRetry);
        return;
    }
    CmnGrd& result = CmnGrd::Instance();
    // The window has been open without blocking since StartResults; it is hidden before it is
    // either shown again modally or unloaded.
    result.hide();
    if (result.Grd()->Rows() <= 1) {
        if (aborted != kSearchUnread)
            PromptWindowApi::PopupMsg(owner, QStringLiteral("103"), kNothingFound, QStringLiteral("3"), kRetry);
    } else {
        // Replaces the command word, which is still kCmdAbort after a stop, before the rows found
        // so far are shown.
        result.SetTimer1Tag(kCmdCheck);
        result.ShowModal();
    }
    // Tested again, since the window may have been unloaded while it was shown modally.
    if (CmnGrd::Loaded())
        CmnGrd::Unload();
}

// The result window gone, or its stop (or close) pressed, also between two
// items, where the next search would reset the command word.
bool StopAsked()
{
    // Loaded() comes first, so the command word is read only from a window that exists.
    return !CmnGrd::Loaded() || CmnGrd::Instance().Timer1Tag() == kCmdAbort;
}

void UnloadConditions()
{
    if (CmnQuery::Loaded())
        CmnQuery::Unload();
}

}  // namespace

// The list is built on the first call and shared afterwards; callers get a reference that stays
// valid for the rest of the run.
const QStringList& StaffQueryFields()
{
    static const QStringList fields = Names(
        {u"记录名",     u"编号",       u"工号",       u"姓名",       u"职务",       u"所在部门",   u"兼职职务1",
         u"兼职部门1",  u"兼职职务2",  u"兼职部门2",  u"状态",       u"毕业院校",   u"学历学位",   u"证书编号",
         u"专业",       u"职称",       u"外语语种",   u"身份证号",   u"参加工作",   u"下岗失业证", u"驾驶技能",
         u"生日",       u"籍贯",       u"政治面貌",   u"身高",       u"体重",       u"性别",       u"婚姻状态",
         u"视力",       u"民族",       u"血型",       u"邮政编码",   u"通讯地址",   u"联系电话",   u"个人电邮",
         u"身体情况",   u"先天疾患",   u"其他情况",   u"照片",       u"识别卡号",   u"考勤时段",   u"工作经历",
         u"培训简历",   u"奖惩纪录",   u"家庭情况",   u"劳动保障",   u"其它保险",   u"物资领用",   u"证明人",
         u"录入员",     u"开始时间",   u"结束时间",   u"培训时间",   u"培训单位",   u"培训内容",   u"证书证明",
         u"培训费用",   u"班次名称",   u"考勤方式",   u"家庭住址",   u"住宅电话",   u"个人QQ",     u"户口地址",
         u"入党团时间", u"服役情况",   u"复转时间",   u"外语级别",   u"取证时间",   u"业务专长",   u"岗前培训",
         u"劳动合同",   u"劳动合同号", u"合同生效",   u"合同截止",   u"合同摘要",   u"应收保证金", u"已收保证金",
         u"应收保证金余额"});
    return fields;
}

// Differs from the fields for current staff: 处理日期 and 操作人 are added, while 状态, 应收保证金 and 已收保证金 are
// absent. 性别 and 生日 each occur twice, so a field's text does not identify one position in this
// list.
const QStringList& StaffHistoryQueryFields()
{
    static const QStringList fields = Names(
        {u"记录名",     u"编号",       u"工号",       u"姓名",       u"性别",       u"职务",       u"所在部门",
         u"兼职职务1",  u"兼职部门1",  u"兼职职务2",  u"兼职部门2",  u"生日",       u"毕业院校",   u"学历学位",
         u"证书编号",   u"专业",       u"职称",       u"外语语种",   u"身份证号",   u"参加工作",   u"下岗失业证",
         u"驾驶技能",   u"生日",       u"籍贯",       u"政治面貌",   u"身高",       u"体重",       u"性别",
         u"婚姻状态",   u"视力",       u"民族",       u"血型",       u"邮政编码",   u"通讯地址",   u"联系电话",
         u"个人电邮",   u"身体情况",   u"先天疾患",   u"其他情况",   u"照片",       u"识别卡号",   u"考勤时段",
         u"工作经历",   u"培训简历",   u"奖惩纪录",   u"家庭情况",   u"劳动保障",   u"其它保险",   u"物资领用",
         u"证明人",     u"录入员",     u"开始时间",   u"结束时间",   u"培训时间",   u"培训单位",   u"培训内容",
         u"证书证明",   u"培训费用",   u"班次名称",   u"考勤方式",   u"处理日期",   u"操作人",     u"家庭住址",
         u"住宅电话",   u"个人QQ",     u"户口地址",   u"入党团时间", u"服役情况",   u"复转时间",   u"外语级别",
         u"取证时间",   u"业务专长",   u"岗前培训",   u"劳动合同",   u"劳动合同号", u"合同生效",   u"合同截止",
         u"合同摘要",   u"应收保证金余额"});
    return fields;
}

// The position in this list is the grid column, counted from 0. 性别 stands in columns 3 and 28, so
// a caption alone does not identify a column. The 60 captions fill columns 0 to 59, and the
// sub-table fields of YgxxQuery start at 60.
const QStringList& StaffQueryCaptions()
{
    static const QStringList captions = Names(
        {u"编号",     u"工号",       u"姓名",     u"性别",     u"职务",      u"状态",      u"所在部门",   u"毕业院校",
         u"学历学位", u"证书编号",   u"专业",     u"职称",     u"外语语种",  u"外语级别",  u"身份证号",   u"户口地址",
         u"参加工作", u"下岗失业证", u"岗前培训", u"业务专长", u"驾驶技能",  u"取证时间",  u"生日",       u"籍贯",
         u"政治面貌", u"入党团时间", u"身高",     u"体重",     u"性别",      u"婚姻状态",  u"视力",       u"民族",
         u"血型",     u"邮政编码",   u"通讯地址", u"家庭住址", u"联系电话",  u"住宅电话",  u"个人电邮",   u"个人QQ",
         u"身体情况", u"先天疾患",   u"其他情况", u"照片",     u"识别卡号",  u"兼职部门1", u"兼职职务1",  u"兼职部门2",
         u"兼职职务2", u"服役情况",  u"复转时间", u"劳动合同", u"劳动合同号", u"合同生效", u"合同截止",   u"合同摘要",
         u"其它保险", u"应收保证金", u"已收保证金", u"应收保证金余额"});
    return captions;
}

// Columns 0 to 32 match those for current staff; from there the order differs. 其它保险, for example,
// is column 33 here and 56 there, and 处理日期 and 操作人 close the list as columns 58 and 59. A column
// number from one grid must not be reused for the other.
const QStringList& StaffHistoryQueryCaptions()
{
    static const QStringList captions = Names(
        {u"编号",     u"工号",       u"姓名",     u"性别",     u"职务",      u"状态",      u"所在部门",   u"毕业院校",
         u"学历学位", u"证书编号",   u"专业",     u"职称",     u"外语语种",  u"外语级别",  u"身份证号",   u"户口地址",
         u"参加工作", u"下岗失业证", u"岗前培训", u"业务专长", u"驾驶技能",  u"取证时间",  u"生日",       u"籍贯",
         u"政治面貌", u"入党团时间", u"身高",     u"体重",     u"性别",      u"婚姻状态",  u"视力",       u"民族",
         u"血型",     u"其它保险",   u"邮政编码", u"通讯地址", u"家庭住址",  u"联系电话",  u"住宅电话",   u"个人电邮",
         u"个人QQ",   u"身体情况",   u"先天疾患", u"其他情况", u"照片",      u"识别卡号",  u"兼职部门1",  u"兼职职务1",
         u"兼职部门2", u"兼职职务2", u"服役情况", u"复转时间", u"劳动合同",  u"劳动合同号", u"合同生效",  u"合同截止",
         u"合同摘要", u"应收保证金余额", u"处理日期", u"操作人"});
    return captions;
}

const QStringList& StaffQuerySubTables()
{
    static const QStringList tables =
        Names({u"个人简历", u"培训简历", u"考勤时段", u"工作经历", u"奖惩纪录", u"家庭情况", u"福利待遇", u"物资领用"});
    return tables;
}

void YgxxQuery(QWidget* owner)
{
    // The window may be destroyed while it is shown modally. The pointer then turns null, which
    // gives empty conditions and ends the query just as an empty tag does.
    QPointer<CmnQuery> query(&CmnQuery::Instance());
    SetUpConditions(*query, owner, QStringLiteral("请输入员工信息查询组合条件"), StaffQueryFields(), kKeyCaption);
    query->ShowModal();
    const QString conditions = query ? query->Tag() : QString();
    if (conditions.isEmpty()) {
        UnloadConditions();
        return;
    }

    QPointer<CmnSubQuery> sub(&CmnSubQuery::Instance());
    SetUpSubQuery(*sub);
    sub->ShowModal();
    // Sub-table conditions are optional: unlike empty main conditions, empty ones do not end the
    // query. The fields are those left in the field list when the window closes, and they become
    // extra result columns.
    QString subConditions;
    QStringList subFields;
    if (sub) {
        subConditions = sub->Tag();
        for (int i = 0; i < sub->Fld()->count(); ++i)
            subFields.append(sub->Fld()->itemText(i));
    }

    CmnGrd& grd = StartResults(StaffQueryCaptions(), QString());
    // Taken before the grid is widened, so it marks where the sub-table columns begin. With 60
    // captions it is 60, and four sub-fields would take columns 60 to 63.
    const int firstSubCol = grd.Grd()->Cols();
    for (const QString& field : subFields) {
        const int col = grd.Grd()->Cols();
        grd.Grd()->SetCols(col + 1);
        grd.Grd()->SetTextMatrix(0, col, field);
    }

    ProtocolApi& api = Protocol();
    const QString database = StaffDatabases::Detail();
    // Every department is searched: a list that could not be read searches
    // none, and "nothing found" would be untrue.
    const QPointer<QWidget> alive(owner);
    const CheckedList departments = StaffDepartmentsOf(api, database, Parameters().MaxItemCount);
    // ShowResults is not reached on this path, so the result window opened by StartResults is
    // unloaded here. The message takes its parent from the guarded pointer, which is null if the
    // owner went away during the read.
    if (!departments.answered()) {
        if (CmnGrd::Loaded())
            CmnGrd::Unload();
        tavo::ui::Messages().showMessage(QStringLiteral("部门清单读取失败，查询没有进行，请重试！"),
                                         QStringLiteral("错误"), tavo::ui::MsgButtons::Ok,
                                         tavo::ui::MsgIcon::Critical, alive.data());
        UnloadConditions();
        return;
    }
    int aborted = 0;
    for (const QString& item : departments.entries) {
        // Catches a stop pressed while the previous round let events run, before another search
        // begins.
        if (StopAsked())
            break;
        if (sub)
            sub->CmnSearchSub(database, item, conditions, 0, aborted, subConditions, firstSubCol);
        // The limit is tested between departments, so the last one is kept whole and the total can
        // exceed it. With 4990 rows in the grid, a department adding 300 brings it to 5290, and
        // the loop ends there. The count includes the caption row. The window is fetched again
        // instead of using grd, which may refer to a window already closed.
        if (aborted != 0 || StopAsked() || CmnGrd::Instance().Grd()->Rows() > kStaffQueryRowLimit)
            break;
        api.YieldEvents();
    }
    ShowResults(owner, aborted);
    UnloadConditions();
}

void YglsxxQuery(QWidget* owner)
{
    QPointer<CmnQuery> query(&CmnQuery::Instance());
    SetUpConditions(*query, owner, QStringLiteral("请输入离职员工信息查询组合条件"), StaffHistoryQueryFields(),
                    QString());
    query->ShowModal();
    const QString conditions = query ? query->Tag() : QString();
    if (conditions.isEmpty()) {
        UnloadConditions();
        return;
    }

    // Departed staff sit in one item, so there is no department list to read and no loop. The grid
    // keeps its 60 columns because this query has no sub-table fields.
    StartResults(StaffHistoryQueryCaptions(), QString());
    int aborted = 0;
    if (query)
        query->CmnSearch(StaffDatabases::DetailHistory(), kStaffHistoryItem, conditions, -1, aborted);
    // Lets waiting events run, so that a close of the result window is noticed by the Loaded()
    // test in ShowResults.
    Protocol().YieldEvents();
    ShowResults(owner, aborted);
    UnloadConditions();
}

void frmManRecord::YgxxQuery(QWidget* owner)
{
    // The namespace qualifier is needed: within the member, the plain name would find the member
    // itself and call it without end.
    hostra::YgxxQuery(owner);
}

void frmManRecord::YglsxxQuery(QWidget* owner)
{
    hostra::YglsxxQuery(owner);
}

}  // namespace hostra
