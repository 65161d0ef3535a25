// The guests' registration sheet 旅客住宿登记单, printed from the registration
// in progress (what is registered, not what is stored) into its stored print
// format, ending in the print preview.
#pragma once

#include <QString>

namespace hostra {

class LoginState;
class ProtocolApi;
class RegistrationBuffer;

inline const QString kRegistrationSheetFormat = QStringLiteral("旅客住宿登记单");

// Prints the sheet of a check-in registration and logs it. A buffer that is
// empty or another driver's is told ("以后再打印") and prints nothing; a
// missing format is told by the print sequence. True when the sheet printed.
bool PrintRegistrationSheet(ProtocolApi& api, LoginState& login, const RegistrationBuffer& buffer);

}  // namespace hostra
