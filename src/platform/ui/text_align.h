#pragma once
// Where a text sits in its field's box: the draw list's alignments.
#include "platform/engine/draw_list.h"

namespace keelson::ui {

using engine::TextAlign;
using engine::VerticalAlign;

}  // namespace keelson::ui
