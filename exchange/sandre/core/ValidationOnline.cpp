/*
 * Checks an exchange file, either with the SANDRE online parsing service or with the local schema
 * check. TestXMLFile posts the zipped file together with the workstation organisation's SIRET
 * number and name. It reads the service's "token" answer for an acknowledgement link and a
 * certificate link, then polls the acknowledgement until its Acceptation leaves the pending states
 * "0" and "3". When the service is switched off, the post fails, or the user stops the wait,
 * TestLocalXMLFile runs instead, either directly or after the user agrees. Every path leaves its
 * reason in the shared string from checkRefusal(), which is cleared at the start.
 */
#include "exchange/sandre/core/Validation.h"

#include "exchange/sandre/core/ExportRun.h"
#include "platform/db/Query.h"
#include "platform/net/Http.h"
#include "platform/ui/Prompts.h"
#include "platform/xml/Document.h"
#include "shell/core/Globals.h"
#include "shell/core/IniFile.h"
#include "shell/core/ModuleDonnees.h"
#include "toolkit/core/DefaultCommonLibrary.h"

#include <QFileInfo>

#include <optional>

namespace quendal::sandre {

namespace {

// Asked only in verbose runs, when the service gave no verdict, before falling back to the local
// schema check.
const QString kUnreachable =
    QStringLiteral("Impossible de contacter le WebService du SANDRE, effectuer le test avec le XSD local ?");

// The polling loop in TestXMLFile keeps waiting only on these two values; any other text, even an
// empty one, ends it.
bool pending(const QString& Acceptation)
{
    return Acceptation == QLatin1String("0") || Acceptation == QLatin1String("3");
}

// The last text of the children of `parent` named `name`, or nothing.
std::optional<QString> lastChildText(const xml::Element& parent, QByteArrayView name)
{
    // A later match overwrites an earlier one, so the last wins. A child holding elements is
    // skipped and leaves any earlier value in place.
    std::optional<QString> text;
    for (xml::Element e = parent.firstChild(); e; e = e.nextSibling())
        if (e.hasName(name) && !e.holdsElements())
            text = e.text();
    return text;
}

struct Links {
    QString LienAcquittement;
    QString LienCertificat;
};

// The two links of the service's answer, a "token" document. Nothing, with
// the reason in `why`, when the answer gives no acknowledgement to read.
std::optional<Links> readAnswer(const QByteArray& body, QString* why)
{
    try {
        // Raises XmlError on a body that cannot be parsed; it is caught below and turned into a
        // reason.
        const xml::Document doc = xml::Document::fromMemory(body, QStringLiteral("réponse du service"));
        if (!doc.root().hasName("token")) {
            *why = QStringLiteral("la réponse du service n'est pas un jeton (élément racine « %1 »)").arg(doc.root().name());
            return std::nullopt;
        }
        Links links;
        // A missing link becomes an empty string. Only the acknowledgement link is required, so an
        // answer without a certificate link still yields Links.
        links.LienAcquittement = lastChildText(doc.root(), "LienAcquittement").value_or(QString());
        links.LienCertificat = lastChildText(doc.root(), "LienCertificat").value_or(QString());
        // Trimmed so that a link made only of blanks is refused like a missing one.
        if (links.LienAcquittement.trimmed().isEmpty()) {
            *why = QStringLiteral("la réponse du service ne donne pas de lien d'acquittement");
            return std::nullopt;
        }
        return links;
    } catch (const xml::XmlError& e) {
        *why = QStringLiteral("la réponse du service n'est pas lisible (%1)").arg(e.message());
        return std::nullopt;
    }
}

// The state of the acknowledgement: the text of the last Acceptation of
// ACQ/AccuseReception, else `current`. Raises NetError and XmlError.
QString readAcceptation(const QString& link, const QString& current, const net::CallOptions& options)
{
    // NetError and XmlError are not caught here. A cancelled get therefore reaches the polling
    // loop in TestXMLFile, which tells a cancel from a real failure.
    const net::Response r = net::get(link, options);
    const xml::Document doc = xml::Document::fromMemory(r.body, link);
    QString state = current;
    // An answer whose root is not ACQ keeps `current`, so a pending state keeps the loop polling.
    if (!doc.root().hasName("ACQ"))
        return state;
    // Each AccuseReception that holds an Acceptation overrides the one before; one without it
    // changes nothing.
    for (xml::Element receipt = doc.root().firstChild(); receipt; receipt = receipt.nextSibling())
        if (receipt.hasName("AccuseReception"))
            if (const std::optional<QString> text = lastChildText(receipt, "Acceptation"))
                state = *text;
    return state;
}

// The workstation's own organisation: SIRET number and name.
std::pair<QString, QString> ownOrganisation()
{
    // Joins the configuration row of type 'S' to its intervenant to get the signing organisation.
    db::Query q(dataConnection(), QStringLiteral("SELECT B.CODE_SIRET,B.NOM FROM T_CONFIGURATION A,L_INTERVENANT B "
                                                 "WHERE (A.CODE_INTERVENANT = B.CODE_INTERVENANT) AND "
                                                 "(A.TYPE_CONFIG = 'S')"));
    q.open();
    // With no configuration row, both strings come back empty, and TestXMLFile then refuses for a
    // missing SIRET.
    if (q.isEmpty())
        return {};
    // Only the first row is used when several match.
    q.first();
    return {q.field(QStringLiteral("CODE_SIRET")).toString(), q.field(QStringLiteral("NOM")).toString()};
}

} // namespace

QString GetHttpParseurSANDRE()
{
    // The service URL comes from key HTTP of section PARSEUR in the ini file, with kParseurSandre
    // when the key is absent.
    return IniFile(globals()._Ini).readString(QStringLiteral("PARSEUR"), QStringLiteral("HTTP"), kParseurSandre);
}

bool TestXMLFile(const QString& aFileName, const QString& aXMLFileName, const QString& aType,
                 const QString& aVersion, bool Verbose, bool& Forced, const QString& aShownName)
{
    // The version is not sent to the service.
    Q_UNUSED(aVersion);
    bool result = false;
    // Forcing past a failed local check needs both the caller's Forced flag and DEBUG/IMPORT set
    // to exactly "TRUE". Otherwise a failed local check stays failed.
    const bool ForcerImport = Forced
        && IniFile(globals()._Ini).readString(QStringLiteral("DEBUG"), QStringLiteral("IMPORT"), QStringLiteral("FALSE"))
            == QLatin1String("TRUE");
    // Silent runs show nothing and report only through `refusal`.
    const auto tell = [Verbose](ui::MessageKind kind, const QString& text) {
        if (Verbose)
            ui::prompts().message(kind, text);
    };
    const QString fileName = aShownName.isEmpty() ? QFileInfo(aXMLFileName).fileName() : aShownName;
    // A reference to the shared reason string; it is cleared so that a previous check's reason
    // does not carry over.
    QString& refusal = checkRefusal();
    refusal.clear();

    // The wait window is created before any branch because the local check draws on it too.
    const std::unique_ptr<ValidationWait> wait = createWaitWindow();
    serveEvents();

    // Sets `result` from the local check. On failure with forcing allowed, a verbose run asks the
    // user and a silent run forces.
    const auto LocalTest = [&] {
        wait->showLocalCheck();
        serveEvents();
        if (TestLocalXMLFile(aXMLFileName, *wait, aType, Verbose, aShownName)) {
            result = true;
            return;
        }
        if (!ForcerImport)
            return;
        if (Verbose) {
            wait->bringToFront();
            result = ui::prompts().confirm(QStringLiteral("Forcer l'importation ?"));
        } else {
            result = true;
        }
        // Written back only when forcing was allowed, so the caller can tell an import that passed
        // from one that was forced.
        Forced = result;
        if (result)
            refusal.clear();
        else
            refusal += QStringLiteral(", et l'importation n'a pas été forcée");
    };
    // Why the service could not give its verdict.
    QString unreachable;
    // Only verbose runs can fall back to the local check. The service's reason is put in front of
    // the local refusal, and a silent run fails with the service's reason alone.
    const auto offerLocalTest = [&] {
        if (Verbose && ui::prompts().confirm(kUnreachable)) {
            LocalTest();
            if (!result)
                refusal = QStringLiteral("le contrôle en ligne n'a pas abouti (%1) et %2").arg(unreachable, refusal);
        } else {
            refusal = QStringLiteral("le contrôle en ligne n'a pas abouti (%1) et le contrôle local n'a pas été fait")
                          .arg(unreachable);
        }
    };

    // With the online check switched off, only the local check runs and nothing is asked first.
    if (!globals().DoSandre) {
        LocalTest();
        return result;
    }

    const auto [CODE_SIRET, NOM_INTER] = ownOrganisation();
    // The values are tested in order, so a missing SIRET is reported before a missing name, and
    // only the first gap is reported.
    for (const auto& [value, missing] : {std::pair{CODE_SIRET, QStringLiteral("code SIRET")},
                                         std::pair{NOM_INTER, QStringLiteral("code nom")}}) {
        if (value.isEmpty()) {
            refusal = QStringLiteral("l'organisme du poste (signature) n'a pas de %1, que le contrôle en ligne demande")
                          .arg(missing);
            if (Verbose) {
                ui::prompts().beep();
                ui::warning(QStringLiteral("L'intervenant utilisé pour la configuration (signature) du poste n'a pas de %1.")
                                .arg(missing));
            }
            // Refused without trying the local check.
            return false;
        }
    }

    const bool vantorel = IsVantorelEdition();
    const QString version = GetVersionExe();
    net::Form form;
    // The zipped file is sent under XML. The XSD field is sent empty, and the name fields differ
    // by edition.
    form.addFile(QStringLiteral("XML"), aFileName, QStringLiteral("application/zip"));
    form.addText(QStringLiteral("XSD"), QString());
    form.addText(QStringLiteral("NomSI"), vantorel ? QStringLiteral("Vantorel 5") : QStringLiteral("Quendal 5"));
    form.addText(QStringLiteral("NomIntervenant"),
                 (vantorel ? QStringLiteral("Logiciel Vantorel - Version : ") : QStringLiteral("Logiciel Quendal - Version : "))
                     + version);
    form.addText(QStringLiteral("VersionSI"), version);
    form.addText(QStringLiteral("CdIntervenant"), CODE_SIRET);
    form.addText(QStringLiteral("nom"), NOM_INTER);

    net::CallOptions options;
    options.connectTimeoutMs = kConnectTimeoutMs;
    options.transferTimeoutMs = kTransferTimeoutMs;
    // Polled during post and get, so the wait window's stop button aborts the call with a NetError
    // whose cancelled() is true.
    options.cancelRequested = [&wait] { return wait->GetStopXML(); };

    std::optional<Links> links;
    try {
        const net::Response answer = net::post(GetHttpParseurSANDRE(), form, options);
        QString why;
        links = readAnswer(answer.body, &why);
        if (!links) {
            unreachable = why;
            tell(ui::MessageKind::Warning, QStringLiteral("Erreur WebService %1").arg(why));
        }
    } catch (const net::NetError& e) {
        // A cancel only records the reason and shows no warning, since the user asked for it.
        unreachable = e.cancelled() ? QStringLiteral("attente arrêtée") : e.message();
        if (!e.cancelled())
            tell(ui::MessageKind::Warning, QStringLiteral("Erreur WebService %1").arg(e.message()));
    }
    // A failed post, or a wait stopped while posting.
    if (!links) {
        offerLocalTest();
        return result;
    }

    // Starts pending, so the loop reads the acknowledgement at least once unless the wait was
    // already stopped.
    QString Acceptation = QStringLiteral("0");
    wait->UpdateLabels(links->LienAcquittement, links->LienCertificat);
    // Each pass reads the state, sleeps kAcknowledgementWaitMs while serving events so that the
    // stop button still works, and refreshes the window's links.
    while (pending(Acceptation) && !wait->GetStopXML()) {
        try {
            // The current state is passed in, so an answer that is not an acknowledgement leaves
            // it unchanged.
            Acceptation = readAcceptation(links->LienAcquittement, Acceptation, options);
        } catch (const net::NetError& e) {
            // A real network failure, like an XmlError, leaves TestXMLFile as an exception; only a
            // cancel just ends the loop.
            if (!e.cancelled())
                throw;
            break;
        }
        if (!wait->GetStopXML() && pending(Acceptation))
            sleepServingEvents(kAcknowledgementWaitMs);
        wait->UpdateLabels(links->LienAcquittement, links->LienCertificat);
    }

    // A stop during polling is handled like an unreachable service: the local check is offered
    // with "attente arrêtée" as the reason.
    if (wait->GetStopXML()) {
        unreachable = QStringLiteral("attente arrêtée");
        offerLocalTest();
        return result;
    }
    // "1" passes and "2" is refused as not conforming. Any other final value, for example an empty
    // Acceptation, is reported as an error, with result false.
    if (Acceptation == QLatin1String("1")) {
        tell(ui::MessageKind::Information, QStringLiteral("Le fichier %1 est conforme.").arg(fileName));
        result = true;
    } else if (Acceptation == QLatin1String("2")) {
        refusal = QStringLiteral("le contrôle en ligne du SANDRE a jugé le fichier non conforme");
        tell(ui::MessageKind::Information, QStringLiteral("Le fichier %1 n'est pas conforme.").arg(fileName));
    } else {
        refusal = QStringLiteral("une erreur s'est produite pendant le contrôle en ligne du fichier");
        tell(ui::MessageKind::Information,
             QStringLiteral("Une erreur s'est produite pendant le contrôle du fichier %1.").arg(fileName));
    }
    // Opened for all three outcomes, even when the service gave no certificate link.
    openWebLink(links->LienCertificat);
    return result;
}

void installExportFileCheck()
{
    // The export's check ignores the verdict. Its local Forced is false, so ForcerImport is always
    // false and forcing is never offered here.
    exportFileCheck() = [](const QString& zip, const QString& xml, const QString& version) {
        bool Forced = false;
        TestXMLFile(zip, xml, QStringLiteral("FCT_ASSAIN"), version, true, Forced);
    };
}

} // namespace quendal::sandre
