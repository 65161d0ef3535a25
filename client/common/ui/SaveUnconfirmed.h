// What a window tells of a save it could not settle (SettledWrite.h).
#pragma once

#include "client/common/rules/SettledWrite.h"

class QObject;

namespace hostra {

// "保存未确认": the server did not answer, and whether the save went through
// could not be told; the next click checks it first.
void TellSaveUnconfirmed(QObject* parent = nullptr);

}  // namespace hostra
