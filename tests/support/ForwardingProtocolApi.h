// The client's procedures passed on to another ProtocolApi (the real client
// against the in-process server): a test overrides only the calls it watches
// or disturbs. A read a test answers itself in place of the server tells its
// outcome through Unanswered (a refused request, a lost reply, any error that
// tells nothing) or AsServerReply; every read passed on tells the inner one's.
#pragma once

#include "client/core/ProtocolApi.h"
#include "client/core/ReplyFrame.h"

#include <optional>

namespace hostra::test {

class ForwardingProtocolApi : public ProtocolApi {
public:
    explicit ForwardingProtocolApi(ProtocolApi& inner) : m_inner(inner) {}

    ReadOutcome LastRead() const override { return m_made.value_or(m_inner.LastRead()); }
    QString ReadRecord(const QString& d, const QString& i, const QString& k) override
    {
        m_made.reset();
        return m_inner.ReadRecord(d, i, k);
    }
    QString ReadRecordBuffered(const QString& d, const QString& i, const QString& k) override
    {
        m_made.reset();
        return m_inner.ReadRecordBuffered(d, i, k);
    }
    int WriteRecord(const QString& d, const QString& i, const QString& k, const QString& v) override
    {
        return m_inner.WriteRecord(d, i, k, v);
    }
    int CreateRecord(const QString& d, const QString& i, const QString& k, const QString& v) override
    {
        return m_inner.CreateRecord(d, i, k, v);
    }
    QString ReadRecordCached(const QString& d, const QString& k, int maxAgeSeconds) override
    {
        m_made.reset();
        return m_inner.ReadRecordCached(d, k, maxAgeSeconds);
    }
    ReplaceOutcome ReplaceRecord(const QString& d, const QString& i, const QString& k, const QString& v) override
    {
        return m_inner.ReplaceRecord(d, i, k, v);
    }
    CompareWrite ReplaceRecordIf(const QString& d, const QString& i, const QString& k, const QString& v,
                                 const QString& e) override
    {
        return m_inner.ReplaceRecordIf(d, i, k, v, e);
    }
    int DeleteRecord(const QString& d, const QString& i, const QString& k) override { return m_inner.DeleteRecord(d, i, k); }
    int CreateDatabase(const QString& d) override { return m_inner.CreateDatabase(d); }
    int CreateItem(const QString& d, const QString& i, const QString& v) override { return m_inner.CreateItem(d, i, v); }
    int DeleteItem(const QString& d, const QString& i) override { return m_inner.DeleteItem(d, i); }
    QString GetItemName(const QString& d, int n) override
    {
        m_made.reset();
        return m_inner.GetItemName(d, n);
    }
    QString GetRecordName(const QString& d, const QString& i, int n) override
    {
        m_made.reset();
        return m_inner.GetRecordName(d, i, n);
    }
    QString GetDatabaseName(const QString& f, const QString& p, int n) override
    {
        m_made.reset();
        return m_inner.GetDatabaseName(f, p, n);
    }
    QString CheckDatabase(const QString& d, int code) override
    {
        m_made.reset();
        return m_inner.CheckDatabase(d, code);
    }
    QString FindRecords(const QString& d, const QString& i, const QString& r, const QString& o, const QString& e,
                        int n) override
    {
        m_made.reset();
        return m_inner.FindRecords(d, i, r, o, e, n);
    }
    QString QueryRecords(const QString& d, const QString& i, const QString& c, int n) override
    {
        m_made.reset();
        return m_inner.QueryRecords(d, i, c, n);
    }
    bool QueryAnswered() const override { return m_made ? hostra::Answered(*m_made) : m_inner.QueryAnswered(); }
    QString QueryKnownRecords(const QString& d, const QString& i, const QString& c, int n) override
    {
        m_made.reset();
        return m_inner.QueryKnownRecords(d, i, c, n);
    }
    QString FindRecordsInText(const QString& t, const QString& q, int n) override
    {
        return m_inner.FindRecordsInText(t, q, n);
    }
    int DownloadFile(const QString& s, const QString& l) override { return m_inner.DownloadFile(s, l); }
    int UploadFile(const QString& l, const QString& s) override { return m_inner.UploadFile(l, s); }
    QString GetServerDate() override { return m_inner.GetServerDate(); }
    QString GetServerTime() override { return m_inner.GetServerTime(); }
    void YieldEvents() override { m_inner.YieldEvents(); }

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

private:
    ProtocolApi& m_inner;
    std::optional<ReadOutcome> m_made;
};

}  // namespace hostra::test
