#include "server/tools/DemoData.h"

#include "server/core/DatabaseCommands.h"
#include "shared/protocol/ProtocolWords.h"
#include "shared/text/TimeStamp.h"
#include "shared/text/WireCodec.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <initializer_list>
#include <utility>
#include <vector>

namespace tavo::demo {

namespace {

const QString kLineEnd = QStringLiteral("\r\n");

using Pair = std::pair<const char16_t*, const char16_t*>;

struct Entry {
    const char16_t* content;  // 内容
    const char16_t* key;      // 快捷键
    std::vector<Pair> more = {};  // the category's own fields (a room type's prices)
};

struct Category {
    const char16_t* name;
    std::vector<Entry> entries;
};

// The lists the built windows fill (经办单位 in the account editor) and the
// ones most windows of the front office name, a few entries each.
const Category kCategories[] = {
    {u"经办单位", {{u"总经理室", u"ZJLS"}, {u"前厅部", u"QTB"}, {u"客房部", u"KFB"}, {u"财务部", u"CWB"}}},
    {u"部门名称",
     {{u"前厅部", u"QTB"}, {u"客房部", u"KFB"}, {u"餐饮部", u"CYB"}, {u"财务部", u"CWB"}, {u"工程部", u"GCB"}}},
    {u"岗位定义", {{u"经理", u"JL"}, {u"前台接待", u"QTJD"}, {u"收银员", u"SYY"}, {u"客房服务员", u"KFFWY"}}},
    {u"支付方式", {{u"现金", u"XJ"}, {u"信用卡", u"XYK"}, {u"支票", u"ZP"}, {u"挂账", u"GZ"}}},
    {u"结算地点", {{u"前台", u"QT"}, {u"餐厅", u"CT"}, {u"商场", u"SC"}}},
    {u"计量单位", {{u"个", u"G"}, {u"份", u"F"}, {u"瓶", u"P"}, {u"次", u"C"}}},
    // The room types with their prices: the room set-up window's type list
    // and the room-price table. A kind named with "前台" lets the desk agree
    // another price at check-in.
    {u"客房类型",
     {{u"标准间", u"BZJ", {{u"房价", u"180"}, {u"前台议价", u"160"}, {u"钟点价", u"60"}}},
      {u"大床房", u"DCF", {{u"房价", u"288"}, {u"前台议价", u"258"}, {u"钟点价", u"80"}}},
      {u"套房", u"TF", {{u"房价", u"480"}, {u"前台议价", u"420"}, {u"钟点价", u" "}}}}},
    // The room statuses of the room-status board with their colours (red +
    // 256 green + 65536 blue), and those a registration gives.
    {u"房态",
     {{u"空房", u"KF", {{u"颜色", u"65280"}}},
      {u"住人", u"ZR", {{u"颜色", u"255"}}},
      {u"维修", u"WX", {{u"颜色", u"8421504"}}},
      {u"脏房", u"ZF", {{u"颜色", u"65535"}}}}},
    {u"入住房态", {{u"住人", u"ZR"}, {u"包房", u"BF"}, {u"钟点", u"ZD"}}},
    // What the guest registration offers: document kinds, posts, purposes of
    // the stay and the usual remarks.
    {u"证件名称",
     {{u"身份证", u"SFZ"}, {u"护照", u"HZ"}, {u"军官证", u"JGZ"}, {u"港澳通行证", u"GATXZ"}, {u"台胞证", u"TBZ"}}},
    {u"职务职称", {{u"干部", u"GB"}, {u"经理", u"JL"}, {u"职员", u"ZY"}, {u"工程师", u"GCS"}, {u"教师", u"JS"}}},
    {u"停留事由", {{u"公务旅行", u"GWLX"}, {u"商务洽谈", u"SWQT"}, {u"旅游", u"LY"}, {u"探亲访友", u"TQFY"}, {u"会议", u"HY"}}},
    {u"注释选择", {{u"含早餐", u"HZC"}, {u"不含早餐", u"BHZC"}, {u"需要叫醒", u"XYJX"}, {u"无烟房", u"WYF"}}},
    // The kinds of deposit and credit a folio takes: money received (现金,
    // 预付) or a credit limit.
    {u"信用保证种类", {{u"现金押金", u"XJYJ"}, {u"信用卡预授权", u"XYKYSQ"}, {u"支票预付", u"ZPYF"}, {u"单位担保", u"DWDB"}}},
    // The statuses of rooms that can take guests (check-in and room change),
    // what a vacated room becomes, and the usual reasons for a room change.
    {u"可售房态", {{u"空房", u"KF"}, {u"住人", u"ZR"}, {u"包房", u"BF"}, {u"钟点", u"ZD"}}},
    {u"使用后房态", {{u"脏房", u"ZF"}, {u"空房", u"KF"}, {u"维修", u"WX"}}},
    // The statuses of the rooms whose guests the night audit bills.
    {u"结算房态", {{u"住人", u"ZR"}, {u"包房", u"BF"}, {u"长包房", u"CBF"}}},
    {u"换房原因", {{u"噪音", u"ZY"}, {u"设施故障", u"SSGZ"}, {u"客人要求", u"KRYQ"}}},
    // The lists of the front-office registers: receivables, room repairs,
    // lost and found.
    {u"收款原因", {{u"房费", u"FF"}, {u"餐费", u"CF"}, {u"会议费", u"HYF"}}},
    {u"收款状态", {{u"未收", u"WS"}, {u"催收", u"CS"}, {u"部分收回", u"BFSH"}}},
    {u"收款结果", {{u"已收", u"YS"}, {u"减免", u"JM"}, {u"坏账", u"HZ"}}},
    {u"维修原因", {{u"漏水", u"LS"}, {u"电器故障", u"DQGZ"}, {u"家具损坏", u"JJSH"}}},
    {u"目前状态", {{u"停用", u"TY"}, {u"可用", u"KY"}, {u"限用", u"XY"}}},
    {u"维修结果", {{u"修好", u"XH"}, {u"待料", u"DL"}, {u"报废", u"BF"}}},
    {u"失物拾到地点", {{u"大堂", u"DT"}, {u"客房", u"KF"}, {u"餐厅", u"CT"}}},
    {u"失物处理结果", {{u"已认领", u"YRL"}, {u"上交", u"SJ"}, {u"销毁", u"XH"}}},
    // The supplier card's trade and region lists and the credit grades.
    {u"行业", {{u"食品", u"SP"}, {u"洗涤用品", u"XDYP"}, {u"布草", u"BC"}}},
    {u"省市名称", {{u"甘肃", u"GS"}, {u"北京", u"BJ"}, {u"上海", u"SH"}}},
    {u"信用等级", {{u"甲等", u"JD"}, {u"乙等", u"YD"}, {u"丙等", u"BD"}}},
    // The timed reminders' lists: the kinds that have rules, usual tasks and
    // results.
    {u"定时任务种类", {{u"单次", u"DC"}, {u"每天", u"MT"}, {u"每周", u"MZ"}, {u"每月", u"MY"}}},
    {u"定时任务内容", {{u"叫醒服务", u"JXFW"}, {u"交接班", u"JJB"}, {u"查房", u"CF"}}},
    {u"定时任务结果", {{u"已完成", u"YWC"}, {u"已通知", u"YTZ"}, {u"顺延", u"SY"}}},
};

// A few rooms of those types, as the room set-up window writes them.
struct Room {
    const char16_t* number;
    const char16_t* floor;
    const char16_t* beds;
    const char16_t* type;
    const char16_t* status;  // 房态 as the board sets it; "" for none
};
const Room kRooms[] = {
    {u"101", u"1", u"2", u"标准间", u"空房"},
    {u"102", u"1", u"1", u"大床房", u"维修"},
    {u"201", u"2", u"2", u"套房", u""},
};

QString Element(const QString& name, const QString& value)
{
    return QLatin1Char('<') + name + QLatin1Char('>') + value + QStringLiteral("</") + name + QLatin1Char('>');
}

// A record as the store writes it: the tags on lines of their own around the
// value, which carries no line break at either end.
QString StoredRecord(const QString& key, QString value)
{
    if (value.endsWith(kLineEnd))
        value.chop(2);
    return QLatin1Char('<') + key + QLatin1Char('>') + kLineEnd + value + kLineEnd + QStringLiteral("</") + key +
           QLatin1Char('>') + kLineEnd;
}

// The entries as the category editor saves them: 记录01, 记录02, ... each
// holding 编号, 内容 and 快捷键, elements joined by CR LF.
QString CategoryContent(const std::vector<Entry>& entries)
{
    QStringList records;
    int position = 0;
    for (const Entry& entry : entries) {
        ++position;
        const QString number = QStringLiteral("%1").arg(position, 2, 10, QLatin1Char('0'));
        QString fields = Element(QStringLiteral("编号"), number) + kLineEnd +
                         Element(QStringLiteral("内容"), QString::fromUtf16(entry.content)) + kLineEnd +
                         Element(QStringLiteral("快捷键"), QString::fromUtf16(entry.key));
        for (const Pair& field : entry.more)
            fields += kLineEnd + Element(QString::fromUtf16(field.first), QString::fromUtf16(field.second));
        // entries are named 记录 + their number
        records << Element(protocol::arg::kKey + number, fields);
    }
    return records.join(kLineEnd);
}

// One print-format cell as the database tree lays it out: one field a line,
// indented two blanks below its cell.
QString Cell(const QString& number, std::initializer_list<Pair> fields)
{
    QString text = QLatin1Char('<') + number + QLatin1Char('>') + kLineEnd;
    for (const Pair& field : fields)
        text += QStringLiteral("  ") + Element(QString::fromUtf16(field.first), QString::fromUtf16(field.second)) +
                kLineEnd;
    return text + QStringLiteral("</") + number + QLatin1Char('>') + kLineEnd;
}

QString Section(std::initializer_list<Pair> settings, const QStringList& cells)
{
    QString text;
    for (const Pair& setting : settings)
        text += Element(QString::fromUtf16(setting.first), QString::fromUtf16(setting.second)) + kLineEnd;
    return text + cells.join(QString());
}

// The paper item's records: width, height and margins (cm), as given.
QString Paper(std::initializer_list<Pair> settings)
{
    QString text;
    for (const Pair& setting : settings)
        text += StoredRecord(QString::fromUtf16(setting.first), QString::fromUtf16(setting.second));
    return text;
}

QString Description()
{
    return MakeDatabaseDescription(QStringLiteral("自动创建"), TimeStampNow()) + kLineEnd;
}

// The entry of dir named like name in any letter case, as the server matches
// names; empty when there is none.
QString FindEntry(const QDir& dir, const QString& name)
{
    const QStringList entries = dir.entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);
    for (const QString& entry : entries)
        if (entry.compare(name, Qt::CaseInsensitive) == 0)
            return entry;
    return QString();
}

}  // namespace

