#!/usr/bin/env python3
"""Writes the golden table files: NAME.tbl (input) and NAME.expected.tbl (what the writer
must produce after reading NAME.tbl, answering Yes to every question).

The expected files are written out line by line from the file format's rules, independently
of the program's writer. Run from this folder: python3 make_golden.py"""

ALPHABET = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"
BUFFALO = "<バッファローリモコンデータ>"
EXTERNAL = "<外部コマンド>"
PORTS = ["Ａ黄", "Ａ黒", "Ｂ黄", "Ｂ黒"]


def code(memo, fill):
    """A learned-code text: per-code memo, TAB, 480 hex digits of one repeated byte."""
    return memo + "\t" + ("%02X" % fill) * 240


def save(name, text, newline="\r\n"):
    data = text.replace("\n", newline).encode("cp932")
    with open(name, "wb") as f:
        f.write(data)


def lines(*ls):
    return "".join(l + "\n" for l in ls)


# --- canonical: a canonical file comes back byte for byte. ---
canonical = lines(
    "panel.bmp", "60,40,3,2", "01 +X5 &R0  ", "Gb  Q       ", "",
    BUFFALO, "    01='テレビ", "    01=SendPortＢ黄", "    01=" + code("電源", 0x12),
    "    01=" + code("", 0xFF), "", "<END>", "", EXTERNAL, "0=notepad.exe 表示.txt", "<END>")
save("canonical.tbl", canonical)
save("canonical.expected.tbl", canonical)

# --- hand-edited: LF line ends, blanks in the size line, short rows, comments, indentation,
# stale key letters, a memo after the codes, lines that match no cell. ---
hand = lines(
    "panel.bmp", " 80, 60 ,4,2", "00 +R7  X3-", "Q   05 NG5", "",
    BUFFALO + "  ' the tag's first word is enough",
    "' a comment", "   ' an indented comment with 00=something", "\t00='リビング",
    "  00 port=SendPortＡ黒", "    00=" + code("電源", 0x01), "    00=", "00",
    "05=SendPortＢ黒", "05=" + code("入力切替", 0xA5), "05='テレビ", "77=" + code("どこにもない", 0x77),
    "   <END>", "", EXTERNAL, "7=calc.exe", "x=no such cell", "<END>")
save("hand-edited.tbl", hand, newline="\n")
save("hand-edited.expected.tbl", lines(
    "panel.bmp", "80,60,4,2", "00 +R0  X3-     ", "Q   05 NG5      ", "",
    BUFFALO, "    00='リビング", "    00=SendPortＡ黒", "    00=" + code("電源", 0x01), "",
    "    05='テレビ", "    05=SendPortＢ黒", "    05=" + code("入力切替", 0xA5), "",
    "<END>", "", EXTERNAL, "0=calc.exe", "<END>"))

# --- carried and discarded lines after the sections; blank lines are not carried ---
carried = lines(
    "panel.bmp", "60,40,2,1", "R   Q   ", "", BUFFALO, "<END>", "", EXTERNAL, " =run.bat", "<END>",
    "<リモコンデータ> the rest of the line is dropped", "  リモコン", "データ  trailing words",
    "<OTHER-DATA>", "01=dropped", "  <END>", "dropped too", "<END>", "<", "")
save("carried.tbl", carried)
save("carried.expected.tbl", lines(
    "panel.bmp", "60,40,2,1", "R0  Q   ", "", BUFFALO, "<END>", "", EXTERNAL, "0=run.bat", "<END>",
    "<リモコンデータ>", "リモコン", "データ", "<"))

# --- every command kind: none, relays with each action, learned remotes with each modifier
# (one with no codes), panel switch, external programs (one never written), close ---
kinds = lines(
    "kinds.bmp", "50,50,6,2", "    X0& X1  XV- 04 +R   ", "06 -Gz  Q   09 NRZ  X9  ", "",
    BUFFALO, "    04='電源", "    04=SendPortＡ黄", "    04=" + code("入", 0x10),
    "    04=" + code("切", 0x20), "", "    06='", "    06=SendPortＢ黄", "    06=" + code("", 0x30),
    "", "    09='メモだけ", "    09=SendPortＢ黒", "", "<END>", "", EXTERNAL,
    " =prog a", "Z=notepad.exe C:\\表示.txt", "<END>")
