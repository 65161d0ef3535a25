// A folio's account as the fee window, check-out, the charge slips and the
// balance list see it: the entries of the six kinds the fee window shows, in
// the order of their 序号, with running totals, and the folio's four totals.
//
// The totals are sums over every entry of a kind, whatever order its rows
// are shown in; an entry whose stored 序号 is empty counts like any other.
// A load that could not read everything leaves complete() false: the totals
// then cover only what was read and must not be settled on.
#pragma once

#include "client/core/ProtocolApi.h"
#include "client/folios/rules/ChargeKind.h"
#include "client/folios/rules/FolioViewRows.h"
#include "shared/text/Money.h"

#include <QList>
#include <QString>
#include <QStringList>

namespace hostra::folios {

// The entries one kind lists at most.
inline constexpr int kChargeListLimit = 10000;
// Shown in place of the totals after a load that could not read everything.
inline const QString kIncompleteChargesMessage = QStringLiteral("费用数据读取不完整");

// One of the fee window's six grids: its kind, its column captions and the
// amount columns with the running-total column each feeds (0, 0: none).
struct ChargeGridLayout {
    ChargeKind kind;
    QStringList captions;
    int amountCol = 0;
    int totalCol = 0;
    int amountCol2 = 0;
    int totalCol2 = 0;
};

// The six grids in tab order: deposits, room fees, catering, broadband,
// telephone, room service. Group settlements have none.
const QList<ChargeGridLayout>& FeeGridLayouts();
const ChargeGridLayout& FeeGridLayout(ChargeKind kind);

// One stored entry: its record key and its text.
struct ChargeEntry {
    QString key;
    QString record;
};

// The entries in the order of their keys, numerically ascending (keys that
// are no number last, in text order); entries of equal keys keep their order.
QList<ChargeEntry> OrderedByKey(QList<ChargeEntry> entries);

// The entries of one item of the folio's own database, read as one request.
// Failed when that read failed; Missing (no entries) when the database or
// the item is not there.
struct ChargeList {
    bool failed = false;
    QList<ChargeEntry> entries;  // in key order, at most kChargeListLimit
};
ChargeList LoadChargeList(ProtocolApi& api, const QString& folio, const QString& item);

// The grid rows of the entries (in their order): every caption's element,
// and in each running-total column the sum, "#0.00", of its amount column
// from the first row down to its own. An amount column equal to its total
// column feeds none.
QList<QStringList> ChargeRows(const QList<ChargeEntry>& entries, const QStringList& captions, int amountCol,
                              int totalCol, int amountCol2 = 0, int totalCol2 = 0);

// The row whose 序号 (column 0) read as a number is the greatest above 0,
// the first of equal ones: the newest entry. 0 when no row has one.
int FindLastEntryRow(const QList<QStringList>& rows);

enum class FolioState {
    Open,     // in the register
    Closed,   // not in the register: "失效"
    Unknown,  // the register could not be read
};

// Copyable: a load can be kept aside until it is known to be the newest.
class FolioAccount {
public:
    explicit FolioAccount(ProtocolApi& api);

    // Loads the folio: where it stands (the register, else its last
    // snapshot) and the entries of the six kinds. A text that is not a
    // folio number loads nothing. Returns complete().
    bool load(const QString& folio);
    // The same, reading the entries of those kinds only; the other kinds
    // stay empty and count nothing in the totals.
    bool load(const QString& folio, const QList<ChargeKind>& kinds);

    const QString& folio() const { return m_folio; }
    // False after any read or list that failed during the load, or a sum
    // past the range of money, and while an entry posted or deleted here is
    // unsettled.
    bool complete() const { return m_complete && !m_unsettled; }
    // An entry this workstation posted or deleted may stand or not (its
    // write got no answer and could not be settled): the totals no longer
    // cover the folio for sure until it is settled.
    void setUnsettled(bool unsettled) { m_unsettled = unsettled; }
    FolioState state() const { return m_state; }
    // The Tag of the fee window's folio field: "失效" unless the folio is open.
    QString stateTag() const { return m_state == FolioState::Open ? QString() : QStringLiteral("失效"); }

    const FolioViewSource& viewSource() const { return m_view; }
    // The folio view's rows of the folio.
    const QList<QStringList>& viewRows() const { return m_viewRows; }
    DefaultGuest defaultGuest() const { return FindDefaultGuest(m_viewRows); }

    // The entries of a kind the window shows, in key order.
    const QList<ChargeEntry>& entries(ChargeKind kind) const;
    // The grid rows of that kind, with running totals.
    QList<QStringList> rows(ChargeKind kind) const;

    // 信用额, 实收金额, 总费用额 (金额 of room fees, catering, broadband,
    // telephone and room service) and 信用余额 = 信用额 + 实收金额 - 总费用额.
    tavo::Money credit() const { return m_credit; }
    tavo::Money received() const { return m_received; }
    tavo::Money charges() const { return m_charges; }
    tavo::Money balance() const { return m_balance; }

    // An entry this workstation posted or deleted, as the ledger wrote it
    // (序号 included): the account takes it in or out and sums its totals
    // again, so the window shows it without reading the folio anew. An entry
    // of that key shown already is replaced. A kind the window does not show
    // is ignored.
    void addEntry(ChargeKind kind, const QString& key, const QString& record);
    // False when the account holds no entry under that key.
    bool removeEntry(ChargeKind kind, const QString& key);

private:
    void sumTotals();

    ProtocolApi* m_api;
    QString m_folio;
    bool m_complete = true;
    bool m_unsettled = false;
    FolioState m_state = FolioState::Unknown;
    FolioViewSource m_view;
    QList<QStringList> m_viewRows;
    QList<QList<ChargeEntry>> m_entries;  // by FeeGridLayouts() position
    tavo::Money m_credit, m_received, m_charges, m_balance;
};

}  // namespace hostra::folios
