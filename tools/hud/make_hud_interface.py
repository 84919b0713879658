#!/usr/bin/env python3
"""Writes the race HUD's interface file from the atlas cells of make_textures.py.

    make_hud_interface.py GAME_DATA_INTERFACE_FOLDER

Laid out for 1024 x 768; anchors keep each group in its corner on any screen.
"""
import sys

import make_textures as atlas


def window(name, x, y, w, h, u, v, du, dv, visible="true", mode="lu"):
    return "window\n%s %d,%d,%d,%d,%d,%d,%d,%d,%s,%s\n" % (name, x, y, w, h, u, v, du, dv, visible, mode)


def cell(name, x, y, kind=None, visible="true", mode="lu"):
    cx, cy = atlas.CELLS[kind or name]
    return window(name, x, y, 32, 32, cx * 32, cy * 32, 32, 32, visible, mode)


def text(name, font, x, y, key, mode="lu"):
    return "text\n%s %s,%d,%d,%s,%s\n" % (name, font, x, y, key, mode)


def main(folder):
    out = ["// The race HUD: weapons, mines and bars bottom left, car top right,\n",
           "// numbers top left, the race top centre. Written by\n",
           "// tools/hud/make_hud_interface.py.\n",
           "gamemenu\n", "hud.png,256,256\n", "light,off,0,0,0,0,0,0,flat\n"]
    # Numbers, top left.
    out.append(window("panel", 8, 8, 236, 112, 36, 198, 24, 20))
    for i, (caption, key, value) in enumerate((("cap_life", "hud_life", "life"), ("cap_score", "hud_score", "score"),
                                               ("cap_time", "hud_time", "time"), ("cap_kills", "hud_kills", "kills"))):
        out.append(text(caption, "hud_small", 20, 16 + 26 * i, key))
        out.append(text(value, "hud", 110, 12 + 26 * i, "none"))
    # The race, top centre: place, lap and speed.
    out.append(window("racepanel", 437, 8, 156, 60, 36, 198, 24, 20, "true", "cu"))
    for i, (caption, key, value) in enumerate((("cap_place", "hud_place", "place"), ("cap_lap", "hud_lap", "lap"),
                                               ("cap_speed", "hud_speed", "speed"))):
        out.append(text(caption, "hud_small", 447 + 50 * i, 14, key, "cu"))
        out.append(text(value, "hud", 447 + 50 * i, 32, "none", "cu"))
    # The car, top right: armour, engine, both equipment slots, super charges.
    out.append(window("carpanel", 860, 8, 156, 84, 36, 198, 24, 20, "true", "ru"))
    for name in ("krest", "steel", "steelfibre", "titan", "energy"):
        out.append(cell(name, 976, 12, mode="ru"))
    for k in (1, 2, 3):
        out.append(cell("engine%d" % k, 940, 12, mode="ru"))
    for e in atlas.EQUIPMENT:
        out.append(cell(e, 904, 12, mode="ru"))
        out.append(cell(e + "2", 868, 12, e, mode="ru"))
    out.append(cell("noequipment1", 904, 12, "noequipment", mode="ru"))
    out.append(cell("noequipment2", 868, 12, "noequipment", mode="ru"))
    for k in (1, 2, 3):
        out.append(cell("super%d" % k, 868 + 36 * (k - 1), 52, "super", mode="ru"))
        out.append(cell("nosuper%d" % k, 868 + 36 * (k - 1), 52, "nosuper", mode="ru"))
    # Weapons and mines, bottom left; the icons move onto their slots.
    out.append(window("weaponpanel", 8, 656, 300, 104, 36, 198, 24, 20, "true", "ld"))
    for k in (1, 2, 3):
        out.append(cell("slot%d" % k, 16 + 40 * (k - 1), 664, "slot", mode="ld"))
    for w in atlas.WEAPONS:
        out.append(cell(w, 16, 664, visible="false", mode="ld"))
        out.append(cell(w + "_off", 16, 664, visible="false", mode="ld"))
    # The sample shop's own weapons, drawn as their nearest kind.
    for w, kind in (("minigun", "hmgun"), ("rockets", "rlauncher")):
        out.append(cell(w, 16, 664, kind, visible="false", mode="ld"))
        out.append(cell(w + "_off", 16, 664, kind + "_off", visible="false", mode="ld"))
    out.append(cell("no_mina", 140, 664, mode="ld"))
    out.append(cell("mina", 140, 664, visible="false", mode="ld"))
    out.append(cell("mines", 140, 664, "mina", visible="false", mode="ld"))
    out.append(text("mines", "hud", 178, 668, "none", "ld"))
    for i in range(1, 18):
        out.append(window("bullet%d" % i, 16 + 10 * (i - 1), 706, 8, 20, 0, 196, 8, 20, "false", "ld"))
    for i in range(1, 13):
        out.append(window("overheat%d" % i, 16 + 10 * (i - 1), 732, 8, 20, 16, 196, 8, 20, "false", "ld"))
    with open(folder + "/hud1024.int", "w") as f:
        f.writelines(out)


if __name__ == "__main__":
    main(sys.argv[1] if len(sys.argv) > 1 else ".")
