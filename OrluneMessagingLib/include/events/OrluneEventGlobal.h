#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "OrluneMessageBase.h"

// A process-wide happening handed to a sink or a queue: a link closed (1),
// the demo sender started (2), pending remote-control tasks to run (0).
class COrluneEventGlobal : public COrluneMessageBase {
public:
    COrluneEventGlobal();

    // Local events never travel: both always fail.
    bool Save(COrluneBaseStorage& storage) const override;
    bool Load(COrluneBaseStorage& storage) override;
    void Trace(std::string& text) const override;
    std::string GetMessageName() const override;

    // Shares the message; the previous one is released.
    void SetData(const std::shared_ptr<COrluneMessageBase>& message);

    std::uint32_t nType = 0xFFFFFFFF;
    std::shared_ptr<COrluneMessageBase> m_spMessage;
};
