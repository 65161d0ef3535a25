// Cuts the received protocol text into framed replies and files each reply
// body under its command serial. Pure: fed with decoded text, no sockets.
//
// The receive ring has 256 slots: every "<CmdID:" starts a new slot, and a
// long reply moves on to the next slot once the current one holds more than
// 20000 characters, so it is collected in chunks and joined once when its
// closing mark is there; a reply longer than the ring grows in its last slot
// instead of overwriting its own start. Both markers are recognised when an arrival or a
// slot change divides them.
#pragma once

#include <QString>
#include <array>

namespace hostra {

class ReplyAssembler {
public:
    static constexpr int kSlotCount = 256;
    static constexpr qsizetype kSlotLimit = 20000;
    static inline const QString kHeadMarker = QStringLiteral("<CmdID:");

    // Files the decoded text of one arrival into the ring.
    void file(const QString& text);

    // Files every complete reply of the ring into its reply slot; returns how
    // many were filed.
    int Process_buff();

    // Reply slots: filed when a reply of that serial has been assembled
    // (possibly with an empty body).
    bool hasReply(int serial) const { return m_filled[slotOf(serial)]; }
    QString reply(int serial) const { return m_replies[slotOf(serial)]; }
    void clearReply(int serial);

    // A new connection: text held back from the last arrival is dropped.
    void resetCarry() { m_carry.clear(); }

    // For tests and traces.
    const QString& ringSlot(int index) const { return m_ring[slotOf(index)]; }
    int writeIndex() const { return m_write; }
    const QString& carry() const { return m_carry; }

private:
    struct Scan {
        int slot = -1;        // where the search for the closing mark goes on; -1 = from the head
        qsizetype from = 0;   // position in that slot
        bool bridged = false; // the seam to the previous slot has been searched
    };

    static int slotOf(int n) { return ((n % kSlotCount) + kSlotCount) % kSlotCount; }
    void store(const QString& piece);
    int assembleAll();
    bool assembleAt(int head);
    void forgetScans() { m_scan.fill(Scan()); }

    std::array<QString, kSlotCount> m_ring;
    int m_write = 0;
    QString m_carry;
    std::array<Scan, kSlotCount> m_scan;
    std::array<QString, kSlotCount> m_replies;
    std::array<bool, kSlotCount> m_filled{};
    int m_filedEarly = 0;  // replies filed while text was filed, not yet counted
};

}  // namespace hostra
