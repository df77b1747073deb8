'use strict';

const assert = require('node:assert/strict');
const path = require('node:path');
const { test } = require('node:test');

const { helperPath, helperPathFor } = require('../lib/helper_path');

test('each platform the package carries a helper for gets its own', () => {
  const cases = [
    ['darwin', 'arm64', '/p/bin/darwin-universal/settings-follower'],
    ['darwin', 'x64', '/p/bin/darwin-universal/settings-follower'],
    ['linux', 'x64', '/p/bin/linux-x64/settings-follower'],
  ];
  for (const [platform, arch, expected] of cases) {
    assert.equal(helperPathFor(platform, arch, '/p'), expected, `${platform} ${arch}`);
  }
});

test('any other platform is told which ones there are', () => {
  for (const [platform, arch] of [['linux', 'arm64'], ['win32', 'x64'], ['freebsd', 'x64']]) {
    assert.throws(() => helperPathFor(platform, arch, '/p'), {
      code: 'ERR_SETTINGS_FOLLOWER_PLATFORM',
      message: `settings-follower has no helper for ${platform} ${arch}: it carries one for ` +
               'macOS (any architecture) and one for Linux x64',
    });
  }
});

test('inside an asar archive the helper is taken from the unpacked files beside it', () => {
  const cases = [
    ['/Applications/Demo.app/Contents/Resources/app.asar/node_modules/settings-follower',
     '/Applications/Demo.app/Contents/Resources/app.asar.unpacked/node_modules/' +
     'settings-follower/bin/darwin-universal/settings-follower'],
    ['/Applications/Demo.app/Contents/Resources/app.asar.unpacked/node_modules/settings-follower',
     '/Applications/Demo.app/Contents/Resources/app.asar.unpacked/node_modules/' +
     'settings-follower/bin/darwin-universal/settings-follower'],
    ['/home/me/my.asarx/node_modules/settings-follower',
     '/home/me/my.asarx/node_modules/settings-follower/bin/darwin-universal/settings-follower'],
  ];
  for (const [root, expected] of cases) {
    assert.equal(helperPathFor('darwin', 'arm64', root), expected, root);
  }
});

test('helperPath() is the one of this process inside this package', () => {
  assert.equal(helperPath(),
               helperPathFor(process.platform, process.arch, path.join(__dirname, '..')));
});
