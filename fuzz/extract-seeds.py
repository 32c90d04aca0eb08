#!/usr/bin/env python3
"""Cuts the structures each fuzz target parses out of the committed fixtures and the sample
images, one folder of seeds per target: XFS superblocks, inodes, directory and block-map
blocks, small volume heads; LVM2 labels and metadata texts; MBR, extended and GPT tables;
NTFS boot sectors and file records; names read from volumes.

Usage: extract-seeds.py OUT_DIR [SAMPLES_DIR]
SAMPLES_DIR holds sample.img, sample-gpt.img and sample.json (samples/make-sample.sh)."""

import json
import lzma
import os
import re
import struct
import sys

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
FIXTURES = os.path.join(ROOT, "tests", "fixtures")
PER_KIND = 12  # seeds of one kind from one image


class Seeds:
    def __init__(self, out):
        self.out = out
        self.count = {}

    def put(self, target, name, data):
        folder = os.path.join(self.out, target)
        os.makedirs(folder, exist_ok=True)
        with open(os.path.join(folder, name), "wb") as f:
            f.write(data)
        self.count[target] = self.count.get(target, 0) + 1


def be16(b, o):
    return struct.unpack_from(">H", b, o)[0]


def be32(b, o):
    return struct.unpack_from(">I", b, o)[0]


def le16(b, o):
    return struct.unpack_from("<H", b, o)[0]


def le64(b, o):
    return struct.unpack_from("<Q", b, o)[0]


def aligned_hits(data, pattern, align, limit):
    """Offsets of a regex pattern that start on a multiple of align, at most limit of them."""
    hits = []
    for m in re.finditer(pattern, data, re.DOTALL):
        if m.start() % align == 0:
            hits.append(m.start())
            if len(hits) == limit:
                break
    return hits


def xfs_seeds(seeds, tag, data, base):
    """One XFS volume at byte base of data."""
    sb = data[base:base + 512]
    if sb[:4] != b"XFSB":
        return
    block = be32(sb, 4)
    inode_size = be16(sb, 104)
    dirblklog = sb[192]
    v5 = be16(sb, 100) & 0xF == 5
    ftype = (v5 and be32(sb, 216) & 1) or (not v5 and be32(sb, 200) & 0x200)
    selector = bytes([int(v5) | (2 if ftype else 0) | (4 if dirblklog else 0)])
    volume = data[base:]

    for i, at in enumerate(aligned_hits(volume, b"XFSB", 512, 3)):
        seeds.put("fuzz_xfs_superblock", f"{tag}-sb{i}", volume[at:at + 512])
    seeds.put("fuzz_xfs_open", f"{tag}-head", volume[:64 * 1024])
    uuid = sb[32:48]
    seeds.put("fuzz_xfs_scan", f"{tag}-head", selector + uuid + volume[:128 * 1024])

    # Inodes: "IN", a known version and data-fork format, on an inode boundary.
    fork = 176 if v5 else 100
    kinds = {}
    for at in aligned_hits(volume, b"IN..[\x01-\x03][\x00-\x03]", inode_size, 200000):
        mode = be16(volume, at + 2) & 0xF000
        fmt = volume[at + 5]
        key = (mode, fmt)
        if kinds.get(key, 0) >= PER_KIND:
            continue
        kinds[key] = kinds.get(key, 0) + 1
        inode = volume[at:at + inode_size]
        name = f"{tag}-ino{at // inode_size}-m{mode >> 12:x}f{fmt}"
        seeds.put("fuzz_xfs_inode", name, selector + inode[:256] + volume[at + inode_size:at + 8192])
        if mode == 0x4000 and fmt == 1:  # short-form directory in the fork
            seeds.put("fuzz_xfs_dir", name + "-sf", selector + inode[fork:inode_size])
        if fmt == 3:
            seeds.put("fuzz_xfs_bmbt", name, selector + inode[:256] + bytes(768) + volume[at + inode_size:at + 4096])

    dir_block = block << dirblklog
    for magic in (b"XD2B", b"XDB3", b"XD2D", b"XDD3"):
        for i, at in enumerate(aligned_hits(volume, re.escape(magic), block, PER_KIND)):
            seeds.put("fuzz_xfs_dir", f"{tag}-{magic.decode()}{i}", selector + volume[at:at + dir_block])
    for magic in (b"BMAP", b"BMA3"):
        for i, at in enumerate(aligned_hits(volume, re.escape(magic), block, PER_KIND)):
            seeds.put("fuzz_xfs_bmbt", f"{tag}-{magic.decode()}{i}", selector + volume[at:at + 4 * block])


