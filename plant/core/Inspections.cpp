/*
 * Reads the entry panel's drop-down lists, and writes, moves and deletes single results of
 * finality "9" in T_MESURES_STEP. The three list readers share readList, which turns a query into
 * parallel code and text lists; panelCanShow then checks a listed row against those lists. Insert
 * and update both build their columns through rowValues, which looks up the point's location to
 * derive the unit, support and analysed fraction. Every write goes through run, which gives each
 * statement its own transaction and turns database errors into an InspectionWrite that
 * inspectionWriteMessage turns into text.
 */
#include "plant/core/Inspections.h"

#include "platform/db/Query.h"
#include "platform/db/Transaction.h"
#include "platform/db/Value.h"
#include "shell/core/Lookups.h"

namespace quendal::plant {

namespace {

// SQLSTATE of a duplicate key.
const QString kUniqueViolation = QStringLiteral("23505");

// Builds the two lists row by row in query order, so codes[i] and texts[i] always come from the
// same row. With `second` empty the text is the `first` column alone; otherwise the two are joined
// by '|', e.g. PMO_CODE "P1" and PMO_LIBELLE "Entrée" give "P1|Entrée". Codes are read as text, so
// an integer key becomes its decimal string.
InspectionList readList(db::Connection& c, const QString& sql, const QString& code, const QString& first,
                        const QString& second, const db::Params& params = {})
{
    InspectionList list;
    db::Query q(c, sql);
    q.bind(params);
    q.open();
    for (q.first(); !q.eof(); q.next()) {
        list.codes.append(q[code].toString());
        list.texts.append(second.isEmpty() ? q[first].toString()
                                           : q[first].toString() + QLatin1Char('|') + q[second].toString());
    }
    return list;
}

// Returns the point's location code, PMO_LOC_GLOBALE, as text; rowValues passes it to GetSupport
// and GetFractionAnalyse.
QString locationOf(db::Connection& c, int codePtm)
{
    return db::toText(c.scalar(QStringLiteral("SELECT PMO_LOC_GLOBALE FROM T_PT_MESURE WHERE (CODE_PTM = :CODE_PTM)"),
                               {{QStringLiteral("CODE_PTM"), codePtm}}));
}

// The values of a row as written, by column.
db::Params rowValues(db::Connection& c, const InspectionEntry& e)
{
    // Looked up once and used for both SUPPORT and F_ANALYSEE, so both follow the entry's current
    // point, also when an update moves the row to another point.
    const QString location = locationOf(c, e.codePtm);
    return {
        {QStringLiteral("VALEUR"), e.value},
        {QStringLiteral("CODE_REM"), e.codeRem},
        {QStringLiteral("PAR_CALCUL"), QStringLiteral("O")},
        {QStringLiteral("CODE_U"), inspectionUnit(c, e.codePtm, e.codeParam, QStringLiteral("C"))},
        {QStringLiteral("METHODE"), QStringLiteral("0")},
        {QStringLiteral("QUALIF"), QStringLiteral("4")},
        {QStringLiteral("STATUT"), QStringLiteral("A")},
        {QStringLiteral("ACCREANA"), QStringLiteral("1")},
        {QStringLiteral("COMANA"), QString(QLatin1String(""))},
        {QStringLiteral("DHANALYSE"), db::nullOf(db::FieldType::DateTime)},
        {QStringLiteral("INSITUANALYSE"), GetInSitu(e.codeParam)},
        {QStringLiteral("LABORATOIRE"), e.laboratory < 0 ? db::nullOf(db::FieldType::Integer) : QVariant(e.laboratory)},
        {QStringLiteral("LDANA"), db::nullOf(db::FieldType::Double)},
        // The limit of quantification is the value for a result below it.
        {QStringLiteral("LQANA"), e.codeRem == QLatin1String("10") ? QVariant(e.value) : db::nullOf(db::FieldType::Double)},
        {QStringLiteral("LSANA"), db::nullOf(db::FieldType::Double)},
        {QStringLiteral("PRODUCTEUR"), 0},
        {QStringLiteral("SUPPORT"), GetSupport(location)},
        {QStringLiteral("CODE_PTM"), e.codePtm},
        {QStringLiteral("DATE_MESURE"), db::naiveDateTime(e.date)},
        {QStringLiteral("FINALITE"), QStringLiteral("9")},
        {QStringLiteral("CODE_PARAM"), e.codeParam},
        {QStringLiteral("F_ANALYSEE"), GetFractionAnalyse(location)},
    };
}

// Runs one statement in a transaction of its own; a refusal is reported, the
// transaction undone. A statement on an existing row (`oneRow`) that finds
// none (another workstation deleted it) has done nothing.
InspectionWrite run(db::Connection& c, const QString& sql, const db::Params& params, bool oneRow = false)
{
    try {
        db::Transaction t(c);
        if (oneRow)
            c.execOne(sql, params);
        else
            c.exec(sql, params);
        t.commit();
        return {true, false, QString()};
    } catch (const db::RowGoneError&) {
        // A vanished row gets a fixed message and never counts as a duplicate, so
        // inspectionWriteMessage shows "Erreur d'enregistrement (la mesure n'existe plus)".
        return {false, false, QStringLiteral("la mesure n'existe plus")};
    } catch (const db::DbError& e) {
        // Only SQLSTATE 23505 marks the write as a key conflict; any other error keeps duplicate
        // false and carries the server's message.
        return {false, e.sqlState() == kUniqueViolation, e.message()};
    }
}

} // namespace

// Sorts by the location's first character, then by the digits of the rest read as a number, then
// by the full text: "B2", "A10" and "A2" come out A2, A10, B2, where a plain text sort puts A10
// before A2. A rest with no digit becomes NULL through NULLIF instead of failing the cast.
InspectionList inspectionPoints(db::Connection& c, const QString& step)
{
    // The location's number may not be one ("A1" and a bare "2" both sort).
    return readList(c,
                    QStringLiteral("SELECT CODE_PTM,PMO_CODE,PMO_LIBELLE FROM T_PT_MESURE A,L_TYPE_LOCPT B "
                                   "WHERE (A.PMO_LOC_GLOBALE = B.CODE) AND (B.CATEGORIE <> 'P') "
                                   "AND (A.CODE_OUVRAGE = :S_ID) AND (A.TYPE_OUVRAGE = 'STEP') "
                                   "AND (A.TYPE_OUVRAGE_LOC = '3') ORDER BY SUBSTRING(PMO_LOC_GLOBALE,1,1),"
                                   "CAST(NULLIF(REGEXP_REPLACE(SUBSTRING(PMO_LOC_GLOBALE,2),'[^0-9]','','g'),'') "
                                   "AS DECIMAL),PMO_LOC_GLOBALE,PMO_CODE,CODE_PTM"),
                    QStringLiteral("CODE_PTM"), QStringLiteral("PMO_CODE"), QStringLiteral("PMO_LIBELLE"),
                    {{QStringLiteral("S_ID"), step}});
}

// The parameter code serves both as the code and as the first half of the text, so each entry
// reads "CODE|LIB_LONG". A parameter is listed when either FREQUENT or FREQUENTB differs from 'Z'.
InspectionList inspectionParameters(db::Connection& c)
{
    return readList(c,
                    QStringLiteral("SELECT CODE,LIB_LONG,FREQUENT,FREQUENTB FROM L_PARAM_AS WHERE (FREQUENT <> 'Z') "
                                   "OR (FREQUENTB <> 'Z') ORDER BY FREQUENT,FREQUENTB,LIB_LONG"),
                    QStringLiteral("CODE"), QStringLiteral("CODE"), QStringLiteral("LIB_LONG"));
}

// Only remarks with UTILISE 'O', shown by their mnemonic alone since no second column is given.
InspectionList inspectionRemarks(db::Connection& c)
{
    return readList(c,
                    QStringLiteral("SELECT CODE_REMARQUE,MNEMONIQUE FROM L_REMARQUE WHERE (UTILISE = 'O') "
                                   "ORDER BY CODE_REMARQUE"),
                    QStringLiteral("CODE_REMARQUE"), QStringLiteral("MNEMONIQUE"), QString());
}

// The year bounds are half-open, so a result dated exactly at :FIN belongs to the next year.
// Because the tables are joined, a point whose location is missing from L_TYPE_LOCPT drops out of
// the list as well.
QString inspectionListSql(bool withYear)
{
    return QStringLiteral(
               "SELECT A.CODE_PTM,C.PMO_LIBELLE,C.PMO_LOC_GLOBALE,B.LIB_LONG,A.DATE_MESURE,F.SIGNE,A.VALEUR,E.LIBELLE,"
               "A.CODE_PARAM,A.CODE_REM,A.F_ANALYSEE FROM T_MESURES_STEP A,L_PARAM_AS B,T_PT_MESURE C,"
               "L_UNITES E,L_REMARQUE F,L_TYPE_LOCPT G WHERE (A.CODE_PARAM = B.CODE) AND (A.CODE_PTM = C.CODE_PTM) "
               "AND (A.CODE_U = E.CODE_UNITE) AND (A.FINALITE = '9') AND (A.CODE_REM = F.CODE_REMARQUE) "
               "AND (C.CODE_OUVRAGE = :S_ID) AND (C.TYPE_OUVRAGE = 'STEP') AND (C.TYPE_OUVRAGE_LOC = '3') "
               "AND (C.PMO_LOC_GLOBALE = G.CODE) ")
        + (withYear ? QStringLiteral("AND (A.DATE_MESURE >= :DEBUT) AND (A.DATE_MESURE < :FIN) ") : QString())
        + QStringLiteral("ORDER BY A.DATE_MESURE,A.CODE_PTM,A.CODE_PARAM");
}

QString unitColumnOfFile(const QString& file)
{
    if (file == QLatin1String("E") || file == QLatin1String("R"))
        return QStringLiteral("CODE_UNITE_T");
    if (file == QLatin1String("B"))
        return QStringLiteral("CODE_UNITE_TB");
    return QStringLiteral("CODE_UNITE_TM");
}

// Finds the point's location file through L_TYPE_LOCPT, picks the unit column with
// unitColumnOfFile and lets GetUnite read the parameter's unit there; an unknown point returns
// empty before GetUnite is called.
QString inspectionUnit(db::Connection& c, int codePtm, const QString& param, const QString& kind)
{
    db::Query q(c, QStringLiteral("SELECT B.FILE FROM T_PT_MESURE A,L_TYPE_LOCPT B "
                                  "WHERE (A.PMO_LOC_GLOBALE = B.CODE) AND (A.CODE_PTM = :CODE_PTM)"));
    q.bind(QStringLiteral("CODE_PTM"), codePtm);
    q.open();
    if (q.isEmpty())
        return QString();
    q.first();
    return GetUnite(param, unitColumnOfFile(q[QStringLiteral("FILE")].toString()), kind);
}

QString inspectionWriteMessage(const InspectionWrite& w)
{
    if (w.ok)
        return QString();
    if (w.duplicate)
        return QStringLiteral("Cette mesure existe déjà");
    return QStringLiteral("Erreur d'enregistrement (%1)").arg(w.message);
}

InspectionWrite insertInspection(db::Connection& c, const InspectionEntry& entry)
{
    // The key columns come from rowValues like the others; a second entry with an existing key is
    // reported through `duplicate` when the server refuses it with 23505.
    return run(c,
               QStringLiteral("INSERT INTO T_MESURES_STEP (VALEUR,CODE_REM,PAR_CALCUL,CODE_U,METHODE,QUALIF,STATUT,"
                              "ACCREANA,COMANA,DHANALYSE,INSITUANALYSE,LABORATOIRE,LDANA,LQANA,LSANA,PRODUCTEUR,SUPPORT,"
                              "CODE_PTM,DATE_MESURE,FINALITE,CODE_PARAM,F_ANALYSEE) VALUES (:VALEUR,:CODE_REM,"
                              ":PAR_CALCUL,:CODE_U,:METHODE,:QUALIF,:STATUT,:ACCREANA,:COMANA,:DHANALYSE,:INSITUANALYSE,"
                              ":LABORATOIRE,:LDANA,:LQANA,:LSANA,:PRODUCTEUR,:SUPPORT,:CODE_PTM,:DATE_MESURE,:FINALITE,"
                              ":CODE_PARAM,:F_ANALYSEE)"),
               rowValues(c, entry));
}

InspectionWrite updateInspection(db::Connection& c, const InspectionKey& old, const InspectionEntry& entry)
{
    // The new values and the old key travel in one parameter set under distinct names, so SET can
    // change key columns while WHERE still finds the row by its old key; moving a result to
    // another day sets DATE_MESURE to the new date and matches OLD_DATE_MESURE against the stored
    // one.
    db::Params p = rowValues(c, entry);
    p.insert(QStringLiteral("OLD_CODE_PTM"), old.codePtm);
    p.insert(QStringLiteral("OLD_DATE_MESURE"), old.date);
    p.insert(QStringLiteral("OLD_FINALITE"), QStringLiteral("9"));
    p.insert(QStringLiteral("OLD_CODE_PARAM"), old.codeParam);
    p.insert(QStringLiteral("OLD_F_ANALYSEE"), old.fraction);
    // With oneRow set, a row that another workstation deleted or already moved is reported as
    // gone; a new key that belongs to another row comes back as a duplicate through 23505.
    InspectionWrite w =
        run(c,
            QStringLiteral("UPDATE T_MESURES_STEP SET VALEUR = :VALEUR,CODE_REM = :CODE_REM,PAR_CALCUL = :PAR_CALCUL,"
                           "CODE_U = :CODE_U,METHODE = :METHODE,QUALIF = :QUALIF,STATUT = :STATUT,ACCREANA = :ACCREANA,"
                           "COMANA = :COMANA,DHANALYSE = :DHANALYSE,INSITUANALYSE = :INSITUANALYSE,"
                           "LABORATOIRE = :LABORATOIRE,LDANA = :LDANA,LQANA = :LQANA,LSANA = :LSANA,"
                           "PRODUCTEUR = :PRODUCTEUR,SUPPORT = :SUPPORT,CODE_PTM = :CODE_PTM,DATE_MESURE = :DATE_MESURE,"
                           "FINALITE = :FINALITE,CODE_PARAM = :CODE_PARAM,F_ANALYSEE = :F_ANALYSEE "
                           "WHERE (CODE_PTM = :OLD_CODE_PTM) AND (DATE_MESURE = :OLD_DATE_MESURE) "
                           "AND (FINALITE = :OLD_FINALITE) AND (CODE_PARAM = :OLD_CODE_PARAM) "
                           "AND (F_ANALYSEE = :OLD_F_ANALYSEE)"),
            p, true);
    return w;
}

InspectionWrite deleteInspection(db::Connection& c, const InspectionKey& key)
{
    // Finality is fixed in the SQL text, and the row must exist: a key that matches nothing yields
    // the "la mesure n'existe plus" failure.
    return run(c,
               QStringLiteral("DELETE FROM T_MESURES_STEP WHERE (CODE_PTM = :CODE_PTM) AND (DATE_MESURE = :DATE_MESURE) "
                              "AND (FINALITE = '9') AND (CODE_PARAM = :CODE_PARAM) AND (F_ANALYSEE = :F_ANALYSEE)"),
               {{QStringLiteral("CODE_PTM"), key.codePtm},
                {QStringLiteral("DATE_MESURE"), key.date},
                {QStringLiteral("CODE_PARAM"), key.codeParam},
                {QStringLiteral("F_ANALYSEE"), key.fraction}},
               true);
}

bool panelCanShow(const InspectionList& points, const InspectionList& parameters, const InspectionList& remarks,
                  int codePtm, const QString& param, const QString& remark)
{
    // The point is compared as its decimal text, matching how readList stored CODE_PTM: point 42
    // needs "42" among points.codes. All three must match, so a row whose remark is no longer in
    // use cannot be shown.
    return points.codes.contains(QString::number(codePtm)) && parameters.codes.contains(param)
        && remarks.codes.contains(remark);
}

} // namespace quendal::plant
