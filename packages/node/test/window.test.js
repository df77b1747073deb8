'use strict';

const assert = require('node:assert/strict');
const { EventEmitter } = require('node:events');
const { test } = require('node:test');

const { followWithWindow } = require('../lib/window');

// A BrowserWindow that writes down what it was asked to do.
class StandInWindow {
  constructor() {
    this.calls = [];
    this.destroyed = false;
  }

  setBounds({ x, y, width, height }) {
    this.calls.push(`setBounds ${x},${y} ${width}x${height}`);
  }

  showInactive() {
    this.calls.push('showInactive');
  }

  hide() {
    this.calls.push('hide');
  }

  isDestroyed() {
    return this.destroyed;
  }
}

const at = (x, y) => ['placement', { x, y, width: 368, height: 264 }];
const end = ['end', {}];

test('the window follows the placements: moved first, then shown once, hidden once', () => {
  const cases = [
    [[at(1, 2), at(3, 4), ['hidden'], at(5, 6), end],
     ['setBounds 1,2 368x264', 'showInactive', 'setBounds 3,4 368x264', 'hide',
      'setBounds 5,6 368x264', 'showInactive', 'hide']],
    [[['hidden'], ['hidden'], end], []],
    [[at(1, 2), ['hidden'], ['hidden'], end], ['setBounds 1,2 368x264', 'showInactive', 'hide']],
  ];
  for (const [events, calls] of cases) {
    const session = new EventEmitter();
    const window = new StandInWindow();
    followWithWindow(session, window);
    for (const [name, value] of events) {
      session.emit(name, value);
    }
    assert.deepEqual(window.calls, calls, JSON.stringify(events));
  }
});

test('a destroyed window is left alone, and stopping leaves the window as it is', () => {
  const session = new EventEmitter();
  const window = new StandInWindow();
  const stop = followWithWindow(session, window);
  session.emit(...at(1, 2));
  window.destroyed = true;
  session.emit(...at(3, 4));
  session.emit('hidden');
  assert.deepEqual(window.calls, ['setBounds 1,2 368x264', 'showInactive']);

  window.destroyed = false;
  session.emit(...at(5, 6));
  stop();
  session.emit('hidden');
  session.emit(...end);
  assert.deepEqual(window.calls.slice(2), ['setBounds 5,6 368x264', 'showInactive']);
});
