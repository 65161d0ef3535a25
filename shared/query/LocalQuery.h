// The client's query over records it already holds as text (FindRecordsInText).
//
// A query text holds 记录查询字段 (the element of the item text that holds
// the records; empty: the item text itself) and 记录查询条件 with its
// condition rows. The records are the top-level elements of that container; a
// record is tested on its value (without its own tags), every row is
// evaluated, and aggregate rows yield nothing. One call answers one key; the
// six-entry cache keeps the first 2000 matches of each recent (item text,
// query) pair, so walking n = 1, 2, 3 … costs one evaluation.
#pragma once

#include <QString>
#include <QStringList>

#include <array>
#include <functional>

namespace tavo {

class LocalQuery {
public:
    static constexpr int kEntries = 6;
    static constexpr int kKeptKeys = 2000;
    static constexpr int kMaxRecords = 32000;

    // Seconds since midnight; entries are stamped with it when evaluated or
    // served, and the oldest stamp is replaced first.
    using SecondsClock = std::function<double()>;

    explicit LocalQuery(SecondsClock clock = {});

    // The key of the n-th matching record (n from 1), or "" when the query is
    // empty or has no rows, the container is empty, or fewer than n match.
    QString find(const QString& itemText, const QString& query, int n);

    // Number of evaluations made so far (answers served from the cache make none).
    int evaluations() const { return m_evaluations; }

private:
    struct Entry {
        QString itemText;
        QString query;
        double stamp = 0;
        int count = 0;
        QStringList keys;
    };

    QString evaluate(Entry& entry, int n);

    std::array<Entry, kEntries> m_entries;
    SecondsClock m_clock;
    int m_evaluations = 0;
};

}  // namespace tavo
