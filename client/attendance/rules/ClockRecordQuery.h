// The attendance record query: the clock records of a range of days that
// match a condition text, day by day, each day's records in the order the
// server lists its hits.
#pragma once

#include "client/common/rules/CmnSearch.h"

#include <QDate>
#include <QString>
#include <QStringList>
#include <functional>

namespace hostra {

class DayDbNamer;
class ProtocolApi;

// The query list's twenty captions: 序号, 标记, 编号 … 地点, 记录号.
const QStringList& ClockQueryHeaders();
// The column of the record key (记录号, the last one).
int ClockQueryKeyCol();
// The fields offered in the query window: "记录名", then the captions from
// 标记 to 地点.
QStringList ClockQueryFields();

// What the query window tells when a day held more hits than it lists.
inline const QString kClockQueryCutText = QStringLiteral("只列出前%1条记录，请缩小查询条件").arg(kMaxSearchHits);

// Searches item 上班记录 of each day's database from first to last (none
// when first lies after last); the namer creates a missing day's database
// with its items. Each hit goes to the sink as a row under
// ClockQueryHeaders() (序号 empty, the key in 记录号): a day's first
// kMaxSearchHits, with no limit over the range. stopRequested is asked after
// every record and after every day. True when the query was stopped.
// `unread`, when given, is set when a read of the query got no answer: the
// rows found are then not all there are. `cut`, when given, receives the
// days ("yyyy-MM-dd") that held more hits than were listed.
bool QueryClockDays(ProtocolApi& api, DayDbNamer& namer, const QString& conditions, const QDate& first,
                    const QDate& last, const std::function<bool()>& stopRequested, const SearchRowSink& sink,
                    bool* unread = nullptr, QStringList* cut = nullptr);

}  // namespace hostra
