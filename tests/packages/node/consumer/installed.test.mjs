// The package as npm packed and installed it: the files the tarball holds, the two helpers in
// it, and the same exports for import and require. SF_LINUX_HELPER and SF_MAC_HELPER name the
// helpers that were packed; pack.json is what `npm pack --json` said.
import assert from 'node:assert/strict';
import fs from 'node:fs';
import { createRequire } from 'node:module';
import path from 'node:path';
import { test } from 'node:test';
import { fileURLToPath } from 'node:url';

import * as imported from 'settings-follower';

const here = path.dirname(fileURLToPath(import.meta.url));
const installed = path.join(here, 'node_modules', 'settings-follower');

test('the tarball holds the code, its types, its README, the license and the two helpers, nothing else', () => {
  const [pack] = JSON.parse(fs.readFileSync(path.join(here, '..', 'pack.json'), 'utf8'));
  const files = Object.fromEntries(pack.files.map(({ path: file, mode }) => [file, mode]));
  assert.deepEqual(Object.keys(files).sort(), [
    'bin/darwin-universal/settings-follower', 'bin/linux-x64/settings-follower', 'index.d.ts',
    'index.js', 'lib/helper_path.js', 'lib/line.js', 'lib/session.js', 'lib/window.js',
    'LICENSE', 'package.json', 'README.md',
  ].sort());
  assert.equal(fs.readFileSync(path.join(installed, 'LICENSE'), 'utf8'),
    fs.readFileSync(process.env.SF_LICENSE, 'utf8'));
  assert.equal(files['bin/darwin-universal/settings-follower'], 0o755);
  assert.equal(files['bin/linux-x64/settings-follower'], 0o755);
});

// The architectures of a universal Mach-O, from its fat header (big-endian).
function fatArchitectures(bytes) {
  const names = { 0x01000007: 'x86_64', 0x0100000c: 'arm64' };
  assert.equal(bytes.readUInt32BE(0), 0xcafebabe, 'not a universal Mach-O');
  const count = bytes.readUInt32BE(4);
  return Array.from({ length: count }, (_, i) => names[bytes.readUInt32BE(8 + 20 * i)]).sort();
}

test('the installed helpers are the ones built, executable, for their systems', () => {
  const linux = path.join(installed, 'bin', 'linux-x64', 'settings-follower');
  const mac = path.join(installed, 'bin', 'darwin-universal', 'settings-follower');
  assert.equal(imported.helperPath(), linux);
  for (const [file, built] of [[linux, process.env.SF_LINUX_HELPER],
                               [mac, process.env.SF_MAC_HELPER]]) {
    fs.accessSync(file, fs.constants.X_OK);
    assert.ok(fs.readFileSync(file).equals(fs.readFileSync(built)), `${file} is not ${built}`);
  }
  const elf = fs.readFileSync(linux);
  assert.equal(elf.subarray(0, 4).toString('latin1'), '\x7fELF');
  assert.equal(elf.readUInt16LE(18), 62, 'not x86-64');
  assert.deepEqual(fatArchitectures(fs.readFileSync(mac)), ['arm64', 'x86_64']);
});

test('import and require give the same functions', () => {
  const required = createRequire(import.meta.url)('settings-follower');
  const names = ['FollowerSession', 'followWithWindow', 'helperPath', 'parseLine', 'start'];
  assert.deepEqual(Object.keys(required).sort(), names);
  for (const name of names) {
    assert.equal(typeof imported[name], 'function', name);
    assert.equal(imported[name], required[name], name);
  }
});
