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

namespace quendal::xml {
class ElementStream;
}

namespace quendal::sandre {

class ImportRun;

// The Scenario element: the file's reference period, its sender (staged
// alone, as the organisation "EMT") and its version, shown in the window.
void ReadScenario(ImportRun& run, const xml::Element& Scenario);

// One OuvrageDepollution element: the plant, its owner and operator, its
// measurement points with their samples and analyses, its characteristic
// values, events and comments.
void ReadOuvrageDepollution(ImportRun& run, const xml::Element& Ouvrage);

// One SystemeCollecte element: the collection system's work row, and, when a
// plant carries its code (T_STEP.SY_SANDRE), its measurement points with
// their samples, analyses and events, its characteristic values, events and
// comments.
void ReadSystemeCollecte(ImportRun& run, const xml::Element& Ouvrage);

// The whole document, once the staging tables are empty: reads the reference
// tables the readers look up, then hands each child of the FctAssain root to
// its reader, in the file's order. A document whose root is not FctAssain
// stages nothing.
//
// Read from a stream, a plant or collection system is read child by child
// and each of its measurement points sample by sample: the memory used does
// not grow with the file. Read from its tree, a document reads the same.
void ReadDocument(ImportRun& run, xml::ElementStream& stream);
void ReadDocument(ImportRun& run, const xml::Document& document);

// "Date illisible (%1) : donnée ignorée (Ouvrage : %2, %3)."
QString unreadableDate(const QString& text, const QString& work, const QString& what);

} // namespace quendal::sandre