QString CategoryDatabaseText()
{
    QString text = Description();
    for (const Category& category : kCategories)
        text += StoredRecord(QString::fromUtf16(category.name), CategoryContent(category.entries));
    return text;
}

QString RoomDatabaseText()
{
    QString rooms;
    for (const Room& room : kRooms) {
        const QString number = QString::fromUtf16(room.number);
        QString record = Element(QStringLiteral("房间号"), number) + kLineEnd +
                         Element(QStringLiteral("楼层号"), QString::fromUtf16(room.floor)) + kLineEnd +
                         Element(QStringLiteral("床位数"), QString::fromUtf16(room.beds)) + kLineEnd +
                         Element(QStringLiteral("客房类型"), QString::fromUtf16(room.type));
        const QString status = QString::fromUtf16(room.status);
        if (!status.isEmpty())
            record += kLineEnd + Element(QStringLiteral("房态"), status);
        rooms += StoredRecord(number, record);
    }
    return Description() + QStringLiteral("<客房基本信息>") + kLineEnd + rooms + QStringLiteral("</客房基本信息>") +
           kLineEnd;
}

QString DepositFormatDatabaseText()
{
    const QString paper = Paper({{u"纸宽", u"21"}, {u"纸高", u"14.8"}, {u"左边界", u"1.5"}, {u"右边界", u"1.5"},
                                 {u"上边界", u"1"}, {u"下边界", u"1"}});
    const QString title = Section({{u"默认字体", u"黑体"}, {u"默认字号", u"16"}, {u"高度", u"1.5"}},
                                  {Cell(QStringLiteral("00"), {{u"字体", u"黑体"},
                                                               {u"字号", u"16"},
                                                               {u"左边界", u"5"},
                                                               {u"上边界", u"0.2"},
                                                               {u"单元宽", u"8"},
                                                               {u"单元高", u"1"},
                                                               {u"方式", u"居中"},
                                                               {u"文本", u"宾客押金凭证"}})});
    // The captions, each left of the data cell of the same line.
    const struct {
        const char16_t* number;
        const char16_t* left;
        const char16_t* top;
        const char16_t* text;
    } captions[] = {{u"00", u"1", u"1.5", u"日期时间："}, {u"01", u"1", u"2.5", u"结账号："},
                    {u"02", u"1", u"3.5", u"客人姓名："}, {u"03", u"10", u"2.5", u"房间号："},
                    {u"04", u"10", u"3.5", u"房间电话："}, {u"05", u"1", u"4.5", u"实收金额："},
                    {u"06", u"1", u"5.5", u"说明："},     {u"07", u"1", u"7", u"经手人："},
                    {u"08", u"10", u"7", u"客人签字："}};
    QStringList head;
    for (const auto& c : captions)
        head << Cell(QString::fromUtf16(c.number),
                     {{u"字体", u"宋体"}, {u"字号", u"12"}, {u"左边界", c.left}, {u"上边界", c.top}, {u"文本", c.text}});
    // The data cells: 00 date and time, 01 folio, 02 guest, 03 room, 04 room
    // telephone, 06 money received, 07 kind, payment and remark, 08 the
    // operator. Their own texts are empty: the receipt fills them.
    const struct {
        const char16_t* number;
        const char16_t* left;
        const char16_t* top;
        const char16_t* width;
    } data[] = {{u"00", u"3.5", u"1", u"6"},  {u"01", u"3.5", u"2", u"4"},  {u"02", u"3.5", u"3", u"6"},
                {u"03", u"12.5", u"2", u"4"}, {u"04", u"12.5", u"3", u"4"}, {u"06", u"3.5", u"4", u"6"},
                {u"07", u"3.5", u"5", u"14"}, {u"08", u"3.5", u"6.5", u"4"}};
    QStringList body;
    for (const auto& c : data)
        body << Cell(QString::fromUtf16(c.number),
                     {{u"字体", u"宋体"}, {u"字号", u"12"}, {u"左边界", c.left}, {u"上边界", c.top}, {u"单元宽", c.width}});
    return Description() + QStringLiteral("<纸张>") + kLineEnd + paper + QStringLiteral("</纸张>") + kLineEnd +
           QStringLiteral("<宾客押金凭证>") + kLineEnd + StoredRecord(QStringLiteral("标题"), title) +
           StoredRecord(QStringLiteral("表头"), Section({{u"默认字体", u"宋体"}, {u"默认字号", u"12"}}, head)) +
           StoredRecord(QStringLiteral("表芯"), Section({{u"默认字体", u"宋体"}, {u"默认字号", u"12"}, {u"高度", u"7"}}, body)) +
           QStringLiteral("</宾客押金凭证>") + kLineEnd;
}

