/*
 * Holds the choices offered by the employee editors' combo boxes as one constant table, a row per
 * control name. An editor finds its row by that name and hands it to ApplyChoiceList, which fills
 * the box and sets its starting state. The table and the lists its rows share are built on first
 * use and not changed afterwards.
 */
#include "client/personnel/ui/EmployeeChoiceLists.h"

#include <QComboBox>

namespace hostra {

namespace {

QStringList Items(std::initializer_list<const char16_t*> names)
{
    QStringList list;
    for (const char16_t* name : names)
        list.append(QString::fromUtf16(name));
    return list;
}

// Three rows share this list (YgZw, JzZw1, JzZw2), so an edit here changes the choices of all
// three.
const QStringList& Posts()
{
    static const QStringList posts =
        Items({u"部门经理", u"小组长", u"员工", u"秘书", u"主任", u"经理助理", u"文秘", u"销售代表", u"技术员",
               u"资料员", u"管理员", u"程序员", u"采购员", u"检验员", u"司机", u"项目经理"});
    return posts;
}

const QStringList& Places()
{
    static const QStringList places =
        Items({u"甘肃", u"陕西", u"北京", u"广东", u"江苏", u"上海", u"重庆", u"四川", u"黑龙江", u"河南", u"河北",
               u"沈阳", u"辽宁", u"福建", u"湖南", u"湖北", u"天津", u"山东", u"山西", u"广西", u"贵州", u"江西",
               u"云南", u"青海", u"宁夏", u"新疆", u"西藏", u"内蒙古", u"海南", u"香港", u"澳门", u"台湾"});
    return places;
}

const QStringList& Schooling()
{
    static const QStringList schooling =
        Items({u"小学", u"初中", u"高中", u"中专", u"大专", u"本科", u"硕士", u"博士", u"博士后"});
    return schooling;
}

}  // namespace

const QList<EmployeeChoiceList>& EmployeeChoiceLists()
{
    // A row that is list-only (true) starts with nothing selected, so a starting text given to it
    // would have no effect. Cobzc alone fills the last field, and so starts as 工程师 in either
    // editor.
    static const QList<EmployeeChoiceList> lists{
        {"Zt", "", Items({u"参观实习", u"试用期", u"全职聘用", u"兼职聘用", u"项目聘任", u"辞职", u"辞退", u"开除"}),
         false},
        {"YgZw", QStringLiteral("员工"), Posts(), false},
        {"JzZw1", "", Posts(), false},
        {"JzZw2", "", Posts(), false},
        {"Hkdz", QStringLiteral("甘肃"), Places(), false},
        {"Jg", QStringLiteral("甘肃"), Places(), false},
        {"Mz", QStringLiteral("汉族"),
         Items({u"汉族", u"满族", u"藏族", u"维族", u"回族", u"土族", u"哈萨克", u"少数民族", u"不详"}), false},
        {"YgXb", "", Items({u"男", u"女"}), true},
        {"Sl", QStringLiteral("正常"), Items({u"正常", u"近视", u"高度近视", u"远视", u"高度远视", u"散光", u"其它"}),
         false},
        {"Xx", "", Items({u"A", u"O", u"B", u"AB"}), true},
        {"Zzmm", QStringLiteral("群众"), Items({u"团员", u"党员", u"预备党员", u"群众", u"民主人士", u"宗教人士"}),
         false},
        {"Fyqk", "", Items({u"无", u"2年", u"3年", u"4年", u"复原", u"转业", u"退休", u"5年以上"}), false},
        {"Ygxl", "", Schooling(), true},
        {"Ygzc", "", Schooling(), true},
        {"Qswh", "", Schooling(), false},
        {"Jsjn", "", Items({u"A1", u"A2", u"A3", u"B1", u"B2", u"C1", u"C2", u"C3", u"C4", u"无"}), false},
        {"Ygwy", "", Items({u"英语", u"俄语", u"日语", u"德语", u"法语", u"其他"}), false},
        {"Wyjb", "", Items({u"英语", u"俄语", u"日语", u"其他"}), false},
        {"Xgsyz", "", Items({u"下岗", u"再就业", u"失业"}), false},
        {"Gqpx", "", Items({u"待培训", u"培训中", u"已培训"}), false},
        {"Grpxzt", "", Items({u"有效", u"过期"}), false},
        {"Bcmc", QStringLiteral("早班"),
         Items({u"上午班", u"下午班", u"早班", u"晚班", u"夜班", u"全天班", u"自由班", u"加班", u"值班"}), false},
        {"Cobzc", QStringLiteral("工程师"),
         Items({u"技术员", u"中级技术员", u"高级技术员", u"助理工程师", u"工程师", u"高级工程师", u"教授", u"副教授",
                u"讲师", u"助教"}),
         false, QStringLiteral("工程师")},
        {"Jcmc", "",
         Items({u"先进员工", u"技术标兵", u"优秀团员", u"优秀党员", u"劳动模范", u"科技进步奖", u"发明奖", u"创新奖",
                u"严重警告"}),
         false},
        {"Jcjb", "", Items({u"小组级", u"部门级", u"公司级", u"县级", u"市级", u"省级", u"部级", u"国家级"}), false},
        {"Qsgx", "",
         Items({u"丈夫", u"妻子", u"父亲", u"母亲", u"爷爷", u"奶奶", u"婶婶", u"叔叔", u"儿子", u"女儿"}), false},
        {"Hyzt", "", Items({u"未婚", u"已婚", u"离异", u"鳏寡", u"其他"}), true},
        {"Ldht", "", Items({u"签订", u"待签", u"到期", u"谈判", u"拒签"}), true},
        {"Flzl", "",
         Items({u"养老保险金", u"失业保险金", u"医疗保险金", u"住房公积金", u"员工互助金", u"子女教育保险",
                u"意外伤害保险"}),
         false},
        {"Flzt", "", Items({u"已办理", u"无", u"过期", u"停止"}), false},
        {"Lywz", "",
         Items({u"手机", u"工作服", u"笔记本电脑", u"办公小电器", u"办公用品", u"图书资料", u"电器工具"}), false},
        {"Lyzt", "", Items({u"领用", u"归还", u"折价赔偿", u"折价购买", u"使用中", u"报废", u"赠与"}), false},
        {"Lysm", "",
         Items({u"领用，离职、调职时归还", u"领用，离职、调职时折价购买", u"领用，离职、调职时归还。缴纳折旧费",
                u"领用，必要时申请报废补发。", u"领用消耗。"}),
         false},
    };
    return lists;
}

// The pointer leads into the static table: it stays valid while the program runs and is not the
// caller's to delete. Names compare case-sensitively, and a control without a row gives nullptr.
const EmployeeChoiceList* EmployeeChoiceListOf(const QString& control)
{
    for (const EmployeeChoiceList& list : EmployeeChoiceLists()) {
        if (list.control == control)
            return &list;
    }
    return nullptr;
}

// Whatever the box held is lost, so a record's own value has to be set after this call.
void ApplyChoiceList(QComboBox* box, const EmployeeChoiceList& list, EmployeeEditorKind editor)
{
    box->clear();
    // Editable has to be set before the text below: on a box that is not editable, setCurrentText
    // only selects a matching item and ignores other text.
    box->setEditable(!list.listOnly);
    box->addItems(list.items);
    // Qt selects the first item when items enter an empty box. Without the -1, a list-only box
    // such as YgXb would open on 男 as if the clerk had chosen it. In an editable box
    // setCurrentText changes the edit text only, so currentIndex need not agree with what is
    // shown; read currentText instead.
    if (list.listOnly)
        box->setCurrentIndex(-1);
    else
        box->setCurrentText(editor == EmployeeEditorKind::Card ? list.initialText : list.tableText);
}

}  // namespace hostra
