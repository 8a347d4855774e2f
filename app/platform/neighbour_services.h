// Services of neighbouring subsystems that the application shell calls. Where the subsystem that owns a
// service is not part of the program yet, the service answers what an absent object answers: no text,
// no job running. Each entry names the answer it gives until then.
#pragma once

#include <cstdint>
#include <string>

// System text table of the chosen language. Without the table: nothing is loaded and every text is "".
bool LoadSystemText();
void UnloadSystemText();
std::string GetSystemText(int32_t id);

// Background save-data job: each call advances it one step. Without the job controller: never busy.
bool IsSaveDataJobBusy();
