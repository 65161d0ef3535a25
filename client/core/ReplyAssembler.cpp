#include "client/core/ReplyAssembler.h"

#include "shared/text/TextUtil.h"

#include <algorithm>
#include <utility>

namespace hostra {

namespace {

constexpr qsizetype kHeadLength = 11;  // "<CmdID:" + three digits + ">"

// Length of the longest end of the text that begins the marker without being
// all of it: those characters may be the start of a marker the next arrival
// completes.
qsizetype PartialMarkerAtEnd(const QString& text, const QString& marker)
{
    const qsizetype longest = std::min(text.size(), marker.size() - 1);
    for (qsizetype n = longest; n > 0; --n) {
        if (QStringView(text).right(n) == QStringView(marker).left(n))
            return n;
    }
    return 0;
}

}  // namespace

void ReplyAssembler::clearReply(int serial)
{
    const int s = slotOf(serial);
    m_replies[s].clear();
    m_filled[s] = false;
}

void ReplyAssembler::file(const QString& text)
{
    QString rest = m_carry.isEmpty() ? text : m_carry + text;
    m_carry.clear();
    const qsizetype held = PartialMarkerAtEnd(rest, kHeadMarker);
    if (held > 0) {
        m_carry = rest.right(held);
        rest.chop(held);
    }
    qsizetype from = 0;
    while (from < rest.size()) {
        const qsizetype next = rest.indexOf(kHeadMarker, from + 1);
        const qsizetype end = next < 0 ? rest.size() : next;
        store(from == 0 && end == rest.size() ? rest : rest.mid(from, end - from));
        from = end;
    }
}

void ReplyAssembler::store(const QString& piece)
{
    // A long reply goes on in the next slot, unless that slot still holds
    // text waiting (the head of this very reply once it has gone round the
    // ring): then it grows where it is rather than overwrite it.
    const int next = (m_write + 1) % kSlotCount;
    const bool full = m_ring[m_write].size() > kSlotLimit && m_ring[next].isEmpty();
    if (piece.startsWith(kHeadMarker) || full) {
        // A reply that went round the ring may be complete by now: filed
        // first, it frees its slots for the next one.
        if (!m_ring[next].isEmpty())
            m_filedEarly += assembleAll();
        m_write = next;
        if (!m_ring[m_write].isEmpty())
            forgetScans();  // the ring wrapped onto text still waiting
        m_ring[m_write] = piece;
        m_scan[m_write] = Scan();
    } else {
        m_ring[m_write] += piece;
    }
}

int ReplyAssembler::Process_buff()
{
    return assembleAll() + std::exchange(m_filedEarly, 0);
}

int ReplyAssembler::assembleAll()
{
    int filed = 0;
    for (int i = 0; i < kSlotCount; ++i) {
        if (m_ring[i].startsWith(kHeadMarker) && m_ring[i].size() >= kHeadLength && assembleAt(i))
            ++filed;
    }
    return filed;
}

// Looks for the closing mark of the reply whose head starts slot `head`, from
// that slot up to the write index, across slot seams too. Slots behind the
// write index no longer change, so each search goes on where the last one
// ended instead of rescanning a long reply at every arrival.
bool ReplyAssembler::assembleAt(int head)
{
    const QString closing = QStringLiteral("</") + m_ring[head].mid(1, kHeadLength - 1);
    const qsizetype markLength = closing.size();
    Scan& scan = m_scan[head];
    if (scan.slot < 0)
        scan = Scan{head, kHeadLength, true};

    int found = -1;             // slot holding the end of the closing mark
    qsizetype endInSlot = 0;    // position just after the mark in that slot
    qsizetype startBack = 0;    // how far the mark reaches back into the previous slot
    qsizetype startInSlot = 0;  // where the mark starts when it lies inside the slot
    for (;;) {
        const int k = scan.slot;
        const QString& text = m_ring[k];
        if (!scan.bridged) {
            const QString& previous = m_ring[(k + kSlotCount - 1) % kSlotCount];
            const qsizetype tail = std::min(previous.size(), markLength - 1);
            const QString seam = previous.right(tail) + text.left(markLength - 1);
            const qsizetype at = seam.indexOf(closing);
            if (at >= 0) {
                found = k;
                startBack = tail - at;
                endInSlot = markLength - startBack;
                break;
            }
            scan.bridged = text.size() >= markLength - 1;
        }
        const qsizetype at = text.indexOf(closing, scan.from);
        if (at >= 0) {
            found = k;
            startInSlot = at;
            endInSlot = at + markLength;
            break;
        }
        scan.from = std::max(scan.from, text.size() - markLength + 1);
        if (k == m_write || (k + 1) % kSlotCount == head || !scan.bridged)
            return false;
        scan = Scan{(k + 1) % kSlotCount, 0, false};
    }

    QString joined;
    for (int k = head; k != found; k = (k + 1) % kSlotCount) {
        joined += m_ring[k];
        m_ring[k].clear();
    }
    const qsizetype markStart = startBack > 0 ? joined.size() - startBack : joined.size() + startInSlot;
    joined += QStringView(m_ring[found]).left(endInSlot);
    m_ring[found].remove(0, endInSlot);
    forgetScans();

    const int serial = slotOf(int(tavo::Val(joined.mid(7, 3))));
    m_replies[serial] = joined.mid(kHeadLength, markStart - kHeadLength);
    m_filled[serial] = true;
    return true;
}

}  // namespace hostra
