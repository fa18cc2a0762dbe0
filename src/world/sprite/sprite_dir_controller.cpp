/*
 * Chooses a frame set and a rotation from a heading, and steps through the set's frames on a
 * timer. SetAngle stores the heading in curAngle and draws at once; OnFrame later reads curAngle
 * and goes through the same SelectByAngle and Show. SetSide takes a separate path by direction
 * number and leaves curAngle alone.
 */
#include "world/sprite/sprite_dir_controller.h"

#include <cmath>

#include "platform/engine/scene_object.h"

using Frames = SpriteDirController::Frames;

namespace {

// One sector: headings in (low, high] (or [low, high] when lowIncluded), the set drawn there, whether
// it is mirrored and its drawn heading h. The in-plane turn is h - a, or a - h when mirrored, since
// mirroring reverses the sense of z.
struct Sector {
  float low, high;
  bool lowIncluded;
  // A pointer to member lets one constant table serve every instance; SelectByAngle resolves it
  // against its own object.
  Frames SpriteDirController::*set;
  bool mirrored;
  float heading;
};

// A mirrored row borrows the set drawn on the other side: leftdownSpritesB is drawn at 157.5 and
// serves 180 - 157.5 = 22.5. The sector around 180 is split into two rows, because headings jump
// from 180 to -180 there.
constexpr Sector kSectors[] = {
    {-11.25f, 11.25f, false, &SpriteDirController::rightSprites, false, 0},
    {11.25f, 33.75f, false, &SpriteDirController::leftdownSpritesB, true, 22.5f},
    {33.75f, 56.25f, false, &SpriteDirController::leftdownSprites, true, 45},
    {56.25f, 78.75f, false, &SpriteDirController::leftdownSpritesA, true, 67.5f},
    {78.75f, 101.25f, false, &SpriteDirController::downSprites, false, 90},
    {101.25f, 123.75f, false, &SpriteDirController::leftdownSpritesA, false, 112.5f},
    {123.75f, 146.25f, false, &SpriteDirController::leftdownSprites, false, 135},
    {146.25f, 168.75f, false, &SpriteDirController::leftdownSpritesB, false, 157.5f},
    {168.75f, 180, false, &SpriteDirController::rightSprites, true, 180},
    {-180, -168.75f, true, &SpriteDirController::rightSprites, true, -180},
    {-168.75f, -146.25f, false, &SpriteDirController::lefttopSpritesA, false, -157.5f},
    {-146.25f, -123.75f, false, &SpriteDirController::lefttopSprites, false, -135},
    {-123.75f, -101.25f, false, &SpriteDirController::lefttopSpritesB, false, -112.5f},
    {-101.25f, -78.75f, false, &SpriteDirController::upSprites, false, -90},
    {-78.75f, -56.25f, false, &SpriteDirController::lefttopSpritesB, true, -67.5f},
    {-56.25f, -33.75f, false, &SpriteDirController::lefttopSprites, true, -45},
    {-33.75f, -11.25f, false, &SpriteDirController::lefttopSpritesA, true, -22.5f},
};
// Beyond -180 to 180: not wrapped.
constexpr Sector kOutside{0, 0, false, &SpriteDirController::lefttopSpritesB, true, 0};

// A shared edge belongs to the sector below it: 11.25 is still rightSprites, and anything just
// above it is leftdownSpritesB.
const Sector& SectorOf(float a) {
  for (const Sector& s : kSectors)
    if ((a > s.low || (s.lowIncluded && a == s.low)) && a <= s.high) return s;
  return kOutside;
}

}  // namespace

void SpriteDirController::OnStart() { TakeRenderer(); }

void SpriteDirController::TakeRenderer() {
  if (auto* renderer = Owner().GetComponent<keelson::engine::SpriteRenderer>())
    curSprite = keelson::engine::HandleOf(*renderer);
}

const Frames& SpriteDirController::SelectByAngle(float angle) {
  const Sector& s = SectorOf(angle);
  // Heading 100 falls in the sector drawn at 90 and gives z = 90 - 100 = -10. Heading 30 falls in
  // the mirrored sector at 22.5 and gives z = 30 - 22.5 = 7.5.
  const float z = s.mirrored ? angle - s.heading : s.heading - angle;
  Owner().GetTransform().SetEulerAngles({0, s.mirrored ? fHorizontalFlip : 0, z});
  return this->*s.set;
}

void SpriteDirController::Show(const Frames& frames, int32_t index) {
  // An empty set leaves the current picture in place. For other sets the index must already be in
  // range, as it is not checked here.
  if (frames.empty()) return;
  if (!curSprite) TakeRenderer();  // a heading given before the first frame
  if (auto* renderer = curSprite.Get()) renderer->SetSprite(frames[static_cast<size_t>(index)]);
}

void SpriteDirController::SetAngle(float angle) {
  if (!std::isfinite(angle)) return;
  curAngle = angle;
  Show(SelectByAngle(angle), 0);
}

void SpriteDirController::OnFrame(const keelson::engine::FrameStep& step) {
  curChangingTime += step.deltaTime;
  if (!(curChangingTime > animateChangeTime)) return;
  // Time beyond the limit is dropped, so a long frame still advances the animation by only one
  // step.
  curChangingTime = 0;
  const Frames& frames = SelectByAngle(curAngle);
  // Sets may differ in length, so the index is checked against the set just selected: after index
  // 5, a set of 4 restarts at 0.
  curAnimateIndex = static_cast<size_t>(curAnimateIndex) + 1 < frames.size() ? curAnimateIndex + 1 : 0;
  Show(frames, curAnimateIndex);
}

void SpriteDirController::SetSide(int32_t dir) {
  // curDir starts at 0, so a first call with 1 still takes effect.
  if (dir == curDir) return;
  curAnimateIndex = 0;
  curDir = dir;
  keelson::engine::Transform& t = Owner().GetTransform();
  // Read before the rotation is overwritten, so the turn survives both writes below.
  const float z = t.EulerAngles().z;
  t.SetEulerAngles({0, 0, z});
  Show(GetCurSpritesByDir(dir), 0);
  // These directions borrow a set drawn facing the other way: 2 mirrors leftdownSprites, 5
  // rightSprites and 8 lefttopSprites.
  if (dir == 2 || dir == 5 || dir == 8) t.SetEulerAngles({0, fHorizontalFlip, z});
}

const Frames& SpriteDirController::GetCurSpritesByDir(int32_t dir) const {
  switch (dir) {
    case 2:
    case 4:
      return leftdownSprites;
    case 3:
      return downSprites;
    case 6:
    case 8:
      return lefttopSprites;
    case 7:
      return upSprites;
    default:
      return rightSprites;  // 1, 5 and any other
  }
}
