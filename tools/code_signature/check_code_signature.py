#!/usr/bin/env python3
"""Checks the embedded code signature of Mach-O executables, thin or universal.

    check_code_signature.py FILE...

For each slice of each file: the LC_CODE_SIGNATURE load command names a SuperBlob at the end of
__LINKEDIT; each CodeDirectory in it holds one hash for every page of the file up to the
signature (its code limit) and one for each blob of the SuperBlob it seals (requirements,
entitlements). The check recomputes every one of them with the CodeDirectory's hash type and
compares. An arm64 slice must carry a signature: Apple silicon kills an arm64 executable
without a valid one. A slice of another architecture is checked when it carries one.

Prints one line per slice, PASS or FAIL with the first fault found, and exits with status 1
when any slice failed, 2 when a file cannot be read as Mach-O. Everything in the signature is
big-endian; the Mach-O headers are little-endian (both architectures shipped are).
"""

import hashlib
import struct
import sys

FAT_MAGIC = 0xCAFEBABE
FAT_MAGIC_64 = 0xCAFEBABF
MH_MAGIC_64 = 0xFEEDFACF
LC_CODE_SIGNATURE = 0x1D
CPU_TYPES = {0x0100000C: "arm64", 0x01000007: "x86_64"}

SUPERBLOB_MAGIC = 0xFADE0CC0
CODEDIRECTORY_MAGIC = 0xFADE0C02
# Slot types in the SuperBlob's index: the CodeDirectory, and the alternate ones beside it.
SLOT_CODEDIRECTORY = 0
SLOT_ALTERNATE_CODEDIRECTORIES = range(0x1000, 0x1005)
SLOT_SIGNATURE = 0x10000  # the CMS signature blob: none in an ad-hoc signature
# The special slots a CodeDirectory holds for files outside the binary: Info.plist (1) and the
# sealed resources (3). Their hashes cannot be checked from the binary alone.
EXTERNAL_SPECIAL_SLOTS = {1, 3}
CODEDIRECTORY_VERSION_CODE_LIMIT_64 = 0x20300

# hash type -> (digest size, function over bytes)
HASH_TYPES = {
    1: (20, lambda data: hashlib.sha1(data).digest()),
    2: (32, lambda data: hashlib.sha256(data).digest()),
    3: (20, lambda data: hashlib.sha256(data).digest()[:20]),
    4: (48, lambda data: hashlib.sha384(data).digest()),
}
HASH_NAMES = {1: "SHA-1", 2: "SHA-256", 3: "SHA-256 (truncated)", 4: "SHA-384"}


class Fault(Exception):
    """What makes a slice's signature invalid."""


class NotMachO(Exception):
    """A file that is no Mach-O executable this checker reads."""


def u32be(data, offset):
    if offset < 0 or offset + 4 > len(data):
        raise Fault(f"a field at offset {offset} lies outside its {len(data)} bytes")
    return struct.unpack_from(">I", data, offset)[0]


def slices(data):
    """(architecture, offset, bytes) of each slice of a thin or universal file."""
    if len(data) < 8:
        raise NotMachO("shorter than a Mach-O header")
    magic = struct.unpack_from(">I", data, 0)[0]
    if magic in (FAT_MAGIC, FAT_MAGIC_64):
        count = struct.unpack_from(">I", data, 4)[0]
        entry, layout = (20, ">iiIII") if magic == FAT_MAGIC else (32, ">iiQQI")
        if 8 + count * entry > len(data):
            raise NotMachO(f"a universal header of {count} slices does not fit the file")
        found = []
        for index in range(count):
            cpu, _, offset, size, _ = struct.unpack_from(layout, data, 8 + index * entry)
            if offset + size > len(data):
                raise NotMachO(f"slice {index} ends beyond the file")
            found.append((architecture(cpu), offset, data[offset:offset + size]))
        return found
    if struct.unpack_from("<I", data, 0)[0] == MH_MAGIC_64:
        cpu = struct.unpack_from("<i", data, 4)[0]
        return [(architecture(cpu), 0, data)]
    raise NotMachO(f"magic {magic:#010x} is neither a universal nor a 64-bit Mach-O header")


def architecture(cpu):
    return CPU_TYPES.get(cpu & 0xFFFFFFFF, f"cpu type {cpu & 0xFFFFFFFF:#x}")


def code_signature_range(image):
    """(offset, size) of the slice's signature from LC_CODE_SIGNATURE, or None."""
    if len(image) < 32 or struct.unpack_from("<I", image, 0)[0] != MH_MAGIC_64:
        raise Fault("the slice has no 64-bit little-endian Mach-O header")
    ncmds, sizeofcmds = struct.unpack_from("<II", image, 16)
    offset, end = 32, 32 + sizeofcmds
    if end > len(image):
        raise Fault("the load commands run beyond the slice")
    for _ in range(ncmds):
        if offset + 8 > end:
            raise Fault("a load command runs beyond the load commands")
        command, size = struct.unpack_from("<II", image, offset)
        if size < 8 or offset + size > end:
            raise Fault(f"load command {command:#x} has a size of {size}")
        if command == LC_CODE_SIGNATURE:
            if size < 16:
                raise Fault("LC_CODE_SIGNATURE is too short")
            dataoff, datasize = struct.unpack_from("<II", image, offset + 8)
            if dataoff + datasize > len(image):
                raise Fault(f"the signature ({datasize} bytes at {dataoff}) ends beyond the slice")
            return dataoff, datasize
        offset += size
    return None


