#pragma once
// Triangles in a scene object's own space, drawn by a MeshRenderer. Immutable once made: the renderer
// reads it every frame without copying, and a mesh shared by many renderers cannot change under them.
#include <cstdint>
#include <vector>

#include "platform/engine/bounds.h"
#include "platform/engine/math.h"

namespace keelson::engine {

class Mesh {
 public:
  // `uv` and `colors` are empty or one per vertex (empty: uv 0, white); `triangles` indexes the
  // vertices, three to a triangle. Throws std::invalid_argument naming what does not fit.
  Mesh(std::vector<Vector3> vertices, std::vector<uint32_t> triangles, std::vector<Vector2> uv = {},
       std::vector<Color> colors = {});

  const std::vector<Vector3>& Vertices() const { return vertices_; }
  const std::vector<Vector2>& Uv() const { return uv_; }
  const std::vector<Color>& Colors() const { return colors_; }
  const std::vector<uint32_t>& Triangles() const { return triangles_; }
  // The box around the vertices, in the mesh's own space.
  const Bounds& LocalBounds() const { return bounds_; }

 private:
  std::vector<Vector3> vertices_;
  std::vector<uint32_t> triangles_;
  std::vector<Vector2> uv_;
  std::vector<Color> colors_;
  Bounds bounds_;
};

}  // namespace keelson::engine
