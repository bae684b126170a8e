#pragma once

// The readers of a fct_assain file: they stage its content into the import's
// staging tables (ImportStaging.h) and write their findings to the import
// log. They write nothing else.
//
// Element names are compared exactly on their local name, in the namespace of
// the file's root. Texts are staged as read. A date that cannot be read is no
// date: an analysis, a characteristic value or an event without one is not
// staged ("Date illisible (%s) : donnée ignorée (Ouvrage : %s, %s)." in the
// log); the other dates are then left empty.
//
// What the readers find is told in the import log; the only box, in file
// mode, is the one of a plant's unknown commune (it waits while a
// transaction is open, see ImportRun::inform).

#include "platform/xml/Document.h"

namespace quendal::sandre {

class ImportRun;

// The Scenario element: the file's reference period, its sender (staged
// alone, as the organisation "EMT") and its version, shown in the window.
void ReadScenario(ImportRun& run, const xml::Element& Scenario);

// One OuvrageDepollution element: the plant, its owner and operator, its
// measurement points with their samples and analyses, its characteristic
// values, events and comments.
void ReadOuvrageDepollution(ImportRun& run, const xml::Element& Ouvrage);

// The whole document, once the staging tables are empty: reads the reference
// tables the readers look up, then hands each child of the FctAssain root to
// its reader, in the file's order (a SystemeCollecte to the reader of
// importSteps(), when there is one). A document whose root is not FctAssain
// stages nothing.
void ReadDocument(ImportRun& run, const xml::Document& document);

// "Date illisible (%1) : donnée ignorée (Ouvrage : %2, %3)."
QString unreadableDate(const QString& text, const QString& work, const QString& what);

} // namespace quendal::sandre
