// A stand-in for the outside call collector, which this system does not
// contain: it stores call records with an empty 标志 in a day database, as
// the collector would, so that the pricing has something to price. The
// command-line program callfeed (client/tools) runs it against a server.
//
// Each call gets the next free number of the day database as its key (and
// as its 记录号) and is claimed with ReplaceRecord (ClaimNextRecordNo), so two
// feeders never overwrite each other's calls, and a reply lost after the
// write landed counts as written.
#pragma once

#include "client/core/LoginState.h"
#include "client/core/ProtocolApi.h"

#include <QDate>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

namespace hostra {

// One call as the collector knows it: tags and values, in order.
using CollectorCall = QList<QPair<QString, QString>>;

// The tags a collector writes: 分机号 被叫号码 话始日期 话始时间 话终日期
// 话终时间 通话时长 中继号 费用类别 所有者 使用者.
const QStringList& CollectorTags();

struct CollectorCsv {
    QList<CollectorCall> calls;
    QStringList errors;  // "第N行：…" per line that could not be read
};
// A CSV text: the first line names the columns (tags of CollectorTags), each
// further non-empty line is one call. Fields are separated by ","; a field
// may be quoted with '"' ('""' inside stands for one '"'). A header naming
// another tag, or a line with another number of fields, is an error.
CollectorCsv ReadCollectorCsv(const QString& text);

// The built-in calls of a day: a duration in seconds, an empty 话始时间, a
// call across midnight into the day, an unreadable date and an extension
// that is not registered (8009).
QList<CollectorCall> BuiltInCalls(const QDate& day);

// The record the collector stores: every value sanitised (SanitizeFieldText),
// 记录号 the key, and an empty 标志.
QString CollectorRecord(const CollectorCall& call, const QString& key);

struct FeedResult {
    QStringList keys;  // the keys written, in the order of the calls
    int failed = 0;    // calls no key could be claimed for (unconfirmed ones among them)
    // The keys whose claim got no answer and could not be read back: those
    // calls may stand; feeding them again could store them twice.
    QStringList unconfirmed;
};
// Writes the calls into item 电话详细话单 of the database (created with the
// item when missing). Each claim is settled as every write is
// (SettledWrite.h); one that could not be is named in `unconfirmed`.
FeedResult FeedCalls(ProtocolApi& api, LoginState& login, const QString& database, const QList<CollectorCall>& calls);

}  // namespace hostra
