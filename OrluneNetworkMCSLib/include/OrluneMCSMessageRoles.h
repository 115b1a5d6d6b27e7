#pragma once

#include "OrluneMessageType.h"

namespace orlune {

// Which side of a link is meant to take each message of the multipoint
// layer from its peer, as the message catalogue's side column says. A top
// provider takes the requests of lower nodes (10, 12, 13, 15, 18); a lower
// node takes the answers and announcements of the top provider (11, 14, 16,
// 21, 22) and bare data containers (92); both take disconnects (19) and
// channel data (20). A node that handled the other side's messages would let
// a peer rewrite its link ids or its channel table. Nobody takes a local
// event (200 and above) from a peer.
bool IsMCSMessageForRole(MessageType type, bool topProvider);

// 200 and above, the catalogue's local events: they never leave the process.
// One that comes from a link, bare or inside channel data, would pass for this
// process's own.
bool IsLocalEventType(MessageType type);

// IsMCSMessageForRole, with a WARNING "<operation> - message type <n> is not
// taken by a top provider (lower node), dropped." when it is false.
bool CheckMCSMessageRole(MessageType type, bool topProvider, const char* operation);

}  // namespace orlune
