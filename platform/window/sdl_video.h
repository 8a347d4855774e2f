// The one SDL video start of the process and the choice between it and the headless backend.
#pragma once

namespace plat {

// True when SDL's video runs (started on first call unless headless was chosen). Headless is chosen when
// QH_HEADLESS is set to anything but "0", when neither DISPLAY nor WAYLAND_DISPLAY names a display, when
// a test forced it, or when SDL's video cannot start.
bool AcquireSdlVideo();
void ForceHeadlessVideo();
// Ends SDL's video at process shut-down; later calls of AcquireSdlVideo start it again.
void ShutdownSdlVideo();

} // namespace plat
