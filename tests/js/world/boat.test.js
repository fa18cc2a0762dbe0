// The boat and the follow cameras as scripts steer them: angles, sails given as a list, the battle
// look and back, the player controller forwarding to its boat, and the camera stack.
const assert = require('../jsrt/assert');
const { frames } = require('../routines/frames');
const { SceneObject, Camera, MeshRenderer, Material, Shader, Quaternion, Vector3 } = native.Engine;
const { BoatController, PlayerController, CameraFollow, CameraManager } = native;

// Degrees between a transform's local rotation and the one of these Euler angles.
function turnedTo(transform, x, y, z, what) {
  const r = transform.localEulerAngles;
  const a = Quaternion.Euler(r), b = Quaternion.Euler(new Vector3(x, y, z));
  const dot = Math.abs(a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w);
  assert.equal(dot > 0.99999, true, what + ' is at ' + [r.x, r.y, r.z] + ', not ' + [x, y, z]);
}

function child(parent, name) {
  const object = SceneObject.Create(name);
  object.SetParent(parent);
  return object;
}

function meshOn(object, shader) {
  const renderer = MeshRenderer.AddTo(object);
  renderer.sharedMaterial = new Material(Shader.Find(shader));
  return renderer;
}

function makeBoat(name) {
  const boat = SceneObject.Create(name);
  const hull = child(boat, 'Hull');
  meshOn(hull, 'Sprites/Opaque');
  const deck = meshOn(child(hull, 'Deck'), 'Sprites/Lit');
  const canvas = meshOn(child(child(hull, 'Mast'), 'Canvas'), 'Sprites/Default');
  const sails = [child(boat, 'Main sail'), child(boat, 'Jib')];
  return { boat, hull, deck, canvas, sails, controller: BoatController.AddTo(boat) };
}

exports['the script turns the hull and the sails it lists'] = () => {
  const { hull, sails, controller } = makeBoat('Sloop');
  assert.equal(controller.transSail.length, 0);
  controller.transSail.push(sails[0].transform);
  controller.transSail = controller.transSail.concat([sails[1].transform]);
  assert.equal(controller.transSail.map((t) => t.sceneObject.name).join(), 'Main sail,Jib');
  for (const [angle, hullZ, sailZ] of [[0, 0, 90], [45, -45, 45], [-90, 90, 180], [120, -120, -30]]) {
    controller.SetAngle(angle);
    controller.SetSailAngle(angle);
    turnedTo(hull.transform, 0, 0, hullZ, 'the hull at ' + angle);
    for (const sail of sails) turnedTo(sail.transform, 0, 180, sailZ, sail.name + ' at ' + angle);
  }
  controller.SetAngle(NaN);
  turnedTo(hull.transform, 0, 0, -120, 'the hull after NaN');
};

exports['the battle look and back reach every mesh below the hull, not the hull'] = () => {
  const { hull, deck, canvas, controller } = makeBoat('Brig');
  controller.SetBattleShader();
  assert.equal(deck.sharedMaterial.shaderName + ' ' + canvas.sharedMaterial.shaderName,
               'KS/battelCharactor KS/battelCharactor');
  controller.recoverShader();
  assert.equal(deck.sharedMaterial.shaderName + ' ' + canvas.sharedMaterial.shaderName,
               'KS/MainCharactor KS/MainCharactor');
  assert.equal(hull.GetComponentAt(0).sharedMaterial.shaderName, 'Sprites/Opaque');
};

exports['the player controller forwards to its boat once Init found it, and keeps its callbacks'] = () => {
  const { boat, hull, controller } = makeBoat('Cutter');
  controller.transSail = [];
  const player = PlayerController.AddTo(boat);
  player.SetAngle(30);  // no boat yet
  turnedTo(hull.transform, 0, 0, 0, 'the hull before Init');
  player.Init();
  player.SetAngle(30);
  turnedTo(hull.transform, 0, 0, -30, 'the hull after Init');
  const heard = [];
  player.JsOnPlayerEnter = (name) => heard.push(name);
  assert.equal(typeof player.JsOnPlayerEnter, 'function');
  assert.equal(player.JsOnPlayerExit, null);
  player.JsOnPlayerEnter = null;
  assert.equal(player.JsOnPlayerEnter, null);
};

exports['followers stack their cameras on the manager\'s base camera when they start'] = async () => {
  const manager = CameraManager.Instance;
  assert.throws(() => manager.AddCameraToStack(Camera.AddTo(SceneObject.Create('early'))),
                "native exception: CameraManager on 'CameraManager' has no camera to stack cameras on: put it " +
                "on the base camera's object");
  const base = Camera.AddTo(manager.sceneObject);  // taken on first use
  assert.throws(() => manager.AddCameraToStack(base),
                "native exception: the camera on 'CameraManager' cannot be on its own stack");
  const eye = SceneObject.Create('Eye');
  const own = Camera.AddTo(eye);
  const world = Camera.AddTo(SceneObject.Create('World'));
  const follow = CameraFollow.AddTo(eye);
  follow.worldCamera = world;
  follow.relationPos = new Vector3(0, -2, -10);
  follow.smooth = 1000;
  assert.equal(follow.distanceAway + ' ' + follow.distanceUp, '5 2');
  const player = SceneObject.Create('Player');
  player.transform.position = new Vector3(10, 4, 7);
  await frames(2);
  assert.equal(base.stackCount, 2);
  assert.equal(own.isOverlay && world.isOverlay && !base.isOverlay, true);
  const p = eye.transform.position;
  assert.equal([p.x, p.y, p.z].join(), '10,2,-10');
  follow.SetTarget(null);
  player.transform.position = new Vector3(0, 0, 0);
  await frames(1);
  assert.equal(eye.transform.position.x, 10);
};
