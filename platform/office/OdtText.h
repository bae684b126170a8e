#pragma once

// A text document of the OpenDocument format (.odt) edited directly: named
// fields are bookmarks (a bookmark of a point gets the text as its range),
// tables are typed from a cursor, rows appended past the last cell copy the
// last row's formats and cells are shaded through a style of their own, as
// LibreOffice Writer reads them. The page header is that of the document's
// page styles.
//
// Besides the filling, it reads back what a file holds (bookmarks, tables,
// shading), for the tests and for checking a file another program saved.

#include "platform/office/TextDoc.h"

#include <QList>
#include <QStringList>

#include <memory>

namespace quendal::office {

class OdtText final : public TextDoc {
public:
    // Opens the file. Raises DocumentError when it is not a sound
    // OpenDocument text.
    explicit OdtText(const QString& path);
    ~OdtText() override;
    OdtText(const OdtText&) = delete;
    OdtText& operator=(const OdtText&) = delete;

    QString subject() const override;
    bool hasBookmark(const QString& name) const override;
    void setBookmarkText(const QString& name, const QString& text) override;
    bool goToBookmark(const QString& name) override;
    void goToHeader() override;
    void goToBody() override;
    void typeText(const QString& text) override;
    void shadeCell(bool grey) override;
    void nextCell() override;
    void deleteRow() override;
    void save(const QString& path) override;

    // --- reading back ----------------------------------------------------
    // The text a bookmark holds (empty for a bookmark of a point).
    QString bookmarkText(const QString& name) const;
    // The names of the tables, body first, then the page headers'.
    QStringList tableNames() const;
    // The cell texts of a table, row after row (paragraphs joined by line
    // feeds); empty when there is no table of that name.
    QList<QStringList> tableTexts(const QString& table) const;
    // The background colour of a cell as its style says ("#e6e6e6",
    // "transparent"), empty when none; positions from 1.
    QString cellBackground(const QString& table, int row, int column) const;
    // The body's paragraphs outside tables, in order.
    QStringList paragraphs() const;

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};

} // namespace quendal::office
