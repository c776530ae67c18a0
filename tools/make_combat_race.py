#!/usr/bin/env python3
"""Writes content/scenes/CombatRace.scene.xml: the race of the race test scene with weapons.

The scene is what tools/make_race_test.py writes (the city's circuit over three laps, started at
load for whatever player 1 drives), plus a weapon zone across the road between the second and the
third way point, and along the laps after it one pickup of each of the six kinds and an ammunition
box, each over a way point. The zone arms every racer driving through it; the pickups stay hidden
until player 1 opens the zone.

Run this after the city or tools/make_race_test.py changes: python3 tools/make_combat_race.py. The
output is the same every time; with --check nothing is written and the exit status says whether the
committed scene is what it writes.
"""
import math
import os
import sys
import xml.etree.ElementTree as ET

import make_race_test
from generated import Output, number, vector

HERE = os.path.dirname(os.path.abspath(__file__))
OUT = os.path.normpath(os.path.join(HERE, "..", "content", "scenes", "CombatRace.scene.xml"))

# Over the way points from the fourth on, in the order a lap passes them.
PICKUPS = ["BonusBullet", "BonusRoket", "BonusMine", "BonusAzot", "BonusBron", "BonusKey", "AmmoBox"]
ZONE_LENGTH = 3   # along the road
ZONE_HEIGHT = 4


def num(v):
    return number(v, 2)


def vec(p):
    return vector(p, 2)


def lap(route, start_id):
    """The route's way points in lap order from the start: (name, position, radius)."""
    by_path = {}
    prefix = start_id.rsplit("/", 1)[0] + "/"
    for o in route.findall("object"):
        wp = o.find("RQ_WayPoint")
        if wp is not None:
            by_path[prefix + o.get("name")] = (o, wp)
    out, at = [], start_id
    while at in by_path and all(at != name for name, _, _ in out):
        o, wp = by_path[at]
        out.append((at, [float(c) for c in o.get("pos", "0 0 0").split()], float(wp.get("radius", "5"))))
        at = wp.get("connect_to", "")
    return out


def build():
    scene = ET.fromstring(make_race_test.build())  # its comment is dropped: this scene has its own
    scene.insert(0, ET.Comment(" Written by tools/make_combat_race.py from the race test scene; run it "
                               "again instead of editing. "))
    route = scene.find("./object[@name='Events']/object[@name='Circuit']")
    trassa = route.find("RQ_AI_Trassa")
    points = lap(route, trassa.get("start_id"))
    if len(points) < 4 + len(PICKUPS):
        raise SystemExit("make_combat_race: the circuit has too few way points")

    # The zone: across the road half-way between the second and the third way point.
    (_, a, ra), (_, b, rb) = points[1], points[2]
    dx, dz = b[0] - a[0], b[2] - a[2]
    yaw = math.degrees(math.atan2(dx, dz))
    width = 2 * max(ra, rb) + 3
    zone = ET.SubElement(scene, "object", {"name": "Weapon Zone", "pos": vec(((a[0] + b[0]) / 2, 0, (a[2] + b[2]) / 2)),
                                           "rot": vec((0, yaw, 0))})
    ET.SubElement(zone, "BoxCollider", {"isTrigger": "true", "size": vec((width, ZONE_HEIGHT, ZONE_LENGTH)),
                                        "center": vec((0, ZONE_HEIGHT / 2, 0))})
    ET.SubElement(zone, "MeshFilter", {"mesh": "box %s 0.06 %s" % (num(width), num(ZONE_LENGTH))})
    ET.SubElement(zone, "MeshRenderer", {"materials": "WeaponZone", "shadowCastingMode": "Off"})
    ET.SubElement(zone, "RQ_RaceFireZone", {"TakeParticles": "PickupTake"})

    pickups = ET.SubElement(scene, "object", {"name": "Pickups"})
    for kind, (name, p, _) in zip(PICKUPS, points[3:]):
        wp = name.rsplit("/", 1)[-1]
        ET.SubElement(pickups, "object", {"name": kind + " " + wp, "template": kind, "pos": vec((p[0], 1, p[2]))})
    ET.indent(scene, "  ")
    return ET.tostring(scene, encoding="unicode") + "\n"


def main():
    out = Output()
    out.write(OUT, build())
    return out.finish("tools/make_combat_race.py")


if __name__ == "__main__":
    sys.exit(main())
