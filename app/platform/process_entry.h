// The program's entry: single instance, store client, language, GPU tier, configuration, platform checks,
// telemetry session and main window come up in a fixed order, the game runs, and everything goes down in
// reverse. Returns the exit code, which is 0 on every path.
#pragma once

int WinMain();
