#!/usr/bin/env node
// A parent written with the installed package, for the tests: it follows Settings with a
// stand-in panel window, prints each event and each call to the window, and closes the helper
// when its standard input says "close".
//
//     node parent.js BUNDLE.app [PARENT_PID]
'use strict';

const readline = require('node:readline');
const { followWithWindow, start } = require('settings-follower');

const [appBundle, parentPid] = process.argv.slice(2);
const session = start({
  permission: 'screen',
  appBundle,
  closeTimeoutMs: 1000,
  ...(parentPid === undefined ? {} : { parentPid: Number(parentPid) }),
});
console.log(`helper ${session.pid}`);

const size = ({ x, y, width, height }) => `${x},${y} ${width}x${height}`;
session.on('ready', () => console.log('ready'));
session.on('placement', (placement) => console.log(`placement ${size(placement)}`));
session.on('hidden', () => console.log('hidden'));
session.on('error', (error) => console.log(`error ${error.code} ${error.message}`));
followWithWindow(session, {
  setBounds: (bounds) => console.log(`window setBounds ${size(bounds)}`),
  showInactive: () => console.log('window showInactive'),
  hide: () => console.log('window hide'),
});

const commands = readline.createInterface({ input: process.stdin });
commands.on('line', (command) => {
  if (command === 'close') {
    session.close().then(() => console.log('closed'));
  }
});
session.on('end', (end) => {
  const facts = ['code', 'signal', 'ready', 'closeWritten', 'lastLineHidden', 'killed'];
  console.log(`end ${facts.map((fact) => `${fact}=${end[fact]}`).join(' ')}`);
  if (end.standardError !== '') {
    console.log(`standard error ${JSON.stringify(end.standardError)}`);
  }
  commands.close();
  process.stdin.destroy();  // nothing more to wait for on it
});
