#!/usr/bin/env python3
"""Draws a terminal screen captured with its colour escapes (tmux capture-pane -e) as a
PNG picture, cell by cell in DejaVu Sans Mono, through ImageMagick's convert.

usage: ansi_picture.py CAPTURE.ansi OUTPUT.png
"""
import re
import subprocess
import sys
import tempfile

FONT = "/usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf"
FONT_SIZE = 14
CELL_WIDTH = 8.43  # the font's advance at that size
CELL_HEIGHT = 17
MARGIN = 10
BACKGROUND = (24, 24, 24)
FOREGROUND = (216, 216, 216)
BASIC = [(0, 0, 0), (205, 49, 49), (13, 188, 121), (229, 229, 16), (36, 114, 200), (188, 63, 188),
         (17, 168, 205), (229, 229, 229)]
BRIGHT = [(102, 102, 102), (241, 76, 76), (35, 209, 139), (245, 245, 67), (59, 142, 234), (214, 112, 214),
          (41, 184, 219), (255, 255, 255)]
SGR = re.compile(r"\x1b\[([0-9;]*)m")
OTHER_ESCAPE = re.compile(r"\x1b\[[0-9;?]*[A-Za-ln-z]")


def xterm_colour(number):
    if number < 8:
        return BASIC[number]
    if number < 16:
        return BRIGHT[number - 8]
    if number < 232:
        number -= 16
        levels = [0, 95, 135, 175, 215, 255]
        return (levels[number // 36], levels[number // 6 % 6], levels[number % 6])
    grey = 8 + (number - 232) * 10
    return (grey, grey, grey)


def apply_sgr(params, state):
    codes = [int(p) if p else 0 for p in params.split(";")] if params else [0]
    i = 0
    while i < len(codes):
        code = codes[i]
        if code == 0:
            state.update(fg=None, bg=None, bold=False)
        elif code == 1:
            state["bold"] = True
        elif code == 22:
            state["bold"] = False
        elif code in (38, 48) and i + 1 < len(codes):
            key = "fg" if code == 38 else "bg"
            if codes[i + 1] == 2 and i + 4 < len(codes):
                state[key] = tuple(codes[i + 2:i + 5])
                i += 4
            elif codes[i + 1] == 5 and i + 2 < len(codes):
                state[key] = xterm_colour(codes[i + 2])
                i += 2
        elif code == 39:
            state["fg"] = None
        elif code == 49:
            state["bg"] = None
        elif 30 <= code <= 37:
            state["fg"] = BASIC[code - 30]
        elif 40 <= code <= 47:
            state["bg"] = BASIC[code - 40]
        elif 90 <= code <= 97:
            state["fg"] = BRIGHT[code - 90]
        elif 100 <= code <= 107:
            state["bg"] = BRIGHT[code - 100]
        i += 1


def cells_of(text):
    """Rows of (character, foreground, background, bold) from the captured text."""
    rows = []
    state = {"fg": None, "bg": None, "bold": False}
    for line in text.split("\n"):
        line = OTHER_ESCAPE.sub("", line)
        row = []
        position = 0
        for match in SGR.finditer(line):
            for char in line[position:match.start()]:
                row.append((char, state["fg"], state["bg"], state["bold"]))
            apply_sgr(match.group(1), state)
            position = match.end()
        for char in line[position:]:
            row.append((char, state["fg"], state["bg"], state["bold"]))
        rows.append(row)
    while rows and not any(c[0].strip() for c in rows[-1]):
        rows.pop()
    return rows


def hex_colour(rgb):
    return "#%02x%02x%02x" % rgb


def mvg_text(char):
    return char.replace("\\", "\\\\").replace('"', '\\"')


def drawing(rows):
    columns = max((len(r) for r in rows), default=1)
    width = int(2 * MARGIN + columns * CELL_WIDTH + 1)
    height = 2 * MARGIN + len(rows) * CELL_HEIGHT
    out = [f"viewbox 0 0 {width} {height}", f"fill '{hex_colour(BACKGROUND)}'",
           f"rectangle 0,0 {width},{height}", f"font '{FONT}'", f"font-size {FONT_SIZE}",
           "text-antialias 1"]
    for y, row in enumerate(rows):
        top = MARGIN + y * CELL_HEIGHT
        for x, (char, fg, bg, bold) in enumerate(row):
            left = MARGIN + x * CELL_WIDTH
            if bg is not None:
                out.append(f"fill '{hex_colour(bg)}' rectangle {left:.2f},{top} "
                           f"{left + CELL_WIDTH:.2f},{top + CELL_HEIGHT}")
            if char.strip():
                colour = fg if fg is not None else FOREGROUND
                weight = "font-weight bold " if bold else "font-weight normal "
                out.append(f"{weight}fill '{hex_colour(colour)}' "
                           f"text {left:.2f},{top + CELL_HEIGHT - 5} \"{mvg_text(char)}\"")
    return width, height, "\n".join(out) + "\n"


def main():
    if len(sys.argv) != 3:
        sys.exit(__doc__.strip().splitlines()[-1])
    with open(sys.argv[1], encoding="utf-8", errors="replace") as capture:
        rows = cells_of(capture.read())
    width, height, mvg = drawing(rows)
    with tempfile.NamedTemporaryFile("w", suffix=".mvg", encoding="utf-8") as script:
        script.write(mvg)
        script.flush()
        subprocess.run(["convert", "-size", f"{width}x{height}", f"mvg:{script.name}", sys.argv[2]], check=True)


if __name__ == "__main__":
    main()
