#pragma once

// What the consultation benchmarks share: the time of a list from its
// refresh to its painted grid against its statements' rows fetched through
// platform/db, each the median of the repetitions; the labels the lists
// join; a folder for the calculation logs and the grids' layouts; the
// window on a plant.

#include "consultation/core/GridLayouts.h"
#include "consultation/core/Queries.h"
#include "consultation/ui/ConsultationAnalyse.h"
#include "engine/results/CalcLog.h"
#include "platform/db/Query.h"
#include "shell/testsupport/BenchSupport.h"

#include <QComboBox>
#include <QDateTime>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <functional>
#include <memory>
#include <vector>

namespace quendal::benchconsultation {

struct Timing {
    double window = 0; // refresh and paint
    double floor = 0;  // the statements' rows fetched
    int rows = 0;
};

// `refresh` rebuilds and paints the list and gives its rows; `fetch` reads
// the same statements.
inline Timing measure(int repetitions, const std::function<int()>& refresh, const std::function<void()>& fetch)
{
    std::vector<double> windows, floors;
    Timing t;
    for (int i = 0; i < repetitions; ++i) {
        QElapsedTimer clock;
        clock.start();
        t.rows = refresh();
        windows.push_back(testsupport::seconds(clock));
        clock.restart();
        fetch();
        floors.push_back(testsupport::seconds(clock));
    }
    t.window = testsupport::median(windows);
    t.floor = testsupport::median(floors);
    return t;
}

// The rows of a statement, fetched.
inline int fetchRows(db::Connection& c, const consultation::Statement& s)
{
    db::Query q(c, s.sql);
    q.bind(s.params);
    q.open();
    return q.rowCount();
}

// The labels of the codes the measurement lists join: finalities, remarks,
// the unknown method, qualification, statuses, fractions and the unknown
// laboratory.
inline void addMeasureLabels(db::Connection& c)
{
    c.exec(QStringLiteral("INSERT INTO l_finalite (code_finalite, libelle) VALUES ('1', 'Autosurveillance'),"
                          " ('11', 'RSDE')"));
    c.exec(QStringLiteral("INSERT INTO l_remarque (code_remarque, mnemonique) VALUES ('1', 'Résultat'), ('10', '<LQ')"));
    c.exec(QStringLiteral("INSERT INTO l_methodes_anal (cdmethode, nommethode) VALUES ('0', 'Inconnue')"));
    c.exec(QStringLiteral("INSERT INTO l_qualif_anal (code_q, libelle) VALUES ('1', 'Correcte')"));
    c.exec(QStringLiteral("INSERT INTO l_statut_anal (code_statut, libelle) VALUES ('A', 'Brute'), ('1', 'Contrôlée')"));
    c.exec(QStringLiteral("INSERT INTO l_fract_anal (cdfractionanalysee, lbfractionanalysee) VALUES ('23', 'Eau brute'),"
                          " ('3', 'Phase aqueuse')"));
    c.exec(QStringLiteral("INSERT INTO l_intervenant (code_intervenant, nom) VALUES (0, 'Inconnu')"));
}

// A temporary folder that holds the calculation logs and the grids' layout
// files while the driver runs.
class DriverFolder {
public:
    DriverFolder()
        : m_path(m_dir.path() + QLatin1Char('/'))
        , m_logs(results::CalcLogSettings{[p = m_path] { return p; }, [p = m_path] { return p; },
                                          [] { return QDateTime::currentDateTime(); }})
    {
        consultation::layoutFolder() = [p = m_path] { return p; };
    }

private:
    QTemporaryDir m_dir;
    QString m_path;
    results::CalcLogSettingsScope m_logs;
};

// The window on a plant, today being 30 June 2024, shown, on the period
// entry `period`.
inline std::unique_ptr<TFicheConsultationAnalyse> openWindow(const QString& plant, int period)
{
    auto w = std::make_unique<TFicheConsultationAnalyse>(nullptr, plant, QStringLiteral("Toutes"), QDate(2024, 6, 30),
                                                         true);
    w->show();
    w->Periode->setCurrentIndex(period);
    emit w->Periode->activated(period);
    return w;
}

} // namespace quendal::benchconsultation