// A small guest registration sheet: a caption, labels, and the data cells the
// check-in desk fills (35 rooms, 37 date, 34 folio, 00 name, 06 document,
// 54 receptionist) left blank.
QString RegistrationSheetDatabaseText()
{
    const QString paper = StoredRecord(QStringLiteral("纸宽"), QStringLiteral("21")) +
                          StoredRecord(QStringLiteral("纸高"), QStringLiteral("14.8"));
    const QString title = Section({{u"默认字体", u"黑体"}, {u"默认字号", u"16"}, {u"高度", u"1.5"}},
                                  {Cell(QStringLiteral("00"), {{u"左边界", u"5"},
                                                               {u"上边界", u"0.2"},
                                                               {u"单元宽", u"8"},
                                                               {u"单元高", u"1"},
                                                               {u"方式", u"居中"},
                                                               {u"文本", u"旅客住宿登记单"}})});
    QStringList cells;
    const struct {
        const char16_t* number;
        const char16_t* left;
        const char16_t* top;
        const char16_t* text;
    } layout[] = {{u"42", u"1", u"0", u"房号"},   {u"35", u"3.5", u"0", u""},  {u"43", u"11", u"0", u"日期"},
                  {u"37", u"13.5", u"0", u""},    {u"44", u"1", u"1", u"姓名"}, {u"00", u"3.5", u"1", u""},
                  {u"46", u"11", u"1", u"结账号"}, {u"34", u"13.5", u"1", u""}, {u"45", u"1", u"2", u"证件号码"},
                  {u"06", u"3.5", u"2", u""},     {u"47", u"11", u"2", u"接待"}, {u"54", u"13.5", u"2", u""}};
    for (const auto& c : layout)
        cells << Cell(QString::fromUtf16(c.number), {{u"左边界", c.left},
                                                     {u"上边界", c.top},
                                                     {u"单元宽", u"6"},
                                                     {u"单元高", u"0.8"},
                                                     {u"方式", u"左对齐"},
                                                     {u"文本", c.text}});
    const QString body = Section({{u"默认字体", u"宋体"}, {u"默认字号", u"12"}, {u"高度", u"3"}}, cells);
    return Description() + QStringLiteral("<纸张>") + kLineEnd + paper + QStringLiteral("</纸张>") + kLineEnd +
           QStringLiteral("<旅客住宿登记单>") + kLineEnd + StoredRecord(QStringLiteral("标题"), title) +
           StoredRecord(QStringLiteral("表芯"), body) + QStringLiteral("</旅客住宿登记单>") + kLineEnd;
}

