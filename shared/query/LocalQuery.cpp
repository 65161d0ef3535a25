#include "shared/query/LocalQuery.h"

#include "shared/query/QueryConditions.h"
#include "shared/protocol/ProtocolWords.h"
#include "shared/text/FirstTagIndex.h"
#include "shared/text/TaggedText.h"

#include <QHash>
#include <QSet>
#include <QTime>

namespace tavo {

namespace {

// GetTagValue(text, name) for many names of one text without searching it from
// its start for each: the first "<name>" and the first "</name>" of the text,
// as the search finds them.
class FirstElementIndex {
public:
    FirstElementIndex(const QString& text, const QStringList& names) : m_text(text)
    {
        if (text.isEmpty() || text.size() >= kMaxLookupLength)
            return;  // the lookup sees nothing in such a text
        m_first = FirstTagIndex(text, names);
    }

    QString value(const QString& name) const
    {
        const qsizetype open = m_first.first(name);
        if (open < 0)
            return {};
        const qsizetype close = m_first.first(QString(QLatin1Char('/') + name));
        const qsizetype start = open + name.size() + 2;
        if (close < 0 || close < start)
            return {};
        return m_text.mid(start, close - start);
    }

private:
    const QString& m_text;
    FirstTagIndex m_first;
};

double SecondsSinceMidnight()
{
    return QTime::currentTime().msecsSinceStartOfDay() / 1000.0;
}

}  // namespace

LocalQuery::LocalQuery(SecondsClock clock)
    : m_clock(clock ? std::move(clock) : SecondsClock(&SecondsSinceMidnight))
{
}

QString LocalQuery::find(const QString& itemText, const QString& query, int n)
{
    if (query.isEmpty() || n < 1)
        return {};
    // The entry to reuse: the oldest stamp, the first of equal ones.
    Entry* oldest = &m_entries.front();
    for (Entry& e : m_entries) {
        if (e.itemText == itemText && e.query == query) {
            if (n <= e.count) {
                e.stamp = m_clock();
                return e.keys.at(n - 1);
            }
            return evaluate(e, n);  // matches beyond those kept are reached this way
        }
        if (e.stamp < oldest->stamp)
            oldest = &e;
    }
    oldest->itemText = itemText;
    oldest->query = query;
    return evaluate(*oldest, n);
}

QString LocalQuery::evaluate(Entry& entry, int n)
{
    ++m_evaluations;
    entry.stamp = m_clock();
    entry.count = 0;
    entry.keys.clear();

    const QString conditions = GetTagValue(entry.query, protocol::arg::kConditions);
    if (conditions.isEmpty())
        return {};
    const QString field = GetTagValue(entry.query, protocol::cond::kQueryFields);
    const QString container = field.isEmpty() ? entry.itemText : GetTagValue(entry.itemText, field);
    if (container.isEmpty())
        return {};

    QStringList keys;
    for (int r = 1; r <= kMaxRecords; ++r) {
        QString key = ClientTag::GetTagNameAt(container, r);
        if (key.isEmpty())
            break;
        keys.append(std::move(key));
    }

    // Records with the same key are all tested on the first one's value.
    const FirstElementIndex values(container, keys);
    RecordEvaluator evaluator(ReadConditionRows(conditions), ClientEvaluation());
    QString result;
    int matched = 0;
    for (const QString& key : keys) {
        if (!evaluator.matches(key, values.value(key)))
            continue;
        if (entry.keys.size() < kKeptKeys)
            entry.keys.append(key);
        if (++matched == n)
            result = key;
    }
    entry.count = int(entry.keys.size());
    return result;
}

}  // namespace tavo
