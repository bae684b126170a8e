#include "exchange/sandre/core/Validation.h"

#include "exchange/sandre/core/ValidationRules.h"
#include "platform/db/Error.h"
#include "platform/system/OffThread.h"
#include "platform/ui/Prompts.h"
#include "platform/xml/Document.h"
#include "platform/xml/Schema.h"
#include "platform/xml/Stylesheet.h"
#include "shell/core/ModuleDonnees.h"
#include "shell/core/Services.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringList>

#include <functional>
#include <optional>

namespace quendal::sandre {

namespace {

QString errorMessage(const std::exception& e)
{
    if (const auto* x = dynamic_cast<const xml::XmlError*>(&e))
        return x->message();
    if (const auto* d = dynamic_cast<const db::DbError*>(&e))
        return d->message();
    return QString::fromUtf8(e.what());
}

// The error text of a document that could not be read.
QString readFault(const xml::XmlError& e, const QString& path)
{
    ParserFault fault;
    fault.reason = e.reason();
    fault.code = e.code();
    fault.line = e.line();
    fault.column = e.column();
    fault.content = fileLine(path, e.line());
    return parserErrorText(fault);
}

// The error text of a document that is not valid against the schema.
QString validityFault(const xml::ValidationFault& v, const QString& path)
{
    ParserFault fault = elementFault(path, v.line, v.element);
    fault.reason = v.reason;
    fault.code = v.code;
    return parserErrorText(fault);
}

// Whether the file's root element is the scenario's. A file of another
// scenario, or one that cannot be read up to its root, beeps (also when
// silent).
bool IsGoodScenario(const QString& XML_FILENAME, const QString& aType, bool Verbose)
{
    bool good = false;
    QFile file(XML_FILENAME);
    if (file.open(QIODevice::ReadOnly)) {
        // The root's start tag lies at the head of the file: the rest is
        // read only when the head does not hold it whole.
        std::optional<QString> root = xml::rootElementName(file.read(1 << 20));
        if (!root && !file.atEnd() && file.seek(0))
            root = xml::rootElementName(file.readAll());
        good = root && !scenarioRoot(aType).isEmpty() && *root == scenarioRoot(aType);
    }
    if (!good) {
        ui::prompts().beep();
        if (Verbose)
            ui::warning(QStringLiteral("Ce fichier ne correspond pas au bon scénario d'échange !"));
    }
    return good;
}

// The result of `work`, computed on a worker thread while the windows stay
// painted and the wait window's time goes on.
template <typename T>
T offThread(const std::function<T()>& work)
{
    std::optional<T> result;
    system::runOffThread([&] { result.emplace(work()); });
    return std::move(*result);
}

// A control file or the exchange file, read; on failure the error window
// shows `label` and the parser's text when Verbose.
std::optional<xml::Document> load(const QString& path, xml::Entities entities, const QString& label, bool Verbose)
{
    try {
        return offThread<xml::Document>([&] { return xml::Document::fromFile(path, entities); });
    } catch (const xml::XmlError& e) {
        if (Verbose)
            ShowError(label + readFault(e, path));
        return std::nullopt;
    }
}

QString transform(const xml::Document& sheet, const xml::Document& document)
{
    return normaliseSheetOutput(QString::fromUtf8(
        offThread<QByteArray>([&] { return xml::Stylesheet::compile(sheet).apply(document); })));
}

} // namespace

QString& checkRefusal()
{
    static QString refusal;
    return refusal;
}

ControlFiles controlFiles(const QString& aType)
{
    if (aType == QLatin1String("FCT_ASSAIN")) {
        const QString folder = GetXSDPath();
        return {folder + QStringLiteral("sandre_sc_fct_assain_court.xsd"), folder + QStringLiteral("regles_fct_assain.xsl"),
                folder + QStringLiteral("regles_referentiel.xsl")};
    }
    const QString folder = GetEDILABOPath();
    return {folder + QStringLiteral("sandre_sc_labo_dest_simplifie.xsd"), folder + QStringLiteral("regles_labo_dest.xsl"),
            folder + QStringLiteral("regles_referentiel.xsl")};
}

bool TestLocalXMLFile(const QString& XML_FILENAME, ValidationWait& Parent, const QString& aType, bool Verbose,
                      const QString& aShownName)
{
    QString& refusal = checkRefusal();
    // Until the file is found conforming, or forced through.
    refusal = QStringLiteral("le contrôle local a refusé le fichier");
    const ControlFiles files = controlFiles(aType);
    QStringList missing;
    for (const QString& path : {files.xsd, files.xsl1, files.xsl2})
        if (!QFileInfo(path).isFile())
            missing.append(QFileInfo(path).fileName());
    if (!missing.isEmpty()) {
        // The folder looked in, so that the user knows where the files go.
        const QString folder = QDir::toNativeSeparators(QFileInfo(files.xsd).absolutePath());
        refusal = QStringLiteral("les fichiers de contrôle sont absents du dossier %1 (%2)")
                      .arg(folder, missing.join(QStringLiteral(", ")));
        if (Verbose) {
            ui::prompts().beep();
            ui::warning(QStringLiteral("Les fichiers de contrôle des XSD ou XSL sont absents du dossier %1 !\n"
                                       "Fichiers manquants : %2.")
                            .arg(folder, missing.join(QStringLiteral(", "))));
        }
        return false;
    }
    // libxml2 and libxslt are part of the program: nothing to look for.
    if (!IsGoodScenario(XML_FILENAME, aType, Verbose)) {
        refusal = QStringLiteral("le fichier ne correspond pas au bon scénario d'échange");
        return false;
    }
    serveEvents();

    // The schema, by its target namespace.
    const std::optional<xml::Document> xsd =
        load(files.xsd, xml::Entities::InternalOnly, QStringLiteral("Erreur XSD : "), Verbose);
    if (!xsd)
        return false;
    serveEvents();
    if (!xsd->root().attribute("targetNamespace")) {
        if (Verbose)
            ShowError(QStringLiteral("Erreur XSD : le schéma « %1 » n'a pas d'attribut targetNamespace.").arg(files.xsd));
        return false;
    }
    std::optional<xml::Schema> schema;
    try {
        schema = offThread<xml::Schema>([&] { return xml::Schema::compile(*xsd, QFileInfo(files.xsd).absolutePath()); });
    } catch (const xml::XmlError& e) {
        if (Verbose)
            ShowError(QStringLiteral("Erreur XSD : ") + e.message());
        return false;
    }
    serveEvents();

    // The file: well formed, then valid.
    const std::optional<xml::Document> document =
        load(XML_FILENAME, xml::Entities::Refused, QStringLiteral("Erreur XML : "), Verbose);
    if (!document) {
        refusal = QStringLiteral("le fichier n'est pas un document XML lisible");
        return false;
    }
    const auto fault = offThread<std::optional<xml::ValidationFault>>([&] { return schema->validate(*document); });
    if (fault) {
        refusal = QStringLiteral("le fichier n'est pas conforme au schéma du SANDRE");
        if (Verbose)
            ShowError(QStringLiteral("Erreur XML : ") + validityFault(*fault, XML_FILENAME));
        return false;
    }
    serveEvents();

    // The two rule sheets.
    const std::optional<xml::Document> xsl1 =
        load(files.xsl1, xml::Entities::InternalOnly, QStringLiteral("Erreur XSL 1 : "), Verbose);
    if (!xsl1)
        return false;
    serveEvents();
    QString Transform1;
    try {
        Transform1 = transform(*xsl1, *document);
        serveEvents();
    } catch (const std::exception& e) {
        if (Verbose)
            ShowError(QStringLiteral("Erreur XSL 1 : Transformation (%1)").arg(errorMessage(e)));
        return false;
    }
    const std::optional<xml::Document> xsl2 =
        load(files.xsl2, xml::Entities::InternalOnly, QStringLiteral("Erreur XSL 2 : "), Verbose);
    if (!xsl2)
        return false;
    serveEvents();
    try {
        const QString Transform2 = transform(*xsl2, *document);
        serveEvents();
        if (Transform1.isEmpty() && Transform2.isEmpty()) {
            refusal.clear();
            if (Verbose)
                ui::information(QStringLiteral("Le fichier %1 est conforme.")
                                    .arg(aShownName.isEmpty() ? QFileInfo(XML_FILENAME).fileName() : aShownName));
            return true;
        }
        Parent.closeForReport();
        const RuleVerdict verdict = ruleVerdict(dataConnection(), ruleReportText(Transform1, Transform2));
        refusal = QStringLiteral("le fichier ne respecte pas les règles de contrôle du SANDRE");
        const QString reported = aShownName.isEmpty() ? XML_FILENAME : aShownName;
        const bool accepted = Verbose ? showRuleReport(verdict, reported) : verdict.forcingOffered();
        if (accepted)
            refusal.clear();
        return accepted;
    } catch (const std::exception& e) {
        if (Verbose)
            ShowError(QStringLiteral("Erreur XSL 2 : Transformation (%1)").arg(errorMessage(e)));
        return false;
    }
}

} // namespace quendal::sandre
