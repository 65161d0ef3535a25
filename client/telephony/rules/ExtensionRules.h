// The extension register: one record per telephone extension in item
// "分机信息" of the extension database (the call-accounting folder followed
// by STATIONFILE), keyed by the extension number. The register's grid
// captions are the record's tags; column 0 holds the record name.
#pragma once

#include "client/telephony/rules/AccntConfig.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

namespace hostra {

inline const QString kExtensionItem = QStringLiteral("分机信息");
// The call-accounting folder on the server, as the window proposes it.
inline const QString kDefaultTelephonyFolder = QStringLiteral("Bill\\");

// A new extension whose charge or exemption list was not touched.
inline const QString kDefaultChargeFlags = QStringLiteral("11111111");
inline const QString kDefaultExemptionFlags = QStringLiteral("00000000");

// The register's columns.
enum ExtensionCol {
    kExtNumberCol = 0,
    kExtOwnerCol = 1,
    kExtUserCol = 2,
    kExtPermissionCol = 3,
    kExtChargeFlagsCol = 4,
    kExtExemptionFlagsCol = 5,
    kExtInternalCodeCol = 11,
};
// 分机号 所有者 使用者 呼出权限 收费参数 减免参数 基本月租 其他月租 收费起价
// 收费补贴 其他费用 分机内码 押金初值 押金余额 押金下限.
const QStringList& ExtensionCaptions();
// The money columns (基本月租 … 其他费用, 押金初值 … 押金下限), stored "#0.00".
const QList<int>& ExtensionMoneyCols();

// The entries of the charge-flag list, the exemption-flag list and the
// outgoing-call permission box, in order.
const QStringList& ChargeFlagEntries();
const QStringList& ExemptionFlagEntries();
const QStringList& PermissionEntries();

// The databases named by the folder and the settings.
QString ExtensionDatabase(const QString& folder, const AccntConfig& config);
QString RateDatabase(const QString& folder, const AccntConfig& config);

// What refuses a new extension, in the order it is checked: a number shorter
// than STAMINLENG or longer than STAMAXLENG, an empty owner.
struct ExtensionRefusal {
    QString text;
    QString title;
};
std::optional<ExtensionRefusal> CheckNewExtension(const QString& number, const QString& owner,
                                                  const AccntConfig& config);

// Whether a typed number is looked up on leaving the number box: its length
// lies between STAMINLENG and STAMAXLENG.
bool IsLookupLength(const QString& number, const AccntConfig& config);

}  // namespace hostra
