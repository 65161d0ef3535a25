/*
 * Supplies the fixed texts of the extension register and the small rules that depend on the
 * settings. The lists are built on first use and handed out by reference, and their order carries
 * meaning, since columns and flags are addressed by position. Database names and length checks are
 * computed from the AccntConfig passed in on each call, so a changed setting takes effect at the
 * next call.
 */
#include "client/telephony/rules/ExtensionRules.h"

namespace hostra {

const QStringList& ExtensionCaptions()
{
    static const QStringList captions = {
        QStringLiteral("分机号"),   QStringLiteral("所有者"),   QStringLiteral("使用者"),   QStringLiteral("呼出权限"),
        QStringLiteral("收费参数"), QStringLiteral("减免参数"), QStringLiteral("基本月租"), QStringLiteral("其他月租"),
        QStringLiteral("收费起价"), QStringLiteral("收费补贴"), QStringLiteral("其他费用"), QStringLiteral("分机内码"),
        QStringLiteral("押金初值"), QStringLiteral("押金余额"), QStringLiteral("押金下限")};
    return captions;
}

const QList<int>& ExtensionMoneyCols()
{
    // Indexes into ExtensionCaptions; 11 is left out because it holds 分机内码, a code and not an
    // amount. Moving a caption means changing these numbers and ExtensionCol as well.
    static const QList<int> cols = {6, 7, 8, 9, 10, 12, 13, 14};
    return cols;
}

const QStringList& ChargeFlagEntries()
{
    // The first seven follow the call category codes 1 to 7; the monthly rent comes last, as the
    // eighth.
    static const QStringList entries = {QStringLiteral("收市话费"),   QStringLiteral("收特服费"),
                                        QStringLiteral("收省内话费"), QStringLiteral("收国内话费"),
                                        QStringLiteral("收国际话费"), QStringLiteral("收农话费"),
                                        QStringLiteral("收专网费"),   QStringLiteral("收月租费")};
    return entries;
}

const QStringList& ExemptionFlagEntries()
{
    static const QStringList entries = {QStringLiteral("免附加费"), QStringLiteral("免手续费"),
                                        QStringLiteral("免加时费"), QStringLiteral("免加率费"),
                                        QStringLiteral("免过线费"), QStringLiteral("免建设费"),
                                        QStringLiteral("免通话费")};
    return entries;
}

const QStringList& PermissionEntries()
{
    static const QStringList entries = {QStringLiteral("内线"), QStringLiteral("市话"), QStringLiteral("网话"),
                                        QStringLiteral("农话"), QStringLiteral("省内"), QStringLiteral("国内"),
                                        QStringLiteral("国际"), QStringLiteral("上网")};
    return entries;
}

QString ExtensionDatabase(const QString& folder, const AccntConfig& config)
{
    return folder + config.stationFile();
}

QString RateDatabase(const QString& folder, const AccntConfig& config)
{
    return folder + config.feeFile();
}

std::optional<ExtensionRefusal> CheckNewExtension(const QString& number, const QString& owner,
                                                  const AccntConfig& config)
{
    // The first failed test decides the message: a number that is too short with an empty owner is
    // reported as too short.
    if (number.size() < config.staMinLeng())
        return ExtensionRefusal{QStringLiteral("分机号码太短!"), QStringLiteral("参数错误")};
    if (number.size() > config.staMaxLeng())
        return ExtensionRefusal{QStringLiteral("分机号码太长!"), QStringLiteral("参数错误")};
    if (owner.isEmpty())
        return ExtensionRefusal{QStringLiteral("分机所有者必须说明!"), QStringLiteral("缺少参数")};
    return std::nullopt;
}

bool IsLookupLength(const QString& number, const AccntConfig& config)
{
    return number.size() >= config.staMinLeng() && number.size() <= config.staMaxLeng();
}

}  // namespace hostra
