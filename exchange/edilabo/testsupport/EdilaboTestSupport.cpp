/*
 * Test helpers for the EDILABO exchange: locating files in the data folder, reading them as bytes,
 * comparing output with golden files, and the database fixture base class. EdilaboDbTest::SetUp
 * builds on the plant fixture, empties the laboratory reference tables and installs a fresh
 * recording document launcher for the test. seed() loads the order data. writeFile() puts files in
 * the test's temporary folder. TearDown takes the launcher scope down before the plant fixture so
 * nothing outlives it.
 */
#include "exchange/edilabo/testsupport/EdilaboTestSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

namespace quendal::edilabotest {

QString dataPath(const QString& name)
{
    // Adjacent string literal concatenation, so QUENDAL_EDILABO_DATA_DIR must expand to a string
    // literal; "x.xml" becomes "<data dir>/x.xml".
    return QStringLiteral(QUENDAL_EDILABO_DATA_DIR "/") + name;
}

// A missing or unreadable file gives an empty array, the same result as an empty file, so callers
// cannot tell the two apart.
QByteArray readBytes(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.readAll();
}

QString compareWithGolden(const QString& name, const QByteArray& actual)
{
    const QString path = dataPath(name);
    // In update mode the golden file is overwritten first and then read back below, so the
    // comparison passes unless the write failed.
    if (qEnvironmentVariableIsSet("QUENDAL_UPDATE_GOLDEN")) {
        QFile out(path);
        if (!out.open(QIODevice::WriteOnly) || out.write(actual) != actual.size())
            return QStringLiteral("cannot write %1").arg(path);
    }
    const QByteArray expected = readBytes(path);
    if (expected == actual)
        return {};
    // Finds the first differing byte; when one side is a prefix of the other, `at` stops at the
    // shorter length.
    qsizetype at = 0;
    while (at < expected.size() && at < actual.size() && expected[at] == actual[at])
        ++at;
    // Reports from the start of the line holding the difference, e.g. expected "ab\ncd" and actual
    // "ab\nce" give at = 4, the last '\n' before it at 2, so lineStart = 3 and the message shows
    // «cd» against «ce», at most 120 bytes each.
    const qsizetype lineStart = expected.lastIndexOf('\n', at - 1) + 1;
    return QStringLiteral("%1 differs at byte %2: expected «%3», got «%4»")
        .arg(name)
        .arg(at)
        .arg(QString::fromUtf8(expected.mid(lineStart, 120)), QString::fromUtf8(actual.mid(lineStart, 120)));
}

void EdilaboDbTest::SetUp()
{
    // The plant fixture runs first; the truncation then clears any laboratory references left by
    // earlier tests, and seed() fills them again.
    PlantDbTest::SetUp();
    c().exec(QStringLiteral("TRUNCATE t_groupe, l_remarque, l_fract_anal, l_methodes_anal, l_unites, l_j_param_unite"));
    // A new launcher each test, so its record of opened documents starts empty before the scope
    // points document opening at it.
    launcher = RecordingDocumentLauncher{};
    m_launcherScope = std::make_unique<DocumentLauncherScope>(launcher);
}

void EdilaboDbTest::TearDown()
{
    // Reverse of SetUp: the launcher scope goes before the plant fixture is torn down.
    m_launcherScope.reset();
    PlantDbTest::TearDown();
}

void EdilaboDbTest::seed()
{
    // The sequence is moved to 100 so that organisations added during a test get codes past the
    // fixture's 1 to 4; plant 033000000002 has laboratory codes 0 and 0, which match no
    // organisation.
    exec(QStringLiteral(R"SQL(
INSERT INTO L_INTERVENANT (CODE_INTERVENANT,CODE_SAND,CODE_SIRET,NOM,MNEMONIQUE) VALUES
  (1,NULL,'21330063500017','Syndicat des Eaux & Rivières',NULL),
  (2,'  LAB33 ','32929901900012','Laboratoire <Départemental> de la Gironde','LABO DÉP/33'),
  (3,'','   ','Laboratoire sans code',NULL),
  (4,NULL,'44306184100047','Préleveurs Réunis',NULL);
SELECT setval('l_intervenant_code_intervenant_seq', 100);
INSERT INTO T_CONFIGURATION (CODE_INTERVENANT,TYPE_CONFIG) VALUES (1,'S');
INSERT INTO T_STEP (S_ID,S_TYPE,S_NOM,S_CODE_LABO,S_CODE_LABO2) VALUES
  ('033000000001','STEP','Station de Fargue & Clos',2,3),
  ('033000000002','STEP','Station sans laboratoire',0,0);
INSERT INTO L_TYPE_LOCPT (CODE,LIBELLE,CATEGORIE,FILE,F_ANALYSEE,SUPPORT,UNICITE) VALUES
  ('A3','Entrée station','P','E','3','3','O'),
  ('A4','Sortie station','P','E','3','3','O'),
  ('S4','Boues produites','P','B','31','6','N'),
  ('R1','Point réglementaire','R','E','3','3','N');
INSERT INTO T_PT_MESURE (CODE_PTM,PMO_CODE,PMO_LIBELLE,PMO_LOC_GLOBALE,CODE_OUVRAGE,TYPE_OUVRAGE,TYPE_OUVRAGE_LOC) VALUES
  (101,'E1','Entrée','A3','033000000001','STEP','3'),
  (102,'A&B','Sortie','A4','033000000001','STEP','3'),
  (103,'S1','Boues','S4','033000000001','STEP','3'),
  (104,'R1','Réglementaire','R1','033000000001','STEP','3');
INSERT INTO L_PARAM_AS (CODE,NOM,LIB_LONG,INSITUANALYSE,SUBSTANCES) VALUES
  ('1313','Demande biochimique en oxygène','DBO5','2',NULL),
  ('1314','Demande chimique en oxygène','DCO','2',NULL),
  ('1305','Matières en suspension','MES','2',NULL),
  ('1388','Cadmium','Cadmium','2','Cadmium et ses composés'),
  ('1552','Débit','Débit','1',NULL);
INSERT INTO L_UNITES (CODE_UNITE,LIBELLE) VALUES ('162','mg/L'),('133','µg/L'),('302','mg/kg MS');
INSERT INTO L_J_PARAM_UNITE (CODE,CODE_UNITE_S,CODE_UNITE_T,CODE_UNITE_TB,CODE_UNITE_TM) VALUES
  ('1313','162','162','302','162'),
  ('1314','162','162','302','162'),
  ('1305','162','162','302','162'),
  ('1388','133','133','302','133'),
  ('1552','162','162','162','162');
INSERT INTO J_PMO_PARAM (CODE_PTM,CODE_PARAM,ETAT) VALUES
  (101,'1313','O'),(101,'1314','N'),(101,'1305','O'),(101,'1552','O'),
  (102,'1313','N'),(102,'1314','N'),(102,'1305','N'),(102,'1388','N'),
  (103,'1305','N'),
  (104,'1313','N');
INSERT INTO L_REMARQUE (CODE_REMARQUE,LIBELLE) VALUES ('1','Domaine de validité'),('2','Inférieur au seuil'),('10','Inférieur à la limite');
INSERT INTO L_FRACT_ANAL (CDFRACTIONANALYSEE,LBFRACTIONANALYSEE) VALUES ('3','Phase aqueuse'),('23','Eau brute'),('31','Sédiments');
INSERT INTO L_METHODES_ANAL (CDMETHODE,NOMMETHODE) VALUES ('0','Méthode inconnue'),('129','Méthode 129');
)SQL"));
}

QString EdilaboDbTest::writeFile(const QString& name, const QByteArray& bytes)
{
    const QString path = dir.filePath(name);
    // Creates the missing parent folders, so names such as "recu/LABO_0415.xml" work in an empty
    // temporary folder.
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    // A failed write only records a non-fatal failure; the path is still returned and the test
    // continues.
    EXPECT_TRUE(file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size()) << path.toStdString();
    return path;
}

} // namespace quendal::edilabotest
