#pragma once

#include <cstdint>
#include <string>

#include "OrluneMessageBase.h"
#include "OrluneNetworkErrorSource.h"
#include "OrluneNetworkErrors.h"

// A failed socket operation, reported by the component that owns the socket.
class COrluneEventNetworkError : public COrluneMessageBase {
public:
    COrluneEventNetworkError();

    // Local events never travel: both always fail.
    bool Save(COrluneBaseStorage& storage) const override;
    bool Load(COrluneBaseStorage& storage) override;
    void Trace(std::string& text) const override;
    std::string GetMessageName() const override;

    // "NetworkErrorSource::<name>", or "NetworkErrorSource::Unknown".
    std::string GetErrorSourceDescription() const;
    // "NetworkErrorCategory::<name>", or "NetworkErrorCategory::Unknown".
    std::string GetErrorCategoryDescription() const;

    orlune::NetworkErrorSource m_eErrorSource{};
    orlune::NetworkErrorCategory m_eErrorCategory{};
    orlune::ErrorCode m_nErrorCode = orlune::eSuccess;
    std::string m_strErrorDescription;
    // MCS user id of the peer whose connection failed.
    std::uint16_t m_nGeneratorUserId = 0;
    // IPv4 address (network byte order) of the failed connection's peer,
    // where the reporting component knows it; else 0.
    std::uint32_t m_nRemoteAddress = 0;
};