def blobs(superblob):
    """{slot type: blob bytes} of a SuperBlob."""
    if u32be(superblob, 0) != SUPERBLOB_MAGIC:
        raise Fault(f"the signature starts with {u32be(superblob, 0):#010x}, not a SuperBlob")
    length, count = u32be(superblob, 4), u32be(superblob, 8)
    if length > len(superblob):
        raise Fault(f"the SuperBlob's length {length} exceeds the signature's {len(superblob)}")
    superblob = superblob[:length]
    found = {}
    for index in range(count):
        slot, offset = u32be(superblob, 12 + 8 * index), u32be(superblob, 16 + 8 * index)
        blob_length = u32be(superblob, offset + 4)
        if blob_length < 8 or offset + blob_length > length:
            raise Fault(f"blob {slot:#x} ({blob_length} bytes at {offset}) leaves the SuperBlob")
        found[slot] = superblob[offset:offset + blob_length]
    return found


def check_code_directory(directory, image, signature_offset, sealed):
    """Checks one CodeDirectory against the slice; returns a description of what it covers."""
    if u32be(directory, 0) != CODEDIRECTORY_MAGIC:
        raise Fault(f"a CodeDirectory slot holds magic {u32be(directory, 0):#010x}")
    if len(directory) < 44:
        raise Fault(f"a CodeDirectory of {len(directory)} bytes is shorter than its header")
    version = u32be(directory, 8)
    hash_offset, special_slots, code_slots = (u32be(directory, 16), u32be(directory, 24),
                                              u32be(directory, 28))
    code_limit = u32be(directory, 32)
    hash_size, hash_type, _, page_shift = struct.unpack_from("BBBB", directory, 36)
    if version >= CODEDIRECTORY_VERSION_CODE_LIMIT_64 and len(directory) >= 64:
        code_limit = struct.unpack_from(">Q", directory, 56)[0] or code_limit
    if hash_type not in HASH_TYPES:
        raise Fault(f"unknown hash type {hash_type}")
    size, digest = HASH_TYPES[hash_type]
    if hash_size != size:
        raise Fault(f"{HASH_NAMES[hash_type]} hashes are {size} bytes, "
                    f"the directory says {hash_size}")
    if hash_offset < special_slots * size or hash_offset + code_slots * size > len(directory):
        raise Fault("the hash slots lie outside the CodeDirectory")
    if code_limit != signature_offset:
        raise Fault(f"the hashes cover {code_limit} bytes, but the signature starts at byte "
                    f"{signature_offset}: the bytes between are unprotected or missing")
    page = 1 << page_shift if page_shift else code_limit
    pages = -(-code_limit // page) if code_limit else 0
    if code_slots != pages:
        raise Fault(f"{code_slots} page hashes for {code_limit} bytes in pages of {page}")

    def slot(number):  # code slots from 0 up, special slots from -1 down
        start = hash_offset + number * size
        return directory[start:start + size]

    for number in range(code_slots):
        start = number * page
        if digest(image[start:min(start + page, code_limit)]) != slot(number):
            raise Fault(f"page {number} (bytes {start} to {min(start + page, code_limit) - 1}) "
                        f"does not match its hash")
    for number in range(1, special_slots + 1):
        if number in sealed:
            if digest(sealed[number]) != slot(-number):
                raise Fault(f"blob {number} of the signature does not match its hash")
        elif number not in EXTERNAL_SPECIAL_SLOTS and any(slot(-number)):
            raise Fault(f"special slot {number} holds a hash, but the signature has no such blob")
    return f"{code_slots} pages of {page} bytes, {HASH_NAMES[hash_type]}"


def check_slice(arch, image):
    """A description of the valid signature; raises Fault for an invalid or missing one."""
    found = code_signature_range(image)
    if found is None:
        if arch == "arm64":
            raise Fault("no LC_CODE_SIGNATURE: Apple silicon does not run an unsigned arm64 "
                        "executable")
        return None
    offset, size = found
    sealed = blobs(image[offset:offset + size])
    directories = [slot for slot in sealed
                   if slot == SLOT_CODEDIRECTORY or slot in SLOT_ALTERNATE_CODEDIRECTORIES]
    if SLOT_CODEDIRECTORY not in directories:
        raise Fault("the signature holds no CodeDirectory")
    others = {slot: blob for slot, blob in sealed.items()
              if slot not in directories and slot != SLOT_SIGNATURE}
    described = [check_code_directory(sealed[slot], image, offset, others) for slot in directories]
    kind = "signed with an identity" if SLOT_SIGNATURE in sealed else "ad-hoc"
    return f"{kind}, " + "; ".join(described)


def main(paths):
    if not paths:
        print("usage: check_code_signature.py FILE...", file=sys.stderr)
        return 2
    failed = False
    for path in paths:
        try:
            with open(path, "rb") as file:
                data = file.read()
            parts = slices(data)
        except (OSError, NotMachO) as problem:
            print(f"check_code_signature.py: {path}: {problem}", file=sys.stderr)
            return 2
        for arch, _, image in parts:
            try:
                described = check_slice(arch, image)
            except Fault as fault:
                print(f"FAIL {path} ({arch}): {fault}")
                failed = True
                continue
            print(f"PASS {path} ({arch}): {described or 'not signed (only arm64 must be)'}")
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
