#!/usr/bin/env python3
"""Writes content/scenes/RaceTest.scene.xml: a three-lap race round the city's circuit at load.

The scene plays in the city (with="City"). It holds the race event marker "Circuit" on the start
line, the route template it starts (a copy of the city's "Races/Circuit": its way points, six start
poses and checkpoint places, under the template holder "Events", run over three laps), checkpoint
arrows with their triggers and the burst they play when taken, and a starter that begins the race
as soon as the scene runs, for whatever player 1 drives (a player on foot gets a pool car).

Run this after the city changes: python3 tools/make_race_test.py. The output is the same every
time; with --check nothing is written and the exit status says whether the committed scene is what
it writes.
"""
import copy
import os
import sys
import xml.etree.ElementTree as ET

from generated import Output

HERE = os.path.dirname(os.path.abspath(__file__))
CONTENT = os.path.normpath(os.path.join(HERE, "..", "content"))
CITY = os.path.join(CONTENT, "scenes", "City.scene.xml")
OUT = os.path.join(CONTENT, "scenes", "RaceTest.scene.xml")

LAPS = 3
# The checkpoint volume: across the junction it stands in (the way on is its forward), a car high,
# thin along the way.
TRIGGER = "26 5 3"


def find_circuit(city):
    for races in city.getroot().iter("object"):
        if races.get("name") != "Races":
            continue
        for o in races.findall("object"):
            if o.get("name") == "Circuit":
                return o
    raise SystemExit("make_race_test: no Races/Circuit in " + os.path.relpath(CITY))


def retarget(e, old, new):
    for k, v in list(e.attrib.items()):
        if old in v:
            e.set(k, v.replace(old, new))
    for c in e:
        retarget(c, old, new)


def arrow(cp):
    """The checkpoint's look: a chevron pointing along the way on, floating over the road."""
    head = ET.SubElement(cp, "object", {"name": "Arrow", "pos": "0 3 0"})
    for side, yaw, x in (("Left", "45", "-0.9"), ("Right", "-45", "0.9")):
        bar = ET.SubElement(head, "object", {"name": side, "pos": x + " 0 -0.9", "rot": "0 " + yaw + " 0"})
        ET.SubElement(bar, "MeshFilter", {"mesh": "box 0.6 0.5 3"})
        ET.SubElement(bar, "MeshRenderer", {"materials": "CheckpointArrow", "shadowCastingMode": "Off"})


def build():
    city = ET.parse(CITY)
    src = find_circuit(city)
    route = copy.deepcopy(src)
    retarget(route, "Races/Circuit/", "Events/Circuit/")
    route.set("active", "false")
    trassa = route.find("RQ_AI_Trassa")
    trassa.set("lap_count", str(LAPS))
    cps = route.find("./object[@name='Checkpoints']")
    for cp in cps.findall("object"):
        ET.SubElement(cp, "BoxCollider", {"isTrigger": "true", "size": TRIGGER, "center": "0 2.5 0"})
        ET.SubElement(cp, "RQ_RaceDirection", {"TakeParticles": "CheckpointTaken"})
        arrow(cp)

    start_wp = trassa.get("start_id").rsplit("/", 1)[-1]
    start = route.find("./object[@name='%s']" % start_wp)
    scene = ET.Element("scene", {"with": "City"})
    scene.append(ET.Comment(" Written by tools/make_race_test.py from the city's circuit; run it again "
                            "instead of editing. "))
    marker = ET.SubElement(scene, "object", {"name": "Circuit", "pos": start.get("pos", "0 0 0")})
    ET.SubElement(marker, "RQ_EventRace")
    events = ET.SubElement(scene, "object", {"name": "Events"})
    ET.SubElement(events, "RQ_EventNames")
    events.append(route)
    starter = ET.SubElement(scene, "object", {"name": "Race Start"})
    ET.SubElement(starter, "RQ_RaceStartAtLoad", {"event": "Circuit"})
    ET.indent(scene, "  ")
    return ET.tostring(scene, encoding="unicode") + "\n"


def main():
    out = Output()
    out.write(OUT, build())
    return out.finish("tools/make_race_test.py")


if __name__ == "__main__":
    sys.exit(main())
