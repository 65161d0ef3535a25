// Fixture month databases and staff detail records for the monthly report's
// tests, written over the protocol like any client would.
#pragma once

#include "client/attendance/rules/AttendanceMonthDb.h"
#include "client/core/ProtocolApi.h"
#include "client/personnel/rules/StaffDatabases.h"

#include <QList>
#include <QPair>
#include <QString>
#include <gtest/gtest.h>

namespace hostra::test {

struct StaffEntry {
    QString number;
    QString name;
};

inline QString DetailRecord(const QString& number, const QString& name, const QString& department)
{
    return QStringLiteral("<编号>%1</编号>\r\n<姓名>%2</姓名>\r\n<所在部门>%3</所在部门>").arg(number, name, department);
}

// The staff detail database with the departments' employees, in that order.
inline void WriteStaffDetail(ProtocolApi& api, const QList<QPair<QString, QList<StaffEntry>>>& departments)
{
    const QString database = StaffDatabases::Detail();
    ASSERT_EQ(api.CreateDatabase(database), 0);
    for (const auto& [department, staff] : departments) {
        ASSERT_EQ(api.CreateItem(database, department, QString()), 0);
        for (const StaffEntry& e : staff)
            ASSERT_EQ(api.WriteRecord(database, department, e.number, DetailRecord(e.number, e.name, department)), 0);
    }
}

// Kqxx\yyMM.rvl under the default folder.
inline QString MonthDb(const QString& yyMM)
{
    return QStringLiteral("Kqxx\\") + yyMM + QStringLiteral(".rvl");
}

// Adds the records to the item, creating the database and the item when
// missing.
inline void WriteMonthRecords(ProtocolApi& api, const QString& database, const QString& item,
                              const QList<QPair<QString, QString>>& records)
{
    api.CreateDatabase(database);
    api.CreateItem(database, item, QString());
    for (const auto& [key, value] : records)
        ASSERT_EQ(api.WriteRecord(database, item, key, value), 0) << key.toStdString();
}

inline QString ClockInValue(const QString& number, const QString& department, const QString& late,
                            const QString& photo = QString())
{
    return QStringLiteral("<编号>%1</编号>\r\n<姓名>员工%1</姓名>\r\n<所在部门>%2</所在部门>\r\n<照片>%3</照片>\r\n"
                          "<日期>2031-05-06</日期>\r\n<应到时间>08:00:00</应到时间>\r\n<实到时间>08:05:00</实到时间>\r\n"
                          "<迟到>%4</迟到>")
        .arg(number, department, photo, late);
}

inline QString ClockOutValue(const QString& number, const QString& early, const QString& remark)
{
    return QStringLiteral("<编号>%1</编号>\r\n<姓名>员工%1</姓名>\r\n<下班时间>17:00:00</下班时间>\r\n"
                          "<离开时间>18:00:00</离开时间>\r\n<早退>%2</早退>\r\n<备注>%3</备注>")
        .arg(number, early, remark);
}

inline QString AbsenceValue(const QString& number, const QString& reason, const QString& days)
{
    return QStringLiteral("<编号>%1</编号>\r\n<姓名>员工%1</姓名>\r\n<缺勤事由>%2</缺勤事由>\r\n<天数>%3</天数>\r\n"
                          "<批准人>王经理</批准人>")
        .arg(number, reason, days);
}

}  // namespace hostra::test
