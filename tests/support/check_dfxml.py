#!/usr/bin/env python3
"""Checks a recovery report against what was written and the image it was read from.

usage: check_dfxml.py REPORT DESTINATION IMAGE

For every fileobject: the SHA-256 of the written file equals its hashdigest, every byte run
with an img_offset holds on the image the bytes the written file holds at file_offset, and every
unreadable run (fill="0" type="unreadable") reads as zeros in the output. The written path comes
from the fileobject's <?vellumar written_as="..."?> instruction. Prints one JSON object:
{"files": {filename: {"sha256", "written", "type", "unreadable"}}, "runsChecked": N,
"errors": [...]}.
"""
import hashlib
import json
import os
import re
import sys
import xml.etree.ElementTree as ET
from xml.sax.saxutils import unescape

NS = {"d": "http://www.forensicswiki.org/wiki/Category:Digital_Forensics_XML"}


def vellumar_values(element):
    """The pseudo-attributes of the element's <?vellumar ...?> instructions."""
    values = {}
    for child in element:
        if child.tag is ET.ProcessingInstruction and child.text.startswith("vellumar "):
            for name, value in re.findall(r'(\w+)="([^"]*)"', child.text):
                values[name] = unescape(value, {"&quot;": '"'})
    return values


def main():
    report, destination, image = sys.argv[1:4]
    parser = ET.XMLParser(target=ET.TreeBuilder(insert_pis=True))
    root = ET.parse(report, parser).getroot()
    files, errors, runs_checked = {}, [], 0
    with open(image, "rb") as img:
        for fo in root.iter("{%s}fileobject" % NS["d"]):
            name = fo.findtext("d:filename", namespaces=NS)
            written = vellumar_values(fo).get("written_as")
            kind = fo.findtext("d:name_type", namespaces=NS)
            digest = fo.findtext("d:hashdigest[@type='sha256']", namespaces=NS)
            runs = fo.findall("d:byte_runs/d:byte_run", NS)
            unreadable = [(int(r.get("file_offset")), int(r.get("len")))
                          for r in runs if r.get("type") == "unreadable"]
            files[name] = {"sha256": digest, "written": written, "type": kind,
                           "unreadable": sum(n for _, n in unreadable)}
            if written is None:
                errors.append("%s: no written_as" % name)
                continue
            if kind != "r":
                continue
            with open(os.path.join(destination, written), "rb") as f:
                data = f.read()
            if int(fo.findtext("d:filesize", namespaces=NS)) != len(data):
                errors.append("%s: filesize is not the written length" % name)
            if hashlib.sha256(data).hexdigest() != digest:
                errors.append("%s: hashdigest is not the written file's" % name)
            for off, n in unreadable:
                if data[off:off + n].strip(b"\0"):
                    errors.append("%s: unreadable range %d+%d not zeros" % (name, off, n))
            for run in runs:
                if run.get("img_offset") is None or run.get("type") == "unreadable":
                    continue
                off, n = int(run.get("file_offset")), int(run.get("len"))
                img.seek(int(run.get("img_offset")))
                source = img.read(n).ljust(n, b"\0")  # a read past the image's end
                runs_checked += 1
                if source != data[off:off + n]:
                    errors.append("%s: byte run at file offset %d differs from the image" % (name, off))
    json.dump({"files": files, "runsChecked": runs_checked, "errors": errors}, sys.stdout)


if __name__ == "__main__":
    main()
