// The way to the next mark, drawn as a row of dots on the water from a navigation query: the path
// goes round the rocks, which the harbour's navigation mesh leaves out.
const { SceneObject, SpriteRenderer, Color, Vector3, NavPathStatus } = native.Engine;
const { ResourceManager } = native.Keelson;

const spacing = 0.3;   // world units between dots
const dots = 30;
const everyFrames = 10;

/**
 * The points every `step` along the corners, from the first.
 * @param {Array<{ x: number, y: number }>} corners
 * @param {number} step
 * @param {number} most
 */
function pointsAlong(corners, step, most) {
  /** @type {Array<{ x: number, y: number }>} */
  const points = [];
  let carried = step;  // distance walked since the last point, as if one was just before the start
  for (let i = 1; i < corners.length && points.length < most; i++) {
    const a = corners[i - 1], b = corners[i];
    const length = Math.hypot(b.x - a.x, b.y - a.y);
    let at = step - carried;
    while (at <= length && points.length < most) {
      const t = length > 0 ? at / length : 0;
      points.push({ x: a.x + (b.x - a.x) * t, y: a.y + (b.y - a.y) * t });
      at += step;
    }
    carried = length - (at - step);
  }
  return points;
}

async function create() {
  const sprite = await ResourceManager.LoadSprite('sprites/buoy.png');
  const row = SceneObject.Create('Course Line');
  /** @type {KeelsonNative.Engine.SceneObject[]} */
  const pool = [];
  for (let i = 0; i < dots; i++) {
    const dot = SceneObject.Create('Course Dot');
    dot.SetParent(row);
    dot.transform.localScale = new Vector3(0.35, 0.35, 1);
    const renderer = SpriteRenderer.AddTo(dot);
    renderer.SetSprite(sprite);
    renderer.color = new Color(1, 1, 0.85, 0.7);
    renderer.sortingOrder = -1;
    dot.SetActive(false);
    pool.push(dot);
  }
  let shown = 0;
  /** @param {Array<{ x: number, y: number }>} points */
  const show = (points) => {
    for (let i = 0; i < pool.length; i++) {
      if (i < points.length) pool[i].transform.position = new Vector3(points[i].x, points[i].y, 0);
      if ((i < points.length) !== (i < shown)) pool[i].SetActive(i < points.length);
    }
    shown = points.length;
  };
  return {
    /**
     * Asks again every few frames for the way from the boat to the mark; null clears the line.
     * @param {number} frame
     * @param {{ x: number, y: number }} from
     * @param {KeelsonNative.Engine.Vector3 | null} to
     */
    update(frame, from, to) {
      if (!to) return show([]);
      if (frame % everyFrames !== 0) return;
      const path = native.NavManager.GetPath(new Vector3(from.x, from.y, 0), to);
      show(path.status === NavPathStatus.Invalid ? [] : pointsAlong(path.corners, spacing, dots).slice(1));
    },
  };
}

module.exports = { create, pointsAlong };
