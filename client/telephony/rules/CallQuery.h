// The call queries: the records of a range of day databases, read one by one
// and handed on as rows. The call-detail query finds them with the common
// query window's condition text (SearchConditionKeys); the quick query with
// condition rows built from its panel and filters applied to each record.
#pragma once

#include "client/core/ProtocolApi.h"

#include <QDate>
#include <QDateTime>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

namespace hostra {

// Records read per day and search at most.
inline constexpr int kMaxCallsPerDay = 10000;
// What the query page tells when a day held more calls than it lists.
inline const QString kCallQueryCutText = QStringLiteral("只列出前%1条记录，请缩小查询条件").arg(kMaxCallsPerDay);

// The fee columns the total row sums.
inline const QString kCallTotalColumns = QStringLiteral("总话费,通话费,手续费,浮动费,过线费,附加费,建设费,地方费");

struct CallQueryRun {
    QString folder;  // the call-accounting folder
    QDate firstDay;
    QDate lastDay;
    // The n-th record name the search finds in the day database ("" past the
    // end or on a failure), read through the api RunCallQuery is given, whose
    // LastRead then tells a failure from the end.
    std::function<QString(const QString& database, int n)> nameAt;
    // Whether a record read from the day's database is listed (none: all).
    std::function<bool(const QString& record, const QDate& day)> keep;
    // A record listed.
    std::function<void(const QString& record)> row;
    // Asked after every record read: true ends the search, days included.
    std::function<bool()> stopped;
};

// Runs the search day by day; a record that is empty or not there is passed
// over, neither listed nor counted, whatever text a record holds otherwise.
// Returns the number of records listed; unread, when given, receives the
// days ("yyyy-MM-dd") whose search or a record got no answer: the list lacks
// what they hold; cut, when given, the days whose search found more than
// kMaxCallsPerDay names: only their first were read.
int RunCallQuery(ProtocolApi& api, const CallQueryRun& run, QStringList* unread = nullptr,
                 QStringList* cut = nullptr);

// The quick query's panel.
struct QuickQueryPanel {
    QString extension;    // Cxfjh: 分机号 包含
    QString owner;        // CxSyz: 所有者 包含
    QString user;         // CxSyr: 使用者 包含
    QString minFee;       // Cxzxhf: 总话费 数值不小于
    QString maxFee;       // Cxzdhf: 总话费 数值不大于
    QString minDuration;  // Cxzxsc: 通话时长 不小于, as "HH:mm:ss"
    QString maxDuration;  // Cxzdsc: 通话时长 不大于, as "HH:mm:ss"
};

// A typed duration as "HH:mm:ss" ("H:mm:ss" or "H:mm"); nothing when it is
// no time of that form.
std::optional<QString> DurationBound(const QString& typed);

// The quick query's condition text: one 并且 row per filled box (targets
// sanitised by AddSQL), or the single row 被叫号码 非空 when none is filled.
// Nothing when a duration box holds no time.
std::optional<QString> QuickQueryConditions(const QuickQueryPanel& panel);

// "," and the first two characters of each selected category entry.
QString QuickQueryCategories(const QStringList& selectedEntries);

// The quick query's filters of one record.
struct QuickQueryFilter {
    QString prefix;      // Cxhm: 被叫号码 begins with it
    QString categories;  // QuickQueryCategories
    QDateTime from;      // CxStDate
    QDateTime to;        // CxEndDate
};
// A record is kept when its called number begins with the prefix, the first
// two characters of its 费率类别 occur in the categories, and its start lies
// within from and to: 话始日期 and 话始时间 together when both are readable
// (a call across midnight lies in the next day's database), else 话始时间
// against the times of the first and the last day.
bool QuickQueryKeeps(const QString& record, const QDate& day, const QuickQueryFilter& filter);

}  // namespace hostra
