#include "shell/core/Tools.h"

#include "platform/db/Transaction.h"
#include "platform/ui/Prompts.h"
#include "shell/core/Cascade.h"
#include "shell/core/Dump.h"
#include "shell/core/Globals.h"
#include "shell/core/IniFile.h"
#include "shell/core/ModuleDonnees.h"
#include "shell/core/OwedRecalculations.h"
#include "toolkit/core/FrenchFormat.h"

#include <QDebug>
#include <QFile>
#include <QXmlStreamReader>

namespace quendal {

QDate ToolsHooks::currentDate() const
{
    return today ? today() : QDate::currentDate();
}

void ToolsHooks::reopen() const
{
    if (reopenPlantList)
        reopenPlantList();
}

void ToolsHooks::showLog(const QString& path) const
{
    if (openLog)
        openLog(path);
}

GlobalComputation everythingComputation()
{
    GlobalComputation g;
    g.verbose = true;
    g.doRes = true;
    return g;
}

namespace {

// The exclusive-use protocol of the tools window: the plant list is opened
// again after the switch to exclusive use and after the switch back, even
// when the operation fails.
bool exclusively(const ToolsHooks& hooks, const std::function<void()>& operation)
{
    bool entered = false;
    bool ran = false;
    try {
        ran = RunExclusive(kExclusiveRefusal, [&] {
            entered = true;
            hooks.reopen();
            operation();
        });
    } catch (...) {
        if (entered) {
            try {
                hooks.reopen();
            } catch (...) {
            }
        }
        throw;
    }
    if (ran)
        hooks.reopen();
    return ran;
}

// Computes everything; the recalculations owed to plants are then done, but
// for the regulatory points unless they were rebuilt too. Only the marks
// read before the computation are cleared, each as it was read: a mark
// written after may concern data the computation did not read. A
// computation cut short clears none. False when it was cut short.
bool computeEverything(const ToolsHooks& hooks, bool regulatoryPointsRebuilt = false)
{
    if (!hooks.calculGlobal)
        return true;
    QList<OwedMark> marks;
    try {
        marks = owedMarks(dataConnection());
    } catch (const db::DbError&) {
        // None is cleared: the plants' next openings recompute them.
    }
    if (!hooks.calculGlobal(everythingComputation()))
        return false;
    try {
        for (const OwedMark& mark : marks)
            if (regulatoryPointsRebuilt || !(mark.owed.regulatoryPoints || mark.owed.regulatoryPointsRes))
                clearOwedRecalculation(dataConnection(), mark);
    } catch (const db::DbError&) {
        // The marks stay: the plants' next openings recompute them.
    }
    return true;
}

} // namespace

bool runGeneralRecalculation(const ToolsHooks& hooks)
{
    return exclusively(hooks, [&] {
        if (ui::prompts().confirm(QStringLiteral("Cette opération peut être très longue. Voulez-vous continuer ?"))) {
            // The end of a long run is told, as the purge tells it; a run
            // cut short has said so already.
            if (computeEverything(hooks))
                ui::information(QStringLiteral("Opération terminée."));
        }
    });
}

QString purgeQuestion()
{
    return QStringLiteral(
        "Cette opération efface définitivement, pour toutes les stations et tous les systèmes de collecte :\n"
        "- les décisions de l'administration sur la conformité annuelle,\n"
        "- les journées déclassées des systèmes de collecte,\n"
        "- le journal des importations,\n"
        "- les verrous de toutes les stations, sur tous les postes,\n"
        "ainsi que tous les résultats calculés et les tables de travail, puis recalcule tout.\n"
        "Voulez-vous continuer ?");
}

const QStringList& purgedTables()
{
    static const QStringList tables{
        QStringLiteral("P_COMMENTAIRE"), QStringLiteral("P_EVENEMENT"),   QStringLiteral("P_INTERVENANT"),
        QStringLiteral("P_MESURES_STEP"), QStringLiteral("P_ODP_SCL"),    QStringLiteral("P_PT_MESURE"),
        QStringLiteral("P_VLC"),          QStringLiteral("T_CONF_RES_A"), QStringLiteral("T_CONFORM_A"),
        QStringLiteral("T_DEVERS_J"),     QStringLiteral("T_GEST_STEP"),  QStringLiteral("T_LOG_IMPORTS"),
        QStringLiteral("T_MESURES_RESEAU"), QStringLiteral("T_PLUVIO_STEP"), QStringLiteral("T_RESULT_A"),
        QStringLiteral("T_RESULT_J"),     QStringLiteral("T_RESULT_M"),   QStringLiteral("T_RSDE_A"),
        QStringLiteral("T_RSDE_J"),
    };
    return tables;
}

bool runPurge(const ToolsHooks& hooks)
{
    return exclusively(hooks, [&] {
        if (!ui::prompts().confirm(purgeQuestion()))
            return;
        QStringList failures;
        {
            // Everything that succeeds commits together; a failing statement
            // is skipped in its savepoint and listed at the end.
            Cascade cascade(dataConnection());
            cascade.run(QStringLiteral("UPDATE T_MESURES_STEP SET CODE_REM = '1' WHERE (CODE_REM = '') OR (CODE_REM IS NULL)"));
            cascade.run(QStringLiteral("UPDATE T_STEP SET S_C_INSEE = '00000' WHERE (S_C_INSEE = '') OR (S_C_INSEE IS NULL)"));
            for (const QString& table : purgedTables())
                cascade.run(QStringLiteral("DELETE FROM ") + table);
            cascade.commit();
            failures = cascade.failures();
        }
        bool pointsRebuilt = false;
        if (ui::prompts().confirm(QStringLiteral("Traiter les points physiques ?"))) {
            if (hooks.regulatoryPlants)
                hooks.regulatoryPlants();
            if (hooks.regulatoryNetworks)
                hooks.regulatoryNetworks();
            pointsRebuilt = hooks.canPurge();
        }
        // A computation cut short has said so: the end is not told then.
        const bool complete = computeEverything(hooks, pointsRebuilt);
        if (failures.isEmpty()) {
            if (complete)
                ui::information(QStringLiteral("Opération terminée."));
        } else {
            ui::prompts().beep();
            ui::warning((complete ? QStringLiteral("Opération terminée.\n\n") : QString())
                        + QStringLiteral("Ces instructions ont échoué et n'ont rien changé :\n")
                        + failures.join(QLatin1Char('\n')));
        }
    });
}

bool runSequenceReset()
{
    QString error;
    switch (exclusiveState(&error)) {
    case ExclusiveState::Alone: break;
    case ExclusiveState::Shared:
        ui::prompts().beep();
        ui::warning(kExclusiveRefusal);
        return false;
    case ExclusiveState::Unknown:
        ui::prompts().beep();
        ui::warning(QStringLiteral("Impossible de vérifier l'accès exclusif à la base de données (%1) : "
                                   "l'opération n'est pas lancée.")
                        .arg(error));
        return false;
    }
    // The log receives each statement before it runs, and the message of
    // each failure.
    QStringList errors;
    const bool restarted = UpdateSequence(dataConnection(), [&](const QString& line) {
        if (!line.startsWith(QLatin1String("ALTER SEQUENCE ")))
            errors.append(line);
    });
    if (restarted) {
        ui::information(QStringLiteral("Opération terminée."));
        return true;
    }
    ui::prompts().beep();
    ui::warning(QStringLiteral("Les séquences n'ont pas toutes été redémarrées :\n") + errors.join(QLatin1Char('\n')));
    return false;
}

bool correctRedhibitoryValues(int year)
{
    db::Connection& c = dataConnection();
    const db::Params p{{QStringLiteral("ANNEE_VALIDITE"), year}};
    QString error;
    const bool done = db::trySavepoint(
        c,
        [&] {
            c.exec(QStringLiteral("UPDATE T_OBLIG_L SET C_REDHIB_S = 2 * C_MAX_S WHERE (ANNEE_VALIDITE = :ANNEE_VALIDITE)"
                                  " AND (CODE_PARAM IN ('1313','1314')) AND (C_REDHIB_S > 2 * C_MAX_S)"),
                   p);
            // Suspended solids: the maximum plus 1.5 times the maximum.
            c.exec(QStringLiteral("UPDATE T_OBLIG_L SET C_REDHIB_S = C_MAX_S + 1.5 * C_MAX_S WHERE (ANNEE_VALIDITE = "
                                  ":ANNEE_VALIDITE) AND (CODE_PARAM = '1305') AND (C_REDHIB_S > (C_MAX_S + 1.5 * C_MAX_S))"),
                   p);
        },
        &error);
    if (!done)
        qWarning().noquote() << "Correction des valeurs rédhibitoires :" << error;
    return done;
}

void runRedhibitoryCorrection(int initialYear)
{
    const std::optional<int> year = ui::prompts().chooseYear(initialYear);
    if (!year)
        return;
    if (correctRedhibitoryValues(*year)) {
        ui::information(QStringLiteral("Mise à jour réussie."));
    } else {
        ui::prompts().beep();
        ui::warning(QStringLiteral("Echec de la mise à jour."));
    }
}

namespace {

// The value of a node as the rule file's date is read from it: the text of
// a comment, a text node, a processing instruction, or an element holding
// text only. Nothing for anything else. The reader stands on the node.
std::optional<QString> nodeValue(QXmlStreamReader& xml)
{
    switch (xml.tokenType()) {
    case QXmlStreamReader::Characters:
    case QXmlStreamReader::Comment: return xml.text().toString();
    case QXmlStreamReader::ProcessingInstruction: return xml.processingInstructionData().toString();
    case QXmlStreamReader::StartElement: {
        const QString text = xml.readElementText(QXmlStreamReader::ErrorOnUnexpectedElement);
        if (xml.hasError())
            return std::nullopt;
        return text;
    }
    default: return std::nullopt;
    }
}

std::optional<QDate> dateAtStart(const QString& value)
{
    const QString v = value.trimmed();
    if (v.size() < 10)
        return std::nullopt;
    const auto number = [&](int from, int length) -> std::optional<int> {
        const QString part = v.mid(from, length);
        for (const QChar ch : part)
            if (!ch.isDigit() || ch.unicode() > 127)
                return std::nullopt;
        return part.toInt();
    };
    const auto year = number(0, 4);
    const auto month = number(5, 2);
    const auto day = number(8, 2);
    if (!year || !month || !day)
        return std::nullopt;
    const QDate date(*year, *month, *day);
    if (!date.isValid())
        return std::nullopt;
    return date;
}

} // namespace

std::optional<QDate> ruleFileDate(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    QXmlStreamReader xml(&file);
    // Entities are never expanded: a document with a DTD or an entity
    // reference gives no date.
    while (!xml.atEnd()) {
        switch (xml.readNext()) {
        case QXmlStreamReader::DTD:
        case QXmlStreamReader::EntityReference:
        case QXmlStreamReader::Invalid: return std::nullopt;
        case QXmlStreamReader::StartElement: {
            if (xml.qualifiedName() != QLatin1String("axsl:stylesheet"))
                return std::nullopt; // the document's only top-level element
            int index = 0;
            while (!xml.atEnd()) {
                switch (xml.readNext()) {
                case QXmlStreamReader::EndElement:
                case QXmlStreamReader::DTD:
                case QXmlStreamReader::EntityReference:
                case QXmlStreamReader::Invalid: return std::nullopt;
                case QXmlStreamReader::Characters:
                    if (xml.isWhitespace())
                        continue;
                    [[fallthrough]];
                case QXmlStreamReader::Comment:
                case QXmlStreamReader::ProcessingInstruction:
                case QXmlStreamReader::StartElement:
                    if (index++ == 1) {
                        const std::optional<QString> value = nodeValue(xml);
                        return value ? dateAtStart(*value) : std::nullopt;
                    }
                    if (xml.tokenType() == QXmlStreamReader::StartElement)
                        xml.skipCurrentElement();
                    continue;
                default: continue;
                }
            }
            return std::nullopt;
        }
        default: continue;
        }
    }
    return std::nullopt;
}

QString localCheckCaption(const QString& xsdFolder)
{
    QString folder = xsdFolder;
    if (!folder.isEmpty() && !folder.endsWith(QLatin1Char('/')))
        folder += QLatin1Char('/');
    const QString path = folder + kRuleFileName;
    if (!QFile::exists(path))
        return QStringLiteral("Local");
    const std::optional<QDate> date = ruleFileDate(path);
    if (!date)
        return QStringLiteral("Local");
    return QStringLiteral("Local (%1)").arg(frenchLocale().toString(*date, QStringLiteral("dd/MM/yyyy")));
}

void saveToolsChoices(bool libreOffice, bool sandreSite, bool testExport)
{
    Globals& g = globals();
    g.DoOpenOffice = libreOffice;
    g.DoSandre = sandreSite;
    g.DoTestExp = testExport;
    g.Suite = libreOffice ? QStringLiteral("OPEN") : QStringLiteral("MS");
    IniFile ini(g._Ini);
    const QString section = g.instanceSection();
    ini.writeString(section, QStringLiteral("OFFICE"), g.Suite);
    ini.writeString(section, QStringLiteral("SANDRE"), sandreSite ? QStringLiteral("S") : QStringLiteral("L"));
    ini.writeString(section, QStringLiteral("TESTEXP"), testExport ? QStringLiteral("O") : QStringLiteral("N"));
}

} // namespace quendal
