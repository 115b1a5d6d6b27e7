#pragma once

#include <memory>
#include <string>

#include "IOrluneImage.h"
#include "OrluneMessageBase.h"

// A finished demo frame. The event owns the image alone; the consumer moves
// it out to hand it to the application's sink.
class COrluneEventUpdateFrame : public COrluneMessageBase {
public:
    COrluneEventUpdateFrame();

    // Local events never travel: both always fail.
    bool Save(COrluneBaseStorage& storage) const override;
    bool Load(COrluneBaseStorage& storage) override;
    std::string GetMessageName() const override;

    std::unique_ptr<IOrluneImage> m_pImage;
};
