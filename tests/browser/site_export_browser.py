#!/usr/bin/env python3
"""The page of `kikipanel-cli site export` in a real browser (Debian's chromium through
chromium-driver and python3-selenium): the example site, with panel 0's bitmap made of one
colour per cell, is exported and opened from the file; switch cells lead where the host
would switch, 閉じる back to the index, titles tell the commands, the keyboard reaches the
cells, no request leaves the file, and the pixels of the cells on the screen are those of
the panel bitmap.

    site_export_browser.py KIKIPANEL-CLI EXAMPLE-FOLDER OUT-FOLDER

Exits 77 (skipped, saying why) only when chromium, its driver or selenium is not installed.
"""
import os
import shutil
import struct
import subprocess
import sys
import zlib

SKIP = 77


def skip(why):
    print(f"SKIP: {why}; the site page was not tested in a browser "
          "(scripts/install-deps installs chromium chromium-driver python3-selenium)")
    sys.exit(SKIP)


def bmp24(width, height, pixel):
    """A 24-bit bottom-up BMP of pixel(x, y) -> (r, g, b)."""
    stride = (width * 3 + 3) & ~3
    rows = []
    for y in range(height - 1, -1, -1):
        row = bytearray()
        for x in range(width):
            r, g, b = pixel(x, y)
            row += bytes((b, g, r))
        row += b"\0" * (stride - len(row))
        rows.append(bytes(row))
    data = b"".join(rows)
    header = struct.pack("<2sIHHI", b"BM", 54 + len(data), 0, 0, 54)
    info = struct.pack("<IiiHHIIiiII", 40, width, height, 1, 24, 0, len(data), 2835, 2835, 0, 0)
    return header + info + data


