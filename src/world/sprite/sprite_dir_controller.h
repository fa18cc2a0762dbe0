#pragma once
// SpriteDirController: a sprite that looks the way it heads, from nine drawn frame sets. The circle
// of headings (degrees: 0 right, 90 down, -90 up, 180 left) is cut into sixteen sectors of 22.5; the
// right half of the circle shows left-half sets mirrored (a y rotation of fHorizontalFlip), and the
// sprite is turned in the picture plane by what the sector's drawn heading lacks, so it points exactly
// where it goes. SetSide picks one of eight directions without turning. Every animateChangeTime
// (strictly past it) the frame timer re-derives the set and rotation from the last heading and shows
// the next frame. All rotations are world Euler angles with x = 0. A heading that is not a finite
// number is ignored, since it would write NaN into the transform. Main thread only.
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/engine/component.h"
#include "platform/engine/component_fields.h"
#include "platform/engine/handle.h"
#include "platform/engine/renderer.h"
#include "platform/engine/texture.h"

class SpriteDirController : public keelson::engine::Component {
 public:
  using Frames = std::vector<std::shared_ptr<const keelson::engine::Sprite>>;

  Frames downSprites;
  Frames leftdownSpritesA;
  Frames leftdownSprites;
  Frames leftdownSpritesB;
  Frames lefttopSpritesA;
  Frames lefttopSprites;
  Frames lefttopSpritesB;
  Frames rightSprites;
  Frames upSprites;
  keelson::engine::Handle<keelson::engine::SpriteRenderer> curSprite;
  int32_t curAnimateIndex = 0;
  int32_t curDir = 0;
  float curAngle = 0;
  float animateChangeTime = 0.5f;
  float curChangingTime = 0;
  float fHorizontalFlip = 180;
  static constexpr auto kFields = keelson::engine::Fields(
      keelson::engine::Field("downSprites", &SpriteDirController::downSprites,
                             "Frames drawn heading 90 (down)"),
      keelson::engine::Field("leftdownSpritesA", &SpriteDirController::leftdownSpritesA,
                             "Frames drawn heading 112.5"),
      keelson::engine::Field("leftdownSprites", &SpriteDirController::leftdownSprites,
                             "Frames drawn heading 135"),
      keelson::engine::Field("leftdownSpritesB", &SpriteDirController::leftdownSpritesB,
                             "Frames drawn heading 157.5"),
      keelson::engine::Field("lefttopSpritesA", &SpriteDirController::lefttopSpritesA,
                             "Frames drawn heading -157.5"),
      keelson::engine::Field("lefttopSprites", &SpriteDirController::lefttopSprites,
                             "Frames drawn heading -135"),
      keelson::engine::Field("lefttopSpritesB", &SpriteDirController::lefttopSpritesB,
                             "Frames drawn heading -112.5"),
      keelson::engine::Field("rightSprites", &SpriteDirController::rightSprites,
                             "Frames drawn heading 0 (right)"),
      keelson::engine::Field("upSprites", &SpriteDirController::upSprites, "Frames drawn heading -90 (up)"),
      keelson::engine::Field("animateChangeTime", &SpriteDirController::animateChangeTime,
                             "Seconds between frames"),
      keelson::engine::Field("fHorizontalFlip", &SpriteDirController::fHorizontalFlip,
                             "The y rotation in degrees that mirrors the sprite"));

  // Turns to the heading's set and rotation and shows its first frame; the frame index runs on.
  void SetAngle(float angle);
  // Shows the first frame of direction dir (1 right, then clockwise every 45 degrees to 8 up-right;
  // any other is right), mirrored for 2, 5 and 8, keeping the in-plane turn. The direction it has
  // already does nothing.
  void SetSide(int32_t dir);
  // The set SetSide shows for dir.
  const Frames& GetCurSpritesByDir(int32_t dir) const;

 protected:
  void OnStart() override;
  void OnFrame(const keelson::engine::FrameStep& step) override;

 private:
  // Writes the heading's rotation and returns its set.
  const Frames& SelectByAngle(float angle);
  void TakeRenderer();
  void Show(const Frames& frames, int32_t index);
};
