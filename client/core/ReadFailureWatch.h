// The protocol procedures passed on unchanged, noting whether any read made
// through them got no answer (ReadOutcome::Failed). A caller that hands the
// procedures to a rule reading many records it does not judge itself (a
// report's room board, a fill of many rows) learns afterwards whether what
// came back is whole. A record or list the server says is not there is an
// answer, not a failure.
#pragma once

#include "client/core/ProtocolApi.h"

namespace hostra {

class ReadFailureWatch final : public ProtocolApi {
public:
    explicit ReadFailureWatch(ProtocolApi& inner) : m_inner(inner) {}

    // A read since the watch began (or since reset) got no answer.
    bool failed() const { return m_failed; }
    void reset() { m_failed = false; }

    ReadOutcome LastRead() const override { return m_inner.LastRead(); }
    QString ReadRecord(const QString& d, const QString& i, const QString& k) override
    {
        return noted(m_inner.ReadRecord(d, i, k));
    }
    QString ReadRecordBuffered(const QString& d, const QString& i, const QString& k) override
    {
        return noted(m_inner.ReadRecordBuffered(d, i, k));
    }
    int WriteRecord(const QString& d, const QString& i, const QString& k, const QString& v) override
    {
        return m_inner.WriteRecord(d, i, k, v);
    }
    int CreateRecord(const QString& d, const QString& i, const QString& k, const QString& v) override
    {
        return m_inner.CreateRecord(d, i, k, v);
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
    int DeleteRecord(const QString& d, const QString& i, const QString& k) override
    {
        return m_inner.DeleteRecord(d, i, k);
    }
    int CreateDatabase(const QString& d) override { return m_inner.CreateDatabase(d); }
    int CreateItem(const QString& d, const QString& i, const QString& v) override
    {
        return m_inner.CreateItem(d, i, v);
    }
    int DeleteItem(const QString& d, const QString& i) override { return m_inner.DeleteItem(d, i); }
    QString ReadRecordCached(const QString& d, const QString& k, int maxAgeSeconds) override
    {
        return noted(m_inner.ReadRecordCached(d, k, maxAgeSeconds));
    }
    QString GetItemName(const QString& d, int n) override { return noted(m_inner.GetItemName(d, n)); }
    QString GetRecordName(const QString& d, const QString& i, int n) override
    {
        return noted(m_inner.GetRecordName(d, i, n));
    }
    QString GetDatabaseName(const QString& f, const QString& p, int n) override
    {
        return noted(m_inner.GetDatabaseName(f, p, n));
    }
    QString CheckDatabase(const QString& d, int code) override { return noted(m_inner.CheckDatabase(d, code)); }
    QString FindRecords(const QString& d, const QString& i, const QString& r, const QString& o, const QString& e,
                        int n) override
    {
        return noted(m_inner.FindRecords(d, i, r, o, e, n));
    }
    QString QueryRecords(const QString& d, const QString& i, const QString& c, int n) override
    {
        return noted(m_inner.QueryRecords(d, i, c, n));
    }
    bool QueryAnswered() const override { return m_inner.QueryAnswered(); }
    QString QueryKnownRecords(const QString& d, const QString& i, const QString& c, int n) override
    {
        return noted(m_inner.QueryKnownRecords(d, i, c, n));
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

private:
    QString noted(const QString& answer)
    {
        if (m_inner.LastRead() == ReadOutcome::Failed)
            m_failed = true;
        return answer;
    }

    ProtocolApi& m_inner;
    bool m_failed = false;
};

}  // namespace hostra
