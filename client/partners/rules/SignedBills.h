// The bills units signed for their guests: the group-settlement journals of a
// span of days, searched day by day into one list.
#pragma once

#include <QDate>
#include <QString>
#include <QStringList>

namespace hostra::partners {

// The list's captions; column 0 takes each entry's key, its 序号 within its
// day, so the same 序号 shows again for another day.
const QStringList& SignedBillCaptions();
// The journal's item, "团队结算信息".
QString SignedBillItem();
// The day's group-settlement journal (the folios' ChargeJournalDb).
QString SignedBillJournal(const QDate& day);
// The journals of first..last in ascending order; none when last is before
// first.
QStringList SignedBillJournals(const QDate& first, const QDate& last);

// The result grid's caption for the span.
QString SignedBillCaption(const QDate& first, const QDate& last);

}  // namespace hostra::partners
