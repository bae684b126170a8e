/*
 * Reads a plant's identity and its extra report parameters from the database, and looks up
 * parameter labels and month names for the regulatory workbooks. SheetCells wraps one sheet of a
 * spreadsheet: every write and every hidden column goes through at(), which finds a named cell
 * once, caches it, and throws before anything is written when the name is missing.
 * writeExtraParamHeadings combines the packed slots that GetParam returns with SheetCells to title
 * those slots or hide their columns. Each lookup runs its own query on dataConnection() and keeps
 * no state between calls.
 */
#include "reports/core/Bilans.h"

#include "platform/db/Query.h"
#include "platform/db/Value.h"
#include "reports/core/Impressions.h"
#include "shell/core/Lookups.h"
#include "shell/core/ModuleDonnees.h"

namespace quendal::reports {

PlantIdentity readPlant(const QString& step)
{
    // The LEFT JOIN keeps the plant row even when its commune code matches no row of L_COMMUNES,
    // so the name is still read.
    db::Query q(dataConnection(), QStringLiteral("SELECT A.S_C_INSEE,A.S_NOM,B.NOMMIN FROM T_STEP A LEFT JOIN L_COMMUNES B"
                                                 " ON (A.S_C_INSEE = B.NUMERO) WHERE (A.S_ID = :S_ID)"));
    q.bind(QStringLiteral("S_ID"), step);
    q.open();
    PlantIdentity plant;
    // An unknown plant returns all three texts empty; when rows exist, only the first one is read.
    if (q.isEmpty())
        return plant;
    q.first();
    plant.S_NOM = q[QStringLiteral("S_NOM")].toString();
    plant.S_C_INSEE = q[QStringLiteral("S_C_INSEE")].toString();
    plant.NOMMIN = q[QStringLiteral("NOMMIN")].toString();
    return plant;
}

QString stationText(const PlantIdentity& plant)
{
    // An empty commune name still gives the brackets, as in "Name ()".
    return plant.S_NOM + QStringLiteral(" (") + plant.NOMMIN + QLatin1Char(')');
}

QString departmentText(const PlantIdentity& plant)
{
    return QStringLiteral("Département : ") + GetDep(plant.S_C_INSEE);
}

ExtraParams GetParam(const QString& step)
{
    // Only the row with TYPE_OUVRAGE_LOC '3' counts; if several rows match, only the first one is
    // used.
    db::Query q(dataConnection(), QStringLiteral("SELECT PARAM1,PARAM2,PARAM3 FROM T_AUTRE_PARAM"
                                                 " WHERE (S_ID = :S_ID) AND (TYPE_OUVRAGE_LOC = '3')"));
    q.bind(QStringLiteral("S_ID"), step);
    q.open();
    ExtraParams CParam;
    if (q.isEmpty())
        return CParam;
    q.first();
    // next counts the slots filled so far, so set codes move left past blank ones: PARAM1 "  ",
    // PARAM2 "X" gives slot 0 "X" after trimming.
    size_t next = 0;
    for (const char* column : {"PARAM1", "PARAM2", "PARAM3"}) {
        const QString code = q[QString::fromLatin1(column)].toString().trimmed();
        if (!code.isEmpty())
            CParam[next++] = code;
    }
    return CParam;
}

const QStringList& regulatedParams()
{
    // The list is a function-local static, built on the first call; the returned reference stays
    // valid for the whole run.
    static const QStringList codes = {QStringLiteral("1305"), QStringLiteral("1313"), QStringLiteral("1314"),
                                      QStringLiteral("1319"), QStringLiteral("1335"), QStringLiteral("1551"),
                                      QStringLiteral("1350")};
    return codes;
}

QStringList blocksOf(const QString& code, const QStringList& own, const ExtraParams& CParam)
{
    QStringList blocks;
    if (own.contains(code))
        blocks.append(code);
    // A code can fill several blocks: if it is in own and in slot 2, the result is {code,
    // "PARAM2"}. Empty slots are skipped, so an empty code never matches them.
    for (size_t n = 0; n < CParam.size(); ++n)
        if (!CParam[n].isEmpty() && CParam[n] == code)
            blocks.append(QStringLiteral("PARAM%1").arg(n + 1));
    return blocks;
}

QString paramShortLabel(const QString& code)
{
    return db::toText(dataConnection().scalar(QStringLiteral("SELECT LIB_COURT FROM L_PARAM_AS WHERE (CODE = :CODE)"),
                                              {{QStringLiteral("CODE"), code}}));
}

QString monthName(qint64 month)
{
    return db::toText(dataConnection().scalar(QStringLiteral("SELECT LIB_LONG_M1 FROM L_MOIS WHERE (CODE_MOIS = :CODE_MOIS)"),
                                              {{QStringLiteral("CODE_MOIS"), month}}));
}

double flowValue(double value)
{
    // The test is an exact equality, so negative and very small values pass unchanged.
    return value == 0 ? 1e-20 : value;
}

std::optional<QString> warnWhenNone(const QString& sql, const db::Params& params, const QString& warning)
{
    // Any nonzero count means there is data and no warning; only a count of exactly 0 returns the
    // warning.
    if (dataConnection().scalar(sql, params).toLongLong() != 0)
        return std::nullopt;
    return warning;
}

void openLocalObligations(db::Query& q, const QString& step, int Annee)
{
    // B's columns come back NULL for a year with no special-period row, because the join keeps
    // every obligation row. ORDER BY CODE_PARAM hands the rows to the caller parameter by
    // parameter.
    q.setSql(QStringLiteral("SELECT * FROM T_OBLIG_L A LEFT JOIN T_OBLIG_L_CP B ON (A.CODE_STEP = B.S_ID)"
                            " AND (A.ANNEE_VALIDITE = B.ANNEE_VALIDITE) WHERE (CODE_STEP = :CODE_STEP)"
                            " AND (A.ANNEE_VALIDITE = :ANNEE_VALIDITE) ORDER BY CODE_PARAM"));
    q.bind(QStringLiteral("CODE_STEP"), step);
    q.bind(QStringLiteral("ANNEE_VALIDITE"), Annee);
    q.open();
}

QDateTime dayStart(const QDate& day)
{
    return db::naiveDateTime(day);
}

std::pair<int, int> SheetCells::at(const QString& name)
{
    // A cached name skips the two document searches.
    const auto found = m_cells.constFind(name);
    if (found != m_cells.cend())
        return *found;
    const int row = GetRowByName(m_doc, m_page, name);
    const int column = GetColByName(m_doc, m_page, name);
    // A name counts as found only when both its row and its column are found. On failure nothing
    // is cached, so a later call searches again.
    if (row < 1 || column < 1)
        throw office::DocumentError(QStringLiteral("la cellule nommée « %1 » manque sur la feuille « %2 » du modèle").arg(name, m_page));
    m_cells.insert(name, {row, column});
    return {row, column};
}

void SheetCells::number(const QString& name, int dy, int dx, double value, bool showIfZero)
{
    const auto [row, column] = at(name);
    ExcelWriteLineDouble(m_doc, m_page, row + dy, column + dx, value, showIfZero);
}

void SheetCells::number(const QString& name, int dy, int dx, const db::Field& value, bool showIfZero)
{
    // A NULL value with showIfZero false writes nothing at all.
    if (!value.isNull())
        number(name, dy, dx, value.toDouble(), showIfZero);
    else if (showIfZero)
        text(name, dy, dx, QString());
}

void SheetCells::integer(const QString& name, int dy, int dx, qint64 value, bool showIfZero)
{
    const auto [row, column] = at(name);
    ExcelWriteLineInteger(m_doc, m_page, row + dy, column + dx, value, showIfZero);
}

void SheetCells::text(const QString& name, int dy, int dx, const QString& value)
{
    const auto [row, column] = at(name);
    ExcelWriteLineString(m_doc, m_page, row + dy, column + dx, value);
}

void SheetCells::hideColumn(const QString& name, int dx)
{
    // Only the column of the named cell is used, moved dx columns; the row is ignored.
    HideColumn(m_doc, m_page, at(name).second + dx);
}

void writeExtraParamHeadings(SheetCells& sheet, const ExtraParams& CParam)
{
    for (int n = 3; n >= 1; --n) {
        // size_t(n - 1) turns slot number n (1 to 3) into its array index.
        const QString code = CParam[size_t(n - 1)];
        const QString block = QStringLiteral("B1_PARAM%1").arg(n);
        if (code.isEmpty()) {
            for (int dx = 0; dx < 3; ++dx)
                sheet.hideColumn(block, dx);
            continue;
        }
        const QString title = QStringLiteral("TITRE_PARAM%1").arg(n);
        sheet.text(title, 0, 0, paramShortLabel(code));
        // The concentration heading and the load heading both come from this one unit, so the two
        // cannot disagree.
        const QString U = GetUnite(code, QStringLiteral("CODE_UNITE_T"), QStringLiteral("L"));
        sheet.text(title, 1, 1, QStringLiteral("Conc.\n") + U);
        sheet.text(title, 1, 3, QStringLiteral("Flux\n") + GetUniteFlux(U));
        // The load of a microbiological parameter means nothing: its column
        // goes out of sight.
        if (IsMicroBio(code))
            sheet.hideColumn(block, 2);
    }
}

} // namespace quendal::reports
