// A photo uploaded under the rule every write follows (SettledWrite.h): an
// upload whose answer never came is settled by reading the file back before
// anything is told or sent again. A file stored under its name holds the
// same bytes however often it is sent, so one not found holding them (not
// there, another file there, or no answer to the read) is sent once more,
// as every write known not to have landed gets its second try.
#pragma once

#include "client/core/ProtocolApi.h"

#include <QString>

#include <functional>

namespace hostra {

// Uploads the local file under the server name: true when the server holds
// it. beforeSecondTry runs between the first try and the second.
bool UploadSettled(ProtocolApi& api, const QString& localName, const QString& serverName,
                   const std::function<void()>& beforeSecondTry = {});

// Whether the server's file holds the local file's bytes, read back (while
// the read gets no answer, as long as a write's settling read is tried).
bool UploadStands(ProtocolApi& api, const QString& localName, const QString& serverName);

}  // namespace hostra
