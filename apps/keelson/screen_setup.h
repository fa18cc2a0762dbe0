#pragma once
// The screen as keelson run and keelson test both draw it: the front-end the command line asks for
// (headless with the GPU or without pixels, or a window), and over the cameras the screen layers of
// the UI stage and of the debug console.
#include <memory>

#include "command_line.h"
#include "platform/display/display.h"
#include "platform/engine/engine.h"

namespace keelson::host {

// Throws render::GraphicsUnavailable naming what is missing.
std::unique_ptr<display::Display> OpenScreen(const CommandLine& line);

// The render features every camera of the game draws with: the blur grab pass, whose blurred copy of
// the world the notice dialog's backdrop shows. Process-wide, as the pipeline's features are.
void AddRenderFeatures();

// The UI, hearing the engine's input, and the console's view; their places order them.
void InstallScreenLayers(engine::Engine& engine, display::Display& screen);

}  // namespace keelson::host
