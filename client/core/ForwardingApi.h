// The protocol procedures passed on to another ProtocolApi, for the objects
// that stand between a caller and the program's procedures: one that keeps
// an operation's folio claims before each write, one that notes whether any
// read got no answer, and the tests' doubles. A subclass overrides the two
// hooks, or the procedures it watches.
#pragma once

#include "client/core/ProtocolApi.h"

namespace hostra {

class ForwardingApi : public ProtocolApi {
public:
    explicit ForwardingApi(ProtocolApi& inner) : m_inner(inner) {}

    ReadOutcome LastRead() const override { return m_inner.LastRead(); }
    bool QueryAnswered() const override { return m_inner.QueryAnswered(); }
    bool QueryCut() const override { return m_inner.QueryCut(); }

    QString ReadRecord(const QString& d, const QString& i, const QString& k) override
    {
        return read(m_inner.ReadRecord(d, i, k));
    }
    QString ReadRecordBuffered(const QString& d, const QString& i, const QString& k) override
    {
        return read(m_inner.ReadRecordBuffered(d, i, k));
    }
    QString ReadRecordCached(const QString& d, const QString& k, int maxAgeSeconds) override
    {
        return read(m_inner.ReadRecordCached(d, k, maxAgeSeconds));
    }
    QString GetItemName(const QString& d, int n) override { return read(m_inner.GetItemName(d, n)); }
    QString GetRecordName(const QString& d, const QString& i, int n) override
    {
        return read(m_inner.GetRecordName(d, i, n));
    }
    QString GetDatabaseName(const QString& f, const QString& p, int n) override
    {
        return read(m_inner.GetDatabaseName(f, p, n));
    }
    QString CheckDatabase(const QString& d, int code) override { return read(m_inner.CheckDatabase(d, code)); }
    QString FindRecords(const QString& d, const QString& i, const QString& r, const QString& o, const QString& e,
                        int n) override
    {
        return read(m_inner.FindRecords(d, i, r, o, e, n));
    }
    QString QueryRecords(const QString& d, const QString& i, const QString& c, int n) override
    {
        return read(m_inner.QueryRecords(d, i, c, n));
    }
    QString QueryKnownRecords(const QString& d, const QString& i, const QString& c, int n) override
    {
        return read(m_inner.QueryKnownRecords(d, i, c, n));
    }

    int WriteRecord(const QString& d, const QString& i, const QString& k, const QString& v) override
    {
        return mayWrite() ? m_inner.WriteRecord(d, i, k, v) : 1;
    }
    int CreateRecord(const QString& d, const QString& i, const QString& k, const QString& v) override
    {
        return mayWrite() ? m_inner.CreateRecord(d, i, k, v) : 1;
    }
    ReplaceOutcome ReplaceRecord(const QString& d, const QString& i, const QString& k, const QString& v) override
    {
        return mayWrite() ? m_inner.ReplaceRecord(d, i, k, v) : ReplaceOutcome{};
    }
    CompareWrite ReplaceRecordIf(const QString& d, const QString& i, const QString& k, const QString& v,
                                 const QString& e) override
    {
        return mayWrite() ? m_inner.ReplaceRecordIf(d, i, k, v, e) : CompareWrite{};
    }
    int DeleteRecord(const QString& d, const QString& i, const QString& k) override
    {
        return mayWrite() ? m_inner.DeleteRecord(d, i, k) : 1;
    }
    int CreateDatabase(const QString& d) override { return mayWrite() ? m_inner.CreateDatabase(d) : 1; }
    int CreateItem(const QString& d, const QString& i, const QString& v) override
    {
        return mayWrite() ? m_inner.CreateItem(d, i, v) : 1;
    }
    int DeleteItem(const QString& d, const QString& i) override { return mayWrite() ? m_inner.DeleteItem(d, i) : 1; }
    int UploadFile(const QString& l, const QString& s) override { return mayWrite() ? m_inner.UploadFile(l, s) : -1; }

    QString FindRecordsInText(const QString& t, const QString& q, int n) override
    {
        return m_inner.FindRecordsInText(t, q, n);
    }
    int DownloadFile(const QString& s, const QString& l) override { return m_inner.DownloadFile(s, l); }
    QString GetServerDate() override { return m_inner.GetServerDate(); }
    QString GetServerTime() override { return m_inner.GetServerTime(); }
    void YieldEvents() override { m_inner.YieldEvents(); }

protected:
    // Asked before each write is passed on: false refuses it as a failed
    // write, nothing sent.
    virtual bool mayWrite() { return true; }
    // Told after each read passed on (the inner procedures' LastRead tells
    // what it learned).
    virtual void readDone() {}

    ProtocolApi& inner() const { return m_inner; }

private:
    QString read(const QString& answer)
    {
        readDone();
        return answer;
    }

    ProtocolApi& m_inner;
};

}  // namespace hostra
