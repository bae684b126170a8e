/*
 * Installs on a libxml2 parser the callbacks that refuse entity declarations, load nothing from
 * outside the document and keep the first error. They all report into one Refusal, reached through
 * the context's _private pointer. guardParser therefore has to run before parsing starts. After
 * the parse, the caller turns the Refusal into an XmlError with raiseRefusedEntity or
 * raiseMalformed. initialiseParser runs xmlInitParser once per process, however many threads call
 * it.
 */
#include "platform/xml/ParseGuards.h"

#include <libxml/SAX2.h>
#include <libxml/parser.h>
#include <libxml/parserInternals.h>
#include <libxml/xmlerror.h>

#include <mutex>

namespace quendal::xml::detail {

namespace {

QString qstring(const xmlChar* s)
{
    return s ? QString::fromUtf8(reinterpret_cast<const char*>(s)) : QString();
}

// Warnings are ignored, and only the first error or fatal error is kept, because later ones follow
// from it; the column is read from int2.
void keepFirstFault(void* context, xmlErrorPtr error)
{
    auto* ctxt = static_cast<xmlParserCtxtPtr>(context);
    auto* refusal = static_cast<Refusal*>(ctxt->_private);
    if (!error || refusal->faulted || error->level < XML_ERR_ERROR)
        return;
    refusal->faulted = true;
    refusal->reason = error->message ? QString::fromUtf8(error->message).trimmed() : QString();
    refusal->code = error->code;
    refusal->faultLine = error->line;
    refusal->faultColumn = error->int2;
}

// Only the first declared entity and its place in the input are recorded, so a document with
// several declarations reports the first one.
void refuse(void* context, const xmlChar* name)
{
    auto* ctxt = static_cast<xmlParserCtxtPtr>(context);
    auto* refusal = static_cast<Refusal*>(ctxt->_private);
    if (!refusal->entityDeclared) {
        refusal->entityDeclared = true;
        refusal->entity = qstring(name);
        refusal->line = ctxt->input ? ctxt->input->line : 0;
        refusal->column = ctxt->input ? ctxt->input->col : 0;
    }
    // Nothing of the declaration is kept, and nothing after it is read.
    xmlStopParser(ctxt);
}

// Under InternalOnly, an internal general entity goes to libxml2's default handler, so it is
// declared and later substituted. External and parameter entities are refused, as is every entity
// under Refused.
void refuseEntity(void* context, const xmlChar* name, int type, const xmlChar* publicId, const xmlChar* systemId,
                  xmlChar* content)
{
    auto* ctxt = static_cast<xmlParserCtxtPtr>(context);
    const auto* refusal = static_cast<const Refusal*>(ctxt->_private);
    if (refusal->entities == Entities::InternalOnly && type == XML_INTERNAL_GENERAL_ENTITY) {
        xmlSAX2EntityDecl(context, name, type, publicId, systemId, content);
        return;
    }
    refuse(context, name);
}

void refuseUnparsedEntity(void* context, const xmlChar* name, const xmlChar*, const xmlChar*, const xmlChar*)
{
    refuse(context, name);
}

// No entity and no external subset is ever looked for outside the document.
xmlParserInputPtr resolveNothing(void*, const xmlChar*, const xmlChar*)
{
    return nullptr;
}

// Left empty, so an external DTD named in a DOCTYPE is never read.
void ignoreExternalSubset(void*, const xmlChar*, const xmlChar*, const xmlChar*) {}

constexpr int kOptions = XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING | XML_PARSE_BIG_LINES
    | XML_PARSE_COMPACT;

} // namespace

void initialiseParser()
{
    static std::once_flag once;
    std::call_once(once, [] { xmlInitParser(); });
}

int parseOptions(Entities entities)
{
    // NOENT is added only for InternalOnly, so the internal entities refuseEntity lets through get
    // substituted; under Refused none can be declared.
    return entities == Entities::InternalOnly ? kOptions | XML_PARSE_NOENT : kOptions;
}

void guardParser(_xmlParserCtxt* ctxt, Refusal& refusal)
{
    // The SAX handler is overwritten in place, so this must happen on a fresh context before any
    // input is parsed.
    ctxt->_private = &refusal;
    ctxt->sax->entityDecl = refuseEntity;
    ctxt->sax->unparsedEntityDecl = refuseUnparsedEntity;
    ctxt->sax->resolveEntity = resolveNothing;
    ctxt->sax->externalSubset = ignoreExternalSubset;
    ctxt->sax->serror = keepFirstFault;
}

void raiseRefusedEntity(const Refusal& refusal)
{
    if (!refusal.entityDeclared)
        return;
    // The message names the rule broken: any entity under Refused, or an external or parameter
    // entity under InternalOnly.
    const QString reason = refusal.entities == Entities::Refused
        ? QStringLiteral("le document déclare l'entité « %1 » (ligne %2) : les documents qui déclarent des entités "
                         "sont refusés")
              .arg(refusal.entity)
              .arg(refusal.line)
        : QStringLiteral("le document déclare l'entité externe ou paramètre « %1 » (ligne %2) : seules les "
                         "entités internes sont admises")
              .arg(refusal.entity)
              .arg(refusal.line);
    throw XmlError(reason, reason, XML_ERR_ENTITY_PROCESSING, refusal.line, refusal.column);
}

void raiseMalformed(_xmlParserCtxt* ctxt, Refusal& refusal)
{
    if (!refusal.faulted) {
        refusal.reason = QStringLiteral("document illisible");
        if (const xmlError* error = xmlCtxtGetLastError(ctxt))
            keepFirstFault(ctxt, const_cast<xmlErrorPtr>(error));
    }
    throw XmlError(QStringLiteral("XML mal formé, ligne %1 : %2").arg(refusal.faultLine).arg(refusal.reason),
                   refusal.reason, refusal.code, refusal.faultLine, refusal.faultColumn);
}

} // namespace quendal::xml::detail
