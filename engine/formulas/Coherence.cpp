/*
 * Runs a plausibility check on plant measurements over a period. A single query returns the
 * candidate measurements sorted by point, date, finality and analysed flag, so each
 * point/day/finality group is contiguous. The loop fills a Group from consecutive rows and, each
 * time the key changes, tests the finished group and starts the next. Tests appends one line to
 * aMemo for each rule the group breaks.
 */
#include "engine/formulas/Coherence.h"

#include "engine/results/StepSupport.h"

#include "platform/db/Query.h"
#include "platform/db/Value.h"
#include "shell/core/ModuleDonnees.h"

namespace quendal::formulas {

namespace {

// The slots of a group; -1 stands for a parameter not measured.
struct Group {
    int cPtm = 0;
    QDateTime cDate;
    QString cFinalite;
    QString cPmo;
    QString cStep;
    QString cFile;
    // -1 marks a parameter with no row in the group; Tests skips any rule that involves it.
    double pH = -1, DCO = -1, DBO5 = -1, NTK = -1, NNH4 = -1, NGL = -1, Pt = -1, PPO4 = -1;
};

void Inits(Group& g, const db::Query& q, int r)
{
    // The group is reset first, so values from the previous group never carry over.
    g = Group{};
    g.cPtm = int(db::toInteger(q.value(r, 0)));
    g.cDate = db::toDateTime(q.value(r, 1));
    g.cFinalite = db::toText(q.value(r, 2));
    g.cPmo = db::toText(q.value(r, 5));
    g.cStep = db::toText(q.value(r, 6));
    g.cFile = db::toText(q.value(r, 7));
}

void ReadParam(Group& g, const db::Query& q, int r)
{
    const QString param = db::toText(q.value(r, 3));
    const double value = db::toDouble(q.value(r, 4)); // an empty value reads as 0
    // If a parameter appears twice in a group, the later row overwrites it; the F_ANALYSEE
    // ordering decides which row that is. Parameter codes without a slot are ignored.
    if (param == QLatin1String("1302"))
        g.pH = value;
    else if (param == QLatin1String("1314"))
        g.DCO = value;
    else if (param == QLatin1String("1313"))
        g.DBO5 = value;
    else if (param == QLatin1String("1319"))
        g.NTK = value;
    else if (param == QLatin1String("1335"))
        g.NNH4 = value;
    else if (param == QLatin1String("1551"))
        g.NGL = value;
    else if (param == QLatin1String("1350"))
        g.Pt = value;
    else if (param == QLatin1String("1433"))
        g.PPO4 = value;
}

void Tests(Group& g, QStringList& aMemo)
{
    const auto measured = [](double v) { return v != -1; };
    // The conversion changes g itself, which is harmless because the group is tested once and then
    // reset. For example, an NNH4 of 12.88 becomes 10.
    if (g.cFile == QLatin1String("M")) {
        // Ammonium as nitrogen, orthophosphate as phosphorus.
        if (measured(g.NNH4))
            g.NNH4 /= 1.288;
        if (measured(g.PPO4))
            g.PPO4 /= 3.066;
    }
    const auto line = [&](const char* rule) {
        aMemo.append(QStringLiteral("Pour la station %1, pour le point %2, pour la finalité %3 et pour la date du %4, "
                                    "la régle %5 n'est pas respectée.")
                         .arg(g.cStep, g.cPmo, g.cFinalite, g.cDate.toString(QStringLiteral("dd/MM/yyyy")),
                              QString::fromUtf8(rule)));
    };
    // Each rule fails when it does not hold (a value that is not a number
    // breaks it).
    if (measured(g.pH) && !(g.pH > 2 && g.pH < 12))
        line("2 < pH < 12");
    if (measured(g.DCO) && measured(g.DBO5) && !(g.DCO > g.DBO5))
        line("DCO > DBO5");
    if (measured(g.NTK) && measured(g.NNH4) && !(g.NTK >= g.NNH4))
        line("NTK >= NNH4");
    if (measured(g.NGL) && measured(g.NTK) && !(g.NGL >= g.NTK))
        line("NGL >= NTK");
    if (measured(g.Pt) && measured(g.PPO4) && !(g.Pt >= g.PPO4))
        line("Pt >= PPO4");
}

} // namespace

void CalculCoherence(db::Connection& connection, const results::CodeList& aStep, const QString& aFinalite,
                     const QDateTime& StartDate, const QDateTime& EndDate, QStringList& aMemo)
{
    QString sql = QStringLiteral(
        "SELECT A.CODE_PTM,A.DATE_MESURE,A.FINALITE,A.CODE_PARAM,A.VALEUR,B.PMO_CODE,B.CODE_OUVRAGE,C.FILE "
        "FROM T_MESURES_STEP A,T_PT_MESURE B,L_TYPE_LOCPT C WHERE (B.PMO_LOC_GLOBALE = C.CODE) "
        "AND (C.CATEGORIE = 'P') AND (A.CODE_PTM = B.CODE_PTM) AND (B.TYPE_OUVRAGE = 'STEP') "
        "AND (B.TYPE_OUVRAGE_LOC = '3') AND (A.DATE_MESURE BETWEEN :DEBUT AND :FIN) "
        "AND (A.CODE_PARAM IN ('1302','1314','1313','1319','1335','1551','1350','1433'))");
    // Each optional filter is added and bound only when it is non-empty, so the SQL text and the
    // bindings stay matched.
    if (!aStep.isEmpty())
        sql += QStringLiteral(" AND (B.CODE_OUVRAGE = ANY(:STEPS))");
    if (!aFinalite.isEmpty())
        sql += QStringLiteral(" AND (A.FINALITE = :FINALITE)");
    sql += QStringLiteral(" ORDER BY A.CODE_PTM,A.DATE_MESURE,A.FINALITE,A.F_ANALYSEE");
    db::Query q(connection, sql);
    q.bind(QStringLiteral("DEBUT"), StartDate);
    q.bind(QStringLiteral("FIN"), EndDate);
    if (!aStep.isEmpty())
        q.bind(QStringLiteral("STEPS"), results::codesParam(aStep));
    if (!aFinalite.isEmpty())
        q.bind(QStringLiteral("FINALITE"), aFinalite);
    q.open();

    // The progress bar counts every row of the result.
    results::StepProgress progress(QString(), q.rowCount(), QStringLiteral("Calcul : Vérification des valeurs"));
    Group g;
    for (int r = 0; r < q.rowCount(); ++r) {
        // A group's key is point, date and finality. A change in any of them closes the previous
        // group, which is tested before the new one is started from this row.
        if (r == 0) {
            Inits(g, q, r);
        } else if (int(db::toInteger(q.value(r, 0))) != g.cPtm || db::toDateTime(q.value(r, 1)) != g.cDate
                   || db::toText(q.value(r, 2)) != g.cFinalite) {
            Tests(g, aMemo);
            Inits(g, q, r);
        }
        ReadParam(g, q, r);
        progress.step();
    }
    // The last group has no following row to close it, so it is tested here. With no rows at all,
    // g keeps every slot at -1, so no rule applies and no line is added.
    Tests(g, aMemo);
}

void CalculCoherence(const results::CodeList& aStep, const QString& aFinalite, const QDateTime& StartDate,
                     const QDateTime& EndDate, QStringList& aMemo)
{
    CalculCoherence(dataConnection(), aStep, aFinalite, StartDate, EndDate, aMemo);
}

} // namespace quendal::formulas
