#!/usr/bin/env python3
"""Checks the rendered user's guide: one file that stands alone.

Every in-page link (href="#...") must lead to an element of that id, every picture must be
inside the file (a data: address), and nothing may be loaded from elsewhere, so that the
guide shows whole wherever it is copied. Exit status 1 with the faults listed.
"""
import html.parser
import sys


class Guide(html.parser.HTMLParser):
    def __init__(self):
        super().__init__()
        self.ids = set()
        self.links = []
        self.outside = []
        self.headings = 0

    def handle_starttag(self, tag, attrs):
        a = dict(attrs)
        if "id" in a:
            self.ids.add(a["id"])
        if tag in ("h1", "h2", "h3"):
            self.headings += 1
        href = a.get("href")
        if tag == "a" and href and href.startswith("#"):
            self.links.append(href[1:])
        for name in ("src", "href"):
            value = a.get(name)
            if value is None or (tag == "a" and name == "href"):
                continue
            if not value.startswith("data:"):
                self.outside.append(f"<{tag} {name}={value[:80]}>")


def main():
    if len(sys.argv) != 2:
        print("usage: check-guide.py GUIDE.html", file=sys.stderr)
        return 2
    with open(sys.argv[1], encoding="utf-8") as f:
        guide = Guide()
        guide.feed(f.read())
    faults = [f"link to #{l}, which no heading or element has" for l in guide.links
              if l not in guide.ids]
    faults += [f"loaded from outside the file: {o}" for o in guide.outside]
    if guide.headings == 0:
        faults.append("no headings: not the guide")
    for fault in faults:
        print(fault)
    print(f"{len(guide.links)} in-page links, {len(guide.ids)} ids, {guide.headings} headings")
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main())
