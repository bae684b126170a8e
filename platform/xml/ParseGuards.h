#pragma once

// Inside the XML layer: what every parse of a document sets on libxml2's
// parser, whether it builds the whole tree (Document) or streams it
// (ElementStream): no entity or external subset is looked for outside the
// document, a declared entity stops the parse (or, for control files,
// only an external or parameter one), the first fault is kept, and the
// outcome is turned into the same XmlError.

#include "platform/xml/Document.h"

#include <QString>

struct _xmlParserCtxt;

namespace quendal::xml::detail {

// What the parse met that is refused: the first entity declared (or, when
// internal entities are admitted, the first other entity), and the first
// fault. `owner` is free for the parse's own callbacks.
struct Refusal {
    Entities entities = Entities::Refused;
    bool entityDeclared = false;
    QString entity;
    int line = 0;
    int column = 0;
    // The first fault the parser met (the later ones follow from it).
    bool faulted = false;
    QString reason;
    int code = 0;
    int faultLine = 0;
    int faultColumn = 0;
    void* owner = nullptr;
};

// libxml2 set up once for the process.
void initialiseParser();

// What may be read: nothing from the network, no DTD loaded, no entity
// substituted (no XML_PARSE_NOENT, DTDLOAD, DTDATTR, DTDVALID, XINCLUDE or
// HUGE); errors are not printed, they are raised; lines beyond 65535 kept.
int parseOptions(Entities entities);

// Installs the guards on the parser's SAX handler; `refusal` becomes the
// parser's `_private` and must outlive the parse.
void guardParser(_xmlParserCtxt* ctxt, Refusal& refusal);

// Raises the XmlError of a refused entity, when one was declared.
void raiseRefusedEntity(const Refusal& refusal);
// Raises the XmlError of a document that is not well formed (the first
// fault kept, else the parser's last error).
[[noreturn]] void raiseMalformed(_xmlParserCtxt* ctxt, Refusal& refusal);

} // namespace quendal::xml::detail
