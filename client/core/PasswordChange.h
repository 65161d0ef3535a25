// An operator's change of their own password: the current password is proved
// by a real login, then the operator's record in the server's user database
// gets the new 密码, every other field written back unchanged.
#pragma once

#include "client/core/RecordWriter.h"
#include "shared/auth/LoginHash.h"

#include <QString>

namespace hostra {

class CommandExchange;
class ServApi;

enum class PasswordChangeResult {
    Mismatch,      // the new password and its retype differ; nothing sent
    NoUser,        // no login name; nothing sent
    Refused,       // a new password the login cannot prove or a record cannot hold; nothing sent
    VerifyFailed,  // the current password was not accepted (or no connection)
    SaveFailed,    // the record could not be read or written; nothing written after a failed read
    Changed,
    Unconfirmed,   // written without an answer, and the record could not be read back
};

// Longest password the login digest proves.
using tavo::kMaxPasswordLength;

// The record is written through `write` (the client's rule for writes: its
// Unknown is Unconfirmed).
PasswordChangeResult ChangePassword(CommandExchange& exchange, ServApi& api, const QString& userId,
                                    const QString& oldPassword, const QString& newPassword,
                                    const QString& retyped, const RecordWriter& write);

}  // namespace hostra
