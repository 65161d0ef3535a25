#include "client/core/PasswordChange.h"

#include "client/core/Login.h"
#include "client/core/ReplyFrame.h"
#include "client/core/RequestBuilder.h"
#include "client/core/ServApi.h"
#include "shared/auth/OperatorRecord.h"
#include "shared/protocol/ProtocolWords.h"
#include "shared/text/TaggedText.h"

namespace hostra {

PasswordChangeResult ChangePassword(CommandExchange& exchange, ServApi& api, const QString& userId,
                                    const QString& oldPassword, const QString& newPassword, const QString& retyped,
                                    const RecordWriter& write)
{
    if (newPassword != retyped)
        return PasswordChangeResult::Mismatch;
    if (userId.isEmpty())
        return PasswordChangeResult::NoUser;
    if (!tavo::auth::IsAcceptablePassword(newPassword))
        return PasswordChangeResult::Refused;

    if (Login(exchange, userId, oldPassword) != 0)
        return PasswordChangeResult::VerifyFailed;

    // The database the server keeps its operators in, not a fixed name.
    const QString database = api.GetUserFileName();
    if (database.isEmpty())
        return PasswordChangeResult::SaveFailed;
    // Read the raw reply and judge it by its frame: only the operator's own
    // element is the record (whatever its values hold); an error, or a reply
    // without it, is never written back as the operator's record.
    namespace arg = tavo::protocol::arg;
    const QString reply = api.Send(RequestBuilder(tavo::protocol::cmd::kReadRecord)
                                       .arg(arg::kDatabase, database)
                                       .arg(arg::kItem, tavo::auth::OperatorRecord::kItem)
                                       .arg(arg::kKey, userId));
    QString record;
    if (RecordReplyOutcome(reply, userId, &record) != ReadOutcome::Found || record.isEmpty())
        return PasswordChangeResult::SaveFailed;

    const QString changed = tavo::ClientTag::SetTagValue(record, tavo::auth::OperatorRecord::kPassword, newPassword);
    switch (write(database, tavo::auth::OperatorRecord::kItem, userId, changed, record)) {
    case RecordWriteOutcome::Written: return PasswordChangeResult::Changed;
    case RecordWriteOutcome::Unknown: return PasswordChangeResult::Unconfirmed;
    case RecordWriteOutcome::NotWritten: break;
    }
    return PasswordChangeResult::SaveFailed;
}

}  // namespace hostra
