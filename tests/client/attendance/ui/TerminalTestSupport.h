// The terminal window's tests: the summary records of three employees, the
// client's clock and parameters bound, a camera window over the fake capture
// device, and keys typed as a card reader or a person would, into the focus
// widget of the shown terminal, with the clock stepped between them.
#pragma once

#include "client/attendance/ui/FrmKq.h"
#include "client/core/AppPaths.h"
#include "client/core/ClockService.h"
#include "client/core/LoginState.h"
#include "client/core/ParameterSet.h"
#include "client/devices/ui/AutoCam.h"
#include "client/personnel/rules/StaffDatabases.h"
#include "tests/support/FakeCaptureBackend.h"
#include "tests/support/KeyboardInput.h"
#include "tests/support/RecordingClockFeedback.h"
#include "tests/support/RecordingMessageSink.h"
#include "tests/support/RecordingPopupNotifier.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QKeyEvent>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTimer>
#include <gtest/gtest.h>
#include <memory>

namespace hostra::test {

inline const QString kFrontDesk = QStringLiteral("前厅部");

inline QString EmployeeSummary(const QString& number, const QString& name, const QString& card,
                               const QString& department = kFrontDesk)
{
    return QStringLiteral("<编号>%1</编号>\r\n<姓名>%2</姓名>\r\n<所在部门>%3</所在部门>\r\n<职务>服务员</职务>\r\n"
                          "<识别卡号>%4</识别卡号>")
        .arg(number, name, department, card);
}

// The three employees: 0001 张三 (card 8800000001), 0002 李四, 42 王五.
inline QList<QPair<QString, QString>> ThreeEmployees()
{
    return {{QStringLiteral("0001"), EmployeeSummary(QStringLiteral("0001"), QStringLiteral("张三"),
                                                     QStringLiteral("8800000001"))},
            {QStringLiteral("0002"), EmployeeSummary(QStringLiteral("0002"), QStringLiteral("李四"),
                                                     QStringLiteral("8800000002"))},
            {QStringLiteral("42"), EmployeeSummary(QStringLiteral("42"), QStringLiteral("王五"), QString())}};
}

// Types the characters as a keyboard or card reader gives them: to the
// terminal's window, which hands them to its focus widget (the terminal keeps
// the focus on its input box), the clock moving msPerKey between two of them.
inline void TypeKeys(FrmKq& window, FixedClock& clock, const QString& keys, int msPerKey)
{
    for (qsizetype i = 0; i < keys.size(); ++i) {
        if (i > 0)
            clock.advanceMs(msPerKey);
        const QChar c = keys.at(i);
        WindowKey(KeyFor(c), QString(c), Qt::NoModifier, &window);
    }
}

inline void PressEnter(FrmKq& window) { WindowKey(Qt::Key_Return, QStringLiteral("\r"), Qt::NoModifier, &window); }

// A card swipe: ten characters within 0.45 s, then Enter.
inline void Swipe(FrmKq& window, FixedClock& clock, const QString& code)
{
    TypeKeys(window, clock, code, 40);
    PressEnter(window);
}

class TerminalWindowTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(root.isValid());
        AppPaths::setRootForTests(root.path());
        // A write's settling reads follow one another at once.
        savedTiming = WriteSettleTiming();
        WriteSettleTiming().pauseMs = 0;
        SetParaTexts(&texts);
        SetClock(&clock);
        SetCurrentLogin(&login);
        login.setUserName(QStringLiteral("值班经理"));
        wasRefreshing = Parameters().option(QStringLiteral("KqQdSx")) != 0;
        Parameters().setOption(QStringLiteral("KqQdSx"), false);
    }
    void TearDown() override
    {
        window.reset();
        Parameters().setOption(QStringLiteral("KqQdSx"), wasRefreshing);
        SetCurrentLogin(nullptr);
        SetClock(nullptr);
        SetParaTexts(nullptr);
        WriteSettleTiming() = savedTiming;
        AppPaths::clearRunTempDir();
        AppPaths::setRootForTests(QString());
    }

    // Opens the terminal over the api with a camera of that many drivers; its
    // timer is stopped, so the test runs every tick itself.
    FrmKq& open(ProtocolApi& api, int cameraDrivers = 0)
    {
        auto device = std::make_unique<FakeCaptureBackend>(cameraDrivers);
        capture = device.get();
        camera = std::make_unique<AutoCam>(std::move(device));
        FrmKq::Seams seams;
        seams.api = &api;
        seams.camera = camera.get();
        seams.feedback = &feedback;
        seams.workdays = [](const QString&, QString&) { return 0; };
        seams.random = [this] { return random; };
        seams.machineNumber = QStringLiteral("12345678");
        window = std::make_unique<FrmKq>(seams);
        window->Timer1()->stop();
        // Shown and active as the menu leaves it, so keys reach its focus.
        EXPECT_TRUE(ShowActive(window.get()));
        return *window;
    }
    QStringList workFiles() const { return QDir(AppPaths::workDir()).entryList(QDir::Files); }

    QTemporaryDir root;
    SettleTiming savedTiming;
    ParameterTextMap texts;
    FixedClock clock{QDateTime(QDate(2031, 5, 6), QTime(7, 58, 0))};
    MemoryLoginState login;
    RecordingClockFeedback feedback;
    tavo::ui::RecordingMessageSink messages;
    RecordingPopupNotifier notifier;
    FakeCaptureBackend* capture = nullptr;
    std::unique_ptr<AutoCam> camera;
    double random = 0.5;
    bool wasRefreshing = true;
    std::unique_ptr<FrmKq> window;
};

}  // namespace hostra::test
