#!/usr/bin/env python3
"""tools/code_signature/check_code_signature.py on copies of a freshly cross-built universal
helper: it passes as the linker signed it, and fails once a single byte its signature covers
has changed, or once the signature itself is damaged.

    check_code_signature_test.py CHECKER BINARY
"""

import os
import shutil
import struct
import subprocess
import sys
import tempfile
import unittest

CHECKER = BINARY = None
ARM64 = 0x0100000C
LC_SEGMENT_64 = 0x19
LC_CODE_SIGNATURE = 0x1D


def arm64_slice(data):
    """The arm64 slice's offset in a universal file."""
    count = struct.unpack_from(">I", data, 4)[0]
    for index in range(count):
        cpu, _, offset, _, _ = struct.unpack_from(">iiIII", data, 8 + 20 * index)
        if cpu == ARM64:
            return offset
    raise AssertionError("the fixture has no arm64 slice")


def load_commands(data, base):
    """(command, offset in the file) of each load command of the slice at base."""
    ncmds = struct.unpack_from("<I", data, base + 16)[0]
    offset = base + 32
    for _ in range(ncmds):
        command, size = struct.unpack_from("<II", data, offset)
        yield command, offset
        offset += size


def layout(data):
    """Where the tests change bytes, as offsets in the file: the arm64 slice's __text section,
    the load command of its signature, and its CodeDirectory."""
    base = arm64_slice(data)
    text = signature = None
    for command, offset in load_commands(data, base):
        if command == LC_SEGMENT_64:
            nsects = struct.unpack_from("<I", data, offset + 64)[0]
            for index in range(nsects):
                section = offset + 72 + 80 * index
                name = data[section:section + 16].rstrip(b"\0")
                if name == b"__text":
                    size = struct.unpack_from("<Q", data, section + 40)[0]
                    text = (base + struct.unpack_from("<I", data, section + 48)[0], size)
        elif command == LC_CODE_SIGNATURE:
            signature = (offset, base + struct.unpack_from("<I", data, offset + 8)[0])
    assert text and signature, "the fixture's arm64 slice lacks __text or a signature"
    superblob = signature[1]
    count = struct.unpack_from(">I", data, superblob + 8)[0]
    for index in range(count):
        slot, blob = struct.unpack_from(">II", data, superblob + 12 + 8 * index)
        if slot == 0:
            return {"text": text, "command": signature[0], "directory": superblob + blob}
    raise AssertionError("the fixture's signature has no CodeDirectory")


def flip(offset):
    def change(data, _):
        data[offset] ^= 0x01
    return change


def put(offset, value):
    def change(data, _):
        data[offset] = value
    return change


class CheckCodeSignature(unittest.TestCase):
    def setUp(self):
        self.work = tempfile.mkdtemp(prefix="check-code-signature.")
        with open(BINARY, "rb") as file:
            self.original = file.read()
        self.at = layout(self.original)

    def tearDown(self):
        shutil.rmtree(self.work)

    def check(self, change):
        data = bytearray(self.original)
        change(data, self.at)
        path = os.path.join(self.work, "settings-follower")
        with open(path, "wb") as file:
            file.write(data)
        return subprocess.run([sys.executable, CHECKER, path], capture_output=True, text=True,
                              timeout=60)

    def test_the_linker_signature_passes(self):
        result = self.check(lambda data, at: None)
        self.assertEqual(result.returncode, 0, result.stdout + result.stderr)
        self.assertRegex(result.stdout,
                         r"PASS .* \(arm64\): ad-hoc, \d+ pages of \d+ bytes, SHA-256")

    def test_a_changed_byte_or_a_damaged_signature_fails(self):
        text_start, text_size = self.at["text"]
        directory = self.at["directory"]
        hash_offset = struct.unpack_from(">I", self.original, directory + 16)[0]
        cases = [
            ("the first byte of __text", flip(text_start), r"page \d+ \(bytes .*\) does not match"),
            ("the last byte of __text", flip(text_start + text_size - 1),
             r"page \d+ \(bytes .*\) does not match"),
            ("the Mach-O header's flags", flip(arm64_slice(self.original) + 24),
             r"page 0 \(bytes 0 to \d+\) does not match"),
            ("a byte of the first page hash", flip(directory + hash_offset),
             r"page 0 .* does not match"),
            ("the hash type, unknown", put(directory + 37, 9), r"unknown hash type 9"),
            ("the hash type, SHA-1 with SHA-256's size", put(directory + 37, 1),
             r"SHA-1 hashes are 20 bytes, the directory says 32"),
            ("the code limit, one byte short",
             lambda data, at: struct.pack_into(
                 ">I", data, directory + 32,
                 struct.unpack_from(">I", data, directory + 32)[0] - 1),
             r"the bytes between are unprotected"),
            ("LC_CODE_SIGNATURE, renamed", put(self.at["command"], 0x7F),
             r"no LC_CODE_SIGNATURE"),
        ]
        for name, change, fault in cases:
            with self.subTest(name):
                result = self.check(change)
                self.assertEqual(result.returncode, 1, result.stdout + result.stderr)
                self.assertRegex(result.stdout, r"FAIL .* \(arm64\): .*" + fault)

    def test_a_file_that_is_no_mach_o_is_an_error(self):
        result = self.check(lambda data, at: data.__setitem__(slice(0, 4), b"\x7fELF"))
        self.assertEqual(result.returncode, 2)
        self.assertIn("neither a universal nor a 64-bit Mach-O header", result.stderr)


if __name__ == "__main__":
    CHECKER, BINARY = sys.argv[1:3]
    unittest.main(argv=sys.argv[:1], verbosity=2)