QString RoomChangeFormatDatabaseText()
{
    const QString paper = StoredRecord(QStringLiteral("纸宽"), QStringLiteral("21")) +
                          StoredRecord(QStringLiteral("纸高"), QStringLiteral("14.8"));
    const QString title = Section({{u"默认字体", u"黑体"}, {u"默认字号", u"16"}},
                                  {Cell(QStringLiteral("00"), {{u"左边界", u"6"}, {u"上边界", u"0.2"}, {u"单元宽", u"7"},
                                                               {u"单元高", u"1"}, {u"方式", u"居中"},
                                                               {u"文本", u"客人换房通知单"}})});
    // The new room, the date and the time after their captions.
    const QString body = Section(
        {},
        {Cell(QStringLiteral("01"), {{u"字体", u"宋体"}, {u"字号", u"12"}, {u"左边界", u"1"}, {u"上边界", u"1"},
                                     {u"单元宽", u"5"}, {u"单元高", u"0.8"}, {u"文本", u"新房间"}}),
         Cell(QStringLiteral("02"), {{u"左边界", u"7"}, {u"上边界", u"1"}, {u"单元宽", u"5"}, {u"单元高", u"0.8"}}),
         Cell(QStringLiteral("03"), {{u"左边界", u"13"}, {u"上边界", u"1"}, {u"单元宽", u"5"}, {u"单元高", u"0.8"}})});
    // One line per guest: name, sex, document kind and number.
    const QString guests = Section(
        {},
        {Cell(QStringLiteral("01"), {{u"字体", u"宋体"}, {u"字号", u"11"}, {u"左边界", u"1"}, {u"上边界", u"2"}}),
         Cell(QStringLiteral("02"), {{u"左边界", u"5"}, {u"上边界", u"2"}}),
         Cell(QStringLiteral("06"), {{u"左边界", u"7"}, {u"上边界", u"2"}}),
         Cell(QStringLiteral("07"), {{u"左边界", u"10"}, {u"上边界", u"2"}})});
    return Description() + QStringLiteral("<纸张>") + kLineEnd + paper + QStringLiteral("</纸张>") + kLineEnd +
           QStringLiteral("<客人换房通知单>") + kLineEnd + StoredRecord(QStringLiteral("标题"), title) +
           StoredRecord(QStringLiteral("表芯"), body) + StoredRecord(QStringLiteral("表芯1"), guests) +
           QStringLiteral("</客人换房通知单>") + kLineEnd;
}

