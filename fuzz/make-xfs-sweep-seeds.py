#!/usr/bin/env python3
"""Writes the inode-sweep seeds of fuzz_xfs_scan into fuzz/corpus/fuzz_xfs_scan/: small v4
volumes in the fuzzer's geometry (1 KiB blocks, 256-byte inodes, 2 groups of 64 blocks, AGI
at byte 1024 of each group, root inode 16). Input = selector byte 0 (v4, no ftype), 16 uuid
bytes, volume. One inode chunk (block 8 of group 0) holds inode 32, a folder whose parent (99)
is not in use, naming file 33; 34, a nameless JPEG; 35, a folder whose parent is the root;
36, a folder whose parent is 32, which does not name it.

  s4-sweep-btree    sound inode btrees in both groups
  s4-sweep-overlap  the chunk listed twice, a chunk of empty slots, group 1 naming empty slots
  s4-sweep-loop     group 0's btree root is a node pointing at itself
  s4-sweep-chunks   no AGI anywhere: the chunks are found by reading the blocks
"""
import os
import struct

BS = 1024
here = os.path.dirname(os.path.abspath(__file__))


def inode(mode, fmt, size=0, fork=b"", nextents=0):
    b = bytearray(256)
    b[0:2] = b"IN"
    struct.pack_into(">HBB", b, 2, mode, 2, fmt)
    struct.pack_into(">I", b, 16, 1)
    struct.pack_into(">Q", b, 56, size)
    struct.pack_into(">I", b, 76, nextents)
    b[100:100 + len(fork)] = fork
    return bytes(b)


def shortform(parent, entries):
    f = bytes([len(entries), 0]) + struct.pack(">I", parent)
    for i, (name, ino) in enumerate(entries):
        f += bytes([len(name)]) + struct.pack(">H", 0x30 + 8 * i) + name + struct.pack(">I", ino)
    return f


def extent(logical, fsb, count):
    return ((logical << 73) | (fsb << 21) | count).to_bytes(16, "big")


def put(vol, ino, data):
    at = (ino >> 2) * BS + (ino & 3) * 256
    vol[at:at + 256] = data


def agi(vol, group, root, level):
    at = group * 64 * BS + 1024
    vol[at:at + 4] = b"XAGI"
    struct.pack_into(">I", vol, at + 8, group)
    struct.pack_into(">II", vol, at + 20, root, level)


def leaf(vol, block, records):
    at = block * BS
    vol[at:at + 4] = b"IABT"
    struct.pack_into(">HH", vol, at + 4, 0, len(records))
    for i, (start, free) in enumerate(records):
        struct.pack_into(">IIQ", vol, at + 16 + 16 * i, start, 0, free)


def node(vol, block, level, pointers):
    at = block * BS
    vol[at:at + 4] = b"IABT"
    struct.pack_into(">HH", vol, at + 4, level, len(pointers))
    maxrecs = (BS - 16) // 8
    for i, p in enumerate(pointers):
        struct.pack_into(">I", vol, at + 16 + maxrecs * 4 + 4 * i, p)


def base():
    vol = bytearray(128 * BS)
    put(vol, 16, inode(0o40755, 1, 6, shortform(16, [])))
    put(vol, 32, inode(0o40755, 1, 14, shortform(99, [(b"f", 33)])))
    put(vol, 33, inode(0o100644, 2, 10, extent(0, 30, 1), 1))
    vol[30 * BS:30 * BS + 10] = b"hello text"
    put(vol, 34, inode(0o100644, 2, 3, extent(0, 31, 1), 1))
    vol[31 * BS:31 * BS + 3] = b"\xff\xd8\xff"
    put(vol, 35, inode(0o40755, 1, 6, shortform(16, [])))
    put(vol, 36, inode(0o40755, 1, 6, shortform(32, [])))
    return vol


FREE = ~0x1F & (2**64 - 1)  # inodes 0-4 of the chunk in use
seeds = {}
v = base(); agi(v, 0, 3, 1); leaf(v, 3, [(32, FREE)]); agi(v, 1, 2, 1); leaf(v, 64 + 2, [])
seeds["s4-sweep-btree"] = v
v = base(); agi(v, 0, 3, 1); leaf(v, 3, [(32, FREE), (32, FREE), (36, 0)]); agi(v, 1, 2, 1); leaf(v, 64 + 2, [(32, 0)])
seeds["s4-sweep-overlap"] = v
v = base(); agi(v, 0, 3, 2); node(v, 3, 1, [3]); agi(v, 1, 2, 1); leaf(v, 64 + 2, [])
seeds["s4-sweep-loop"] = v
seeds["s4-sweep-chunks"] = base()
for name, vol in seeds.items():
    with open(os.path.join(here, "corpus/fuzz_xfs_scan", name), "wb") as f:
        f.write(bytes(17) + bytes(vol))
