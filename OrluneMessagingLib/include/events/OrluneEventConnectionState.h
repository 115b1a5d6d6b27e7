#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "OrluneConnectionState.h"
#include "OrluneMessageBase.h"

// A classroom connection came up, is coming up, is going down or went down.
class COrluneEventConnectionState : public COrluneMessageBase {
public:
    COrluneEventConnectionState();

    // Local events never travel: both always fail.
    bool Save(COrluneBaseStorage& storage) const override;
    bool Load(COrluneBaseStorage& storage) override;
    void Trace(std::string& text) const override;
    std::string GetMessageName() const override;

    // Shares the message; the previous one is released.
    void SetData(const std::shared_ptr<COrluneMessageBase>& message);

    // An orlune::ConnectionState value.
    std::uint32_t nState = orlune::eDisconnected;
    std::shared_ptr<COrluneMessageBase> m_spMessage;
};