QString AuditLogFormatDatabaseText()
{
    const QString paper = Paper({{u"纸宽", u"21"}, {u"纸高", u"29.7"}, {u"左边界", u"1.5"}, {u"右边界", u"1"},
                                 {u"上边界", u"1.5"}, {u"下边界", u"1.5"}});
    // Where the first line goes, the font and the spacing of the lines.
    const QString body = Section({{u"左边界", u"0.5"},
                                  {u"上边界", u"0.5"},
                                  {u"粗体", u"0"},
                                  {u"字号", u"10"},
                                  {u"行距", u"0.6"},
                                  {u"字体", u"宋体"}},
                                 {});
    return Description() + QStringLiteral("<纸张>") + kLineEnd + paper + QStringLiteral("</纸张>") + kLineEnd +
           QStringLiteral("<夜审记录清单>") + kLineEnd + StoredRecord(QStringLiteral("正文"), body) +
           QStringLiteral("</夜审记录清单>") + kLineEnd;
}

// The supply-information card: a caption, the labels in 表头 and beside them
// the 表芯 cells the card fills (01 merchant, 08 address, 09 contact, 11
// postal code, 13 telephone, 14 fax, 15 e-mail).
QString SupplyInfoFormatDatabaseText()
{
    const QString paper = StoredRecord(QStringLiteral("纸宽"), QStringLiteral("21")) +
                          StoredRecord(QStringLiteral("纸高"), QStringLiteral("14.8"));
    const QString title = Section({{u"默认字体", u"黑体"}, {u"默认字号", u"16"}, {u"高度", u"1.5"}},
                                  {Cell(QStringLiteral("00"), {{u"左边界", u"5"},
                                                               {u"上边界", u"0.2"},
                                                               {u"单元宽", u"8"},
                                                               {u"单元高", u"1"},
                                                               {u"方式", u"居中"},
                                                               {u"文本", u"供应信息"}})});
    const struct {
        const char16_t* label;
        const char16_t* cell;
        const char16_t* top;
    } rows[] = {{u"商户名称", u"01", u"0"},   {u"地址", u"08", u"0.8"}, {u"联系人", u"09", u"1.6"},
                {u"邮政编码", u"11", u"2.4"}, {u"电话", u"13", u"3.2"}, {u"传真", u"14", u"4"},
                {u"邮箱", u"15", u"4.8"}};
    QStringList labels, values;
    int n = 0;
    for (const auto& row : rows) {
        labels << Cell(QStringLiteral("%1").arg(n++, 2, 10, QLatin1Char('0')),
                       {{u"左边界", u"1"}, {u"上边界", row.top}, {u"单元宽", u"3"}, {u"单元高", u"0.8"},
                        {u"方式", u"左对齐"}, {u"文本", row.label}});
        values << Cell(QString::fromUtf16(row.cell), {{u"左边界", u"4.5"},
                                                      {u"上边界", row.top},
                                                      {u"单元宽", u"12"},
                                                      {u"单元高", u"0.8"},
                                                      {u"方式", u"左对齐"}});
    }
    const QString head = Section({{u"默认字体", u"宋体"}, {u"默认字号", u"12"}}, labels);
    const QString body = Section({{u"默认字体", u"宋体"}, {u"默认字号", u"12"}, {u"高度", u"6"}}, values);
    return Description() + QStringLiteral("<纸张>") + kLineEnd + paper + QStringLiteral("</纸张>") + kLineEnd +
           QStringLiteral("<供应信息打印>") + kLineEnd + StoredRecord(QStringLiteral("标题"), title) +
           StoredRecord(QStringLiteral("表头"), head) + StoredRecord(QStringLiteral("表芯"), body) +
           QStringLiteral("</供应信息打印>") + kLineEnd;
}

