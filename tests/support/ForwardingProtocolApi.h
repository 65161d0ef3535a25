// The client's procedures passed on to another ProtocolApi (the real client
// against the in-process server): a test overrides only the calls it watches
// or disturbs. A read a test answers itself in place of the server tells its
// outcome through Unanswered (a refused request, a lost reply, any error that
// tells nothing) or AsServerReply; every read passed on tells the inner one's.
#pragma once

#include "client/core/ForwardingApi.h"
#include "client/core/ReplyFrame.h"

#include <optional>

namespace hostra::test {

class ForwardingProtocolApi : public ForwardingApi {
public:
    using ForwardingApi::ForwardingApi;

    ReadOutcome LastRead() const override { return m_made.value_or(ForwardingApi::LastRead()); }
    bool QueryAnswered() const override { return m_made ? hostra::Answered(*m_made) : ForwardingApi::QueryAnswered(); }
    bool QueryCut() const override { return !m_made && ForwardingApi::QueryCut(); }

protected:
    // A read this double answers itself with a reply that tells nothing (a
    // refused request, a lost reply): returns the reply as a failed read.
    QString Unanswered(const QString& reply = QString())
    {
        m_made = ReadOutcome::Failed;
        return reply;
    }
    // A record reply this double makes up, judged as the core judges the
    // server's: returns what ReadRecord would.
    QString AsServerReply(const QString& reply, const QString& key)
    {
        QString value;
        m_made = RecordReplyOutcome(reply, key, &value);
        return *m_made == ReadOutcome::Found ? value : reply;
    }
    // A read outcome this double decides (a list or figure it answers itself).
    void Made(ReadOutcome outcome) { m_made = outcome; }

    // Every read passed on tells the inner procedures' outcome again.
    void readDone() override { m_made.reset(); }

private:
    std::optional<ReadOutcome> m_made;
};

}  // namespace hostra::test
