// The parts of the application renderer's frame hooks that run without a renderer: the pre-render step's
// background-job pumps.
#pragma once

// Pumps the background-read worker twice, as the renderer does before each frame it renders.
void RunRendererPreStep();
