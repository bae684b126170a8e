#pragma once

// XSLT 1.0 stylesheets over libxslt, with the EXSLT extensions.
//
// A sheet is compiled from its document and applied to a document; the
// result comes back serialised as the sheet's output element says, in
// UTF-8. What a sheet may do: read local files (document(), xsl:include,
// xsl:import; each read as xml::Document reads, internal entities only);
// never reach the network, never write or create a file or a folder
// (exsl:document included). The scripts of the Microsoft processor
// (msxsl:script) are not run: a sheet holding one does not compile.
//
//     const xml::Stylesheet sheet = xml::Stylesheet::compile(xml::Document::fromFile(xsl, xml::Entities::InternalOnly));
//     const QString text = QString::fromUtf8(sheet.apply(document));

#include "platform/xml/Document.h"

#include <QByteArray>

#include <memory>

struct _xsltStylesheet;

namespace quendal::xml {

class Stylesheet {
public:
    // Raises XmlError, with libxslt's words, when the sheet does not compile.
    static Stylesheet compile(const Document& sheet);

    Stylesheet(Stylesheet&&) noexcept;
    Stylesheet& operator=(Stylesheet&&) noexcept;
    ~Stylesheet();

    // Raises XmlError, with libxslt's words (an xsl:message that terminates
    // gives its own), when the transformation fails.
    QByteArray apply(const Document& input) const;

private:
    struct Free {
        void operator()(_xsltStylesheet* sheet) const;
    };
    explicit Stylesheet(_xsltStylesheet* sheet);
    std::unique_ptr<_xsltStylesheet, Free> m_sheet;
};

} // namespace quendal::xml
