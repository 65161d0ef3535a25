// The operation log: one record per action in the day's log database on the
// server, written by every window. It also keeps the client's date in step
// with the server's for operators without the right "日期调整": when the
// server's date differs, the client's clock takes the server's time and date
// of one moment (a date under the client's own time of day would be a day off
// either side of midnight), or stays as it is when no whole moment is read.
#pragma once

#include <QString>

namespace hostra {

class ClockService;
class ServApi;
struct LoginSession;

inline const QString kLogItem = QStringLiteral("操作记录信息");

// The day's log database: folder + yy + "\" + MM (of the server's date
// "yyyy-MM-dd") + "\" + the day "yyMMdd" + ".rvl".
QString LogDatabaseName(const QString& folder, const QString& serverDate, const QString& day);

// Writes one record (操作员, 日期, 时间, 操作内容, 备注; empty ones left out)
// under the key "HHmmss" of the clock. Never reports a failure: a server that
// cannot be reached loses the record. A record already under the key is not
// lost: it moves on to "HHmmss-1" (whose holder moves to "-2", and so on).
void SaveLogRec(ServApi& api, const LoginSession& session, ClockService& clock, const QString& folder,
                const QString& content, const QString& remark);

// The same over the program's connection, session, clock and SysLog folder.
void SaveLogRec(const QString& content, const QString& remark);

}  // namespace hostra
