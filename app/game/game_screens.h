// The screens' place in the application: the layout manager, the application side the screens draw their
// layouts from and the screen manager, made with the views and screens, stepped every frame and released
// with them.
#pragma once

#include <cstdint>

// Makes the layout manager (unless one exists), installs the application side of the screens and
// creates and sets up the screen manager. The language index picks the line-breaking rules; the frame
// interval is the number of 1/60 s steps per game frame.
void CreateGameScreens(int32_t languageIndex, uint32_t frameInterval);
// Releases what CreateGameScreens made, in reverse order; nothing when nothing was made.
void DestroyGameScreens();
// The screen manager's frame (the module stack's screen step): frame time in 1/60 s steps.
void UpdateGameScreens(float frameTime);
