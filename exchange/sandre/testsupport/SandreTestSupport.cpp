/*
 * Gives the SANDRE database tests their shared tools: query rows flattened to text, and golden
 * files compared byte by byte, or rewritten when QUENDAL_UPDATE_GOLDEN is set. They also get a
 * fixed today and an export request built from the plants in T_STEP. SetUp empties the exchange
 * tables after the plant fixture's own setup and installs a recorder of launched documents.
 * TearDown removes that recorder before the plant fixture's teardown runs.
 */
#include "exchange/sandre/testsupport/SandreTestSupport.h"

#include "platform/db/Query.h"
#include "shell/core/Globals.h"

#include <QFile>

namespace quendal::sandretest {

// Each row becomes its cells joined with "|", with a null cell written "∅" so that it differs from
// an empty string.
QStringList rowsOn(db::Connection& c, const QString& sql)
{
    db::Query q(c, sql);
    q.open();
    QStringList out;
    for (q.first(); !q.eof(); q.next()) {
        QStringList cells;
        for (int i = 0; i < q.fieldCount(); ++i)
            cells << (q.field(i).isNull() ? QStringLiteral("∅") : q.field(i).toString());
        out << cells.join(QLatin1Char('|'));
    }
    return out;
}

QString goldenDir()
{
    // The folder comes from QUENDAL_SANDRE_GOLDEN_DIR, a macro given at build time.
    return QStringLiteral(QUENDAL_SANDRE_GOLDEN_DIR);
}

QString goldenPath(const QString& name)
{
    return goldenDir() + QLatin1Char('/') + name;
}

QByteArray readBytes(const QString& path)
{
    QFile f(path);
    // A file that cannot be opened reads as empty bytes.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

QString compareWithGolden(const QString& name, const QByteArray& actual)
{
    const QString path = goldenPath(name);
    // With the variable set, the file is rewritten first, so the comparison below passes unless
    // the write failed.
    if (qEnvironmentVariableIsSet("QUENDAL_UPDATE_GOLDEN")) {
        QFile f(path);
        if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(actual) != actual.size())
            return QStringLiteral("cannot write %1").arg(path);
    }
    const QByteArray expected = readBytes(path);
    if (expected == actual)
        return QString();
    // i ends at the first differing byte, or at the shorter length when one side is a prefix of
    // the other.
    qsizetype i = 0;
    while (i < expected.size() && i < actual.size() && expected.at(i) == actual.at(i))
        ++i;
    // Context starts 60 bytes before the difference and runs 160 bytes on each side: a difference
    // at byte 100 shows bytes 40 to 199.
    const qsizetype from = qMax<qsizetype>(0, i - 60);
    return QStringLiteral("%1 differs at byte %2 (QUENDAL_UPDATE_GOLDEN=1 rewrites it)\nexpected: ...%3\nactual:   ...%4")
        .arg(name)
        .arg(i)
        .arg(QString::fromUtf8(expected.mid(from, 160)), QString::fromUtf8(actual.mid(from, 160)));
}

QDate goldenToday()
{
    // A fixed day, so output that uses it is the same on every run.
    return QDate(2024, 3, 15);
}

void SandreDbTest::SetUp()
{
    PlantDbTest::SetUp();
    // The tables of the exchange that the plant fixture does not empty.
    c().exec(QStringLiteral("TRUNCATE t_dest_boues, t_sous_produits, t_reut, l_j_param_unite, l_j_param_unite_vlc,"
                            " l_unites, l_regles_metier, l_type_flux, l_type_ouvr_vlc"));
    launcher.opened.clear();
    // The record is emptied before its scope is installed, so each test starts with no launched
    // documents.
    m_launcherScope = std::make_unique<DocumentLauncherScope>(launcher);
}

void SandreDbTest::TearDown()
{
    // Released before the plant teardown, the reverse of SetUp's order.
    m_launcherScope.reset();
    PlantDbTest::TearDown();
}

void SandreDbTest::loadGoldenFixture()
{
    exec(QString::fromUtf8(readBytes(goldenPath(QStringLiteral("fixture.sql")))));
}

QList<sandre::ExportPlant> SandreDbTest::plantList()
{
    QList<sandre::ExportPlant> plants;
    // Ordered by S_NOM, so a plant's index is its place by name.
    db::Query q(c(), QStringLiteral("SELECT S_ID,S_NOM FROM T_STEP ORDER BY S_NOM"));
    q.open();
    for (q.first(); !q.eof(); q.next())
        plants.append({q.field(QStringLiteral("S_ID")).toString(), q.field(QStringLiteral("S_NOM")).toString()});
    return plants;
}

int SandreDbTest::indexOf(const QList<sandre::ExportPlant>& plants, const QString& code)
{
    for (int i = 0; i < plants.size(); ++i)
        if (plants.at(i).code == code)
            return i;
    // -1 when no plant has the code.
    return -1;
}

sandre::ExportRequest SandreDbTest::goldenRequest(int version)
{
    sandre::ExportRequest r;
    r.plants = plantList();
    r.selected = {indexOf(r.plants, kPlantFargue), indexOf(r.plants, kPlantClos), indexOf(r.plants, kPlantNoCommune)};
    // Sorted so the selection follows the list order; a plant that is missing gives -1, which
    // sorts first.
    std::sort(r.selected.begin(), r.selected.end());
    r.choice.period = {QDate(2023, 1, 1), QDate(2023, 12, 31)};
    r.choice.stations = true;
    r.choice.autosurveillance = true;
    r.choice.rsde = false;
    r.choice.networks = true;
    r.choice.version = version;
    r.choice.author = QStringLiteral("Jeanne Martin");
    r.choice.today = goldenToday();
    return r;
}

} // namespace quendal::sandretest
