#pragma once

#include <cstdint>
#include <string>

#include "OrluneDemoData.h"
#include "OrluneMessageBase.h"

// The start of a showcase and of a remote control: both tell the receiver
// where to connect for the picture stream and how to show it, with the same
// four fields in the same order. A showcase start adds its own after them,
// so each class writes its body through the protected helpers.
class COrluneStreamStartMessage : public COrluneMessageBase {
public:
    // Address to connect to, network byte order.
    std::uint32_t m_nIpAddress = 0;

    std::uint16_t m_nPort = 0;

    // Four bytes on the wire.
    IDemoData::eDisplayOption m_eDisplayOption = IDemoData::eFullScreen;

    std::uint32_t m_nDemoId = 0;

protected:
    explicit COrluneStreamStartMessage(orlune::MessageType type);

    // Each field is attempted even after an earlier one failed.
    bool SaveStreamStart(COrluneBaseStorage& storage) const;
    bool LoadStreamStart(COrluneBaseStorage& storage);
    void TraceStreamStart(std::string& text) const;
};
