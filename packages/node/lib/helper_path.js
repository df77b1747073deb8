'use strict';

const path = require('node:path');

// The helpers this package carries, under bin/: one universal Mach-O for every Mac, and the
// Linux build for x64.
function helperFolder(platform, arch) {
  if (platform === 'darwin') {
    return 'darwin-universal';
  }
  if (platform === 'linux' && arch === 'x64') {
    return 'linux-x64';
  }
  const error = new Error(`settings-follower has no helper for ${platform} ${arch}: ` +
                          'it carries one for macOS (any architecture) and one for Linux x64');
  error.code = 'ERR_SETTINGS_FOLLOWER_PLATFORM';
  throw error;
}

// Electron reads files inside an asar archive, but cannot run a program from one: packagers
// put the files to be run beside it, in `<archive>.asar.unpacked`.
function unpackedPath(file) {
  return file.split(path.sep)
      .map((part) => (part.endsWith('.asar') ? `${part}.unpacked` : part))
      .join(path.sep);
}

// The helper for this platform and architecture inside the package at `packageRoot`.
function helperPathFor(platform, arch, packageRoot) {
  return unpackedPath(path.join(packageRoot, 'bin', helperFolder(platform, arch),
                                'settings-follower'));
}

function helperPath() {
  return helperPathFor(process.platform, process.arch, path.join(__dirname, '..'));
}

module.exports = { helperPath, helperPathFor };
