// 2D physics as scripts see it: bodies and colliders added to objects, their fields, the step moving
// transforms, and the queries of Physics2D.
const assert = require('../jsrt/assert');
const { until } = require('../routines/frames');
const { SceneObject, Rigidbody2D, RigidbodyType2D, BoxCollider2D, CircleCollider2D, PolygonCollider2D,
        Physics2D, Vector2, Vector3 } = native.Engine;

function near(actual, expected, what) {
  assert.equal(Math.abs(actual - expected) < 1e-3, true, what + ': ' + actual + ' is not ' + expected);
}

exports['a dynamic body falls, and a kinematic one keeps its velocity'] = async () => {
  const stone = SceneObject.Create('stone');
  stone.transform.position = new Vector3(100, 0, 3);
  const body = Rigidbody2D.AddTo(stone);
  assert.equal(body.bodyType, RigidbodyType2D.Dynamic);
  CircleCollider2D.AddTo(stone).radius = 0.25;
  await until(() => stone.transform.position.y < -0.5);
  assert.equal(body.velocity.y < 0, true, 'the velocity is read back after the step');
  assert.equal(stone.transform.position.z, 3, 'z is kept');

  const barge = SceneObject.Create('barge');
  barge.transform.position = new Vector3(200, 0, 0);
  const kinematic = Rigidbody2D.AddTo(barge);
  kinematic.bodyType = RigidbodyType2D.Kinematic;
  kinematic.velocity = new Vector2(0, 2);
  await until(() => barge.transform.position.y > 1);
  near(barge.transform.position.x, 200, 'x');
  near(kinematic.velocity.y, 2, 'its velocity');
};

exports['queries find colliders by ray, point and circle'] = () => {
  const rock = SceneObject.Create('rock');
  rock.transform.position = new Vector3(-50, 0, 0);
  const box = BoxCollider2D.AddTo(rock);
  box.size = new Vector2(2, 4);
  assert.equal(box.size.y + ' ' + box.isTrigger + ' ' + box.enabled, '4 false true');
  const buoy = SceneObject.Create('buoy');
  buoy.transform.position = new Vector3(-50, 10, 0);
  const ring = CircleCollider2D.AddTo(buoy);
  ring.isTrigger = true;

  const hit = Physics2D.Raycast(new Vector2(-60, 0), new Vector2(1, 0), 20);
  assert.equal(hit.sceneObject.name, 'rock');
  near(hit.point.x, -51, 'hit point');
  near(hit.distance, 9, 'distance');
  near(hit.normal.x, -1, 'normal');
  assert.equal(Physics2D.Raycast(new Vector2(-60, 0), new Vector2(-1, 0), 20), null);
  assert.equal(Physics2D.OverlapPoint(new Vector2(-50, 1.5)).name, 'rock');
  assert.equal(Physics2D.OverlapPoint(new Vector2(-50, 5)), null);
  assert.deepEqual(Physics2D.OverlapCircleAll(new Vector2(-50, 5), 5).map((o) => o.name), ['buoy', 'rock']);
  assert.equal(Physics2D.OverlapCircle(new Vector2(-50, 2.05), 0.1).name, 'rock');
  box.enabled = false;
  assert.equal(Physics2D.OverlapPoint(new Vector2(-50, 1.5)), null, 'a disabled collider is not found');
  assert.throws(() => Physics2D.Raycast(new Vector2(0, 0), new Vector2(0, 0), 1), 'Raycast: the direction has no length');
  assert.throws(() => Physics2D.OverlapCircle(new Vector2(0, 0), -1),
                'OverlapCircle: the radius must be 0 or more and the centre finite');
};

exports['a polygon collider takes its corners as an array, a copy either way'] = () => {
  const reef = SceneObject.Create('reef');
  reef.transform.position = new Vector3(0, -80, 0);
  const polygon = PolygonCollider2D.AddTo(reef);
  polygon.points = [new Vector2(0, 0), new Vector2(3, 0), new Vector2(3, 1), new Vector2(1, 1), new Vector2(1, 3),
                    new Vector2(0, 3)];
  assert.equal(polygon.points.length, 6);
  polygon.points.push(new Vector2(9, 9));
  assert.equal(polygon.points.length, 6, 'pushing onto a copy changes nothing');
  assert.equal(Physics2D.OverlapPoint(new Vector2(2.5, -79.5)).name, 'reef');
  assert.equal(Physics2D.OverlapPoint(new Vector2(2, -78)), null, 'the notch of the L');
};

exports['gravity is one setting for every world'] = async () => {
  const before = Physics2D.gravity;
  assert.equal(before.x + ' ' + before.y.toFixed(2), '0 -9.81');
  Physics2D.gravity = new Vector2(0, 5);
  try {
    const balloon = SceneObject.Create('balloon');
    balloon.transform.position = new Vector3(300, 0, 0);
    Rigidbody2D.AddTo(balloon);
    await until(() => balloon.transform.position.y > 0.1);
  } finally {
    Physics2D.gravity = before;
  }
};
