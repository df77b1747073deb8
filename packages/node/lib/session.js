'use strict';

const { spawn } = require('node:child_process');
const { EventEmitter } = require('node:events');

const { helperPath } = require('./helper_path');
const { LineBuffer, parseLine } = require('./line');

const permissions = ['screen', 'accessibility'];
// The helper writes only its usage message there; more is kept of nothing.
const standardErrorLimit = 4096;

function lineError(line, why) {
  const error = new Error(`settings-follower wrote ${why}: ${JSON.stringify(line)}`);
  error.code = 'ERR_SETTINGS_FOLLOWER_LINE';
  error.line = line;
  return error;
}

// One run of the helper, from its start until it has been reaped. Every event comes from
// Node's own callbacks, so a listener added right after start() misses none.
class FollowerSession extends EventEmitter {
  #child;
  #closeTimeoutMs;
  #startedAt = performance.now();
  #lines = new LineBuffer();
  #ready = false;
  #shown = false;
  #lastLineHidden = false;
  #closeWritten = false;
  #outputEnded = false;
  #killed = false;
  #killTimer = null;
  #error = null;
  #standardError = '';
  #end = null;
  #waitingForEnd = [];

  constructor(child, closeTimeoutMs) {
    super();
    this.#child = child;
    this.#closeTimeoutMs = closeTimeoutMs;
    // A write to a helper that has exited before Node handled its exit fails with EPIPE,
    // emitted here; without a listener it would end the parent.
    child.stdin.on('error', () => {});
    child.stdout.setEncoding('utf8');
    child.stdout.on('data', (chunk) => this.#read(chunk));
    child.stdout.on('end', () => this.#outputEnd());
    child.stdout.on('error', (error) => this.#fail(error));
    child.stderr.setEncoding('utf8');
    child.stderr.on('data', (chunk) => {
      this.#standardError = (this.#standardError + chunk).slice(0, standardErrorLimit);
    });
    // Not started (the file is missing or cannot be run), or it could not be killed.
    child.on('error', (error) => this.#fail(error));
    // 'close' comes once the helper has exited and its output has been read to the end;
    // 'exit' may come before its last lines.
    child.on('close', (code, signal) => this.#closed(code, signal));
  }

  // The helper's process id; undefined when it could not be started.
  get pid() {
    return this.#child.pid;
  }

  // Writes `close` and ends the helper's input, then waits until the helper has been reaped,
  // killing it when it has not ended within the close timeout. Gives how it ended; never
  // rejects, and may be called any number of times, before or after the end.
  close() {
    if (this.#end !== null) {
      return Promise.resolve(this.#end);
    }
    const ended = new Promise((resolve) => this.#waitingForEnd.push(resolve));
    this.#stop();
    return ended;
  }

  #read(chunk) {
    if (this.#error !== null) {
      return;  // after a line that is not the helper's, the rest means nothing
    }
    for (const line of this.#lines.push(chunk)) {
      if (!this.#handle(line)) {
        return;
      }
    }
    if (this.#lines.overflowed) {
      this.#fail(lineError(this.#lines.rest.slice(0, 80), 'a line too long to be its own'));
    }
  }

  // Emits the line's event; false when the line is not one the helper writes at this point.
  #handle(line) {
    const event = parseLine(line);
    if (event === null) {
      this.#fail(lineError(line, 'a line that is not one of its own'));
      return false;
    }
    // `ready` comes first, and only once.
    if (event.type === 'ready' ? this.#ready : !this.#ready) {
      this.#fail(lineError(line, this.#ready ? 'a second ready' : 'an event before ready'));
      return false;
    }
    if (event.type === 'ready') {
      this.#ready = true;
      this.emit('ready');
    } else if (event.type === 'hidden') {
      this.#shown = false;
      this.#lastLineHidden = true;
      this.emit('hidden');
    } else {
      this.#shown = true;
      this.#lastLineHidden = false;
      const { x, y, width, height } = event;
      this.emit('placement', { x, y, width, height });
    }
    return true;
  }

  #outputEnd() {
    this.#outputEnded = true;
    if (this.#lines.rest !== '' && this.#error === null) {
      this.#fail(lineError(this.#lines.rest, 'an unfinished line at the end of its output'));
    }
    this.#hideAtEnd();
    this.#stop();  // it ends right after its output; if it does not, it is killed
  }

  // Whatever the last line said, the panel goes when the output ends.
  #hideAtEnd() {
    if (this.#shown) {
      this.#shown = false;
      this.emit('hidden');
    }
  }

  // Asks the helper to end, and kills it when it has not ended in time. Once Node has handled
  // its exit, its input is no longer writable (a write would fail with ERR_STREAM_DESTROYED).
  #stop() {
    const input = this.#child.stdin;
    if (this.#child.pid !== undefined && input.writable) {
      this.#closeWritten ||= !this.#outputEnded;
      input.end('close\n');
    }
    if (this.#killTimer === null && this.#child.pid !== undefined) {
      this.#killTimer = setTimeout(() => {
        this.#killed = this.#child.kill('SIGKILL');
      }, this.#closeTimeoutMs);
    }
  }

  // The first error is the one reported; the helper is asked to end before the listeners
  // hear of it, so that it ends even when a listener throws.
  #fail(error) {
    if (this.#error !== null) {
      return;
    }
    this.#error = error;
    this.#stop();
    this.emit('error', error);
  }

  #closed(code, signal) {
    clearTimeout(this.#killTimer);
    this.#hideAtEnd();  // when the output failed instead of ending
    const started = this.#child.pid !== undefined;
    this.#end = Object.freeze({
      code: started ? code : null,
      signal: started ? signal : null,
      ready: this.#ready,
      closeWritten: this.#closeWritten,
      lastLineHidden: this.#lastLineHidden,
      killed: this.#killed,
      elapsedMs: performance.now() - this.#startedAt,
      standardError: this.#standardError,
      error: this.#error,
    });
    this.emit('end', this.#end);
    for (const resolve of this.#waitingForEnd) {
      resolve(this.#end);
    }
  }
}

function check(condition, message) {
  if (!condition) {
    throw new TypeError(`settings-follower: ${message}`);
  }
}

// Starts the helper for this permission and application bundle, following Settings for the
// process `parentPid` (this one by default).
function start({ permission, appBundle, parentPid = process.pid, helperPath: file = helperPath(),
                 closeTimeoutMs = 2000 } = {}) {
  check(permissions.includes(permission),
        `permission must be 'screen' or 'accessibility', not ${String(permission)}`);
  check(typeof appBundle === 'string' && appBundle !== '', 'appBundle must be a path');
  check(Number.isSafeInteger(parentPid) && parentPid > 0, 'parentPid must be a process id');
  check(typeof file === 'string' && file !== '', 'helperPath must be a path');
  check(Number.isFinite(closeTimeoutMs) && closeTimeoutMs > 0,
        'closeTimeoutMs must be a positive number');
  const child = spawn(file, ['--app-bundle', appBundle, '--permission', permission,
                             '--parent-pid', String(parentPid)],
                      { stdio: ['pipe', 'pipe', 'pipe'] });
  return new FollowerSession(child, closeTimeoutMs);
}

module.exports = { FollowerSession, start };