def lvm_seeds(seeds, tag, data):
    texts = []
    for m in re.finditer(rb'contents = "Text Format Volume Group"', data):
        start = data.rfind(b"\0", 0, m.start()) + 1
        end = data.find(b"\0", m.end())
        texts.append((start, end if end >= 0 else len(data)))
    for i, (start, end) in enumerate(texts[:PER_KIND]):
        seeds.put("fuzz_lvm_text", f"{tag}-text{i}", data[start:end])
    if any(data[s * 512:s * 512 + 8] == b"LABELONE" for s in range(4)):
        last = max((end for _, end in texts), default=8192)
        seeds.put("fuzz_lvm_label", f"{tag}-pv", data[:(last + 511) // 512 * 512])


def names_of(manifest_entries):
    names = set()
    for e in manifest_entries:
        names.update(part for part in e.get("path", "").split("/") if part)
    return names


def ntfs_seeds(seeds, tag, data, base):
    boot = data[base:base + 512]
    if boot[3:11] != b"NTFS    ":
        return
    cluster = le16(boot, 11) * boot[13]
    mft = base + le64(boot, 0x30) * cluster
    records = data[mft:mft + 8 * 1024]
    for i in range(8):
        if records[i * 1024:i * 1024 + 4] == b"FILE":
            seeds.put("fuzz_file_record", f"{tag}-record{i}", records[i * 1024:(i + 1) * 1024])
    # The boot sector with its MFT moved to cluster 1, records 0 to 7 behind it.
    moved = bytearray(boot) + bytes(max(0, cluster - 512)) + records
    struct.pack_into("<Q", moved, 0x30, 1)
    seeds.put("fuzz_file_record", f"{tag}-volume", bytes(moved))


def partition_seeds(seeds, tag, data):
    if data[510:512] != b"\x55\xaa":
        return
    seeds.put("fuzz_analyse_disk", f"{tag}-head", data[:64 * 512])
    if data[512:520] == b"EFI PART":
        seeds.put("fuzz_gpt", f"{tag}-gpt", data[:34 * 512])
    for i in range(4):
        entry = data[446 + 16 * i:462 + 16 * i]
        kind, start = entry[4], struct.unpack_from("<I", entry, 8)[0]
        at = start * 512
        if kind in (0x05, 0x0F, 0x85):
            chain = data[at:at + 512]
            seeds.put("fuzz_extended_chain", f"{tag}-ebr{i}", chain)
            first = struct.unpack_from("<I", chain, 446 + 8)[0]
            xfs_seeds(seeds, f"{tag}-p{i}-logical", data, at + first * 512)
        elif kind:
            xfs_seeds(seeds, f"{tag}-p{i}", data, at)
            ntfs_seeds(seeds, f"{tag}-p{i}", data, at)
    if data[512:520] == b"EFI PART":
        entries = struct.unpack_from("<Q", data, 512 + 72)[0] * 512
        for i in range(struct.unpack_from("<I", data, 512 + 80)[0]):
            at = entries + i * 128
            first = struct.unpack_from("<Q", data, at + 32)[0] * 512
            if first:
                xfs_seeds(seeds, f"{tag}-gpt{i}", data, first)
                ntfs_seeds(seeds, f"{tag}-gpt{i}", data, first)


def main():
    if len(sys.argv) < 2:
        sys.exit(__doc__)
    seeds = Seeds(sys.argv[1])
    samples = sys.argv[2] if len(sys.argv) > 2 else None
    names = set()

    xfs_dir = os.path.join(FIXTURES, "xfs")
    for manifest in sorted(os.listdir(xfs_dir)):
        if not manifest.endswith(".json"):
            continue
        with open(os.path.join(xfs_dir, manifest)) as f:
            doc = json.load(f)
        names |= names_of(doc.get("entries", []))
        data = lzma.open(os.path.join(xfs_dir, doc["image"])).read()
        tag = manifest[:-5]
        xfs_seeds(seeds, tag, data, doc.get("volumeOffset", 0))
        partition_seeds(seeds, tag, data)

    lvm_dir = os.path.join(FIXTURES, "lvm")
    for image in sorted(os.listdir(lvm_dir)):
        if image.endswith(".img.xz"):
            lvm_seeds(seeds, image[:-7], lzma.open(os.path.join(lvm_dir, image)).read())

    if samples:
        for image in ("sample.img", "sample-gpt.img"):
            path = os.path.join(samples, image)
            if os.path.exists(path):
                with open(path, "rb") as f:
                    partition_seeds(seeds, image[:-4], f.read())
        path = os.path.join(samples, "sample.json")
        if os.path.exists(path):
            with open(path) as f:
                for disk in json.load(f).get("disks", []):
                    for volume in disk.get("volumes", []):
                        names |= names_of(volume.get("entries", []))

    for name in sorted(names)[:300]:
        seeds.put("fuzz_name_rules", re.sub(r"[^A-Za-z0-9._-]", "_", name)[:60] + f"-{len(name)}", name.encode())

    for target in sorted(seeds.count):
        print(f"{target}: {seeds.count[target]} seeds")


if __name__ == "__main__":
    main()
