#pragma once

#include "OrluneBaseLayer.h"

// An I/O layer without threads for tests: starting and stopping do nothing.
class COrluneMockLayer : public COrluneBaseLayer {
public:
    static COrluneMockLayer& GetInstance();

    bool StartProcessing() override;
    bool StopProcessing() override;

private:
    COrluneMockLayer() = default;
};
