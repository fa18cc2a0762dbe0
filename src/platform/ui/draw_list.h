#pragma once
// The UI draws into the engine's draw list, in root coordinates, with the engine's 2D transforms and
// clips; its screen layer hands the list to the renderer.
#include "platform/engine/draw_list.h"

namespace keelson::ui {

using Matrix = engine::Affine2D;
using engine::ClipRect;
using engine::DrawCommand;
using engine::DrawList;
using engine::SameClip;
using engine::TextSpan;

}  // namespace keelson::ui
