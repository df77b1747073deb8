'use strict';

// The lines settings-follower writes, exactly as it writes them: `ready`, then event lines of
// compact JSON with sorted keys and integer values. Anything else is not a line of its.

const integer = '(0|-?[1-9][0-9]*)';
const size = '(0|[1-9][0-9]*)';
const placementLine = new RegExp(
    `^\\{"height":${size},"visible":true,"width":${size},"x":${integer},"y":${integer}\\}$`);

// The event a line stands for, or null when the line is not one the helper writes (numbers
// beyond what a JavaScript number holds exactly included).
function parseLine(line) {
  if (line === 'ready') {
    return { type: 'ready' };
  }
  if (line === '{"visible":false}') {
    return { type: 'hidden' };
  }
  const match = placementLine.exec(line);
  if (match === null) {
    return null;
  }
  const [height, width, x, y] = match.slice(1).map(Number);
  if (![height, width, x, y].every(Number.isSafeInteger)) {
    return null;
  }
  return { type: 'placement', x, y, width, height };
}

// Splits a stream's text into lines: a chunk may end inside a line, whose start is kept for
// the next one. The helper's lines are short: an unfinished line longer than `limit` is no
// line of its, and is not kept growing.
class LineBuffer {
  constructor(limit = 1024) {
    this.limit = limit;
    this.rest = '';
  }

  // The whole lines this chunk completes, without their line feeds.
  push(chunk) {
    const lines = (this.rest + chunk).split('\n');
    this.rest = lines.pop();
    return lines;
  }

  get overflowed() {
    return this.rest.length > this.limit;
  }
}

module.exports = { parseLine, LineBuffer };
