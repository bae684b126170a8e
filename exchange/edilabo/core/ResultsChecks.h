#pragma once

// The checks of a laboratory's results against the database: the plant, the
// physical point, the sampling date, then the parameter, remark code,
// analysed fraction, method, unit and value of each analysis (a value that
// reads, and one given unless the remark code is that of an analysis not
// made or uncountable), the chain stopping at the first failure. The
// reference lists, plants, points and organisations the file names are read
// once, before the checks, and looked up in memory; the file's codes reach
// the database as bound values only.

#include "exchange/edilabo/core/Results.h"

#include <QHash>
#include <QSet>
#include <QString>

#include <optional>

namespace quendal::db {
class Connection;
}

namespace quendal::edilabo {

// A physical point of a plant.
struct ResultsPoint {
    QString CODE_OUVRAGE;
    QString PMO_LOC_GLOBALE;
    QString PMO_CODE;
};

struct ResultsParameter {
    QString INSITUANALYSE;
    QString SUBSTANCES;
};

class ResultsReferences {
public:
    // Reads what the file's codes name.
    void load(db::Connection& connection, const Reponse_EDILABO& results);

    bool hasPlant(const QString& code) const { return m_plants.contains(code); }
    // The plant's point of that key ("3" plant point of a STEP work).
    std::optional<ResultsPoint> point(int CODE_PTM, const QString& plant) const;
    const ResultsParameter* parameter(const QString& code) const;
    bool hasRemarque(const QString& code) const { return m_remarques.contains(code); }
    bool hasFraction(const QString& code) const { return m_fractions.contains(code); }
    bool hasMethode(const QString& code) const { return m_methodes.contains(code); }
    bool hasUnite(const QString& code) const { return m_unites.contains(code); }
    // L_TYPE_LOCPT.SUPPORT of a location, empty when none.
    QString support(const QString& location) const { return m_supports.value(location); }
    // The organisation the file names: by its SANDRE code (trimmed) when the
    // scheme is "SANDRE", else by its SIRET number; 0 when none has it.
    int organisation(const FileOrganisation& o) const;
    // Records an organisation added meanwhile.
    void addOrganisation(const FileOrganisation& o, int code);

private:
    QSet<QString> m_plants;
    QHash<int, ResultsPoint> m_points;
    QHash<QString, ResultsParameter> m_parameters;
    QSet<QString> m_remarques, m_fractions, m_methodes, m_unites;
    QHash<QString, QString> m_supports;
    QHash<QString, int> m_bySiret, m_bySandre;
};

// Runs the chain on one analysis of a sample: true when every check passes;
// the message of the failed check is set, the others are left empty.
bool checkAnalysis(const ResultsReferences& references, const Prelevement& sample, const Analyse& analyse,
                   CheckMessages& messages);

} // namespace quendal::edilabo
