// What the customers' window tests share: the program's seams bound to an
// in-memory store or a real connection, and a watcher that answers the modal
// windows as they come up.
#pragma once

#include "client/common/ui/CmnGrd.h"
#include "client/common/ui/CmnQuery.h"
#include "client/core/ClockService.h"
#include "client/core/LoginState.h"
#include "client/core/ParameterSet.h"
#include "client/core/ProtocolApi.h"
#include "client/partners/ui/khxxxx.h"
#include "tests/support/RecordingMessageSink.h"

#include <QApplication>
#include <QTimer>
#include <functional>

namespace hostra::test {

// Calls the handler, from a fresh event, with the modal window on top every
// few milliseconds, so a handler may open a modal window of its own; the
// handler keeps its own state to act once on each showing.
class ModalWatcher {
public:
    using Handler = std::function<void(QWidget* modal)>;
    explicit ModalWatcher(Handler handler) : m_handler(std::move(handler))
    {
        QObject::connect(&m_timer, &QTimer::timeout, [this] {
            if (m_pending || !QApplication::activeModalWidget())
                return;
            m_pending = true;
            QTimer::singleShot(0, &m_timer, [this] {
                m_pending = false;
                if (QWidget* modal = QApplication::activeModalWidget(); modal && modal->isVisible())
                    m_handler(modal);
            });
        });
        m_timer.start(5);
    }

private:
    Handler m_handler;
    QTimer m_timer;
    bool m_pending = false;
};

// Binds the store, the clock, the login and the parameters for one test.
class PartnersSeams {
public:
    PartnersSeams(ProtocolApi& api, const QDateTime& now) : clock(now)
    {
        SetProtocol(&api);
        SetClock(&clock);
        login.setUserName(QStringLiteral("张三"));
        SetCurrentLogin(&login);
        SetParaTexts(&paras);
    }
    ~PartnersSeams()
    {
        CmnQuery::Unload();
        CmnGrd::Unload();
        SetParaTexts(nullptr);
        SetCurrentLogin(nullptr);
        SetClock(nullptr);
        SetProtocol(nullptr);
    }

    FixedClock clock;
    MemoryLoginState login;
    ParameterTextMap paras;
    tavo::ui::RecordingMessageSink sink;
};

inline QString CustomerRecord(const QString& key, const QString& name, const QString& extra = {})
{
    return QStringLiteral("<编号>%1</编号>\r\n<单位名称>%2</单位名称>").arg(key, name) + extra;
}

}  // namespace hostra::test
