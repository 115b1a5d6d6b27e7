#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "OrluneMessageBase.h"

// A note a component posts to its own queue: act on its own state, or send
// the attached message. The code is private to that component.
class COrluneEventLocal : public COrluneMessageBase {
public:
    COrluneEventLocal();

    // Local events never travel: both always fail.
    bool Save(COrluneBaseStorage& storage) const override;
    bool Load(COrluneBaseStorage& storage) override;
    void Trace(std::string& text) const override;
    std::string GetMessageName() const override;
    virtual std::uint32_t GetType() const;

    // Shares the message; the previous one is released.
    void SetData(const std::shared_ptr<COrluneMessageBase>& message);

    std::uint32_t m_nType = 0;
    std::shared_ptr<COrluneMessageBase> m_spMessage;
};
