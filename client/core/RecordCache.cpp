// ReadRecordCached: a cache of ten elements for windows that read the same
// element again and again. A value younger than the caller's maximum age is
// served without a request; an older one is served again when the database
// file's stamp (检查数据库, code 6) is unchanged, otherwise read anew.
#include "client/core/ServApi.h"

#include "client/core/ClockService.h"
#include "client/core/ReplyFrame.h"
#include "shared/protocol/ProtocolWords.h"
#include "shared/text/TaggedText.h"

#include <cmath>

namespace hostra {

double ServApi::SecondsSinceMidnight()
{
    return Clock().now().time().msecsSinceStartOfDay() / 1000.0;
}

QString ServApi::ReadRecordCached(const QString& database, const QString& key, int maxAgeSeconds)
{
    int index = -1;
    for (int i = 0; i < kCachedRecords; ++i) {
        const CachedRecord& e = m_cached[size_t(i)];
        if (!e.database.isEmpty() && e.database == database && e.key == key) {
            index = i;
            break;
        }
    }
    if (index < 0) {
        // The entry that has served least, the first of equal ones.
        index = 0;
        for (int i = 1; i < kCachedRecords; ++i) {
            if (m_cached[size_t(i)].hits < m_cached[size_t(index)].hits)
                index = i;
        }
        return readIntoCache(index, database, key, maxAgeSeconds);
    }

    CachedRecord& e = m_cached[size_t(index)];
    const double now = SecondsSinceMidnight();
    // Just after midnight the check time lies ahead of now: not fresh.
    const bool fresh = now - e.checkTime < e.maxAge && e.checkTime < now;
    if (!fresh) {
        if (CheckDatabase(database, 6) != e.stamp)
            return readIntoCache(index, database, key, maxAgeSeconds);
        e.checkTime = std::floor(now);
    }
    ++e.hits;
    m_lastRead = ReadOutcome::Found;
    return e.value;
}

// The stamp is taken before the read: a change landing between the two
// requests then shows as a changed stamp at the next check, instead of the
// older value staying cached under the newer stamp.
QString ServApi::readIntoCache(int index, const QString& database, const QString& key, int maxAgeSeconds)
{
    m_cached[size_t(index)] = CachedRecord();  // free while the read runs
    const QString stamp = CheckDatabase(database, 6);
    const QString reply =
        Send(RequestBuilder(tavo::protocol::cmd::kReadRecord)
                 .arg(tavo::protocol::arg::kDatabase, database)
                 .arg(tavo::protocol::arg::kKey, key));
    QString value;
    m_lastRead = RecordReplyOutcome(reply, key, &value);
    if (m_lastRead != ReadOutcome::Found)
        return reply;
    // An empty element is kept too: it is what the record holds.
    CachedRecord& e = m_cached[size_t(index)];
    e.database = database;
    e.key = key;
    e.stamp = stamp;
    e.checkTime = std::floor(SecondsSinceMidnight());
    e.hits = 0;
    e.maxAge = maxAgeSeconds;
    e.value = value;
    return value;
}

}  // namespace hostra
