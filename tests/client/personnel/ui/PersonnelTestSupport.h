// The personnel windows' fixture over the in-memory store: the staff
// databases and the category database, the client's folders in a temporary
// folder, the camera, the picture pop-up, the message seam and the pop-up
// notifier; and the records the tests file.
#pragma once

#include "client/common/ui/WaitFrm.h"
#include "client/core/AppPaths.h"
#include "client/core/LoginSession.h"
#include "client/core/LoginState.h"
#include "client/core/ParameterSet.h"
#include "client/devices/ui/AutoCam.h"
#include "client/devices/ui/PicForm.h"
#include "tests/support/FakeCaptureBackend.h"
#include "tests/support/FakeRvlStore.h"
#include "tests/support/RecordingMessageSink.h"
#include "tests/support/RecordingPopupNotifier.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <memory>

namespace hostra::test {

inline const QString kSummary = QStringLiteral("Ygxx\\YgJmxx.RVL");
inline const QString kDetail = QStringLiteral("Ygxx\\Ygxx.RVL");
inline const QString kCategories = QStringLiteral("Tavo\\Flmcxx.Rvl");

// Stored rows of gapped sub-tables (a writer leaves a gap where an emptied
// row was): 福利待遇 row 02, 工作经历 row 02 and 物资领用 row 03.
inline const QString kWelfareRow02 = QStringLiteral("<福利种类>失业保险</福利种类><状态>已办理</状态>");
inline const QString kWorkRow02 = QStringLiteral("<工作开始>2001-01-01</工作开始><工作单位>某厂</工作单位>");
inline const QString kMaterialRow03 = QStringLiteral("<物资品种>工作服</物资品种><合计金额>50.00</合计金额>");

struct Employee {
    QString number, name, home, post;
    QString partTime1, partTime2, photo;
};

inline QString RecordOf(const Employee& e)
{
    QString text = QStringLiteral("<编号>%1</编号>\r\n<工号>G%1</工号>\r\n<姓名>%2</姓名>\r\n<所在部门>%3</所在部门>")
                       .arg(e.number, e.name, e.home);
    const QList<QPair<const char*, QString>> more{
        {"职务", e.post}, {"兼职部门1", e.partTime1}, {"兼职部门2", e.partTime2}, {"照片", e.photo}};
    for (const auto& [tag, value] : more) {
        if (!value.isEmpty())
            text += QStringLiteral("\r\n<%1>%2</%1>").arg(QString::fromUtf8(tag), value);
    }
    return text;
}

class PersonnelTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(root.isValid());
        AppPaths::setRootForTests(root.path());
        SetParaTexts(&paras);
        SetProtocol(&store);
        SetCurrentLogin(&login);
        SetCam(&cam);
        SetPicPopup(&pic);
        store.setDatabase(kSummary);
        store.setDatabase(kDetail);
        store.setDatabase(kCategories);
        session.loginName = QStringLiteral("CLERK");
        session.rights = QStringLiteral("人事管理\r\n 员工信息\r\n");
    }
    void TearDown() override
    {
        delete &WaitFrm::Instance();
        SetPicPopup(nullptr);
        SetCam(nullptr);
        SetCurrentLogin(nullptr);
        SetProtocol(nullptr);
        SetParaTexts(nullptr);
        AppPaths::clearRunTempDir();
        AppPaths::setRootForTests(QString());
    }

    // The department's items in both databases, with the employees' records.
    void department(const QString& name, const QList<Employee>& staff)
    {
        QList<QPair<QString, QString>> records;
        for (const Employee& e : staff)
            records.append({e.number, RecordOf(e)});
        store.putItem(kSummary, name, records);
        store.putItem(kDetail, name, records);
    }
    void category(const QString& name, const QStringList& contents)
    {
        QList<QPair<QString, QString>> entries;
        for (int i = 0; i < contents.size(); ++i)
            entries.append({QStringLiteral("记录%1").arg(i + 1, 2, 10, QLatin1Char('0')),
                            QStringLiteral("<编号>%1</编号><内容>%2</内容>").arg(i + 1).arg(contents.at(i))});
        store.putItem(kCategories, name, entries);
    }

    QTemporaryDir root;
    ParameterTextMap paras;
    FakeRvlStore store;
    MemoryLoginState login;
    LoginSession session;
    AutoCam cam{std::make_unique<FakeCaptureBackend>(1)};
    PicForm pic;
    tavo::ui::RecordingMessageSink sink;
    RecordingPopupNotifier notifier;
};

// The control a Tab into the box comes from: the one before it in the Tab
// order that is shown, enabled and takes Tab, `skip` aside.
inline QWidget* TabStopBefore(QWidget* box, const QWidget* skip = nullptr)
{
    QWidget* before = box->previousInFocusChain();
    while (before != box && (!(before->focusPolicy() & Qt::TabFocus) || !before->isVisible() ||
                             !before->isEnabled() || before == skip))
        before = before->previousInFocusChain();
    return before;
}

}  // namespace hostra::test
