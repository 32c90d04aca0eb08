#!/usr/bin/env python3
"""The SHA-256 of every regular file below a folder, by relative path, to check a recovery
against its source: tree_manifest.py DIR > MANIFEST, or tree_manifest.py --check MANIFEST DIR
(prints how many files are byte-exact and every one missing, extra or different; exit 1 on
any). A manifest line is "SHA256  SIZE  PATH"."""
import hashlib
import os
import sys
from multiprocessing import Pool


def digest(path):
    h = hashlib.sha256()
    with open(path, "rb") as f:
        while chunk := f.read(1 << 20):
            h.update(chunk)
    return h.hexdigest()


def files(root):
    for top, _, names in os.walk(root):
        for name in names:
            path = os.path.join(top, name)
            if os.path.isfile(path) and not os.path.islink(path):
                yield os.path.relpath(path, root)


def manifest(root):
    paths = sorted(files(root))
    with Pool(8) as pool:
        sums = pool.map(digest, [os.path.join(root, p) for p in paths], chunksize=256)
    return {p: (s, os.path.getsize(os.path.join(root, p))) for p, s in zip(paths, sums)}


def main():
    if sys.argv[1] != "--check":
        for path, (s, size) in manifest(sys.argv[1]).items():
            print(f"{s}  {size}  {path}")
        return 0
    want = {}
    with open(sys.argv[2]) as f:
        for line in f:
            s, size, path = line.rstrip("\n").split("  ", 2)
            want[path] = (s, int(size))
    got = manifest(sys.argv[3])
    bad = [f"missing {p}" for p in want if p not in got] + [f"extra {p}" for p in got if p not in want]
    bad += [f"differs {p}" for p in want if p in got and got[p] != want[p]]
    for b in bad[:20]:
        print(b, file=sys.stderr)
    exact = sum(1 for p in want if got.get(p) == want[p])
    print(f"{exact} of {len(want)} files byte-exact" + (f", {len(bad)} wrong" if bad else ""))
    return 1 if bad else 0


if __name__ == "__main__":
    sys.exit(main())
