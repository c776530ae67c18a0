#!/usr/bin/env python3
"""Writes content/scenes/DamageDemo.scene.xml: a wide asphalt road to break things on.

A saloon to drive on the right half of the road and a parked one further up; on the left half rows
of street furniture to drive through (street lamps, bollards, bins, a fence, benches); street
lamps along both kerbs; a wall of concrete blocks across the road's end that throws sparks.

The cars and props are copies of their templates (content/templates/*.xml, the cars made by
tools/make_cars.py), written into the scene with their names and poses; references inside a car
are turned into scene paths. Run this after changing a template: python3 tools/make_damage_demo.py.
The output is the same every time; with --check nothing is written and the exit status says whether
the committed scene is what it writes.
"""
import os
import sys
import xml.etree.ElementTree as ET

from generated import Output

HERE = os.path.dirname(os.path.abspath(__file__))
CONTENT = os.path.normpath(os.path.join(HERE, "..", "content"))
OUT = os.path.join(CONTENT, "scenes", "DamageDemo.scene.xml")

# Attributes of the car's components that refer to objects inside the car.
REFS = {"engine", "source", "lights", "wheelParams"}


def fmt(x):
    s = ("%.3f" % x).rstrip("0").rstrip(".")
    return "0" if s in ("-0", "") else s


def copy_of(template, name, pos, rot=None):
    root = ET.parse(os.path.join(CONTENT, "templates", template + ".xml")).getroot()
    root.set("name", name)
    root.set("pos", " ".join(fmt(c) for c in pos))
    if rot:
        root.set("rot", " ".join(fmt(c) for c in rot))
    for el in root.iter():
        for k in list(el.attrib):
            if k in REFS and el.tag != "object":
                v = el.attrib[k]
                el.set(k, name if v == "." else name + "/" + v)
    return root


def main():
    scene = ET.Element("scene")
    # Player 1 starts in the saloon.
    ET.SubElement(scene, "object", {"name": "Scene"}).append(ET.Element("RQ_SceneLoaded", {"makeCurrent": "Saloon"}))
    ET.SubElement(scene, "object", {"name": "Environment"}).append(ET.Element("Environment", {
        "ambientLight": "0.3 0.32 0.36", "skyMode": "Gradient", "skyColor": "0.3 0.5 0.85",
        "horizonColor": "0.75 0.82 0.9", "groundColor": "0.3 0.28 0.25"}))
    ET.SubElement(scene, "object", {"name": "Sun", "rot": "50 -30 0"}).append(
        ET.Element("Light", {"type": "Directional", "intensity": "1.1", "shadows": "Soft", "shadowStrength": "0.8"}))
    road = ET.SubElement(scene, "object", {"name": "Road", "layer": "Static", "pos": "0 0 100"})
    road.append(ET.Element("MeshFilter", {"mesh": "plane 40 300 4 30"}))
    road.append(ET.Element("MeshRenderer", {"materials": "Asphalt", "shadowCastingMode": "Off"}))
    road.append(ET.Element("BoxCollider", {"size": "40 1 300", "center": "0 -0.5 0", "material": "Asphalt"}))

    surfaces = ET.SubElement(scene, "object", {"name": "Surfaces"})
    s = ET.SubElement(ET.SubElement(surfaces, "object", {"name": "Surface Asphalt"}), "RQ_PhysicMaterialData",
                      {"mat": "Asphalt"})
    s.append(ET.Element("wheel", {"Friction": "0 1; 0.5 0.95; 2 0.85", "ParticlesAndSound": "TyreSmoke",
                                  "SledMat": "TireSled", "SledAddWidth": "0"}))
    s.append(ET.Element("foot", {"isDefault": "true"}))
    ET.SubElement(scene, "object", {"name": "CarData"}).append(ET.Element("RQ_CarData", {
        "DefEngine": "DefEngine", "impactParticles": "ImpactSparksSmall;ImpactSparksMedium;ImpactSparksBig"}))
    voices = ET.SubElement(scene, "object", {"name": "CollisionSounds"})
    for i in range(4):
        v = ET.SubElement(voices, "object", {"name": "Voice %d" % (i + 1)})
        v.append(ET.Element("AudioSource", {"clip": "impact", "volume": "0.9", "spatialBlend": "1", "maxDistance": "80"}))
        v.append(ET.Element("RQ_CarSoundCollision"))
    created = ET.SubElement(scene, "object", {"name": "Created"})
    created.append(ET.Element("RQ_Created", {"Sleds": "Created/Sleds", "WeaponeItems": "Created/WeaponeItems",
                                             "Cars": "Created/Cars", "Humans": "Created/Humans"}))
    for n in ("Sleds", "WeaponeItems", "Cars", "Humans"):
        ET.SubElement(created, "object", {"name": n})

    # The cars: one to drive (right half, facing up the road), one parked in its way.
    scene.append(copy_of("Saloon", "Saloon", (4, 0.4, 0)))
    scene.append(copy_of("Saloon", "Parked Saloon", (9, 0.4, 60)))

    # Street furniture on the left half of the road.
    props = ET.SubElement(scene, "object", {"name": "Props"})
    n = [0]

    def put(template, pos, rot=None):
        n[0] += 1
        props.append(copy_of(template, "%s %d" % (template, n[0]), pos, rot))

    for z in (40, 70, 100):
        put("StreetLamp", (-3, 0, z), (0, 90, 0))
    for x in range(-9, 0, 2):
        put("Bollard", (x, 0, 55))
    for x in (-8, -5, -2):
        put("Bin", (x, 0, 85))
    for i in range(4):
        put("Fence", (-8.75 + 2.5 * i, 0, 115))
    put("Bench", (-6, 0, 130))
    put("Bench", (-2.5, 0, 132), (0, 20, 0))
    for z in range(20, 180, 25):
        put("StreetLamp", (-18.5, 0, z), (0, 90, 0))
        put("StreetLamp", (18.5, 0, z), (0, -90, 0))
    # The road's end: blocks that spark where they are hit.
    for x in (-12, 0, 12):
        put("SparkWall", (x, 0, 150))

    ET.indent(scene, "  ")
    text = ET.tostring(scene, encoding="unicode")
    header = ("<!-- Made by tools/make_damage_demo.py: a road to break things on. Drive the saloon into the\n"
              "     street furniture on the left, the parked car, or the wall at the end. -->\n")
    out = Output()
    out.write(OUT, text.replace("<scene>", "<scene>\n  " + header.strip().replace("\n", "\n  "), 1) + "\n")
    print(OUT)
    return out.finish("tools/make_damage_demo.py")


if __name__ == "__main__":
    sys.exit(main())
