/*
 * Turns lists of shown or hidden flags into tagged text and back, and moves them between memory
 * and the operator's database. BuildSettingFlags and ParseSettingFlags mirror each other through
 * the tags Position makes; loading and saving apply them to the same three records. With an empty
 * database path, loading gives all flags off and saving does nothing. SaveBoardSettings does not
 * look at the read flag, so its caller must check it.
 */
#include "client/frontdesk/rules/BoardSettings.h"

#include "client/common/rules/ReadChecked.h"
#include "client/common/rules/SafeFileName.h"
#include "client/common/rules/SettledWrite.h"
#include "shared/text/TaggedText.h"
#include "shared/text/TextUtil.h"

namespace hostra {

namespace {

const QString kStatusRecord = QStringLiteral("显示房态");
const QString kFloorRecord = QStringLiteral("显示楼层");
const QString kTypeRecord = QStringLiteral("显示房型");

// Pads to at least two digits: 7 gives "07", 100 stays "100". Writing and parsing must share this
// form.
QString Position(int n)
{
    return QStringLiteral("%1").arg(n, 2, 10, QLatin1Char('0'));
}

// Only ever lowers read, never raises it, so one unanswered record stays noted when later ones
// succeed.
QList<bool> ReadFlags(ProtocolApi& api, const QString& database, const QString& record, int count, bool& read)
{
    const CheckedRead flags = ReadChecked(api, database, kBoardSettingsItem, record);
    if (!flags.answered())
        read = false;
    return ParseSettingFlags(flags.found() ? flags.value : QString(), count);
}

}  // namespace

QString PersonalSettingsDatabase(const QString& userName)
{
    // The operator's name is one folder inside XtsjLj, never a path.
    const QString folder = SafeFileName(userName);
    if (folder.isEmpty())
        return {};
    return ParaTexts().Text(QStringLiteral("XtsjLj")) + folder + QStringLiteral("\\Personal.rvl");
}

QString BuildSettingFlags(const QList<bool>& flags)
{
    QString text;
    for (int n = 0; n < flags.size(); ++n)
        text = tavo::ClientTag::SetTagValue(text, Position(n), flags.at(n) ? QStringLiteral("1") : QStringLiteral("0"));
    return text;
}

QList<bool> ParseSettingFlags(const QString& record, int count)
{
    QList<bool> flags;
    // The count decides the length, not the record: surplus tags are ignored. Flags belong to
    // positions, so reordering the list moves the choices to other entries.
    for (int n = 0; n < count; ++n)
        flags << (tavo::Val(tavo::GetTagValue(record, Position(n))) > 0);
    return flags;
}

BoardSettings LoadBoardSettings(ProtocolApi& api, const QString& database, int statuses, int floors, int types)
{
    // Nothing was asked, so read keeps its default of true.
    if (database.isEmpty())
        return {QList<bool>(statuses), QList<bool>(floors), QList<bool>(types)};
    BoardSettings settings;
    settings.statuses = ReadFlags(api, database, kStatusRecord, statuses, settings.read);
    settings.floors = ReadFlags(api, database, kFloorRecord, floors, settings.read);
    settings.types = ReadFlags(api, database, kTypeRecord, types, settings.read);
    return settings;
}

void SaveBoardSettings(ProtocolApi& api, const QString& database, const BoardSettings& settings)
{
    if (database.isEmpty())
        return;
    api.CreateDatabase(database);
    api.CreateItem(database, kBoardSettingsItem, QString());
    // Settled as every write is; the board closes without telling.
    WriteSettled(api, database, kBoardSettingsItem, kStatusRecord, BuildSettingFlags(settings.statuses));
    WriteSettled(api, database, kBoardSettingsItem, kFloorRecord, BuildSettingFlags(settings.floors));
    WriteSettled(api, database, kBoardSettingsItem, kTypeRecord, BuildSettingFlags(settings.types));
}

}  // namespace hostra
