/*
 * Turns a compiled-in table of rows into named parameters and serves them by name. The constructor
 * copies each row into an ordered list and keeps a hash from name to list position; reads and
 * edits go through that hash, and edits change only the value in memory. Text and option entries
 * share one value string, and the kind decides which pair of methods answers for an entry.
 * ParaTexts gives callers the bound object or else the program's one set.
 */
#include "client/core/ParameterSet.h"

namespace hostra {

namespace {

using Kind = ParameterEntry::Kind;

// Same member order as ParameterEntry, but with plain literal pointers, so the table is constant
// data that is ready before run-time initialisation.
struct Row {
    const char16_t* name;
    int tab;
    const char16_t* group;
    const char16_t* label;
    const char16_t* value;
    bool editable;
    const char16_t* tooltip;
    Kind kind;
};

// Read-only text, editable text, option.
constexpr Row Ro(const char16_t* name, int tab, const char16_t* group, const char16_t* label, const char16_t* value,
                 const char16_t* tooltip = u"")
{
    return {name, tab, group, label, value, false, tooltip, Kind::Text};
}
// Differs from Ro only in the editable flag, which is what lets setText through.
constexpr Row Ed(const char16_t* name, int tab, const char16_t* group, const char16_t* label, const char16_t* value,
                 const char16_t* tooltip = u"")
{
    return {name, tab, group, label, value, true, tooltip, Kind::Text};
}
// An option is editable and has no framed group; its tick is stored as the text "1" or "0", the
// form option() compares against.
constexpr Row Op(const char16_t* name, int tab, const char16_t* label, bool ticked, const char16_t* tooltip = u"")
{
    return {name, tab, u"", label, ticked ? u"1" : u"0", true, tooltip, Kind::Option};
}

// Row order is the order entries() hands out, so a new row belongs among those of its tab. Folder
// values end in a backslash because the file text is appended directly: XtsjLj followed by GzrDB
// gives Tavo\gzrdy.rvl.
const Row kRows[] = {
    // Database folders.
    Ro(u"XtsjLj", 1, u"", u"公用数据库路径", u"Tavo\\"),
    Ro(u"KfxxLj", 1, u"", u"客房信息存放路径", u"kfxx\\"),
    Ro(u"KfZpLj", 1, u"", u"客房照片存放路径", u"kfzp\\"),
    Ro(u"KzxxLj", 1, u"", u"客账信息存放路径", u"kzxx\\"),
    Ro(u"KszlLj", 1, u"", u"客人历史资料路径", u"kszl\\"),
    Ro(u"KrzpLj", 1, u"", u"客人照片存放路径", u"krzp\\"),
    Ro(u"QtzpLj", 1, u"", u"前厅照片存放路径", u"qtzp\\"),
    Ro(u"FtczLj", 1, u"", u"房态修改操作路径", u"ftcz\\"),
    Ro(u"SysLog", 1, u"", u"操作记录存放路径", u"BglogRec\\"),
    Ro(u"DygsLj", 1, u"", u"表格格式存放路径", u"dygs\\"),
    Ro(u"XtgsLj", 1, u"", u"公共打印格式路径", u"format\\"),
    Ro(u"PmxxLj", 1, u"", u"铺面信息存放路径", u"pmxx\\"),
    Ro(u"YdxxLj", 1, u"", u"预定信息存放路径", u"ydxx\\"),
    Ro(u"TjxxLj", 1, u"", u"统计信息存放路径", u"tjxx\\"),
    Ro(u"TdxxLj", 1, u"", u"团队信息存放路径", u"tdxx\\"),
    Ro(u"GysDbLj", 1, u"", u"供应商信息路径", u"Gys\\"),
    Ro(u"GyxxDbLj", 1, u"", u"供应信息路径", u"Gyxx\\"),
    Ro(u"JhrwDBlj", 1, u"", u"计划任务路径", u"Jhrw\\"),
    // Database and print-format file names.
    Ro(u"Kfjbxx", 2, u"", u"客房基本信息库", u"Kfjbxx.Rvl"),
    Ro(u"Flmcxx", 2, u"", u"分类定义信息库", u"Flmcxx.Rvl"),
    Ro(u"FwmxDb", 2, u"", u"客房服务明细库", u"Kffwmx.Rvl"),
    Ro(u"Jzhxx", 2, u"", u"结账号信息库", u"Jzh.Rvl"),
    Ro(u"JzhZy", 2, u"", u"结账号占用信息库", u"JzhZy.Rvl"),
    Ro(u"Pmjbxx", 2, u"", u"铺面基本信息库", u"Pmjbxx.Rvl"),
    Ro(u"Ydxx", 2, u"", u"客房预定信息库", u"Kfydxx.Rvl"),
    Ro(u"YdxxLs", 2, u"", u"预定历史信息库", u"KfydxxLs.Rvl"),
    Ro(u"Tdxx", 2, u"", u"团队客户信息库", u"TdxxDB.Rvl"),
    Ro(u"GysDb", 2, u"", u"供应商信息库", u"Gys.Rvl"),
    Ro(u"GysZjDB", 2, u"", u"供应商资信库", u"GysZj.Rvl"),
    Ro(u"JhrwDB", 2, u"", u"计划任务信息库", u"Jhrw.Rvl"),
    Ro(u"ZsdjFmt", 2, u"", u"住宿登记表格式", u"lkzsdjb.Rvl"),
    Ro(u"Krhftzd", 2, u"", u"换房通知单格式", u"Krhftzd.Rvl"),
    Ro(u"YsjlFmt", 2, u"", u"夜审记录清单格式", u"ysjlqd.Rvl"),
    Ro(u"Bkyjpz", 2, u"", u"宾客押金凭证格式", u"bkyjpz.Rvl"),
    Ro(u"Ffmxd", 2, u"", u"房费明细单格式", u"ffmxd.Rvl"),
    Ro(u"Dhmxd", 2, u"", u"电话明细单格式", u"dhmxd.Rvl"),
    Ro(u"Kdmxd", 2, u"", u"宽带明细单格式", u"kdmxd.Rvl"),
    Ro(u"Cymxd", 2, u"", u"餐娱明细单格式", u"cymxd.Rvl"),
    // Feature modules, one group each.
    Ro(u"YgxxPath", 3, u"人事管理模块", u"员工信息路径", u"Ygxx\\"),
    Ro(u"YgJmxx", 3, u"人事管理模块", u"简明数据库", u"YgJmxx.RVL"),
    Ro(u"Ygxx", 3, u"人事管理模块", u"详细数据库", u"Ygxx.RVL"),
    Ro(u"YgZp", 3, u"人事管理模块", u"照片存放路径", u"Ygzp\\"),
    Ro(u"YgxxLs", 3, u"人事管理模块", u"详细数据历史库", u"YgxxLs.RVL"),
    Ro(u"YgJmxxLs", 3, u"人事管理模块", u"简明数据历史库", u"YgJmxxLs.RVL"),
    Ro(u"WxDbLj", 3, u"客房维修模块", u"维修信息路径", u"wxzl\\"),
    Ro(u"WxDb", 3, u"客房维修模块", u"维修数据库", u"wxzl.RVL"),
    Ro(u"SwDBLj", 3, u"失物招领模块", u"失物信息路径", u"swzl\\"),
    Ro(u"SwzpLj", 3, u"失物招领模块", u"失物照片路径", u"swzp\\"),
    Ro(u"SwDB", 3, u"失物招领模块", u"失物数据库", u"swzl.RVL"),
    Ro(u"DsRwLj", 3, u"定时任务模块", u"任务信息路径", u"dsrwzl\\"),
    Ro(u"DsRwDb", 3, u"定时任务模块", u"任务数据库", u"dsrwzl.RVL"),
    Ro(u"YskDbLj", 3, u"应收款管理模块", u"应收款库路径", u"yskzl\\"),
    Ro(u"YskDB", 3, u"应收款管理模块", u"应收款数据库", u"ysk.RVL"),
    // Local settings.
    Ro(u"Yhdwmc", 4, u"", u"宾馆名称", u"示例宾馆"),
    Ro(u"CamDev", 4, u"", u"摄像设备号", u"0"),
    Ro(u"DogFile", 4, u"", u"报警声音文件", u"wave\\狗叫.wav"),
    Ro(u"ScwjLj", 4, u"", u"输出清单文件路径", u"Txt\\"),
    Ro(u"AlmFile", 4, u"", u"提醒声音文件", u"wave\\闹铃.wav"),
    Ro(u"JeGs", 4, u"", u"结账金额舍入格式", u"#0.0"),
    Op(u"AutoFy", 4, u"完成登记后进入费用管理", true),
    Ro(u"XYtks", 4, u"时间段定义", u"一天开始时间", u"06:00",
       u"早上在这个时间以前的客人算昨天，房费计算全天，在此时间以后的客人，到中午算半天。"),
    Ro(u"Bjsx1", 4, u"时间段定义", u"半价中午截止", u"12:00", u"早上入住的客人，在此时间之前结算算半天。超过后算一天。"),
    Ro(u"Bjsx2", 4, u"时间段定义", u"半价晚间截止", u"12:00",
       u"中午以后入住的客人，到此时间之前结账，算半天；延时结账的客人也算半天。"),
    Ro(u"Yjbj", 4, u"时间段定义", u"夜间半价开始", u"06:00",
       u"夜间入住的客人，在此时间之后入住,当天中午结算,按半天收费。超过后算一天。"),
    // Attendance.
    Ed(u"GzrDB", 5, u"", u"工作日数据库", u"gzrdy.rvl",
       u"存放系统所有设定的特殊工作日的数据库名称，存放在公共数据库子目录下。"),
    Ed(u"KqxxPath", 5, u"考勤参数", u"考勤信息存放路径", u"Kqxx\\"),
    Ed(u"KqtjLj", 5, u"考勤参数", u"考勤结果存放路径", u"Kqtj\\"),
    Ed(u"KqzpPath", 5, u"考勤参数", u"考勤照片存放路径", u"Kqzp\\"),
    Ed(u"KqCg", 5, u"考勤参数", u"考勤成功通知音", u"Wave\\成功.wav"),
    Ed(u"KqSb", 5, u"考勤参数", u"考勤失败通知音", u"Wave\\失败.wav"),
    Ed(u"Ygsr", 5, u"考勤参数", u"员工生日通知音", u"Wave\\生日歌.mid"),
    Op(u"KqQdSx", 5, u"考勤清单实时刷新", true,
       u"每位员工考勤后，立即刷新全体员工考勤清单，便于互相监督。适合网络版应用。注意对速度可能有一定的影响。"),
    Op(u"ErrPause", 5, u"考勤错误暂停", true),
};

QString Str(const char16_t* s)
{
    return QString::fromUtf16(s);
}

}  // namespace

ParameterSet::ParameterSet()
{
    m_entries.reserve(int(std::size(kRows)));
    for (const Row& row : kRows) {
        // Taken before the append, so the size is the position the entry is about to get: 0 for
        // XtsjLj, 1 for KfxxLj. A name used twice would stay twice in the list, with the hash
        // leading to the later row only.
        m_index.insert(Str(row.name), int(m_entries.size()));
        // Filled by position; several neighbours are strings, so a swapped pair would still
        // compile.
        m_entries.append({Str(row.name), row.tab, Str(row.group), Str(row.label), Str(row.value), row.editable,
                          Str(row.tooltip), row.kind});
    }
}

const QList<QString>& ParameterSet::TabCaptions()
{
    // Tab n has its caption at index n - 1, so front tab 4 is 本地基本参数.
    static const QList<QString> captions{QStringLiteral("数据库路径参数"), QStringLiteral("数据库名定义"),
                                         QStringLiteral("功能模块参数"), QStringLiteral("本地基本参数"),
                                         QStringLiteral("考勤相关参数")};
    return captions;
}

const ParameterEntry* ParameterSet::entry(const QString& name) const
{
    const auto it = m_index.constFind(name);
    // Stored positions stay valid because nothing is added or removed after the constructor.
    return it == m_index.constEnd() ? nullptr : &m_entries.at(*it);
}

ParameterEntry* ParameterSet::find(const QString& name)
{
    const auto it = m_index.constFind(name);
    // The non-const access first separates the list from any copy that still shares its data, so
    // an edit stays in this set.
    return it == m_index.constEnd() ? nullptr : &m_entries[*it];
}

QString ParameterSet::text(const QString& name) const
{
    const ParameterEntry* e = entry(name);
    // An option yields "" here although it has a value: text("AutoFy") is empty while
    // option("AutoFy") starts as 1.
    return e && e->kind == ParameterEntry::Kind::Text ? e->value : QString();
}

int ParameterSet::option(const QString& name) const
{
    const ParameterEntry* e = entry(name);
    // A text entry gives 0 whatever it holds, even "1".
    return e && e->kind == ParameterEntry::Kind::Option && e->value == QLatin1String("1") ? 1 : 0;
}

bool ParameterSet::setText(const QString& name, const QString& text)
{
    ParameterEntry* e = find(name);
    // XtsjLj fails here as read-only and ErrPause as an option, while GzrDB passes. The new text
    // itself is not checked, so an empty one is stored.
    if (!e || !e->editable || e->kind != ParameterEntry::Kind::Text)
        return false;
    e->value = text;
    return true;
}

bool ParameterSet::setOption(const QString& name, bool ticked)
{
    ParameterEntry* e = find(name);
    if (!e || !e->editable || e->kind != ParameterEntry::Kind::Option)
        return false;
    e->value = ticked ? QStringLiteral("1") : QStringLiteral("0");
    return true;
}

void ParameterSet::RestoreBounds()
{
    // Each bound is checked by itself and only from below: 9, 0 or a negative value becomes 100,
    // while 10 or 5000 stays.
    if (MaxItemCount < 10)
        MaxItemCount = kItemBound;
    if (MaxRecordCount < 10)
        MaxRecordCount = kRecordBound;
}

ParameterSet& Parameters()
{
    static ParameterSet parameters;
    return parameters;
}

ParameterTextMap::ParameterTextMap()
{
    // A fresh set rather than Parameters(), so edits made while the program runs do not reach the
    // map.
    const ParameterSet defaults;
    for (const ParameterEntry& e : defaults.entries()) {
        // Options are left out, so asking for one gives "", as ParameterSet::text does.
        if (e.kind == ParameterEntry::Kind::Text)
            m_texts.insert(e.name, e.value);
    }
}

namespace {
ParameterTexts* g_texts = nullptr;
}

ParameterTexts& ParaTexts()
{
    // Decided on each call, so a new binding counts from the next call on, while a reference kept
    // from earlier still names the old object.
    return g_texts ? *g_texts : Parameters();
}

void SetParaTexts(ParameterTexts* texts)
{
    g_texts = texts;
}

}  // namespace hostra
