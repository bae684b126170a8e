#pragma once

// Why a parameter's yearly conformity is what it is: the texts of the two
// explanation windows the conformity tab opens on a double-click, for the
// national obligations (T_RESULT_A.CONF_EU against T_OBLIG_E) and for the
// local ones (CONF against T_OBLIG_L). The builders are pure; the readers
// take the year's rows and build.

#include <QString>
#include <QStringList>

namespace quendal::db {
class Connection;
}

namespace quendal::plant {

// The lines of an explanation window.
struct Explanation {
    QString caption;    // the window's title
    QString type;       // "Type : ..."
    QString verdict;    // "Conformité : ..."
    QStringList legend; // the names used in the verdict and what they mean
    bool operator==(const Explanation&) const = default;
};

// The national columns of a year's result (FINALITE1 "N" before "O").
struct NationalResult {
    QString CONF_EU;
    double NB_MES_RH_EU = 0;
    double NB_MES_D_EU = 0;
    double NB_TOL_EU = 0;
    double MOY_C_CN = 0;
    double MOY_R_CN = 0;
};
// The year's national obligation of the parameter (0 when missing).
struct NationalObligation {
    double C_MAX_S = 0;
    double R_ELIM_MIN = 0;
};
// Total phosphorus (1350) and total nitrogen (1551) are judged on the yearly
// mean, the others on every sample.
Explanation nationalExplanation(const QString& param, const NationalResult& result,
                                const NationalObligation& obligation);

// The local columns of a year's result (FINALITE1 "O").
struct LocalResult {
    QString CONF;
    double NB_MES_RH = 0;
    double NB_MES_D = 0;
    double NB_TOL = 0;
    double MOY_C_CG = 0;
    double MOY_R_CG = 0;
    double MOY_F_CG = 0;
};
// The general case of the year's local obligation (0 and no algorithm when
// missing); TYPE_ALGO "M" judges the yearly mean.
struct LocalObligation {
    double C_MAX_S = 0;
    double F_MAX_S = 0;
    double R_ELIM_MIN = 0;
    QString TYPE_ALGO;
};
Explanation localExplanation(const LocalResult& result, const LocalObligation& obligation);

// The windows' texts of a plant, parameter and year, from the database.
Explanation readNationalExplanation(db::Connection& c, const QString& step, const QString& param, int year);
Explanation readLocalExplanation(db::Connection& c, const QString& step, const QString& param, int year);

} // namespace quendal::plant
