/*
 * Reads the entries a folio's database holds for each charge kind, orders them by key and derives
 * the four totals and the grid rows from them. LoadChargeList turns one stored item into key and
 * record pairs; FolioAccount::load keeps them in m_entries, at the position the kind has in
 * FeeGridLayouts. Changes to m_entries have to end in sumTotals, or the totals no longer match the
 * entries. A failed read or a sum out of range lowers m_complete, which only the next load raises
 * again. Rows are built anew on each call, with running totals of their own.
 */
#include "client/folios/rules/FolioAccount.h"

#include "client/common/rules/ReadChecked.h"
#include "client/folios/rules/FolioPaths.h"
#include "client/frontdesk/rules/FolioNumber.h"
#include "shared/text/ElementWalker.h"
#include "shared/text/TaggedText.h"
#include "shared/text/TextUtil.h"

#include <algorithm>
#include <optional>

namespace hostra::folios {

namespace {

QStringList Captions(const char16_t* const* names, int count)
{
    QStringList list;
    for (int i = 0; i < count; ++i)
        list.append(QString::fromUtf16(names[i]));
    return list;
}

// Takes the caption count from the array's type, so a column added to an array needs no count
// changed beside it.
template <int N>
QStringList Captions(const char16_t* const (&names)[N])
{
    return Captions(names, N);
}

// The captions serve twice: as column headings and, in ChargeRows, as the element names looked up
// in each record. Their order also fixes the column numbers in FeeGridLayouts.
const char16_t* const kDepositCols[] = {u"序号", u"信用保证种类", u"支付方式", u"客人", u"日期", u"时间", u"信用金额",
                                        u"累计信用", u"实收金额", u"累计实收", u"备注", u"经办单位", u"经办人"};
const char16_t* const kRoomFeeCols[] = {u"序号", u"费用名称", u"客人", u"房间号", u"日期", u"时间",
                                        u"金额", u"累计金额", u"备注", u"经办单位", u"经办人"};
const char16_t* const kCateringCols[] = {u"序号", u"费用名称", u"客人",   u"房间号", u"日期",
                                         u"时间", u"结算地点", u"计量单位", u"数量",   u"金额",
                                         u"累计金额", u"经办单位", u"经办人", u"备注"};
const char16_t* const kBroadbandCols[] = {u"序号",   u"费用名称", u"网络端口", u"客人",   u"房间号", u"日期",
                                          u"时间",   u"时长",     u"基本金额", u"服务费", u"金额",   u"累计金额",
                                          u"经办单位", u"经办人", u"计费流量", u"备注"};
const char16_t* const kTelephoneCols[] = {u"序号",   u"费用名称", u"主叫电话", u"客人",   u"房间号", u"日期",
                                          u"时间",   u"时长",     u"通达地区", u"被叫号码", u"话费金额", u"服务费",
                                          u"金额",   u"累计金额", u"结算地点", u"经办单位", u"经办人", u"备注"};
const char16_t* const kRoomServiceCols[] = {u"序号",   u"服务类别", u"客人",   u"房间号",   u"日期",
                                            u"时间",   u"服务明细", u"计量单位", u"数量",   u"金额",
                                            u"累计金额", u"经办单位", u"经办人", u"服务说明", u"服务单号"};

const QString kNumberCaption = QStringLiteral("序号");
// The five charge kinds keep their amount under this one element name, so sumTotals can add them
// in one loop; deposits use the two names below instead.
const QString kAmount = QStringLiteral("金额");
const QString kCreditAmount = QStringLiteral("信用金额");
const QString kReceivedAmount = QStringLiteral("实收金额");

// The answer is also the index into m_entries, so a kind's position must be the same in both. A
// kind without a grid gives -1, which has to be checked before indexing.
int LayoutIndex(ChargeKind kind)
{
    const QList<ChargeGridLayout>& layouts = FeeGridLayouts();
    for (int i = 0; i < layouts.size(); ++i)
        if (layouts.at(i).kind == kind)
            return i;
    return -1;
}

// The sum of one element over the entries; std::nullopt past the money range.
std::optional<tavo::Money> SumOf(const QList<ChargeEntry>& entries, const QString& element)
{
    // Starts at zero, so a kind without entries sums to zero and not to std::nullopt. One unusable
    // amount voids the whole sum: a partial one would look like a real total.
    tavo::Money total;
    for (const ChargeEntry& entry : entries) {
        bool ok = true;
        const tavo::Money amount = tavo::Money::Read(tavo::GetTagValue(entry.record, element), &ok);
        const std::optional<tavo::Money> next = total.plus(amount);
        if (!ok || !next)
            return std::nullopt;
        total = *next;
    }
    return total;
}

}  // namespace

const QList<ChargeGridLayout>& FeeGridLayouts()
{
    // The numbers are zero-based positions in the caption arrays: for deposits 6 is 信用金额, feeding
    // 累计信用 at 7, and 8 is 实收金额, feeding 累计实收 at 9. A caption inserted before them shifts them, so
    // both places change together.
    static const QList<ChargeGridLayout> layouts{
        {ChargeKind::Deposit, Captions(kDepositCols), 6, 7, 8, 9},
        {ChargeKind::RoomFee, Captions(kRoomFeeCols), 6, 7, 0, 0},
        {ChargeKind::Catering, Captions(kCateringCols), 9, 10, 0, 0},
        {ChargeKind::Broadband, Captions(kBroadbandCols), 10, 11, 0, 0},
        {ChargeKind::Telephone, Captions(kTelephoneCols), 12, 13, 0, 0},
        {ChargeKind::RoomService, Captions(kRoomServiceCols), 9, 10, 0, 0},
    };
    return layouts;
}

const ChargeGridLayout& FeeGridLayout(ChargeKind kind)
{
    const int i = LayoutIndex(kind);
    // A kind without a grid gets the deposit layout. FolioAccount::rows still shows nothing for
    // it, since entries answers an empty list there.
    return FeeGridLayouts().at(i < 0 ? 0 : i);
}

QList<ChargeEntry> OrderedByKey(QList<ChargeEntry> entries)
{
    // Compared as text, "10" would come before "2"; as numbers 2 comes first. "7" and "007" count
    // as equal, and the stable sort leaves them as they were stored. A key too long for a 64-bit
    // number sorts with the texts.
    std::stable_sort(entries.begin(), entries.end(), [](const ChargeEntry& a, const ChargeEntry& b) {
        bool aNumber = false;
        bool bNumber = false;
        const qlonglong x = a.key.toLongLong(&aNumber);
        const qlonglong y = b.key.toLongLong(&bNumber);
        if (aNumber != bNumber)
            return aNumber;
        return aNumber ? x < y : a.key < b.key;
    });
    return entries;
}

ChargeList LoadChargeList(ProtocolApi& api, const QString& folio, const QString& item)
{
    ChargeList list;
    const QString db = FolioChargeDb(folio);
    if (db.isEmpty())
        return list;
    // The whole item as one record: one request per kind, whatever its size.
    const CheckedRead read = ReadChecked(api, db, QString(), item);
    if (read.outcome == ReadOutcome::Failed) {
        list.failed = true;
        return list;
    }
    // A missing item is an ordinary case, a folio without charges of that kind, so failed stays
    // false and the account can still be complete.
    if (read.outcome == ReadOutcome::Missing)
        return list;
    const QString& text = read.value;
    tavo::ElementWalk walk;
    walk.trimNames = true;
    tavo::ForEachElement(
        QStringView(text), {},
        [&](const tavo::Element& e) {
            if (!e.name.isEmpty())
                list.entries.append({e.name.toString(), text.mid(e.valueStart, e.valueEnd - e.valueStart)});
            // Counted after the append, so the list ends at exactly the limit. The entries counted
            // are the first in stored order, as sorting comes later.
            return list.entries.size() < kChargeListLimit;
        },
        walk);
    list.entries = OrderedByKey(std::move(list.entries));
    return list;
}

QList<QStringList> ChargeRows(const QList<ChargeEntry>& entries, const QStringList& captions, int amountCol,
                              int totalCol, int amountCol2, int totalCol2)
{
    QList<QStringList> rows;
    tavo::Money sum1, sum2;
    // Replaces whatever the record holds in the total column by the sum so far: amounts of 100 and
    // 50 show 100.00 and 150.00. Equal columns, as in the 0, 0 of a layout with one amount, are
    // left alone, which keeps 序号 in column 0 from being overwritten.
    const auto runningTotal = [&](QStringList& cells, int amount, int total, tavo::Money& sum) {
        if (amount == total || amount < 0 || total < 0 || amount >= cells.size() || total >= cells.size())
            return;
        if (const std::optional<tavo::Money> next = sum.plus(tavo::Money::Read(cells.at(amount))))
            sum = *next;
        cells[total] = sum.toString();
    };
    for (const ChargeEntry& entry : entries) {
        QStringList cells;
        for (const QString& caption : captions)
            cells.append(caption.isEmpty() ? QString() : tavo::GetTagValue(entry.record, caption));
        runningTotal(cells, amountCol, totalCol, sum1);
        runningTotal(cells, amountCol2, totalCol2, sum2);
        rows.append(cells);
    }
    return rows;
}

int FindLastEntryRow(const QList<QStringList>& rows)
{
    int found = 0;
    double greatest = 0;
    for (int r = 0; r < rows.size(); ++r) {
        const double number = tavo::Val(rows.at(r).value(0));
        // Strictly greater, so the first of equal numbers wins. The answer is counted from 1,
        // leaving 0 free for none: numbers 3, 7, 7 give 2.
        if (number > greatest) {
            greatest = number;
            found = r + 1;
        }
    }
    return found;
}

FolioAccount::FolioAccount(ProtocolApi& api) : m_api(&api)
{
    // One empty list per layout, so that entries, addEntry and removeEntry can index m_entries
    // before anything is loaded.
    for (int i = 0; i < FeeGridLayouts().size(); ++i)
        m_entries.append(QList<ChargeEntry>());
}

bool FolioAccount::load(const QString& folio)
{
    QList<ChargeKind> kinds;
    for (const ChargeGridLayout& layout : FeeGridLayouts())
        kinds.append(layout.kind);
    return load(folio, kinds);
}

bool FolioAccount::load(const QString& folio, const QList<ChargeKind>& kinds)
{
    // Left before anything is reset: the folio, entries and totals of an earlier load stay as they
    // are.
    if (!FolioNumber::valid(folio))
        return m_complete;
    m_folio = folio;
    // Raised before the reads, since the steps below and sumTotals only ever lower it. A fresh
    // reading also ends any unsettled state.
    m_complete = true;
    m_unsettled = false;
    m_view = LoadFolioViewSource(*m_api, folio);
    switch (m_view.source) {
    case FolioSource::Register:
        m_state = FolioState::Open;
        break;
    case FolioSource::Failed:
        m_state = FolioState::Unknown;
        m_complete = false;
        break;
    default:
        m_state = FolioState::Closed;
    }
    m_viewRows = FolioViewRows(m_view.record).rows;
    const QList<ChargeGridLayout>& layouts = FeeGridLayouts();
    for (int i = 0; i < layouts.size(); ++i) {
        // Cleared before the kind is checked, so entries of an earlier load cannot stay in the
        // totals when this kind is not asked for.
        m_entries[i].clear();
        if (!kinds.contains(layouts.at(i).kind))
            continue;
        const ChargeList list = LoadChargeList(*m_api, folio, ChargeItemName(layouts.at(i).kind));
        // The remaining kinds are still read, so the window can show what did answer.
        if (list.failed)
            m_complete = false;
        m_entries[i] = list.entries;
    }
    sumTotals();
    return m_complete;
}

void FolioAccount::sumTotals()
{
    m_credit = m_received = m_charges = m_balance = tavo::Money();
    const auto sum = [this](ChargeKind kind, const QString& element) {
        // A sum out of range counts as zero here, with m_complete lowered to tell it from a real
        // zero.
        const std::optional<tavo::Money> total = SumOf(entries(kind), element);
        if (!total)
            m_complete = false;
        return total.value_or(tavo::Money());
    };
    m_credit = sum(ChargeKind::Deposit, kCreditAmount);
    m_received = sum(ChargeKind::Deposit, kReceivedAmount);
    std::optional<tavo::Money> charges = tavo::Money();
    for (const ChargeKind kind : {ChargeKind::RoomFee, ChargeKind::Catering, ChargeKind::Broadband,
                                  ChargeKind::Telephone, ChargeKind::RoomService}) {
        if (charges)
            charges = charges->plus(sum(kind, kAmount));
    }
    const std::optional<tavo::Money> in = m_credit.plus(m_received);
    // With a credit of 200, 300 received and charges of 420 the balance is 80; below zero the
    // guest owes money.
    const std::optional<tavo::Money> balance = in && charges ? in->minus(*charges) : std::nullopt;
    if (!charges || !balance)
        m_complete = false;
    m_charges = charges.value_or(tavo::Money());
    m_balance = balance.value_or(tavo::Money());
}

const QList<ChargeEntry>& FolioAccount::entries(ChargeKind kind) const
{
    // Static because a reference is returned. The other references point into m_entries, whose
    // lists change with load, addEntry and removeEntry.
    static const QList<ChargeEntry> none;
    const int i = LayoutIndex(kind);
    return i < 0 ? none : m_entries.at(i);
}

void FolioAccount::addEntry(ChargeKind kind, const QString& key, const QString& record)
{
    const int i = LayoutIndex(kind);
    if (i < 0)
        return;
    // One entry per key: an entry shown already (read since) is replaced.
    m_entries[i].removeIf([&key](const ChargeEntry& entry) { return entry.key == key; });
    m_entries[i].append({key, record});
    // Sorted again because the new key need not be the greatest. Keys are matched as text above,
    // so "7" does not replace "07".
    m_entries[i] = OrderedByKey(std::move(m_entries[i]));
    sumTotals();
}

bool FolioAccount::removeEntry(ChargeKind kind, const QString& key)
{
    const int i = LayoutIndex(kind);
    if (i < 0)
        return false;
    QList<ChargeEntry>& list = m_entries[i];
    for (qsizetype n = 0; n < list.size(); ++n) {
        if (list.at(n).key == key) {
            list.removeAt(n);
            sumTotals();
            // Returns at once, as the removal has shifted the positions the loop counts on.
            return true;
        }
    }
    return false;
}

QList<QStringList> FolioAccount::rows(ChargeKind kind) const
{
    const ChargeGridLayout& layout = FeeGridLayout(kind);
    return ChargeRows(entries(kind), layout.captions, layout.amountCol, layout.totalCol, layout.amountCol2,
                      layout.totalCol2);
}

}  // namespace hostra::folios
