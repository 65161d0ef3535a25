/*
 * Keeps the special days as rows in memory and moves them to and from one item of the server's
 * database, where a single date can also be looked up directly. Reading gathers the record names
 * and then their values; edits touch only the rows and the unsaved mark; saving joins the rows
 * into one text for the caller's writer. The date lookup uses neither rows nor mark, so it sees
 * stored days and not unsaved edits. An empty answer from the server can mean "nothing there" or
 * "not read", so LastRead is asked right after the read it concerns.
 */
#include "client/core/WorkdayCalendar.h"

#include "client/core/ClientLink.h"
#include "client/core/ClockService.h"
#include "client/core/LoginSession.h"
#include "client/core/ParameterSet.h"
#include "client/core/SaveLogRec.h"
#include "client/core/ServApi.h"
#include "shared/protocol/ProtocolWords.h"
#include "shared/text/TaggedText.h"
#include "shared/text/TextUtil.h"

namespace hostra {

namespace {

// Three digits are a minimum width: row 7 gives "007" and row 1000 gives "1000".
QString RowKey(int row)
{
    return QStringLiteral("%1").arg(row, 3, 10, QLatin1Char('0'));
}

}  // namespace

// The order must follow the Column values, because load and RowValue use one index both for the
// cell and for its caption, which is also the tag name in the record.
const QStringList& WorkdayCalendar::Captions()
{
    static const QStringList captions{QStringLiteral("说明"), QStringLiteral("日期"), QStringLiteral("换算星期")};
    return captions;
}

const QStringList& WorkdayCalendar::Descriptions()
{
    static const QStringList list{QStringLiteral("法定假日"), QStringLiteral("临时法定假日"), QStringLiteral("公司假日"),
                                  QStringLiteral("调休加班"), QStringLiteral("调休假日")};
    return list;
}

// Sunday stands first, so Qt's day-of-week number modulo 7 is the index: Sunday is 7 and gives 0,
// Saturday is 6 and gives 6.
const QStringList& WorkdayCalendar::Weekdays()
{
    static const QStringList list{QStringLiteral("星期天"), QStringLiteral("星期一"), QStringLiteral("星期二"),
                                  QStringLiteral("星期三"), QStringLiteral("星期四"), QStringLiteral("星期五"),
                                  QStringLiteral("星期六")};
    return list;
}

WorkdayCalendar::WorkdayCalendar(ServApi& api, const ParameterSet& parameters, ClockService& clock,
                                 const LoginSession& session)
    : m_api(api), m_parameters(parameters), m_clock(clock), m_session(session)
{
}

QString WorkdayCalendar::database() const
{
    return m_parameters.text(QStringLiteral("XtsjLj")) + m_parameters.text(QStringLiteral("GzrDB"));
}

bool WorkdayCalendar::load()
{
    // Emptied before the first read, so each failing return below leaves no rows and nothing
    // marked as unsaved.
    m_rows.clear();
    m_dirty = false;
    const QString db = database();
    // The names first: reading records walks no list, so the cache stays ours.
    QStringList keys;
    // Record positions count from 1, and the first empty name ends the list unless the read itself
    // failed.
    for (int n = 1; n <= kMaxRows; ++n) {
        const QString key = m_api.GetRecordName(db, kWorkdayItem, n);
        if (key.isEmpty()) {
            // An unread list is no empty calendar: a save would replace it.
            if (m_api.LastRead() == ReadOutcome::Failed)
                return false;
            break;
        }
        keys.append(key);
    }
    // Filled aside and handed to m_rows after the last record, so a read that fails halfway never
    // shows part of a calendar.
    QList<Row> rows;
    for (const QString& key : keys) {
        const QString value = m_api.ReadRecord(db, kWorkdayItem, key);
        const ReadOutcome outcome = m_api.LastRead();
        if (outcome == ReadOutcome::Failed)
            return false;
        // A record gone meanwhile, or an empty one, is no day.
        if (outcome == ReadOutcome::Missing || value.isEmpty())
            continue;
        Row row;
        for (int c = 0; c < 3; ++c)
            row[c] = tavo::GetTagValue(value, Captions().at(c));
        rows.append(row);
    }
    m_rows = rows;
    return true;
}

WorkdayCalendar::AddResult WorkdayCalendar::add(const QString& note, const QDate& date, const QString& weekday,
                                                int* row)
{
    if (note.isEmpty() || weekday.isEmpty())
        return AddResult::Ignored;
    // In "yyyy-MM-dd" form the order of the texts is the order of the dates, so plain string
    // comparison is enough below.
    const QString day = date.toString(kDateFormat);
    int at = int(m_rows.size());
    // Stops at the first later date and so relies on ascending rows. With 2024-01-01 and
    // 2024-05-01 listed, 2024-02-10 stops at r = 1 and goes in between; a date later than both
    // keeps the end position.
    for (int r = 0; r < m_rows.size(); ++r) {
        const QString& existing = m_rows.at(r)[Date];
        if (existing == day)
            return AddResult::Duplicate;
        if (day < existing) {
            at = r;
            break;
        }
    }
    // The reused row is the only one, so the index must go back to 0: a new date later than the
    // old one would have left it at 1, past the end.
    if (m_rows.size() == 1 && m_rows.first()[Note].isEmpty())
        at = 0;
    else
        m_rows.insert(at, Row());
    m_rows[at] = Row{tavo::SanitizeFieldText(note), day, weekday};
    m_dirty = true;
    if (row)
        *row = at;
    return AddResult::Added;
}

WorkdayCalendar::Row WorkdayCalendar::remove(int row)
{
    // A bad index returns before the mark is set, so a removal that took nothing does not count as
    // an unsaved change.
    if (row < 0 || row >= m_rows.size())
        return {};
    m_dirty = true;
    return m_rows.takeAt(row);
}

// Empty cells get no element, so a row with only a date and a weekday yields two elements in
// caption order.
QString WorkdayCalendar::RowValue(const Row& row)
{
    QString value;
    for (int c = 0; c < 3; ++c) {
        if (!row[c].isEmpty())
            value = tavo::ClientTag::SetTagValue(value, Captions().at(c), row[c]);
    }
    return value;
}

QString WorkdayCalendar::itemText() const
{
    QString all;
    // Keys come from the present position, not from the key a row was loaded under: after row 2 is
    // removed, the former "003" is written as "002".
    for (int r = 0; r < m_rows.size(); ++r)
        all = tavo::ClientTag::SetTagValue(all, RowKey(r + 1), RowValue(m_rows.at(r)));
    return all;
}

bool WorkdayCalendar::save(const RecordWriter& write)
{
    m_dirty = false;
    m_saveUnconfirmed = false;
    const QString db = database();
    const QString all = itemText();
    m_api.CreateDatabase(db);
    // Empty text takes its own path through deletion and creation; the caller's writer is not used
    // for it.
    if (all.isEmpty()) {
        // Nothing to keep: the empty item replaces the old one.
        const bool deleted = m_api.DeleteItem(db, kWorkdayItem) == 0;
        m_api.CreateItem(db, kWorkdayItem, QString());
        if (!deleted) {
            // Refused, or its answer lost: the item as it stands tells
            // (gone or empty alike: no day is left in it).
            const QString left = m_api.ReadRecord(db, QString(), kWorkdayItem);
            // Three endings: an unreadable item leaves the outcome open, text still in it means
            // the old days remain and the save failed, and a missing or blank item counts as
            // saved.
            if (m_api.LastRead() == ReadOutcome::Failed) {
                m_saveUnconfirmed = true;
                return false;
            }
            if (m_api.LastRead() == ReadOutcome::Found && !left.trimmed().isEmpty())
                return false;
        }
    } else {
        // Makes sure of the item before the write; its result is not looked at, since the writer's
        // outcome decides the save.
        m_api.CreateItem(db, kWorkdayItem, QString());
        // The whole item in one write: the server swaps it atomically, so a
        // failure never leaves half a calendar.
        switch (write(db, QString(), kWorkdayItem, all, std::nullopt)) {
        case RecordWriteOutcome::Written: break;
        case RecordWriteOutcome::Unknown: m_saveUnconfirmed = true; return false;
        case RecordWriteOutcome::NotWritten: return false;
        }
    }
    SaveLogRec(m_api, m_session, m_clock, m_parameters.text(QStringLiteral("SysLog")), kSaveLog, QString());
    return true;
}

QString WorkdayCalendar::DateCondition(const QString& date)
{
    namespace cond = tavo::protocol::cond;
    using tavo::CloseTag;
    using tavo::OpenTag;
    const QString crlf = QStringLiteral("\r\n");
    const auto element = [&](const QString& tag, const QString& value) {
        return OpenTag(tag) + value + CloseTag(tag) + crlf;
    };
    // One condition row, "00", with relation, field, operator and target in this order, each on
    // its own line. For "2024-05-01" it asks for records whose 日期 equals that text.
    return OpenTag(tavo::protocol::arg::kConditions) + crlf + QStringLiteral("<00>") + crlf +
           element(cond::kRelation, QStringLiteral("或者")) + element(cond::kField, QStringLiteral("日期")) +
           element(cond::kOperator, QStringLiteral("等于")) + element(cond::kTarget, tavo::SanitizeFieldText(date)) +
           QStringLiteral("</00>") + crlf + CloseTag(tavo::protocol::arg::kConditions) + crlf;
}

int WorkdayCalendar::CheckGzr(const QString& date, QString& weekday)
{
    // Cleared first, so the returns of 0 and -1 cannot leave a weekday from an earlier call with
    // the caller.
    weekday.clear();
    const QString db = database();
    // The query yields a record key, not the record; the value takes a second read, and the day
    // may vanish between the two.
    const QString key = m_api.QueryRecords(db, kWorkdayItem, DateCondition(date), 1);
    if (key.isEmpty())
        return m_api.LastRead() == ReadOutcome::Failed ? -1 : 0;
    const QString value = m_api.ReadRecord(db, kWorkdayItem, key);
    switch (m_api.LastRead()) {
    case ReadOutcome::Failed: return -1;
    case ReadOutcome::Missing: return 0;  // the day was removed meanwhile
    case ReadOutcome::Found: break;
    }
    // An empty record is no special day here either, matching what load skips.
    if (value.isEmpty())
        return 0;
    weekday = tavo::GetTagValue(value, QStringLiteral("换算星期"));
    return 1;
}

int CheckGzr(const QString& date, QString& weekday)
{
    // A short-lived calendar that is never loaded is enough, because the lookup needs just the
    // references it is built from and not the rows.
    WorkdayCalendar calendar(Serv(), Parameters(), Clock(), CurrentSession());
    return calendar.CheckGzr(date, weekday);
}

}  // namespace hostra
