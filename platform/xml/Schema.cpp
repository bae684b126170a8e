/*
 * Compiles an XML Schema from a parsed Document and validates Documents against it through
 * libxml2, gathering libxml2's structured errors into a FirstError. Compilation runs under a
 * LocalLoaderScope on the given folder, so includes and imports resolve only there. Validation
 * runs under an empty scope, so it loads nothing. The compiled schema is held by a unique_ptr
 * whose deleter calls xmlSchemaFree.
 */
#include "platform/xml/Schema.h"

#include "platform/xml/LocalLoader.h"

#include <libxml/tree.h>
#include <libxml/xmlerror.h>
#include <libxml/xmlschemas.h>

namespace quendal::xml {

namespace {

QString words(const xmlError* error)
{
    return error && error->message ? QString::fromUtf8(error->message).trimmed() : QString();
}

// The first error libxml2 reports, kept with its place.
struct FirstError {
    bool seen = false;
    ValidationFault fault;
    QStringList all;
};

// Every non-warning message is gathered for a compile error, but only the first fills the fault.
// Its element name comes from the error's node, and that node's line stands in when libxml2 gives
// none.
void keepError(void* context, xmlErrorPtr error)
{
    auto* first = static_cast<FirstError*>(context);
    if (!error || error->level == XML_ERR_WARNING)
        return;
    first->all.append(words(error));
    if (first->seen)
        return;
    first->seen = true;
    first->fault.reason = words(error);
    first->fault.code = error->code;
    first->fault.line = error->line;
    const auto* node = static_cast<const xmlNode*>(error->node);
    if (node && node->type == XML_ELEMENT_NODE) {
        const Element element(const_cast<xmlNode*>(node));
        first->fault.element = element.name();
        if (first->fault.line <= 0)
            first->fault.line = element.line();
    }
}

} // namespace

void Schema::Free::operator()(_xmlSchema* schema) const
{
    xmlSchemaFree(schema);
}

Schema::Schema(_xmlSchema* schema) : m_schema(schema) {}
Schema::Schema(Schema&&) noexcept = default;
Schema& Schema::operator=(Schema&&) noexcept = default;
Schema::~Schema() = default;

Schema Schema::compile(const Document& schema, const QString& folder)
{
    const detail::LocalLoaderScope loader(folder);
    // The parser reads the document without changing it.
    std::unique_ptr<xmlSchemaParserCtxt, void (*)(xmlSchemaParserCtxtPtr)> ctxt(
        xmlSchemaNewDocParserCtxt(schema.handle()), xmlSchemaFreeParserCtxt);
    if (!ctxt)
        throw XmlError(QStringLiteral("le schéma « %1 » ne peut pas être lu").arg(schema.fileName()));
    FirstError errors;
    xmlSchemaSetParserStructuredErrors(ctxt.get(), keepError, &errors);
    xmlSchemaPtr compiled = xmlSchemaParse(ctxt.get());
    // A schema that comes back alongside reported errors is freed and refused as well, so a partly
    // built schema is never kept.
    if (!compiled || errors.seen) {
        xmlSchemaFree(compiled);
        // All messages are joined into the reason. When there are none, the schema's file name is
        // given instead.
        const QString reason = errors.seen ? errors.all.join(QLatin1Char(' '))
                                           : QStringLiteral("le schéma « %1 » ne peut pas être compilé").arg(schema.fileName());
        throw XmlError(reason, reason, errors.fault.code, errors.fault.line, 0);
    }
    return Schema(compiled);
}

std::optional<ValidationFault> Schema::validate(const Document& document) const
{
    const detail::LocalLoaderScope nothing{QString()};
    std::unique_ptr<xmlSchemaValidCtxt, void (*)(xmlSchemaValidCtxtPtr)> ctxt(xmlSchemaNewValidCtxt(m_schema.get()),
                                                                             xmlSchemaFreeValidCtxt);
    if (!ctxt)
        throw std::bad_alloc();
    FirstError errors;
    xmlSchemaSetValidStructuredErrors(ctxt.get(), keepError, &errors);
    const int outcome = xmlSchemaValidateDoc(ctxt.get(), document.handle());
    // Valid only when libxml2 returns 0 and nothing was reported. A non-zero outcome with no
    // message gets a reason quoting the raw code.
    if (outcome == 0 && !errors.seen)
        return std::nullopt;
    if (!errors.seen)
        errors.fault.reason = QStringLiteral("le document n'est pas valide (erreur interne %1)").arg(outcome);
    return errors.fault;
}

} // namespace quendal::xml
