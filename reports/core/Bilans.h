#pragma once

// What the plant's regulatory workbooks share (the monthly, annual,
// inter-annual, annual flux and compliance reports): the plant as their
// headings name it, the three extra report parameters packed without gaps,
// their titles, units and hidden columns, and the named cells of a sheet.

#include "platform/db/Query.h"
#include "reports/core/LibEdition.h"

#include <QDate>
#include <QDateTime>
#include <QHash>
#include <QString>
#include <QStringList>

#include <array>
#include <optional>
#include <utility>

namespace quendal::reports {

// The plant's name and commune; empty texts for a plant the list does not
// have.
struct PlantIdentity {
    QString S_NOM;
    QString S_C_INSEE;
    QString NOMMIN;
};
PlantIdentity readPlant(const QString& step);
// "Nice Est (Nice)": the name and the commune in brackets.
QString stationText(const PlantIdentity& plant);
// "Département : 06", by the department of the plant's commune.
QString departmentText(const PlantIdentity& plant);

// The plant's extra report parameters (T_AUTRE_PARAM of the plant), each
// trimmed, the set ones packed from the first slot: PARAM1 empty and PARAM2,
// PARAM3 set give (PARAM2, PARAM3, "").
using ExtraParams = std::array<QString, 3>;
ExtraParams GetParam(const QString& step);

// The regulated parameters of the reports' tables: suspended solids, BOD5,
// COD, Kjeldahl nitrogen, ammonium, total nitrogen, total phosphorus.
const QStringList& regulatedParams();
// The blocks of a table that a parameter's row fills: its own when it is
// one of `own`, and "PARAM<n>" for each extra parameter slot that holds it.
QStringList blocksOf(const QString& code, const QStringList& own, const ExtraParams& CParam);

// The short label of a parameter (LIB_COURT); empty for a code the list does
// not have.
QString paramShortLabel(const QString& code);
// The long name of a month (LIB_LONG_M1 of L_MOIS); empty for a month the
// list does not have (0 included).
QString monthName(qint64 month);

// A flow or a rainfall as the tables show it: a value that reads exactly 0
// is written as 1E-20, so that the cell shows 0 and differs from a day
// without data, left as the template has it.
double flowValue(double value);

// A report's data check: nothing when the count of `sql` (a COUNT(*) with
// the parameters) is not 0, else the warning.
std::optional<QString> warnWhenNone(const QString& sql, const db::Params& params, const QString& warning);

// Opens the plant's local obligations of the year by parameter, each joined
// with the year's special periods (T_OBLIG_L_CP; their months are NULL
// without a row).
void openLocalObligations(db::Query& q, const QString& step, int Annee);

// Midnight of a day, as the queries bind it.
QDateTime dayStart(const QDate& day);

// The named cells of one sheet, looked up when first used. A name the
// template lacks on that sheet ends the report (DocumentError): a position
// computed from the -1 of a missing name could land on another cell. Names
// are only the template's named cells, never cell addresses ("PC95" is a
// name here, not column PC).
class SheetCells {
public:
    SheetCells(SpreadsheetDoc& doc, QString page) : m_doc(doc), m_page(std::move(page)) {}

    const QString& page() const { return m_page; }
    SpreadsheetDoc& doc() const { return m_doc; }
    // Row and column of the named cell.
    std::pair<int, int> at(const QString& name);

    // Writes at the named cell moved `dy` rows and `dx` columns.
    void number(const QString& name, int dy, int dx, double value, bool showIfZero);
    // A value of the database: NULL (never entered) empties the cell where a
    // 0 would be shown, and leaves it as the template has it otherwise.
    void number(const QString& name, int dy, int dx, const db::Field& value, bool showIfZero);
    void integer(const QString& name, int dy, int dx, qint64 value, bool showIfZero);
    void text(const QString& name, int dy, int dx, const QString& value);
    void hideColumn(const QString& name, int dx);

private:
    SpreadsheetDoc& m_doc;
    QString m_page;
    QHash<QString, std::pair<int, int>> m_cells;
};

// The titles of the extra parameters and their hidden columns, as the
// annual and inter-annual reports lay them out, slots 3, 2, 1 in turn: a set
// slot gets its short label at "TITRE_PARAM<n>", "Conc." with its unit one
// row below and one column right, "Flux" with its load unit one row below
// and three columns right, and the load column of its block "B1_PARAM<n>"
// hidden when it is microbiological; an empty slot has the three columns of
// its block hidden.
void writeExtraParamHeadings(SheetCells& sheet, const ExtraParams& CParam);

} // namespace quendal::reports
