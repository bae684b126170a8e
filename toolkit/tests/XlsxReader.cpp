/*
 * Opens an .xlsx file as a zip archive with libzip and reads back its XML parts for tests. The
 * styles part is parsed first into a table of cell formats: number format, bold font, borders and
 * alignment. Then come the shared strings, then the workbook part for the first sheet's name and
 * its print definitions. Last is xl/worksheets/sheet1.xml, read for columns, cells, page setup and
 * footer. Cells and columns take their style by index into the cellXfs list, and cells of type "s"
 * are resolved through the shared strings. A missing required part or an XML error raises
 * std::runtime_error.
 */
#include "XlsxReader.h"

#include <QFile>
#include <QList>
#include <QXmlStreamReader>

#include <zip.h>

#include <memory>
#include <stdexcept>

namespace quendal::testing {

namespace {

// zip_discard closes the archive without writing anything back, which matches the read-only open.
struct ZipCloser {
    void operator()(zip_t* z) const { zip_discard(z); }
};

// Reads a whole archive entry into memory, sized by zip_stat. An absent entry throws when required
// and otherwise returns an empty array, which readSharedStrings takes as no strings. A short read
// also throws, so a returned array always holds all st.size bytes.
QByteArray entry(zip_t* z, const char* name, bool required = true)
{
    zip_stat_t st;
    if (zip_stat(z, name, 0, &st) != 0) {
        if (required)
            throw std::runtime_error(std::string("missing part ") + name);
        return {};
    }
    zip_file_t* f = zip_fopen(z, name, 0);
    if (!f)
        throw std::runtime_error(std::string("cannot open part ") + name);
    // Left uninitialised because zip_fread fills the whole length, and the size check below
    // rejects anything less.
    QByteArray data(qsizetype(st.size), Qt::Uninitialized);
    const zip_int64_t n = zip_fread(f, data.data(), st.size);
    zip_fclose(f);
    if (n != zip_int64_t(st.size))
        throw std::runtime_error(std::string("cannot read part ") + name);
    return data;
}

// Gives the codes of built-in number format ids, which a workbook may use without declaring a
// numFmt. Ids outside this table come back as "builtin N" (22 gives "builtin 22"), so a test still
// sees the id.
QString builtInFormat(int id)
{
    switch (id) {
    case 0: return "General";
    case 1: return "0";
    case 2: return "0.00";
    case 3: return "#,##0";
    case 4: return "#,##0.00";
    case 9: return "0%";
    case 10: return "0.00%";
    case 14: return "m/d/yy";
    case 20: return "h:mm";
    case 21: return "h:mm:ss";
    case 49: return "@";
    default: return QString("builtin %1").arg(id);
    }
}

// Filled from styles.xml in document order, so each list is indexed by the ids that xf entries and
// cells refer to (fontId, borderId, the s attribute).
struct Styles {
    QMap<int, QString> formats;
    // One entry per font element, true when that font held a b child.
    QList<bool> fontsBold;
    QList<QStringList> borders; // left, right, top, bottom
    QList<XlsxStyle> xfs;
};

// A single forward pass in which `section` remembers the last container entered, so a nested
// element is read by the section it sits in. Fonts, borders and numFmts must come before cellXfs,
// because each xf resolves its ids as soon as it is met. cellStyleXfs is tracked only so its xf
// entries are passed over.
Styles readStyles(const QByteArray& xml)
{
    Styles s;
    QXmlStreamReader r(xml);
    QString section;
    QString borderSide;
    while (!r.atEnd()) {
        r.readNext();
        if (r.isStartElement()) {
            const QString n = r.name().toString();
            const auto a = r.attributes();
            if (n == "fonts" || n == "borders" || n == "cellXfs" || n == "cellStyleXfs" || n == "numFmts")
                section = n;
            else if (n == "numFmt")
                s.formats.insert(a.value("numFmtId").toInt(), a.value("formatCode").toString());
            else if (section == "fonts" && n == "font")
                s.fontsBold << false;
            else if (section == "fonts" && n == "b")
                s.fontsBold.last() = true;
            else if (section == "borders" && n == "border")
                s.borders << QStringList{"", "", "", ""};
            else if (section == "borders" && (n == "left" || n == "right" || n == "top" || n == "bottom")) {
                // Gives index 0 to 3 in the order left, right, top, bottom, the layout of each
                // borders entry.
                const int i = QStringList{"left", "right", "top", "bottom"}.indexOf(n);
                s.borders.last()[i] = a.value("style").toString();
            } else if (section == "cellXfs" && n == "xf") {
                XlsxStyle st;
                const int fmt = a.value("numFmtId").toInt();
                // A declared numFmt with the same id wins over the built-in code: numFmtId 164
                // declared as "dd/mm/yyyy" gives that code, while an undeclared 49 gives "@".
                st.numberFormat = s.formats.value(fmt, builtInFormat(fmt));
                // QList::value gives false for an unknown fontId, so an unknown font is not bold.
                st.bold = s.fontsBold.value(a.value("fontId").toInt());
                // An unknown borderId falls back to four empty sides.
                const QStringList b = s.borders.value(a.value("borderId").toInt(), QStringList{"", "", "", ""});
                st.left = b[0];
                st.right = b[1];
                st.top = b[2];
                st.bottom = b[3];
                s.xfs << st;
            } else if (section == "cellXfs" && n == "alignment") {
                // alignment is a child of the xf just appended, so it amends the last entry.
                s.xfs.last().horizontal = a.value("horizontal").toString();
                s.xfs.last().vertical = a.value("vertical").toString();
                // Only the literal value "1" turns wrapping on.
                s.xfs.last().wrap = a.value("wrapText") == QLatin1String("1");
            }
        }
    }
    if (r.hasError())
        throw std::runtime_error("styles.xml: " + r.errorString().toStdString());
    return s;
}

// Each si starts a new entry and every t inside it is appended. A string split into several
// rich-text runs therefore comes back as one, and the list index equals the shared-string index.
QStringList readSharedStrings(const QByteArray& xml)
{
    QStringList out;
    if (xml.isEmpty())
        return out;
    QXmlStreamReader r(xml);
    while (!r.atEnd()) {
        r.readNext();
        if (r.isStartElement() && r.name() == QLatin1String("si"))
            out << QString();
        else if (r.isStartElement() && r.name() == QLatin1String("t"))
            out.last() += r.readElementText();
    }
    return out;
}

} // namespace

// For a reference not present, such as "Z9", this returns a single static default cell with empty
// type and value. Callers can then read cell(ref).value without calling has() first.
const XlsxCell& XlsxBook::cell(const QString& ref) const
{
    static const XlsxCell empty;
    auto it = cells.constFind(ref);
    return it == cells.constEnd() ? empty : it.value();
}

// The unique_ptr discards the archive on every exit, including the throws below. The parts are
// read in this order because cells need the styles and shared strings already parsed.
XlsxBook readXlsx(const QString& path)
{
    int err = 0;
    std::unique_ptr<zip_t, ZipCloser> z(zip_open(QFile::encodeName(path).constData(), ZIP_RDONLY, &err));
    if (!z)
        throw std::runtime_error("not a zip file: " + path.toStdString());
    // sharedStrings.xml is optional, because a sheet holding only numbers or inline strings has
    // none.
    const Styles styles = readStyles(entry(z.get(), "xl/styles.xml"));
    const QStringList shared = readSharedStrings(entry(z.get(), "xl/sharedStrings.xml", false));
    XlsxBook book;

    {
        QXmlStreamReader r(entry(z.get(), "xl/workbook.xml"));
        while (!r.atEnd()) {
            r.readNext();
            if (!r.isStartElement())
                continue;
            // Only the first sheet element names the book, matching the single worksheet read
            // below.
            if (r.name() == QLatin1String("sheet") && book.sheetName.isEmpty())
                book.sheetName = r.attributes().value("name").toString();
            else if (r.name() == QLatin1String("definedName")) {
                const QString name = r.attributes().value("name").toString();
                // readElementText consumes the element's content, which is the range text kept for
                // the print area or titles.
                const QString text = r.readElementText();
                if (name == "_xlnm.Print_Area")
                    book.printArea = text;
                else if (name == "_xlnm.Print_Titles")
                    book.printTitles = text;
            }
        }
    }

    // Only sheet1.xml is read, whatever the workbook lists.
    QXmlStreamReader r(entry(z.get(), "xl/worksheets/sheet1.xml"));
    // Points at the cell being read so that the following v or t elements fill it. It is replaced
    // at each new c element.
    XlsxCell* current = nullptr;
    while (!r.atEnd()) {
        r.readNext();
        if (!r.isStartElement())
            continue;
        const QString n = r.name().toString();
        const auto a = r.attributes();
        if (n == "col") {
            XlsxColumn c;
            c.width = a.value("width").toDouble();
            // A column without a style attribute reads as 0 and takes xf 0; an index past the list
            // gives a default style.
            c.style = styles.xfs.value(a.value("style").toInt());
            // The range is inclusive: min 2 and max 4 store the same record under columns 2, 3 and
            // 4.
            for (int i = a.value("min").toInt(); i <= a.value("max").toInt(); ++i)
                book.columns.insert(i, c);
        } else if (n == "c") {
            XlsxCell c;
            c.type = a.value("t").toString();
            c.style = styles.xfs.value(a.value("s").toInt());
            // A repeated reference replaces the earlier cell.
            current = &book.cells.insert(a.value("r").toString(), c).value();
        } else if (n == "v" && current) {
            current->value = r.readElementText();
            // For type "s" the v text is an index: "3" becomes the fourth shared string, and an
            // out-of-range index gives an empty value.
            if (current->type == "s")
                current->value = shared.value(current->value.toInt());
        } else if (n == "t" && current && current->type == "inlineStr") {
            // Inline strings keep their text in t elements, and several runs are concatenated.
            current->value += r.readElementText();
        } else if (n == "pageSetup") {
            book.orientation = a.value("orientation").toString();
            // The scale stays at 100 when the attribute is absent.
            if (a.hasAttribute("scale"))
                book.scale = a.value("scale").toInt();
        } else if (n == "oddFooter") {
            // Kept as raw text, control codes included.
            book.footer = r.readElementText();
        }
    }
    if (r.hasError())
        throw std::runtime_error("sheet1.xml: " + r.errorString().toStdString());
    return book;
}

} // namespace quendal::testing
