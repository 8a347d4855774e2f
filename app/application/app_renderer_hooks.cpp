// The renderer's pre-render step as far as the program has it.
#include "app/application/app_renderer_hooks.h"

#include "game/data/back_read.h"

void RunRendererPreStep() {
    UpdateBackgroundJobs();
    UpdateBackgroundJobs();
}
