#pragma once

// Reads back an .xlsx file written by the export (a zip of XML parts) so
// that tests can check its cells, formats, widths and print settings.

#include <QMap>
#include <QString>

namespace quendal::testing {

struct XlsxStyle {
    QString numberFormat; // format code ("General", "@", "dd/mm/yyyy"...)
    bool bold = false;
    QString horizontal;   // "", "left", "right", "center", "centerContinuous"
    QString vertical;     // "", "center"...
    bool wrap = false;
    QString left, right, top, bottom; // "", "thin", "medium"
};

struct XlsxCell {
    QString type;  // "" (number), "s" / "inlineStr" / "str" (text), "b" (boolean)
    QString value; // the number as written, the text, or "1"/"0"
    XlsxStyle style;
    bool isText() const { return type == "s" || type == "inlineStr" || type == "str"; }
};

struct XlsxColumn {
    double width = 0;
    XlsxStyle style;
};

struct XlsxBook {
    QString sheetName;
    QMap<QString, XlsxCell> cells;   // by reference ("A1")
    QMap<int, XlsxColumn> columns;   // by number from 1
    QString printArea;               // "Feuil1!$A$1:$C$6"
    QString printTitles;             // "Feuil1!$1:$3"
    QString footer;                  // as stored ("&CPage &P")
    QString orientation;             // "portrait" / "landscape"
    int scale = 100;

    bool has(const QString& ref) const { return cells.contains(ref); }
    const XlsxCell& cell(const QString& ref) const;
};

// Reads the first worksheet of the file. Raises std::runtime_error when the
// file is not a readable .xlsx.
XlsxBook readXlsx(const QString& path);

} // namespace quendal::testing