save("kinds.tbl", kinds)
save("kinds.expected.tbl", lines(
    "kinds.bmp", "50,50,6,2", "    X0& X1  XV- 04 +R0  ", "06 -Gz  Q   09 NR1  X9  ", "",
    BUFFALO, "    04='電源", "    04=SendPortＡ黄", "    04=" + code("入", 0x10),
    "    04=" + code("切", 0x20), "", "    06='", "    06=SendPortＢ黄", "    06=" + code("", 0x30),
    "", "    09='メモだけ", "    09=SendPortＢ黒", "", "<END>", "", EXTERNAL,
    "0=prog a", "1=notepad.exe C:\\表示.txt", "<END>"))

# --- maximal: 24 columns, 40 rows, nine codes with long memos in every learned-remote cell,
# 62 external programs (every key letter) with stale letters in the input ---
COLS, ROWS = 24, 40
cells = []
learned = {}
external = {}  # index -> (stale key, command line)
k = 0
for i in range(COLS * ROWS):
    if i < 160 and i % 4 == 0:
        key = "%02X" % i
        cells.append(key + " " + " +-N"[i // 4 % 4])
        learned[i] = key
    elif i >= 160 and (i - 160) % 3 == 0 and k < 62:
        stale = ALPHABET[(k * 7) % 62]
        cells.append("R" + stale + "  ")
        external[i] = (stale, "C:\\Program Files\\表示%02d\\prog.exe /option %d" % (k, i))
        k += 1
    else:
        cells.append(["X%s& " % ALPHABET[i % 32], "G%s  " % ALPHABET[i % 62], "Q   ", "    "][i % 4])
assert k == 62


def memo(i):
    return ("機器%03d・" % i) + "長いメモ" * 30


def percode(i, n):
    return ("コード%d-%d：" % (i, n)) + "説明" * 60


def maximal(fresh):
    out = ["max.bmp", "32,24,%d,%d" % (COLS, ROWS)]
    keys = {}
    n = 0
    row = ""
    for i, c in enumerate(cells):
        if c[0] == "R":
            if fresh:
                c = "R" + ALPHABET[n] + "  "
            keys[i] = c[1]
            n += 1
        row += c
        if (i + 1) % COLS == 0:
            out.append(row)
            row = ""
    out += ["", BUFFALO]
    for i, key in learned.items():
        out += ["    %s='%s" % (key, memo(i)), "    %s=SendPort%s" % (key, PORTS[i % 4])]
        out += ["    %s=%s" % (key, code(percode(i, n), (i + n) % 256)) for n in range(9)]
        out.append("")
    out += ["<END>", "", EXTERNAL]
    out += ["%s=%s" % (keys[i], cmd) for i, (_, cmd) in external.items()]
    out.append("<END>")
    return lines(*out)


save("maximal.tbl", maximal(False))
save("maximal.expected.tbl", maximal(True))

# --- shared keys: three cells with key 05 (hand-edited); reading gives the key's lines to the
# first of them, so only that cell's lines are written, and a second save changes nothing.
# A key whose second byte is "=": its own "=" ends the key, so no second one is written. ---
shared = lines(
    "shared.bmp", "40,40,4,1", "05 +05 -05 N5= +", "", BUFFALO,
    "05='テレビ", "05=SendPortＢ黒", "05=" + code("電源", 0x05),
    "5='ビデオ", "5=SendPortＡ黒", "5=" + code("再生", 0x5E), "<END>")
save("shared.tbl", shared)
save("shared.expected.tbl", lines(
    "shared.bmp", "40,40,4,1", "05 +05 -05 N5= +", "", BUFFALO,
    "    05='テレビ", "    05=SendPortＢ黒", "    05=" + code("電源", 0x05), "",
    "    5='ビデオ", "    5=SendPortＡ黒", "    5=" + code("再生", 0x5E), "",
    "<END>", "", EXTERNAL, "<END>"))
