/*
 * Lists and maintains the measurement points of a plant and of its system, held in T_PT_MESURE,
 * and checks how they fit together. Points of category 'P' are physical. The others are regulatory
 * or logical, and their formulas cite physical points by key written as "[key]". Deleting,
 * duplicating and renumbering each run in one transaction and keep both those formulas and the
 * tables keyed by CODE_PTM in step. controlMessages reports physical points no formula uses,
 * concentration formulas without a flow formula, and missing inlet (A3) or outlet (A4) regulatory
 * points.
 */
#include "plant/core/MeasurementPoints.h"

#include "plant/core/CardState.h"
#include "platform/db/Query.h"
#include "platform/db/Transaction.h"

#include <algorithm>

namespace quendal::plant {

namespace {

// Joins each point with its localisation type (B) and its DO size (C); the two DO labels are
// filled only for localisations A1 and R1, and read 'N/A' otherwise. The text ends on WHERE, so
// pointListSql appends the owner condition and the join conditions.
const QString kSelect = QStringLiteral(
    "SELECT A.*,B.LIBELLE,B.CATEGORIE,B.FILE,"
    "CAST(CASE WHEN (A.PMO_LOC_GLOBALE = 'A1') OR (A.PMO_LOC_GLOBALE = 'R1') THEN TRIM(C.LIBELLE) ELSE 'N/A' END"
    " AS VARCHAR(50)) AS LIBELLEDO,"
    "CAST(CASE WHEN (A.PMO_LOC_GLOBALE = 'A1') OR (A.PMO_LOC_GLOBALE = 'R1') THEN CASE WHEN PMO_TYPE_DO = 'U'"
    " THEN 'Unitaire/Mixe' ELSE 'Séparatif' END ELSE 'N/A' END AS VARCHAR(50)) AS LIBELLEDO2"
    " FROM T_PT_MESURE A,L_TYPE_LOCPT B,L_TYPE_DO C WHERE ");

// Points of the plant: owned by the S_ID parameter, with work type STEP and localisation level
// '3'.
const QString kOfPlant =
    QStringLiteral("((A.CODE_OUVRAGE = :S_ID) AND (A.TYPE_OUVRAGE = 'STEP') AND (A.TYPE_OUVRAGE_LOC = '3'))");
// Points of the system: owned by the SY_SANDRE parameter, with a work type other than STEP and
// localisation level '2'.
const QString kOfSystem =
    QStringLiteral("((A.CODE_OUVRAGE = :SY_SANDRE) AND (A.TYPE_OUVRAGE <> 'STEP') AND (A.TYPE_OUVRAGE_LOC = '2'))");

// The number after the localisation's letter (or the first character of a
// physical localisation); a code that holds no number sorts last rather than
// failing the list.
const QString kOrderBy = QStringLiteral(
    " ORDER BY A.TYPE_OUVRAGE_LOC DESC,B.TYPE_OUVRAGE,SUBSTRING(A.PMO_LOC_GLOBALE,1,1),"
    "CAST(SUBSTRING(CASE WHEN CATEGORIE <> 'P' THEN CASE WHEN SUBSTRING(A.PMO_LOC_GLOBALE,2) <> ''"
    " THEN SUBSTRING(A.PMO_LOC_GLOBALE,2) ELSE A.PMO_LOC_GLOBALE END ELSE CASE WHEN SUBSTRING(A.PMO_LOC_GLOBALE,1,1)"
    " <> '' THEN SUBSTRING(A.PMO_LOC_GLOBALE,1,1) ELSE A.PMO_LOC_GLOBALE END END FROM '^[0-9]+$') AS DECIMAL)");

// Same order as the debit, con, autre and quant members of PointFormulas; deletePoint picks the
// column by that position, so the two orders must match.
const char* const kFormulaColumns[] = {"PMO_CALC_DEBIT", "PMO_CALC_CON", "PMO_CALC_AUTRE", "PMO_CALC_QUANT"};

// Binds the same S_ID and SY_SANDRE parameters as the list query, for queries that reuse kOfPlant
// and kOfSystem.
db::Params workParams(const QString& step, const QString& system)
{
    return pointListParams(step, system);
}

} // namespace

QString pointListSql(PointFilter filter)
{
    QString where;
    switch (filter) {
    case PointFilter::Station: where = kOfPlant; break;
    case PointFilter::Systeme: where = kOfSystem; break;
    // The parentheses make the join conditions appended below apply to both owners.
    case PointFilter::Tous: where = QStringLiteral("(%1 OR %2)").arg(kOfPlant, kOfSystem); break;
    }
    return kSelect + where + QStringLiteral(" AND (A.PMO_LOC_GLOBALE = B.CODE) AND (A.PMO_TAILLE = C.CODE)")
         + kOrderBy;
}

// An empty system is bound as NULL, so the system condition compares with NULL and matches no row;
// only the plant's points remain.
db::Params pointListParams(const QString& step, const QString& system)
{
    return {{QStringLiteral("S_ID"), step},
            {QStringLiteral("SY_SANDRE"), system.isEmpty() ? QVariant() : QVariant(system)}};
}

// For example 17 gives "[17]".
QString pointToken(int codePtm)
{
    return QStringLiteral("[%1]").arg(codePtm);
}

// A plain substring search; "[1]" is not found in "[17]" because the closing bracket must follow
// the key.
bool formulaCitesPoint(const QString& formula, int codePtm)
{
    return formula.contains(pointToken(codePtm));
}

// The four formulas of every non-physical point of the plant or the system, by ascending key; read
// fresh from the database on each call.
QList<PointFormulas> regulatoryFormulas(db::Connection& c, const QString& step, const QString& system)
{
    db::Query q(c, QStringLiteral("SELECT A.CODE_PTM,A.PMO_CALC_DEBIT,A.PMO_CALC_CON,A.PMO_CALC_AUTRE,A.PMO_CALC_QUANT"
                                  " FROM T_PT_MESURE A,L_TYPE_LOCPT B WHERE (A.PMO_LOC_GLOBALE = B.CODE) AND (%1 OR %2)"
                                  " AND (B.CATEGORIE <> 'P') ORDER BY A.CODE_PTM")
                       .arg(kOfPlant, kOfSystem));
    q.bind(workParams(step, system));
    q.open();
    QList<PointFormulas> list;
    for (q.first(); !q.eof(); q.next())
        list.append({q[QStringLiteral("CODE_PTM")].toInt(), q[QStringLiteral("PMO_CALC_DEBIT")].toString(),
                     q[QStringLiteral("PMO_CALC_CON")].toString(), q[QStringLiteral("PMO_CALC_AUTRE")].toString(),
                     q[QStringLiteral("PMO_CALC_QUANT")].toString()});
    return list;
}

bool HasFormulePTM(db::Connection& c, const QString& step, const QString& system, const ListedPoint& point)
{
    // Only physical points are cited by formulas.
    if (!point.physical())
        return false;
    for (const PointFormulas& f : regulatoryFormulas(c, step, system))
        for (const QString* formula : {&f.debit, &f.con, &f.autre, &f.quant})
            if (formulaCitesPoint(*formula, point.codePtm))
                return true;
    return false;
}

// The second count runs only when the first table holds no measurement for the point.
bool HasMesurePTM(db::Connection& c, int codePtm)
{
    const db::Params key{{QStringLiteral("CODE_PTM"), codePtm}};
    return db::toInteger(c.scalar(QStringLiteral("SELECT COUNT(*) FROM T_MESURES_STEP WHERE (CODE_PTM = :CODE_PTM)"),
                                  key))
             != 0
        || db::toInteger(c.scalar(
               QStringLiteral("SELECT COUNT(*) FROM T_MESURES_RESEAU WHERE (CODE_PTM = :CODE_PTM)"), key))
             != 0;
}

// The formulas are cleared before the rows are deleted, and the point row itself is deleted last,
// after every table that refers to it by CODE_PTM.
void deletePoint(db::Connection& c, const QString& step, const QString& system, const ListedPoint& point)
{
    db::Transaction tx(c);
    if (point.physical()) {
        // The formulas citing the point are emptied, not edited.
        for (const PointFormulas& f : regulatoryFormulas(c, step, system)) {
            // Position i matches kFormulaColumns[i]; a citing formula is set to NULL as a whole,
            // and the update targets the citing point f.codePtm, not the deleted one.
            const QString* formulas[] = {&f.debit, &f.con, &f.autre, &f.quant};
            for (int i = 0; i < 4; ++i)
                if (formulaCitesPoint(*formulas[i], point.codePtm))
                    c.exec(QStringLiteral("UPDATE T_PT_MESURE SET %1 = NULL WHERE (CODE_PTM = :CODE_PTM)")
                               .arg(QString::fromLatin1(kFormulaColumns[i])),
                           {{QStringLiteral("CODE_PTM"), f.codePtm}});
        }
    }
    for (const char* table : {"J_PMO_PARAM", "T_MESURES_STEP", "T_MESURES_RESEAU", "T_EVT_PTM", "T_PT_MESURE"})
        c.exec(QStringLiteral("DELETE FROM %1 WHERE (CODE_PTM = :CODE_PTM)").arg(QString::fromLatin1(table)),
               {{QStringLiteral("CODE_PTM"), point.codePtm}});
    tx.commit();
}

// Asks the card state for the recalculation the deletion needs: a physical point passes whether it
// belonged to the system, and any other point counts as a field change.
void CalculPTM(CardState& state, const ListedPoint& point)
{
    if (point.physical())
        state.physicalPointDeleted(!point.ofPlant());
    else
        state.FieldsChange();
}

// The smallest "PPn" not yet used: with {"PP1","PP3"} the answer is "PP2". The comparison is
// case-sensitive, and the loop always ends because the list is finite.
QString firstFreePointCode(const QStringList& codes)
{
    for (int n = 1;; ++n) {
        const QString code = QStringLiteral("PP%1").arg(n);
        if (!codes.contains(code, Qt::CaseSensitive))
            return code;
    }
}

// Codes of the physical points of one work, with `work` matched against CODE_OUVRAGE under the
// plant or the system conditions.
QStringList physicalPointCodes(db::Connection& c, const QString& work, bool ofPlant)
{
    db::Query q(c, QStringLiteral("SELECT PMO_CODE FROM T_PT_MESURE A,L_TYPE_LOCPT B WHERE (A.PMO_LOC_GLOBALE = B.CODE)"
                                  " AND (A.CODE_OUVRAGE = :WORK) AND %1 AND (B.CATEGORIE = 'P') ORDER BY A.PMO_CODE")
                       .arg(ofPlant ? QStringLiteral("(A.TYPE_OUVRAGE = 'STEP') AND (A.TYPE_OUVRAGE_LOC = '3')")
                                    : QStringLiteral("(A.TYPE_OUVRAGE <> 'STEP') AND (A.TYPE_OUVRAGE_LOC = '2')")));
    q.bind(QStringLiteral("WORK"), work);
    q.open();
    QStringList codes;
    for (q.first(); !q.eof(); q.next())
        codes.append(q[QStringLiteral("PMO_CODE")].toString());
    return codes;
}

int duplicatePoint(db::Connection& c, const QString& step, const QString& system, const ListedPoint& point,
                   const QString& libelle, QString* newCode)
{
    // The owner of the copy follows from the localisation level, "3" being the plant; the code is
    // then chosen among that owner's physical points.
    const bool ofPlant = point.typeOuvrageLoc == QLatin1String("3");
    db::Transaction tx(c);
    // The free code is chosen inside the transaction, before the insert that uses it.
    const QString code = firstFreePointCode(physicalPointCodes(c, ofPlant ? step : system, ofPlant));
    const QVariant key = c.scalar(
        QStringLiteral("INSERT INTO T_PT_MESURE (PMO_CODE,CODE_OUVRAGE,TYPE_OUVRAGE,TYPE_OUVRAGE_LOC,PMO_COMMENTAIRE,"
                       "PMO_LOC_GLOBALE,PMO_CALC_DEBIT,PMO_CALC_CON,PMO_CALC_AUTRE,PMO_CALC_QUANT,PMO_LIBELLE,PMO_TAILLE,"
                       "PMO_TYPE_DO,PMO_PLUVIO_A3,PMO_ACTIF) SELECT :PMO_CODE,CODE_OUVRAGE,TYPE_OUVRAGE,"
                       "TYPE_OUVRAGE_LOC,PMO_COMMENTAIRE,PMO_LOC_GLOBALE,PMO_CALC_DEBIT,PMO_CALC_CON,PMO_CALC_AUTRE,"
                       "PMO_CALC_QUANT,:PMO_LIBELLE,PMO_TAILLE,PMO_TYPE_DO,PMO_PLUVIO_A3,PMO_ACTIF FROM T_PT_MESURE"
                       " WHERE (CODE_PTM = :CODE_PTM) RETURNING CODE_PTM"),
        {{QStringLiteral("PMO_CODE"), code},
         {QStringLiteral("PMO_LIBELLE"), libelle},
         {QStringLiteral("CODE_PTM"), point.codePtm}});
    // No key is returned when no row has the source key; the function then returns 0 and leaves
    // *newCode untouched.
    if (key.isNull()) {
        tx.commit();
        return 0;
    }
    const int newKey = int(db::toInteger(key));
    // The copy measures the same parameters in the same states; its measurements and events are
    // not copied.
    c.exec(QStringLiteral("INSERT INTO J_PMO_PARAM (CODE_PTM,CODE_PARAM,ETAT) SELECT :NEW_PTM,CODE_PARAM,ETAT"
                          " FROM J_PMO_PARAM WHERE (CODE_PTM = :CODE_PTM)"),
           {{QStringLiteral("NEW_PTM"), newKey}, {QStringLiteral("CODE_PTM"), point.codePtm}});
    tx.commit();
    if (newCode)
        *newCode = code;
    return newKey;
}

// The trimmed text as a whole number, or -1 otherwise: " 42 " gives 42 and "4a" gives -1, which
// renumberPoint reads as unchanged because it is below 1.
int renumberAnswer(const QString& typed)
{
    bool ok = false;
    const int value = typed.trimmed().toInt(&ok);
    return ok ? value : -1;
}

Renumbering renumberPoint(db::Connection& c, const QString& step, const QString& system, int oldKey, int newKey)
{
    // This returns before any transaction is opened.
    if (newKey < 1 || newKey == oldKey)
        return Renumbering::Unchanged;
    db::Transaction tx(c);
    if (db::toInteger(c.scalar(QStringLiteral("SELECT COUNT(*) AS NB FROM T_PT_MESURE WHERE (CODE_PTM = :CODE_PTM)"),
                               {{QStringLiteral("CODE_PTM"), newKey}}))
        != 0)
        return Renumbering::KeyTaken;
    const db::Params keys{{QStringLiteral("NEW_CODE_PTM"), newKey}, {QStringLiteral("OLD_CODE_PTM"), oldKey}};
    // Every table keyed by CODE_PTM is moved to the new key, including T_PT_MESURE itself.
    for (const char* table : {"J_PMO_PARAM", "T_MESURES_STEP", "T_MESURES_RESEAU", "T_EVT_PTM", "T_PT_MESURE"})
        c.exec(QStringLiteral("UPDATE %1 SET CODE_PTM = :NEW_CODE_PTM WHERE (CODE_PTM = :OLD_CODE_PTM)")
                   .arg(QString::fromLatin1(table)),
               keys);
    // The formulas follow the point.
    db::Params tokens = workParams(step, system);
    tokens.insert(QStringLiteral("OLD_TOKEN"), pointToken(oldKey));
    tokens.insert(QStringLiteral("NEW_TOKEN"), pointToken(newKey));
    QStringList sets;
    // Builds one REPLACE per formula column: with old key 5 and new key 12, "[5]+[7]" becomes
    // "[12]+[7]".
    for (const char* column : kFormulaColumns)
        sets.append(QStringLiteral("%1 = REPLACE(%1,:OLD_TOKEN,:NEW_TOKEN)").arg(QString::fromLatin1(column)));
    c.exec(QStringLiteral("UPDATE T_PT_MESURE SET %1 WHERE CODE_PTM IN (SELECT A.CODE_PTM FROM T_PT_MESURE A,"
                          "L_TYPE_LOCPT B WHERE (A.PMO_LOC_GLOBALE = B.CODE) AND (%2 OR %3) AND (B.CATEGORIE <> 'P'))")
               .arg(sets.join(QLatin1Char(',')), kOfPlant, kOfSystem),
           tokens);
    // No later point may take the key.
    c.exec(QStringLiteral("SELECT setval('t_pt_mesure_code_ptm_seq', :NEW_CODE_PTM) WHERE :NEW_CODE_PTM >"
                          " (SELECT CASE WHEN is_called THEN last_value ELSE last_value - 1 END"
                          " FROM t_pt_mesure_code_ptm_seq)"),
           {{QStringLiteral("NEW_CODE_PTM"), newKey}});
    tx.commit();
    return Renumbering::Done;
}

// Drops the suffixes .[C], .[D], .[A], .[Q] and .[G] in any case so their brackets are not read as
// keys, then returns the text of each bracket pair in order: "[5].[C]*[7]" gives "5" and "7". An
// unclosed bracket ends the scan.
QStringList referencedPointKeys(const QString& formula)
{
    QString text = formula;
    for (const char* suffix : {".[C]", ".[D]", ".[A]", ".[Q]", ".[G]"})
        text.replace(QString::fromLatin1(suffix), QString(), Qt::CaseInsensitive);
    QStringList keys;
    qsizetype from = 0;
    while (true) {
        const qsizetype open = text.indexOf(QLatin1Char('['), from);
        if (open < 0)
            break;
        const qsizetype close = text.indexOf(QLatin1Char(']'), open + 1);
        if (close < 0)
            break;
        keys.append(text.mid(open + 1, close - open - 1));
        from = close + 1;
    }
    return keys;
}

namespace {

// A sorted set of texts.
void insertSorted(QStringList& set, const QString& key)
{
    // Keeps the list sorted and without duplicates, so controlMessages can use binary_search.
    const auto at = std::lower_bound(set.begin(), set.end(), key);
    if (at == set.end() || *at != key)
        set.insert(at, key);
}

// True when the point measures no parameter whose TYPE_PARAM differs from 'G', and so also for a
// point that measures nothing.
bool measuresOnlyGeneralParameters(db::Connection& c, int codePtm)
{
    return db::toInteger(c.scalar(QStringLiteral("SELECT COUNT(*) AS NB FROM J_PMO_PARAM A,L_PARAM_AS B WHERE"
                                                 " (A.CODE_PARAM = B.CODE) AND (B.TYPE_PARAM <> 'G')"
                                                 " AND (A.CODE_PTM = :CODE_PTM)"),
                                  {{QStringLiteral("CODE_PTM"), codePtm}}))
        == 0;
}

} // namespace

// Keys are compared as text: each physical key as its decimal number, against each text found
// between brackets in the formulas.
QStringList controlMessages(db::Connection& c, const QString& step, const QString& system,
                            const QList<ListedPoint>& listed)
{
    QStringList messages;
    QStringList physicalKeys;
    for (const ListedPoint& p : listed)
        if (p.physical())
            insertSorted(physicalKeys, QString::number(p.codePtm));
    QStringList referenced;
    for (const PointFormulas& f : regulatoryFormulas(c, step, system))
        for (const QString* formula : {&f.debit, &f.con, &f.autre, &f.quant})
            for (const QString& key : referencedPointKeys(*formula))
                insertSorted(referenced, key);
    for (const QString& key : physicalKeys) {
        // A physical point is reported only when no formula cites it and it measures at least one
        // parameter other than a general one.
        if (std::binary_search(referenced.begin(), referenced.end(), key)
            || measuresOnlyGeneralParameters(c, key.toInt()))
            continue;
        db::Query q(c, QStringLiteral("SELECT PMO_CODE,PMO_LIBELLE FROM T_PT_MESURE WHERE (CODE_PTM = :CODE_PTM)"));
        q.bind(QStringLiteral("CODE_PTM"), key.toInt());
        q.open();
        q.first();
        // A point whose row no longer exists is reported with an empty code and label.
        const QString code = q.isEmpty() ? QString() : q[QStringLiteral("PMO_CODE")].toString();
        const QString name = q.isEmpty() ? QString() : q[QStringLiteral("PMO_LIBELLE")].toString();
        messages.append(QStringLiteral("Le point physique %1 - %2 n'est utilisé dans aucune des formules de calcul des"
                                       " points logique ou réglementaire.")
                            .arg(code, name));
    }
    // A regulatory or logical point with a concentration formula but a blank flow formula.
    for (const ListedPoint& p : listed)
        if (!p.physical() && !p.calcCon.trimmed().isEmpty() && p.calcDebit.trimmed().isEmpty())
            messages.append(QStringLiteral("Le point réglementaire ou logique %1 - %2 posséde un formule pour la"
                                           " concentration mais pas pour le débit.")
                                .arg(p.pmoCode, p.libelle));
    // An empty list gives no message about missing inlet or outlet points; otherwise localisations
    // must equal "A3" and "A4" exactly.
    if (!listed.isEmpty()) {
        const auto at = [&](const char* localisation) {
            return std::any_of(listed.begin(), listed.end(), [&](const ListedPoint& p) {
                return p.localisation == QLatin1String(localisation);
            });
        };
        if (!at("A3"))
            messages.append(QStringLiteral("Il n'existe aucun point réglementaire en entrée"));
        if (!at("A4"))
            messages.append(QStringLiteral("Il n'existe aucun point réglementaire en sortie"));
    }
    return messages;
}

} // namespace quendal::plant
