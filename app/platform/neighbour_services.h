// Services of neighbouring subsystems that the application shell calls. Where the subsystem that owns a
// service is not part of the program yet, the service answers what an absent object answers: no text,
// no job running. Each entry names the answer it gives until then.
#pragma once

#include <cstdint>

// System texts come from the game data's text tables: "" for every text while none is loaded.
#include "game/data/text_tables.h"

// Background save-data job: each call advances it one step. Without the job controller: never busy.
bool IsSaveDataJobBusy();
