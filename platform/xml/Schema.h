#pragma once

// W3C XML Schema validation over libxml2.
//
// A schema is compiled from its document (read with xml::Document, so with
// no entity loaded); the schemas it includes or imports are read from its
// own folder only, never from the network. Validating a document loads
// nothing either.
//
//     const xml::Schema schema = xml::Schema::compile(xml::Document::fromFile(xsd), folder);
//     if (const auto fault = schema.validate(document))
//         show(fault->reason, fault->line);

#include "platform/xml/Document.h"

#include <QString>

#include <memory>
#include <optional>

struct _xmlSchema;

namespace quendal::xml {

// The first fault found in a document: libxml2's words, its error code, the
// line, and the element in fault as written (empty when the fault is not on
// an element).
struct ValidationFault {
    QString reason;
    int code = 0;
    int line = 0;
    QString element;
};

class Schema {
public:
    // Compiles the schema. `folder` is the only folder its includes and
    // imports may come from. Raises XmlError with libxml2's words when the
    // schema does not compile.
    static Schema compile(const Document& schema, const QString& folder);

    Schema(Schema&&) noexcept;
    Schema& operator=(Schema&&) noexcept;
    ~Schema();

    // The first fault of `document` against the schema, or nothing when it
    // is valid.
    std::optional<ValidationFault> validate(const Document& document) const;

private:
    struct Free {
        void operator()(_xmlSchema* schema) const;
    };
    explicit Schema(_xmlSchema* schema);
    std::unique_ptr<_xmlSchema, Free> m_schema;
};

} // namespace quendal::xml
