// The call-accounting settings of "Accnt.Cfg": one settings block for the
// whole client, reset to its defaults and read again each time the
// call-accounting window loads. The file is only read, never written.
//
// The file is GBK text; its settings are the lines of its first element
// 计费参数, each the key, "=" and the value with no blank before "=". Every
// key of the table below is parsed and kept; the client acts only on
// STATIONFILE, FEEFILE, STAMINLENG, STAMAXLENG, HALFFEE and HALFDEF. The
// serial-port, device, printer, chain-command and path keys are kept inert:
// nothing starts a process, opens a device or follows a path because of
// them, and TABLEFILE is only tested for existence.
#pragma once

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

namespace hostra {

// One HALFFEE entry: 32 characters (category flags, weekday flags, time
// window, percentage and code; HalfFee.h reads them). All blanks when free.
using HalfFeeRule = QString;

enum class AccntKind {
    Integer,    // 16-bit signed
    Long,       // 32-bit signed
    Text,       // any length
    FixedText,  // exactly width characters, padded with blanks or cut
    List,       // ten entries (width characters each, or integers for width 0)
};

// What a key takes besides its kind and range.
enum class AccntRule {
    None,
    BaudRate,       // one of twelve rates; the short forms get "00" appended
    FolderPath,     // "\" appended to a non-empty value that lacks it
    DialRecMaxNum,  // also sets MAXSTEP to the value / 60
    IoAddr,         // 1 to 4 select 522, 524, 526, 528
    TableFile,      // taken only when the file exists
    RawText,        // kept exactly as written after "="
};

struct AccntKey {
    QString name;
    AccntKind kind;
    int width = 0;          // FixedText and List entries; 0 for numbers
    QString textDefault;    // text kinds
    qint32 numberDefault = 0;
    qint32 min = 0, max = 0;  // numbers taken (List of width 0: each entry)
    AccntRule rule = AccntRule::None;
};

// Every key of the file, sorted by name.
const QList<AccntKey>& AccntKeys();
// The key of that exact name, or nullptr.
const AccntKey* FindAccntKey(const QString& name);

inline constexpr int kAccntListEntries = 10;
inline const QString kAccntCfgName = QStringLiteral("Accnt.Cfg");
inline const QString kAccntElement = QStringLiteral("计费参数");

struct AccntConfig {
    QString accntCfgPath;
    QHash<QString, qint32> numbers;  // Integer and Long keys
    QHash<QString, QString> texts;   // Text and FixedText keys
    QStringList discount;            // DISCOUNT: 9 characters each
    QList<HalfFeeRule> halfFee;      // HALFFEE: 32 characters each
    QList<int> halfDef;              // HALFDEF: month * 100 + day, 0 when free

    AccntConfig();

    qint32 number(const QString& key) const { return numbers.value(key); }
    QString text(const QString& key) const { return texts.value(key); }

    QString stationFile() const { return text(QStringLiteral("STATIONFILE")); }
    QString feeFile() const { return text(QStringLiteral("FEEFILE")); }
    int staMinLeng() const { return number(QStringLiteral("STAMINLENG")); }
    int staMaxLeng() const { return number(QStringLiteral("STAMAXLENG")); }
};

// The client's one settings block.
AccntConfig& AccntSettings();

// Where Accnt.Cfg is read: beside the client configuration read at start-up
// (AppPaths::configFileInUse) when it is there, else beside the program;
// when it is in neither place, the first of them.
QString AccntCfgFile();

// Every setting to its default (the lists all free; accntCfgPath kept), then
// ReadAccntCfg. Returns what ReadAccntCfg returns.
std::optional<QStringList> LoadAccntDefaults(AccntConfig& config);

// Reads accntCfgPath into the settings. std::nullopt when there is no such
// file (the parameter list stays as it is); otherwise the lines for the
// parameter list: every non-empty line of the element among its first 1000
// (an empty line past the tenth ends the reading), as ParseAccntLine left
// it, or one line of a single blank when there are none. A file that cannot
// be read counts as one without settings.
std::optional<QStringList> ReadAccntCfg(AccntConfig& config);

// Applies one setting line. A line without "=" stays as it is and accepted
// is not set. Otherwise the key part (everything before the first "=") is
// upper-cased in the line, and accepted becomes 1 when the key was taken
// (an integer out of its range is taken and changes nothing), 0 when it was
// not: an unknown key (a blank before "=" belongs to the key), a value whose
// number does not fit in 32 bits, a rate not listed, or a list entry that
// was dropped. TABLEFILE naming no file shows "分机转换文件不存在!".
void ParseAccntLine(AccntConfig& config, QString& line, int& accepted);

// A value's number as the settings read it: the leading number of a value
// shorter than 8 characters, rounded half to even (0 when it has none or is
// longer); std::nullopt when it does not fit in 32 bits.
std::optional<qint32> AccntNumber(const QString& rawValue);

// The text left-aligned in exactly width characters.
QString FitText(const QString& text, int width);

}  // namespace hostra
