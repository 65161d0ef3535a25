// The register windows' fixture over the in-memory store: a work folder in a
// temporary folder, the default parameters, a clock that stands until a wait
// moves it, the operator 张三 of 前厅部 and the category lists the members
// fill their combo boxes from.
#pragma once

#include "client/common/ui/CmnGrd.h"
#include "client/common/ui/CmnQuery.h"
#include "client/core/AppPaths.h"
#include "client/core/ClockService.h"
#include "client/core/LoginSession.h"
#include "client/core/ParameterSet.h"
#include "client/registers/rules/RegisterMember.h"
#include "client/registers/ui/RegisterTemplate.h"
#include "client/widgets/FlexGrid.h"
#include "client/widgets/ImageButton.h"
#include "shared/protocol/ProtocolWords.h"
#include "shared/text/TaggedText.h"
#include "tests/support/FakeRvlStore.h"
#include "tests/support/RecordingMessageSink.h"

#include <QComboBox>
#include <QDateEdit>
#include <QLineEdit>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <memory>

// GoogleTest finds this by argument-dependent lookup. QString lives in the global namespace, so
// the function has to stand outside hostra::test to be used in failure messages.
inline void PrintTo(const QString& text, std::ostream* os)
{
    *os << '"' << text.toStdString() << '"';
}

namespace hostra::test {

inline const QString kCategoryDb = QStringLiteral("Tavo\\Flmcxx.Rvl");
inline const QString kReceivablesDb = QStringLiteral("yskzl\\ysk.RVL");
inline const QString kRepairsDb = QStringLiteral("wxzl\\wxzl.RVL");
inline const QString kLostDb = QStringLiteral("swzl\\swzl.RVL");
inline const QString kReceivablesItem = QStringLiteral("应收款信息");
inline const QString kRepairsItem = QStringLiteral("维修信息");
inline const QString kLostItem = QStringLiteral("失物信息");

// The services are members of the fixture and are registered globally by address. SetUp and
// TearDown have to stay in step: whatever is set in one must be taken back in the other before the
// members go.
class RegisterWindowTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(root.isValid());
        AppPaths::setRootForTests(root.path());
        SetParaTexts(&paras);
        SetProtocol(&store);
        SetClock(&clock);
        session.loginName = QStringLiteral("zs");
        session.userName = QStringLiteral("张三");
        session.dept = QStringLiteral("前厅部");
        // The combo boxes are filled from these lists, so they have to be in the store before
        // open() is called. Each has two entries, a count the tests check.
        category("收款原因", {"房费", "餐费"});
        category("收款状态", {"未收", "催收"});
        category("收款结果", {"已收", "坏账"});
        category("维修原因", {"漏水", "停电"});
        category("目前状态", {"停用", "可用"});
        category("维修结果", {"修好", "待料"});
        category("失物拾到地点", {"大堂", "客房"});
        category("失物处理结果", {"已认领", "上交"});
    }
    void TearDown() override
    {
        // The window goes first, while the store, clock and parameters it may still use are
        // registered. The shared query and result windows follow, so that none carries over into
        // the next test.
        window.reset();
        if (CmnGrd::Loaded())
            CmnGrd::Unload();
        if (CmnQuery::Loaded())
            CmnQuery::Unload();
        SetClock(nullptr);
        SetProtocol(nullptr);
        SetParaTexts(nullptr);
        AppPaths::setRootForTests(QString());
    }
    void category(const QString& name, const QStringList& names)
    {
        QList<QPair<QString, QString>> entries;
        // Keys run 记录01, 记录02 and so on, padded to two digits.
        for (int k = 0; k < names.size(); ++k)
            entries.append({QStringLiteral("记录%1").arg(k + 1, 2, 10, QLatin1Char('0')), "<内容>" + names[k] + "</内容>"});
        store.putItem(kCategoryDb, name, entries);
    }
    RegisterTemplate& open(const RegisterMember& member)
    {
        window = std::make_unique<RegisterTemplate>(member, store, clock, session);
        // Replaces real waiting. Moving the clock by the same amount lets a wait for a later time
        // stamp end, and the total stays available to the tests.
        window->SetDelay([this](int ms) {
            waited += ms;
            clock.advanceMs(ms);
        });
        window->show();
        return *window;
    }

    // These three return null when the named control is of another kind, so the accessor has to
    // fit the control.
    QLineEdit* line(const char* name) const { return qobject_cast<QLineEdit*>(window->Control(QString::fromLatin1(name))); }
    QComboBox* combo(const char* name) const { return qobject_cast<QComboBox*>(window->Control(QString::fromLatin1(name))); }
    QDateEdit* date(const char* name) const { return qobject_cast<QDateEdit*>(window->Control(QString::fromLatin1(name))); }
    void press(ButtonRole role) const { window->Button(role)->click(); }
    QStringList keys() const
    {
        QStringList list;
        // Row 0 holds the captions. A grid with no entry row gives an empty list, whereas a row
        // emptied by deleting gives one empty string.
        for (int r = 1; r < window->Grid()->Rows(); ++r)
            list << window->Grid()->TextMatrix(r, 0);
        return list;
    }
    // The stored record's element, "" when it has none; "<none>" when there is no record.
    QString stored(const QString& db, const QString& item, const QString& key, const QString& tag) const
    {
        const std::optional<QString> record = store.record(db, item, key);
        return record ? tavo::GetTagValue(*record, tag) : QStringLiteral("<none>");
    }
    // Counts since the last clearRequests(), so tests compare it with an earlier value or clear
    // first. Creating an item is not included.
    int writes() const
    {
        return store.requestCount(tavo::protocol::cmd::kSetRecord) +
               store.requestCount(tavo::protocol::cmd::kCreateDatabase) +
               store.requestCount(tavo::protocol::cmd::kDeleteRecord);
    }

    QTemporaryDir root;
    ParameterTextMap paras;
    FakeRvlStore store;
    // This start time gives the number 270130093000 that the tests expect for a first entry.
    FixedClock clock{QDateTime(QDate(2027, 1, 30), QTime(9, 30, 0))};
    LoginSession session;
    tavo::ui::RecordingMessageSink sink;
    // Declared after the store, clock and session it is built from, so that it would be destroyed
    // before them even without the reset in TearDown.
    std::unique_ptr<RegisterTemplate> window;
    // Total of all waits in milliseconds; zero shows that the window never waited.
    int waited = 0;
};

}  // namespace hostra::test
