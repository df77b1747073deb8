'use strict';

const assert = require('node:assert/strict');
const { test } = require('node:test');

const { LineBuffer, parseLine } = require('../lib/line');

const placement = (x, y, width = 368, height = 264) => ({ type: 'placement', x, y, width, height });

test('parseLine reads each line the helper writes', () => {
  const good = [
    ['ready', { type: 'ready' }],
    ['{"visible":false}', { type: 'hidden' }],
    ['{"height":264,"visible":true,"width":368,"x":332,"y":328}', placement(332, 328)],
    ['{"height":264,"visible":true,"width":368,"x":0,"y":0}', placement(0, 0)],
    ['{"height":264,"visible":true,"width":368,"x":-1280,"y":-25}', placement(-1280, -25)],
    ['{"height":1,"visible":true,"width":0,"x":7,"y":8}', placement(7, 8, 0, 1)],
    ['{"height":264,"visible":true,"width":368,"x":9007199254740991,"y":-9007199254740991}',
     placement(Number.MAX_SAFE_INTEGER, -Number.MAX_SAFE_INTEGER)],
  ];
  for (const [line, event] of good) {
    assert.deepEqual(parseLine(line), event, line);
  }
});

test('parseLine takes nothing else', () => {
  const bad = [
    '', 'Ready', 'ready ', ' ready', 'ready\r', 'close',
    '{"visible":true}', '{"visible": false}', '{ "visible":false}', '{"visible":false} ',
    '{"visible":false}\r', '{"visible":0}', '{}', '[]', 'null',
    // keys out of order, missing, doubled or extra
    '{"visible":true,"height":264,"width":368,"x":332,"y":328}',
    '{"height":264,"visible":true,"width":368,"y":328,"x":332}',
    '{"height":264,"visible":true,"width":368,"x":332}',
    '{"height":264,"visible":true,"width":368,"x":332,"y":328,"z":1}',
    '{"height":264,"visible":false,"width":368,"x":332,"y":328}',
    // numbers that are not plain integers, or not exactly held by a JavaScript number
    '{"height":264,"visible":true,"width":368,"x":332.5,"y":328}',
    '{"height":264,"visible":true,"width":368,"x":3e2,"y":328}',
    '{"height":264,"visible":true,"width":368,"x":0332,"y":328}',
    '{"height":264,"visible":true,"width":368,"x":-0,"y":328}',
    '{"height":264,"visible":true,"width":368,"x":+332,"y":328}',
    '{"height":264,"visible":true,"width":368,"x":"332","y":328}',
    '{"height":-264,"visible":true,"width":368,"x":332,"y":328}',
    '{"height":264,"visible":true,"width":368,"x":332,"y":9007199254740992}',
    '{"height":264,"visible":true,"width":368,"x":332,"y":328}}',
    '{"height":264,"visible":true,"width":368,"x":332,"y":328',
  ];
  for (const line of bad) {
    assert.equal(parseLine(line), null, JSON.stringify(line));
  }
});

test('LineBuffer gives the same lines however the text is cut into chunks', () => {
  const text = 'ready\n{"visible":false}\n{"height":264,"visible":true,"width":368,"x":1,"y":2}\n';
  const expected = ['ready', '{"visible":false}',
                    '{"height":264,"visible":true,"width":368,"x":1,"y":2}'];
  for (let first = 0; first <= text.length; ++first) {
    for (let second = first; second <= text.length; ++second) {
      const buffer = new LineBuffer();
      const lines = [text.slice(0, first), text.slice(first, second), text.slice(second)]
          .flatMap((chunk) => buffer.push(chunk));
      assert.deepEqual(lines, expected, `cut at ${first} and ${second}`);
      assert.equal(buffer.rest, '');
    }
  }
});

test('LineBuffer keeps an unfinished line, and says when it grew beyond its limit', () => {
  const buffer = new LineBuffer(8);
  assert.deepEqual(buffer.push('ready\n{"vis'), ['ready']);
  assert.equal(buffer.rest, '{"vis');
  assert.equal(buffer.overflowed, false);
  assert.deepEqual(buffer.push('ible'), []);
  assert.equal(buffer.overflowed, true);
  assert.deepEqual(buffer.push('":false}\n'), ['{"visible":false}']);
  assert.equal(buffer.overflowed, false);
});