// An envelope: the postal code at the top left, the address, the addressee
// with the person in charge and the form of address, the list number at the
// bottom right and the three closing lines (the sender) above it.
QString LabelFormatDatabaseText()
{
    const QString paper = StoredRecord(QStringLiteral("纸宽"), QStringLiteral("22")) +
                          StoredRecord(QStringLiteral("纸高"), QStringLiteral("11")) +
                          StoredRecord(QStringLiteral("左边界"), QStringLiteral("0.5")) +
                          StoredRecord(QStringLiteral("上边界"), QStringLiteral("0.5"));
    const QString head = Section({{u"默认字体", u"宋体"}, {u"默认字号", u"9"}},
                                 {Cell(QStringLiteral("00"), {{u"左边界", u"18"},
                                                              {u"上边界", u"0.3"},
                                                              {u"单元宽", u"2.4"},
                                                              {u"单元高", u"2.8"},
                                                              {u"方式", u"居中"},
                                                              {u"文本", u"贴邮票处"}})});
    const struct {
        const char16_t* cell;
        const char16_t* left;
        const char16_t* top;
        const char16_t* size;
    } cells[] = {{u"00", u"1", u"0.8", u"16"},  {u"01", u"1.5", u"2.6", u"14"}, {u"02", u"3", u"4.6", u"18"},
                 {u"03", u"3", u"6", u"14"},    {u"04", u"6", u"6", u"14"},     {u"05", u"18", u"9.4", u"9"},
                 {u"06", u"11", u"7.2", u"11"}, {u"07", u"11", u"7.9", u"11"},  {u"08", u"11", u"8.6", u"11"}};
    QStringList body;
    for (const auto& cell : cells)
        body << Cell(QString::fromUtf16(cell.cell),
                     {{u"左边界", cell.left}, {u"上边界", cell.top}, {u"字号", cell.size}, {u"方式", u"左对齐"}});
    const QString bodySection = Section({{u"默认字体", u"宋体"}, {u"默认字号", u"12"}}, body);
    return Description() + QStringLiteral("<纸张>") + kLineEnd + paper + QStringLiteral("</纸张>") + kLineEnd +
           QStringLiteral("<标准信封>") + kLineEnd + StoredRecord(QStringLiteral("表头"), head) +
           StoredRecord(QStringLiteral("表芯"), bodySection) + QStringLiteral("</标准信封>") + kLineEnd;
}

