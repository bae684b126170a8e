#!/usr/bin/env python3
"""Writes the communes, departments and regions of the starter reference data.

Reads the data files of the npm package @etalab/decoupage-administratif
(INSEE's official geographic code, Licence Ouverte; the package is MIT),
fetched by hand, for instance:

    cd /tmp && npm pack @etalab/decoupage-administratif@6.0.0 && tar xzf etalab-decoupage-administratif-6.0.0.tgz
    scripts/communes-from-cog.py /tmp/package/data > shell/schema/reference/communes.sql

and writes, as SQL the reference build runs after lists.sql:
- the regions and departments that lists.sql does not hold yet;
- every current commune and municipal arrondissement that lists.sql does not
  hold yet: INSEE code (NUMERO), department (DEP), region (REG), name in
  capitals without accents (NOM and NOMCOM) and name as written (NOMMIN and
  NOMMCOM), as lists.sql writes them. NOMCOM holds 39 characters: a longer
  name (a handful of merged communes) leaves it NULL rather than cut, and
  the script names them on its error output. BASSIN stays empty: no public
  table gives the basin of a commune.

The rows of lists.sql are kept as they are. Then write the starter dump
again (see the README).
"""

import json
import os
import re
import sys
import unicodedata

LISTS = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "shell", "schema", "reference", "lists.sql")

# Widths of the columns written (base schema).
NOM_WIDTH = 50
NOMCOM_WIDTH = 39
NOMMCOM_WIDTH = 48
D_NOM_WIDTH = 30
R_NOM_WIDTH = 30

# Names longer than the department and region columns: the collectivity's
# own official acronym stands for them.
SHORT_NAMES = {"Terres australes et antarctiques françaises": "TAAF"}

ROWS_PER_INSERT = 500


def capitals(name):
    """The name in capitals without accents, as the starter lists write NOM."""
    name = name.replace("œ", "oe").replace("Œ", "OE").replace("æ", "ae").replace("Æ", "AE")
    plain = "".join(c for c in unicodedata.normalize("NFD", name) if not unicodedata.combining(c))
    return plain.upper()


def quoted(text):
    if text is None:
        return "NULL"
    return "'" + text.replace("'", "''") + "'"


def fitted(name, width, what):
    name = SHORT_NAMES.get(name, name)
    if len(name) > width:
        sys.exit(f"{what} {name!r}: {len(name)} characters, the column holds {width}")
    return name


def existing_keys(table, column):
    pattern = re.compile(r"INSERT INTO %s \(%s\b[^)]*\) VALUES \('([^']*)'" % (table, column))
    with open(LISTS, encoding="utf-8") as f:
        return {m.group(1) for m in pattern.finditer(f.read())}


def inserts(out, head, rows):
    for start in range(0, len(rows), ROWS_PER_INSERT):
        chunk = rows[start:start + ROWS_PER_INSERT]
        out.write(head + " VALUES\n")
        out.write(",\n".join("(" + ", ".join(quoted(v) for v in row) + ")" for row in chunk))
        out.write(";\n")


def main():
    if len(sys.argv) != 2:
        sys.exit("usage: communes-from-cog.py <data folder of @etalab/decoupage-administratif>")
    folder = sys.argv[1]

    def load(name):
        with open(os.path.join(folder, name), encoding="utf-8") as f:
            return json.load(f)

    communes = [c for c in load("communes.json") if c["type"] in ("commune-actuelle", "arrondissement-municipal")]
    departments = load("departements.json")
    regions = load("regions.json")

    known_regions = existing_keys("L_REGIONS", "R_ID")
    known_departments = existing_keys("L_DEPTM", "D_ID")
    known_communes = existing_keys("L_COMMUNES", "NUMERO")

    used_departments = {c["departement"] for c in communes}
    used_regions = {c["region"] for c in communes}
    region_rows = [
        (r["code"], fitted(r["nom"], R_NOM_WIDTH, "region"))
        for r in sorted(regions, key=lambda r: r["code"])
        if r["code"] in used_regions and r["code"] not in known_regions
    ]
    department_rows = [
        (d["code"], fitted(d["nom"], D_NOM_WIDTH, "department"), d["region"])
        for d in sorted(departments, key=lambda d: d["code"])
        if d["code"] in used_departments and d["code"] not in known_departments
    ]
    commune_rows = []
    too_long = []
    for c in sorted(communes, key=lambda c: c["code"]):
        if c["code"] in known_communes:
            continue
        nom = fitted(capitals(c["nom"]), NOM_WIDTH, "commune")
        nommin = fitted(c["nom"], NOM_WIDTH, "commune")
        nomcom = nom if len(nom) <= NOMCOM_WIDTH else None
        if nomcom is None:
            too_long.append(f"{c['code']} {c['nom']}")
        nommcom = fitted(nommin, NOMMCOM_WIDTH, "commune")
        commune_rows.append((c["code"], c["departement"], c["region"], nomcom, nommcom, nom, nommin))
    for name in too_long:
        sys.stderr.write(f"NOMCOM left NULL, the name is over {NOMCOM_WIDTH} characters: {name}\n")

    out = sys.stdout
    out.write("-- Communes, departments and regions of INSEE's official geographic code\n"
              "-- (code officiel géographique, 2026 vintage, Licence Ouverte), as the npm\n"
              "-- package @etalab/decoupage-administratif 6.0.0 (MIT) gives them: every\n"
              "-- current commune and municipal arrondissement, and the departments and\n"
              "-- regions that lists.sql does not hold. Written by\n"
              "-- scripts/communes-from-cog.py: do not edit by hand. The rows of lists.sql\n"
              "-- are kept; BASSIN stays empty here (no public commune-to-basin table).\n"
              "-- NOM and NOMCOM: the name in capitals without accents; NOMMIN and\n"
              f"-- NOMMCOM: the name as written; NOMCOM is NULL where the name is over\n"
              f"-- {NOMCOM_WIDTH} characters ({len(too_long)} communes).\n")
    out.write(f"-- {len(region_rows)} regions, {len(department_rows)} departments, {len(commune_rows)} communes.\n")
    if region_rows:
        inserts(out, "INSERT INTO L_REGIONS (R_ID, R_NOM)", region_rows)
    if department_rows:
        inserts(out, "INSERT INTO L_DEPTM (D_ID, D_NOM, D_REGION)", department_rows)
    inserts(out, "INSERT INTO L_COMMUNES (NUMERO, DEP, REG, NOMCOM, NOMMCOM, NOM, NOMMIN)", commune_rows)


if __name__ == "__main__":
    main()
