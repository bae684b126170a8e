#include "platform/office/testsupport/RecordingDocuments.h"

#include <cmath>

namespace quendal::office {

namespace {

QString cellName(int row, int column)
{
    QString letters;
    for (int n = column; n > 0; n = (n - 1) / 26)
        letters.prepend(QChar(QLatin1Char('A').unicode() + (n - 1) % 26));
    return letters + QString::number(row);
}

} // namespace

RecordingSpreadsheet& RecordingSpreadsheet::name(int sheet, const QString& cellName, int row, int column)
{
    m_names.insert(QStringLiteral("%1|%2").arg(sheet).arg(cellName.toUpper()), {row, column});
    return *this;
}

void RecordingSpreadsheet::checkSheet(int sheet) const
{
    if (sheet < 1 || sheet > sheets.size())
        throw DocumentError(QStringLiteral("la feuille n° %1 n'existe pas").arg(sheet));
}

int RecordingSpreadsheet::sheetIndex(const QString& name) const
{
    const qsizetype i = sheets.indexOf(name);
    if (i < 0)
        throw DocumentError(QStringLiteral("la feuille « %1 » n'existe pas").arg(name));
    return int(i) + 1;
}

QString RecordingSpreadsheet::sheetName(int sheet) const
{
    checkSheet(sheet);
    return sheets[sheet - 1];
}

int RecordingSpreadsheet::namedRow(int sheet, const QString& cellName) const
{
    checkSheet(sheet);
    return m_names.value(QStringLiteral("%1|%2").arg(sheet).arg(cellName.toUpper()), {-1, -1}).first;
}

int RecordingSpreadsheet::namedColumn(int sheet, const QString& cellName) const
{
    checkSheet(sheet);
    return m_names.value(QStringLiteral("%1|%2").arg(sheet).arg(cellName.toUpper()), {-1, -1}).second;
}

void RecordingSpreadsheet::writeText(int sheet, int row, int column, const QString& value)
{
    checkSheet(sheet);
    if (row < 1 || column < 1)
        throw DocumentError(QStringLiteral("la cellule ligne %1, colonne %2 est hors de la feuille").arg(row).arg(column));
    calls.append(QStringLiteral("texte %1 %2 « %3 »").arg(sheet).arg(cellName(row, column), value));
    cells.insert({sheet, row, column}, value);
}

void RecordingSpreadsheet::writeNumber(int sheet, int row, int column, double value)
{
    checkSheet(sheet);
    if (row < 1 || column < 1)
        throw DocumentError(QStringLiteral("la cellule ligne %1, colonne %2 est hors de la feuille").arg(row).arg(column));
    if (!std::isfinite(value))
        throw DocumentError(QStringLiteral("valeur non numérique refusée"));
    calls.append(QStringLiteral("nombre %1 %2 %3").arg(sheet).arg(cellName(row, column)).arg(value));
    cells.insert({sheet, row, column}, value);
}

void RecordingSpreadsheet::hideColumn(int sheet, int column)
{
    checkSheet(sheet);
    calls.append(QStringLiteral("colonne masquée %1 %2").arg(sheet).arg(cellName(1, column).chopped(1)));
    hiddenColumns.append({sheet, column});
}

void RecordingSpreadsheet::hideSheet(int sheet)
{
    checkSheet(sheet);
    calls.append(QStringLiteral("feuille masquée %1").arg(sheet));
    hiddenSheets.append(sheet);
}

void RecordingSpreadsheet::setPrintArea(int sheet, int endColumn, int endRow)
{
    checkSheet(sheet);
    calls.append(QStringLiteral("zone d'impression %1 A1:%2").arg(sheet).arg(cellName(endRow, endColumn)));
}

void RecordingSpreadsheet::copyRow(int sheet, int from, int to, RowCopy what)
{
    checkSheet(sheet);
    calls.append(QStringLiteral("copie %1 %2→%3 %4").arg(sheet).arg(from).arg(to).arg(what == RowCopy::Formats ? 'T' : 'A'));
}

void RecordingSpreadsheet::setHeader(const QString& left, const QString& right)
{
    calls.append(QStringLiteral("en-tête « %1 » « %2 »").arg(left, right));
}

void RecordingSpreadsheet::save(const QString& path)
{
    calls.append(QStringLiteral("enregistré %1").arg(path));
    savedTo = path;
}

RecordingText& RecordingText::field(const QString& name)
{
    fields.remove(name);
    tables.remove(name);
    m_fieldNames.insert(name);
    return *this;
}

RecordingText& RecordingText::table(const QString& name, int columns, int headerRows)
{
    Table t;
    t.columns = columns;
    for (int i = 0; i <= headerRows; ++i) {
        t.rows.append(QStringList(columns, i < headerRows ? QStringLiteral("titre") : QString()));
        t.shading.append(QStringList(columns));
    }
    tables.insert(name, t);
    m_starts.insert(name, headerRows);
    return *this;
}

RecordingText& RecordingText::header(int columns)
{
    Table t;
    t.columns = columns;
    t.rows.append(QStringList(columns));
    t.shading.append(QStringList(columns));
    tables.insert(QStringLiteral("<en-tête>"), t);
    m_starts.insert(QStringLiteral("<en-tête>"), 0);
    return *this;
}

bool RecordingText::hasBookmark(const QString& name) const
{
    return m_fieldNames.contains(name) || (tables.contains(name) && name != QLatin1String("<en-tête>"));
}

void RecordingText::setBookmarkText(const QString& name, const QString& text)
{
    if (!hasBookmark(name))
        throw DocumentError(QStringLiteral("le signet « %1 » n'existe pas").arg(name));
    calls.append(QStringLiteral("champ %1 « %2 »").arg(name, text));
    fields.insert(name, text);
}

bool RecordingText::goToBookmark(const QString& name)
{
    calls.append(QStringLiteral("signet %1").arg(name));
    if (!hasBookmark(name))
        return false;
    m_table = tables.contains(name) ? name : QString();
    m_row = m_starts.value(name);
    m_column = 0;
    return true;
}

void RecordingText::goToHeader()
{
    calls.append(QStringLiteral("en-tête"));
    if (!tables.contains(QStringLiteral("<en-tête>")))
        throw DocumentError(QStringLiteral("le document n'a pas d'en-tête de page"));
    m_table = QStringLiteral("<en-tête>");
    m_row = 0;
    m_column = 0;
}

void RecordingText::goToBody()
{
    calls.append(QStringLiteral("corps"));
    m_table.clear();
}

void RecordingText::typeText(const QString& text)
{
    calls.append(QStringLiteral("texte « %1 »").arg(text));
    if (m_table.isEmpty() || text.isEmpty())
        return;
    tables[m_table].rows[m_row][m_column] += text;
}

void RecordingText::shadeCell(bool grey)
{
    calls.append(grey ? QStringLiteral("gris") : QStringLiteral("sans gris"));
    if (m_table.isEmpty())
        throw DocumentError(QStringLiteral("le curseur n'est pas dans un tableau"));
    tables[m_table].shading[m_row][m_column] = grey ? QStringLiteral("G") : QStringLiteral("N");
}

void RecordingText::nextCell()
{
    calls.append(QStringLiteral("suivante"));
    if (m_table.isEmpty())
        throw DocumentError(QStringLiteral("le curseur n'est pas dans un tableau"));
    Table& t = tables[m_table];
    if (++m_column < t.columns)
        return;
    m_column = 0;
    if (++m_row == t.rows.size()) {
        t.rows.append(QStringList(t.columns));
        t.shading.append(QStringList(t.columns));
    }
}

void RecordingText::deleteRow()
{
    calls.append(QStringLiteral("ligne supprimée"));
    if (m_table.isEmpty())
        throw DocumentError(QStringLiteral("le curseur n'est pas dans un tableau"));
    Table& t = tables[m_table];
    t.rows.removeAt(m_row);
    t.shading.removeAt(m_row);
    if (t.rows.isEmpty()) {
        m_table.clear();
        return;
    }
    if (m_row >= t.rows.size())
        m_row = int(t.rows.size()) - 1;
}

void RecordingText::save(const QString& path)
{
    calls.append(QStringLiteral("enregistré %1").arg(path));
    savedTo = path;
}

} // namespace quendal::office
