#pragma once

// Fixture of the EDILABO exchange's database tests: the plant area's
// fixture (one database per suite, the data module, the folders in a
// temporary folder, scripted prompts), with the laboratory tables emptied,
// a recording document launcher, and the order fixture:
//
//   organisations  1 the installation's own (SIRET, a name with "&"), its
//                    signature; 2 a laboratory with a SANDRE code (stored
//                    with blanks) and a mnemonic; 3 a laboratory with
//                    neither code; 4 a sampler known by its SIRET
//   plant          033000000001 "Station de Fargue & Clos", laboratories 2
//                    and 3; 033000000002 without laboratory nor point
//   points         101 "E1" at A3 (inflow, fraction 3), 102 "A&B" at A4
//                    (outflow, fraction 3), 103 "S1" at S4 (sludge, fraction
//                    31), each with laboratory parameters; 104 "R1" a
//                    regulatory point
//   parameters     1313, 1314, 1305 and 1388 (a substance) analysed in a
//                    laboratory, 1552 in situ; units 162, 133, 302
//   references     remark codes 1, 2, 10; fractions 3, 23, 31; methods 0,
//                    129; the units

#include "plant/tests/PlantDbTest.h"
#include "toolkit/testsupport/RecordingDocumentLauncher.h"

#include <QByteArray>
#include <QString>

#include <memory>

namespace quendal::edilabotest {

inline const QString kPlant = QStringLiteral("033000000001");
inline const QString kPlantName = QStringLiteral("Station de Fargue & Clos");
inline const QString kBarePlant = QStringLiteral("033000000002");
inline const QString kSenderSiret = QStringLiteral("21330063500017");
inline const QString kSamplerSiret = QStringLiteral("44306184100047");
inline constexpr int kSender = 1;
inline constexpr int kLaboratory = 2;
inline constexpr int kNamelessLaboratory = 3;
inline constexpr int kSampler = 4;
inline constexpr int kInflow = 101;
inline constexpr int kOutflow = 102;
inline constexpr int kSludge = 103;
inline constexpr int kRegulatory = 104;

// The folder of the test files in the source tree.
QString dataPath(const QString& name);
QByteArray readBytes(const QString& path);
// Compares `actual` with a golden file of the data folder; with
// QUENDAL_UPDATE_GOLDEN set, writes it there first. Empty when they are the
// same, else where they first differ.
QString compareWithGolden(const QString& name, const QByteArray& actual);

class EdilaboDbTest : public planttest::PlantDbTest {
protected:
    void SetUp() override;
    void TearDown() override;

    // Loads the order fixture.
    static void seed();
    // Writes a file of the test's folder; its path.
    QString writeFile(const QString& name, const QByteArray& bytes);

    RecordingDocumentLauncher launcher;

private:
    std::unique_ptr<DocumentLauncherScope> m_launcherScope;
};

} // namespace quendal::edilabotest
