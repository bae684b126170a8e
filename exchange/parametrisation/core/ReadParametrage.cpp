#include "exchange/parametrisation/core/ReadParametrage.h"

#include "exchange/parametrisation/core/Formulas.h"
#include "exchange/parametrisation/core/ImportMessages.h"
#include "exchange/parametrisation/core/Loaders.h"
#include "platform/db/Query.h"
#include "platform/db/Transaction.h"
#include "platform/ui/Prompts.h"
#include "platform/xml/Document.h"
#include "shell/core/ModuleDonnees.h"
#include "shell/core/PlantLock.h"
#include "shell/core/PlantMaintenance.h"
#include "toolkit/core/FrenchFormat.h"
#include "toolkit/core/TextFile.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QScopeGuard>

#include <optional>

namespace quendal::parametrisation {

namespace {

const QByteArrayView kRoot = "EXPORT_QUENDAL";

// The plant of the file: the last T_STEP row's code, name and collection
// system.
struct FilePlant {
    QString code;
    QString name;
    QString network;
};

enum class Existing { Complete, DeleteAll, DeleteDescriptive };

// What ends the file without being a reading error: its message is told as
// it stands.
struct Abandon {
    QString message;
};

// Header pass: the last BASE_STATUT > DATA's first base_version.
QString fileVersion(const xml::Document& doc)
{
    QString version;
    const xml::Element root = doc.root();
    if (!root.hasName(kRoot))
        return version;
    for (xml::Element status = root.firstChild(); status; status = status.nextSibling()) {
        if (!status.hasName("BASE_STATUT"))
            continue;
        for (xml::Element data = status.firstChild(); data; data = data.nextSibling())
            if (data.hasName("DATA"))
                if (const xml::Element v = data.child("base_version"))
                    version = v.text();
    }
    return version;
}

// Plant pass; what was read before a failure stays in `plant`.
void readPlant(const xml::Document& doc, FilePlant& plant)
{
    const xml::Element root = doc.root();
    if (!root.hasName(kRoot))
        return;
    for (xml::Element table = root.firstChild(); table; table = table.nextSibling()) {
        if (!table.hasName("T_STEP"))
            continue;
        for (xml::Element data = table.firstChild(); data; data = data.nextSibling()) {
            if (!data.hasName("DATA"))
                continue;
            plant = FilePlant{};
            for (xml::Element e = data.firstChild(); e; e = e.nextSibling()) {
                if (e.hasName("s_id"))
                    plant.code = e.text();
                else if (e.hasName("s_nom"))
                    plant.name = e.text();
                else if (e.hasName("sy_sandre"))
                    plant.network = e.text();
            }
        }
    }
}

// The works whose formulas are rewritten around the load: the plant, its
// collection system and every work whose points the file loads.
QList<Work> formulaWorks(const xml::Element& root, const FilePlant& plant)
{
    QList<Work> works;
    const auto add = [&works](const Work& w) {
        if (!works.contains(w))
            works.append(w);
    };
    if (!plant.code.isEmpty())
        add({plant.code, QStringLiteral("STEP"), QStringLiteral("3")});
    if (!plant.network.isEmpty())
        add({plant.network, QStringLiteral("COLL"), QStringLiteral("2")});
    for (xml::Element table = root.firstChild(); table; table = table.nextSibling()) {
        if (!table.hasName("T_PT_MESURE"))
            continue;
        for (xml::Element data = table.firstChild(); data; data = data.nextSibling()) {
            if (!data.hasName("DATA"))
                continue;
            Work w;
            for (xml::Element e = data.firstChild(); e; e = e.nextSibling()) {
                if (e.hasName("code_ouvrage"))
                    w.code = valueText(e, QStringLiteral("T_PT_MESURE"));
                else if (e.hasName("type_ouvrage"))
                    w.type = valueText(e, QStringLiteral("T_PT_MESURE"));
                else if (e.hasName("type_ouvrage_loc"))
                    w.location = valueText(e, QStringLiteral("T_PT_MESURE"));
            }
            add(w);
        }
    }
    return works;
}

// The longest plant code the tables hold.
constexpr qsizetype kPlantCodeLength = 12;

// Whether a child of a row names `column`, whatever the letter case (and
// the prefix) of its name.
bool names(const xml::Element& e, QByteArrayView column)
{
    return e.localNameBytes().compare(column, Qt::CaseInsensitive) == 0;
}

// The text of a value element, nothing for one that holds elements (the
// load refuses it where it reads it).
std::optional<QString> valueOf(const xml::Element& e)
{
    if (e.holdsElements())
        return std::nullopt;
    return e.text();
}

// A plant code as the tables store it: a longer code is refused by them
// (no row of it is written), unless what passes the length is blanks, which
// they drop.
std::optional<QString> storedPlantCode(const QString& code)
{
    if (code.isEmpty())
        return std::nullopt;
    if (code.size() <= kPlantCodeLength)
        return code;
    for (qsizetype i = kPlantCodeLength; i < code.size(); ++i)
        if (code[i] != QLatin1Char(' '))
            return std::nullopt;
    return code.left(kPlantCodeLength);
}

// The plants the file writes rows of, whatever the table and the column
// that name them, gathered from every row before anything is asked: the
// plant codes of the rows (`s_id`, `code_step`, in any letter case, every
// element of a row and not only the one the loader keeps), the plants of
// the works whose points and point parameters it writes (`code_ouvrage` of
// the type "STEP"), and the plants that carry a collection system whose
// points, point parameters or formulas it writes (T_STEP.SY_SANDRE). A code
// that names no plant yet is locked all the same: the file may create it,
// and no other workstation may write it meanwhile.
QStringList filePlants(db::Connection& c, const xml::Element& root, const FilePlant& plant)
{
    QStringList plants, systems;
    const auto add = [](QStringList& list, const QString& code) {
        if (!code.isEmpty() && !list.contains(code))
            list.append(code);
    };
    add(plants, plant.code);
    add(systems, plant.network);
    for (xml::Element table = root.firstChild(); table; table = table.nextSibling()) {
        for (xml::Element data = table.firstChild(); data; data = data.nextSibling()) {
            if (!data.hasName("DATA"))
                continue;
            QStringList works, types;
            for (xml::Element e = data.firstChild(); e; e = e.nextSibling()) {
                const std::optional<QString> value = valueOf(e);
                if (!value)
                    continue;
                if (names(e, "s_id") || names(e, "code_step"))
                    add(plants, *value);
                else if (names(e, "code_ouvrage"))
                    add(works, *value);
                else if (names(e, "type_ouvrage"))
                    add(types, *value);
            }
            for (const QString& type : types) {
                const bool isPlant = type.compare(QLatin1String("STEP"), Qt::CaseInsensitive) == 0;
                const bool isSystem = type.compare(QLatin1String("COLL"), Qt::CaseInsensitive) == 0;
                for (const QString& work : works)
                    if (isPlant)
                        add(plants, work);
                    else if (isSystem)
                        add(systems, work);
            }
        }
    }
    if (!systems.isEmpty()) {
        db::Query q(c, QStringLiteral("SELECT S_ID FROM T_STEP WHERE (SY_SANDRE = ANY(:CODES)) ORDER BY S_ID"));
        q.bind(QStringLiteral("CODES"), systems);
        q.open();
        for (int r = 0; r < q.rowCount(); ++r)
            add(plants, q.value(r, 0).toString());
    }
    QStringList stored;
    for (const QString& code : plants)
        if (const std::optional<QString> s = storedPlantCode(code))
            add(stored, *s);
    return stored;
}

Existing askExisting(const FilePlant& plant)
{
    ui::Question replace;
    replace.text = QStringLiteral("La station [%1 - %2], existe déjà, faut-il compléter ou remplacer ?")
                       .arg(plant.code, plant.name);
    replace.yesCaption = QStringLiteral("Remplacer");
    replace.noCaption = QStringLiteral("Compléter");
    replace.width = 496;
    if (ui::prompts().ask(replace) != ui::Answer::Yes)
        return Existing::Complete;
    ui::Question what;
    what.text = QStringLiteral("Effacer toutes les données ou bien uniquement les données descriptives ?");
    what.yesCaption = QStringLiteral("Toutes");
    what.noCaption = QStringLiteral("Données");
    what.width = 496;
    return ui::prompts().ask(what) == ui::Answer::Yes ? Existing::DeleteAll : Existing::DeleteDescriptive;
}

QString readError(const QString& message)
{
    return QStringLiteral("Erreur de lecture du fichier XML (%1)").arg(message);
}

// A moment of a folder run as its log tells it: "dd/MM/yyyy à HH:mm:ss".
QString logStamp(const QDateTime& moment)
{
    return frenchLocale().toString(moment.date(), QStringLiteral("dd/MM/yyyy")) + QStringLiteral(" à ")
        + frenchLocale().toString(moment.time(), QStringLiteral("HH:mm:ss"));
}

bool readFile(const QString& aFilename, ImportMessages& messages)
{
    const bool unattended = messages.unattended();
    db::Connection& c = dataConnection();

    // The file is read once; each pass that needs it says when it could not.
    std::optional<xml::Document> doc;
    QString unreadable;
    try {
        doc.emplace(xml::Document::fromFile(aFilename));
    } catch (const xml::XmlError& e) {
        unreadable = e.message();
    }

    QString version;
    try {
        if (!doc)
            throw xml::XmlError(unreadable);
        version = fileVersion(*doc);
    } catch (const xml::XmlError& e) {
        messages.report(QStringLiteral("Erreur de lecture de l'entête du fichier XML (%1)").arg(e.message()));
    }
    const QString databaseVersion =
        c.scalar(QStringLiteral("SELECT BASE_VERSION FROM BASE_STATUT ORDER BY ID DESC LIMIT 1")).toString();
    if (version != databaseVersion) {
        messages.report(QStringLiteral("La version du fichier xml [%1] ne correspond pas à celle de la base de données [%2].")
                            .arg(version, databaseVersion));
        return false;
    }

    FilePlant plant;
    try {
        if (!doc)
            throw xml::XmlError(unreadable);
        readPlant(*doc, plant);
    } catch (const xml::XmlError& e) {
        messages.report(QStringLiteral("Erreur de lecture pour la recherche de la station d'épuration (%1)").arg(e.message()));
    }
    // The file's plants locked for the import, as the other imports do,
    // before anything is asked or written: a plant open on a workstation
    // or being imported is refused whatever would have been chosen, so no
    // card saves former values over the file's afterwards.
    const QString workstation = _GetComputerName();
    const QStringList plants = doc && doc->root().hasName(kRoot) ? filePlants(c, doc->root(), plant) : QStringList();
    if (const std::optional<QString> refusal = lockPlantsForImport(c, plants, workstation)) {
        messages.report(*refusal);
        messages.report(QStringLiteral("Fichier %1 : importation annulée, la base de données est inchangée.")
                            .arg(QFileInfo(aFilename).fileName()));
        return false;
    }
    const auto unlock = qScopeGuard([&c, &plants, &workstation] {
        try {
            unlockImport(c, plants, workstation);
        } catch (const db::DbError&) {
            // They lock nothing once this copy of the program has ended.
        }
    });

    const bool exists =
        !c.scalar(QStringLiteral("SELECT S_ID FROM T_STEP WHERE (S_ID = :S_ID)"), {{QStringLiteral("S_ID"), plant.code}})
             .isNull();
    Existing existing = Existing::Complete;
    if (exists) {
        if (unattended) {
            messages.report(QStringLiteral("Suppression station %1").arg(plant.code));
            existing = Existing::DeleteAll;
        } else {
            existing = askExisting(plant);
        }
    }

    // The load: one transaction.
    const std::unique_ptr<ui::Progress> progress = ui::prompts().progress();
    bool plantDeleted = false;
    std::optional<QString> failure;
    std::optional<QString> abandon;
    try {
        const xml::Element root = doc ? doc->root() : xml::Element();
        const QList<xml::Element> tables = root.hasName(kRoot) ? root.children() : QList<xml::Element>();
        // A step per child of the root, and the last one for the writes.
        progress->begin(QStringLiteral("Importation du fichier de configuration"), int(tables.size()) + 1);
        db::Transaction tx(c);
        if (!doc)
            throw LoadError(unreadable);
        const auto report = [&messages](const QString& m) { messages.report(m); };
        if (existing == Existing::DeleteAll) {
            const PlantDeletion deletion = deletePlantData(plant.code, workstation);
            if (!deletion.refusal.isEmpty())
                throw Abandon{deletion.refusal};
            for (const QString& f : deletion.failures)
                messages.report(QStringLiteral("Erreur lors de la suppression de la station %1 (%2)").arg(plant.code, f));
            plantDeleted = deletion.deleted;
        } else if (existing == Existing::DeleteDescriptive) {
            SupprimeParam(c, plant.code, report);
        }

        const QList<Work> works = root.hasName(kRoot) ? formulaWorks(root, plant) : QList<Work>();
        ChangePMO_PTM(c, FormulaForm::File, works);

        TableLoader loader(c, report);
        for (int j = 0; j < tables.size(); ++j) {
            progress->setText(tables[j].name());
            loader.load(tables[j]);
            progress->setPosition(j + 1);
        }
        progress->setText(QStringLiteral("Enregistrement dans la base de données"));
        loader.finish();
        progress->setPosition(int(tables.size()) + 1);

        ChangePMO_PTM(c, FormulaForm::Database, works);
        tx.commit();
    } catch (const Abandon& e) {
        abandon = e.message;
    } catch (const LoadError& e) {
        failure = e.message();
    } catch (const xml::XmlError& e) {
        failure = e.message();
    } catch (const db::DbError& e) {
        failure = e.message();
    } catch (const FileError& e) {
        failure = e.message();
    }
    progress->end();

    if (failure || abandon) {
        messages.report(failure ? readError(*failure) : *abandon);
        messages.report(QStringLiteral("Fichier %1 : importation annulée, la base de données est inchangée.")
                            .arg(QFileInfo(aFilename).fileName()));
        return true;
    }
    if (plantDeleted)
        removePlantFolder(plant.code);
    return true;
}

} // namespace

bool ReadParametrage(const QString& aFilename, QStringList& boxes)
{
    ImportMessages messages(boxes);
    return readFile(aFilename, messages);
}

bool ReadParametrage(const QString& aFilename, FolderLog& log)
{
    ImportMessages messages(log);
    return readFile(aFilename, messages);
}

bool ReadParametrage(const QString& aFilename, bool MultiStep)
{
    if (MultiStep) {
        FolderLog log(QFileInfo(aFilename).absolutePath());
        return ReadParametrage(aFilename, log);
    }
    // Shown once the import has let go of the file's plants, whatever ended it.
    QStringList boxes;
    bool result = false;
    try {
        result = ReadParametrage(aFilename, boxes);
    } catch (...) {
        showBoxes(boxes);
        throw;
    }
    showBoxes(boxes);
    return result;
}

QString ReadParametrageFolder(const QString& folder)
{
    const QDir dir(folder);
    FolderLog log(dir.absolutePath());
    log.write(QStringLiteral("Importation du dossier %1 : %2")
                  .arg(QDir::toNativeSeparators(dir.absolutePath()), logStamp(QDateTime::currentDateTime())));
    const int header = log.lines();
    for (const QString& name : dir.entryList({QStringLiteral("*.xml"), QStringLiteral("*.XML")}, QDir::Files))
        if (name.toLower().endsWith(QLatin1String(".xml")))
            ReadParametrage(dir.filePath(name), log);
    const bool told = log.lines() > header;
    log.write(QStringLiteral("Fin de l'importation du dossier : %1").arg(logStamp(QDateTime::currentDateTime())));
    log.release();
    return told ? log.path() : QString();
}

} // namespace quendal::parametrisation
