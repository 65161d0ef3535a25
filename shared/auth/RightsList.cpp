/*
 * Supplies the fixed list of rights captions, groups and their functions in one flat sequence. A
 * group has no marker but its missing leading blank, and its functions are the blank-led entries
 * up to the next group, so both the blanks and the order carry meaning.
 */
#include "shared/auth/RightsList.h"

namespace tavo {

const QStringList& PrivListEntries()
{
    // Built on the first call and shared by reference afterwards. A caption alone does not
    // identify a position: " 住客查询" stands at index 3 under 前台接待 and at index 10 under 客房中心, and a
    // search by text finds the first. The first entry is a group without functions.
    static const QStringList entries = {
        QStringLiteral("密码设定"),
        QStringLiteral("前台接待"), QStringLiteral(" 入住接待"), QStringLiteral(" 住客查询"), QStringLiteral(" 客人换房"),
        QStringLiteral(" 前台监控"),
        QStringLiteral("客房中心"), QStringLiteral(" 房态信息"), QStringLiteral(" 客房维护"), QStringLiteral(" 失物招领"),
        QStringLiteral(" 住客查询"), QStringLiteral(" 定时提醒"),
        QStringLiteral("收银结算"), QStringLiteral(" 账号管理"), QStringLiteral(" 费用查询"), QStringLiteral(" 夜审统计"),
        QStringLiteral(" 结账退房"), QStringLiteral(" 余额查验"), QStringLiteral(" 营业报表"),
        QStringLiteral("经理办公"), QStringLiteral(" 用户管理"), QStringLiteral(" 客房参数"), QStringLiteral(" 前厅照片"),
        QStringLiteral(" 操作记录"),
        QStringLiteral("销售预定"), QStringLiteral(" 预定管理"), QStringLiteral(" 铺面参数"), QStringLiteral(" 铺面销售"),
        QStringLiteral(" 团队会议"), QStringLiteral(" 应收管理"),
        QStringLiteral("商务餐娱"), QStringLiteral(" 签单记账"), QStringLiteral(" 电话计费"), QStringLiteral(" 话单分拣"),
        QStringLiteral(" 宽带计费"), QStringLiteral(" 网费分拣"),
        QStringLiteral("人事管理"), QStringLiteral(" 部门设定"), QStringLiteral(" 员工信息"), QStringLiteral(" 员工考勤"),
        QStringLiteral(" 考勤修订"), QStringLiteral(" 考勤统计"), QStringLiteral(" 考勤查询"),
        QStringLiteral("资料信息"), QStringLiteral(" 供应信息"), QStringLiteral(" 供应商"), QStringLiteral(" 群发邮件"),
        QStringLiteral(" 群发短信"), QStringLiteral(" 打印封签"),
        QStringLiteral("系统管理"), QStringLiteral(" 分类名称"), QStringLiteral(" 系统参数"), QStringLiteral(" 数据浏览"),
        QStringLiteral(" 系统维护"), QStringLiteral(" 打印格式"),
    };
    return entries;
}

}  // namespace tavo
