/*
 * Holds the state of the metadata dialog for one cell's analysis record. The constructor reads the
 * point, the plant's organisations, the parameter and the unit set of the location. It then fills
 * every code list from the lookup tables and picks each selection from the record, or from a
 * default when the record field is blank. The change and exit handlers keep dependent fields
 * consistent: the unit with the remark code, the laboratory and limit with the in-situ code, and
 * the value and limit under remark "10". okErrors gathers the blocking messages, accept also
 * remembers the accepted limit for the laboratory and parameter, and result rebuilds the record
 * and value from the fields.
 */
#include "entry/core/MetadataForm.h"

#include "entry/core/MonthStore.h"
#include "platform/db/Connection.h"
#include "platform/db/Query.h"
#include "platform/db/Transaction.h"
#include "platform/db/Value.h"
#include "shell/core/Lookups.h"
#include "toolkit/core/DefaultCommonLibrary.h"
#include "toolkit/core/FrenchFormat.h"

#include <cmath>

namespace quendal::entry {

namespace {

// Used for column and parameter names.
QString name(const char* text)
{
    return QString::fromLatin1(text);
}

// The in-situ code of an analysis made in a laboratory; every other code clears and locks the
// laboratory.
const QString kLaboratoire = QStringLiteral("2");

// The plant's organisation of a column, -1 when blank.
qint32 organisationOf(const db::Dataset& q, const char* column)
{
    // Null and whitespace-only values both give -1, which selectOrganisation treats as none.
    const db::Field f = q[name(column)];
    return f.isNull() || f.toString().trimmed().isEmpty() ? -1 : f.toInt();
}

// The first column of each row is the code and the second is the label, added in query order.
void fill(db::Connection& c, CodeChoice& choice, const QString& sql, const db::Params& params = {})
{
    db::Query q(c, sql);
    q.bind(params);
    q.open();
    for (q.first(); !q.eof(); q.next())
        choice.add(q.field(0).toString(), q.field(1).toString());
}

QDateTime atQuarter(const QDate& date, int quarter)
{
    // quarter counts quarter hours from midnight, so 37 gives 9:15.
    return db::naiveDateTime(date, QTime(quarter / 4, (quarter % 4) * 15));
}

// One part of a duration "hh:mm:ss"; 0 when it is not a number of the range.
int durationPart(const QString& duration, int from, int maximum)
{
    bool ok = false;
    // For example, "01:30:00" from 3 reads "30". A text of "1:30" from 0 reads "1:", which is not
    // a number, so it gives 0.
    const int v = duration.mid(from, 2).toInt(&ok);
    return ok && v >= 0 && v <= maximum ? v : 0;
}

QString twoDigits(int v)
{
    // Pads to at least two digits: 7 gives "07" and 123 stays "123".
    return QStringLiteral("%1").arg(v, 2, 10, QLatin1Char('0'));
}

} // namespace

void NumberField::set(const std::optional<double>& v, int decimals)
{
    number = v;
    // An empty optional shows as empty text.
    text = v ? formatNumber(*v, decimals) : QString();
}

void NumberField::type(const QString& typed)
{
    text = typed;
    const QString t = typed.trimmed();
    // The typed text is kept as typed. Blank text gives no number, and non-blank text that does
    // not read as a decimal gives 0, so "abc" counts as a value of 0.
    number = t.isEmpty() ? std::nullopt : std::optional<double>(readDecimal(t).value_or(0.0));
}

MetadataInput MetadataInput::ofCell(const QDate& day, const QString& codeParam, int codePtm,
                                    const _T_MESURES_STEP& record, const std::optional<double>& value)
{
    MetadataInput in;
    in.day = day;
    in.codeParam = codeParam;
    in.codePtm = codePtm;
    in.record = record;
    in.value = value;
    // The organisations always count as given, so a record's 0 stays none instead of taking the
    // plant's organisation.
    in.laboratoire = record.LABORATOIRE;
    in.producteur = record.PRODUCTEUR;
    in.preleveur = record.PRELEVEUR;
    return in;
}

QStringList quarterHours()
{
    QStringList items;
    // Item i is i/4 hours and (i%4)*15 minutes, the same numbering atQuarter and quarterOf use:
    // item 37 is "09:15 h".
    for (int i = 0; i < 96; ++i)
        items.append(QStringLiteral("%1:%2 h").arg(twoDigits(i / 4), twoDigits((i % 4) * 15)));
    return items;
}

int quarterOf(const QTime& time)
{
    // Minutes are truncated to their quarter, so 10:44 gives 40 + 2 = 42.
    return time.hour() * 4 + time.minute() / 15;
}

MetadataForm::MetadataForm(db::Connection& c, const MetadataInput& input)
    : m_connection(c)
    , m_input(input)
{
    // The lists are filled before any selection is made. unitLockRule needs m_file and the
    // parameter's frequencies. The remark "4" unit override comes after the lock rule.
    const _T_MESURES_STEP& r = input.record;
    const QString& codeParam = input.codeParam;
    const bool rsdeFinality = r.FINALITE == kFinaliteRSDE;

    // The point and the plant's defaults.
    QString plant;
    {
        // If the point is not found, the location and plant stay empty, and the T_STEP query then
        // finds no row.
        db::Query q(c, QStringLiteral("SELECT PMO_LOC_GLOBALE,CODE_OUVRAGE FROM T_PT_MESURE WHERE (CODE_PTM = :P)"));
        q.bind(name("P"), input.codePtm);
        q.open();
        if (!q.isEmpty()) {
            m_location = q[name("PMO_LOC_GLOBALE")].toString();
            plant = q[name("CODE_OUVRAGE")].toString();
        }
    }
    {
        db::Query q(c, QStringLiteral("SELECT S_CODE_LABO,S_CODE_LABO2,S_CODE_INTERVENANT_EX,S_CODE_PRELEV FROM T_STEP"
                                      " WHERE (S_ID = :S)"));
        q.bind(name("S"), plant);
        q.open();
        if (!q.isEmpty()) {
            m_sCodeLabo = organisationOf(q, "S_CODE_LABO");
            m_sCodeLabo2 = organisationOf(q, "S_CODE_LABO2");
            m_sCodeExpl = organisationOf(q, "S_CODE_INTERVENANT_EX");
            m_sCodePrelev = organisationOf(q, "S_CODE_PRELEV");
        }
    }

    // The parameter.
    QString nature;
    {
        db::Query q(c, QStringLiteral("SELECT CODE,NATURE,LIB_COURT,FREQUENT,FREQUENTB,LQ_ES_SANS AS LQ_ATT,TYPE_PARAM"
                                      " FROM L_PARAM_AS WHERE (CODE = :C)"));
        q.bind(name("C"), codeParam);
        q.open();
        // The caption always starts with the code, even when the parameter is unknown.
        caption = QStringLiteral("Métadonnées de la mesure  : ") + codeParam + QStringLiteral(" - ");
        if (!q.isEmpty()) {
            nature = q[name("NATURE")].toString().toUpper();
            m_frequent = q[name("FREQUENT")].toString();
            m_frequentB = q[name("FREQUENTB")].toString();
            m_typeParam = q[name("TYPE_PARAM")].toString();
            // The "(Max …)" label appears only when the parameter has a limit.
            if (!q[name("LQ_ATT")].isNull())
                lqMaxLabel = QStringLiteral("(Max ") + formatCoefficient(q[name("LQ_ATT")].toDouble()) +
                             QLatin1Char(')');
            caption += frenchLocale().toUpper(q[name("LIB_COURT")].toString());
            param.add(q[name("CODE")].toString(), q[name("LIB_COURT")].toString());
        }
    }

    // The unit set of the point's location.
    m_file = db::toText(c.scalar(QStringLiteral("SELECT FILE FROM T_PT_MESURE A,L_TYPE_LOCPT B WHERE"
                                                " (A.PMO_LOC_GLOBALE = B.CODE) AND (A.CODE_PTM = :P)"),
                                 {{name("P"), input.codePtm}}));
    // The point's unit comes from the parameter's column for this unit set.
    m_codeUnite = GetUnite(codeParam, unitColumn(m_file), name("C"));

    // The lists.
    fill(c, support, QStringLiteral("SELECT CdSupport,LbSupport FROM L_SUPPORTS_ANAL WHERE (CdSupport = :S)"),
         {{name("S"), r.SUPPORT.isEmpty() ? GetSupport(m_location) : r.SUPPORT}});
    // Any nature outside these five, and an unknown parameter, use U_SYNTHESE.
    QString remarkColumn = name("U_SYNTHESE");
    if (nature == QLatin1String("HYDROBIOLOGIQUE"))
        remarkColumn = name("U_HYDROBIO");
    else if (nature == QLatin1String("CHIMIQUE"))
        remarkColumn = name("U_CHIMIQUE");
    else if (nature == QLatin1String("ENVIRONNEMENTAL"))
        remarkColumn = name("U_ENVIRONT");
    else if (nature == QLatin1String("MICROBIOLOGIQUE"))
        remarkColumn = name("U_MICROBIO");
    else if (nature == QLatin1String("PHYSIQUE"))
        remarkColumn = name("U_PHYSIQUE");
    {
        // The column is one of six names, never data.
        db::Query q(c, QStringLiteral("SELECT CODE_REMARQUE,LIBELLE FROM L_REMARQUE WHERE (%1 = 'O')"
                                      " ORDER BY CODE_REMARQUE")
                           .arg(remarkColumn));
        q.open();
        for (q.first(); !q.eof(); q.next())
            codeRem.add(q.field(0).toString(), q.field(0).toString() + QStringLiteral(" - ") + q.field(1).toString());
    }
    insitu.add(name("0"), QStringLiteral("Localisation inconnue"));
    insitu.add(name("1"), QStringLiteral("In situ"));
    insitu.add(name("2"), QStringLiteral("Laboratoire"));
    conformPrlvt.add(name("0"), QStringLiteral("NON (prélèvement non conforme)"));
    conformPrlvt.add(name("1"), QStringLiteral("OUI (prélèvement conforme)"));
    // Both accreditation lists offer the same three codes.
    for (CodeChoice* accreditation : {&accrePrlvt, &accreana}) {
        accreditation->add(name("0"), QStringLiteral("Inconnu"));
        accreditation->add(name("1"), QStringLiteral("Analyse réalisée sous accréditation"));
        accreditation->add(name("2"), QStringLiteral("Analyse réalisée hors accréditation"));
    }
    agreana.add(name("0"), QStringLiteral("Laboratoire non agréé"));
    agreana.add(name("1"), QStringLiteral("Laboratoire agréé"));
    // Status and qualification lists hold only the record's code, or "A" and "4" when it is blank.
    fill(c, statut, QStringLiteral("SELECT CODE_STATUT,LIBELLE FROM L_STATUT_ANAL WHERE (CODE_STATUT = :S)"),
         {{name("S"), r.STATUT.isEmpty() ? name("A") : r.STATUT}});
    fill(c, qualif, QStringLiteral("SELECT CODE_Q,LIBELLE FROM L_QUALIF_ANAL WHERE (CODE_Q = :Q)"),
         {{name("Q"), r.QUALIF.isEmpty() ? name("4") : r.QUALIF}});
    // The two fractions "3" and "23" are offered, plus the record's own, provided each is
    // validated.
    fill(c, fraction,
         QStringLiteral("SELECT CdFractionAnalysee,LbFractionAnalysee FROM L_FRACT_ANAL WHERE"
                        " (StFractionAnalysee = 'Validé') AND ((CdFractionAnalysee IN ('3','23')) OR"
                        " (CdFractionAnalysee = :F)) ORDER BY LbFractionAnalysee"),
         {{name("F"), r.F_ANALYSEE}});
    // The validated methods of the parameter, and the method given.
    fill(c, methode,
         QStringLiteral("SELECT CdMethode,LbLongMethode FROM L_METHODES_ANAL WHERE (CdMethode = :M) OR"
                        " ((StMethode = 'Validé') AND (LbLongMethode IS NOT NULL) AND CdMethode IN"
                        " (SELECT CODE_METHODE FROM L_J_PARAM_METH WHERE (CODE_PARAM = :C))) ORDER BY LbLongMethode"),
         {{name("M"), r.METHODE}, {name("C"), codeParam}});
    fill(c, unit, QStringLiteral("SELECT CODE_UNITE,LIBELLE FROM L_UNITES ORDER BY LIBELLE"));
    {
        db::Query q(c, QStringLiteral("SELECT CODE_INTERVENANT,NOM,ACCREANA FROM L_INTERVENANT ORDER BY NOM"));
        q.open();
        // Every intervenant can be producer or sampler; only those whose ACCREANA is not "0" can
        // be the laboratory.
        for (q.first(); !q.eof(); q.next()) {
            const QString code = q[name("CODE_INTERVENANT")].toString();
            const QString nom = q[name("NOM")].toString();
            producteur.add(code, nom);
            preleveur.add(code, nom);
            if (q[name("ACCREANA")].toString() != QLatin1String("0"))
                laboratoire.add(code, nom);
        }
    }
    fill(c, finalite, QStringLiteral("SELECT CODE_FINALITE,LIBELLE FROM L_FINALITE WHERE (CODE_FINALITE = :F)"),
         {{name("F"), r.FINALITE}});

    // What the fields show.
    samplingDate = input.day;
    // These lists have at most the one code queried, so it is selected, or -1 when the query found
    // nothing.
    param.index = param.codes.isEmpty() ? -1 : 0;
    finalite.index = finalite.codes.isEmpty() ? -1 : 0;
    support.index = support.codes.isEmpty() ? -1 : 0;
    useDhAnalyse = r.DHANALYSE.has_value();
    // Without an analysis time, the field proposes the next day at quarter 48, which is 12:00.
    dhAnalyseDate = useDhAnalyse ? r.DHANALYSE->date() : input.day.addDays(1);
    dhAnalyseQuarter = useDhAnalyse ? quarterOf(r.DHANALYSE->time()) : 48;
    useDhRechant = r.DHRECHANT.has_value();
    dhRechantDate = useDhRechant ? r.DHRECHANT->date() : input.day.addDays(1);
    dhRechantQuarter = useDhRechant ? quarterOf(r.DHRECHANT->time()) : 48;
    codeRem.select(r.CODE_REM.isEmpty() ? name("1") : r.CODE_REM);
    // A remark code not in the list falls back to the first one offered.
    if (!codeRem.hasSelection() && !codeRem.codes.isEmpty())
        codeRem.index = 0;
    insitu.select(r.INSITUANALYSE.isEmpty() ? GetInSitu(codeParam) : r.INSITUANALYSE);
    // In-situ can only be changed for a parameter of type "A".
    insituLocked = m_typeParam != QLatin1String("A");
    statut.index = statut.codes.isEmpty() ? -1 : 0;
    qualif.index = qualif.codes.isEmpty() ? -1 : 0;
    conformPrlvt.select(r.CONFORMPRLVT.isEmpty() ? name("1") : r.CONFORMPRLVT);
    accrePrlvt.select(r.ACCREPRLVT.isEmpty() ? name("1") : r.ACCREPRLVT);
    agreana.select(r.AGREANA.isEmpty() ? name("1") : r.AGREANA);
    fraction.select(r.F_ANALYSEE.isEmpty() ? GetFractionAnalyse(m_location) : r.F_ANALYSEE);
    methode.select(r.METHODE.isEmpty() ? name("0") : r.METHODE);
    unit.select(r.CODE_U.isEmpty() ? m_codeUnite : r.CODE_U);
    unitLocked = unitLockRule();
    selectOrganisation(laboratoire, input.laboratoire, plantLaboratory());
    selectOrganisation(producteur, input.producteur, m_sCodeExpl);
    selectOrganisation(preleveur, input.preleveur, m_sCodePrelev);
    accreana.select(r.ACCREANA.isEmpty() ? name("0") : r.ACCREANA);
    ldana.set(r.LDANA, 3);
    lqana.set(r.LQANA, 3);
    lsana.set(r.LSANA, 3);
    incertana.set(r.INCERTANA, 2);
    comana = r.COMANA;
    // Under remark "4" the unit is "X" and locked, whatever unitLockRule gave.
    if (codeRem.code() == QLatin1String("4")) {
        unit.select(name("X"));
        unitLocked = true;
    }
    fractionLocked = m_location != QLatin1String("2");
    rsde = rsdeFinality;
    // The RSDE finality needs all three date-times. The sampling hour comes from DHPRLVT, or 0
    // (midnight) when there is none.
    if (rsde) {
        useDhAnalyse = useDhRechant = useHMesure = true;
        hMesure = r.DHPRLVT ? quarterOf(r.DHPRLVT->time()) : 0;
    } else {
        hMesure = 48;
    }
    dureeH = durationPart(r.DUREEPRLVT, 0, 99);
    dureeM = durationPart(r.DUREEPRLVT, 3, 59);
    dureeS = durationPart(r.DUREEPRLVT, 6, 59);
    presenceShown = codeRem.code() == QLatin1String("4");
    if (presenceShown && input.value) {
        // A loaded value of 1 selects item 0 and a value of 2 selects item 1; any other value
        // leaves no presence chosen.
        const int item = int(Arrondi(*input.value, 0)) - 1;
        presence = item == 0 || item == 1 ? item : -1;
    }
    value.set(input.value, 3);
    // The accreditation follows the laboratory's own ACCREANA, replacing the record's code
    // selected above. With no laboratory, the first item ("0", unknown) is selected.
    if (laboratoire.hasSelection()) {
        const QString accreditation =
            db::toText(c.scalar(QStringLiteral("SELECT ACCREANA FROM L_INTERVENANT WHERE (CODE_INTERVENANT = :C)"),
                                {{name("C"), laboratoire.code().toInt()}}));
        accreana.select(accreditation);
    } else {
        accreana.index = 0;
    }
    // Outside a laboratory there is no laboratory. For a finality other than RSDE the limit is
    // also cleared and locked, but an RSDE limit is kept.
    if (insitu.code() != kLaboratoire) {
        laboratoire.index = -1;
        laboLocked = true;
        if (!rsde) {
            lqana.set(std::nullopt, 3);
            limitLocked = true;
        }
    }
    // A blank limit is filled from the laboratory's last accepted one, and a loaded limit is left
    // as it is.
    if (lqana.isBlank())
        recallLimit();
}

qint32 MetadataForm::plantLaboratory() const
{
    // Depends on the record's finality, not on the finality list.
    return m_input.record.FINALITE == kFinaliteRSDE ? m_sCodeLabo2 : m_sCodeLabo;
}

void MetadataForm::selectOrganisation(CodeChoice& choice, const std::optional<qint32>& given, qint32 plantDefault)
{
    // 0 is none; only an organisation not given takes the plant's.
    const qint32 code = given ? *given : plantDefault;
    // A given 0 and a blank plant column (-1) both end with no selection.
    if (code <= 0) {
        choice.index = -1;
        return;
    }
    choice.select(QString::number(code));
}

bool MetadataForm::unitLockRule() const
{
    // Example: file "B" with FREQUENTB "Z" and a finality that is not RSDE is unlocked; file "E"
    // with FREQUENT "N" is locked.
    if (m_input.record.FINALITE == kFinaliteRSDE)
        return true;
    const bool fileEM = m_file == QLatin1String("E") || m_file == QLatin1String("M");
    if (m_frequent != QLatin1String("Z") && fileEM)
        return true;
    return m_frequentB != QLatin1String("Z") && m_file == QLatin1String("B");
}

QString MetadataForm::limitLabel() const
{
    // Shows the unit selected at the time of the call.
    return QStringLiteral("Limite de quantification (") + unit.label() + QLatin1Char(')');
}

void MetadataForm::remarkChanged(int index)
{
    codeRem.index = index;
    const QString code = codeRem.code();
    presenceShown = code == QLatin1String("4");
    // Here the lock rule is checked before remark "4", so a locked unit is reset to the point's
    // unit even under "4".
    if (unitLockRule()) {
        unit.select(m_codeUnite);
        unitLocked = true;
    } else if (code == QLatin1String("4")) {
        unit.select(name("X"));
        unitLocked = true;
    } else {
        unit.select(m_codeUnite);
        unitLocked = false;
    }
    // Under remark "10" the value and the limit mirror each other: a value is copied to the limit
    // rounded to 3 decimals; with no value, the limit is copied to the value.
    if (code == QLatin1String("10")) {
        if (!value.isBlank())
            lqana.set(value.number ? Arrondi(*value.number, 3) : 0.0, 3);
        else if (!lqana.isBlank())
            value.set(lqana.number, 3);
    }
}

void MetadataForm::insituChanged(int index)
{
    insitu.index = index;
    // Choosing a laboratory analysis proposes the plant's laboratory for the finality and unlocks
    // both the laboratory and the limit.
    if (insitu.code() == kLaboratoire) {
        const qint32 lab = plantLaboratory();
        if (lab > 0)
            laboratoire.select(QString::number(lab));
        else
            laboratoire.index = -1;
        laboLocked = false;
        limitLocked = false;
    } else {
        laboratoire.index = -1;
        laboLocked = true;
        if (!rsde) {
            lqana.set(std::nullopt, 3);
            limitLocked = true;
        }
    }
}

void MetadataForm::laboratoireChanged(int index)
{
    laboratoire.index = index;
    if (!laboratoire.hasSelection()) {
        accreana.index = 0;
    } else {
        const QString accreditation = db::toText(
            m_connection.scalar(QStringLiteral("SELECT ACCREANA FROM L_INTERVENANT WHERE (CODE_INTERVENANT = :C)"),
                                {{name("C"), laboratoire.code().toInt()}}));
        accreana.select(accreditation);
    }
    // A recalled limit replaces the one shown, even when it was already filled.
    recallLimit();
}

void MetadataForm::presenceChanged(int index)
{
    presence = index;
    // Once touched, result uses the chosen presence instead of the loaded value.
    m_presenceTouched = true;
}

void MetadataForm::recallLimit()
{
    if (!laboratoire.hasSelection())
        return;
    db::Query q(m_connection,
                QStringLiteral("SELECT LQANA FROM L_J_LQANA_LABO WHERE (LABO = :L) AND (CODE_PARAM = :C)"));
    q.bind(name("L"), laboratoire.code().toInt()).bind(name("C"), m_input.codeParam);
    q.open();
    // With no limit remembered for this laboratory and parameter, the limit shown stays.
    if (q.isEmpty())
        return;
    lqana.set(q[name("LQANA")].toDouble(), 3);
    if (codeRem.code() == QLatin1String("10"))
        value.set(lqana.number, 3);
}

QList<Notice> MetadataForm::valueExited()
{
    QList<Notice> notices;
    if (value.isBlank())
        return notices;
    const auto wholeIn = [&](int low, int high, const QString& text) {
        // The value is truncated and shown without decimals: 12.7 becomes 12. A value out of
        // range, such as 25 for "1000", raises the warning and is cleared.
        const double whole = std::trunc(value.number.value_or(0));
        value.set(whole, 0);
        if (whole < low || whole > high) {
            notices.append({ui::MessageKind::Warning, text});
            value.set(std::nullopt, 3);
        }
    };
    if (m_input.codeParam == QLatin1String("1000"))
        wholeIn(0, 20, texts::kIbgn);
    else if (m_input.codeParam == QLatin1String("1425"))
        wholeIn(1, 9, texts::kMeteo);
    // A cleared value leaves the limit as it was.
    if (codeRem.code() == QLatin1String("10") && !value.isBlank())
        lqana.set(Arrondi(value.number.value_or(0), 3), 3);
    return notices;
}

void MetadataForm::limitExited()
{
    if (!lqana.isBlank() && codeRem.code() == QLatin1String("10"))
        value.set(Arrondi(lqana.number.value_or(0), 3), 3);
}

QStringList MetadataForm::okErrors() const
{
    QStringList errors;
    // With no remark selected, the record's own code is checked.
    const QString remark = codeRem.code(m_input.record.CODE_REM);
    if (rsde) {
        if (insitu.code() == kLaboratoire && !laboratoire.hasSelection())
            errors << QStringLiteral("Le laboratoire doit être renseigné pour la finalité RSDE.");
        if (!preleveur.hasSelection())
            errors << QStringLiteral("Le préleveur doit être renseigné pour la finalité RSDE.");
        if (!useHMesure)
            errors << QStringLiteral("L'heure du prélèvement doit être renseignée pour la finalité RSDE.");
        if (!useDhRechant)
            errors << QStringLiteral("La date et l'heure de réception de l'échantillon doivent être renseignées pour "
                                     "la finalité RSDE.");
        // Dates are compared without their times, so a reception earlier on the sampling day
        // passes.
        if (useDhRechant && samplingDate > dhRechantDate)
            errors << QStringLiteral("La date de réception de l'échantillon doit être supérieure ou égale à la date du "
                                     "prélèvement pour la finalité RSDE.");
        if (!useDhAnalyse)
            errors << QStringLiteral("La date et l'heure d'analyse doivent être renseignées pour la finalité RSDE.");
        if (useDhAnalyse && samplingDate > dhAnalyseDate)
            errors << QStringLiteral("La date d'analyse doit être supérieure ou égale à la date du prélèvement pour la "
                                     "finalité RSDE.");
        if (lqana.isBlank())
            errors << QStringLiteral("La limite de quantification doit être renseignée pour la finalité RSDE.");
    }
    // Under remark "4" the result is the presence or absence chosen.
    const bool resultBlank = presenceShown ? presence < 0 : value.isBlank();
    // A remark "10" with no result matches this check and the next, so both messages appear.
    if (!remark.startsWith(QLatin1Char('0')) && !remark.startsWith(QLatin1Char('5')) && resultBlank)
        errors << QStringLiteral("Le résultat de l'analyse doit être renseigné si le code remarque est différent de 0 "
                                 "ou 5 [Analyse non faite, Incomptable].");
    if (remark == QLatin1String("10") && resultBlank)
        errors << QStringLiteral("Le résultat de l'analyse doit être renseigné si le code remarque est égal à 10 "
                                 "[Résultat < seuil de quantification].");
    // A locked limit is never required.
    if (!limitLocked && remark == QLatin1String("10") && lqana.isBlank())
        errors << QStringLiteral("La limite de quantification doit être renseignée si le code remarque est égal à 10 "
                                 "[Résultat < seuil de quantification].");
    return errors;
}

bool MetadataForm::accept()
{
    // On any error nothing is saved, and the dialog stays open.
    if (!okErrors().isEmpty())
        return false;
    // The last limit accepted for a laboratory and a parameter is proposed
    // the next time; a failure to remember it is not the user's.
    const double limit = lqana.number.value_or(0);
    // A blank limit counts as 0 and is not remembered.
    if (limit != 0 && laboratoire.hasSelection()) {
        const int labo = laboratoire.code().toInt();
        db::trySavepoint(m_connection, [&] {
            m_connection.exec(QStringLiteral("INSERT INTO L_J_LQANA_LABO (LABO,CODE_PARAM,LQANA) VALUES"
                                             " (:LABO,:CODE_PARAM,:LQANA) ON CONFLICT (LABO,CODE_PARAM) DO UPDATE"
                                             " SET LQANA = EXCLUDED.LQANA"),
                              {{name("LABO"), labo}, {name("CODE_PARAM"), m_input.codeParam}, {name("LQANA"), limit}});
        });
    }
    return true;
}

MetadataResult MetadataForm::result() const
{
    const _T_MESURES_STEP& given = m_input.record;
    MetadataResult out;
    _T_MESURES_STEP& r = out.record;
    // Starting from the given record keeps the fields this form does not edit, such as VALEUR and
    // OF_ANALYSEE.
    r = given;
    r.FINALITE = finalite.code(given.FINALITE);
    r.CODE_REM = codeRem.code(given.CODE_REM);
    r.CODE_U = unit.code(given.CODE_U);
    r.F_ANALYSEE = fraction.code(given.F_ANALYSEE);
    r.METHODE = methode.code(given.METHODE);
    r.QUALIF = qualif.code(given.QUALIF);
    r.STATUT = statut.code(given.STATUT);
    r.ACCREANA = accreana.code(given.ACCREANA);
    r.COMANA = comana;
    r.DHANALYSE = useDhAnalyse ? std::optional<QDateTime>(atQuarter(dhAnalyseDate, dhAnalyseQuarter)) : std::nullopt;
    r.INSITUANALYSE = insitu.code(given.INSITUANALYSE);
    // No selection writes 0, the record's "none".
    r.LABORATOIRE = laboratoire.hasSelection() ? laboratoire.code().toInt() : 0;
    r.LDANA = ldana.number;
    r.LQANA = lqana.number;
    r.LSANA = lsana.number;
    r.PRODUCTEUR = producteur.hasSelection() ? producteur.code().toInt() : 0;
    r.SUPPORT = support.code(given.SUPPORT);
    // For example, 1, 30 and 0 give "01:30:00".
    r.DUREEPRLVT = twoDigits(dureeH) + QLatin1Char(':') + twoDigits(dureeM) + QLatin1Char(':') + twoDigits(dureeS);
    r.PRELEVEUR = preleveur.hasSelection() ? preleveur.code().toInt() : 0;
    r.CONFORMPRLVT = conformPrlvt.code(given.CONFORMPRLVT);
    r.ACCREPRLVT = accrePrlvt.code(given.ACCREPRLVT);
    r.DHRECHANT = useDhRechant ? std::optional<QDateTime>(atQuarter(dhRechantDate, dhRechantQuarter)) : std::nullopt;
    r.AGREANA = agreana.code(given.AGREANA);
    // A blank uncertainty is written as 0.
    r.INCERTANA = incertana.number.value_or(0);
    // Without a sampling hour, the time is midnight of the sampling date.
    r.DHPRLVT = useHMesure ? atQuarter(samplingDate, hMesure) : db::naiveDateTime(samplingDate);
    // Under remark "4", a presence left untouched keeps the loaded value; otherwise item 0 or 1 is
    // written as 1 or 2. With neither, out.value is not set.
    if (presenceShown) {
        if (!m_presenceTouched && m_input.value)
            out.value = m_input.value;
        else if (presence >= 0)
            out.value = presence + 1;
    } else
        out.value = value.number;
    return out;
}

} // namespace quendal::entry
