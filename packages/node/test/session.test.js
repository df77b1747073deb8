'use strict';

const assert = require('node:assert/strict');
const path = require('node:path');
const { test } = require('node:test');

const { start } = require('../lib/session');

const standIn = path.join(__dirname, 'fixtures', 'scripted_helper.js');

// Starts the stand-in helper with a scenario and writes down every event, in order, until the
// session's end.
function run(scenario, { closeOn = null, closeTimeoutMs = 2000, helperPath = standIn } = {}) {
  const session = start({ permission: 'screen', appBundle: `${scenario}.app`, helperPath,
                          closeTimeoutMs });
  const events = [];
  session.on('ready', () => events.push('ready'));
  session.on('placement', ({ x, y, width, height }) => {
    events.push(`placement ${x},${y} ${width}x${height}`);
  });
  session.on('hidden', () => events.push('hidden'));
  session.on('error', (error) => events.push(`error ${error.code}`));
  const closed = [];
  if (closeOn !== null) {
    session.once(closeOn, () => closed.push(session.close()));
  }
  const end = new Promise((resolve) => {
    session.on('end', (value) => {
      events.push('end');
      resolve(value);
    });
  });
  return { session, events, end, closed };
}

const withoutTimes = ({ elapsedMs, ...rest }) => rest;

test('lines that come in pieces make whole events, and close() ends the helper', {
  timeout: 10000,
}, async () => {
  const { events, end, closed } = run('bytes', { closeOn: 'hidden' });
  const ended = await end;
  // It was shown when its output ended: the package hides it.
  assert.deepEqual(events, ['ready', 'placement 1,2 368x264', 'hidden',
                            'placement -3,4 368x264', 'hidden', 'end']);
  // Status 0: the stand-in read exactly "close\n" and then the end of its input.
  assert.deepEqual(withoutTimes(ended), {
    code: 0, signal: null, ready: true, closeWritten: true, lastLineHidden: false,
    killed: false, standardError: '', error: null,
  });
  assert.equal(await closed[0], ended);
});

test('a helper that ends by itself: close() afterwards gives the same end', {
  timeout: 10000,
}, async () => {
  const { session, events, end } = run('ends');
  const ended = await end;
  assert.deepEqual(events, ['ready', 'placement 1,2 368x264', 'hidden', 'end']);
  assert.equal(ended.code, 0);
  assert.equal(ended.lastLineHidden, true);
  assert.equal(ended.closeWritten, false);
  assert.equal(await session.close(), ended);
  assert.equal(await session.close(), ended);
});

test('a helper that reads nothing and does not end is killed after the close timeout', {
  timeout: 10000,
}, async () => {
  // Its input is closed: writing close fails with EPIPE, which the package takes.
  const { events, end } = run('deaf', { closeOn: 'placement', closeTimeoutMs: 200 });
  const ended = await end;
  assert.deepEqual(events, ['ready', 'placement 1,2 368x264', 'hidden', 'end']);
  assert.equal(ended.signal, 'SIGKILL');
  assert.equal(ended.code, null);
  assert.equal(ended.killed, true);
  assert.equal(ended.closeWritten, true);
  assert.ok(ended.elapsedMs >= 200, `ended after ${ended.elapsedMs} ms`);
});

test('a line that is not the helper\'s is an error that ends the session', {
  timeout: 10000,
}, async () => {
  const cases = [
    ['spaced', '{"visible": false}', ['ready']],
    ['unready', '{"height":264,"visible":true,"width":368,"x":1,"y":2}', []],
    ['twice', 'ready', ['ready']],
    ['endless', 'x'.repeat(80), ['ready']],
    ['unfinished', '{"visible":false}', ['ready']],
  ];
  for (const [scenario, line, before] of cases) {
    const { events, end } = run(scenario);
    const ended = await end;
    assert.deepEqual(events, [...before, 'error ERR_SETTINGS_FOLLOWER_LINE', 'end'], scenario);
    assert.equal(ended.error.line, line, scenario);
    // Nothing after the bad line is read, and the helper is asked to end.
    assert.equal(ended.code, 0, scenario);
  }
});

test('a helper that cannot be started is an error, then the end', { timeout: 10000 }, async () => {
  const { session, events, end } = run('bytes', { helperPath: path.join(__dirname, 'missing') });
  const ended = await end;
  assert.equal(session.pid, undefined);
  assert.deepEqual(events, ['error ENOENT', 'end']);
  assert.deepEqual(withoutTimes({ ...ended, error: ended.error.code }), {
    code: null, signal: null, ready: false, closeWritten: false, lastLineHidden: false,
    killed: false, standardError: '', error: 'ENOENT',
  });
  assert.equal(await session.close(), ended);
});

test('start() refuses options the helper would reject', () => {
  const good = { permission: 'screen', appBundle: '/Applications/Demo.app', helperPath: standIn };
  const cases = [
    [{ permission: 'camera' }, /permission must be 'screen' or 'accessibility', not camera/],
    [{ permission: undefined }, /permission must be/],
    [{ appBundle: '' }, /appBundle must be a path/],
    [{ appBundle: 42 }, /appBundle must be a path/],
    [{ parentPid: 0 }, /parentPid must be a process id/],
    [{ parentPid: -1 }, /parentPid must be a process id/],
    [{ parentPid: 1.5 }, /parentPid must be a process id/],
    [{ parentPid: '42' }, /parentPid must be a process id/],
    [{ helperPath: '' }, /helperPath must be a path/],
    [{ closeTimeoutMs: 0 }, /closeTimeoutMs must be a positive number/],
    [{ closeTimeoutMs: Infinity }, /closeTimeoutMs must be a positive number/],
  ];
  for (const [change, message] of cases) {
    assert.throws(() => start({ ...good, ...change }), { name: 'TypeError', message },
                  JSON.stringify(change));
  }
});