// The call-accounting rate database with the parameter table an installation
// brings along (item 系统参数); the rate list itself starts empty.
QString RateDatabaseText()
{
    QFile sample(QStringLiteral(":/data/fee-parameters.txt"));
    if (!sample.open(QIODevice::ReadOnly))
        return QString();
    return Description() + QStringLiteral("<系统参数>") + kLineEnd + QString::fromUtf8(sample.readAll()) +
           QStringLiteral("</系统参数>") + kLineEnd;
}

QString ExtensionDatabaseText()
{
    const struct {
        const char16_t* number;
        const char16_t* owner;
        const char16_t* user;
    } extensions[] = {{u"8001", u"前台", u"张三"}, {u"8002", u"客房部", u"李四"}, {u"8003", u"客房部", u"王五"}};
    QString records;
    for (const auto& extension : extensions) {
        const QString record = Element(QStringLiteral("所有者"), QString::fromUtf16(extension.owner)) + kLineEnd +
                               Element(QStringLiteral("使用者"), QString::fromUtf16(extension.user)) + kLineEnd +
                               Element(QStringLiteral("收费参数"), QStringLiteral("11111111")) + kLineEnd +
                               Element(QStringLiteral("减免参数"), QStringLiteral("00000000"));
        records += StoredRecord(QString::fromUtf16(extension.number), record);
    }
    return Description() + QStringLiteral("<分机信息>") + kLineEnd + records + QStringLiteral("</分机信息>") + kLineEnd;
}

