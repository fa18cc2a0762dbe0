// Paths and tile maps as scripts see them: a walkable area added from script and baked on request,
// NavManager.GetPath's new path objects with their status and corners, and NavTileMap painting a
// tile layer with the engine's random tints.
const assert = require('../jsrt/assert');
const { SceneObject, WalkableArea, Navigation, NavPath, NavPathStatus, Vector2, Vector3, Color } = native.Engine;
const { Tile, TileLayer } = native.Tilemap;
const { NavManager, NavTileMap, NavTileMapRange, EngineRandom } = native;

// Out of the scene at once (Destroy waits for the frame's end), so a bake no longer sees it.
function gone(object) {
  object.SetActive(false);
  object.Destroy();
}

exports['a path goes round a U-shaped area from start to end, a new path each call'] = () => {
  const harbour = SceneObject.Create('U harbour');
  harbour.transform.position = new Vector3(100, 0, 0);
  const area = WalkableArea.AddTo(harbour);
  area.points = [[0, 0], [10, 0], [10, 10], [7, 10], [7, 3], [3, 3], [3, 10], [0, 10]].map(([x, y]) => new Vector2(x, y));
  area.cellSize = 0.1;
  assert.deepEqual(Navigation.Bake(), []);

  const start = new Vector3(101.5, 9, 0), end = new Vector3(108.5, 9, 0);
  const path = NavManager.GetPath(start, end);
  assert.equal(path.status, NavPathStatus.Complete);
  const corners = path.corners;
  assert.equal(corners.length >= 4, true, corners.length + ' corners');
  assert.deepEqual([corners[0].x, corners[0].y], [101.5, 9]);
  assert.deepEqual([corners.at(-1).x, corners.at(-1).y], [108.5, 9]);
  assert.equal(corners.every((c) => c.y >= 9 || c.y <= 3.05), true, 'it goes below the notch');
  assert.equal(NavManager.GetPath(start, end) !== path, true, 'a new path each call');

  const results = [null, null];
  assert.equal(path.GetCorners(results), 2);
  assert.equal(results[0].x, 101.5);
  assert.equal(results.length, 2, 'the array keeps its length');
  path.ClearCorners();
  assert.equal(path.corners.length, 0);
  assert.equal(path.status, NavPathStatus.Invalid);

  const off = NavManager.GetPath(new Vector3(500, 500, 0), end);
  assert.equal(off.status, NavPathStatus.Invalid, 'a start off the mesh');
  assert.equal(off.corners.length, 0);
  gone(harbour);
  Navigation.Bake();
  assert.equal(NavManager.GetPath(start, end).status, NavPathStatus.Invalid, 'no mesh');
  assert.equal(new NavPath().status, NavPathStatus.Invalid);
};

exports['a bad polygon is named by the bake and left out'] = () => {
  const reef = SceneObject.Create('reef');
  WalkableArea.AddTo(reef).points = [new Vector2(0, 0), new Vector2(1, 1)];
  const problems = Navigation.Bake();
  assert.equal(problems.length, 1);
  assert.equal(problems[0].includes("walkable area 'reef': its polygon needs at least 3 distinct points, has 2"),
               true, problems[0]);
  gone(reef);
  Navigation.Bake();
};

exports['NavTileMap paints height cells along x and width along y in six tints'] = () => {
  const object = SceneObject.Create('map');
  const map = NavTileMap.AddTo(object);
  const layer = TileLayer.AddTo(object);
  assert.deepEqual([map.checkBrushID, map.checkBrushID2, map.offsetX, map.offsetY], [9, 9, -186, 0]);
  map.tilemap = layer;
  map.baseTile = new Tile();
  map.baseTile.color = new Color(1, 1, 1, 1);
  new EngineRandom().SetSeed(5);
  map.InitData(3, 2);
  assert.equal(map.arrTiles.length, 6);
  assert.equal(layer.tileCount, 6);
  assert.equal(new Set(map.arrTiles.map((t) => t.color.r)).size, 6, 'six tints');
  assert.equal(map.arrTiles.every((t) => t.color.a === 1), true);
  assert.equal(layer.GetTile(1, 2) !== null, true);
  assert.equal(layer.GetTile(2, 1), null, 'x stops below height');
  map.SetTileData(5, 7);
  assert.equal(layer.GetTile(5, 7).color.r, 1, 'the base tile, untinted');
  map.InitData(0, 4);
  assert.equal(layer.tileCount, 7, 'an empty block paints nothing');
  map.Clear();
  assert.equal(layer.tileCount, 0);

  const range = new NavTileMapRange();
  range.yMin = 1, range.xMax = 4;
  map.genRange = [range];
  assert.deepEqual([map.genRange[0].yMin, map.genRange[0].xMax], [1, 4]);
  gone(object);
};
