// The fees of one call: ComputeCallFees turns a completed call record into
// its eight fee elements from the two rate tables (RateTables.h) and the
// reduced-fee rules of the settings (HalfFee.h).
//
// Parameter P(r) is the value column (号头) of data row r of the parameter
// table; row 7k + c holds kind k of call category c:
//   k 0 surcharge per unit (附加费)        k 6  rate per unit (no prefix matched)
//   k 1 service fee per call (手续费)      k 7  trunk fee per unit (过线费)
//   k 3 floating percentage (浮动费)       k 8  construction percentage (建设费)
//   k 4 charging mode 1 to 6               k 11 start charge (the first unit)
//   k 5 block length in minutes            k 12 billing step in seconds
// Kinds 2, 9 and 10 are not read.
//
// Amounts are exact: values are read as exact decimals, units and durations
// are exact fractions, every money(x) is rounded to four decimals half away
// from zero, and the written fees to whole cents. Counting units (whole)
// rounds halves to the even neighbour.
#pragma once

#include <QList>
#include <QString>
#include <QStringList>

namespace hostra {

class ClockService;
struct AccntConfig;

// The fee elements, in the order they are written.
const QStringList& CallFeeTags();

// Reads 话始日期, 话始时间 and 通话时长 of the record and writes 总话费, 通话费,
// 浮动费, 附加费, 手续费, 过线费, 建设费 and 地方费 ("#0.00"; 地方费 always 0.00).
// feeList and feePara are the tables' texts, row 0 the captions; rateRow is
// the row of feeList whose prefix matched the called number, 0 when none did.
//
// False, with the record unchanged, when the call cannot be priced: a start
// date or time or a duration that cannot be read, a rate row outside the
// table, or a billing-step or mode parameter that is missing (a parameter
// table too short for the call's category) or does not fit a 16-bit whole
// number. A later step that fails (a division by zero, an amount that does
// not fit, a missing parameter) is passed over and leaves its result as it
// was: 0 for the units and fees not yet computed.
bool ComputeCallFees(QString& record, const QList<QStringList>& feeList, const QList<QStringList>& feePara,
                     int rateRow, const AccntConfig& config, const ClockService& clock);

}  // namespace hostra
