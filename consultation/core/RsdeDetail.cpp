/*
 * Turns one substance's yearly RSDE row into display texts and the daily rows around it into
 * statements. readRsdeDetail loads the plant name, the substance's family flags, the T_RSDE_A row
 * of the year and, when the family applies, the family's flow extremes. rsdeTexts then formats
 * that row into header lines, annual aggregate lines and the significance narratives, which spell
 * out each rule with its numbers. The verdicts in those narratives are read from the stored S_
 * columns, not computed here. The day statements are bound to a window ending at the row's last
 * measurement date, and rsdeCell marks the extreme flows and suspended solids readings in those
 * rows.
 */
#include "consultation/core/RsdeDetail.h"

#include "platform/db/Connection.h"
#include "platform/db/Query.h"
#include "platform/db/Value.h"
#include "toolkit/core/FrenchFormat.h"

#include <cmath>

namespace quendal::consultation {

// --- numbers and verdicts in words ----------------------------------------

int GNBD(double value)
{
    // The fractional part with eight decimals at most, trailing zeros dropped.
    const double fraction = value - std::trunc(value);
    // Formats the fractional part with eight decimals and strips trailing zeros. For 3.25 the
    // fraction 0.25 gives "0.25000000", then "0.25", so the function returns 2. For 5.0 the text
    // shrinks to "0" and the fraction==0 test returns 0.
    QString text = QString::number(fraction, 'f', 8);
    while (text.contains(QLatin1Char('.')) && text.endsWith(QLatin1Char('0')))
        text.chop(1);
    // Drops a dot left bare once every zero after it has gone, as in "0." becoming "0".
    if (text.endsWith(QLatin1Char('.')))
        text.chop(1);
    const qsizetype separator = text.indexOf(QLatin1Char('.'));
    // Without a dot the whole text is measured, but that case happens only when the fraction is
    // zero, which the test below catches first.
    const QString decimals = separator >= 0 ? text.mid(separator + 1) : text;
    if (decimals.size() > 8)
        return 8;
    if (fraction == 0)
        return 0;
    return int(decimals.size());
}

QString DoFloat(double value)
{
    // Rounds to the counted decimals, then counts again on the rounded value. A sign-only zero
    // such as "-0.00" from a tiny negative value becomes 0.0 before formatting, so no "-0" is
    // shown.
    const double shown = QString::number(value, 'f', GNBD(value)).toDouble();
    return formatNumber(shown == 0 ? 0.0 : shown, GNBD(shown));
}

QString ONS(const QString& verdict, const QString& codeRem)
{
    // Only "O" and "N" are verdicts. Any other text, including empty, reads as "Sans objet". Only
    // remark code "2" adds the "< LQ" wording to a non-significant verdict.
    if (verdict == QLatin1String("O"))
        return QStringLiteral("Significatif");
    if (verdict == QLatin1String("N"))
        return codeRem == QLatin1String("2") ? QStringLiteral("Non significatif (Conc. < LQ)")
                                             : QStringLiteral("Non significatif");
    return QStringLiteral("Sans objet");
}

TextLine rejectTypeLine(const QString& rType, bool* freshWater)
{
    // Reset first, so a caller's flag never keeps a stale true when the type is not fresh water.
    if (freshWater)
        *freshWater = false;
    bool ok = false;
    const int type = rType.trimmed().toInt(&ok);
    TextLine line;
    // Text that is not an integer is routed to -1. That value, and any number other than 1 to 4,
    // falls into the bold red "Non défini" line.
    switch (ok ? type : -1) {
    case 1: line.text = QStringLiteral("Type de rejet : Sol"); break;
    case 2:
        line.text = QStringLiteral("Type de rejet : Eau douce");
        if (freshWater)
            *freshWater = true;
        break;
    case 3: line.text = QStringLiteral("Type de rejet : Estuaire (dont étang salé)"); break;
    case 4: line.text = QStringLiteral("Type de rejet : Eau côtière"); break;
    default:
        line.text = QStringLiteral("Type de rejet : Non défini");
        line.bold = true;
        line.red = true;
        break;
    }
    return line;
}

// --- the year's row ---------------------------------------------------------

bool RsdeYearRow::isNull(const QString& column) const
{
    const QVariant v = fields.value(column);
    // A missing column gives an invalid QVariant, so an absent row or column counts as null, just
    // like an SQL NULL.
    return !v.isValid() || v.isNull();
}

double RsdeYearRow::number(const QString& column) const
{
    return db::toDouble(fields.value(column));
}

int RsdeYearRow::integer(const QString& column) const
{
    // Rounds to the nearest integer, with halves away from zero: 2.5 gives 3 and -2.5 gives -3.
    return int(std::lround(number(column)));
}

QString RsdeYearRow::text(const QString& column) const
{
    return db::toText(fields.value(column));
}

std::optional<QDateTime> RsdeYearRow::date(const QString& column) const
{
    // Gives no date for a null or missing value and for a value that does not convert to a valid
    // date-time. Callers therefore see a single "no date" case.
    if (isNull(column))
        return std::nullopt;
    const QDateTime d = db::toDateTime(fields.value(column));
    if (!d.isValid())
        return std::nullopt;
    return d;
}

bool familyApplies(const RsdeSubstance& substance, const RsdeYearRow& row)
{
    // The family view needs one of the two family flags set to "O" and a non-empty FAMILLE text in
    // the year's row.
    return (substance.cFamilleNqe == QLatin1String("O") || substance.cFamilleGerep == QLatin1String("O"))
        && !row.text(QStringLiteral("FAMILLE")).isEmpty();
}

namespace {

// The "Sinon" line shared by the narrative blocks.
const QString kSinon = QStringLiteral("Sinon");

// "%s" places filled in order.
QString fill(const QString& pattern, const QStringList& values)
{
    QString text = pattern;
    for (const QString& v : values) {
        // Each search starts again at the text's start. Values fill the placeholders left to
        // right. Extra values are ignored, and a missing value leaves its "%s" in place.
        const qsizetype at = text.indexOf(QLatin1String("%s"));
        if (at < 0)
            break;
        text.replace(at, 2, v);
    }
    return text;
}

QString dateText(const std::optional<QDateTime>& d)
{
    // An absent date gives an empty string, so the annual line ends right after its title.
    return d ? d->date().toString(QStringLiteral("dd/MM/yyyy")) : QString();
}

bool belowLq(const QString& codeRem)
{
    // Remark codes "2" and "10" both make annualLines show "< LQ" in place of the derived value.
    return codeRem == QLatin1String("2") || codeRem == QLatin1String("10");
}

// A ten-line block (CMP and CMAX): three filled lines, the fixed ones, and
// the verdict.
NarrativeBlock tenLines(const QString& name, const QStringList& filled, const QString& last, int line8Indent,
                        const QString& verdict)
{
    static const int kIndents[] = {8, 16, 24, 32, 24, 32, 16, 33, 3, 16};
    // filled.value() yields an empty line if fewer than three filled texts are given.
    const QStringList texts{filled.value(0),
                            filled.value(1),
                            filled.value(2),
                            name + QStringLiteral(" = Significatif"),
                            kSinon,
                            name + QStringLiteral(" = Non significatif"),
                            kSinon,
                            name + QStringLiteral(" = Sans objet"),
                            kSinon,
                            last};
    NarrativeBlock b;
    for (int i = 0; i < texts.size(); ++i)
        b.lines.push_back({texts[i], i == 7 ? line8Indent : kIndents[i]});
    // The verdict line sits at indent 48, after every rule line.
    b.verdict = {name + QStringLiteral(" = ") + verdict, 48, true};
    return b;
}

// A seven-line block (flux and SUB).
NarrativeBlock sevenLines(const QString& name, const QStringList& filled, const QString& line3, const QString& line5,
                          const QString& line7, const QString& verdict, bool sub = false)
{
    // The SUB layout differs only in its last two lines, which are indented one step deeper (16
    // and 24 instead of 8 and 16).
    static const int kIndents[] = {8, 16, 24, 16, 24, 8, 16};
    static const int kSubIndents[] = {8, 16, 24, 16, 24, 16, 24};
    const QStringList texts{filled.value(0), filled.value(1), line3, kSinon, line5, kSinon, line7};
    NarrativeBlock b;
    for (int i = 0; i < texts.size(); ++i)
        b.lines.push_back({texts[i], sub ? kSubIndents[i] : kIndents[i]});
    b.verdict = {name + QStringLiteral(" = ") + verdict, 48, true};
    return b;
}

// The columns one tab reads: the substance's or the family's.
struct Columns {
    const char* nqeMa;
    const char* nqeCma;
    const char* cmpE;
    const char* cmpS;
    const char* cmaxE;
    const char* cmaxS;
    const char* fjta;
    const char* fmjS;
    const char* gerep;
    const char* fmaS;
    const char* fmaE;
    const char* sCmpE;
    const char* sCmpS;
    const char* sCmaxE;
    const char* sCmaxS;
    const char* sFmjS;
    const char* sGerep;
    const char* sGerepE;
    const char* remE;
    const char* remS;
};

const Columns kSubstance{"NQE_MA", "NQE_CMA", "CMP_E",   "CMP_S",    "CMAX_E",    "CMAX_S",    "FJTA",
                         "FMJ_S",  "FLUX_GEREP", "FMA_S", "FMA_E",   "S_CMP_E",   "S_CMP_S",   "S_CMAX_E",
                         "S_CMAX_S", "S_FMJ_S", "S_GEREP", "S_GEREP_E", "CODE_REM_E", "CODE_REM_S"};
const Columns kFamily{"NQE_MA_F", "NQE_CMA_F", "CMPF_E",   "CMPF_S",    "CMAXF_E",    "CMAXF_S",   "FJTA_F",
                      "FMJF_S",   "FLUX_GEREP_F", "FMAF_S", "FMAF_E",   "S_CMPF_E",   "S_CMPF_S",  "S_CMAXF_E",
                      "S_CMAXF_S", "S_FMJF_S", "S_GEREPF", "S_GEREPF_E", "CODE_REM_EF", "CODE_REM_SF"};

std::vector<NarrativeGroup> narratives(const RsdeYearRow& row, const Columns& c, bool family, const QString& param,
                                       const QString& freshWater)
{
    // Numbers are shown through DoFloat. Verdicts come from the stored significance column and the
    // side's remark code, so the thresholds written in the lines are shown as text only.
    const auto n = [&](const char* column) { return DoFloat(row.number(QString::fromLatin1(column))); };
    const auto t = [&](const char* column) { return row.text(QString::fromLatin1(column)); };
    const auto verdict = [&](const char* column, const char* rem) { return ONS(t(column), t(rem)); };
    const QString entree = t("SUBENTREE");
    const QString sortie = t("SUBSORTIE");
    const QString sansObjet = QStringLiteral("Sans objet");

    NarrativeGroup cmp{QStringLiteral(" Significativité CMP E et CMP S "), {}};
    cmp.blocks.push_back(tenLines(
        QStringLiteral("S CMP E"),
        {fill(QStringLiteral("Si NQE MA (%s) <> 0 Alors"), {n(c.nqeMa)}),
         fill(QStringLiteral("Si substance à mesurer en entrée (%s) Alors"), {entree}),
         fill(QStringLiteral("Si CMP E (%s) >= 50 * NQE MA (%s) Alors"), {n(c.cmpE), n(c.nqeMa)})},
        family ? QStringLiteral("S CMP E = Sans objet") : QStringLiteral("S CMP E = S"), 33,
        verdict(c.sCmpE, c.remE)));
    cmp.blocks.push_back(tenLines(
        QStringLiteral("S CMP S"),
        {fill(QStringLiteral("Si NQE MA (%s) <> 0 Alors"), {n(c.nqeMa)}),
         fill(QStringLiteral("Si substance à mesurer en sortie (%s) Alors"), {sortie}),
         fill(QStringLiteral("Si CMP S (%s) >= 10 * NQE MA (%s) Alors"), {n(c.cmpS), n(c.nqeMa)})},
        QStringLiteral("S CMP S = ") + sansObjet, 33, verdict(c.sCmpS, c.remS)));

    NarrativeGroup cmax{QStringLiteral(" Significativité CMAX E et CMAX S "), {}};
    cmax.blocks.push_back(tenLines(
        QStringLiteral("S CMAX E"),
        {fill(QStringLiteral("Si NQE CMA (%s) <> 0 Alors"), {n(c.nqeCma)}),
         fill(QStringLiteral("Si substance à mesurer en entrée (%s) Alors"), {entree}),
         fill(QStringLiteral("Si CMAX E (%s) >= 5 * NQE CMA (%s) Alors"), {n(c.cmaxE), n(c.nqeCma)})},
        QStringLiteral("S CMAX E = ") + sansObjet, 33, verdict(c.sCmaxE, c.remE)));
    cmax.blocks.push_back(tenLines(
        QStringLiteral("S CMAX S"),
        {fill(QStringLiteral("Si NQE CMA (%s) <> 0 Alors"), {n(c.nqeCma)}),
         fill(QStringLiteral("Si substance à mesurer en sortie (%s) Alors"), {sortie}),
         fill(QStringLiteral("Si CMAX S (%s) >= NQE CMA (%s) Alors"), {n(c.cmaxS), n(c.nqeCma)})},
        QStringLiteral("S CMAX S = ") + sansObjet, 32, verdict(c.sCmaxS, c.remS)));

    NarrativeGroup flux{QStringLiteral(" Significativité FMJ S et FMA S"), {}};
    flux.blocks.push_back(sevenLines(
        QStringLiteral("S FMJ S"),
        {fill(QStringLiteral("Si (FJTA (%s) <> 0) Et (Rejet en eau douce (%s)) Alors"), {n(c.fjta), freshWater}),
         fill(QStringLiteral("Si FMJ S (%s) >= 0.1 * FJTA (%s) Alors"), {n(c.fmjS), n(c.fjta)})},
        QStringLiteral("S FMJ S = O Alors"), QStringLiteral("S FMJ S = Non significatif"),
        family ? QStringLiteral("S FMJ S = S") : QStringLiteral("S FMJ S = Sans objet"), verdict(c.sFmjS, c.remS)));
    NarrativeBlock fmaS = sevenLines(
        QStringLiteral("S FMA S"),
        {fill(QStringLiteral("Si FGerep (%s) <> 0 Alors"), {n(c.gerep)}),
         fill(QStringLiteral("Si FMA S (%s) >= FGerep (%s) Alors"), {n(c.fmaS), n(c.gerep)})},
        QStringLiteral("S FMA S = Significatif"), QStringLiteral("S FMA S = Non significatif"),
        family ? QStringLiteral("S FMA S = S") : QStringLiteral("S FMA S = Sans objet"), verdict(c.sGerep, c.remS));
    // For a PCB family, the first five lines of S FMA S are hidden and the last two are rewritten
    // into a single PCB rule. The block has seven lines, so indices 5 and 6 exist.
    if (family && t("FAMILLE") == QLatin1String("PCB")) {
        for (int i = 0; i < 5; ++i)
            fmaS.lines[size_t(i)].visible = false;
        fmaS.lines[5].text = QStringLiteral("Si FAMILLE = \"PCB\" Alors");
        fmaS.lines[6].text = QStringLiteral("S FMA S = S");
    }
    flux.blocks.push_back(fmaS);
    flux.blocks.push_back(sevenLines(
        QStringLiteral("S FMA E"),
        {fill(QStringLiteral("Si FGerep (%s) <> 0 Alors"), {n(c.gerep)}),
         fill(QStringLiteral("Si FMA E (%s) >= FGerep (%s) Alors"), {n(c.fmaE), n(c.gerep)})},
        QStringLiteral("S FMA E = Significatif"), QStringLiteral("S FMA E = Non significatif"),
        QStringLiteral("S FMA E = Sans objet"), verdict(c.sGerepE, c.remE)));

    std::vector<NarrativeGroup> groups{cmp, cmax, flux};
    // Only the substance tab gets the SUB group, so it has four groups while the family tab has
    // three.
    if (!family) {
        NarrativeGroup sub{QStringLiteral(" Significativité sub "), {}};
        sub.blocks.push_back(sevenLines(
            QStringLiteral("S SUB"),
            {fill(QStringLiteral("Si une concentration en sortie >= LQ (%s) Alors"), {t("SUPLQ_S")}),
             fill(QStringLiteral("Si %s appartient à liste des substances déclassantes (%s) Alors"),
                  {param, t("P_DS_LISTE")})},
            QStringLiteral("S SUB = Significatif"), QStringLiteral("S SUB = Non significatif"),
            QStringLiteral("S SUB = Non significatif"), verdict("S_SUB", "CODE_REM_S"), true));
        groups.push_back(sub);
    }
    return groups;
}

// The year's aggregates: a value line, or "< LQ" in place of the value when
// the side's remark code says the concentrations were below quantification.
struct Aggregates {
    const char* cmaxE;
    const char* cmaxS;
    const char* maxDate;
    const char* fluxE;
    const char* fluxS;
    const char* debitE;
    const char* debitS;
    const char* debitA4;
    const char* cmpE;
    const char* cmpS;
    const char* fmaE;
    const char* fmaS;
    const char* fmjE;
    const char* fmjS;
    const char* remE;
    const char* remS;
};

std::vector<QString> annualLines(const RsdeYearRow& row, bool family, const std::optional<QDateTime>& lastDay)
{
    // kP and kF list the same sixteen slots, one from the substance's columns and one from the
    // family's. The lines are built the same way from either.
    static const Aggregates kP{"CMAX_E", "CMAX_S", "MAX_DATE_MESURE", "TOTAL_FLUX_E", "TOTAL_FLUX_S",
                               "TOTAL_DEBIT_E", "TOTAL_DEBIT_S", "DEBIT_TOTAL_A4", "CMP_E", "CMP_S",
                               "FMA_E", "FMA_S", "FMJ_E", "FMJ_S", "CODE_REM_E", "CODE_REM_S"};
    static const Aggregates kF{"CMAXF_E", "CMAXF_S", "MAX_DATE_MESURE_F", "TOTAL_FLUX_F_E", "TOTAL_FLUX_F_S",
                               "TOTAL_DEBIT_F_E", "TOTAL_DEBIT_F_S", "DEBIT_TOTAL_A4_F", "CMPF_E", "CMPF_S",
                               "FMAF_E", "FMAF_S", "FMJF_E", "FMJF_S", "CODE_REM_EF", "CODE_REM_SF"};
    const Aggregates& a = family ? kF : kP;
    const auto n = [&](const char* column) { return DoFloat(row.number(QString::fromLatin1(column))); };
    // The remark code of each side decides whether that side's CMP, FMA and FMJ lines show "< LQ".
    // The maxima, totals and flows are always shown as numbers.
    const bool belowE = belowLq(row.text(QString::fromLatin1(a.remE)));
    const bool belowS = belowLq(row.text(QString::fromLatin1(a.remS)));
    const auto orLq = [&](const QString& title, const char* column, const QString& unit, bool below) {
        return below ? title + QStringLiteral(" : < LQ") : title + QStringLiteral(" : ") + n(column) + unit;
    };
    std::vector<QString> lines{
        (family ? QStringLiteral("CMAX E (Max des CRF E) : ") : QStringLiteral("CMAX E (Max des CR E) : "))
            + n(a.cmaxE) + QStringLiteral(" µ/l"),
        (family ? QStringLiteral("CMAX S (Max des CRF S) : ") : QStringLiteral("CMAX S (Max des CR S) : "))
            + n(a.cmaxS) + QStringLiteral(" µ/l"),
        QStringLiteral("Max date de mesure : ") + dateText(lastDay),
        QStringLiteral("Total flux entrée : ") + n(a.fluxE) + QStringLiteral(" µg/an"),
        QStringLiteral("Total flux sortie : ") + n(a.fluxS) + (family ? QStringLiteral(" µg/an") : QStringLiteral(" mg/j")),
        QStringLiteral("Total débit entrée : ") + n(a.debitE) + QStringLiteral(" m3/j"),
        QStringLiteral("Total débit sortie : ") + n(a.debitS) + QStringLiteral(" m3/j"),
        QStringLiteral("Débit total en A4 depuis 1 an : ") + n(a.debitA4) + QStringLiteral(" m3/an"),
        orLq(QStringLiteral("CMP E (Total Flux Entrée / Total Débit Entrée)"), a.cmpE, QStringLiteral(" µg/l"), belowE),
        orLq(QStringLiteral("CMP S (Total Flux Sortie / Total Débit Sortie)"), a.cmpS, QStringLiteral(" µg/l"), belowS),
        orLq(QStringLiteral("FMA E (CMP E * Débit Total A4 / 10^6)"), a.fmaE, QStringLiteral(" kg/an"), belowE),
        orLq(QStringLiteral("FMA S (CMP S * Débit Total A4 / 10^6)"), a.fmaS, QStringLiteral(" kg/an"), belowS),
        orLq(QStringLiteral("FMJ E (FMA E / 365)"), a.fmjE, QStringLiteral(" kg/j"), belowE),
        orLq(QStringLiteral("FMJ S (FMA S / 365)"), a.fmjS, QStringLiteral(" kg/j"), belowS),
    };
    // The four count and above-LQ lines exist only for the substance, so its list has 18 lines
    // against the family's 14.
    if (!family) {
        lines.push_back(row.text(QStringLiteral("SUPLQ_E")) == QLatin1String("O")
                            ? QStringLiteral("Une concentration en entrée >= LQ : Oui")
                            : QStringLiteral("Une concentration en entrée >= LQ : Non"));
        lines.push_back(row.text(QStringLiteral("SUPLQ_S")) == QLatin1String("O")
                            ? QStringLiteral("Une concentration en sortie >= LQ : Oui")
                            : QStringLiteral("Une concentration en sortie >= LQ : Non"));
        lines.push_back(QStringLiteral("Nombre de valeur (CR E) non nulle en entrée : %1")
                            .arg(row.integer(QStringLiteral("NB_VAL_E"))));
        lines.push_back(QStringLiteral("Nombre de valeur (CR S) non nulle en sortie : %1")
                            .arg(row.integer(QStringLiteral("NB_VAL_S"))));
    }
    return lines;
}

// The family's lines when the family does not apply: their titles alone.
std::vector<QString> bareFamilyLines()
{
    // The same fourteen titles, in the same order, as the family's lines of annualLines, with no
    // values after them.
    return {QStringLiteral("CMAX E (Max des CRF E) :"),
            QStringLiteral("CMAX S (Max des CRF S) :"),
            QStringLiteral("Max date de mesure :"),
            QStringLiteral("Total flux entrée :"),
            QStringLiteral("Total flux sortie :"),
            QStringLiteral("Total débit entrée :"),
            QStringLiteral("Total débit sortie :"),
            QStringLiteral("Débit total en A4 depuis 1 an :"),
            QStringLiteral("CMP E (Total Flux Entrée / Total Débit Entrée) :"),
            QStringLiteral("CMP S (Total Flux Sortie / Total Débit Sortie) :"),
            QStringLiteral("FMA E (CMP E * Débit Total A4 / 10^6) :"),
            QStringLiteral("FMA S (CMP S * Débit Total A4 / 10^6) :"),
            QStringLiteral("FMJ E (FMA E / 365) :"),
            QStringLiteral("FMJ S (FMA S / 365) :")};
}

// "<title> : <value> µg/l", or "<title> : Néant" for a 0.
QString orNeant(const QString& title, double value, const QString& unit)
{
    // Any non-zero value, negative included, is shown with the unit. Only exactly 0 shows "Néant".
    return value != 0 ? title + QStringLiteral(" : ") + DoFloat(value) + unit : title + QStringLiteral(" : Néant");
}

} // namespace

RsdeTexts rsdeTexts(const QString& step, const QString& stationName, const RsdeSubstance& substance, int annee,
                    const RsdeYearRow& row)
{
    RsdeTexts t;
    const auto n = [&](const char* column) { return DoFloat(row.number(QString::fromLatin1(column))); };
    t.station = QStringLiteral("Station d'épuration : %1 - %2").arg(step, stationName);
    t.capacite = QStringLiteral("Capacité nominale pour l'année %1 : %2 EH")
                     .arg(annee)
                     .arg(row.integer(QStringLiteral("S_CAP_EH")));
    // Also sets t.freshWater. The fresh-water flag given to both narratives below is derived from
    // it, so this line must run first.
    t.typeRejet = rejectTypeLine(row.text(QStringLiteral("R_TYPE")), &t.freshWater);
    t.duretee = QStringLiteral("Dureté du milieu : %1").arg(row.integer(QStringLiteral("DURETEE")));
    t.qmna5 = QStringLiteral("QMNA5 : %1 m3/j").arg(n("QMNA5"));
    t.parametre = QStringLiteral("%1 - %2").arg(substance.code, substance.libCourt);
    t.famille = QStringLiteral("Famille : %1").arg(row.text(QStringLiteral("FAMILLE")));
    const bool entree = row.text(QStringLiteral("SUBENTREE")) == QLatin1String("O");
    const bool sortie = row.text(QStringLiteral("SUBSORTIE")) == QLatin1String("O");
    // When neither side is "O", the text falls back to "sortie seulement".
    t.mesure = entree && sortie ? QStringLiteral("Paramètre à mesurer en entrée et sortie")
             : entree           ? QStringLiteral("Paramètre à mesurer en entrée seulement")
                                : QStringLiteral("Paramètre à mesurer en sortie seulement");
    const QString ugl = QStringLiteral(" µg/l");
    t.nqeMaP = orNeant(QStringLiteral("NQE MA (Paramètre)"), row.number(QStringLiteral("NQE_MA")), ugl);
    t.nqeCmaP = orNeant(QStringLiteral("NQE CMA (Paramètre)"), row.number(QStringLiteral("NQE_CMA")), ugl);
    t.nqeMaF = orNeant(QStringLiteral("NQE MA (Famille)"), row.number(QStringLiteral("NQE_MA_F")), ugl);
    t.nqeCmaF = orNeant(QStringLiteral("NQE CMA (Famille)"), row.number(QStringLiteral("NQE_CMA_F")), ugl);
    // The Gerep lines show "Néant" only for NULL, so a stored 0 prints as "0 kg/an". The NQE lines
    // above instead show "Néant" for 0.
    t.gerepP = row.isNull(QStringLiteral("FLUX_GEREP"))
        ? QStringLiteral("Flux Gerep (Paramètre) : Néant")
        : QStringLiteral("Flux Gerep (Paramètre) : %1 kg/an").arg(n("FLUX_GEREP"));
    t.gerepF = row.isNull(QStringLiteral("FLUX_GEREP_F"))
        ? QStringLiteral("Flux Gerep (Famille) : Néant")
        : QStringLiteral("Flux Gerep (Famille) : %1 kg/an").arg(n("FLUX_GEREP_F"));
    // Three placeholders, filled in order with NQE_MA, QMNA5 and the stored FJTA. The product is
    // not recomputed here.
    t.fjtaP = fill(QStringLiteral("Flux journalier théorique admissible (Paramètre = NQE_MA (%s) * QMNA5 (%s)) : %s "
                                  "kg/j (FJTA)"),
                   {n("NQE_MA"), n("QMNA5"), n("FJTA")});
    t.fjtaF = fill(QStringLiteral("Flux journalier théorique admissible (Famille = NQE_MA (%s) * QMNA5 (%s)) : %s "
                                  "kg/j (FJTAF)"),
                   {n("NQE_MA_F"), n("QMNA5"), n("FJTA_F")});
    const QString g = row.text(QStringLiteral("SIGNIFICATIVITE_G"));
    t.significativite = g == QLatin1String("O")   ? QStringLiteral("Significativité globale : OUI")
                      : g == QLatin1String("N")   ? QStringLiteral("Significativité globale : NON")
                                                  : QStringLiteral("Significativité globale : SANS OBJET");
    t.commentaire = QStringLiteral("Commentaire : %1").arg(row.text(QStringLiteral("CAUSE")));
    t.regleEcart = row.text(QStringLiteral("ECART_DATE")) == QLatin1String("O")
        ? QStringLiteral("1 mois entre chaque mesure : Oui")
        : QStringLiteral("1 mois entre chaque mesure : Non");

    const std::optional<QDateTime> lastDay = row.date(QStringLiteral("MAX_DATE_MESURE"));
    t.annuelParametre = annualLines(row, false, lastDay);
    // The family's annual lines use the family's own last date. When the family does not apply,
    // only the bare titles are kept. The family narratives below are built in both cases.
    t.annuelFamille = familyApplies(substance, row)
        ? annualLines(row, true, row.date(QStringLiteral("MAX_DATE_MESURE_F")))
        : bareFamilyLines();

    const QString fresh = t.freshWater ? QStringLiteral("O") : QStringLiteral("N");
    t.significativiteParametre = narratives(row, kSubstance, false, substance.code, fresh);
    t.significativiteFamille = narratives(row, kFamily, true, substance.code, fresh);
    return t;
}

QString coefFluxLabel(double coefFlux)
{
    // DoFloat drops needless decimals, so a coefficient of 1000 is shown with no decimal part.
    return QStringLiteral("Flux = CR * Debit / %1").arg(DoFloat(coefFlux));
}

// --- the daily rows ---------------------------------------------------------

namespace {

// The 400 days to `lastDay`; none without a last day (no row is listed).
void bindWindow(db::Params& p, const std::optional<QDateTime>& lastDay)
{
    // Both bounds are bound with a DateTime type, so an absent last day still binds typed NULLs.
    // BETWEEN with a NULL matches no row.
    p.insert(QStringLiteral("DEBUT"), lastDay ? QVariant(lastDay->addDays(-kRsdeDays))
                                              : db::nullOf(db::FieldType::DateTime));
    p.insert(QStringLiteral("FIN"), lastDay ? QVariant(*lastDay) : db::nullOf(db::FieldType::DateTime));
}

QString suspendedSolids(const QString& location)
{
    // A correlated subquery for the suspended solids (1305) of the same plant and day. It reads
    // finality 1 or 11 and analysed fraction 23 at the point whose global location is the given
    // one. LIMIT 1 keeps one value when several match, and the result is NULL when none match.
    return QStringLiteral("(SELECT X.VALEUR FROM T_MESURES_STEP X,T_PT_MESURE Y WHERE (X.CODE_PTM = Y.CODE_PTM) AND "
                          "(Y.TYPE_OUVRAGE = 'STEP') AND (Y.TYPE_OUVRAGE_LOC = '3') AND (Y.PMO_LOC_GLOBALE = '%1') AND "
                          "(Y.CODE_OUVRAGE = T_RSDE_J.S_ID) AND (X.CODE_PARAM = '1305') AND "
                          "(X.FINALITE IN ('1','11')) AND (X.F_ANALYSEE = '23') AND "
                          "(X.DATE_MESURE = T_RSDE_J.DATE_MESURE) LIMIT 1)")
        .arg(location);
}

} // namespace

RsdeDetailData readRsdeDetail(db::Connection& c, const QString& step, const QString& param, int annee)
{
    RsdeDetailData d;
    // A plant without a T_STEP row gets the text of an empty scalar, whatever db::toText makes of
    // it.
    d.stationName = db::toText(
        c.scalar(QStringLiteral("SELECT S_NOM FROM T_STEP WHERE (S_ID = :S_ID)"), {{QStringLiteral("S_ID"), step}}));
    d.substance.code = param;
    {
        db::Query q(c, QStringLiteral("SELECT LIB_COURT,C_FAMILLE_NQE,C_FAMILLE_GEREP FROM L_PARAM_AS WHERE "
                                      "(CODE = :CODE)"));
        q.bind(QStringLiteral("CODE"), param);
        q.open();
        // An unknown parameter keeps empty name and flags, so familyApplies is false for it.
        if (!q.isEmpty()) {
            d.substance.libCourt = q[QStringLiteral("LIB_COURT")].toString();
            d.substance.cFamilleNqe = q[QStringLiteral("C_FAMILLE_NQE")].toString();
            d.substance.cFamilleGerep = q[QStringLiteral("C_FAMILLE_GEREP")].toString();
        }
    }
    {
        // SELECT * takes every column of the year's row. The names are stored upper-cased because
        // the RsdeYearRow readers look them up in upper case.
        db::Query q(c, QStringLiteral("SELECT * FROM T_RSDE_A WHERE (S_ID = :S_ID) AND (CODE_PARAM = :CODE) AND "
                                      "(ANNEE = :AN)"));
        q.bind({{QStringLiteral("S_ID"), step}, {QStringLiteral("CODE"), param}, {QStringLiteral("AN"), annee}});
        q.open();
        if (!q.isEmpty()) {
            d.row.exists = true;
            for (int i = 0; i < q.fieldCount(); ++i)
                d.row.fields.insert(q.fieldInfo(i).name.toUpper(), q.value(0, i));
        }
    }
    d.lastDay = d.row.date(QStringLiteral("MAX_DATE_MESURE"));
    const bool family = familyApplies(d.substance, d.row);
    // Without a family, the family window reuses the substance's last date rather than staying
    // empty.
    d.lastFamilyDay = family ? d.row.date(QStringLiteral("MAX_DATE_MESURE_F")) : d.lastDay;
    if (family) {
        db::Params p{{QStringLiteral("FAMILLE"), d.row.text(QStringLiteral("FAMILLE"))}, {QStringLiteral("S_ID"), step}};
        bindWindow(p, d.lastFamilyDay);
        // MIN and MAX of the daily flows of every parameter in the family, over the same window
        // that rsdeFamilyDays lists. These are the bounds that rsdeCell compares against.
        db::Query q(c, QStringLiteral("SELECT MIN(DEBIT_E) AS MIN_DEBIT_EF,MIN(DEBIT_S) AS MIN_DEBIT_SF,MAX(DEBIT_E) AS "
                                      "MAX_DEBIT_EF,MAX(DEBIT_S) AS MAX_DEBIT_SF FROM T_RSDE_J A,L_PARAM_AS B WHERE "
                                      "(A.CODE_PARAM = B.CODE) AND (A.FAMILLE = :FAMILLE) AND (A.S_ID = :S_ID) AND "
                                      "(A.DATE_MESURE BETWEEN :DEBUT AND :FIN)"));
        q.bind(p);
        q.open();
        if (!q.isEmpty()) {
            d.minDebitEF = q[QStringLiteral("MIN_DEBIT_EF")].toDouble();
            d.maxDebitEF = q[QStringLiteral("MAX_DEBIT_EF")].toDouble();
            d.minDebitSF = q[QStringLiteral("MIN_DEBIT_SF")].toDouble();
            // Filled only when the family applies and the query returns a row. Otherwise the four
            // bounds keep the values RsdeDetailData gives them.
            d.maxDebitSF = q[QStringLiteral("MAX_DEBIT_SF")].toDouble();
        }
    }
    return d;
}

Statement rsdeSubstanceDays(const QString& step, const QString& param, const std::optional<QDateTime>& lastDay)
{
    Statement s{QStringLiteral("SELECT DATE_MESURE,CONCENTRATION_E,CONCENTRATION_S,LQANA_E,LQANA_S,DEBIT_E,DEBIT_S,"
                               "CR_E,CR_S,FLUX_E,FLUX_S,COEF_FLUX,UNITE,")
                    + suspendedSolids(QStringLiteral("A3")) + QStringLiteral(" AS C_MES_A3,")
                    + suspendedSolids(QStringLiteral("A4"))
                    + QStringLiteral(" AS C_MES_A4 FROM T_RSDE_J WHERE (S_ID = :S_ID) AND "
                                     "(DATE_MESURE BETWEEN :DEBUT AND :FIN) AND (CODE_PARAM = :CODE) ORDER BY DATE_MESURE"),
                {{QStringLiteral("S_ID"), step}, {QStringLiteral("CODE"), param}}};
    // Adds DEBUT and FIN after S_ID and CODE. Without a last day the statement lists no rows.
    bindWindow(s.params, lastDay);
    return s;
}

Statement rsdeFamilyDays(const QString& step, const QString& famille, const std::optional<QDateTime>& lastDay)
{
    Statement s{QStringLiteral("SELECT A.DATE_MESURE,B.LIB_LONG,A.CONCENTRATION_E,A.CONCENTRATION_S,A.LQANA_E,"
                               "A.LQANA_S,A.DEBIT_E,A.DEBIT_S,A.CRF_E,A.CRF_S,A.FLUXF_E,A.FLUXF_S FROM T_RSDE_J A,"
                               "L_PARAM_AS B WHERE (A.CODE_PARAM = B.CODE) AND (A.FAMILLE = :FAMILLE) AND "
                               "(A.S_ID = :S_ID) AND (A.DATE_MESURE BETWEEN :DEBUT AND :FIN) ORDER BY DATE_MESURE"),
                {{QStringLiteral("FAMILLE"), famille}, {QStringLiteral("S_ID"), step}}};
    // Lists every parameter of the family, each with its long name, in the window ending at the
    // family's last date.
    bindWindow(s.params, lastDay);
    return s;
}

Statement rsdeDeclassing(const QString& step)
{
    // Parameters are linked to the plant through L_J_PARAM_REJET, and each is shown with its code
    // and long name.
    return {QStringLiteral("SELECT B.CODE,B.LIB_LONG FROM L_J_PARAM_REJET A,L_PARAM_AS B WHERE "
                           "(A.CODE_PARAM = B.CODE) AND (A.S_ID = :S_ID)"),
            {{QStringLiteral("S_ID"), step}}};
}

RsdeCell rsdeCell(const QString& field, const RowReader& row, const FlowBounds& bounds, bool substance)
{
    // Field names are compared upper-cased, so the grid's column case does not matter.
    const QString name = field.toUpper();
    if (name == QLatin1String("DEBIT_S")) {
        const double v = db::toDouble(row(name));
        // Exact equality is enough because the bounds are the MIN and MAX of the same stored
        // column. Both the smallest and the largest flow are marked Extreme.
        if (v == bounds.minS || v == bounds.maxS)
            return RsdeCell::Extreme;
    } else if (name == QLatin1String("DEBIT_E")) {
        const double v = db::toDouble(row(name));
        if (v == bounds.minE || v == bounds.maxE)
            return RsdeCell::Extreme;
    } else if (substance && name == QLatin1String("C_MES_A4")) {
        if (db::toDouble(row(QStringLiteral("C_MES_A4"))) > db::toDouble(row(QStringLiteral("C_MES_A3"))))
            return RsdeCell::Above;
    }
    return RsdeCell::Normal;
}

} // namespace quendal::consultation
