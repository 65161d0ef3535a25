// Checked reads: a record, list, figure or search read together with what
// the read learned (ReadOutcome, from the protocol's LastRead), so that a
// caller never takes a time-out, a lost connection or an error text for an
// empty record or list and acts on it. Every caller that decides on what it
// reads goes through these.
#pragma once

#include "client/core/ProtocolApi.h"

#include <QList>
#include <QPair>
#include <QString>

namespace hostra {

// The server's answers for a record, item or database that is not there
// ("没有找到记录或记录空", "数据库不存在"), as the error block ending a
// reply; any other failure (a lost connection, a time-out, a damaged file) is
// not.
bool IsNotFoundReply(const QString& reply);

struct CheckedRead {
    ReadOutcome outcome = ReadOutcome::Failed;
    QString value;            // Found: the record ("" for an empty element), the figure
    bool noDatabase = false;  // Missing because the server has no such database
    bool found() const { return outcome == ReadOutcome::Found; }
    bool answered() const { return Answered(outcome); }
};

// ReadRecord with its outcome: Found with the record's whole value, Missing
// when the server says it is not there, else Failed (value "").
CheckedRead ReadChecked(ProtocolApi& api, const QString& database, const QString& item, const QString& key);
// ReadRecordBuffered with its outcome.
CheckedRead ReadBufferedChecked(ProtocolApi& api, const QString& database, const QString& item,
                                const QString& key);
// ReadRecordCached with its outcome.
CheckedRead ReadCachedChecked(ProtocolApi& api, const QString& database, const QString& key, int maxAgeSeconds);
// A figure of 检查数据库: Found with the figure, Missing (value "-1") when
// the database is not there, Failed when not answered.
CheckedRead CheckChecked(ProtocolApi& api, const QString& database, int functionCode);

// A list read whole, with what its fetch learned. A list of an item or
// database that is not there is Missing and empty; answered() tells both
// apart from a list that could not be read.
struct CheckedList {
    ReadOutcome outcome = ReadOutcome::Failed;
    QStringList entries;
    // A search's list cut at the names a list keeps: entries are the first.
    bool cut = false;
    bool answered() const { return Answered(outcome); }
};
// The records of an item (记录清单), in stored order.
CheckedList RecordNamesChecked(ProtocolApi& api, const QString& database, const QString& item);
// The items of a database (项目清单).
CheckedList ItemNamesChecked(ProtocolApi& api, const QString& database);
// The databases of a folder matching the pattern (数据库清单).
CheckedList DatabaseNamesChecked(ProtocolApi& api, const QString& folder, const QString& pattern);
// The keys a field search finds (QueryRecords; QueryKnownRecords when the
// database is known to exist); cut when the server named more than a list
// keeps.
CheckedList QueryChecked(ProtocolApi& api, const QString& database, const QString& item, const QString& conditions,
                         bool databaseKnown = false);
// The keys a keyword search finds (FindRecords).
CheckedList FindChecked(ProtocolApi& api, const QString& database, const QString& item, const QString& required,
                        const QString& optional, const QString& excluded);

// The records of an item read whole (ReadChecked with the item's name as the
// key and an empty item): each closed element at the text's own level, its
// name without blanks at either end (as the walk by position gives it) and
// its value as it stands, in stored order.
QList<QPair<QString, QString>> RecordsOf(const QString& itemText);

// Deletes the record under the rule for writes (DeleteSettled,
// SettledWrite.h): true once the record is known to be gone, whichever try
// took it.
bool DeleteChecked(ProtocolApi& api, const QString& database, const QString& item, const QString& key);

}  // namespace hostra
