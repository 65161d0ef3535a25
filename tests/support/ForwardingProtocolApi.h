// The client's procedures passed on to another ProtocolApi (the real client
// against the in-process server): a test overrides only the calls it watches
// or disturbs.
#pragma once

#include "client/core/ProtocolApi.h"

namespace hostra::test {

class ForwardingProtocolApi : public ProtocolApi {
public:
    explicit ForwardingProtocolApi(ProtocolApi& inner) : m_inner(inner) {}

    QString ReadRecord(const QString& d, const QString& i, const QString& k) override
    {
        return m_inner.ReadRecord(d, i, k);
    }
    QString ReadRecordBuffered(const QString& d, const QString& i, const QString& k) override
    {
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
    QString GetItemName(const QString& d, int n) override { return m_inner.GetItemName(d, n); }
    QString GetRecordName(const QString& d, const QString& i, int n) override { return m_inner.GetRecordName(d, i, n); }
    QString GetDatabaseName(const QString& f, const QString& p, int n) override { return m_inner.GetDatabaseName(f, p, n); }
    QString CheckDatabase(const QString& d, int code) override { return m_inner.CheckDatabase(d, code); }
    QString FindRecords(const QString& d, const QString& i, const QString& r, const QString& o, const QString& e,
                        int n) override
    {
        return m_inner.FindRecords(d, i, r, o, e, n);
    }
    QString QueryRecords(const QString& d, const QString& i, const QString& c, int n) override
    {
        return m_inner.QueryRecords(d, i, c, n);
    }
    bool QueryAnswered() const override { return m_inner.QueryAnswered(); }
    QString QueryKnownRecords(const QString& d, const QString& i, const QString& c, int n) override
    {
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

private:
    ProtocolApi& m_inner;
};

}  // namespace hostra::test
