#include "queue/OrluneJobQueue.h"

#include "OrluneGuard.h"

COrluneJobQueue::COrluneJobQueue()
    : COrluneBaseQueue<std::function<void()>>(
          [](const std::shared_ptr<std::function<void()>>& pJob) { ORLUNE_GUARDED_VOID([&] { (*pJob)(); }); }) {}
