#include "client/attendance/rules/AbsenceList.h"

#include "client/attendance/rules/AttendanceDayDb.h"
#include "client/common/rules/CmnGrdRules.h"
#include "client/common/rules/ReadChecked.h"
#include "client/core/ProtocolApi.h"
#include "shared/text/TaggedText.h"
#include "shared/text/TextUtil.h"

namespace hostra {

const QStringList& LeaveClasses()
{
    static const QStringList classes = {
        QStringLiteral("迟到"), QStringLiteral("早退"), QStringLiteral("病假"), QStringLiteral("事假"),
        QStringLiteral("旷工"), QStringLiteral("换休"), QStringLiteral("公务"), QStringLiteral("特许"),
        QStringLiteral("出差"), QStringLiteral("施工"), QStringLiteral("特班"), QStringLiteral("培训"),
        QStringLiteral("其他")};
    return classes;
}

bool CountsMinutes(const QString& leaveClass)
{
    return leaveClass == kLateClass || leaveClass == kEarlyClass;
}

const QStringList& AbsenceGridHeaders()
{
    static const QStringList headers = {QStringLiteral("序号"),     QStringLiteral("编号"),     QStringLiteral("姓名"),
                                        QStringLiteral("班次名称"), QStringLiteral("缺勤类别"), QStringLiteral("缺勤折算"),
                                        QStringLiteral("缺勤说明"), QStringLiteral("修订人"),   QStringLiteral("修订日期")};
    return headers;
}

QStringList AbsenceRecord::cells(const QString& seq) const
{
    return {seq, number, name, shift, leaveClass, amount, note, reviser, date};
}

AbsenceRecord AbsenceRecord::fromCells(const QStringList& cells)
{
    using namespace absence_col;
    return {cells.value(kNumber), cells.value(kName),    cells.value(kShift), cells.value(kClass),
            cells.value(kAmount), cells.value(kNote),    cells.value(kReviser), cells.value(kDate)};
}

QString NormaliseAbsenceAmount(const QString& typed, const QString& leaveClass)
{
    return FormatNumber(tavo::Val(tavo::AsciiNumberText(typed)), CountsMinutes(leaveClass) ? QStringLiteral("#0") : QStringLiteral("#0.0"));
}

bool IsEmptyRow(const QStringList& row)
{
    for (const QString& cell : row) {
        if (!cell.isEmpty())
            return false;
    }
    return true;
}

QString AbsenceListText(const QList<QStringList>& rows)
{
    const QStringList& headers = AbsenceGridHeaders();
    QString list;
    for (int i = 0; i < rows.size(); ++i) {
        QString row;
        for (int c = 1; c < headers.size(); ++c) {
            const QString cell = tavo::SanitizeFieldText(rows.at(i).value(c));
            if (!cell.isEmpty())
                row = tavo::ClientTag::SetTagValue(row, headers.at(c), cell);
        }
        if (!row.isEmpty())
            list = tavo::ClientTag::SetTagValue(list, QString::number(i + 1), row);
    }
    return list;
}

QString AbsenceListDatabase(const QString& day)
{
    if (day.size() != 10)
        return {};
    return AttendanceDayDb(AttendanceDate(day));
}

AbsenceStore StoreAbsenceList(ProtocolApi& api, const QString& day, const QList<QStringList>& rows)
{
    const QString database = AbsenceListDatabase(day);
    if (database.isEmpty())
        return AbsenceStore::NotAddressed;
    const QString list = AbsenceListText(rows);
    if (list.isEmpty()) {
        // Nothing to keep: an empty item replaces the old one.
        api.DeleteItem(database, kAbsenceItem);
        return api.CreateItem(database, kAbsenceItem, QString()) == 0 ? AbsenceStore::Stored : AbsenceStore::Failed;
    }
    // An existing item refuses the creation; that is the usual case.
    api.CreateItem(database, kAbsenceItem, QString());
    if (api.WriteRecord(database, QString(), kAbsenceItem, list) != 0 &&
        api.WriteRecord(database, QString(), kAbsenceItem, list) != 0)
        return AbsenceStore::Failed;
    return AbsenceStore::Stored;
}

AbsenceRevisionWrite SaveAbsenceRevision(ProtocolApi& api, const QString& day, const QString& element,
                                         const QStringList& row)
{
    const QString database = AbsenceListDatabase(day);
    if (database.isEmpty() || element.isEmpty())
        return AbsenceRevisionWrite::NotAddressed;
    const CheckedRead read = ReadChecked(api, database, kAbsenceItem, element);
    if (!read.found() || read.value.isEmpty())
        return AbsenceRevisionWrite::Unreadable;
    QString value = read.value;
    const QStringList& headers = AbsenceGridHeaders();
    using namespace absence_col;
    for (const int c : {kClass, kAmount, kNote, kReviser, kDate})
        value = tavo::ClientTag::SetTagValue(value, headers.at(c), tavo::SanitizeFieldText(row.value(c)));
    ReplaceOutcome written = api.ReplaceRecord(database, kAbsenceItem, element, value);
    if (written.code != 0)
        written = api.ReplaceRecord(database, kAbsenceItem, element, value);
    if (written.code != 0)
        return AbsenceRevisionWrite::Failed;
    if (written.previous.isEmpty()) {
        // Removed by a whole-list store elsewhere between the read and the
        // write: the revision must not bring it back.
        api.DeleteRecord(database, kAbsenceItem, element);
        return AbsenceRevisionWrite::Unreadable;
    }
    return AbsenceRevisionWrite::Written;
}

AbsenceCellRevision ReviseAbsenceCell(QStringList& row, int col, const AbsenceInputs& inputs)
{
    using namespace absence_col;
    AbsenceCellRevision result;
    if (row.size() < kCount)
        return result;
    const auto stamp = [&] {
        row[kReviser] = tavo::SanitizeFieldText(inputs.reviser);
        row[kDate] = inputs.date;
        result.kind = AbsenceCellRevision::Kind::Revised;
    };
    const auto takeInput = [&](const QString& typed, const QString& missing) {
        const QString text = tavo::SanitizeFieldText(typed);
        if (text == row[col])
            return;
        if (text.isEmpty()) {
            result.kind = AbsenceCellRevision::Kind::Prompt;
            result.prompt = missing;
            return;
        }
        row[col] = text;
        stamp();
    };
    switch (col) {
    case kClass:
        takeInput(inputs.leaveClass, QStringLiteral("请先选择一种缺勤类别，再执行点击修改状态功能"));
        break;
    case kAmount:
        result.normalised = NormaliseAbsenceAmount(inputs.amount, row[kClass]);
        if (result.normalised != row[kAmount]) {
            row[kAmount] = result.normalised;
            stamp();
        }
        break;
    case kNote:
        takeInput(inputs.note,
                  QStringLiteral("请先输入缺勤修订说明信息，再执行点击修改说明功能，将输入的说明信息填入记录单元中"));
        break;
    default:
        break;
    }
    return result;
}

bool BuildManualAbsence(const ManualAbsence& who, const AbsenceInputs& inputs, QStringList& row)
{
    const QString leaveClass = tavo::SanitizeFieldText(inputs.leaveClass);
    const QString note = tavo::SanitizeFieldText(inputs.note);
    for (const QString* text : {&who.number, &who.name, &leaveClass, &inputs.amount, &note, &who.shift}) {
        if (text->isEmpty())
            return false;
    }
    if (who.numberPos != who.namePos)
        return false;
    AbsenceRecord record;
    record.number = tavo::SanitizeFieldText(who.number);
    record.name = tavo::SanitizeFieldText(who.name);
    record.shift = tavo::SanitizeFieldText(who.shift);
    record.leaveClass = leaveClass;
    record.amount = NormaliseAbsenceAmount(inputs.amount, leaveClass);
    record.note = note;
    record.reviser = tavo::SanitizeFieldText(inputs.reviser);
    record.date = inputs.date;
    row = record.cells(QString());
    return true;
}

}  // namespace hostra
