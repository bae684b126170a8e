#pragma once

// A text document being filled: named fields (bookmarks) set or cleared,
// and tables typed cell after cell from a cursor put on a bookmark of their
// first data cell (or on the page header's table). The real one edits an
// OpenDocument file (.odt) directly (OdtText); a recording fake stands in
// for it in the tests of the builders.
//
// The cursor is where the document was left: on a bookmark, in a table
// cell, at the start of the body or of the page header. Typing writes at
// the cursor; moving past a table's last cell appends a row like the last
// one (its formats, without its text) and goes to its first cell.
//
// Operations raise DocumentError with the French reason when they cannot
// be done (the cursor outside any table for a table operation, a bookmark
// spanning paragraphs).

#include "platform/office/DocumentError.h"

#include <QString>

namespace quendal::office {

class TextDoc {
public:
    virtual ~TextDoc() = default;

    // The document property "Subject": the template's version.
    virtual QString subject() const = 0;

    virtual bool hasBookmark(const QString& name) const = 0;
    // The text of the bookmark becomes `text` (empty: cleared). A missing
    // bookmark raises.
    virtual void setBookmarkText(const QString& name, const QString& text) = 0;

    // Puts the cursor on the bookmark; false, the cursor unmoved, when the
    // document has none of that name.
    virtual bool goToBookmark(const QString& name) = 0;
    // The cursor at the start of the first page header (in its table's first
    // cell when the header begins with a table), or of the body.
    virtual void goToHeader() = 0;
    virtual void goToBody() = 0;

    // Writes the text at the cursor (a bookmark's own text is replaced).
    virtual void typeText(const QString& text) = 0;
    // Shades the cell at the cursor light grey, or takes its shading away.
    virtual void shadeCell(bool grey) = 0;
    // Moves to the next cell of the table (appending a row past the last).
    virtual void nextCell() = 0;
    // Deletes the row at the cursor; the cursor goes to the next row (the
    // previous one for the last). Deleting a table's last row deletes the
    // table.
    virtual void deleteRow() = 0;

    // Saves the document as `path`. Raises DocumentError; the former file
    // is then left whole.
    virtual void save(const QString& path) = 0;
};

} // namespace quendal::office
