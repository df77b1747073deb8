#!/usr/bin/env python3
"""Writes the seed corpora under corpus/: a few telling inputs per fuzz target, in the input
formats described at the top of each *_check.cpp. Run from anywhere; it rewrites the seeds."""

import pathlib
import struct

root = pathlib.Path(__file__).resolve().parent / "corpus"


def write(target, name, data):
    folder = root / target
    folder.mkdir(parents=True, exist_ok=True)
    (folder / name).write_bytes(data)


# fuzz_command_line: existence mask byte, then NUL-separated arguments.
def arguments(mask, *args):
    return bytes([mask]) + b"\0".join(a.encode() for a in args)


bundle = "/Applications/Parent.app"
write("fuzz_command_line", "accepted", arguments(0, "prog", "--app-bundle", bundle, "--permission", "screen"))
write("fuzz_command_line", "accepted-with-pid", arguments(
    0, "prog", "--permission", "accessibility", "--app-bundle", bundle, "--parent-pid", "-2147483648"))
write("fuzz_command_line", "existing-by-mask", arguments(
    0b100, "prog", "--app-bundle", "x/Other.app", "--permission", "screen", "--parent-pid", "+007"))
write("fuzz_command_line", "missing-bundle", arguments(0, "prog", "--app-bundle", "/no/Such.app", "--permission", "screen"))
write("fuzz_command_line", "upper-case-suffix", arguments(0, "prog", "--app-bundle", "/tmp/Parent.APP", "--permission", "screen"))
write("fuzz_command_line", "permission-takes-option", arguments(0, "prog", "--permission", "--app-bundle", bundle))
write("fuzz_command_line", "first-occurrence-counts", arguments(
    0, "prog", "--app-bundle", bundle, "--permission", "audio", "--permission", "screen"))
write("fuzz_command_line", "pid-overflow", arguments(
    0, "prog", "--app-bundle", bundle, "--permission", "screen", "--parent-pid", "2147483648"))
write("fuzz_command_line", "program-is-option", arguments(0, "--app-bundle", bundle, "--permission", "screen"))
write("fuzz_command_line", "empty", b"")


# fuzz_control_input: count of read sizes, the sizes, then the input with runs 0xFE n0 n1 c.
def control(sizes, *pieces):
    return bytes([len(sizes)] + sizes) + b"".join(pieces)


def run(count, byte):
    n = count - 1
    return bytes([0xFE, n & 0xFF, n >> 8, byte])


write("fuzz_control_input", "close", control([], b"close\n"))
write("fuzz_control_input", "ignored-then-close", control([3, 1], b"\nclose \r\nCLOSE\nclo\rse\nclose\r\nlater\n"))
write("fuzz_control_input", "no-close-no-feed", control([200], b"hello\nworld\r"))
write("fuzz_control_input", "nul-and-bad-utf8", control([7], b"clo\0se\n\xff\xc0\x80\xed\xa0\x80\nclose"))
write("fuzz_control_input", "longest-line-ends-in-cr", control([0], run(65535, ord("a")), b"\r\nclose\n"))
write("fuzz_control_input", "cut-line-keeps-cr", control([255, 5], run(65535, ord("a")), b"\r\r\nclose\n"))
write("fuzz_control_input", "cut-close", control([], b"close", run(65536, ord(" ")), b"\nclose\n"))

# fuzz_window_search: pid byte, then a value: tag%8 = 0 nothing, 1 integer, 2 double,
# 3 bool, 4 text, 5 array, 6/7 dictionary; integer/double table index 0 is 812 / 812.0,
# table 2 is 0 / 0.0; keys: 0 owner, 1 layer, 2 bounds, 3 X, 4 Y, 5 Width, 6 Height.
INT, DBL, ARR, DICT = 1, 2, 5, 6


def integer(index):
    return bytes([INT, index])


def double(index):
    return bytes([DBL, index])


def small_double(offset):  # 300 + offset / 4
    return bytes([DBL, 200, offset & 0xFF])


def raw_double(value):
    return bytes([DBL, 100]) + struct.pack("<d", value)


def dictionary(*members):
    return bytes([DICT, len(members)]) + b"".join(bytes([key]) + value for key, value in members)


def array(*elements):
    return bytes([ARR, len(elements)]) + b"".join(elements)


def bounds(x, y, width, height):
    return dictionary((3, x), (4, y), (5, width), (6, height))


def entry(owner, layer, rect):
    return dictionary((0, owner), (1, layer), (2, rect))


main = entry(integer(0), integer(1), bounds(raw_double(200), raw_double(100), raw_double(500), raw_double(400)))
write("fuzz_window_search", "main-window", b"\0" + array(main))
write("fuzz_window_search", "narrow-panel-first", b"\0" + array(
    entry(integer(0), integer(1), bounds(raw_double(0), raw_double(0), double(4), raw_double(50))), main))
write("fuzz_window_search", "float-owner-and-layer", b"\0" + array(
    entry(double(1), integer(1), bounds(raw_double(0), raw_double(0), raw_double(900), raw_double(1))),
    entry(double(0), double(2), bounds(raw_double(1), raw_double(2), small_double(1), raw_double(3)))))
