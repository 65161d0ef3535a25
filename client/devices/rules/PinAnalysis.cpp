/*
 * Takes an identity number apart into region, birth date, age and sex, and names the region from a
 * table read out of a text file. The table is read on first need and split by code length into
 * three lists, which ParsePIN searches with the first two, four and six digits. The lists are
 * searched by halving, so the file must hold the codes of each length in ascending order. The
 * shorter ParsePIN works on the table PinRegions returns: the installed one, or else one built at
 * first use.
 */
#include "client/devices/rules/PinAnalysis.h"

#include "client/common/rules/GbkTextFile.h"
#include "client/core/AppPaths.h"
#include "client/core/ClockService.h"
#include "shared/text/TextUtil.h"
#include "shared/ui/MessageSink.h"

#include <QDir>
#include <QFileInfo>
#include <algorithm>
#include <cmath>

namespace hostra {

namespace {

// Borrowed, not owned: whoever installs a table must keep it alive until another one, or null, is
// installed.
PinRegionTable* g_installed = nullptr;

const QChar kBlank = QLatin1Char(' ');
// The full-width space of Chinese text; load removes it from inside names as well as at their
// ends.
const QChar kWideBlank = QChar(0x3000);

// Takes the ASCII digits alone, where QChar::isDigit would also pass digits of other scripts. An
// empty text counts as all digits, so callers check the length first.
bool AllDigits(QStringView text)
{
    for (const QChar c : text) {
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return false;
    }
    return true;
}

// Round half to even, as the search always halved.
int Middle(int low, int high)
{
    // 2.5 becomes 2 and 3.5 becomes 4. With low and high at least 2 apart the result lies strictly
    // between them, which is what lets the search loop end.
    return int(std::nearbyint((low + high) / 2.0));
}

}  // namespace

const QString PinRegionTable::kBuiltInPath = QStringLiteral(":/hostra/devices/SfzCode.txt");
const QString PinRegionTable::kFileName = QStringLiteral("SfzCode.dll");

PinRegionTable::PinRegionTable(QStringList places) : m_places(std::move(places)) {}

QStringList PinRegionTable::ProgramPlaces()
{
    QStringList places;
    const QDir work(AppPaths::workDir());
    // Goes through the listing rather than asking for the name, so the file is found in any mix of
    // capitals, even where the file system tells them apart.
    for (const QFileInfo& info : work.entryInfoList(QDir::Files)) {
        if (info.fileName().compare(kFileName, Qt::CaseInsensitive) == 0) {
            places.append(info.filePath());
            break;
        }
    }
    // The built-in table comes last, so a file in the work directory takes precedence over it.
    places.append(kBuiltInPath);
    return places;
}

bool PinRegionTable::ensureLoaded()
{
    if (loaded())
        return true;
    for (const QString& place : m_places) {
        if (!QFileInfo(place).isFile())
            continue;
        const std::optional<QStringList> lines = ReadGbkLines(place);
        if (!lines)
            break;  // a table that is there but cannot be read counts as missing
        ++m_reads;
        // The first readable place decides: if load turns its lines down, no later place is tried
        // and no message appears.
        return load(*lines);
    }
    tavo::ui::Messages().showMessage(QStringLiteral("请将SFZCODE.DLL复制到当前目录下"), QStringLiteral("错误"));
    return false;
}

bool PinRegionTable::load(const QStringList& lines)
{
    m_provinces.clear();
    m_cities.clear();
    m_counties.clear();
    for (const QString& raw : lines) {
        const QString line = tavo::TrimSpaces(raw);
        // The first blank parts name from code: "甲乙 1234" gives the name 甲乙 and the code 1234. The
        // line is already trimmed, so a blank found here has text on both sides.
        const qsizetype blank = line.indexOf(kBlank);
        if (line.isEmpty() || blank < 0)
            continue;
        QString name = tavo::TrimSpaces(line.left(blank));
        name.remove(kWideBlank);
        const QString code = tavo::TrimSpaces(line.mid(blank + 1));
        if (name.size() < 2 || code.size() < 2)
            continue;
        QList<Entry>* list = nullptr;
        int capacity = 0;
        // The length of the code tells the level: 2 for a province, 4 for a city, 6 for a county.
        // Any other length skips the line, as continue here goes on with the loop over the lines.
        switch (code.size()) {
        case 2:
            list = &m_provinces;
            capacity = kProvinceCapacity;
            break;
        case 4:
            list = &m_cities;
            capacity = kCityCapacity;
            break;
        case 6:
            list = &m_counties;
            capacity = kCountyCapacity;
            break;
        default:
            continue;
        }
        // A list may be filled exactly to its capacity; the next entry for it ends the whole
        // reading, including lines meant for the other lists.
        if (list->size() >= capacity)
            return false;  // what was read stays
        list->append({code, name});
    }
    return true;
}

QString PinRegionTable::Search(const QList<Entry>& list, const QString& key)
{
    // Positions from 1, as the lists were always numbered.
    const int count = int(list.size());
    if (count == 0)
        return {};
    int low = 1;
    int high = count;
    // Narrows until low and high are neighbours. With codes 11, 12, 13, 14 and key 13, the middle
    // is 2, then 3, leaving low = 3 and high = 4. Codes in one list have equal length, so text
    // order is number order.
    while (high - low >= 2) {
        const int middle = Middle(low, high);
        if (list[middle - 1].code <= key)
            low = middle;
        else
            high = middle;
    }
    QString found;
    // Both ends need testing: the loop never compares for equality, and with one or two entries it
    // does not run at all.
    if (list[low - 1].code == key)
        found = list[low - 1].name;
    if (list[high - 1].code == key)
        found = list[high - 1].name;
    return found;
}

PinRegionTable& PinRegions()
{
    if (g_installed)
        return *g_installed;
    // Built at the first call that finds nothing installed, and its places are worked out just
    // that once.
    static PinRegionTable program(PinRegionTable::ProgramPlaces());
    return program;
}

void SetPinRegions(PinRegionTable* table)
{
    g_installed = table;
}

// Status 0 means parsed, 1 a 15-character number with a non-digit, 2 the same within the first 17
// of 18, -1 any other length, and 3 no table. For all but 0 the status is the only part of the
// result that is written.
int ParsePIN(PinRegionTable& table, const ClockService& clock, const QString& number, PinAnalysis& result)
{
    // Asked before the number is looked at, so without a table even a malformed number gives 3.
    if (!table.ensureLoaded()) {
        result.status = 3;
        return result.status;
    }
    QString region, birthDigits;
    QChar sexDigit;
    if (number.size() == 15) {
        if (!AllDigits(number)) {
            result.status = 1;
            return result.status;
        }
        region = number.left(6);
        // The 15-digit form has a two-digit year, so the century is put in front: "900515" becomes
        // "19900515", the same eight digits the long form carries.
        birthDigits = QStringLiteral("19") + number.mid(6, 6);
        sexDigit = number[14];
    } else if (number.size() == 18) {
        // The check character is not examined.
        if (!AllDigits(QStringView(number).left(17))) {
            result.status = 2;
            return result.status;
        }
        region = number.left(6);
        birthDigits = number.mid(6, 8);
        // The 17th digit tells the sex, odd for male; in the short form it is the last one.
        sexDigit = number[16];
    } else {
        result.status = -1;
        return result.status;
    }

    result.status = 0;
    result.sex = (sexDigit.digitValue() % 2 == 1) ? QStringLiteral("男") : QStringLiteral("女");
    const qint64 today = clock.today().toString(QStringLiteral("yyyyMMdd")).toLongLong();
    // Dates as whole numbers make the division count completed years: 20240310 - 19900515 = 339795
    // gives 33, and on the birthday 20240515 the difference 340000 gives 34.
    const qint64 years = (today - birthDigits.toLongLong()) / 10000;
    // A birth date after today gives 0, never a negative age.
    result.age = QString::number(std::max<qint64>(years, 0));
    result.birth = birthDigits.left(4) + QLatin1Char('-') + birthDigits.mid(4, 2) + QLatin1Char('-') +
                   birthDigits.mid(6, 2);
    // A code the table does not know leaves the field as it came in, and each level is looked up
    // by itself, so a province can be named while the county is not.
    if (const QString name = table.province(region.left(2)); !name.isEmpty())
        result.province = name;
    if (const QString name = table.city(region.left(4)); !name.isEmpty())
        result.city = name;
    if (const QString name = table.county(region); !name.isEmpty())
        result.county = name;
    return result.status;
}

int ParsePIN(const QString& number, QString& province, QString& city, QString& county, QString& birth,
             QString& age, QString& sex)
{
    PinAnalysis result;
    // The caller's names go in first, so an unknown region hands the same text back. With a status
    // other than 0 none of the caller's six texts is changed.
    result.province = province;
    result.city = city;
    result.county = county;
    const int status = ParsePIN(PinRegions(), Clock(), number, result);
    if (status == 0) {
        province = result.province;
        city = result.city;
        county = result.county;
        birth = result.birth;
        age = result.age;
        sex = result.sex;
    }
    return status;
}

}  // namespace hostra
