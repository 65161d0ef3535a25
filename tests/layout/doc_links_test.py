#!/usr/bin/env python3
"""Every relative link of README.md and docs/*.md leads somewhere.

A link's file (or folder) must exist inside the source folder, and its
anchor, when it names one, must be a heading of the Markdown file it points
into, spelled as the usual renderers spell it (lower case, punctuation
dropped, spaces as hyphens, a repeated heading numbered). Links with a
scheme (https:, mailto:) are left alone; links inside code are no links.

Before the source folder is checked, the check is run over a small folder of
its own whose broken links it must find, so that a check that finds nothing
never passes.

Usage: doc_links_test.py --source SOURCE_DIR
"""

import argparse
import glob
import os
import re
import sys
import tempfile

LINK = re.compile(r"\[(?:[^\]\\]|\\.)*\]\(\s*<?([^)\s>]*)>?(?:\s+\"[^\"]*\")?\s*\)")
REFERENCE = re.compile(r"^\s{0,3}\[[^\]]+\]:\s*<?(\S+?)>?(?:\s+\"[^\"]*\")?\s*$")
HEADING = re.compile(r"^\s{0,3}(#{1,6})\s+(.*?)\s*#*\s*$")
FENCE = re.compile(r"^\s{0,3}(```|~~~)")


def prose_lines(text):
    """The lines of a Markdown text with code taken out: fenced and indented
    blocks become empty lines, code spans empty spans. Line numbers stay."""
    lines = []
    fenced = False
    indented = False
    previous_blank = True
    for line in text.split("\n"):
        if FENCE.match(line):
            fenced = not fenced
            lines.append("")
            continue
        if fenced:
            lines.append("")
            continue
        blank = not line.strip()
        starts_block = (line.startswith("    ") or line.startswith("\t")) and (previous_blank or indented)
        indented = starts_block or (indented and blank)
        previous_blank = blank
        if starts_block:
            lines.append("")
            continue
        lines.append(re.sub(r"`+[^`]*`+", "``", line))
    return lines


def slug(heading):
    text = re.sub(r"\[([^\]]*)\]\([^)]*\)", r"\1", heading)
    text = text.replace("`", "").strip().lower()
    text = re.sub(r"[^\w\- ]", "", text)
    return text.replace(" ", "-")


def anchors(path):
    found = set()
    counts = {}
    with open(path, encoding="utf-8") as f:
        for line in headings_of(f):
            base = slug(line)
            n = counts.get(base, 0)
            counts[base] = n + 1
            found.add(base if n == 0 else "%s-%d" % (base, n))
    return found


def headings_of(f):
    fenced = False
    for line in f:
        if FENCE.match(line):
            fenced = not fenced
            continue
        m = HEADING.match(line.rstrip("\n"))
        if m and not fenced:
            yield m.group(2)


def links(path):
    """(line number, target) of every link of the file."""
    with open(path, encoding="utf-8") as f:
        lines = prose_lines(f.read())
    out = []
    # Link texts may run over a line break: the paragraph is searched whole,
    # each link placed at the line it starts on.
    starts = []
    joined = ""
    for n, line in enumerate(lines, 1):
        starts.append((len(joined), n))
        joined += line + "\n"
        m = REFERENCE.match(line)
        if m:
            out.append((n, m.group(1)))

    def line_of(offset):
        number = 1
        for start, n in starts:
            if start > offset:
                break
            number = n
        return number

    for m in LINK.finditer(joined):
        out.append((line_of(m.start()), m.group(1)))
    return out


def broken_links(source, files):
    source = os.path.realpath(source)
    problems = []
    for path in files:
        where = os.path.relpath(path, source)
        for line, target in links(path):
            if not target or re.match(r"^[A-Za-z][A-Za-z0-9+.-]*:", target):
                continue
            name, _, anchor = target.partition("#")
            resolved = os.path.realpath(os.path.join(os.path.dirname(path), name)) if name else path
            if not (resolved == source or resolved.startswith(source + os.sep)):
                problems.append("%s:%d: %s leads out of the source folder" % (where, line, target))
                continue
            if not os.path.exists(resolved):
                problems.append("%s:%d: %s: no such file" % (where, line, target))
                continue
            if anchor:
                if not resolved.endswith(".md") or os.path.isdir(resolved):
                    problems.append("%s:%d: %s: an anchor into a file that is not Markdown" % (where, line, target))
                elif anchor not in anchors(resolved):
                    problems.append("%s:%d: %s: no heading makes the anchor #%s" % (where, line, target, anchor))
    return problems


def documents(source):
    return [os.path.join(source, "README.md")] + sorted(glob.glob(os.path.join(source, "docs", "*.md")))


def check_the_check():
    """The check over a folder whose broken links are known."""
    with tempfile.TemporaryDirectory() as root:
        os.makedirs(os.path.join(root, "docs"))
        with open(os.path.join(root, "README.md"), "w", encoding="utf-8") as f:
            f.write("# Top\n\n"
                    "See [the server](docs/server.md), [its files](docs/server.md#its-files),\n"
                    "[a line-broken\ntext](docs/server.md#the-write-limit) and [mail](https://example.org).\n"
                    "Broken: [gone](docs/gone.md) and [anchor](docs/server.md#no-such-heading).\n"
                    "Code is no link: `[x](nowhere.md)`\n\n"
                    "    [y](nowhere-either.md)\n")
        with open(os.path.join(root, "docs", "server.md"), "w", encoding="utf-8") as f:
            f.write("# The server, `TAVOsvr`\n\n## Its files\n\n## The write limit\n\n## 替换记录 with `<原记录值>`\n\n"
                    "[back](../README.md#top), [same page](#替换记录-with-原记录值), [out](../../x.md),\n"
                    "[wrong](#the-server)\n")
        found = broken_links(root, documents(root))
        expected = [
            "README.md:6: docs/gone.md: no such file",
            "README.md:6: docs/server.md#no-such-heading: no heading makes the anchor #no-such-heading",
            "docs/server.md:9: ../../x.md leads out of the source folder",
            "docs/server.md:10: #the-server: no heading makes the anchor #the-server",
        ]
        if sorted(found) != sorted(expected):
            print("the link check itself is wrong: over its own sample it found")
            print("\n".join("  " + p for p in found) or "  nothing")
            print("where it must find")
            print("\n".join("  " + p for p in expected))
            return False
    return True


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--source", required=True)
    args = parser.parse_args()
    if not check_the_check():
        return 1
    files = documents(args.source)
    problems = broken_links(args.source, files)
    for p in problems:
        print(p)
    if problems:
        print("%d broken link(s) in README.md and docs/" % len(problems))
        return 1
    print("every link of %d files resolves" % len(files))
    return 0


if __name__ == "__main__":
    sys.exit(main())