def png_pixels(png):
    """(width, height, pixel(x, y) -> (r, g, b)) of an 8-bit RGB or RGBA PNG."""
    assert png[:8] == b"\x89PNG\r\n\x1a\n"
    pos, idat, width = 8, b"", 0
    while pos < len(png):
        length, kind = struct.unpack(">I4s", png[pos:pos + 8])
        body = png[pos + 8:pos + 8 + length]
        if kind == b"IHDR":
            width, height, depth, colour, _, _, interlace = struct.unpack(">IIBBBBB", body)
            assert depth == 8 and colour in (2, 6) and interlace == 0, (depth, colour)
            channels = 3 if colour == 2 else 4
        elif kind == b"IDAT":
            idat += body
        pos += 12 + length
    raw = zlib.decompress(idat)
    stride = width * channels
    rows, prev, at = [], bytearray(stride), 0
    for _ in range(height):
        f, line = raw[at], bytearray(raw[at + 1:at + 1 + stride])
        at += 1 + stride
        for i in range(stride):
            a = line[i - channels] if i >= channels else 0
            b = prev[i]
            c = prev[i - channels] if i >= channels else 0
            if f == 1:
                line[i] = (line[i] + a) & 255
            elif f == 2:
                line[i] = (line[i] + b) & 255
            elif f == 3:
                line[i] = (line[i] + (a + b) // 2) & 255
            elif f == 4:
                p = a + b - c
                pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
                line[i] = (line[i] + (a if pa <= pb and pa <= pc else b if pb <= pc else c)) & 255
        rows.append(line)
        prev = line

    def pixel(x, y):
        row = rows[y]
        return tuple(row[x * channels:x * channels + 3])

    return width, height, pixel


def main():
    cli, example, out = sys.argv[1:4]
    chromium = shutil.which("chromium")
    driver_path = shutil.which("chromedriver")
    if not chromium or not driver_path:
        skip("chromium or chromedriver is not installed")
    try:
        from selenium import webdriver
        from selenium.webdriver.chrome.service import Service
        from selenium.webdriver.common.by import By
        from selenium.webdriver.common.keys import Keys
    except ImportError:
        skip("python3-selenium is not installed")

    site = os.path.join(out, "site")
    shutil.rmtree(site, ignore_errors=True)
    shutil.copytree(example, site)
    # Panel 0 is 4 x 1 cells of 40 x 30: each cell its own colour, a dark mark in cell 2.
    colours = [(200, 40, 40), (40, 160, 60), (30, 60, 200), (230, 200, 20)]

    def room0(x, y):
        if 80 + 5 <= x < 80 + 10 and 5 <= y < 10:
            return (0, 0, 0)
        return colours[x // 40]

    with open(os.path.join(site, "room0.bmp"), "wb") as f:
        f.write(bmp24(160, 30, room0))
    page = os.path.join(out, "site.html")
    subprocess.run([cli, "site", "export", site, "-o", page], check=True)

    options = webdriver.ChromeOptions()
    options.binary_location = chromium
    for arg in ("--headless=new", "--no-sandbox", "--disable-gpu", "--disable-dev-shm-usage",
                "--force-device-scale-factor=1", "--force-color-profile=srgb",
                "--window-size=1000,800", "--lang=ja"):
        options.add_argument(arg)
    options.set_capability("goog:loggingPrefs", {"performance": "ALL"})
    driver = webdriver.Chrome(service=Service(driver_path), options=options)
    failures = []

    def check(ok, what):
        if not ok:
            failures.append(what)
            print("FAIL:", what)

    try:
        url = "file://" + os.path.abspath(page)
        driver.get(url)
        shown = lambda css: driver.find_element(By.CSS_SELECTOR, css).is_displayed()
        check(shown("#index"), "the index is shown first")
        check(not shown("#panel-0"), "no panel is shown with the index")
        check(driver.title == "パネル一覧（4 枚）", f"title {driver.title!r}")
        problems = driver.find_element(By.CSS_SELECTOR, "#index .problems").text
        check("機器操作9.tbl" in problems, f"the index lists panel 2's problem: {problems!r}")

        driver.find_element(By.CSS_SELECTOR, '#index a[href="#panel-0"]').click()
        check(shown("#panel-0") and not shown("#index"), "the index's link shows panel 0")
        cells = driver.find_elements(By.CSS_SELECTOR, "#panel-0 .cell")
        check(len(cells) == 4, f"panel 0 has 4 cells: {len(cells)}")
        title = cells[0].get_attribute("title")
        check(title == "パネル切替\n切替先: 機器操作1.tbl", f"cell 0's title {title!r}")
        spoken = cells[0].get_attribute("textContent")
        check(spoken == "セル0（行0 列0）: パネル切替、切替先: 機器操作1.tbl",
              f"cell 0's text for a screen reader {spoken!r}")

        # The pixels of the cells on the screen are the bitmap's.
        picture = driver.find_element(By.CSS_SELECTOR, "#panel-0 .pic")
        left, top = picture.location["x"], picture.location["y"]
        check(picture.size == {"width": 160, "height": 30}, f"real size: {picture.size}")
        width, height, pixel = png_pixels(driver.get_screenshot_as_png())
        shot = os.path.join(out, "site-panel0.png")
        with open(shot, "wb") as f:
            f.write(driver.get_screenshot_as_png())
        for (x, y) in ((20, 15), (60, 15), (100, 20), (87, 7), (140, 25), (2, 2)):
            got = pixel(left + x, top + y)
            want = room0(x, y)
            check(all(abs(g - w) <= 2 for g, w in zip(got, want)),
                  f"pixel ({x}, {y}) of panel 0 on the screen {got}, in the bitmap {want}")

        # A switch goes to its target's section, as the host switches.
        cells[0].click()
        check(shown("#panel-1") and not shown("#panel-0"), "cell 0 of panel 0 shows panel 1")
        check(driver.current_url.endswith("#panel-1"), driver.current_url)
        relays = driver.find_elements(By.CSS_SELECTOR, "#panel-1 span.cell")
        check(len(relays) == 2 and all(r.get_attribute("tabindex") == "0" for r in relays),
              "panel 1's relay cells are focusable areas")
        check(relays and relays[0].get_attribute("title").startswith("リレー\n"),
              "a relay cell's title tells its command")

        # A switch to a panel that is not there is marked and goes nowhere.
        driver.get(url + "#panel-2")
        missing = driver.find_elements(By.CSS_SELECTOR, "#panel-2 .cell.missing")
        check(len(missing) == 1 and missing[0].get_attribute("href") is None,
              "panel 2's switch to panel 9 is marked and no link")

        # The keyboard: Tab reaches 閉じる of panel 0, Enter goes back to the index.
        driver.get(url + "#panel-0")
        body = driver.find_element(By.TAG_NAME, "body")
        body.send_keys(Keys.TAB)
        for _ in range(10):
            active = driver.switch_to.active_element
            if active.get_attribute("href") and active.get_attribute("href").endswith("#index") \
                    and "cell" in (active.get_attribute("class") or ""):
                break
            active.send_keys(Keys.TAB)
        active = driver.switch_to.active_element
        check("閉じる" in (active.get_attribute("title") or ""), "Tab reaches the 閉じる cell")
        active.send_keys(Keys.ENTER)
        check(shown("#index") and not shown("#panel-0"), "Enter on 閉じる shows the index")

        # Nothing but the file itself was asked for.
        urls = []
        import json
        for entry in driver.get_log("performance"):
            message = json.loads(entry["message"])["message"]
            if message.get("method") == "Network.requestWillBeSent":
                urls.append(message["params"]["request"]["url"])
        outside = [u for u in urls if not (u.startswith("file:") or u.startswith("data:"))]
        check(urls and not outside, f"requests leaving the file: {outside} (of {len(urls)})")
    finally:
        driver.quit()
    if failures:
        print(f"{len(failures)} checks failed")
        return 1
    print("site page checked in", subprocess.run([chromium, "--version"], capture_output=True,
                                                  text=True).stdout.strip())
    return 0


if __name__ == "__main__":
    sys.exit(main())
