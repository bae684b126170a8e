#pragma once

// Fixture of the consultation window's database tests: the plant area's
// fixture (a database per suite, the data module, scripted prompts) with
// plant P1 "Louis Fargue" and its collection system S1, plant P2 "Clos de
// Hilde" without one, the lists the measurement list joins, and a March
// 2024 of P1: measurements at its inlet A3 and outlet A4 and at the
// collection system's overflow A1, daily results, events, comments, sludge
// and by-products. The computations the window starts are recorded, not
// run; the grids' layout files go to a folder of the test's own.

#include "consultation/core/Actions.h"
#include "consultation/core/Queries.h"
#include "plant/tests/PlantDbTest.h"

#include <QStringList>

#include <functional>
#include <memory>

namespace quendal::consultationtest {

// The day the tests take as today: the period "Toutes" starts after
// 31 March 2018.
inline const QDate kToday(2025, 3, 31);

class ConsultationDbTest : public planttest::PlantDbTest {
protected:
    void SetUp() override;
    void TearDown() override;

    // Each computation the window started: "calcul P1 1 2024-01-01 2024-12-31 silent",
    // "regulatory P1 ...", "regulatoryRes P1 ...", "ngl P1 ...", "coherence P1 ...",
    // "overflows P1 ...", "networkDays P1 2024-01-01 2024-12-31 protect nolog",
    // "rsdeDaily P1 ...", "rsdeAnnual P1 2024 2024".
    QStringList computed;
    // Findings the recorded coherence check gives.
    QStringList findings;
    // A computation that fails with this message when set.
    QString failCalcul;
    // The collection system's days fail with this message when set.
    QString failNetworkDays;

    static int point(const QString& work, const QString& location);
    static QDateTime day(int year, int month, int dayOfMonth);
    // The rows of a statement, the given fields joined by "|", dates written
    // with `dateFormat`.
    static QStringList listed(const consultation::Statement& s, const QStringList& fields, const QString& dateFormat);

private:
    std::unique_ptr<consultation::ConsultationComputationsScope> m_computations;
    std::function<QString()> m_previousFolder;
};

} // namespace quendal::consultationtest
