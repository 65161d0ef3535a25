/*
 * Looks up a button's tooltip by objectName in one fixed table, which is built on the first call
 * and only read afterwards.
 */
#include "client/personnel/ui/EmployeeButtonTips.h"

#include <QHash>

namespace hostra {

QString EmployeeButtonTip(const QString& name)
{
    // Keys match exactly, letter case included: Qksd has a small s where TjSd and ScSd have a
    // capital, so asking for QkSd finds nothing.
    static const QHash<QString, QString> tips = {
        {QStringLiteral("TjSd"), QStringLiteral("按照当前详细参数信息增加一个时段设定。")},
        {QStringLiteral("ScSd"), QStringLiteral("删除当前清单中选中的时段信息。")},
        {QStringLiteral("Qksd"), QStringLiteral("删除当前清单中所有的时段信息。")},
        {QStringLiteral("KbSd"), QStringLiteral("保存当前时段设定，用于其它员工设定的时候快速粘贴。")},
        {QStringLiteral("ZtSd"), QStringLiteral("将已经保存到缓冲区的时段信息复制到当前清单中。")},
        {QStringLiteral("CmdShX"), QStringLiteral("单击本按钮采集员工照片，若有现成照片，可单击上边的图片框添加！")},
        {QStringLiteral("CmdBarCode"), QStringLiteral("生成员工编号的条形码！")},
        {QStringLiteral("CmdKaH"),
         QStringLiteral("登记员工的磁卡号！必须先建立员工信息,后确定员工要用的磁卡。员工可以使用任意一种磁卡，"
                        "如信用卡、借记卡、贵宾卡等。")},
        {QStringLiteral("AddFl"), QStringLiteral("添加本员工的劳动保障信息")},
        {QStringLiteral("DelFl"), QStringLiteral("删除员工的某个劳动保障信息")},
        {QStringLiteral("AddWz"), QStringLiteral("添加员工的物资领用记录 ")},
        {QStringLiteral("ModWz"), QStringLiteral("修改员工的物资领用记录，例如物资退回、结算等")},
        {QStringLiteral("DelWz"), QStringLiteral("删除员工的物资领用记录 ")},
    };
    // value() returns an empty string for an unknown name and adds no entry to the table.
    return tips.value(name);
}

}  // namespace hostra
