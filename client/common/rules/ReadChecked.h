// Checked reads: a record read that tells a record that is not there from a
// read that failed, so that a caller never takes a time-out or a lost
// connection for an empty record and writes over what is stored.
#pragma once

#include "client/core/ProtocolApi.h"

#include <QList>
#include <QPair>
#include <QString>

namespace hostra {

// The server's answers for a record, item or database that is not there
// ("没有找到记录或记录空", "数据库不存在"); any other failure (a lost
// connection, a time-out, a damaged file) is not.
bool IsNotFoundReply(const QString& reply);

enum class ReadOutcome {
    Found,    // the record is there; value holds it ("" for an empty element)
    Missing,  // the server says the record, item or database is not there
    Failed,   // any other error: nothing is known about the record
};

struct CheckedRead {
    ReadOutcome outcome = ReadOutcome::Failed;
    QString value;
    bool noDatabase = false;  // Missing because the server has no such database
};

// ReadRecord, judged: an answer without "<ERROR>" is Found; an error block
// is Missing only for the not-found answers above, else Failed. A value too
// long for ReadRecord's tag lookup (its reply then comes back whole) is taken
// out of the reply.
CheckedRead ReadChecked(ProtocolApi& api, const QString& database, const QString& item, const QString& key);

// The records of an item read whole (ReadChecked with the item's name as the
// key and an empty item): each closed element at the text's own level, its
// name without blanks at either end (as the walk by position gives it) and
// its value as it stands, in stored order.
QList<QPair<QString, QString>> RecordsOf(const QString& itemText);

// Deletes the record, trying at most `attempts` times. A deletion that does
// not answer success still counts when a read then finds the record not
// there: its answer was lost after the server deleted it, or it was gone
// already. True once the record is known to be gone.
bool DeleteChecked(ProtocolApi& api, const QString& database, const QString& item, const QString& key,
                   int attempts = 2);

}  // namespace hostra