bool WriteDatabaseIfMissing(const QString& serverDir, const QString& folder, const QString& file,
                            const QString& text, QTextStream& out)
{
    QDir dir(serverDir);
    const QString existingFolder = FindEntry(dir, folder);
    const QString folderName = existingFolder.isEmpty() ? folder : existingFolder;
    if (existingFolder.isEmpty() && !dir.mkdir(folderName)) {
        out << "cannot make the folder " << dir.filePath(folderName) << '\n';
        return false;
    }
    dir.cd(folderName);
    const QString existingFile = FindEntry(dir, file);
    if (!existingFile.isEmpty()) {
        out << "kept " << dir.filePath(existingFile) << '\n';
        return true;
    }
    const QString path = dir.filePath(file);
    QSaveFile saved(path);
    if (!saved.open(QIODevice::WriteOnly) || saved.write(EncodeWireText(text)) < 0 || !saved.commit()) {
        out << "cannot write " << path << '\n';
        return false;
    }
    out << "created " << path << '\n';
    return true;
}

bool MakeDemoData(const QString& serverDir, QTextStream& out)
{
    bool ok = WriteDatabaseIfMissing(serverDir, kCategoryFolder, kCategoryFile, CategoryDatabaseText(), out);
    ok = WriteDatabaseIfMissing(serverDir, kFormatFolder, kDepositFormatFile, DepositFormatDatabaseText(), out) &&
         ok;
    ok = WriteDatabaseIfMissing(serverDir, kFormatFolder, kRegistrationSheetFile, RegistrationSheetDatabaseText(),
                                out) &&
         ok;
    ok = WriteDatabaseIfMissing(serverDir, kFormatFolder, kRoomChangeFormatFile, RoomChangeFormatDatabaseText(), out) &&
         ok;
    ok = WriteDatabaseIfMissing(serverDir, kFormatFolder, kAuditLogFormatFile, AuditLogFormatDatabaseText(), out) &&
         ok;
    ok = WriteDatabaseIfMissing(serverDir, kRoomFolder, kRoomFile, RoomDatabaseText(), out) && ok;
    ok = WriteDatabaseIfMissing(serverDir, kSupplyInfoFormatFolder, kSupplyInfoFormatFile,
                                SupplyInfoFormatDatabaseText(), out) &&
         ok;
    ok = WriteDatabaseIfMissing(serverDir, kLabelFormatFolder, kLabelFormatFile, LabelFormatDatabaseText(), out) &&
         ok;
    const QString rates = RateDatabaseText();
    if (rates.isEmpty()) {
        out << "the rate sample is missing from the program\n";
        ok = false;
    } else {
        ok = WriteDatabaseIfMissing(serverDir, kRateFolder, kRateFile, rates, out) && ok;
    }
    ok = WriteDatabaseIfMissing(serverDir, kRateFolder, kStationFile, ExtensionDatabaseText(), out) && ok;
    return ok;
}

}  // namespace tavo::demo
