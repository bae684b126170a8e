#pragma once

// The reference rows the formula computations consult for every value they
// write: locations (L_TYPE_LOCPT), parameter kinds and in-situ flags
// (L_PARAM_AS) and the parameters' units (L_J_PARAM_UNITE with L_UNITES),
// read once per run on the run's connection.

#include <QHash>
#include <QString>

namespace quendal::db {
class Connection;
}

namespace quendal::formulas {

// The unit column of a point's location family: "E" or "R" (water)
// CODE_UNITE_T, "B" (sludge) CODE_UNITE_TB, any other CODE_UNITE_TM.
enum class UnitColumn { Water, Sludge, Other };
UnitColumn unitColumnOfFile(const QString& file);

class ReferenceLists {
public:
    struct Location {
        QString categorie;
        QString file;
        QString fraction; // F_ANALYSEE
        QString support;
    };

    void load(db::Connection& connection);

    // Empty values when the code has no row.
    Location location(const QString& code) const { return m_locations.value(code); }
    // TYPE_PARAM of the parameter ("D", "C", "A", "Q", "G"), empty when none.
    QString typeParam(const QString& param) const { return m_params.value(param).type; }
    // INSITUANALYSE of the parameter (GetInSitu).
    QString inSitu(const QString& param) const { return m_params.value(param).inSitu; }
    // The parameter's unit code in a unit column (GetUnite with "C"): the
    // unit of its first row by source unit; empty when none.
    QString unit(const QString& param, UnitColumn column) const;

    // For tests.
    void setLocation(const QString& code, const Location& location) { m_locations.insert(code, location); }
    void setParam(const QString& code, const QString& type, const QString& inSitu = QStringLiteral("1"))
    {
        m_params.insert(code, Param{type, inSitu});
    }
    void setUnit(const QString& param, UnitColumn column, const QString& unit);

private:
    struct Param {
        QString type;
        QString inSitu;
    };
    QHash<QString, Location> m_locations;
    QHash<QString, Param> m_params;
    QHash<QString, QString> m_units; // param + '\n' + column
};

} // namespace quendal::formulas
