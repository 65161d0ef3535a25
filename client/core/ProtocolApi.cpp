#include "client/core/ProtocolApi.h"

#include "client/core/ClientLink.h"
#include "client/core/EventPump.h"
#include "client/core/LocalQueryApi.h"
#include "client/core/ServApi.h"

namespace hostra {

QString ServProtocolApi::ReadRecord(const QString& database, const QString& item, const QString& key)
{
    return m_api.ReadRecord(database, item, key);
}

QString ServProtocolApi::ReadRecordBuffered(const QString& database, const QString& item, const QString& key)
{
    return m_api.ReadRecordBuffered(database, item, key);
}

int ServProtocolApi::WriteRecord(const QString& database, const QString& item, const QString& key,
                                 const QString& value)
{
    return m_api.WriteRecord(database, item, key, value);
}

ReplaceOutcome ServProtocolApi::ReplaceRecord(const QString& database, const QString& item, const QString& key,
                                              const QString& value)
{
    const ServApi::ReplaceResult result = m_api.ReplaceRecord(database, item, key, value);
    return {result.code, result.previous};
}

int ServProtocolApi::DeleteRecord(const QString& database, const QString& item, const QString& key)
{
    return m_api.DeleteRecord(database, item, key);
}

int ServProtocolApi::CreateDatabase(const QString& database)
{
    return m_api.CreateDatabase(database);
}

int ServProtocolApi::CreateItem(const QString& database, const QString& item, const QString& initialValue)
{
    return m_api.CreateItem(database, item, initialValue);
}

int ServProtocolApi::DeleteItem(const QString& database, const QString& item)
{
    return m_api.DeleteItem(database, item);
}

QString ServProtocolApi::GetItemName(const QString& database, int n)
{
    return m_api.GetItemName(database, n);
}

QString ServProtocolApi::GetRecordName(const QString& database, const QString& item, int n)
{
    return m_api.GetRecordName(database, item, n);
}

QString ServProtocolApi::GetDatabaseName(const QString& folder, const QString& pattern, int n)
{
    return m_api.GetDatabaseName(folder, pattern, n);
}

QString ServProtocolApi::CheckDatabase(const QString& database, int functionCode)
{
    return m_api.CheckDatabase(database, functionCode);
}

QString ServProtocolApi::FindRecords(const QString& database, const QString& item, const QString& required,
                                     const QString& optional, const QString& excluded, int n)
{
    return m_api.FindRecords(database, item, required, optional, excluded, n);
}

QString ServProtocolApi::QueryRecords(const QString& database, const QString& item, const QString& conditions, int n)
{
    return m_api.QueryRecords(database, item, conditions, n);
}

QString ServProtocolApi::FindRecordsInText(const QString& text, const QString& query, int n)
{
    return hostra::FindRecordsInText(text, query, n);
}

void ServProtocolApi::YieldEvents()
{
    hostra::YieldEvents();
}

ParameterTextMap::ParameterTextMap()
    : m_texts{
          {QStringLiteral("XtsjLj"), QStringLiteral("Tavo\\")},
          {QStringLiteral("Flmcxx"), QStringLiteral("Flmcxx.Rvl")},
          {QStringLiteral("DygsLj"), QStringLiteral("dygs\\")},
          {QStringLiteral("Krhftzd"), QStringLiteral("Krhftzd.Rvl")},
          {QStringLiteral("Bkyjpz"), QStringLiteral("bkyjpz.Rvl")},
          {QStringLiteral("ZsdjFmt"), QStringLiteral("lkzsdjb.Rvl")},
          {QStringLiteral("YsjlFmt"), QStringLiteral("ysjlqd.Rvl")},
          {QStringLiteral("XtgsLj"), QStringLiteral("format\\")},
          {QStringLiteral("GysDbLj"), QStringLiteral("Gys\\")},
          {QStringLiteral("SysLog"), QStringLiteral("BglogRec\\")},
      }
{
}

namespace {

ProtocolApi* g_protocol = nullptr;
LoginState* g_login = nullptr;
ParameterTexts* g_parameters = nullptr;

}  // namespace

ProtocolApi& Protocol()
{
    if (g_protocol)
        return *g_protocol;
    static ServProtocolApi program(Serv());
    return program;
}

void SetProtocol(ProtocolApi* api)
{
    g_protocol = api;
}

LoginState& CurrentLogin()
{
    if (g_login)
        return *g_login;
    static MemoryLoginState unbound;
    return unbound;
}

void SetCurrentLogin(LoginState* login)
{
    g_login = login;
}

ParameterTexts& ParaTexts()
{
    if (g_parameters)
        return *g_parameters;
    static ParameterTextMap defaults;
    return defaults;
}

void SetParaTexts(ParameterTexts* texts)
{
    g_parameters = texts;
}

}  // namespace hostra
