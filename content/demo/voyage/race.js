// The race's rules, apart from the scene: marks rounded in a fixed order against a clock. Time is
// counted in frames at a nominal rate, so a recorded race replays to the same result however fast
// the machine draws it.
const framesPerSecond = 60;

class Race {
  /**
   * @param {string[]} marks the names of the marks, in the order they are rounded; the last is the finish
   * @param {{ limitSeconds: number, pointsPerMark: number, pointsPerSecondLeft: number }} rules
   */
  constructor(marks, rules) {
    if (marks.length === 0) throw new Error('a race needs at least one mark');
    this.marks = marks;
    this.rules = rules;
    this.startFrame = 0;
    this.rounded = 0;
    this.extraSeconds = 0;
    /** @type {null | { frame: number, outOfTime: boolean }} */
    this.finish = null;
  }

  /** @param {number} frame the frame the start gun goes */
  restart(frame) {
    this.startFrame = frame;
    this.rounded = 0;
    this.extraSeconds = 0;
    this.finish = null;
  }

  /** The mark to round next, or null once all are. */
  get next() {
    return this.rounded < this.marks.length ? this.marks[this.rounded] : null;
  }

  /** @param {number} frame */
  elapsedSeconds(frame) {
    const end = this.finish ? this.finish.frame : frame;
    return Math.max(0, end - this.startFrame) / framesPerSecond;
  }

  /** @param {number} frame */
  secondsLeft(frame) {
    return Math.max(0, this.rules.limitSeconds + this.extraSeconds - this.elapsedSeconds(frame));
  }

  /**
   * A mark reached at a frame: counts only when it is the next one. Answers whether it counted.
   * @param {string} name
   * @param {number} frame
   */
  round(name, frame) {
    if (this.finish || name !== this.next) return false;
    this.rounded += 1;
    if (this.next === null) this.finish = { frame, outOfTime: false };
    return true;
  }

  /**
   * Ends the race when the clock has run out by this frame; answers whether it did.
   * @param {number} frame
   */
  checkClock(frame) {
    if (this.finish || this.secondsLeft(frame) > 0) return false;
    this.finish = { frame: this.startFrame + (this.rules.limitSeconds + this.extraSeconds) * framesPerSecond,
                    outOfTime: true };
    return true;
  }

  /** @param {number} seconds */
  addTime(seconds) {
    if (!this.finish) this.extraSeconds += seconds;
  }

  // Points for the marks rounded, and for the whole seconds left when all were.
  get score() {
    if (!this.finish) return this.rounded * this.rules.pointsPerMark;
    const left = this.finish.outOfTime ? 0 : Math.floor(this.secondsLeft(this.finish.frame));
    return this.rounded * this.rules.pointsPerMark + left * this.rules.pointsPerSecondLeft;
  }
}

/**
 * "m:ss.t", tenths rounded down.
 * @param {number} seconds
 */
function clockText(seconds) {
  const tenths = Math.floor(seconds * 10 + 1e-6);
  const m = Math.floor(tenths / 600), s = Math.floor(tenths / 10) % 60;
  return m + ':' + String(s).padStart(2, '0') + '.' + (tenths % 10);
}

module.exports = { Race, clockText, framesPerSecond };
