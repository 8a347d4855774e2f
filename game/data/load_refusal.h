// One log line per distinct refusal of outside data, so a bad file is reported once, not every frame.
#pragma once

// Logs "<loader>: <reason>" the first time this pair is seen in the process.
void NoteLoadRefusal(const char* loader, const char* reason);
