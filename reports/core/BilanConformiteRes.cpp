#include "reports/core/BilanConformiteRes.h"

#include "platform/db/Query.h"
#include "shell/core/ModuleDonnees.h"

#include <initializer_list>

namespace quendal::reports {

namespace {

enum class Cell { Year, Text, Decimal, Count };

struct Column {
    const char* name;
    Cell kind;
};

// Writes one cell and moves to the next: a year without a thousands
// separator, a label (NULL: empty), a decimal with two decimals, a count
// (NULL numbers read as 0).
void typeCell(TextDoc& doc, const db::Field& f, Cell kind)
{
    switch (kind) {
    case Cell::Year:
        WordWriteString(doc, QString::number(f.toLongLong()), -1, true);
        break;
    case Cell::Text:
        WordWriteString(doc, f.toString(), -1, true);
        break;
    case Cell::Decimal:
        WordWriteDouble(doc, f.toDouble(), true, 2, -1, true);
        break;
    case Cell::Count:
        WordWriteInteger(doc, f.toLongLong(), true, -1, true);
        break;
    }
}

// The table of the bookmark `table`, a row for each row of the query: the
// columns' cells in order. The row under the cursor is then deleted: the
// one the last move appended, or, without any row, the template's.
void typeTable(TextDoc& doc, const QString& table, const QString& sql, const QString& step,
               std::initializer_list<Column> columns)
{
    if (!WordGoToSignet(doc, table))
        return;
    db::Query q(dataConnection(), sql);
    q.bind(QStringLiteral("S_ID"), step);
    q.open();
    for (q.first(); !q.eof(); q.next())
        for (const Column& c : columns)
            typeCell(doc, q[QString::fromLatin1(c.name)], c.kind);
    WordDeleteLine(doc, 1);
}

// The years of a criterion whose own code has a label, newest first.
QString criterion(const char* code, const QString& more)
{
    return QStringLiteral("SELECT A.ANNEE,B.LIB_LIBELLE AS %1%2 FROM T_CONF_RES_A A,L_LIB_SPE B WHERE (A.%1 = B.LIB_ID)"
                          " AND (A.S_ID = :S_ID) ORDER BY A.ANNEE DESC")
        .arg(QString::fromLatin1(code), more);
}

// The estimated dry-weather discharge of each year and its share of the
// agglomeration (0 without the year's settings, or with an agglomeration
// of no size).
void typeDischarge(TextDoc& doc, const QString& step)
{
    if (!WordGoToSignet(doc, QStringLiteral("TAB4")))
        return;
    db::Query years(dataConnection(), QStringLiteral("SELECT ANNEE FROM T_CONF_RES_A WHERE (S_ID = :S_ID) ORDER BY ANNEE DESC"));
    years.bind(QStringLiteral("S_ID"), step);
    years.open();
    for (years.first(); !years.eof(); years.next()) {
        const qint64 ANNEE = years[QStringLiteral("ANNEE")].toLongLong();
        double S_REJ_SEC = 0;
        double P_AGGLO = 0;
        db::Query q(dataConnection(), QStringLiteral("SELECT S_REJ_SEC,A_POL_P FROM T_HIST_STEP WHERE (S_ID = :S_ID)"
                                                     " AND (ANNEE_VALIDITE = :ANNEE_VALIDITE)"));
        q.bind(QStringLiteral("S_ID"), step);
        q.bind(QStringLiteral("ANNEE_VALIDITE"), ANNEE);
        q.open();
        if (!q.isEmpty()) {
            q.first();
            S_REJ_SEC = q[QStringLiteral("S_REJ_SEC")].toDouble();
            const double A_POL_P = q[QStringLiteral("A_POL_P")].toDouble();
            if (A_POL_P > 0)
                P_AGGLO = S_REJ_SEC * 100 / A_POL_P;
        }
        WordWriteString(doc, QString::number(ANNEE), -1, true);
        WordWriteDouble(doc, S_REJ_SEC, true, 2, -1, true);
        WordWriteDouble(doc, P_AGGLO, true, 2, -1, true);
    }
    WordDeleteLine(doc, 1);
}

} // namespace

void fillBilanConformiteRes(TextDoc& doc, const QString& step, const QString& CODE_OUVRAGE, const QString& S_NOM)
{
    WriteWordFieldString(doc, QStringLiteral("SYSTEME_COLLECTE"), CODE_OUVRAGE + QLatin1Char(' ') + S_NOM);
    typeTable(doc, QStringLiteral("TAB1"), criterion("CONFORM_5V", QStringLiteral(",A.POURCENT_5V,A.VALEUR_5V")), step,
              {{"ANNEE", Cell::Year}, {"CONFORM_5V", Cell::Text}, {"POURCENT_5V", Cell::Decimal}, {"VALEUR_5V", Cell::Decimal}});
    typeTable(doc, QStringLiteral("TAB2"), criterion("CONFORM_5F", QStringLiteral(",A.POURCENT_5F,A.VALEUR_5F")), step,
              {{"ANNEE", Cell::Year}, {"CONFORM_5F", Cell::Text}, {"POURCENT_5F", Cell::Decimal}, {"VALEUR_5F", Cell::Decimal}});
    typeTable(doc, QStringLiteral("TAB3"), criterion("CONFORM_20J", QStringLiteral(",A.NB_PT_20J")), step,
              {{"ANNEE", Cell::Year}, {"CONFORM_20J", Cell::Text}, {"NB_PT_20J", Cell::Count}});
    typeDischarge(doc, step);
    typeTable(doc, QStringLiteral("TAB5"), criterion("CONFORM_1S", QString()), step, {{"ANNEE", Cell::Year}, {"CONFORM_1S", Cell::Text}});
    typeTable(doc, QStringLiteral("TAB6"), criterion("CONFORM_G", QString()), step, {{"ANNEE", Cell::Year}, {"CONFORM_G", Cell::Text}});
}

ReportSpec bilanConformiteResReport(const QString& step)
{
    db::Query q(dataConnection(), QStringLiteral("SELECT SY_SANDRE,SY_LIBELLE FROM T_STEP WHERE (S_ID = :S_ID)"));
    q.bind(QStringLiteral("S_ID"), step);
    q.open();
    QString CODE_OUVRAGE;
    QString S_NOM;
    if (!q.isEmpty()) {
        q.first();
        CODE_OUVRAGE = q[QStringLiteral("SY_SANDRE")].toString();
        S_NOM = q[QStringLiteral("SY_LIBELLE")].toString();
    }
    ReportSpec spec;
    spec.kind = DocumentKind::Text;
    spec.period = PeriodKind::None;
    spec.disableSender = false;
    spec.templateName = QStringLiteral("Modele_conformite_Res_1");
    spec.tempFile = QStringLiteral("ConformiteRes");
    spec.version = QStringLiteral("1.0");
    spec.outputName = namedByDay(QStringLiteral("Bilan_Conformite_Systeme_%1_%2"));
    spec.question = QStringLiteral("Voulez-vous voir le bilan de conformité ?");
    spec.fillText = [step, CODE_OUVRAGE, S_NOM](TextDoc& doc, const ReportPeriod&) {
        fillBilanConformiteRes(doc, step, CODE_OUVRAGE, S_NOM);
    };
    return spec;
}

void BilanConformiteRes(ReportContext& ctx, const ReportRequest& request)
{
    runReport(ctx, request.step, bilanConformiteResReport(request.step));
}

} // namespace quendal::reports
