// The special working days: dates on which the attendance rules of another
// weekday apply. One record per day in item "工作日定义" of the database
// XtsjLj + GzrDB, keyed "001", "002", … in row order, holding 说明, 日期
// ("yyyy-MM-dd") and 换算星期 (empty ones left out).
//
// The model keeps the rows the parameter window shows and edits; CheckGzr
// asks the server directly, so the attendance revision needs no window.
#pragma once

#include "client/core/RecordWriter.h"

#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>
#include <array>

namespace hostra {

class ClockService;
class ParameterSet;
class ServApi;
struct LoginSession;

inline const QString kWorkdayItem = QStringLiteral("工作日定义");

class WorkdayCalendar {
public:
    // Columns, their captions doubling as tag names.
    enum Column { Note = 0, Date = 1, Weekday = 2 };
    using Row = std::array<QString, 3>;

    static constexpr int kMaxRows = 1000;
    static const QStringList& Captions();
    // The descriptions the input offers.
    static const QStringList& Descriptions();
    // "星期天", "星期一" … "星期六".
    static const QStringList& Weekdays();
    static inline const QString kDateFormat = QStringLiteral("yyyy-MM-dd");
    static inline const QString kDuplicate = QStringLiteral("不能重复定义！");
    static inline const QString kSaveFailed = QStringLiteral("工作日定义信息保存失败？！");
    static inline const QString kSaveLog = QStringLiteral("修改保存工作日信息");

    WorkdayCalendar(ServApi& api, const ParameterSet& parameters, ClockService& clock, const LoginSession& session);

    // XtsjLj + GzrDB as they stand now.
    QString database() const;

    const QList<Row>& rows() const { return m_rows; }
    // Unsaved adds or deletes since the last load or save.
    bool dirty() const { return m_dirty; }

    // Replaces the rows by the stored ones, in record-list order: at most
    // kMaxRows records; a record gone meanwhile or empty is skipped. A
    // missing database or item gives no rows. False, with no rows, when the
    // list or a record could not be read: the calendar is then unknown, and
    // a save would replace it.
    bool load();

    enum class AddResult { Ignored, Duplicate, Added };
    // Adds a day in ascending date order. An empty description or weekday
    // adds nothing; a date already listed is a duplicate. A single row with
    // an empty description is reused. The description is sanitised before it
    // reaches a record. *row receives the index of the row written.
    AddResult add(const QString& note, const QDate& date, const QString& weekday, int* row = nullptr);

    // Removes the row and returns its cells (all empty for a bad index).
    Row remove(int row);

    // Writes the rows as the whole item in one request through `write` (the
    // client's rule for writes), so a failed save leaves the stored calendar
    // as it was; an empty calendar is saved by recreating the empty item (a
    // deletion refused or without an answer is judged by reading the item).
    // A save writes one operation-log record; false (no log record) when the
    // write failed; saveUnconfirmed() then tells a save whose outcome could
    // not be settled.
    bool save(const RecordWriter& write);
    // The last save's outcome is not known: its answer never came and the
    // item could not be read back. Saving again writes the same item whole.
    bool saveUnconfirmed() const { return m_saveUnconfirmed; }

    // The item's text as one whole-item write sends it: one element per row,
    // keyed "001", "002", ….
    QString itemText() const;

    // The special day of the date ("yyyy-MM-dd"): 1 and its 换算星期, 0 and
    // "" when there is none, -1 and "" when the lookup could not be read.
    int CheckGzr(const QString& date, QString& weekday);

    // The record value of one row.
    static QString RowValue(const Row& row);
    // The one-row condition "日期 等于 date".
    static QString DateCondition(const QString& date);

private:
    ServApi& m_api;
    const ParameterSet& m_parameters;
    ClockService& m_clock;
    const LoginSession& m_session;
    QList<Row> m_rows;
    bool m_dirty = false;
    bool m_saveUnconfirmed = false;
};

// The lookup over the program's connection and parameters.
int CheckGzr(const QString& date, QString& weekday);

}  // namespace hostra
