/*
 * Reads KEY=VALUE lines from a tagged GBK settings file into an AccntConfig, guided by one table
 * that gives each key its kind, default, range and special rule. A full load puts the keyed values
 * at their defaults and frees the lists, then applies the lines in file order: a later line
 * overrides an earlier one for a single value, while list keys fill the next free entry. A value
 * that is refused leaves the setting as it was. The config must hold the file's path before
 * reading, and AccntSettings gives the one instance the program shares.
 */
#include "client/telephony/rules/AccntConfig.h"

#include "client/common/rules/GbkTextFile.h"
#include "client/core/AppPaths.h"
#include "shared/text/TaggedText.h"
#include "shared/text/TextUtil.h"
#include "shared/text/WireCodec.h"
#include "shared/ui/MessageSink.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <cmath>
#include <limits>

namespace hostra {

namespace {

constexpr qint32 kInt16Max = 32767;
constexpr int kNumberCharsBelow = 8;  // a value of 8 characters or more reads as 0

// The default is not checked against min and max; the range applies only to values read from a
// line.
AccntKey Int(const char* name, qint32 def, qint32 min, qint32 max, AccntRule rule = AccntRule::None)
{
    return {QString::fromLatin1(name), AccntKind::Integer, 0, {}, def, min, max, rule};
}

AccntKey Text(const char* name, const QString& def, AccntRule rule = AccntRule::None)
{
    return {QString::fromLatin1(name), AccntKind::Text, 0, def, 0, 0, 0, rule};
}

// A value of this kind is held at exactly `width` characters, padded with spaces or cut, from the
// default onwards.
AccntKey Fixed(const char* name, int width, const QString& def, AccntRule rule = AccntRule::None)
{
    return {QString::fromLatin1(name), AccntKind::FixedText, width, def, 0, 0, 0, rule};
}

const QStringList& BaudRates()
{
    static const QStringList rates = {QStringLiteral("300"),  QStringLiteral("600"),  QStringLiteral("1200"),
                                      QStringLiteral("2400"), QStringLiteral("4800"), QStringLiteral("9600")};
    return rates;
}

bool IsFree(const QString& entry)
{
    return tavo::TrimSpaces(entry).isEmpty();
}

void ShowTableFileMissing()
{
    tavo::ui::Messages().showMessage(QStringLiteral("分机转换文件不存在!"), QStringLiteral("注  意"));
}

// The name as written or upper-cased (the file keeps it upper-cased), read
// beside the settings file when it is relative.
bool TableFileExists(const QString& written, const QString& upper, const QString& cfgPath)
{
    // Relative names are resolved against the settings file's folder, not the process's working
    // directory.
    const QDir base = QFileInfo(cfgPath).absoluteDir();
    // Both spellings are tried because the name may differ in case from the file on a
    // case-sensitive file system. An empty name is skipped, so a blank value counts as no file.
    for (const QString& name : {upper, written}) {
        if (name.isEmpty())
            continue;
        const QString path = QDir::isAbsolutePath(name) ? name : base.filePath(name);
        if (QFileInfo(path).isFile())
            return true;
    }
    return false;
}

// Gives every number and text key an entry, dropping whatever was there. The lists and
// accntCfgPath are left alone; LoadAccntDefaults relies on the path surviving, since it reads from
// it straight afterwards.
void ResetSettings(AccntConfig& config)
{
    config.numbers.clear();
    config.texts.clear();
    for (const AccntKey& key : AccntKeys()) {
        switch (key.kind) {
        case AccntKind::Integer:
        case AccntKind::Long:
            config.numbers.insert(key.name, key.numberDefault);
            break;
        case AccntKind::Text:
            config.texts.insert(key.name, key.textDefault);
            break;
        case AccntKind::FixedText:
            config.texts.insert(key.name, FitText(key.textDefault, key.width));
            break;
        case AccntKind::List:
            break;
        }
    }
}

void FreeLists(AccntConfig& config)
{
    // Free entries are all spaces here and 0 in halfDef, which is what ParseAccntLine looks for
    // when it fills them. The lengths 9 and 32 match the widths of DISCOUNT and HALFFEE in the key
    // table and must change with them.
    config.discount = QStringList(kAccntListEntries, QString(9, QLatin1Char(' ')));
    config.halfFee = QList<HalfFeeRule>(kAccntListEntries, QString(32, QLatin1Char(' ')));
    config.halfDef = QList<int>(kAccntListEntries, 0);
}

}  // namespace

// The table is built once and must stay sorted by name, because FindAccntKey searches it by
// halves: a key added out of order may not be found, or may hide others. Some defaults lie outside
// their own range, such as ACCOUNTNUM with default 0 and range 1 to 7, so a line can change that
// value but cannot set it back to 0.
const QList<AccntKey>& AccntKeys()
{
    static const QList<AccntKey> keys = [] {
        const QString folder = QStringLiteral(".\\");
        QList<AccntKey> k = {
            Int("ACCOUNTDAY", 1, 1, 31),
            Int("ACCOUNTNUM", 0, 1, 7),
            Int("AUTOCHECK", 1800, 0, 30000),
            Text("BAUDRATE", QStringLiteral("2400"), AccntRule::BaudRate),
            Int("CARDS", 1, 1, 5),
            Int("CARTON", 1, 0, 7),
            Text("CHAINCMD", {}),
            Text("CHAINFILE", {}),
            Int("CHAININTERVAL", 10, 0, 29999),
            Int("CHECKFEEMODE", 0, 0, 7),
            Int("CODECHECK", 0, 0, 1),
            Int("CODEDISPLENG", 17, 1, 17),
            Int("COLORMODE", 0, 0, 7),
            Text("COMM_CHAIN", {}),
            Text("COMM_LOG", {}),
            Text("COMM_MODEM", {}),
            Text("COMM_MON", {}),
            Int("COMPORT", 1, 1, 2),
            Int("CURRDAY", 0, 0, 7),
            Int("CURRTIME", 0, 0, 7),
            Fixed("DBSFILE", 20, QStringLiteral("ACCNT.DBF")),
            Int("DBSFILTER", 511, 0, 1023),
            Int("DBSMODE", 0, 0, 254),
            Fixed("DBSNUMCHECK", 10, {}),
            Fixed("DBSPATH", 20, folder, AccntRule::FolderPath),
            Text("DIALCODEFILE", QStringLiteral("yyMMdd.RVL")),
            {QStringLiteral("DIALRECMAXNUM"), AccntKind::Long, 0, {}, 120000, 6001, 9999999, AccntRule::DialRecMaxNum},
            Int("DISCARDCODE", 0, 0, 7),
            Int("DISCARDLESSCODE", 0, 0, 7),
            {QStringLiteral("DISCOUNT"), AccntKind::List, 9, {}, 0, 0, 0, AccntRule::None},
            Int("DISPMODE", 511, 0, 1024),
            Int("ERRORDELAY", 30, 0, 1799),
            Text("FEEFILE", QStringLiteral("FEE.RVL")),
            Int("FEELIMITWAIT", 0, 0, 17999),
            {QStringLiteral("HALFDEF"), AccntKind::List, 0, {}, 0, 1, 1231, AccntRule::None},
            {QStringLiteral("HALFFEE"), AccntKind::List, 32, {}, 0, 0, 0, AccntRule::None},
            Fixed("HIDECODE", 10, {}),
            Int("HOTEL", 0, 0, 4095),
            Fixed("HOTELFILE", 20, QStringLiteral("电话费")),
            Int("HOTELFILTER", 511, 0, 1023),
            Fixed("HOTELNUMCHECK", 10, {}),
            Fixed("HOTELPATH", 20, folder, AccntRule::FolderPath),
            Int("HOTELZEROIGNORE", 1, 0, 4095),
            Text("IMMDFILE", QStringLiteral("COM2:1200,N,8,1,CS100,DS100,CD")),
            Int("IMMDFILTER", 511, 0, 1023),
            Int("IMMDMODE", 0, 0, 7),
            Text("IMMDNUMCHECK", {}),
            Int("IMMDZEROIGNORE", 1, 0, 4095),
            Int("IMONIT", 0, 0, 1),
            Int("INTF", 0, 0, 7),
            Int("INTF168", 0, 0, 7),
            Int("IOADDR", 522, 513, kInt16Max, AccntRule::IoAddr),
            Text("LINEPRINTER", QStringLiteral("LPT1:")),
            Int("LOCKED", 0, 0, 31999),
            Int("MAXSTEP", 2000, 101, kInt16Max),
            Int("MODE905", 0, 0, 7),
            Int("MONTHFEEMODE", 1, 0, 7),
            Text("MULTPTASK", {}),
            Int("NATIONAL", 0, 0, 7),
            Int("PASSWORDENABLE", 0, 0, 7),
            Int("PASSWORDNUM", 0, 1, 7),
            Int("PAYOK", 0, 0, 7),
            Int("PRNTMODE", 0, 0, 4),
            Int("QUITEMODE", 0, 0, 1),
            Int("RENTMODE", 0, 0, 4),
            Int("SCREENSAVE", 1800, 0, 30000),
            Int("SENDPASSWORD", 0, 0, 30),
            Int("SORTFILEMODE", 0, 0, 7),
            Int("STAMAXLENG", 4, 1, 7),
            Int("STAMAXNUM", 32000, 1001, kInt16Max),
            Int("STAMINLENG", 3, 1, 7),
            Int("STARTGET", 0, 0, 7),
            Text("STATIONFILE", QStringLiteral("STATION.RVL")),
            Int("STATIONNEWFORM", 0, 0, 7),
            Text("TABLEFILE", {}, AccntRule::TableFile),
            Text("TEMPPATH", folder, AccntRule::FolderPath),
            Int("TIMEMODIFY", 0, 0, 7),
            Int("TIMETITLE", 0, 0, 7),
            Int("UNDEFDISP", 1, 0, 7),
            // The unit's name as the call lists head it.
            Text("UNITNAME", QStringLiteral("本单位"), AccntRule::RawText),
        };
        return k;
    }();
    return keys;
}

// The match is exact and case-sensitive, so callers pass the name upper-cased. The pointer stays
// valid because the table is a static that is not changed after it is built; an unknown name gives
// nullptr.
const AccntKey* FindAccntKey(const QString& name)
{
    const QList<AccntKey>& keys = AccntKeys();
    const auto it = std::lower_bound(keys.begin(), keys.end(), name,
                                     [](const AccntKey& key, const QString& n) { return key.name < n; });
    // lower_bound gives the first name not less than the one sought, which may be a different key,
    // hence the comparison.
    return it != keys.end() && it->name == name ? &*it : nullptr;
}

AccntConfig::AccntConfig()
{
    ResetSettings(*this);
    FreeLists(*this);
}

AccntConfig& AccntSettings()
{
    static AccntConfig settings;
    return settings;
}

// Prefers an existing file beside the configuration in use, then an existing one beside the
// program. When neither exists the result is still a path, beside the configuration if there is
// one, so callers must not take it as proof of a file.
QString AccntCfgFile()
{
    const QString inUse = AppPaths::configFileInUse();
    const QString besideConfig =
        inUse.isEmpty() ? QString() : QFileInfo(inUse).absoluteDir().filePath(kAccntCfgName);
    if (!besideConfig.isEmpty() && QFileInfo::exists(besideConfig))
        return besideConfig;
    const QString besideProgram = QDir(QCoreApplication::applicationDirPath()).filePath(kAccntCfgName);
    if (QFileInfo::exists(besideProgram) || besideConfig.isEmpty())
        return besideProgram;
    return besideConfig;
}

// Unlike ReadAccntCfg alone, this forgets values from an earlier read. When there is no file it
// returns nullopt and the config is left at its defaults.
std::optional<QStringList> LoadAccntDefaults(AccntConfig& config)
{
    ResetSettings(config);
    FreeLists(config);
    return ReadAccntCfg(config);
}

std::optional<QStringList> ReadAccntCfg(AccntConfig& config)
{
    // Checked before anything is changed, so nullopt means the config is untouched by this call.
    if (config.accntCfgPath.isEmpty() || !QFileInfo::exists(config.accntCfgPath))
        return std::nullopt;
    // List lines fill free entries, so without this a second read would add the same entries
    // again. Numbers and texts are not reset: a key absent from the file keeps its present value.
    FreeLists(config);

    QString whole;
    QFile file(config.accntCfgPath);
    if (file.open(QIODevice::ReadOnly)) {
        const QByteArray bytes = file.readAll();
        // A read that failed part way is dropped whole, so no settings are taken from half a file.
        if (file.error() == QFileDevice::NoError) {
            // A line ends at CR, CR LF or (in a file edited on this system) LF.
            for (const QString& line : SplitTextLines(tavo::DecodeGbk(bytes)))
                whole += line + QStringLiteral("\r\n");
        }
    }
    const QString element = tavo::GetTagValue(whole, kAccntElement);

    QStringList shown;
    for (int n = 1; n <= 1000; ++n) {
        QString line = tavo::ClientTag::GetLine(element, n);
        if (line.isEmpty()) {
            if (n > 10)
                break;
            continue;
        }
        int accepted = 0;
        // The line is passed by reference and comes back with its key upper-cased, which is the
        // form returned. The accepted flag is not used here, so refused lines are in the result as
        // well.
        ParseAccntLine(config, line, accepted);
        shown << line;
    }
    // An existing file without usable lines gives one line holding a space, which sets it apart
    // from the nullopt of a missing file.
    if (shown.isEmpty())
        shown << QStringLiteral(" ");
    return shown;
}

std::optional<qint32> AccntNumber(const QString& rawValue)
{
    // The length is that of the raw value, spaces included: "120000" reads as 120000, but with two
    // spaces before it has 8 characters and reads as 0.
    if (rawValue.size() >= kNumberCharsBelow)
        return 0;
    // Halves go to the even neighbour in the default rounding mode, so 2.5 gives 2 and 3.5 gives
    // 4.
    const double value = std::nearbyint(tavo::Val(rawValue));  // ties to even
    // Converting a double outside the qint32 range is undefined in C++, so such values, infinities
    // and NaN are turned away before the cast.
    if (!std::isfinite(value) || value < double(std::numeric_limits<qint32>::min()) ||
        value > double(std::numeric_limits<qint32>::max()))
        return std::nullopt;
    return qint32(value);
}

// Counts QChar units, not GBK bytes: "ACCNT.DBF" at width 20 gets 11 trailing spaces, and a longer
// text loses its end.
QString FitText(const QString& text, int width)
{
    return text.leftJustified(width, QLatin1Char(' '), true);
}

// Applies one line to the config and rewrites its key in upper case. Without an equals sign,
// neither the line nor accepted is touched. accepted becomes 0 for an unknown key, a number that
// does not fit, an unknown baud rate or a list entry not stored; a plain number out of range keeps
// the old setting but leaves accepted at 1.
void ParseAccntLine(AccntConfig& config, QString& line, int& accepted)
{
    const qsizetype eq = line.indexOf(QLatin1Char('='));
    if (eq < 0)
        return;
    // The key is not trimmed, so "CARDS =3" looks for "CARDS " and finds nothing. Only the first
    // equals sign divides the line; later ones belong to the value.
    const QString key = line.left(eq).toUpper();
    const QString raw = line.mid(eq + 1);
    line = key + QLatin1Char('=') + raw;
    const QString value = tavo::TrimSpaces(raw.toUpper());
    // Done for every key, text ones included, so a short text that reads as a number too large for
    // qint32 is refused as well. Texts of 8 characters or more read as 0 and pass.
    const std::optional<qint32> number = AccntNumber(raw);
    if (!number) {
        accepted = 0;
        return;
    }
    accepted = 1;
    const AccntKey* spec = FindAccntKey(key);
    if (!spec) {
        accepted = 0;
        return;
    }
    const qint32 n = *number;

    if (spec->kind == AccntKind::List) {
        // Stays 0 unless a free entry takes the value, so a full list refuses further lines.
        accepted = 0;
        if (spec->name == QStringLiteral("DISCOUNT")) {
            for (QString& entry : config.discount) {
                if (IsFree(entry)) {
                    entry = FitText(value, spec->width);
                    accepted = 1;
                    return;
                }
            }
        } else if (spec->name == QStringLiteral("HALFFEE")) {
            // Only a value of exactly 32 characters is taken; unlike a discount, it is not padded
            // or cut.
            if (value.size() != spec->width)
                return;
            for (HalfFeeRule& entry : config.halfFee) {
                if (entry.startsWith(QLatin1Char(' '))) {
                    entry = value;
                    accepted = 1;
                    return;
                }
            }
        } else {  // HALFDEF
            // The lower bound of 1 keeps a stored value from being 0, which would mark its entry
            // as free again.
            if (n < spec->min || n > spec->max)
                return;
            for (int& entry : config.halfDef) {
                if (entry == 0) {
                    entry = n;
                    accepted = 1;
                    return;
                }
            }
        }
        return;
    }

    switch (spec->rule) {
    case AccntRule::BaudRate: {
        QString rate = value;
        // The rate may be given in hundreds: "24" becomes "2400" and "3" becomes "300", while a
        // full "2400" is left as it is.
        if (BaudRates().contains(rate + QStringLiteral("00")) && rate.size() <= 2)
            rate += QStringLiteral("00");
        if (BaudRates().contains(rate))
            config.texts[spec->name] = rate;
        else
            accepted = 0;
        return;
    }
    case AccntRule::FolderPath: {
        QString path = value;
        // Makes the path end in a backslash so that a file name can follow directly; an empty path
        // stays empty.
        if (!path.isEmpty() && !path.endsWith(QLatin1Char('\\')))
            path += QLatin1Char('\\');
        config.texts[spec->name] = spec->kind == AccntKind::FixedText ? FitText(path, spec->width) : path;
        return;
    }
    case AccntRule::DialRecMaxNum: {
        if (n < spec->min || n > spec->max)
            return;
        config.numbers[spec->name] = n;
        // MAXSTEP follows as a sixtieth of this value: 120000 gives 2000, the two defaults. For
        // 9999999 the result is 166667, above 32767, so MAXSTEP keeps its value. A MAXSTEP line
        // further down the file still overrides it.
        const double step = std::nearbyint(n / 60.0);
        if (step <= kInt16Max)
            config.numbers[QStringLiteral("MAXSTEP")] = qint32(step);
        return;
    }
    case AccntRule::IoAddr:
        // The numbers 1 to 4 are short forms for the addresses 522, 524, 526 and 528; anything
        // else must itself lie within the key's range.
        if (n >= 1 && n <= 4)
            config.numbers[spec->name] = 520 + 2 * n;
        else if (n >= spec->min && n <= spec->max)
            config.numbers[spec->name] = n;
        return;
    case AccntRule::TableFile:
        // The file is sought under both spellings, but the setting keeps the upper-cased one. When
        // it is not found the user is told, the old setting stays and accepted remains 1.
        if (TableFileExists(tavo::TrimSpaces(raw), value, config.accntCfgPath))
            config.texts[spec->name] = value;
        else
            ShowTableFileMissing();
        return;
    case AccntRule::RawText:
        // Kept exactly as written after the equals sign, with its case and surrounding spaces,
        // unlike the other texts.
        config.texts[spec->name] = raw;
        return;
    case AccntRule::None:
        break;
    }

    // Reached only by keys without a special rule; the lists and the ruled keys have returned
    // above.
    switch (spec->kind) {
    case AccntKind::Integer:
    case AccntKind::Long:
        if (n >= spec->min && n <= spec->max)
            config.numbers[spec->name] = n;
        break;
    case AccntKind::Text:
        config.texts[spec->name] = value;
        break;
    case AccntKind::FixedText:
        config.texts[spec->name] = FitText(value, spec->width);
        break;
    case AccntKind::List:
        break;
    }
}

}  // namespace hostra
