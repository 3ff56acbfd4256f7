// What one extractor keeps for its whole life: the log, the open palette packages, the image
// work buffers that every image of every run reuses, and the run's settings and count.
#pragma once

#include "dravik/core/log.h"
#include "dravik/core/run.h"
#include "dravik/core/wfile.h"

namespace dravik {

// Each part is handed on alone: the run takes the log, the packages, the run state and the
// scratch memory as separate arguments.
struct Workspace : RunState, Scratch {
    Log log;
    WPackages packages;
};

}  // namespace dravik
