// The attendance rules' test start: the staff summary database with three
// employees over the in-memory store, the client clock standing at
// 2031-05-06 07:58:00 (a Tuesday) and the parameters bound.
#pragma once

#include "client/attendance/rules/ClockRegistration.h"
#include "client/core/AppPaths.h"
#include "client/core/ClockService.h"
#include "client/core/LoginState.h"
#include "client/core/ParameterSet.h"
#include "client/personnel/rules/StaffDatabases.h"
#include "tests/support/FakeRvlStore.h"
#include "tests/support/RecordingClockFeedback.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace hostra::test {

inline const QString kFrontDesk = QStringLiteral("前厅部");
// This name has to match the fixture clock's date, 2031-05-06: folder 3105 is year and month,
// 310506 adds the day.
inline const QString kDayDb = QStringLiteral("Kqxx\\3105\\310506.rvl");

// One day shift 08:00-18:00, 30 minutes either way, Monday to Friday.
inline QString DayShift()
{
    return QStringLiteral("<01>\r\n<班次名称>全天班</班次名称>\r\n<开始时间>08:00:00</开始时间>\r\n<可提前>30</可提前>\r\n"
                          "<结束时间>18:00:00</结束时间>\r\n<可延迟>30</可延迟>\r\n<考勤方式>常规</考勤方式>\r\n</01>");
}

// The number also makes the card number, so 0001 carries card C0001. Without a birthday the text
// has no 生日 element at all, rather than an empty one.
inline QString Employee(const QString& number, const QString& name, const QString& birthday = {})
{
    QString text = QStringLiteral("<编号>%1</编号>\r\n<姓名>%2</姓名>\r\n<所在部门>%3</所在部门>\r\n<职务>服务员</职务>\r\n"
                                  "<考勤时段>\r\n%4\r\n</考勤时段>\r\n<识别卡号>C%1</识别卡号>")
                       .arg(number, name, kFrontDesk, DayShift());
    if (!birthday.isEmpty())
        text += QStringLiteral("\r\n<生日>%1</生日>").arg(birthday);
    return text;
}

// Tests derived from this fixture share its store, clock and registration. Several settings it
// changes are process-wide, so what SetUp binds has to be undone in TearDown or it would leak into
// the next test.
class AttendanceRulesTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(root.isValid());
        // Paths lead into a temporary directory that is deleted together with the fixture.
        AppPaths::setRootForTests(root.path());
        // A write's settling reads follow one another at once.
        savedTiming = WriteSettleTiming();
        WriteSettleTiming().pauseMs = 0;
        SetParaTexts(&texts);
        SetClock(&clock);
        login.setUserName(QStringLiteral("值班经理"));
        // Server and client start at the same moment, so a test sees a time difference only if it
        // makes one.
        store.serverNow = clock.now();
        // Only 0002 has a birthday, and its month and day, 05-06, are those of the fixture clock;
        // the other two employees serve as the case without one.
        store.putItem(StaffDatabases::Summary(), kFrontDesk,
                      {{QStringLiteral("0001"), Employee(QStringLiteral("0001"), QStringLiteral("张三"))},
                       {QStringLiteral("0002"), Employee(QStringLiteral("0002"), QStringLiteral("李四"),
                                                         QStringLiteral("1990-05-06"))},
                       {QStringLiteral("0003"), Employee(QStringLiteral("0003"), QStringLiteral("王五"))}});
        registration.setLogin(&login);
        // Answering 0 makes each date an ordinary day; a test that needs a special day sets its
        // own lookup.
        registration.setWorkdayLookup([](const QString&, QString&) { return 0; });
        // Waits are noted in milliseconds instead of being slept through, so a test can check
        // their number and length without taking that time.
        registration.setDelay([this](int ms) { delays.append(ms); });
        registration.setMachineNumber(QStringLiteral("12345678"));
    }
    void TearDown() override
    {
        // The clock and the parameter texts are members of this fixture, so the global pointers to
        // them are cleared before the members are destroyed.
        SetClock(nullptr);
        SetParaTexts(nullptr);
        WriteSettleTiming() = savedTiming;
        AppPaths::clearRunTempDir();
        AppPaths::setRootForTests(QString());
    }

    // Department and job title repeat what Employee() stores; number and name must be given to
    // match one of the stored employees if the test wants them to agree.
    TerminalFields employee(const QString& number, const QString& name) const
    {
        TerminalFields f;
        f.number = number;
        f.name = name;
        f.department = kFrontDesk;
        f.jobTitle = QStringLiteral("服务员");
        f.mode = QStringLiteral("磁卡刷卡");
        f.place = QStringLiteral("控制台");
        return f;
    }
    // The stored clock records of the day, key then value.
    QList<QPair<QString, QString>> clockRecords()
    {
        QList<QPair<QString, QString>> records;
        // Positions count from 1, and the first empty name marks the end of the item. The list
        // keeps the store's order and is not sorted by key.
        for (int n = 1;; ++n) {
            const QString key = store.GetRecordName(kDayDb, kClockItem, n);
            if (key.isEmpty())
                return records;
            records.append({key, store.record(kDayDb, kClockItem, key).value_or(QString())});
        }
    }

    QTemporaryDir root;
    SettleTiming savedTiming;
    ParameterTextMap texts;
    FixedClock clock{QDateTime(QDate(2031, 5, 6), QTime(7, 58, 0))};
    FakeRvlStore store;
    MemoryLoginState login;
    RecordingClockFeedback feedback;
    QList<int> delays;
    // Declared last because it is built from store, clock and feedback: members are constructed in
    // declaration order and destroyed in reverse, so the registration goes before the objects it
    // was given.
    ClockRegistration registration{store, clock, feedback};
};

}  // namespace hostra::test
