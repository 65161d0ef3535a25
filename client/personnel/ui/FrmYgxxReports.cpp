// The staff list's reports in the common result window: the roster of the
// employees listed.
#include "client/personnel/ui/FrmYgxx.h"

#include "client/common/rules/CmnGrdRules.h"
#include "client/common/ui/CmnGrd.h"
#include "client/common/ui/GridRows.h"
#include "client/core/LoginState.h"
#include "client/core/ParameterSet.h"
#include "client/core/ProtocolApi.h"
#include "client/personnel/rules/StaffDatabases.h"
#include "client/widgets/FlexGrid.h"
#include "shared/text/TaggedText.h"

#include <QComboBox>
#include <QPointer>

namespace hostra {

namespace {

// Columns copied from the staff list before the record's columns.
constexpr int kCopiedCols = 5;

QStringList Names(std::initializer_list<const char16_t*> names)
{
    QStringList list;
    for (const char16_t* name : names)
        list.append(QString::fromUtf16(name));
    return list;
}

}  // namespace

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
    grid->Matrix().SetRowTexts(0, captions);
    grid->SetRows(rows);
    shown.show();
    shown.SetViewOnly(1);

    // Part-timers read their record from their own department.
    const int departmentCol = FindGridCol(*YgxxQd, QStringLiteral("所在部门"));
    const int numberCol = FindGridCol(*YgxxQd, QStringLiteral("编号"));
    const QString database = StaffDatabases::Detail();
    for (int r = 1; r < rows && grid; ++r) {
        for (int c = 0; c < kCopiedCols && c < YgxxQd->Cols(); ++c)
            grid->SetTextMatrix(r, c, YgxxQd->TextMatrix(r, c));
        if (departmentCol < 0 || numberCol < 0)
            continue;
        const QString record =
            m_api.ReadRecordBuffered(database, YgxxQd->TextMatrix(r, departmentCol), YgxxQd->TextMatrix(r, numberCol));
        if (!self)
            return;
        for (int c = kCopiedCols; c < captions.size() && grid; ++c)
            grid->SetTextMatrix(r, c, record.isEmpty() ? QString() : tavo::GetTagValue(record, captions.at(c)));
    }
    if (grid) {
        CmnGrd& result = CmnGrd::Instance();
        result.hide();
        result.SetTimer1Tag(kCmdCheck);
        result.ShowModal();
    }
    if (CmnGrd::Loaded())
        CmnGrd::Unload();
    if (!self)
        return;
    m_login.SaveLogRec(QStringLiteral("执行员工名册打印功能"),
                       QStringLiteral("共有:%1条信息打印或显示").arg(rows - 1));
    setBusy(false);
}

}  // namespace hostra
