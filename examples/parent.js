#!/usr/bin/env node
// A parent of settings-follower in plain Node.js: it starts the helper, shows and hides its
// panel as the helper's lines say (here it prints what it would do), asks the helper to close
// once the permission is granted, and reaps it.
//
//     node examples/parent.js FOLLOWER BUNDLE.app
//
// A line on this program's own standard input stands for the user granting the permission; a
// real parent asks the system instead (on macOS, CGPreflightScreenCaptureAccess()).
'use strict';

const { spawn } = require('node:child_process');
const { constants } = require('node:os');
const readline = require('node:readline');

// Acts on one line of the helper; gives whether the panel is shown afterwards.
function handle(line, panelShown) {
  if (line === 'ready') {
    console.log('helper ready');
    return panelShown;
  }
  const event = JSON.parse(line);
  if (!event.visible) {
    console.log('hide panel');
    return false;
  }
  console.log(`show panel at ${event.x},${event.y} size ${event.width}x${event.height}`);
  return true;
}

// Asks the helper to end. It may have ended already: its standard input is then no longer
// writable (Node destroys it when the helper exits), or the write fails with EPIPE, which the
// 'error' listener set at the start takes.
function close(helper) {
  if (helper.stdin.writable) {
    helper.stdin.end('close\n');
  }
}

function main() {
  const [follower, bundle] = process.argv.slice(2, 4);
  // Standard input stays a pipe this program holds open: the helper ends at its end. Standard
  // error is inherited: the helper writes there only when its command line is rejected.
  const command = ['--app-bundle', bundle, '--permission', 'screen', '--parent-pid',
                   String(process.pid)];
  const helper = spawn(follower, command, { stdio: ['pipe', 'pipe', 'inherit'] });
  // Without a listener, a write to a helper that has gone (EPIPE) would end this process.
  helper.stdin.on('error', () => {});

  let pending = '';
  let panelShown = false;
  let killTimer = null;
  helper.stdout.setEncoding('utf8');
  helper.stdout.on('data', (chunk) => {
    const lines = (pending + chunk).split('\n');
    pending = lines.pop();
    for (const line of lines) {
      panelShown = handle(line, panelShown);
    }
  });
  helper.stdout.on('end', () => {
    // The end of the helper's output: whatever its last line said, the panel goes.
    if (panelShown) {
      console.log('hide panel');
      panelShown = false;
    }
    close(helper);
    killTimer = setTimeout(() => helper.kill('SIGKILL'), 5000);  // it ends right after its output
  });

  const grants = readline.createInterface({ input: process.stdin });
  grants.once('line', () => {
    console.log('permission granted: closing the helper');
    close(helper);
  });

  helper.on('error', (error) => {
    console.log(`helper not started: ${error.message}`);
    process.exitCode = 1;
  });
  // 'close' comes once the helper has exited and its output has been read to the end; 'exit'
  // may come before the last lines.
  helper.on('close', (status, signal) => {
    clearTimeout(killTimer);
    grants.close();
    process.stdin.destroy();  // nothing more to wait for on it
    if (helper.pid === undefined) {
      return;  // never started: 'error' said why
    }
    console.log(signal === null ? `helper ended, status ${status}`
                                : `helper ended by signal ${constants.signals[signal]}`);
  });
}

main();
