// Reading a resident identity-card number of 15 or 18 characters: the region
// of registration (province, city and county names from the region table),
// the birth date, the age and the sex.
#pragma once

#include <QList>
#include <QString>
#include <QStringList>

namespace hostra {

class ClockService;

// The outcome of one ParsePIN call.
struct PinAnalysis {
    // 0 read; 1 a 15-character number that is not all digits; 2 an
    // 18-character number whose first 17 characters are not all digits; -1
    // any other length; 3 no usable region table (missing, unreadable, a
    // list past its capacity).
    int status = 0;
    QString province, city, county;  // written only when their code is found
    QString birth;                    // "yyyy-MM-dd", not validated
    QString age;                      // whole years; "0" for a birth date after today
    QString sex;                      // "男" or "女"
};

// The region names by code: provinces (2 digits), cities (4) and counties
// (6), each searched by halving, so each list must be sorted by code. The
// table is text: "name code" per line, GBK, read from the first of its
// places that exists. It loads on first use and is never read again once it
// holds a province, even when that load stopped at a full list.
class PinRegionTable {
public:
    static constexpr int kProvinceCapacity = 50;
    static constexpr int kCityCapacity = 400;
    static constexpr int kCountyCapacity = 3500;

    // The compiled-in table (a Qt resource).
    static const QString kBuiltInPath;
    // The file name looked for in the work folder, letter case ignored.
    static const QString kFileName;

    // places: the files tried in order; none means no table at all.
    explicit PinRegionTable(QStringList places = {});

    // The program's places: SfzCode.dll in the work folder when there is
    // one, else the compiled-in table.
    static QStringList ProgramPlaces();

    // Loads the table unless loaded; false when there is none to read or a
    // list passed its capacity (status 3). The missing-table message is shown
    // when no place can be read.
    bool ensureLoaded();
    // A province is present: the table is not read again.
    bool loaded() const { return !m_provinces.isEmpty(); }
    // How many times a table file was read.
    int reads() const { return m_reads; }

    // The name for a code, "" when it is not in its list.
    QString province(const QString& code) const { return Search(m_provinces, code); }
    QString city(const QString& code) const { return Search(m_cities, code); }
    QString county(const QString& code) const { return Search(m_counties, code); }

private:
    struct Entry {
        QString code;
        QString name;
    };
    static QString Search(const QList<Entry>& list, const QString& key);
    bool load(const QStringList& lines);

    QStringList m_places;
    QList<Entry> m_provinces, m_cities, m_counties;
    int m_reads = 0;
};

// The program's table (ProgramPlaces(), made on first use) unless one was set.
PinRegionTable& PinRegions();
// Installs a table (not owned); nullptr restores the program's.
void SetPinRegions(PinRegionTable* table);

// Reads the number against the table, today's date taken from the clock.
// The region names of result are written only when found; on a status other
// than 0 nothing is written.
int ParsePIN(PinRegionTable& table, const ClockService& clock, const QString& number, PinAnalysis& result);

// The procedure the windows call: the program's table and clock; the six
// outputs as in PinAnalysis; callers clear the three names first.
int ParsePIN(const QString& number, QString& province, QString& city, QString& county, QString& birth,
             QString& age, QString& sex);

}  // namespace hostra
