#pragma once

// The load divisor of a parameter: COEF_FLUX of the unit its water results
// are expressed in (L_J_PARAM_UNITE.CODE_UNITE_T). A flux is flow ×
// concentration / divisor; a mean concentration is divisor × flux / flow.

#include <QHash>
#include <QString>

namespace quendal::db {
class Connection;
}

namespace quendal::results {

// Asked once per parameter and run.
class FluxCoefficients {
public:
    explicit FluxCoefficients(db::Connection& connection) : m_connection(connection) {}

    // A parameter may have several unit rows: the one of the lowest measured
    // unit code (CODE_UNITE_S) counts. No row: 0 (no divisor).
    double of(const QString& param);

private:
    db::Connection& m_connection;
    QHash<QString, double> m_cache;
};

} // namespace quendal::results
