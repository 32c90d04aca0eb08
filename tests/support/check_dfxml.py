#!/usr/bin/env python3
"""Checks a recovery report against what was written and the image it was read from.

usage: check_dfxml.py REPORT DESTINATION IMAGE

For every fileobject: the SHA-256 of the written file equals its hashdigest, and every byte
run with an img_offset holds on the image the bytes the written file holds at file_offset
(unreadable ranges excepted, which must read as zeros in the output). Prints one JSON object:
{"files": {filename: {"sha256", "written", "type", "unreadable"}}, "runsChecked": N,
"errors": [...]}.
"""
import hashlib
import json
import os
import sys
import xml.etree.ElementTree as ET

NS = {"d": "http://www.forensicswiki.org/wiki/Category:Digital_Forensics_XML",
      "v": "urn:vellumar:recovery-report"}


def main():
    report, destination, image = sys.argv[1:4]
    root = ET.parse(report).getroot()
    files, errors, runs_checked = {}, [], 0
    with open(image, "rb") as img:
        for fo in root.iter("{%s}fileobject" % NS["d"]):
            name = fo.findtext("d:filename", namespaces=NS)
            written = fo.findtext("v:written_as", namespaces=NS)
            kind = fo.findtext("d:name_type", namespaces=NS)
            digest = fo.findtext("d:hashdigest[@type='sha256']", namespaces=NS)
            unreadable = [(int(u.get("file_offset")), int(u.get("len")))
                          for u in fo.findall("v:unreadable", NS)]
            files[name] = {"sha256": digest, "written": written, "type": kind,
                           "unreadable": sum(n for _, n in unreadable)}
            if kind != "r":
                continue
            path = os.path.join(destination, written)
            with open(path, "rb") as f:
                data = f.read()
            if int(fo.findtext("d:filesize", namespaces=NS)) != len(data):
                errors.append("%s: filesize is not the written length" % name)
            if hashlib.sha256(data).hexdigest() != digest:
                errors.append("%s: hashdigest is not the written file's" % name)
            for off, n in unreadable:
                if data[off:off + n].strip(b"\0"):
                    errors.append("%s: unreadable range %d+%d not zeros" % (name, off, n))
            for run in fo.iter("{%s}byte_run" % NS["d"]):
                if run.get("img_offset") is None:
                    continue
                off, n = int(run.get("file_offset")), int(run.get("len"))
                img.seek(int(run.get("img_offset")))
                source = img.read(n)
                for u_off, u_n in unreadable:  # bytes the image does not hold read as zeros
                    lo, hi = max(off, u_off), min(off + n, u_off + u_n)
                    if lo < hi:
                        source = source[:lo - off] + b"\0" * (hi - lo) + source[hi - off:]
                source = source.ljust(n, b"\0")
                runs_checked += 1
                if source != data[off:off + n]:
                    errors.append("%s: byte run at file offset %d differs from the image" % (name, off))
    json.dump({"files": files, "runsChecked": runs_checked, "errors": errors}, sys.stdout)


if __name__ == "__main__":
    main()
