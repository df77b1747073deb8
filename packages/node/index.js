'use strict';

// settings-follower for Node.js and Electron parents: starts the helper this package carries,
// turns its lines into events and ends it cleanly.

const { helperPath } = require('./lib/helper_path');
const { parseLine } = require('./lib/line');
const { FollowerSession, start } = require('./lib/session');
const { followWithWindow } = require('./lib/window');

module.exports = { FollowerSession, followWithWindow, helperPath, parseLine, start };
