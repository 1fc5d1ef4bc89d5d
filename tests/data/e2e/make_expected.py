#!/usr/bin/env python3
"""Writes panelA.expected.tbl: the table file that the end-to-end test's first panel must
have after its first save (tests/e2e/PanelWorkflowTest.cpp builds it through the windows).

Written line by line from the file format's rules, independently of the program's writer.
Run from this folder: python3 make_expected.py

panelA.expected.bmp is the program's own picture of that panel (the grid with one label);
the test checks it against an independently drawn grid outside the label, so only the
label's glyphs come from the program. When the label font changes, the test saves the
picture it got under the temporary folder; look at it, then copy it here."""

BUFFALO = "<バッファローリモコンデータ>"
EXTERNAL = "<外部コマンド>"


def code_text(seed):
    """A learned code the simulator is told to send: 240 bytes counting up from seed, as
    480 upper-case hexadecimal digits."""
    return "".join("%02X" % ((seed + i) & 0xFF) for i in range(240))


def lines(*ls):
    return "".join(l + "\n" for l in ls)


# 4 x 3 buttons of 60 x 30 pixels. Cell codes, row by row (index = row * 4 + column):
#   0 relay 12 on for one second   1 relay 3 until clicked   2 relay 31 toggle
#   3 learned remote, key 03, two codes, "wait for the next send"
#   4 switch to panel b   5 external program (key letter 0)   6 close
#   7 external program (key letter 1)   8 none (was close)   9 untouched
#   10 learned remote, key 0A (the index in hexadecimal), one code, "may be repeated"
#   11 untouched
grid = ["XC &" "X3 -" "XV  " "03 N",
        "Gb  " "R0  " "Q   " "R1  ",
        "    " "    " "0A +" "    "]

table = lines(
    "機器操作A.bmp",
    "60,30,4,3",
    *grid,
    "",
    BUFFALO,
    "    03='テレビ",
    "    03=SendPortＢ黄",
    "    03=電源\t" + code_text(0x10),
    "    03=入力切替\t" + code_text(0x80),
    "",
    "    0A='",
    "    0A=SendPortＡ黒",
    "    0A=\t" + code_text(0xC3),
    "",
    "<END>",
    "",
    EXTERNAL,
    "0=C:\\表示\\run.exe /x",
    "1=notepad.exe メモ.txt",
    "<END>")

with open("panelA.expected.tbl", "wb") as f:
    f.write(table.replace("\n", "\r\n").encode("cp932"))
