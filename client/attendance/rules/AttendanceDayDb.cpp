/*
 * Maps a date text to its day database and sees that the database exists. CreateRVL parses and
 * names the day, then creates it through CreateMissing; both set m_last, which spares the requests
 * while the window stays on one day.
 */
#include "client/attendance/rules/AttendanceDayDb.h"

#include "client/common/rules/ReadChecked.h"
#include "client/core/ParameterSet.h"
#include "client/core/ProtocolApi.h"

#include <QRegularExpression>

namespace hostra {

QDate AttendanceDate(const QString& text)
{
    static const QRegularExpression kDate(QStringLiteral(R"(^\s*(\d{4})[-/.](\d{1,2})[-/.](\d{1,2})\s*$)"));
    const QRegularExpressionMatch m = kDate.match(text);
    if (!m.hasMatch())
        return {};
    // The pattern checks digit counts only: 2024-02-30 matches, and QDate makes it invalid.
    return QDate(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt());
}

QString AttendanceDayDb(const QDate& date)
{
    if (!date.isValid())
        return {};
    // No separator is added after KqxxPath, so that text must end with its own.
    return ParaTexts().Text(QStringLiteral("KqxxPath")) + date.toString(QStringLiteral("yyMM")) +
           QLatin1Char('\\') + date.toString(QStringLiteral("yyMMdd")) + QStringLiteral(".rvl");
}

QString DayDbNamer::CreateRVL(const QString& date)
{
    const QString name = AttendanceDayDb(AttendanceDate(date));
    if (name.isEmpty() || name == m_last)
        return name;
    // The existence check is sent only after a failed creation.
    if (!CreateMissing(name) && CheckChecked(m_api, name, 0).found())
        m_last = name;  // refused because it exists
    return name;
}

bool DayDbNamer::CreateMissing(const QString& name)
{
    if (name.isEmpty() || m_api.CreateDatabase(name) != 0)
        return false;
    // A missing item is harmless: a record written into it creates it.
    m_api.CreateItem(name, kClockItem, QString());
    m_api.CreateItem(name, kAbsenceItem, QString());
    m_last = name;
    return true;
}

}  // namespace hostra
