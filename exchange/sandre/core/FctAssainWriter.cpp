/*
 * Writes the body of an fct_assain SANDRE XML document from the database, one element at a time,
 * through a shared XmlLineWriter. XMLInit writes the root and the Scenario head and must come
 * first; the plant and collection-system blocks follow, and XMLEnd closes the root. Each block
 * runs its own bound query and calls smaller writers for communes, organisations, measuring
 * points, characteristic values, events and comments. Organisations and characteristic units are
 * cached per writer instance, and List_Syst records the collection systems already written, so one
 * instance should serve exactly one document. Values the rules reject, and units that cannot be
 * found, go to the export log instead of the XML.
 */
#include "exchange/sandre/core/FctAssainWriter.h"

#include "exchange/sandre/core/ExportLog.h"
#include "exchange/sandre/core/XmlLineWriter.h"
#include "platform/db/Query.h"

#include <cmath>

namespace quendal::sandre {

namespace {

QString text(const db::Query& q, int row, int column)
{
    return db::toText(q.value(row, column));
}

// A NULL cell becomes an invalid QDateTime rather than being converted, so callers can pass it
// straight to Date_To_XML.
QDateTime dateTime(const db::Query& q, int row, int column)
{
    return q.isNull(row, column) ? QDateTime() : db::toDateTime(q.value(row, column));
}

} // namespace

QString scenarioNamespace(int version)
{
    // Version 4 gives ".../scenario/fct_assain/4"; every other version, not only 3, falls back to
    // ".../fct_assain/3".
    return kSandreNamespaceServer + QStringLiteral("/scenario/fct_assain/") + (version == 4 ? QLatin1Char('4') : QLatin1Char('3'));
}

// Only references are kept: the connection, choice, writer and log must all outlive this object,
// and the caches it fills are tied to the document being written.
FctAssainWriter::FctAssainWriter(db::Connection& connection, const ExportChoice& choice, XmlLineWriter& writer,
                                 ExportLog& log)
    : m_connection(connection), m_choice(choice), m_writer(writer), m_log(log)
{
}

// --- head ------------------------------------------------------------------

void FctAssainWriter::XMLInit()
{
    // The root start tag is spread over four raw lines (schemaLocation, xsd path, default
    // namespace, xsi namespace) so that its attributes can carry the version-specific namespace.
    const QString ns = scenarioNamespace(m_choice.version);
    m_writer.WriteXMLLineSpecial(QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>"));
    m_writer.WriteXMLLineSpecial(QStringLiteral("<FctAssain xsi:schemaLocation=\"") + ns);
    m_writer.WriteXMLLineSpecial(ns + QStringLiteral("/sandre_sc_fct_assain.xsd\""));
    m_writer.WriteXMLLineSpecial(QStringLiteral("xmlns=\"") + ns + QLatin1Char('"'));
    m_writer.WriteXMLLineSpecial(QStringLiteral("xmlns:xsi=\"") + kSchemaInstanceNamespace + QStringLiteral("\">"));
    // The root was written with WriteXMLLineSpecial rather than WriteXMLStartTag, so the indent is
    // raised by hand to nest Scenario and every later block one level under FctAssain.
    m_writer.setIndent(m_writer.indent() + 1);
    WriteXMLScenario();
}

void FctAssainWriter::XMLEnd()
{
    m_writer.WriteXMLEndTag(QStringLiteral("FctAssain"));
}

void FctAssainWriter::WriteXMLScenario()
{
    m_writer.WriteXMLStartTag(QStringLiteral("Scenario"));
    m_writer.WriteXMLLine(QStringLiteral("CodeScenario"), QStringLiteral("FCT_ASSAIN"));
    // The version text comes from the export choice, so it matches the namespace chosen in XMLInit
    // only if both are derived from the same version.
    m_writer.WriteXMLLine(QStringLiteral("VersionScenario"), m_choice.versionText());
    m_writer.WriteXMLLine(QStringLiteral("NomScenario"),
                          QStringLiteral("Autosurveillance des systèmes de collecte et de traitement des eaux usées "
                                         "d'origine urbaine"));
    // DateCreationFichier is taken from the choice's "today" and the reference dates from the
    // choice's period, not from the data read.
    m_writer.WriteXMLLine(QStringLiteral("DateCreationFichier"), Date_To_XML(m_choice.today));
    m_writer.WriteXMLLine(QStringLiteral("DateDebutReference"), Date_To_XML(m_choice.period.start));
    m_writer.WriteXMLLine(QStringLiteral("DateFinReference"), Date_To_XML(m_choice.period.end));
    WriteXMLEmetteur();
    // No addressee: the export names none.
    m_writer.WriteXMLEndTag(QStringLiteral("Scenario"));
}

void FctAssainWriter::writeIdentifier(const OrganisationId& id)
{
    // The identifier is assembled as raw text, so the organisation code is passed through
    // escapeXmlValue; the scheme becomes the schemeAgencyID attribute.
    m_writer.WriteXMLLineSpecial(QStringLiteral("<CdIntervenant schemeAgencyID=\"") + id.scheme + QStringLiteral("\">")
                                 + escapeXmlValue(id.code) + QStringLiteral("</CdIntervenant>"));
}

void FctAssainWriter::WriteXMLEmetteur()
{
    // Only configuration rows of type 'S' name the sender; the ORDER BY makes the choice among
    // several deterministic, the lowest CODE_INTERVENANT.
    db::Query q(m_connection,
                QStringLiteral("SELECT B.CODE_SIRET,B.CODE_SAND,B.NOM,B.MNEMONIQUE,B.BOITE_L_P,B.IMMEUBLE,B.RUE,"
                               "B.LIEU_DIT,B.VILLE,B.SERVICE FROM T_CONFIGURATION A,L_INTERVENANT B"
                               " WHERE (A.CODE_INTERVENANT = B.CODE_INTERVENANT) AND (A.TYPE_CONFIG = 'S')"
                               " ORDER BY A.CODE_INTERVENANT"));
    q.open();
    // Without a configured sender the Emetteur element is left out entirely, and Scenario closes
    // with only its dates.
    if (q.isEmpty())
        return;
    q.first();
    // Reads a column of the current (first) row by name and converts it to text.
    const auto field = [&q](const char* name) { return q.field(QLatin1String(name)).toString(); };
    m_writer.WriteXMLStartTag(QStringLiteral("Emetteur"));
    writeIdentifier(organisationId(field("CODE_SIRET"), field("CODE_SAND")));
    m_writer.WriteXMLLine(QStringLiteral("NomIntervenant"), field("NOM"));
    m_writer.WriteXMLLine(QStringLiteral("MnIntervenant"), field("MNEMONIQUE"));
    m_writer.WriteXMLLine(QStringLiteral("BpIntervenant"), field("BOITE_L_P"));
    m_writer.WriteXMLLine(QStringLiteral("ImmoIntervenant"), field("IMMEUBLE"));
    m_writer.WriteXMLLine(QStringLiteral("RueIntervenant"), field("RUE"));
    m_writer.WriteXMLLine(QStringLiteral("LieuIntervenant"), field("LIEU_DIT"));
    m_writer.WriteXMLLine(QStringLiteral("VilleIntervenant"), field("VILLE"));
    WriteXMLService(field("SERVICE"));
    // The contact is the export author with no email, so MelContact is never written for the
    // sender.
    WriteXMLContact(m_choice.author, QString());
    m_writer.WriteXMLEndTag(QStringLiteral("Emetteur"));
}

void FctAssainWriter::WriteXMLService(const QString& NomService)
{
    // An empty service name produces no Service block at all, rather than an empty one.
    if (NomService.isEmpty())
        return;
    m_writer.WriteXMLBlock(QStringLiteral("Service"), QStringLiteral("NomService"), NomService);
}

void FctAssainWriter::WriteXMLContact(const QString& NomContact, const QString& MelContact)
{
    // A contact without a name is dropped whole, even when an email is given.
    if (NomContact.isEmpty())
        return;
    m_writer.WriteXMLStartTag(QStringLiteral("Contact"));
    m_writer.WriteXMLLine(QStringLiteral("NomContact"), NomContact);
    if (!MelContact.isEmpty())
        m_writer.WriteXMLLine(QStringLiteral("MelContact"), MelContact);
    m_writer.WriteXMLEndTag(QStringLiteral("Contact"));
}

void FctAssainWriter::WriteXMLCommune(const QString& Numero)
{
    // The Commune tags are written even when the number matches no row, which leaves an empty
    // Commune element.
    m_writer.WriteXMLStartTag(QStringLiteral("Commune"));
    db::Query q(m_connection, QStringLiteral("SELECT NUMERO,NOMCOM FROM L_COMMUNES WHERE (NUMERO = :NUMERO)"));
    q.bind(QStringLiteral("NUMERO"), Numero);
    q.open();
    if (!q.isEmpty()) {
        q.first();
        m_writer.WriteXMLLine(QStringLiteral("CdCommune"), q.field(QStringLiteral("NUMERO")).toString());
        m_writer.WriteXMLLine(QStringLiteral("LbCommune"), q.field(QStringLiteral("NOMCOM")).toString());
    }
    m_writer.WriteXMLEndTag(QStringLiteral("Commune"));
}

const std::optional<FctAssainWriter::Organisation>& FctAssainWriter::organisation(qint64 code)
{
    // Lookups that found no nameable organisation are cached as empty optionals too, so each code
    // is queried at most once per document.
    auto found = m_organisations.find(code);
    if (found != m_organisations.end())
        return *found;
    std::optional<Organisation> org;
    db::Query q(m_connection,
                QStringLiteral("SELECT CODE_SAND,CODE_SIRET,NOM FROM L_INTERVENANT WHERE (CODE_INTERVENANT = :CODE)"));
    q.bind(QStringLiteral("CODE"), code);
    q.open();
    if (!q.isEmpty()) {
        q.first();
        const QString siret = q.field(QStringLiteral("CODE_SIRET")).toString();
        const QString sandre = q.field(QStringLiteral("CODE_SAND")).toString();
        // A row exists but may still be unusable: only when namedOrganisation accepts its SIRET
        // and SANDRE codes is an Organisation built, otherwise the cached value stays empty.
        if (namedOrganisation(siret, sandre))
            org = Organisation{organisationId(siret, sandre), q.field(QStringLiteral("NOM")).toString()};
    }
    return *m_organisations.insert(code, org);
}

void FctAssainWriter::WriteXMLOrganisation(const QString& element, qint64 CodeIntervenant)
{
    const std::optional<Organisation>& org = organisation(CodeIntervenant);
    // Unknown or unnameable organisations produce no element, so MaitreDOuvrage or Exploitant may
    // be absent from a plant.
    if (!org)
        return;
    m_writer.WriteXMLStartTag(element);
    writeIdentifier(org->id);
    m_writer.WriteXMLLine(QStringLiteral("NomIntervenant"), org->name);
    m_writer.WriteXMLEndTag(element);
}

// --- works and points ------------------------------------------------------

void FctAssainWriter::WriteXMLOuvrageDepollution(const QString& plant)
{
    // The OuvrageDepollution tags always frame the output, so an unknown plant id still yields an
    // empty element.
    m_writer.WriteXMLStartTag(QStringLiteral("OuvrageDepollution"));
    db::Query q(m_connection, QStringLiteral("SELECT S_ID,S_NOM,S_C_INSEE,S_CODE_INTERVENANT_MO,S_CODE_INTERVENANT_EX"
                                             " FROM T_STEP WHERE (S_ID = :S_ID) ORDER BY S_TYPE"));
    q.bind(QStringLiteral("S_ID"), plant);
    q.open();
    if (!q.isEmpty()) {
        // Only the first row, by S_TYPE, is used if the id matches several.
        q.first();
        const QString id = q.field(QStringLiteral("S_ID")).toString();
        m_writer.WriteXMLLine(QStringLiteral("CdOuvrageDepollution"), id);
        // TypeOuvrageDepollution and NatureSystTraitementEauxUsees are fixed at "4" and "1" for
        // every plant written here.
        m_writer.WriteXMLLine(QStringLiteral("TypeOuvrageDepollution"), QStringLiteral("4"));
        m_writer.WriteXMLLine(QStringLiteral("NomOuvrageDepollution"), q.field(QStringLiteral("S_NOM")).toString());
        WriteXMLCommune(q.field(QStringLiteral("S_C_INSEE")).toString());
        m_writer.WriteXMLLine(QStringLiteral("NatureSystTraitementEauxUsees"), QStringLiteral("1"));
        WriteXMLOrganisation(QStringLiteral("MaitreDOuvrage"), q.field(QStringLiteral("S_CODE_INTERVENANT_MO")).toLongLong());
        WriteXMLOrganisation(QStringLiteral("Exploitant"), q.field(QStringLiteral("S_CODE_INTERVENANT_EX")).toLongLong());
        // The plant's own children use work type "STEP" with location code "3", while its
        // characteristic values are looked up with upstream type "4"; the collection system below
        // uses "COLL", "2" and "3".
        WriteXMLPointMesure(id, QStringLiteral("STEP"), QStringLiteral("3"));
        WriteXMLValeurCaracteristiqueRejet(id, QStringLiteral("4"));
        WriteXMLEvenOuvrageAssainissement(id, QStringLiteral("STEP"), QStringLiteral("3"));
        WriteXMLCommentairesGlobaux(id, QStringLiteral("STEP"), QStringLiteral("3"));
    }
    m_writer.WriteXMLEndTag(QStringLiteral("OuvrageDepollution"));
}

void FctAssainWriter::WriteXMLSystemeCollecte(const QString& plant)
{
    db::Query q(m_connection, QStringLiteral("SELECT SY_SANDRE,SY_LIBELLE,S_CODE_AGGLO,S_NOM_AGGLO FROM T_STEP"
                                             " WHERE (S_ID = :S_ID) ORDER BY S_TYPE"));
    q.bind(QStringLiteral("S_ID"), plant);
    q.open();
    if (q.isEmpty())
        return;
    q.first();
    const QString system = q.field(QStringLiteral("SY_SANDRE")).toString();
    // A plant without SY_SANDRE has no system block; a system already in List_Syst, compared
    // case-insensitively, is skipped so that plants sharing a system write it only once.
    if (system.isEmpty() || List_Syst.contains(system, Qt::CaseInsensitive))
        return;
    List_Syst.append(system);
    const QString label = q.field(QStringLiteral("SY_LIBELLE")).toString();
    const QString agglomeration = q.field(QStringLiteral("S_CODE_AGGLO")).toString();
    const QString agglomerationName = q.field(QStringLiteral("S_NOM_AGGLO")).toString();
    m_writer.WriteXMLStartTag(QStringLiteral("SystemeCollecte"));
    m_writer.WriteXMLLine(QStringLiteral("CdSystemeCollecte"), system);
    m_writer.WriteXMLLine(QStringLiteral("LbSystemeCollecte"),
                          label.trimmed().isEmpty() ? QStringLiteral("(Pas de nom)") : label);
    // The agglomeration block needs a code; its name is optional inside it.
    if (!agglomeration.isEmpty()) {
        m_writer.WriteXMLStartTag(QStringLiteral("AgglomerationAssainissement"));
        m_writer.WriteXMLLine(QStringLiteral("CdAgglomerationAssainissement"), agglomeration);
        if (!agglomerationName.isEmpty())
            m_writer.WriteXMLLine(QStringLiteral("NomAgglomerationAssainissement"), agglomerationName);
        m_writer.WriteXMLEndTag(QStringLiteral("AgglomerationAssainissement"));
    }
    WriteXMLPointMesure(system, QStringLiteral("COLL"), QStringLiteral("2"));
    WriteXMLValeurCaracteristiqueRejet(system, QStringLiteral("3"));
    WriteXMLEvenOuvrageAssainissement(system, QStringLiteral("COLL"), QStringLiteral("2"));
    WriteXMLCommentairesGlobaux(system, QStringLiteral("COLL"), QStringLiteral("2"));
    m_writer.WriteXMLEndTag(QStringLiteral("SystemeCollecte"));
}

void FctAssainWriter::WriteXMLPointMesure(const QString& CODE_OUVRAGE, const QString& TYPE_OUVRAGE,
                                          const QString& TYPE_OUVRAGE_LOC)
{
    QString sql = QStringLiteral(
        "SELECT A.PMO_CODE,A.PMO_LIBELLE,A.PMO_LOC_GLOBALE,A.PMO_COMMENTAIRE,A.CODE_PTM FROM T_PT_MESURE A,"
        "L_TYPE_LOCPT B WHERE (A.PMO_LOC_GLOBALE = B.CODE) AND (B.CATEGORIE <> 'P') AND (A.CODE_OUVRAGE = :CODE)"
        " AND (A.TYPE_OUVRAGE = :TYPE) AND (A.TYPE_OUVRAGE_LOC = :LOC)");
    // Outside version 4 the global locations A8 and S19 are excluded; points of category 'P' are
    // excluded in every version.
    if (m_choice.version != 4)
        sql += QStringLiteral(" AND (A.PMO_LOC_GLOBALE NOT IN ('A8','S19'))");
    sql += QStringLiteral(" ORDER BY A.PMO_CODE,A.CODE_PTM");
    db::Query q(m_connection, sql);
    q.bind(QStringLiteral("CODE"), CODE_OUVRAGE).bind(QStringLiteral("TYPE"), TYPE_OUVRAGE).bind(QStringLiteral("LOC"), TYPE_OUVRAGE_LOC);
    q.open();
    // Columns by index: 0 PMO_CODE, 1 PMO_LIBELLE, 2 PMO_LOC_GLOBALE, 3 PMO_COMMENTAIRE, 4
    // CODE_PTM; reordering the SELECT would shift them all.
    for (int r = 0; r < q.rowCount(); ++r) {
        const QString comment = text(q, r, 3);
        const qint64 ptm = db::toInteger(q.value(r, 4));
        m_writer.WriteXMLStartTag(QStringLiteral("PointMesure"));
        m_writer.WriteXMLLine(QStringLiteral("NumeroPointMesure"), text(q, r, 0));
        m_writer.WriteXMLLine(QStringLiteral("LbPointMesure"), text(q, r, 1));
        m_writer.WriteXMLLine(QStringLiteral("LocGlobalePointMesure"), text(q, r, 2));
        if (!comment.isEmpty())
            m_writer.WriteXMLLine(QStringLiteral("ComPointMesure"), comment);
        // Samples and point events are nested inside each PointMesure, using the point's CODE_PTM.
        WriteXMLPrlvt(ptm, TYPE_OUVRAGE_LOC);
        // Point events exist only for collection-system points ("2") and only in version 4; plant
        // points never get them.
        if (m_choice.version == 4 && TYPE_OUVRAGE_LOC == QLatin1String("2"))
            WriteXMLPrlvtEvt(ptm);
        m_writer.WriteXMLEndTag(QStringLiteral("PointMesure"));
    }
}

void FctAssainWriter::writeEvents(const db::Query& q, const QString& element, const QString& dateTag,
                                  const QString& typeTag, const QString& descriptionTag)
{
    // Columns: DATE_EV, TYPE_EV, COM_EV, FINALITE.
    for (int r = 0; r < q.rowCount(); ++r) {
        const QString comment = text(q, r, 2);
        m_writer.WriteXMLStartTag(element);
        // A NULL DATE_EV reaches Date_To_XML as an invalid QDateTime.
        m_writer.WriteXMLLine(dateTag, Date_To_XML(dateTime(q, r, 0)));
        m_writer.WriteXMLLine(typeTag, text(q, r, 1));
        // Finalite is always written, while the description line appears only when COM_EV is
        // non-empty.
        m_writer.WriteXMLLine(QStringLiteral("Finalite"), text(q, r, 3));
        if (!comment.isEmpty())
            m_writer.WriteXMLLine(descriptionTag, comment);
        m_writer.WriteXMLEndTag(element);
    }
}

void FctAssainWriter::WriteXMLPrlvtEvt(qint64 CODE_PTM)
{
    // The period is half-open: events from the choice's from() inclusive up to until() exclusive.
    db::Query q(m_connection, QStringLiteral("SELECT DATE_EV,TYPE_EV,COM_EV,FINALITE FROM T_EVT_PTM WHERE (CODE_PTM = :PTM)"
                                             " AND (DATE_EV >= :DEBUT) AND (DATE_EV < :FIN)"
                                             " ORDER BY DATE_EV,TYPE_EV,FINALITE"));
    q.bind(QStringLiteral("PTM"), CODE_PTM).bind(QStringLiteral("DEBUT"), m_choice.from()).bind(QStringLiteral("FIN"), m_choice.until());
    q.open();
    writeEvents(q, QStringLiteral("EvenPointMesure"), QStringLiteral("DateEvenPointMesure"),
                QStringLiteral("TypeEvenPointMesure"), QStringLiteral("DsEvenPointMesure"));
}

// --- characteristic values, events, comments -------------------------------

const FctAssainWriter::Unit& FctAssainWriter::characteristicUnit(const QString& parameter)
{
    // Units are cached per parameter, including failed lookups, so a missing unit is logged only
    // once per document.
    auto found = m_characteristicUnits.find(parameter);
    if (found != m_characteristicUnits.end())
        return *found;
    Unit unit;
    db::Query q(m_connection, QStringLiteral("SELECT A.CODE_UNITE,B.COEF FROM L_UNITES A,L_J_PARAM_UNITE_VLC B"
                                             " WHERE (A.CODE_UNITE = B.CODE_UNITE_S) AND (B.CODE = :CODE)"
                                             " ORDER BY B.CODE_UNITE_S"));
    q.bind(QStringLiteral("CODE"), parameter);
    q.open();
    // Only the first row, by CODE_UNITE_S, is used, and only if its COEF is non-NULL and finite;
    // otherwise the unit keeps factor 1 and an empty code.
    if (!q.isEmpty() && !q.isNull(0, 1) && std::isfinite(db::toDouble(q.value(0, 1)))) {
        unit.found = true;
        unit.code = text(q, 0, 0);
        unit.factor = db::toDouble(q.value(0, 1));
    } else {
        m_log.missingUnit(parameter, QString());
    }
    return *m_characteristicUnits.insert(parameter, unit);
}

void FctAssainWriter::writeCharacteristicElement(const CharacteristicValue& v)
{
    m_writer.WriteXMLStartTag(QStringLiteral("ValeurCaracteristiqueRejet"));
    // DateDebutPeriodeReference exists only in version 4; other versions carry the end date alone.
    if (m_choice.version == 4)
        m_writer.WriteXMLLine(QStringLiteral("DateDebutPeriodeReference"), Date_To_XML(v.start));
    m_writer.WriteXMLLine(QStringLiteral("DateFinPeriodeReference"), Date_To_XML(v.end));
    m_writer.WriteXMLLine(QStringLiteral("PeriodeCalcul"), v.periode);
    m_writer.WriteXMLBlock(QStringLiteral("Parametre"), QStringLiteral("CdParametre"), v.parameter);
    m_writer.WriteXMLBlock(QStringLiteral("Support"), QStringLiteral("CdSupport"), v.support);
    m_writer.WriteXMLStartTag(QStringLiteral("Destination"));
    m_writer.WriteXMLLine(QStringLiteral("TypeOuvrageAval"), v.typeAval);
    // The downstream work code is left out when it is the kNoWorkCode marker or blank, leaving
    // Destination with only TypeOuvrageAval.
    if (v.codeAval != kNoWorkCode && !v.codeAval.trimmed().isEmpty())
        m_writer.WriteXMLLine(QStringLiteral("CdOuvrageAval"), v.codeAval);
    m_writer.WriteXMLEndTag(QStringLiteral("Destination"));
    m_writer.WriteXMLLine(QStringLiteral("ValeurCaracteristique"), v.value);
    m_writer.WriteXMLBlock(QStringLiteral("UniteMesure"), QStringLiteral("CdUniteMesure"), v.unit);
    if (!v.comment.isEmpty())
        m_writer.WriteXMLLine(QStringLiteral("ComValeurCaracteristique"), v.comment);
    m_writer.WriteXMLEndTag(QStringLiteral("ValeurCaracteristiqueRejet"));
}

void FctAssainWriter::writeDestinationValue(const QString& work, const QDate& dateDebut, const QString& periode,
                                            const QString& parameter, double value, const QString& support,
                                            const QString& typeAval, const QString& codeAval, const QString& comment)
{
    // Converts into the reference unit by multiplying by the unit's factor, for example 2.5 with
    // COEF 1000 gives 2500; an unknown unit leaves the value unchanged with factor 1.
    const Unit& unit = characteristicUnit(parameter);
    const double converted = value * unit.factor;
    // An overflowing or NaN product is logged and skipped, so no ValeurCaracteristiqueRejet is
    // written for it.
    if (!std::isfinite(converted)) {
        m_log.nonFinite(parameter, work, QString(), dateDebut);
        return;
    }
    // A daily value is its day's; a yearly one is dated on its last day.
    const QDate start = periode == QLatin1String("1") ? dateDebut : QDate(dateDebut.year(), 1, 1);
    writeCharacteristicElement({start, dateDebut, periode, parameter, support, typeAval, codeAval,
                                Float_To_XML(converted), unit.code, comment});
}

void FctAssainWriter::WriteXMLValeurCaracteristiqueRejet(const QString& S_Id, const QString& TYPE_OUVRAGE_AMONT)
{
    // Source 1: sludge sent to each destination: dry matter, mass, volume.
    {
        db::Query q(m_connection,
                    QStringLiteral("SELECT A.COMMENTAIRE_CNX,B.DATE_DEBUT,A.TYPE_OUVRAGE_AVAL,A.CODE_OUVRAGE_AVAL,B.MS,"
                                   "B.MASSE,B.VOLUME,B.PERIODE,A.CODE_OUVRAGE_AMONT,C.SUPPORT FROM T_CONNEXION A,"
                                   "T_DEST_BOUES B,L_TYPE_FLUX C,L_TYPE_OUVR_VLC D WHERE (A.CODE_CONNEXION = "
                                   "B.CODE_CONNEXION) AND (A.NATURE_FLUX = C.CODE_FLUX) AND (A.TYPE_OUVRAGE_AVAL = "
                                   "D.CODE_TYPE_OUVRAGE) AND (A.TYPE_OUVRAGE_AMONT = :TYPE) AND "
                                   "(A.CODE_OUVRAGE_AMONT = :CODE) AND (B.DATE_DEBUT >= :DEBUT) AND "
                                   "(B.DATE_DEBUT < :FIN) AND (D.GELE = 'N')"
                                   " ORDER BY B.DATE_DEBUT,A.CODE_CONNEXION,B.PERIODE"));
        // Sludge rows are filtered on the upstream work's kind as well as its code, unlike the
        // by-product query below.
        q.bind(QStringLiteral("TYPE"), TYPE_OUVRAGE_AMONT).bind(QStringLiteral("CODE"), S_Id);
        q.bind(QStringLiteral("DEBUT"), m_choice.from()).bind(QStringLiteral("FIN"), m_choice.until());
        q.open();
        for (int r = 0; r < q.rowCount(); ++r) {
            const QString comment = text(q, r, 0);
            const QDate dateDebut = dateTime(q, r, 1).date();
            const QString typeAval = text(q, r, 2), codeAval = text(q, r, 3), periode = text(q, r, 7);
            // The rule check runs on period, downstream type, downstream code and date; a
            // non-empty code means the whole row is rejected and logged instead.
            const QString CodeErreur = characteristicValueRule(periode, typeAval, codeAval, dateDebut);
            if (CodeErreur.isEmpty()) {
                // Each parameter is paired with the column at the same offset: "1799" with MS (4),
                // "1099" with MASSE (5) and "1098" with VOLUME (6).
                const char* parameters[] = {"1799", "1099", "1098"};
                for (int k = 0; k < 3; ++k) {
                    const double value = db::toDouble(q.value(r, 4 + k));
                    // A zero amount is treated as absent and writes nothing, so a row may give
                    // one, two or three values.
                    if (value != 0)
                        writeDestinationValue(S_Id, dateDebut, periode, QString::fromLatin1(parameters[k]), value,
                                                 text(q, r, 9), typeAval, codeAval, comment);
                }
            } else {
                // The log entry names the row's upstream work code, not S_Id.
                m_log.WriteLogVlcXML(CodeErreur, dateDebut, text(q, r, 8));
            }
        }
    }
    // Source 2: by-products (whatever the upstream work's kind), each value
    // under its own parameter: a volume leaves as a volume, in cubic metres,
    // beside the mass of the same day.
    {
        db::Query q(m_connection,
                    QStringLiteral("SELECT A.COMMENTAIRE_CNX,B.DATE_DEBUT,A.NATURE_FLUX,A.TYPE_OUVRAGE_AVAL,"
                                   "A.CODE_OUVRAGE_AVAL,B.VAL_CARACT,B.PERIODE,C.SUPPORT,A.CODE_OUVRAGE_AMONT,"
                                   "B.CODE_PARAM FROM "
                                   "T_CONNEXION A,T_SOUS_PRODUITS B,L_TYPE_FLUX C,L_TYPE_OUVR_VLC D WHERE "
                                   "(A.CODE_CONNEXION = B.CODE_CONNEXION) AND (A.NATURE_FLUX = C.CODE_FLUX) AND "
                                   "(A.TYPE_OUVRAGE_AVAL = D.CODE_TYPE_OUVRAGE) AND (A.CODE_OUVRAGE_AMONT = :CODE) "
                                   "AND (B.DATE_DEBUT >= :DEBUT) AND (B.DATE_DEBUT < :FIN) AND (D.GELE = 'N')"
                                   " ORDER BY B.DATE_DEBUT,A.CODE_CONNEXION,B.CODE_PARAM,B.PERIODE"));
        q.bind(QStringLiteral("CODE"), S_Id);
        q.bind(QStringLiteral("DEBUT"), m_choice.from()).bind(QStringLiteral("FIN"), m_choice.until());
        q.open();
        for (int r = 0; r < q.rowCount(); ++r) {
            const QDate dateDebut = dateTime(q, r, 1).date();
            const QString typeAval = text(q, r, 3), codeAval = text(q, r, 4), periode = text(q, r, 6);
            const QString CodeErreur = characteristicValueRule(periode, typeAval, codeAval, dateDebut);
            if (CodeErreur.isEmpty())
                writeDestinationValue(S_Id, dateDebut, periode, byProductParameter(text(q, r, 9)),
                                      db::toDouble(q.value(r, 5)), text(q, r, 7), typeAval, codeAval, text(q, r, 0));
            else
                m_log.WriteLogVlcXML(CodeErreur, dateDebut, text(q, r, 8));
        }
    }
    // Source 3: the plant's yearly volumes of reused water, in version 4.
    if (m_choice.version != 4 || TYPE_OUVRAGE_AMONT != QLatin1String("4"))
        return;
    db::Query q(m_connection, QStringLiteral("SELECT ANNEE,TYPE_REUT,VALEUR_REUT FROM T_REUT WHERE (S_ID = :CODE) AND"
                                             " (TYPE_OUVRAGE = 'STEP') AND (TYPE_OUVRAGE_LOC = '3') AND"
                                             " (ANNEE BETWEEN :DEBUT AND :FIN) ORDER BY ANNEE,TYPE_REUT"));
    q.bind(QStringLiteral("CODE"), S_Id);
    // Whole years are compared and BETWEEN is inclusive, so a period from 2022-07-01 to 2023-06-30
    // takes the rows of both 2022 and 2023.
    q.bind(QStringLiteral("DEBUT"), m_choice.period.start.year()).bind(QStringLiteral("FIN"), m_choice.period.end.year());
    q.open();
    for (int r = 0; r < q.rowCount(); ++r) {
        const int year = int(db::toInteger(q.value(r, 0)));
        const double value = db::toDouble(q.value(r, 2));
        // A non-finite value is logged, dated 31 December of its year, and skipped.
        if (!std::isfinite(value)) {
            m_log.nonFinite(QStringLiteral("1098"), S_Id, QString(), QDate(year, 12, 31));
            continue;
        }
        // Only the unit's code is used here: the value is written as stored, with support "3",
        // TYPE_REUT as the downstream type and no downstream code.
        const Unit& unit = characteristicUnit(QStringLiteral("1098"));
        writeCharacteristicElement({QDate(year, 1, 1), QDate(year, 12, 31), QStringLiteral("365"), QStringLiteral("1098"),
                                    QStringLiteral("3"), text(q, r, 1), QString(), Float_To_XML(value), unit.code,
                                    QString()});
    }
}

QString FctAssainWriter::workFinality(const QString& TYPE_OUVRAGE_LOC) const
{
    // Collection-system locations ("2") are not filtered by finality; plants get the choice's
    // condition on the FINALITE column.
    if (TYPE_OUVRAGE_LOC == QLatin1String("2"))
        return QString();
    return m_choice.plantFinalityCondition(QStringLiteral("FINALITE"));
}

void FctAssainWriter::WriteXMLEvenOuvrageAssainissement(const QString& CODE_OUVR, const QString& TYPE_OUVRAGE,
                                                        const QString& TYPE_OUVRAGE_LOC)
{
    db::Query q(m_connection, QStringLiteral("SELECT DATE_EV,TYPE_EV,COM_EV,FINALITE FROM T_EVENEMENT WHERE (CODE_OUVR = :CODE)"
                                             " AND (TYPE_OUVRAGE = :TYPE) AND (TYPE_OUVRAGE_LOC = :LOC) AND"
                                             " (DATE_EV >= :DEBUT) AND (DATE_EV < :FIN)")
                                  + workFinality(TYPE_OUVRAGE_LOC) + QStringLiteral(" ORDER BY DATE_EV,TYPE_EV,FINALITE"));
    q.bind(QStringLiteral("CODE"), CODE_OUVR).bind(QStringLiteral("TYPE"), TYPE_OUVRAGE).bind(QStringLiteral("LOC"), TYPE_OUVRAGE_LOC);
    q.bind(QStringLiteral("DEBUT"), m_choice.from()).bind(QStringLiteral("FIN"), m_choice.until());
    q.open();
    writeEvents(q, QStringLiteral("EvenOuvrageAssainissement"), QStringLiteral("DateEvenOuvrageAssainissement"),
                QStringLiteral("TypeEvenOuvrageAssainissement"), QStringLiteral("DsEvenOuvrageAssainissement"));
}

void FctAssainWriter::WriteXMLCommentairesGlobaux(const QString& CODE_OUVRAGE, const QString& TYPE_OUVRAGE,
                                                  const QString& TYPE_OUVRAGE_LOC)
{
    db::Query q(m_connection, QStringLiteral("SELECT DATE_DEBUT,DATE_FIN,COMMENTAIRE,FINALITE FROM T_COMMENTAIRE WHERE"
                                             " (CODE_OUVRAGE = :CODE) AND (TYPE_OUVRAGE = :TYPE) AND"
                                             " (TYPE_OUVRAGE_LOC = :LOC) AND (DATE_FIN >= :DEBUT) AND (DATE_DEBUT < :FIN)")
                                  + workFinality(TYPE_OUVRAGE_LOC)
                                  + QStringLiteral(" ORDER BY DATE_DEBUT,CODE_COMMENTAIRE"));
    q.bind(QStringLiteral("CODE"), CODE_OUVRAGE).bind(QStringLiteral("TYPE"), TYPE_OUVRAGE).bind(QStringLiteral("LOC"), TYPE_OUVRAGE_LOC);
    q.bind(QStringLiteral("DEBUT"), m_choice.from()).bind(QStringLiteral("FIN"), m_choice.until());
    q.open();
    // Columns are read by index (0 DATE_DEBUT, 1 DATE_FIN, 2 COMMENTAIRE, 3 FINALITE), and
    // Finalite is written before Commentaires although it is selected after it.
    for (int r = 0; r < q.rowCount(); ++r) {
        m_writer.WriteXMLStartTag(QStringLiteral("CommentairesGlobaux"));
        m_writer.WriteXMLLine(QStringLiteral("DateDebPeriode"), Date_To_XML(dateTime(q, r, 0)));
        m_writer.WriteXMLLine(QStringLiteral("DateFinPeriode"), Date_To_XML(dateTime(q, r, 1)));
        m_writer.WriteXMLLine(QStringLiteral("Finalite"), text(q, r, 3));
        m_writer.WriteXMLLine(QStringLiteral("Commentaires"), text(q, r, 2));
        m_writer.WriteXMLEndTag(QStringLiteral("CommentairesGlobaux"));
    }
}

} // namespace quendal::sandre
