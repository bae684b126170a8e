#pragma once

// The sludge, by-products and collection-system conformity of the plant
// "060000000001" ("Nice Est", collection system "060000000099" "Réseau de
// Nice Est") that the tests of the sludge and compliance reports read, and
// a plant "060000000002" ("Nice Ouest") without a collection system.
//
// Connections of the plant (upstream type "4") by number:
//   1 sludge → "U" Epandage agricole      6 sands (4) → "I"
//   2 sludge → "I" Usine d'incinération   7 grease (3) → "C1"
//   3 sludge → "3", a type the list lacks 8 sewer cleanings (6) → "T" Transit
//   4 sludge → "X9" Stockage tampon,      9 sludge → "S", by-products only
//     a type outside the balance's       10 screenings (5) → "ZZ", a type the
//     fifteen                               list lacks
//   5 screenings (5) → "S" Décharge
// of the collection system (upstream type "3"): 11 sludge → "4", 12 sewer
// cleanings (6) → "4"; and two that belong to neither: 13 (the plant's code
// with the collection system's type) and 14 (the other plant).
//
// Dated sludge of 2024 (volume, mass, dry matter): 1: 01/01 00:00 10 12,5
// 2,5; 12/02 0 3 0,6; 01/04 00:00 20 20 4 (and 31/12/2023 23:59); 2: 15/03
// 8 0 1; 31/03 15:30 0 0 1,2; 05/05 NULL 2 0,5; 3: 10/02 5 6 0; 4: 11/02
// 1234,5 7 0; 01/07 1 1 0,2; 5: 01/06 1 1 1; 11: 10/03 30 25 6; 13 and 14:
// 01/02 50 50 5. Yearly dry matter ("365", 31/12): 1: 40 in 2024, 12 in
// 2025; 2: 10 in 2024.
// By-products of 2024 (1099 quantity, 1098 volume): 5: 15/01 3,5 and 7,
// 20/12 0,5; 6: 01/02 1,25; 7: 01/03 volume 4 alone, 10/06 0,8; 8: 02/03 2;
// 9: 03/03 9; 10: 04/03 1; 12: 04/04 6.
//
// Conformity (T_CONF_RES_A) of the plant: 2021 (flux code "X" without a
// label, no settings row), 2022 (settings: dry-weather discharge 1500 of
// an agglomeration of 12000), 2023 (no separate-network code; an
// agglomeration of size 0); labels "O" Oui, "N" Non, "S" Sans objet.

#include "platform/db/Connection.h"

namespace quendal::reportstest {

// Replaces the sludge, by-product and conformity rows and their lists (the
// plants must be there: ReportsDbTest::seedPlant()).
void seedSludge(db::Connection& c);

// A number's text as the reports write it, its blanks turned into the
// thousands separator ("1 234,50" with U+00A0).
QString grouped(const char* text);

} // namespace quendal::reportstest