write("fuzz_window_search", "owner-beyond-32-bits", b"\0" + array(
    entry(integer(5), integer(1), bounds(raw_double(0), raw_double(0), raw_double(900), raw_double(1))), main))
write("fuzz_window_search", "missing-height-stops", b"\0" + array(
    entry(integer(0), integer(1), dictionary((3, raw_double(0)), (4, raw_double(0)), (5, raw_double(900)))), main))
write("fuzz_window_search", "text-member-skipped", b"\0" + array(
    entry(integer(0), integer(1), dictionary((3, bytes([4, 0])), (5, raw_double(900)))), main))
write("fuzz_window_search", "not-all-dictionaries", b"\0" + array(main, integer(0)))
write("fuzz_window_search", "given-pid", b"\1" + struct.pack("<i", 4242) + array(
    entry(raw_double(4242), integer(1), bounds(raw_double(0), raw_double(0), raw_double(301), raw_double(1)))))


# fuzz_placement: head byte (the number of screens in its low bits), then the
# bounds and each screen's frame and visible frame; a coordinate is tag 1 and 8 raw bytes,
# or tag 0 and a table index (11 is NaN, 12 infinity).
def number(value):
    return b"\1" + struct.pack("<d", value)


def table(index):
    return bytes([0, index])


def rect(*values):
    return b"".join(v if isinstance(v, bytes) else number(v) for v in values)


laptop = rect(0, 0, 960, 600) + rect(0, 0, 960, 575)
write("fuzz_placement", "worked-example", b"\1" + rect(200, 100, 500, 400) + laptop)
write("fuzz_placement", "below-the-window", b"\1" + rect(200, 40, 500, 200) + laptop)
write("fuzz_placement", "no-screens", b"\x08" + rect(200, 100, 500, 400))
write("fuzz_placement", "two-screens", b"\2" + rect(900, 100, 500, 400) + laptop
      + rect(960, -200, 1280, 800) + rect(960, -200, 1280, 780))
write("fuzz_placement", "narrow-visible-frame", b"\1" + rect(200, 100, 500, 400) + rect(0, 0, 960, 600) + rect(10, 0, 100, 575))
write("fuzz_placement", "not-a-number-y", b"\2" + rect(900, table(11), 500, 400) + laptop
      + rect(960, 0, 1280, 800) + rect(960, 0, 1280, 780))
write("fuzz_placement", "infinite-width", b"\1" + rect(0, 0, table(12), 400) + laptop)
write("fuzz_placement", "beyond-64-bits", b"\1" + rect(200, -1e19, 500, 400) + laptop)


# fuzz_property_decoders: decoder, type tag (0 STRING, 1 CARDINAL, 2 WINDOW, 3 ATOM, 4 other),
# format byte (1: 8, 3: 32), bytes_after (16 bits), then 0 or 1 and a claimed value_len, then
# the value.
def reply(decoder, type_tag, format_byte, value, bytes_after=0, claimed=None):
    head = bytes([decoder, type_tag, format_byte]) + struct.pack("<H", bytes_after)
    head += b"\0" if claimed is None else b"\1" + struct.pack("<I", claimed)
    return head + value


def words(*values):
    return struct.pack("<%dI" % len(values), *values)


write("fuzz_property_decoders", "class", reply(0, 0, 1, b"settings\0com.apple.systempreferences\0"))
write("fuzz_property_decoders", "class-cut-off", reply(0, 0, 1, b"i\0com.exa", bytes_after=8))
write("fuzz_property_decoders", "class-claims-more", reply(0, 0, 1, b"i\0c\0", claimed=4000))
write("fuzz_property_decoders", "pid", reply(1, 1, 3, words(4242)))
write("fuzz_property_decoders", "pid-of-16-bits", reply(1, 1, 2, b"\1\2\3\4"))
write("fuzz_property_decoders", "active-window", reply(2, 2, 3, words(0x1c00007, 5)))
write("fuzz_property_decoders", "work-areas", reply(4, 1, 3, words(0, 25, 960, 575, 40, 0, 920, 560)))
write("fuzz_property_decoders", "client-list", reply(5, 2, 3, words(5, 6, 5, 7, 6)))
write("fuzz_property_decoders", "stacking-list-claims-more", reply(6, 2, 3, words(5, 6, 5), claimed=0x40000000))
write("fuzz_property_decoders", "type-unknown-then-dock", reply(7, 3, 3, words(999, 101, 100)))
write("fuzz_property_decoders", "state-hidden-above", reply(8, 3, 3, words(7, 121, 120)))
write("fuzz_property_decoders", "extents", reply(9, 1, 3, words(1, 1, 20, 5)))
write("fuzz_property_decoders", "extents-absurd", reply(9, 1, 3, words(0xffffffff, 0, 0, 0)))
write("fuzz_property_decoders", "extents-at-the-largest", reply(9, 1, 3, words(1, 2, 32767, 3)))
write("fuzz_property_decoders", "class-longest-kept", reply(0, 0, 1, b"i\0" + b"c" * 4096 + b"\0", bytes_after=4))
write("fuzz_property_decoders", "class-too-long", reply(0, 0, 1, b"i\0" + b"c" * 4097 + b"\0"))
