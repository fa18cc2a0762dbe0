/*
 * Takes ownership of the vertex data and refuses arrays that do not fit together, so a constructed
 * mesh has whole triangles with indices inside the vertex list. The bounds are computed once,
 * after the checks.
 */
#include "platform/engine/mesh.h"

#include <stdexcept>
#include <string>

namespace keelson::engine {

Mesh::Mesh(std::vector<Vector3> vertices, std::vector<uint32_t> triangles, std::vector<Vector2> uv,
           std::vector<Color> colors)
    : vertices_(std::move(vertices)),
      triangles_(std::move(triangles)),
      uv_(std::move(uv)),
      colors_(std::move(colors)) {
  // The checks read the members because the parameters have already been moved from.
  const std::string count = std::to_string(vertices_.size());
  if (triangles_.size() % 3 != 0)
    throw std::invalid_argument("a mesh's triangles are three indices each, and " +
                                std::to_string(triangles_.size()) + " indices are not");
  // With no vertices every index fails this test, so an empty mesh must have no triangles either.
  for (size_t i = 0; i < triangles_.size(); ++i)
    if (triangles_[i] >= vertices_.size())
      throw std::invalid_argument("a mesh's triangle index " + std::to_string(i) + " is " +
                                  std::to_string(triangles_[i]) + ", past its " + count + " vertices");
  if (!uv_.empty() && uv_.size() != vertices_.size())
    throw std::invalid_argument("a mesh has " + count + " vertices and " + std::to_string(uv_.size()) +
                                " uv coordinates");
  if (!colors_.empty() && colors_.size() != vertices_.size())
    throw std::invalid_argument("a mesh has " + count + " vertices and " + std::to_string(colors_.size()) +
                                " colours");
  if (!vertices_.empty()) {
    // Starting at the first vertex keeps the origin from being counted as a point of the mesh.
    // Without vertices the bounds keep their default.
    bounds_ = {vertices_[0], {}};
    for (const Vector3& v : vertices_) bounds_.Encapsulate(v);
  }
}

}  // namespace keelson::engine
