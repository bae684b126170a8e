/*
 * Reads a Scenario element. It gathers the sender's details through readEmitter, stores the
 * reference period's bounds and the sender's name on the run, and shows the version. It then
 * inserts one P_INTERVENANT row for the sender at once through insertAlone, rather than through a
 * staging batch. The period bounds are reset before the children are read, so values from an
 * earlier Scenario never carry over.
 */
#include "exchange/sandre/core/ImportDecoders.h"
#include "exchange/sandre/core/ImportReaders.h"
#include "exchange/sandre/core/ImportRun.h"
#include "exchange/sandre/core/ImportStaging.h"

namespace quendal::sandre {

namespace {

// Every field starts empty, and a field whose element is absent is inserted as an empty text.
struct Emitter {
    QString NUMERO_ORG, TYPE_CODE, NOM, MNEMONIQUE, BOITE_L_P, IMMEUBLE, RUE, LIEU_DIT, VILLE, SERVICE, CONTACT,
        EMAIL;
};

// Fills e from the sender's children; a repeated child overwrites the earlier one. Service and
// Contact are containers whose names (and the contact's e-mail) are read from nested children.
void readEmitter(const FctNames& names, const xml::Element& emetteur, Emitter& e)
{
    for (xml::Element child = emetteur.firstChild(); child; child = child.nextSibling()) {
        if (names.is(child, "CdIntervenant")) {
            e.NUMERO_ORG = GetValue(child);
            // The code's scheme comes from the schemeAgencyID attribute of the same element, or
            // "SI" when the attribute is absent.
            e.TYPE_CODE = GetValue(child.attribute("schemeAgencyID").value_or(QStringLiteral("SI")));
        } else if (names.is(child, "NomIntervenant")) {
            e.NOM = GetValue(child);
        } else if (names.is(child, "MnIntervenant")) {
            e.MNEMONIQUE = GetValue(child);
        } else if (names.is(child, "BpIntervenant")) {
            e.BOITE_L_P = GetValue(child);
        } else if (names.is(child, "ImmoIntervenant")) {
            e.IMMEUBLE = GetValue(child);
        } else if (names.is(child, "RueIntervenant")) {
            e.RUE = GetValue(child);
        } else if (names.is(child, "LieuIntervenant")) {
            e.LIEU_DIT = GetValue(child);
        } else if (names.is(child, "VilleIntervenant")) {
            e.VILLE = GetValue(child);
        } else if (names.is(child, "Service")) {
            names.readChild(child, "NomService", e.SERVICE);
        } else if (names.is(child, "Contact")) {
            names.readChild(child, "NomContact", e.CONTACT);
            names.readChild(child, "MelContact", e.EMAIL);
        }
    }
}

} // namespace

void ReadScenario(ImportRun& run, const xml::Element& Scenario)
{
    const FctNames names(Scenario);
    Emitter e;
    QString VERSION;
    // A Scenario without a readable date leaves these bounds empty, instead of keeping the bounds
    // of an earlier Scenario.
    run.LOG_IMP_DEB.reset();
    run.LOG_IMP_FIN.reset();
    for (xml::Element child = Scenario.firstChild(); child; child = child.nextSibling()) {
        if (names.is(child, "Emetteur"))
            readEmitter(names, child, e);
        else if (names.is(child, "DateDebutReference"))
            run.LOG_IMP_DEB = GetDate(GetValue(child));
        else if (names.is(child, "DateFinReference"))
            run.LOG_IMP_FIN = GetDate(GetValue(child));
        else if (names.is(child, "VersionScenario"))
            VERSION = GetValue(child);
    }
    // The line is shown even when the version, code or name is empty.
    run.showVersion(QStringLiteral("Version du scénario %1 - Emetteur : ").arg(VERSION) + e.NUMERO_ORG
                    + QStringLiteral(" - ") + e.NOM);
    // The sender's name is kept on the run for the import log.
    run.LOG_IMP_EMT = e.NOM;

    // Staged at once; a second Scenario naming the same sender meets the
    // key of the table, which the log tells.
    const db::Params row = {
        {QStringLiteral("NUMERO_ORG"), e.NUMERO_ORG}, {QStringLiteral("NOM"), e.NOM},
        {QStringLiteral("BOITE_L_P"), e.BOITE_L_P},   {QStringLiteral("IMMEUBLE"), e.IMMEUBLE},
        {QStringLiteral("RUE"), e.RUE},               {QStringLiteral("LIEU_DIT"), e.LIEU_DIT},
        {QStringLiteral("VILLE"), e.VILLE},           {QStringLiteral("CONTACT"), e.CONTACT},
        {QStringLiteral("S_ID"), QStringLiteral("EMT")}, {QStringLiteral("EMAIL"), e.EMAIL},
        {QStringLiteral("MNEMONIQUE"), e.MNEMONIQUE}, {QStringLiteral("SERVICE"), e.SERVICE},
        {QStringLiteral("TYPE_CODE"), e.TYPE_CODE.left(2)},
    };
    // The row's TYPE_CODE keeps only its first two characters, so "ABC" would be inserted as "AB".
    // S_ID is always "EMT".
    insertAlone(run,
                QStringLiteral("INSERT INTO P_INTERVENANT (NUMERO_ORG,NOM,BOITE_L_P,IMMEUBLE,RUE,LIEU_DIT,VILLE,CONTACT,"
                               "S_ID,EMAIL,MNEMONIQUE,SERVICE,TYPE_CODE) VALUES (:NUMERO_ORG,:NOM,:BOITE_L_P,:IMMEUBLE,"
                               ":RUE,:LIEU_DIT,:VILLE,:CONTACT,:S_ID,:EMAIL,:MNEMONIQUE,:SERVICE,:TYPE_CODE)"),
                row, duplicateMessage(QStringLiteral("P_INTERVENANT"), QStringLiteral("%1")));
}

} // namespace quendal::sandre
