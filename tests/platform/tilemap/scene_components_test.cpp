// A tile layer's cells from a scene description: tiles with the cells and blocks they fill, and cells
// that are not whole numbers or blocks too large refused naming the layer's field.
#include "platform/tilemap/scene_components.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/assets/component_registry.h"
#include "platform/assets/content_error.h"
#include "platform/assets/scene_builder.h"
#include "platform/assets/scene_description.h"
#include "platform/assets/scene_saver.h"
#include "platform/tilemap/tile_layer.h"
#include "support/engine_fixture.h"

namespace keelson::tilemap {
namespace {

// Builds one object with a TileLayer from JSON and checks which cells its tiles fill. Build wraps
// a test's tile list in a whole scene text, parses it, and creates the objects with the fixture's
// own registry, where the constructor has registered the component. Problems in the text come out
// of Build as a ContentError, whichever of the two stages finds them. The round trip saves such a
// layer, reads it back and compares the two while both exist.
class TileScenes : public testing::EngineTest {
 protected:
  TileScenes() { RegisterSceneComponents(registry_); }
  TileLayer& Build(const std::string& tiles) {
    const std::string text = R"({"objects": [{"name": "Sea", "components": [{"type": "TileLayer", "fields": )"
                             R"({"cellSize": [0.5, 0.5], "tiles": )" + tiles + "}}]}]}";
    const auto description = assets::SceneDescription::Parse(text, "test.scene", false);
    // The list that BuildObjects returns ends with this statement, so the reference is good
    // because the object itself lives on in the engine.
    return *assets::BuildObjects(description, {}, "test.scene", nullptr, registry_).at(0)->GetComponent<TileLayer>();
  }
  assets::ComponentRegistry registry_;
};

TEST_F(TileScenes, TilesFillTheirCellsAndBlocks) {
  TileLayer& layer = Build(R"([{"color": [0, 0, 1], "cells": [[0, 0], [2, -1, 3, 2]]}, {"cells": [[9, 9]]}])");
  // The block [2, -1, 3, 2] starts at (2, -1) and is 3 wide and 2 high, so it fills x 2 to 4 and y
  // -1 to 0: 1 + 6 + 1 cells.
  EXPECT_EQ(layer.TileCount(), 8u);
  ASSERT_NE(layer.GetTile(4, 0), nullptr);
  EXPECT_EQ(layer.GetTile(4, 0), layer.GetTile(0, 0)) << "one tile for an entry's cells";
  EXPECT_EQ(layer.GetTile(0, 0)->GetColor(), (engine::Color{0, 0, 1, 1}));
  EXPECT_EQ(layer.GetTile(9, 9)->GetColor(), (engine::Color{1, 1, 1, 1}));
  // One past the block's last column, so the width counts cells and is not an end coordinate.
  EXPECT_EQ(layer.GetTile(5, 0), nullptr);
  EXPECT_EQ(layer.cellSize.x, 0.5f);
}

TEST_F(TileScenes, ASavedLayerRebuildsWithTheSameCells) {
  TileLayer& layer = Build(R"([{"color": [0, 0, 1], "cells": [[0, 0], [2, -1, 3, 2]]}, {"cells": [[9, 9]]}])");
  engine::SceneObject* sea = &layer.Owner();
  engine::SceneObject* const roots[] = {sea};
  const assets::SceneDescription saved = assets::SaveObjects(roots, {}, {}, {}, registry_);
  // Goes through the JSON text, not just the description in memory, so writing and parsing are
  // covered as well.
  const auto again = assets::SceneDescription::Parse(assets::ToJson(saved), "again.scene", false);
  TileLayer& rebuilt =
      *assets::BuildObjects(again, {}, "again.scene", nullptr, registry_).at(0)->GetComponent<TileLayer>();
  EXPECT_EQ(rebuilt.TileCount(), layer.TileCount());
  // Takes both tiles and two opposite corners of the block, (2, -1) and (4, 0).
  for (const auto& [x, y] : {std::pair{0, 0}, {4, 0}, {2, -1}, {9, 9}}) {
    ASSERT_NE(rebuilt.GetTile(x, y), nullptr) << x << "," << y;
    EXPECT_EQ(rebuilt.GetTile(x, y)->GetColor(), layer.GetTile(x, y)->GetColor()) << x << "," << y;
  }
  EXPECT_EQ(rebuilt.GetTile(5, 0), nullptr);
}

TEST_F(TileScenes, BadCellsAreRefusedNamingTheField) {
  const struct {
    const char* tiles;
    const char* says;
  } cases[] = {
      {R"([{"cells": [[0.5, 1]]}])", "a cell [x, y] or a block [x, y, width, height] of integers"},
      {R"([{"cells": [[0, 0, 10000, 10000]]}])", "is past what a layer takes"},
      {R"([{"colour": [1, 1, 1], "cells": []}])", "\"colour\""},
      {R"([{"color": [1, 1, 1]}])", "a tile with its \"cells\""},
  };
  for (const auto& c : cases) {
    try {
      Build(c.tiles);
      // Records the failure without leaving the loop, so the remaining cases still run.
      ADD_FAILURE() << c.tiles << " was taken";
    } catch (const assets::ContentError& e) {
      const std::string message = e.what();
      EXPECT_NE(message.find("tiles"), std::string::npos) << message;
      EXPECT_NE(message.find(c.says), std::string::npos) << message << " (wanted " << c.says << ")";
    }
  }
}

}  // namespace
}  // namespace keelson::tilemap
