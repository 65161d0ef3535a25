// What an editor hands over when it saves, and the one builder both
// personnel editors use to merge it into the record they loaded: what an
// editor does not show stays as loaded.
#pragma once

#include "client/personnel/rules/EmployeeRecord.h"

#include <QDate>
#include <QHash>
#include <QList>
#include <QString>

#include <map>

namespace hostra {

// The birthday picker's mark for "no birthday given".
inline const QDate kNoBirthday{1900, 1, 1};

struct EmployeeEditorValues {
    // Scalar tag -> the control's text as shown, untrimmed (照片 and 识别卡号:
    // the photo box's and the card button's tag texts). A tag the editor does
    // not show is absent and keeps its loaded value.
    QHash<QString, QString> texts;
    // Date tag -> the picker's date (an invalid date writes none).
    QHash<QString, QDate> dates;
    // Sub-table -> the rows the editor shows, each handed back with the
    // cells it keeps for that row but does not show.
    std::map<EmployeeTable, QList<EmployeeRow>> shownRows;
};

// The record to save: the loaded record with the editor's values set.
//  - texts are trimmed for the tags EmployeeRecord::IsTrimmedTag names; an
//    empty 工号 takes 编号;
//  - 参加工作 is always written; 生日 unless it is 1900-01-01; 入党团时间
//    when 政治面貌 contains 党 or 团, 复转时间 when 服役情况 is not empty,
//    取证时间 when 驾驶技能 is not empty, 合同生效 and 合同截止 when
//    劳动合同号 is not empty, each condition on the text as typed (the
//    loaded value when the editor does not show that text); a date whose
//    condition fails is removed; a date the editor does not show stays;
//  - the shown rows replace the shown part of their table, the rows past
//    the limit staying after them;
//  - 应收保证金, 已收保证金 and 应收保证金余额 are always the deposits of
//    the 物资领用 rows (EmployeeRecord::deposits()), "#0.00"; a total that
//    does not fit leaves the three as loaded.
EmployeeRecord BuildEmployeeRecord(const EmployeeRecord& loaded, const EmployeeEditorValues& values);

}  // namespace hostra
