'use strict';

const assert = require('node:assert/strict');
const fs = require('node:fs');
const path = require('node:path');
const { test } = require('node:test');

// The package carries the helper of the project's own version: they are released together.
test('the version is the project version of the CMake build', () => {
  const cmake = fs.readFileSync(path.join(__dirname, '..', '..', '..', 'CMakeLists.txt'), 'utf8');
  const project = /^project\(settings-follower VERSION ([0-9.]+)[ )]/m.exec(cmake);
  assert.notEqual(project, null, 'no project(settings-follower VERSION ...) in CMakeLists.txt');
  assert.equal(require('../package.json').version, project[1]);
});
