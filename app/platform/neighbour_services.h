// Services of neighbouring subsystems that the application shell calls: the system texts and the
// background save-data job, each answering neutrally until its owner has made it.
#pragma once

#include <cstdint>

// System texts come from the game data's text tables: "" for every text while none is loaded.
#include "game/data/text_tables.h"

// Background save-data job: each call of IsSaveDataJobBusy advances it one step; never busy before the
// main game creates it.
#include "game/data/save_data_job.h"
