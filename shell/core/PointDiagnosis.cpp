/*
 * Finds measurement points of plants that share a location whose type must be unique, then either
 * reports them in the day's diagnosis log or merges each pair after asking the user which point is
 * right. findDuplicatePoints reads one sorted query and pairs neighbouring rows of the same plant
 * and location. CheckPointMesureUnique either writes those pairs with diagnosisLine or, pair by
 * pair, calls UpdatePt, which moves the rejected point's measurements and events onto the kept one
 * and deletes it in one transaction. The correction run remembers each merge, so later pairs that
 * name a merged point act on its survivor. It then recomputes the plants concerned through the
 * hooks and shows the logs.
 */
#include "shell/core/PointDiagnosis.h"

#include "platform/db/Query.h"
#include "platform/db/Transaction.h"
#include "platform/ui/Prompts.h"
#include "shell/core/ModuleDonnees.h"
#include "shell/core/Services.h"
#include "toolkit/core/FrenchFormat.h"
#include "toolkit/core/HeldLog.h"

#include <QHash>

#include <algorithm>

namespace quendal {

namespace {

// findDuplicatePoints relies on the ordering by plant, location and point: points of one plant at
// one unique-location type come out as neighbouring rows. Only plant points (TYPE_OUVRAGE 'STEP',
// TYPE_OUVRAGE_LOC '3') are read, and only for location types marked unique and not of category
// 'P'.
const QString kSearch = QStringLiteral(
    "SELECT A.CODE_PTM,A.PMO_CODE,A.PMO_LOC_GLOBALE,A.CODE_OUVRAGE,C.S_NOM,B.LIBELLE,A.PMO_LIBELLE"
    " FROM T_PT_MESURE A,L_TYPE_LOCPT B,T_STEP C WHERE (A.CODE_OUVRAGE = C.S_ID) AND (A.PMO_LOC_GLOBALE = B.CODE)"
    " AND (A.TYPE_OUVRAGE = 'STEP') AND (A.TYPE_OUVRAGE_LOC = '3') AND (B.UNICITE = 'O') AND (B.CATEGORIE <> 'P')"
    " ORDER BY A.CODE_OUVRAGE,A.PMO_LOC_GLOBALE,A.CODE_PTM");

// A day as the log writes it: "15/03/2024", with the time when there is one.
QString dayText(const QDateTime& value)
{
    // Midnight counts as no time, so a value at exactly 00:00 prints as the day alone.
    return formatDateTime(value, value.time() == QTime(0, 0) ? QStringLiteral("dd/mm/yyyy")
                                                            : QStringLiteral("dd/mm/yyyy hh:nn:ss"));
}

// The day's diagnosis log as one run writes it: its block held from the
// run's header to its end line, in a file apart
// ("Diagnostic_Points_YYYYMMDD_2.log") while another run holds the day's
// log.
class DiagnosisLog {
public:
    // The run's header is written as soon as the log is built; the second argument is the message
    // pattern used when the file cannot be written.
    DiagnosisLog(const QString& usual, const QString& header)
        : m_log(usual, QStringLiteral("Impossible d'écrire le fichier %1 : %2"))
    {
        m_log.begin({header});
    }
    void append(const QStringList& lines) { m_log.write(lines); }
    // The run's end line; the log is let go of.
    void finish(const QString& endLine)
    {
        m_log.write(endLine);
        m_log.release();
    }
    const QString& path() const { return m_log.path(); }

private:
    HeldLog m_log;
};

// The moment of a header or end line: "samedi 1 mars 2025 à 14:05:09".
QString stamp(const ToolsHooks& hooks)
{
    // The day comes from the hooks' current date, while the time comes from the system clock.
    return formatDateTime(QDateTime(hooks.currentDate(), QTime(0, 0)), QStringLiteral("dddddd")) + QStringLiteral(" à ")
        + QTime::currentTime().toString(QStringLiteral("HH:mm:ss"));
}

// A point's code and label, stored by its internal number, as the search read them.
struct PointInfo {
    QString pmo;
    QString label;
};

} // namespace

// Pairs each row with the previous one when both have the same plant and location, so three points
// at one location give two pairs, (A,B) and (B,C). Example: rows (plant 12, location X, point 5),
// (12, X, 7), (12, Y, 9) give the single pair 5/7; the third row only moves the location to Y.
std::vector<Error_Pt> findDuplicatePoints()
{
    db::Query q(dataConnection(), kSearch);
    q.open();
    std::vector<Error_Pt> pairs;
    auto progress = ui::prompts().progress();
    progress->begin(QStringLiteral("Vérification points"), q.rowCount());
    QString plant;
    QString location;
    int previousPtm = 0;
    QString previousPmo;
    QString previousLabel;
    int position = 0;
    for (q.first(); !q.eof(); q.next()) {
        const int ptm = q[QStringLiteral("CODE_PTM")].toInt();
        const QString pmo = q[QStringLiteral("PMO_CODE")].toString();
        const QString rowPlant = q[QStringLiteral("CODE_OUVRAGE")].toString();
        const QString rowLocation = q[QStringLiteral("PMO_LOC_GLOBALE")].toString();
        progress->setText(q[QStringLiteral("S_NOM")].toString() + QStringLiteral(" (") + pmo + QLatin1Char(')'));
        const bool first = position == 0;
        // A plant listed under two kinds in T_STEP brings its points twice.
        if (!first && ptm == previousPtm) {
            progress->setPosition(++position);
            continue;
        }
        // The first row and every change of plant or location start a new group without a pair.
        // The previous point is still recorded below so that the next row can pair with it.
        if (first || rowPlant != plant) {
            plant = rowPlant;
            location = rowLocation;
        } else if (rowLocation != location) {
            location = rowLocation;
        } else {
            Error_Pt pair;
            pair.Code_Ptm_1 = previousPtm;
            pair.Code_Ptm_2 = ptm;
            pair.Code_Pmo_1 = previousPmo;
            pair.Code_Pmo_2 = pmo;
            pair.Nom_Pmo_1 = previousLabel;
            pair.Nom_Pmo_2 = q[QStringLiteral("PMO_LIBELLE")].toString();
            pair.Code_Ouvrage = rowPlant;
            pair.Nom_Ouvrage = q[QStringLiteral("S_NOM")].toString();
            pair.Code_Localisation = rowLocation;
            pair.Nom_Localisation = q[QStringLiteral("LIBELLE")].toString();
            pairs.push_back(pair);
        }
        previousPtm = ptm;
        previousPmo = pmo;
        previousLabel = q[QStringLiteral("PMO_LIBELLE")].toString();
        progress->setPosition(++position);
    }
    progress->end();
    return pairs;
}

// One file per day in the logs folder, for example Diagnostic_Points_20240315.log for 15 March
// 2024.
QString diagnosisLogPath(const QDate& day)
{
    return GetJournauxPath() + QStringLiteral("Diagnostic_Points_%1.log").arg(day.toString(QStringLiteral("yyyyMMdd")));
}

QString diagnosisLine(const Error_Pt& p)
{
    return QStringLiteral("Sur l'ouvrage %1 (%2), la localisation %3 (%4) existe en double, sur les points : %5 (%6) et %7 (%8).")
        .arg(p.Nom_Ouvrage, p.Code_Ouvrage, p.Nom_Localisation, p.Code_Localisation, p.Nom_Pmo_1, p.Code_Pmo_1,
             p.Nom_Pmo_2, p.Code_Pmo_2);
}

// Merges point OldPt into NewPt and returns the log lines saying what moved or was deleted. Every
// statement runs in one transaction committed at the very end, so a DbError thrown by any of them
// leaves before the commit and reaches the caller.
QStringList UpdatePt(int NewPt, int OldPt, const QString& NewPmo, const QString& OldPmo)
{
    db::Connection& c = dataConnection();
    const db::Params both{{QStringLiteral("NEW"), NewPt}, {QStringLiteral("OLD"), OldPt}};
    QStringList lines;
    db::Transaction tx(c);

    // Measurements: the rejected point's rows, each marked when the kept
    // point already has a row under the same key.
    db::Query rows(c, QStringLiteral(
                          "SELECT O.DATE_MESURE,O.FINALITE,O.CODE_PARAM,O.F_ANALYSEE,EXISTS (SELECT 1 FROM T_MESURES_STEP N"
                          " WHERE (N.CODE_PTM = :NEW) AND (N.DATE_MESURE = O.DATE_MESURE) AND (N.FINALITE = O.FINALITE)"
                          " AND (N.CODE_PARAM = O.CODE_PARAM) AND (N.F_ANALYSEE = O.F_ANALYSEE)) AS DOUBLON"
                          " FROM T_MESURES_STEP O WHERE (O.CODE_PTM = :OLD)"
                          " ORDER BY O.DATE_MESURE,O.FINALITE,O.CODE_PARAM,O.F_ANALYSEE"));
    rows.bind(both);
    rows.open();
    bool collision = false;
    // The loop stops at the first colliding row; only a collision calls for the per-row lines
    // below.
    for (rows.first(); !rows.eof() && !collision; rows.next())
        collision = rows[QStringLiteral("DOUBLON")].toBool();
    if (!collision) {
        c.exec(QStringLiteral("UPDATE T_MESURES_STEP SET CODE_PTM = :NEW WHERE (CODE_PTM = :OLD)"), both);
        lines.append(QStringLiteral("Mise à jour du code interne %1 vers le code interne %2.").arg(OldPt).arg(NewPt));
    } else {
        // The kept point's value stays where both points have one.
        c.exec(QStringLiteral("DELETE FROM T_MESURES_STEP O USING T_MESURES_STEP N WHERE (O.CODE_PTM = :OLD)"
                              " AND (N.CODE_PTM = :NEW) AND (N.DATE_MESURE = O.DATE_MESURE) AND (N.FINALITE = O.FINALITE)"
                              " AND (N.CODE_PARAM = O.CODE_PARAM) AND (N.F_ANALYSEE = O.F_ANALYSEE)"),
               both);
        // Runs after the delete, so no moved row lands on a key the kept point already has.
        c.exec(QStringLiteral("UPDATE T_MESURES_STEP SET CODE_PTM = :NEW WHERE (CODE_PTM = :OLD)"), both);
        // The lines come from the rows read before the delete, and each row's DOUBLON tells
        // whether it was deleted or moved.
        for (rows.first(); !rows.eof(); rows.next()) {
            const QString day = dayText(rows[QStringLiteral("DATE_MESURE")].toDateTime());
            const QString finalite = rows[QStringLiteral("FINALITE")].toString();
            const QString param = rows[QStringLiteral("CODE_PARAM")].toString();
            if (rows[QStringLiteral("DOUBLON")].toBool())
                lines.append(QStringLiteral("Suppression du point %1 pour la journée du %2, pour la finalité %3, pour le paramètre %4.")
                                 .arg(OldPmo, day, finalite, param));
            else
                lines.append(QStringLiteral("Correction du point %1 vers le point %2 pour la journée du %3, pour la finalité %4, pour le paramètre %5.")
                                 .arg(OldPmo, NewPmo, day, finalite, param));
        }
    }

    // Events, by their own key: only those the kept point already has are
    // deleted, every other one moves, whatever the measurements of its day.
    db::Query doubled(c, QStringLiteral(
                             "SELECT O.DATE_EV,O.TYPE_EV,O.FINALITE FROM T_EVT_PTM O WHERE (O.CODE_PTM = :OLD) AND EXISTS"
                             " (SELECT 1 FROM T_EVT_PTM N WHERE (N.CODE_PTM = :NEW) AND (N.DATE_EV = O.DATE_EV)"
                             " AND (N.TYPE_EV = O.TYPE_EV) AND (N.FINALITE = O.FINALITE))"
                             " ORDER BY O.DATE_EV,O.FINALITE,O.TYPE_EV"));
    doubled.bind(both);
    doubled.open();
    // The delete and its lines run only when some event collides; the update below runs in every
    // case.
    if (!doubled.isEmpty()) {
        c.exec(QStringLiteral("DELETE FROM T_EVT_PTM O USING T_EVT_PTM N WHERE (O.CODE_PTM = :OLD) AND (N.CODE_PTM = :NEW)"
                              " AND (N.DATE_EV = O.DATE_EV) AND (N.TYPE_EV = O.TYPE_EV) AND (N.FINALITE = O.FINALITE)"),
               both);
        for (doubled.first(); !doubled.eof(); doubled.next())
            lines.append(QStringLiteral("Suppression de l'événement %1 du point %2 pour la journée du %3, pour la finalité %4 :"
                                        " le point %5 a déjà le même.")
                             .arg(doubled[QStringLiteral("TYPE_EV")].toString(), OldPmo,
                                  dayText(doubled[QStringLiteral("DATE_EV")].toDateTime()), doubled[QStringLiteral("FINALITE")].toString(),
                                  NewPmo));
    }
    c.exec(QStringLiteral("UPDATE T_EVT_PTM SET CODE_PTM = :NEW WHERE (CODE_PTM = :OLD)"), both);

    // The rejected point goes with its parameters.
    c.exec(QStringLiteral("DELETE FROM J_PMO_PARAM WHERE (CODE_PTM = :OLD)"), {{QStringLiteral("OLD"), OldPt}});
    // The point row goes last, once no measurement or event row names OldPt any more.
    c.exec(QStringLiteral("DELETE FROM T_PT_MESURE WHERE (CODE_PTM = :OLD)"), {{QStringLiteral("OLD"), OldPt}});
    tx.commit();
    return lines;
}

// Returns true only when the search finds no duplicate. With Log the pairs are only written and
// shown; without it each pair is corrected after a question. False is returned in both cases.
bool CheckPointMesureUnique(bool Log, const ToolsHooks& hooks)
{
    const std::vector<Error_Pt> pairs = findDuplicatePoints();
    if (pairs.empty())
        return true;
    const QString logPath = diagnosisLogPath(hooks.currentDate());

    if (Log) {
        QStringList lines;
        for (const Error_Pt& p : pairs)
            lines.append(diagnosisLine(p));
        DiagnosisLog log(logPath, QStringLiteral("Vérification des points de mesure : ") + stamp(hooks));
        log.append(lines);
        log.finish(QStringLiteral("Fin de la vérification : ") + stamp(hooks));
        hooks.showLog(log.path());
        return false;
    }

    DiagnosisLog log(logPath, QStringLiteral("Correction des points de mesure : ") + stamp(hooks));
    // The points as the search found them, and where each merged point went.
    QHash<int, PointInfo> points;
    // Both members of every pair are noted, so a survivor's code and label can be found whichever
    // pair first named it.
    for (const Error_Pt& p : pairs) {
        points.insert(p.Code_Ptm_1, {p.Code_Pmo_1, p.Nom_Pmo_1});
        points.insert(p.Code_Ptm_2, {p.Code_Pmo_2, p.Nom_Pmo_2});
    }
    QHash<int, int> mergedInto;
    // Follows merges to their end. With pairs (5,7) then (7,9), keeping 5 in the first makes the
    // second pair act on 5 and 9.
    const auto resolve = [&](int ptm) {
        while (mergedInto.contains(ptm))
            ptm = mergedInto.value(ptm);
        return ptm;
    };
    QStringList plants;
    for (const Error_Pt& found : pairs) {
        Error_Pt p = found;
        p.Code_Ptm_1 = resolve(found.Code_Ptm_1);
        p.Code_Ptm_2 = resolve(found.Code_Ptm_2);
        // Both points have already merged into the same survivor, so there is nothing left to ask.
        if (p.Code_Ptm_1 == p.Code_Ptm_2)
            continue;
        p.Code_Pmo_1 = points.value(p.Code_Ptm_1).pmo;
        p.Nom_Pmo_1 = points.value(p.Code_Ptm_1).label;
        p.Code_Pmo_2 = points.value(p.Code_Ptm_2).pmo;
        p.Nom_Pmo_2 = points.value(p.Code_Ptm_2).label;
        // Each plant is listed once and kept sorted for the recomputation at the end. A plant is
        // listed even when its merge fails.
        if (!plants.contains(p.Code_Ouvrage)) {
            plants.append(p.Code_Ouvrage);
            plants.sort();
        }

        const QString question =
            QStringLiteral("Sur l'ouvrage %1 (%2),\n la localisation %3 (%4) existe en double,\nsur les points : %5 (%6) et %7 (%8),\n"
                           " quel est le point correct ?")
                .arg(p.Nom_Ouvrage, p.Code_Ouvrage, p.Nom_Localisation, p.Code_Localisation, p.Nom_Pmo_1, p.Code_Pmo_1,
                     p.Nom_Pmo_2, p.Code_Pmo_2);
        // Ok means the first point offered, Code_Pmo_1, is the one kept.
        const bool firstIsRight = ui::prompts().choose(question, p.Code_Pmo_1, p.Code_Pmo_2, QString()) == ui::Answer::Ok;
        const int kept = firstIsRight ? p.Code_Ptm_1 : p.Code_Ptm_2;
        const int rejected = firstIsRight ? p.Code_Ptm_2 : p.Code_Ptm_1;
        const QString& keptPmo = firstIsRight ? p.Code_Pmo_1 : p.Code_Pmo_2;
        const QString& rejectedPmo = firstIsRight ? p.Code_Pmo_2 : p.Code_Pmo_1;
        const QString& keptName = firstIsRight ? p.Nom_Pmo_1 : p.Nom_Pmo_2;
        const QString& rejectedName = firstIsRight ? p.Nom_Pmo_2 : p.Nom_Pmo_1;

        QStringList lines{QStringLiteral("Ouvrage %1 (%2) - Remplacement de %3 (%4) par %5 (%6) :")
                              .arg(p.Nom_Ouvrage, p.Code_Ouvrage, rejectedName, rejectedPmo, keptName, keptPmo)};
        try {
            lines += UpdatePt(kept, rejected, keptPmo, rejectedPmo);
            // Recorded only after UpdatePt returns, so a failed merge leaves both points available
            // to later pairs.
            mergedInto.insert(rejected, kept);
        } catch (const db::DbError& e) {
            // Nothing of this pair changed; the next pair is asked.
            lines.append(QStringLiteral("Echec mise à jour (%1).").arg(e.message()));
        }
        log.append(lines);
    }
    // Let go of before the computation, which may show its boxes.
    log.finish(QStringLiteral("Fin de la correction : ") + stamp(hooks));

    // Only plants that reached a question are recomputed, quietly and with doRes set. Without a
    // calculGlobal hook nothing is recomputed.
    if (!plants.isEmpty() && hooks.calculGlobal) {
        GlobalComputation g;
        g.plants = plants;
        g.verbose = false;
        g.doRes = true;
        hooks.calculGlobal(g);
    }
    hooks.showLog(log.path());
    // When the hooks can give the computation's own log path, that log is shown after the
    // correction log.
    if (hooks.calcLogPath)
        hooks.showLog(hooks.calcLogPath());
    return false;
}

} // namespace quendal
