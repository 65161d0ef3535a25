// The room fee of the day of departure, as check-out computes it and the
// night audit shares it: the fee band the time of day falls into, the share
// of the agreed day price that band takes, the fee of an hourly room, and
// which rooms are billed guest by guest.
//
// Clock times are compared as "HH:mm" texts after normalising ("6:00" is
// "06:00"); every "now" is the caller's (the client's ClockService).
#pragma once

#include "client/frontdesk/rules/PriceTable.h"
#include "shared/text/Money.h"

#include <QDateTime>
#include <QString>
#include <optional>

namespace hostra::folios {

// The option buttons Sd(0), Sd(1), Sd(2).
enum class FeeBand { None = 0, Half = 1, Full = 2 };

inline const QString kHourlyRoomStatus = QStringLiteral("钟点");
inline const QString kHourlyStartPrice = QStringLiteral("钟点起价");
inline const QString kHourlyPrice = QStringLiteral("钟点价");

// The time-band parameters, each a clock time.
struct TimeBandParams {
    QString dayStart = QStringLiteral("06:00");        // XYtks, 一天开始时间
    QString halfNoonEnd = QStringLiteral("12:00");     // Bjsx1, 半价中午截止
    QString halfEveningEnd = QStringLiteral("12:00");  // Bjsx2, 半价晚间截止
    QString nightHalfStart = QStringLiteral("06:00");  // Yjbj, 夜间半价开始

    // The parameter texts as they stand now.
    static TimeBandParams FromParameters();
};

// A clock time as "HH:mm" ("6:00" and "06:00:30" give "06:00"); a text that
// is no time comes back trimmed, unchanged.
QString NormalisedClock(const QString& text);

// What the band looks at of the last ticked row.
struct BandRow {
    QString settledDate;  // 结算日期, "" before the first audit
    QString arrivalTime;  // 入住时间
};

struct TimeBand {
    FeeBand band = FeeBand::None;
    // The fees of earlier days are still open: the operator is reminded to
    // work the fee out by hand ("提醒").
    bool remind = false;
};

inline const QString kManualFeeReminder =
    QStringLiteral("请注意手工计算房费，直接填写房间费用，或者该结账号费用特别结算,!");
inline const QString kManualFeeReminderTitle = QStringLiteral("提醒");

// The band of a check-out at now. Without a row the clock band holds. A
// stay the audit has not settled arriving before the night half-day start
// pays a full day, any other goes one band up from the clock band (a full
// day stays full); a stay settled up to an earlier day pays a full day (and
// reminds from the day's start on); one settled past today (tonight's audit
// has posted) pays nothing more; one settled up to today keeps the clock
// band.
TimeBand ComputeTimeBand(const TimeBandParams& params, const QDateTime& now, const std::optional<BandRow>& row);

// 0, 0.5 or 1.
double BandFactor(FeeBand band);

// The agreed day price (an expression; empty is 0) times the band's factor,
// rounded once to cents, half away from zero; std::nullopt when the price
// does not evaluate or the fee does not fit.
std::optional<tavo::Money> OrdinaryFee(const QString& price, FeeBand band);

// The hours an hourly room is billed for: every hour begun from arrival to
// now, at least 2. With a valid arrival date the span runs across days;
// without one it is counted within one day from the arrival time.
int HourlyHours(const QString& arrivalDate, const QString& arrivalTime, const QDateTime& now);

// The start price for the first two hours plus the hour price for each
// further hour (both expressions; empty is 0); std::nullopt when a price
// does not evaluate.
std::optional<tavo::Money> HourlyFee(const QString& startPrice, const QString& hourPrice, int hours);

// A room billed and checked out guest by guest: the guest's 房态 contains
// "散", or its 散住客人 read as a number is not 0.
bool IsPerGuestRoom(const QString& block);

// What DjCmd computes for one row. The fee "#0.00", or std::nullopt when
// the cell keeps its text: a price that does not evaluate, or an hourly
// room whose type is not in the price table.
struct RowFeeInput {
    QString status;        // 房态
    QString roomType;      // 客房类型
    QString price;         // 确认房价
    QString arrivalDate;   // 入住日期
    QString arrivalTime;   // 入住时间
};
std::optional<QString> CheckoutFee(const RowFeeInput& row, FeeBand band, const PriceTable& prices,
                                   const QDateTime& now);

}  // namespace hostra::folios
