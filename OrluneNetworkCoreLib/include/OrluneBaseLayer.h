#pragma once

// A process-wide I/O layer that can be started and stopped.
class COrluneBaseLayer {
public:
    virtual ~COrluneBaseLayer() = default;
    virtual bool StartProcessing() = 0;
    virtual bool StopProcessing() = 0;
};
