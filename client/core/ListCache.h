// A list reply held for walking by position: the protocol procedures answer
// position 2 onwards from it while the list's key (its arguments) is the same,
// and position 0 or 1, or another key, fetches the list afresh.
#pragma once

#include "client/core/ReadOutcome.h"

#include <QString>
#include <QStringList>

namespace hostra {

struct ListCache {
    QStringList entries;
    QStringList key;
    bool hasKey = false;
    // What the fetch of the list held learned.
    ReadOutcome outcome = ReadOutcome::Failed;
    // The reply named more than the list keeps: the entries are its first.
    bool cut = false;

    void clear()
    {
        entries.clear();
        key.clear();
        hasKey = false;
        outcome = ReadOutcome::Failed;
        cut = false;
    }
    // Empties the list and takes the key of the list about to be fetched.
    void startFor(const QStringList& k)
    {
        entries.clear();
        key = k;
        hasKey = true;
        outcome = ReadOutcome::Failed;
        cut = false;
    }
    // The n-th entry (from 1), or "".
    QString entry(int n) const { return n >= 1 && n <= entries.size() ? entries.at(n - 1) : QString(); }
    bool answers(int n, const QStringList& k) const { return n >= 2 && !entries.isEmpty() && hasKey && key == k; }
};

}  // namespace hostra
