/*
 * Lists the command words in one place, in the protocol's numbering, for code that needs them as a
 * sequence.
 */
#include "shared/protocol/ProtocolWords.h"

namespace tavo::protocol {

const QStringList& CommandWords()
{
    // The position carries the number: index 0 is command 1 and index 27 is command 28, so a word
    // inserted midway renumbers those after it.
    static const QStringList words = {
        cmd::kUserList,     cmd::kLogin,        cmd::kLogOff,       cmd::kCreateDatabase, cmd::kDeleteDatabase,
        cmd::kCreateItem,   cmd::kDeleteItem,   cmd::kListItems,    cmd::kCreateRecord,   cmd::kListRecords,
        cmd::kReadRecord,   cmd::kSetRecord,    cmd::kDeleteRecord, cmd::kFindRecords,    cmd::kCheckDatabase,
        cmd::kFieldQuery,   cmd::kBufferedRead, cmd::kListDatabases, cmd::kReadTime,      cmd::kReadDate,
        cmd::kDownload,     cmd::kUpload,       cmd::kPeerAddress,  cmd::kUserFileName,   cmd::kReplaceRecord,
        cmd::kRenameFile,   cmd::kPrepare,      cmd::kCopyFile,
    };
    return words;
}

}  // namespace tavo::protocol
