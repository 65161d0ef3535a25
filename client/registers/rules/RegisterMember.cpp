/*
 * Builds the fixed descriptions of three registers, receivables, room repairs and lost property,
 * as plain tables of columns, buttons, checks and message texts. A private maker fills each
 * description, and a public accessor keeps the result in a static, so callers share one read-only
 * instance for the life of the program. Inside a description the parts refer to each other by
 * number: the required fields and the result, person and unit columns are positions in the column
 * list, counted from 0. Changing the column order therefore means changing those numbers in the
 * same maker.
 */
#include "client/registers/rules/RegisterMember.h"

namespace hostra {

namespace {

using K = FieldKind;
using P = Proposal;
constexpr FieldPhase kEntry = FieldPhase::Entry;
constexpr FieldPhase kResult = FieldPhase::Result;

// Fills one column in the order of the struct's members, so a new member in RegisterColumn needs a
// matching place here. Without a label the caption serves as both; a separate label changes the
// text beside the control while the caption stays the record's tag.
RegisterColumn Col(const char16_t* caption, const char* control, K kind, FieldPhase phase = kEntry,
                   P proposal = P::Empty, const char16_t* category = u"", const char16_t* label = nullptr)
{
    return {QString::fromUtf16(caption),
            QString::fromLatin1(control),
            QString::fromUtf16(label ? label : caption),
            kind,
            phase,
            QString::fromUtf16(category),
            proposal};
}

// The side defaults to the entry tab, so a member without tabs can leave it out.
RegisterButton Btn(ButtonRole role, const char* control, const char16_t* toolTip, FieldPhase side = kEntry)
{
    return {role, QString::fromLatin1(control), QString::fromUtf16(toolTip), side};
}

// Shared by receivables and repairs. These two fields show the session's operator; the person and
// department stored in an entry come from the columns proposing OperatorName and OperatorDept.
QList<OperatorField> OfficeOperators()
{
    return {{QStringLiteral("Jsr"), QStringLiteral("经手人"), OperatorValue::Name, kEntry},
            {QStringLiteral("Jbdw"), QStringLiteral("经办单位"), OperatorValue::Dept, kEntry}};
}

// An entry here can be settled at once: addStoresResult keeps its default of true, so a result
// chosen before the add is stored with it.
RegisterMember MakeReceivables()
{
    RegisterMember m;
    m.window = QStringLiteral("frmYsk");
    m.caption = QStringLiteral("应收款管理");
    m.folderParam = QStringLiteral("YskDbLj");
    m.fileParam = QStringLiteral("YskDB");
    m.item = QStringLiteral("应收款信息");
    m.grid = QStringLiteral("YskQd");
    // The first seven columns (0 to 6) are written by the add, the last three (7 to 9) by the
    // settling. Each caption is also a record tag, so rewording one changes the name its values
    // are stored under.
    m.columns = {
        Col(u"应收款单号", "Yskdh", K::Key),
        Col(u"金额", "Je", K::Amount),
        Col(u"目前状态", "Mqzt", K::Combo, kEntry, P::Empty, u"收款状态"),
        Col(u"收款原因", "Yskyy", K::Combo, kEntry, P::Empty, u"收款原因"),
        Col(u"应收日期", "Ysrq", K::Date, kEntry, P::Now),
        Col(u"应收单位", "Ysdw", K::Text, kEntry, P::OperatorDept),
        Col(u"应收人", "Ysr", K::Text, kEntry, P::OperatorName),
        Col(u"收款结果", "Skjg", K::Combo, kResult, P::Empty, u"收款结果"),
        Col(u"收款日期", "Skrq", K::Date, kResult, P::Now),
        Col(u"收款人", "Skr", K::Text, kResult, P::OperatorName),
    };
    m.operators = OfficeOperators();
    m.buttons = {
        Btn(ButtonRole::Add, "CmdAdd",
            u"输入新的信息以后，请单击本按钮增加;如果应收款单号相同,则清空缓冲区重新输入."),
        Btn(ButtonRole::Settle, "CmdModify",
            u"请先从上边列表框中选择记录，输入应收款处理结果信息,单击本按钮后，完成。"),
        Btn(ButtonRole::Delete, "cmdDel", u"请先从上边列表框中选择某条信息记录！点击本按钮删除."),
        Btn(ButtonRole::Range, "CmdRange",
            u"对所有的应收款信息进行整理,将完成的应收款信息删除,移到历史资料数据库中."),
        Btn(ButtonRole::History, "HistCmd", u"查询应收款历史信息，请单击本按钮！"),
        Btn(ButtonRole::File, "CmdFile", u"按照当前清单生成文本文件供引用。"),
        Btn(ButtonRole::Print, "CmdPrint", u"打印应收款清单！"),
    };
    // The order here is the order of the messages, not of the columns: with all three fields empty
    // the user is told about the reason (3) first, then the amount (1), then the state (2). The
    // amount has the non-zero check, so "0.00" counts as missing although the cell is not empty.
    m.required = {{3, false, QStringLiteral("收款原因必须说明!")},
                  {1, true, QStringLiteral("应收款金额必须说明!")},
                  {2, false, QStringLiteral("目前应收款所处状态必须说明!")}};
    m.saveFailed = QStringLiteral("应收款保存失败?");
    m.settleWithoutResult = QStringLiteral("收款结果没有确定,不能完成收款!");
    m.settleFailed = QStringLiteral("应收款数据库存取错误!");
    // Column 7 is the result. The delete rule compares 6 and 5, the person and unit that entered
    // the claim, and not column 9, the person who settled it.
    m.resultCol = 7;
    m.personCol = 6;
    m.unitCol = 5;
    m.deleteNotToday = QStringLiteral("为了防止误操作，系统只能删除当天增加的信息，而且从后往前删，"
                                      "以前的应收款请用应收款中的取消、中止等方法完成！");
    m.deleteNotOwn = QStringLiteral("为了防止误操作，系统只允许删除本人添加当天增加的应收款信息，而且从后往前删，"
                                    "以前的或别人应收款请用应收款中的取消、中止等方法完成！");
    m.listTitle = QStringLiteral("应收款信息清单");
    m.historyQueryCaption = QStringLiteral("请输入应收款信息历史资料查询组合条件");
    m.historyResultCaption = QStringLiteral("应收款信息清单");
    return m;
}

// Has the same ten-column shape as the receivables, so the result, person and unit positions
// agree; the captions, categories and texts differ. The state combo shares its control name with
// the receivables but takes its list from another category.
RegisterMember MakeRepairs()
{
    RegisterMember m;
    m.window = QStringLiteral("frmWX");
    m.caption = QStringLiteral("客房维修计划");
    m.folderParam = QStringLiteral("WxDbLj");
    m.fileParam = QStringLiteral("WxDb");
    m.item = QStringLiteral("维修信息");
    m.grid = QStringLiteral("WxxxQd");
    // The room column is stored under its caption 房间号 but labelled 房号. Code looking for it by name
    // has to use the caption.
    m.columns = {
        Col(u"维修单号", "Wxdh", K::Key),
        Col(u"房间号", "Fh", K::Text, kEntry, P::Empty, u"", u"房号"),
        Col(u"目前状态", "Mqzt", K::Combo, kEntry, P::Empty, u"目前状态"),
        Col(u"维修原因", "Wxyy", K::Combo, kEntry, P::Empty, u"维修原因"),
        Col(u"报修日期", "Bxrq", K::Date, kEntry, P::Now),
        Col(u"报修单位", "Bxdw", K::Text, kEntry, P::OperatorDept),
        Col(u"报修人", "Bxr", K::Text, kEntry, P::OperatorName),
        Col(u"维修结果", "Wxjg", K::Combo, kResult, P::Empty, u"维修结果"),
        Col(u"维修日期", "Wxrq", K::Date, kResult, P::Now),
        Col(u"维修人", "Wxr", K::Text, kResult, P::OperatorName),
    };
    m.operators = OfficeOperators();
    m.buttons = {
        Btn(ButtonRole::Add, "CmdAdd",
            u"输入新的信息以后，请单击本按钮增加;如果维修单号相同,则清空缓冲区重新输入."),
        Btn(ButtonRole::Settle, "CmdModify",
            u"请先从上边列表框中选择记录，输入或修改好维修信息,单击本按钮后，输入修改信息！"
            u"修改指定的用户信息，即用输入的信息替换清单中的内容"),
        Btn(ButtonRole::Delete, "cmdDel", u"请先从上边列表框中选择某条信息记录！点击本按钮删除."),
        Btn(ButtonRole::Range, "CmdRange", u"对所有的维修信息进行整理,将完成的维修信息删除,移到历史资料数据库中."),
        Btn(ButtonRole::History, "HistCmd", u"查询维修历史信息，请单击本按钮！"),
        Btn(ButtonRole::File, "CmdFile", u"按照当前清单生成文本文件供引用。"),
        Btn(ButtonRole::Print, "CmdPrint", u"打印维修清单！"),
    };
    // The room number is checked as text, not as an amount, so a room called "0" passes while an
    // empty cell is refused.
    m.required = {{3, false, QStringLiteral("维修原因必须说明!")},
                  {1, false, QStringLiteral("维修房号必须说明!")},
                  {2, false, QStringLiteral("目前房间所处状态必须说明!")}};
    m.saveFailed = QStringLiteral("维修计划保存失败?");
    m.settleWithoutResult = QStringLiteral("维修结果没有确定,不能完成维修!");
    m.settleFailed = QStringLiteral("维修数据库存取错误!");
    m.resultCol = 7;
    m.personCol = 6;
    m.unitCol = 5;
    m.deleteNotToday = QStringLiteral("为了防止误操作，系统只能删除当天增加的计划信息，而且从后往前删，"
                                      "以前的计划请用维修中的取消、中止等方法完成！");
    m.deleteNotOwn = QStringLiteral("为了防止误操作，系统只允许删除本人添加当天增加的计划信息，而且从后往前删，"
                                    "以前的或别人计划请用维修中的取消、中止等方法完成！");
    m.listTitle = QStringLiteral("客房维修计划信息清单");
    m.historyQueryCaption = QStringLiteral("请输入维修计划信息历史资料查询组合条件");
    m.historyResultCaption = QStringLiteral("客房维修计划信息清单");
    return m;
}

// The one member with tabs: columns, operators and buttons marked kResult belong to the second
// tab, the others to the first. It has 17 columns, so its positions differ from those of the other
// two members.
RegisterMember MakeLostFound()
{
    RegisterMember m;
    m.window = QStringLiteral("frmShw");
    m.caption = QStringLiteral("失物管理");
    m.folderParam = QStringLiteral("SwDBLj");
    m.fileParam = QStringLiteral("SwDB");
    m.item = QStringLiteral("失物信息");
    m.grid = QStringLiteral("SwxxQd");
    // Columns 0 to 7 belong to the add and 8 to 16 to the settling. The two Operator columns (7
    // and 16) propose Keep because their controls are the read-only operator fields, which the
    // login session fills; a proposal would overwrite them.
    m.columns = {
        Col(u"失物编号", "Swbh", K::Key),
        Col(u"失物描述", "Swms", K::Text),
        Col(u"拾到人", "Sdr", K::Text),
        Col(u"拾到日期", "Sdrq", K::Date, kEntry, P::Now),
        Col(u"拾到时间", "Sdsj", K::Time, kEntry, P::Now, u"", u"时间"),
        Col(u"失物照片", "Swzp", K::Photo),
        Col(u"拾到地点", "Sddd", K::Combo, kEntry, P::Empty, u"失物拾到地点"),
        Col(u"经手人", "Jsr", K::Operator, kEntry, P::Keep),
        Col(u"失主姓名", "Szxm", K::Text, kResult),
        Col(u"证件名称", "Zjmc", K::Combo, kResult, P::Empty, u"", u"证件类别"),
        Col(u"证件编号", "Zjbh", K::Text, kResult),
        Col(u"处理结果", "Cljg", K::Combo, kResult, P::Empty, u"失物处理结果"),
        Col(u"认领日期", "Rlrq", K::Date, kResult, P::Now),
        Col(u"认领时间", "Rlsj", K::Time, kResult, P::Now),
        Col(u"认领照片", "Rlzp", K::Photo, kResult),
        Col(u"认领说明", "Rlsm", K::Text, kResult),
        Col(u"经办人", "Jbr", K::Operator, kResult, P::Keep),
    };
    // The control names must match those of columns 7 and 16, since the same control serves as
    // operator field and as source of the cell. Both hold names, so no department is kept with an
    // entry.
    m.operators = {{QStringLiteral("Jsr"), QStringLiteral("经手人"), OperatorValue::Name, kEntry},
                   {QStringLiteral("Jbr"), QStringLiteral("经办人"), OperatorValue::Name, kResult}};
    // Five buttons sit with the entry fields and four with the result fields. This is also the one
    // member that has the two photo roles.
    m.buttons = {
        Btn(ButtonRole::Add, "CmdAdd",
            u"输入新的失物信息以后，请单击本按钮增加;如果失物单号相同,则清空缓冲区重新输入."),
        Btn(ButtonRole::Delete, "cmdDel",
            u"请先从上边列表框中选择某条信息记录！点击本按钮删除.当然只能删除本人当天添加的信息。"),
        Btn(ButtonRole::Print, "CmdPrint", u"打印当前失物信息清单！"),
        Btn(ButtonRole::File, "CmdFile", u"按照当前清单生成文本文件供引用。"),
        Btn(ButtonRole::ItemPhoto, "CmdPhoto", u"启动摄像头或扫描仪拍摄失物的照片。"),
        Btn(ButtonRole::Range, "CmdRange",
            u"对所有的失物信息进行整理,将已经处理完成的失物信息删除,移到历史资料数据库中.", kResult),
        Btn(ButtonRole::History, "HistCmd", u"查询失物历史信息，请单击本按钮！", kResult),
        Btn(ButtonRole::Settle, "CmdProc", u"确认输入认领信息。", kResult),
        Btn(ButtonRole::ClaimPhoto, "CmdPhoto1", u"必要时拍摄认领者的相片或证件等物件的照片。", kResult),
    };
    m.required = {{1, false, QStringLiteral("失物描述必须说明!")}, {6, false, QStringLiteral("失物拾到地点必须说明!")}};
    m.saveFailed = QStringLiteral("失物信息保存失败?");
    m.settleWithoutResult = QStringLiteral("失物处理结果没有确定,不能完成失物处理过程!");
    m.settleFailed = QStringLiteral("失物数据库存取错误!");
    // The result is column 11 here, so the default of 7 must be replaced: column 7 holds the
    // operator who took the item in, and a filled cell there would make a new entry look settled.
    // With no unit column, -1 makes the delete rule compare the person alone.
    m.resultCol = 11;
    m.personCol = 7;
    m.unitCol = -1;
    m.deleteNotToday = QStringLiteral("为了系统安全，只能删除当天增加的信息，以前的只能用失物中的取消、中止等方法完成！");
    m.deleteNotOwn = QStringLiteral("为了系统安全，只能删除本人添加当天增加的信息，"
                                    "以前的或别人增加的信息只能用失物中的取消、中止等方法完成！");
    m.listTitle = QStringLiteral("失物信息清单");
    m.historyQueryCaption = QStringLiteral("请输入失物信息历史资料查询组合条件");
    m.historyResultCaption = QStringLiteral("失物信息历史资料明细");
    // A result chosen before the add is not stored; the result columns stay empty until the
    // settling writes them.
    m.addStoresResult = false;
    m.tabs = {QStringLiteral("失物信息"), QStringLiteral("失物处理")};
    m.tabControl = QStringLiteral("SwxxTab");
    return m;
}

}  // namespace

QStringList RegisterMember::captions() const
{
    QStringList list;
    for (const RegisterColumn& column : columns)
        list << column.caption;
    return list;
}

// Compares captions exactly, never labels: in the repairs register 房间号 gives 1 and 房号 gives -1.
// Test for -1 before using the answer as an index.
int RegisterMember::columnOf(const QString& caption) const
{
    for (int c = 0; c < columns.size(); ++c)
        if (columns[c].caption == caption)
            return c;
    return -1;
}

// The pointer leads into this member's own list, so it must not outlive the member or a change of
// that list. It is null for a role the register lacks, such as ItemPhoto in receivables.
const RegisterButton* RegisterMember::button(ButtonRole role) const
{
    for (const RegisterButton& b : buttons)
        if (b.role == role)
            return &b;
    return nullptr;
}

// Built on the first call and kept until the program ends, so references and pointers into it stay
// valid.
const RegisterMember& ReceivablesMember()
{
    static const RegisterMember member = MakeReceivables();
    return member;
}

const RegisterMember& RepairsMember()
{
    static const RegisterMember member = MakeRepairs();
    return member;
}

const RegisterMember& LostFoundMember()
{
    static const RegisterMember member = MakeLostFound();
    return member;
}

// The pointers lead to the shared statics: callers must not delete them. The order is fixed.
QList<const RegisterMember*> RegisterMembers()
{
    return {&ReceivablesMember(), &RepairsMember(), &LostFoundMember()};
}

}  // namespace hostra
