#pragma once

#include <functional>

#include "OrluneBaseQueue.h"

// A queue of jobs that its worker thread runs one at a time, in order. A job
// that throws is logged and the next one runs, so one failed request never
// ends the worker of a process-wide manager.
class COrluneJobQueue : public COrluneBaseQueue<std::function<void()>> {
public:
    COrluneJobQueue();
};
