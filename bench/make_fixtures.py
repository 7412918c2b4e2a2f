#!/usr/bin/env python3
"""Writes the inputs of scripts/bench into a directory of its own.

  make_fixtures.py DIR BASEURL

BASEURL is where DIR will be served ("http://127.0.0.1:PORT"). It writes:

  big/element-256.dxl, big/element-1024.dxl   one form of 256 MiB and 1 GiB:
                      items of 64 KiB, base64 raw data and text in turn
  big/manifest-256.xml, big/manifest-1024.xml  a manifest of that one element
  manifest/manifest-65536.xml                  256 sets of 256 elements
  many/NNNNN.dxl                               65,536 forms of about 2 KiB
  many/manifest-N.xml                          the first N of them (1, 1,024,
                      16,384, 65,536), in sets of 256
  many/curl-N.txt                              the same URLs as a curl -K list

BENCH_ONLY (the groups of run_bench.py) leaves out what none of its groups
reads: the great elements but for great and limits, the forms past 16,384
but for small.
"""

import base64
import hashlib
import os
import sys

ITEM_BYTES = 64 * 1024
SET_SIZE = 256


def write_big(path, total_bytes):
    raw = bytes((i * 7 + 3) % 256 for i in range(ITEM_BYTES * 3 // 4))
    raw_text = base64.b64encode(raw).decode("ascii")
    words = "service call closed by the engineer on site "
    text = (words * (ITEM_BYTES // len(words) + 1))[:ITEM_BYTES]
    head = ('<?xml version="1.0" encoding="UTF-8"?>\n'
            '<form xmlns="urn:quorvane:dxl" name="Great Form">\n'
            '<noteinfo unid="0123456789ABCDEF0123456789ABCDEF"/>\n')
    tail = "</form>\n"
    with open(path, "w", encoding="ascii") as out:
        out.write(head)
        written = len(head) + len(tail)
        n = 0
        while written < total_bytes:
            if n % 2 == 0:
                piece = '<item name="Raw%d"><rawitemdata type="0001">%s</rawitemdata></item>\n' % (n, raw_text)
            else:
                piece = '<item name="Text%d"><text>%s</text></item>\n' % (n, text)
            out.write(piece)
            written += len(piece)
            n += 1
        out.write(tail)


def manifest(path, name, sets, digests=None):
    """sets: a list of (set name, [(element name, url), ...]); digests: url to SHA256 value."""
    with open(path, "w", encoding="ascii") as out:
        out.write('<?xml version="1.0" encoding="UTF-8"?>\n')
        out.write('<DESIGNMANIFEST NAME="%s" VERSION="1.0">\n' % name)
        for set_name, elements in sets:
            out.write('<DESIGNSET NAME="%s">\n' % set_name)
            for element, url in elements:
                pinned = ' SHA256="%s"' % digests[url] if digests else ""
                out.write('<DESIGNELEMENT NAME="%s" TYPE="FORM"%s>\n%s\n</DESIGNELEMENT>\n' % (element, pinned, url))
            out.write("</DESIGNSET>\n")
        out.write("</DESIGNMANIFEST>\n")


def sets_of(urls):
    """The forms of urls in sets of SET_SIZE, the last one shorter when they do not fill it."""
    return [("Set %03d" % s, [("Form %05d" % i, urls[i]) for i in range(start, min(len(urls), start + SET_SIZE))])
            for s, start in enumerate(range(0, len(urls), SET_SIZE))]


def small_form(name):
    fields = "".join("<text>Field%02d</text>" % i for i in range(12))
    pars = "".join('<par>Label %02d: <field name="Field%02d" type="text" kind="editable"/></par>\n' % (i, i)
                   for i in range(12))
    body = ('<?xml version="1.0" encoding="UTF-8"?>\n'
            '<form xmlns="urn:quorvane:dxl" name="%s" alias="%s-alias">\n'
            '<item name="$Fields"><textlist>%s</textlist></item>\n'
            '<item name="$WindowTitle"><text>"%s"</text></item>\n'
            '<item name="$Body"><richtext>\n%s</richtext></item>\n'
            '</form>\n') % (name, name, fields, name, pars)
    pad = 2048 - len(body)
    if pad > 40:
        body = body.replace("</form>", '<item name="Note"><text>%s</text></item>\n</form>' % ("x" * (pad - 40)))
    return body


def main():
    root, base = sys.argv[1], sys.argv[2].rstrip("/")
    for sub in ("big", "manifest", "many"):
        os.makedirs(os.path.join(root, sub), exist_ok=True)

    only = [name for name in os.environ.get("BENCH_ONLY", "").split(",") if name]
    great = not only or "great" in only or "limits" in only
    forms = 65536 if not only or "small" in only else 16384
    for mib in (256, 1024) if great else ():
        dxl = os.path.join(root, "big", "element-%d.dxl" % mib)
        if not os.path.exists(dxl) or os.path.getsize(dxl) < mib << 20:
            write_big(dxl, mib << 20)
        manifest(os.path.join(root, "big", "manifest-%d.xml" % mib), "Great", [
            ("Main", [("Great Form", "%s/big/element-%d.dxl" % (base, mib))])])

    manifest(os.path.join(root, "manifest", "manifest-65536.xml"), "Wide", [
        ("Set %03d" % s, [("Element %03d-%03d" % (s, e), "%s/many/%05d.dxl" % (base, (s * SET_SIZE + e) % 16384))
                          for e in range(SET_SIZE)])
        for s in range(256)])

    digests = {}
    for i in range(forms):
        form = small_form("Form %05d" % i)
        with open(os.path.join(root, "many", "%05d.dxl" % i), "w", encoding="ascii") as out:
            out.write(form)
        digests["%s/many/%05d.dxl" % (base, i)] = hashlib.sha256(form.encode("ascii")).hexdigest()
    for count in (1, 1024, 16384, 65536):
        if count > forms:
            continue
        urls = ["%s/many/%05d.dxl" % (base, i) for i in range(count)]
        manifest(os.path.join(root, "many", "manifest-%d.xml" % count), "Many", sets_of(urls))
        if count == 1024:
            manifest(os.path.join(root, "many", "manifest-1024-pinned.xml"), "Many", sets_of(urls), digests)
        with open(os.path.join(root, "many", "curl-%d.txt" % count), "w", encoding="ascii") as out:
            for url in urls:
                out.write('url = "%s"\n' % url)


if __name__ == "__main__":
    main()
