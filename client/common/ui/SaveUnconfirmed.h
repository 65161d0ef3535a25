// What a window tells of a save it could not settle (SettledWrite.h), and
// the rule for writes handed to the client core.
#pragma once

#include "client/common/rules/SettledWrite.h"
#include "client/core/ProtocolApi.h"
#include "client/core/RecordWriter.h"

class QObject;

namespace hostra {

// "保存未确认": the server did not answer, and whether the save went through
// could not be told; the next click checks it first.
void TellSaveUnconfirmed(QObject* parent = nullptr);

// The rule for writes (WriteSettled) as the core's RecordWriter: another
// desk's value found counts as not written; a write that could not be
// settled is kept in `kept` when given.
RecordWriter SettledRecordWriter(ProtocolApi& api, UnconfirmedWrites* kept = nullptr);

}  // namespace hostra
