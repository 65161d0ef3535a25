// The room-change notice "客人换房通知单": the re-confirmed guests of a room
// change printed into the stored format (DygsLj, Krhftzd) and shown in the
// print preview, from which the operator prints.
#pragma once

#include <QString>

namespace hostra {

class ProtocolApi;
class PrtPageSink;
class RegistrationBuffer;

class RoomChangeNotice {
public:
    static inline const QString kFormat = QStringLiteral("客人换房通知单");

    // The print-format database named by the parameter window.
    static QString Database();

    // Prints the notice of the buffer's moved guests into the new room: the
    // stored title, head and foot, the room, date and time, and one line per
    // complete guest. Without a sink the page ends in the preview; with one
    // it is printed into the sink. A buffer that is empty or not the room
    // change's is told and nothing prints; so is a missing format. True when
    // printed.
    static bool Print(ProtocolApi& api, const RegistrationBuffer& buffer, const QString& newRoom,
                      PrtPageSink* sink = nullptr);
};

}  // namespace hostra
