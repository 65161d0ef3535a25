// The operator records as the server's user editor writes them, apart from
// the window: the default user database and the editor's fields. The record
// itself (merge, password rule) is the shared OperatorRecord.
#pragma once

#include "shared/auth/OperatorRecord.h"

#include <QDateTime>
#include <QString>

namespace tavo {

// The editor's fields, in the order it writes them.
inline const QString kUserFieldNames[] = {
    auth::OperatorRecord::kName, auth::OperatorRecord::kPassword, auth::OperatorRecord::kRights,
    auth::OperatorRecord::kIp,   auth::OperatorRecord::kMac,      auth::OperatorRecord::kTimes,
};

inline const QString kSaveFailedText = QStringLiteral("以下记录未能保存，请再保存一次：");

// The user database made when none exists: ten lines, each ended by CR LF,
// with the creation date "MM-dd-yyyy" and time "HH:mm:ss" of `now`, holding
// the one operator USER named "user" without a password.
QString DefaultUserDatabaseText(const QDateTime& now);

}  // namespace tavo
