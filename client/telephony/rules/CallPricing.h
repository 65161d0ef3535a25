// The pricing of the call records an outside collector stores on the server:
// one day database per calendar day (the call-accounting folder followed by
// "yy\MM\yyMMdd.rvl"), item "电话详细话单", one CallRecord per call under a
// key the collector chooses. A record with an empty or missing 标志 is not
// priced yet; the pricing completes it (owner and user of the extension,
// start or end, area and category, the fees), marks it "计费处理" and writes
// it back under its key.
//
// The collector's values are checked before anything is taken from them:
// extension and called numbers hold only digits, "*" and "#"; dates, times
// and the duration have their forms. A record that fails a check, or whose
// fees cannot be computed, is left exactly as the collector stored it; the
// pass remembers it (UnpriceableCalls), reports it once and goes on with the
// next name, so bad records never hold up good ones.
#pragma once

#include "client/common/rules/SettledWrite.h"
#include "client/core/ProtocolApi.h"

#include <QDate>
#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QTime>
#include <functional>
#include <optional>

namespace hostra {

class ClockService;
struct AccntConfig;

inline const QString kCallItem = QStringLiteral("电话详细话单");
inline const QString kPricedMark = QStringLiteral("计费处理");
// Records priced by one pass at most; a larger backlog is worked off pass by pass.
inline constexpr int kCallsPerPass = 20;
// 检查数据库's function code for the file's time of day.
inline constexpr int kFileTimeCode = 5;
// An earlier day is left only once its file has been quiet this long.
inline constexpr int kDaySettledSeconds = 10 * 60;

// The day database: folder, then "yy\MM\yyMMdd.rvl".
QString CallDayDatabase(const QString& folder, const QDate& day);

// The field search for records not priced yet: one row (或者, 标志, 为空),
// every tag on a line of its own.
const QString& UnpricedCondition();

// What the pricing reads besides the record, as the window's grids hold it
// (row 0 the captions): the extension register (分机号 所有者 使用者 …),
// the number-prefix table (中继组 类别 起价费率 说明) and the parameter
// table (序号 费率类别 号头 隐藏位数).
struct PricingTables {
    QList<QStringList> userList;
    QList<QStringList> feeList;
    QList<QStringList> feePara;
};

// Why the record cannot be priced, checking the collector's values only;
// nothing when they all have their forms.
std::optional<QString> CheckCollectorValues(const QString& record);

// Completes and prices the record: owner and user from the first row of the
// extension register with its number (left as they are for an unknown
// extension); a duration in seconds rewritten "HH:mm:ss"; the end from start
// and duration, or the start from end and duration when 话始时间 is empty;
// 通话地区 and 费率类别 from the longest matching prefix ("本市" and "市话类别"
// when none matches); the fees; 总话费 as the sum of the seven written parts;
// 标志 "计费处理". Returns why it could not, with the record unchanged.
std::optional<QString> FillCallRecord(QString& record, const PricingTables& tables, const AccntConfig& config,
                                      const ClockService& clock);

// The records that could not be priced, per day database, for as long as the
// tables they were tried with stand.
class UnpriceableCalls {
public:
    bool contains(const QString& database, const QString& key) const;
    void add(const QString& database, const QString& key);
    void clear() { m_keys.clear(); }
    int size() const;

private:
    QHash<QString, QSet<QString>> m_keys;
};

struct PricingPassHooks {
    // The tables as they stand now; asked for each record, so edits made
    // between two records price the next one.
    std::function<PricingTables()> tables;
    // A record that cannot be priced: its key and why (called once per key,
    // as it enters the skip set).
    std::function<void(const QString& key, const QString& reason)> unpriceable;
    // A record priced and written.
    std::function<void(const QString& record)> priced;
    // Asked after each record: false ends the pass (the window has gone).
    std::function<bool()> alive;
};

struct PricingPassResult {
    enum class End {
        NamesRanOut,  // every record the search found was looked at
        Full,         // kCallsPerPass records priced: more may wait
        WriteFailed,  // a priced record could not be written, twice (or its write could not be settled)
        Abandoned,    // the window went
    };
    End end = End::NamesRanOut;
    int priced = 0;
    // The search or a record's read failed: calls may wait that the file
    // time will not announce again.
    bool missed = false;
};

// The scope of the priced calls a pass could not settle (WriteKeeper.h):
// the pricing page opened again, or after a restart, reads them first.
WriteScope CallPricingScope();
// The scope of the rate tables whose save could not be settled: the
// call-accounting window opened again, or after a restart, reads them first.
WriteScope RateTablesScope();

// One pass over the day database: the search for unpriced records, then each
// name in turn, those in the skip set passed over without a read. A record
// that reads as empty or an error stays for a later pass (as after a search
// that was not answered: result.missed); one that cannot be
// priced enters the skip set and is reported; a priced one is written over
// the call as read, settled as every write is (SettledWrite.h): a call
// another desk changed meanwhile is passed over, one not written twice ends
// the pass with the message "数据不能保存，请重新链接数据库服务器!", and one
// that could not be settled ends it told as unconfirmed (SaveUnconfirmedText),
// kept in `pending` when given. A pass given `pending` settles what it holds
// first: a call found written counts as priced (hooks.priced) and is told
// ("上次未确认的保存已经核对：话单… 已经保存"); one found not written is priced
// again by the pass; while one is still unknown the pass writes nothing and
// ends WriteFailed, told again.
PricingPassResult RunPricingPass(ProtocolApi& api, const QString& database, UnpriceableCalls& skipped,
                                 const PricingPassHooks& hooks, const AccntConfig& config,
                                 const ClockService& clock, UnconfirmedWrites* pending = nullptr);

// Whether an earlier day's database has been quiet long enough to be left:
// its file time ("HH:mm:ss") lies at least kDaySettledSeconds before the
// time of day, counted modulo a day. False for a file time of another form.
bool DayFileSettled(const QString& fileTime, const QTime& timeOfDay);

// The pricing page's display filter. Empty texts test nothing.
struct CallDisplayFilter {
    QString extension;    // 分机号 contains it
    QString owner;        // 所有者 contains it
    QString user;         // 使用者 contains it
    QString number;       // 被叫号码 begins with it
    QString minDuration;  // fails when Val(text) > Val(通话时长)
    QString maxDuration;  // fails when Val(text) < Val(通话时长)
    // The category list's entries and their selection: the first entry that
    // contains the category's first two characters decides.
    QStringList categoryEntries;
    QList<bool> categorySelected;
    bool showWithoutOwner = false;  // 黑账显示
};
bool MatchDisplayFilter(const QString& record, const CallDisplayFilter& filter);

}  // namespace hostra
