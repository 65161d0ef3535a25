/*
 * Builds the main menu's table, searches it, and separately clears a folder of pictures. Small
 * helpers turn literals into entries, wrappers around them switch logging on or the hourglass off,
 * and Build nests these calls into groups. The finished list sits in a function-local static that
 * is never changed; the lookups walk it from the top and return pointers into it, which therefore
 * hold until the program ends.
 */
#include "client/core/MenuCatalogue.h"

#include <QDir>
#include <QFile>

namespace hostra {

namespace {

// Leaves the remaining members at their defaults: no log record, hourglass shown. The literals are
// read as UTF-8, so the Chinese texts depend on being compiled in that encoding. Empty literals
// carry meaning: 工作计划 has no right word and is enabled for everyone, while 系统维护 has no target and
// so no action.
MenuFunction Opens(const char* button, const char* label, const char* right, const char* hint, const char* target)
{
    MenuFunction f;
    f.button = QString::fromUtf8(button);
    f.label = QString::fromUtf8(label);
    f.right = QString::fromUtf8(right);
    f.hint = QString::fromUtf8(hint);
    f.target = QString::fromUtf8(target);
    return f;
}

// Takes the entry by value and returns the changed copy, so it can wrap an Opens call inside the
// table. The flag is separate from the texts because these may be empty: 客房维护 logs 客房维修 with an
// empty remark.
MenuFunction Logged(MenuFunction f, const char* content, const char* remark)
{
    f.logs = true;
    f.logContent = QString::fromUtf8(content);
    f.logRemark = QString::fromUtf8(remark);
    return f;
}

MenuFunction NoHourglass(MenuFunction f)
{
    f.hourglass = false;
    return f;
}

// The hint comes before the right word here, the reverse of Opens; both are plain strings, so a
// swap would still compile.
MenuGroup Group(const char* button, const char* caption, const char* hint, const char* right, const char* frame,
                QList<MenuFunction> functions)
{
    return {QString::fromUtf8(button), QString::fromUtf8(caption), QString::fromUtf8(hint), QString::fromUtf8(right),
            QString::fromUtf8(frame), std::move(functions)};
}

const char* const kGuestQueryHint = "根据客人的任何相关条件，查找关联的客人";
const char* const kShopHint = "长包客房信息管理";
const char* const kPhoneHint = "电话管理和计费";

// List order is both the menu's order and the search order. Control names must be unique across
// all groups, since a lookup stops at the first match; the guest query is Zkcx_cmd in one group
// and ZxZkcx_cmd in another, with one target. A right word may differ from its label: 费用签单 needs
// 费用查询.
QList<MenuGroup> Build()
{
    return {
        Group("Qtjd_cmd", "[&Q].前台接待", "完成宾馆前台所有工作", "前台接待", "Qtjd_frm",
              {
                  Opens("Rzjd_cmd", "入住接待", "入住接待", "执行客人入住接待，包括散客、包房、钟点等各种入住情况", "RzjdFrm"),
                  Opens("Zkcx_cmd", "住客查询", "住客查询", kGuestQueryHint, "Zkcx_cmd_Click"),
                  Opens("Krhf_cmd", "客人换房", "客人换房", "实现客人因故要求更换房间的操作", "KrhfFrm"),
                  Opens("Qtjk_cmd", "前台监控", "前台监控", "开始利用监控设备执行监控功能，特别是在夜里值班人员启用", "PicCap"),
              }),
        Group("Kfzx_cmd", "[&K].客房中心", "负责客房管理,维护,状态调整,客房服务", "客房中心", "Kfzx_frm",
              {
                  Opens("Ftxx_cmd", "房态信息", "房态信息", "察看客房状态，并且可以直观看到入住统计数据表格。", "Ftxxfrm"),
                  Logged(Opens("Kfwh_cmd", "客房维护", "客房维护", "用于输入、管理客房维修信息。", "frmWX"), "客房维修", ""),
                  Opens("ZxZkcx_cmd", "住客查询", "住客查询", kGuestQueryHint, "Zkcx_cmd_Click"),
                  Logged(Opens("Swzl_cmd", "失物招领", "失物招领", "宾馆所有拾到的客人遗留物品的管理和认领管理", "frmShw"),
                         "失物招领", ""),
                  Opens("Dstx_cmd", "定时提醒", "定时提醒", "", "frmTimer"),
              }),
        Group("Syjs_cmd", "[&S].收银结算", "负责完成客人结账,内部结算等", "收银结算", "Syjs_frm",
              {
                  Opens("Zhgl_cmd", "账号管理", "账号管理", "显示察看所有当前有效的结账号和相应的信息", "Jzhfrm"),
                  Opens("Fycx_cmd", "费用签单", "费用查询",
                        "显示查询某个结账号的详细费用情况，也可以当场增加修改某些费用信息", "FyxxFrm"),
                  Logged(Opens("Ystj_cmd", "夜审统计", "夜审统计", "执行宾馆例行的每天夜间审核、过账等常规工作", "YstjFrm"),
                         "夜审", "处理房间数据，生成报表"),
                  Opens("Jztf_cmd", "结账退房", "结账退房", "处理客人的结账退房操作", "JztfFrm"),
                  Opens("Yecy_cmd", "余额查验", "余额查验", "按照结账号，对入住客人的信用、押金余额进行查验。", "Yecy_cmd_Click"),
                  Opens("Yybb_cmd", "营业报表", "营业报表", "生成各种报表", "YybbFrm"),
              }),
        Group("Jlbg_cmd", "[&J].经理办公", "经理负责有关权限管理,工作检查监督等", "经理办公", "Jlbg_frm",
              {
                  Opens("Yhgl_cmd", "用户管理", "用户管理",
                        "用户管理主要是管理所有使用系统的用户的功能权限和名称、密码、部门等。", "Userfrm"),
                  Opens("Kfcs_cmd", "客房参数", "客房参数", "用于设定客房的基本参数，通常在房间有重大变化或初始设定时采用",
                        "RoomSet"),
                  Opens("Qtzp_cmd", "前厅照片", "前厅照片",
                        "用于在远端察看处于监控状态的工作站（如前台），拍摄的照片，值班经理和保安常用。", "PicView"),
                  Opens("Czjl_cmd", "操作记录", "操作记录", "用来察看各个用户登录、操作系统的过程。", "Czjl_cmd_Click"),
                  Opens("Gzjh_cmd", "工作计划", "", "", "GzjhFrm"),
              }),
        Group("Xsyd_cmd", "[&Y].销售预定", "实现对团队,长期顾客的管理", "销售预定", "Xsyd_frm",
              {
                  Opens("Ydgl_cmd", "预定管理", "预定管理", "输入管理预定信息", "frmYD"),
                  Opens("Tdkh_cmd", "团队客户", "团队会议", "安排团队会议用房和相应登记信息", "khxxmain"),
                  Opens("Pmxs_cmd", "铺面销售", "铺面销售", kShopHint, ""),
                  Opens("Pmcs_Cmd", "铺面参数", "铺面参数", kShopHint, "ShopSet"),
                  Opens("Ysk_cmd", "应收管理", "应收管理", "应收款信息管理", "frmYsk"),
              }),
        Group("SwCy_cmd", "[&W].商务餐娱", "负责从各个渠道产生的消费,服务信息,签单的录入等", "商务餐娱", "Swcy_frm",
              {
                  Opens("Qdjz_cmd", "签单记账", "签单记账", "录入各种消费签单,供不同的消费场所共同使用.", "QdjzFrm"),
                  Opens("Dhjf_cmd", "电话计费", "电话计费", kPhoneHint, "Accntfrm"),
                  NoHourglass(Opens("Hdfj_cmd", "话单分拣", "话单分拣", kPhoneHint, "HdfjFrm")),
                  Opens("Kdjf_cmd", "宽带计费", "宽带计费", "宽带上网管理和计费", ""),
                  Opens("Wffj_cmd", "网费分拣", "网费分拣", "", ""),
              }),
        Group("Rsgl_cmd", "[&H].人事管理", "基本的人事档案管理", "人事管理", "Rsgl_frm",
              {
                  Logged(Opens("Kq_cmd", "员工考勤", "员工考勤", "执行考勤操作", "FrmKq"), "开始考勤", "启动考勤功能"),
                  Logged(Opens("Kqxd_cmd", "考勤修订", "考勤修订", "对原始考勤信息进行修订，处理特殊事件和请假", "frmCheck"),
                         "考勤修订", "检查修正考勤中的错误纪录"),
                  Logged(Opens("Kqtj_cmd", "考勤统计", "考勤统计", "根据考勤信息进行统计分析处理", "FrmTj"), "考勤统计",
                         "根据修订过的考勤日统计分析信息，生成某时段考勤统计表"),
                  Logged(Opens("Kqcx_cmd", "考勤查询", "考勤查询", "按照一定的条件，查询考勤原始记录", "frmCx"), "考勤查询",
                         "详细查询历史考勤纪录"),
                  Logged(Opens("Bmsd_cmd", "部门设定", "部门设定",
                               "提供对单位内人事管理信息中部门的建立和修改。应该根据实际情况首先执行部门设定才可以进行员工信息管理",
                               "frmBm"),
                         "人事管理", "单位部门设定"),
                  Logged(Opens("Ygxx_cmd", "员工信息", "员工信息", "输入管理员工详细信息，如获奖、照片、考勤时间等", "FrmYgxx"),
                         "人事管理", "员工详细信息操作"),
              }),
        Group("Zlxx_cmd", "[&Z].业务资料", "完成客户资料的管理维护,包括终端客户和经销商,供应商等信息", "资料信息", "Zlxx_frm",
              {
                  Opens("Gys_cmd", "供应商", "供应商", "供应商信息管理维护", "Gysmain"),
                  Opens("Gyxx_cmd", "供应信息", "", "随时记录某些零星的供应信息，必要的时候可以查询利用", "Gyxxmain"),
                  Opens("Qfyj_cmd", "群发邮件", "群发邮件", "", "QfyjFrm"),
                  Opens("Qfdx_cmd", "群发短信", "群发短信", "", "QfdxFrm"),
                  Opens("Pldy_cmd", "打印封签", "打印封签", "", "PlDyxf"),
              }),
        Group("Xtgl_cmd", "[&X].系统管理", "供系统管理员操作的重要操作.", "系统管理", "Xtgl_frm",
              {
                  Opens("Flmc_cmd", "分类名称", "分类名称",
                        "设定系统中常用的分类信息，如接待单位，价格初值等等，帮助操作人员提高操作速度和正确性。", "FlmcFrm"),
                  Opens("Xtcs_cmd", "系统参数", "系统参数", "设定系统重要的参数，如数据库的路径，轻易不得操作！", "ParaFrm"),
                  Opens("Sjll_cmd", "数据浏览", "数据浏览", "察看系统所有数据库，主要供系统管理员查找故障，熟悉系统时使用",
                        "RVLView"),
                  Opens("Xtwh_cmd", "系统维护", "系统维护", "", ""),
                  Opens("Dygs_cmd", "打印格式", "打印格式",
                        "根据实际要求，设定、调整表格的打印位置，应该由厂家或非常熟悉系统的人士操作。", "PrtForm"),
              }),
    };
}

}  // namespace

const QList<MenuGroup>& MenuCatalogue::Groups()
{
    // Built on the first call; the language guarantees a single initialisation even if threads
    // race to it.
    static const QList<MenuGroup> groups = Build();
    return groups;
}

const MenuGroup* MenuCatalogue::FindGroup(const QString& button)
{
    for (const MenuGroup& g : Groups()) {
        if (g.button == button)
            return &g;
    }
    return nullptr;
}

// Exact match that minds letter case: Pmcs_Cmd is found, Pmcs_cmd is not.
const MenuFunction* MenuCatalogue::FindFunction(const QString& button, const MenuGroup** group)
{
    for (const MenuGroup& g : Groups()) {
        for (const MenuFunction& f : g.functions) {
            if (f.button == button) {
                // Written only on a match, so the caller's group pointer keeps its old value when
                // the result is nullptr.
                if (group)
                    *group = &g;
                return &f;
            }
        }
    }
    return nullptr;
}

// Labels need not be unique: 住客查询 stands in two groups, and the answer is Zkcx_cmd from the first.
const MenuFunction* MenuCatalogue::FindByLabel(const QString& label)
{
    for (const MenuGroup& g : Groups()) {
        for (const MenuFunction& f : g.functions) {
            if (f.label == label)
                return &f;
        }
    }
    return nullptr;
}

int DeletePictureFiles(const QString& folder)
{
    // An empty path would make QDir stand for the current working folder, and the pictures there
    // would be deleted.
    if (folder.isEmpty())
        return 0;
    QDir dir(folder);
    int deleted = 0;
    // One pattern after the other; a file that cannot go is passed over.
    for (const char* pattern : {"*.JPG", "*.GIF", "*.bmp"}) {
        // Replaces the previous pattern. The whole name must match, so a.jpg goes in the first
        // pass while a.jpeg stays.
        dir.setNameFilters({QString::fromLatin1(pattern)});
        // Leaving out the directory flags keeps subfolders off the list, and Hidden adds files a
        // plain listing would skip.
        dir.setFilter(QDir::Files | QDir::Hidden);  // name filters ignore letter case
        // The names are read into a list before the first removal, so deleting does not disturb
        // the walk. A folder that does not exist gives an empty list and a count of 0.
        for (const QString& name : dir.entryList()) {
            // The list holds bare names, so the folder is put back in front of each.
            if (QFile::remove(dir.filePath(name)))
                ++deleted;
        }
    }
    return deleted;
}

}  // namespace hostra
