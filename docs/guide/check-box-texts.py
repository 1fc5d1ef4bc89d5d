#!/usr/bin/env python3
"""Every text the program shows in a message box is in the user guide's messages.

Reads the program's sources for the texts given to a message box (MessageBox::warning, info,
question, questionWithDetails), to a refusal of the command editor (refused), and returned
by the functions whose names end in Text; a text built with %1 is looked for piece by piece
(each piece of three characters or more, between the %n and the line breaks). A text that
needs no entry is in ALLOWED with the reason.

Usage: check-box-texts.py SOURCE_ROOT GUIDE.md
"""
import re
import sys
from pathlib import Path

PRODUCT = ["app", "editor", "panel", "device", "platform"]

# Texts that are not messages a user must look up, each with why.
ALLOWED = {
    "%1分前": "part of the lock message's time, which the guide shows as …",
    "%1時間前": "the same",
    "%1日前": "the same",
    "（%1 MiB を超えています）": "a reason within a problem mark of the panel list, not a box",
    "（ファイルではありません）": "the same",
    "（ファイルがありません）": "the same",
    "（読めません）": "the same",
}

LITERAL = re.compile(r'QStringLiteral\(\s*((?:u?"(?:[^"\\]|\\.)*"\s*)+)\)')
PIECE = re.compile(r'u?"((?:[^"\\]|\\.)*)"')
# Where a box text starts: the call, then its arguments up to the closing parenthesis.
BOX_CALL = re.compile(r'MessageBox::(?:warning|info|question|questionWithDetails)\s*\(|'
                      r'\brefused\s*\(')
TEXT_FUNCTION = re.compile(r'\nQString\s+(?:\w+::)*\w+Text\s*\([^)]*\)\s*(?:const\s*)?\{')


def literal_text(match):
    text = "".join(PIECE.findall(match.group(1)))
    return text.replace('\\n', '\n').replace('\\"', '"').replace('\\\\', '\\')


def call_span(source, start):
    """The text from start to the parenthesis that closes the one opened just before it."""
    depth = 1
    i = start
    in_string = False
    while i < len(source) and depth > 0:
        c = source[i]
        if in_string:
            if c == '\\':
                i += 1
            elif c == '"':
                in_string = False
        elif c == '"':
            in_string = True
        elif c == '(':
            depth += 1
        elif c == ')':
            depth -= 1
        i += 1
    return source[start:i]


def body_span(source, start):
    depth = 1
    i = start
    while i < len(source) and depth > 0:
        if source[i] == '{':
            depth += 1
        elif source[i] == '}':
            depth -= 1
        i += 1
    return source[start:i]


def japanese(text):
    return any(ord(c) > 0x3000 for c in text)


def box_texts(root):
    found = {}
    for folder in PRODUCT:
        for path in sorted((root / folder).rglob("*.cpp")):
            source = path.read_text(encoding="utf-8")
            spans = [call_span(source, m.end()) for m in BOX_CALL.finditer(source)]
            spans += [body_span(source, m.end()) for m in TEXT_FUNCTION.finditer(source)]
            for span in spans:
                for m in LITERAL.finditer(span):
                    text = literal_text(m)
                    if japanese(text):
                        found.setdefault(text, f"{path.relative_to(root)}")
    return found


def pieces(text):
    return [p for p in re.split(r'%\d|\n', text) if len(p.strip()) >= 3]


def main():
    root = Path(sys.argv[1])
    guide = Path(sys.argv[2]).read_text(encoding="utf-8")
    # The guide writes a text's variable parts as …, and may wrap table cells.
    flat = guide.replace("\n", "")
    missing = []
    for text, where in sorted(box_texts(root).items(), key=lambda t: t[1]):
        if text in ALLOWED:
            continue
        absent = [p for p in pieces(text) if p.strip() not in flat]
        if absent:
            missing.append((where, text, absent))
    for where, text, absent in missing:
        print(f"{where}: not in the guide: {text!r} (missing {absent!r})")
    print(f"{len(missing)} box texts missing from the guide")
    return 1 if missing else 0


if __name__ == "__main__":
    sys.exit(main())
