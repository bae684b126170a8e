#pragma once

// The export log of one document: which plants and collection systems it
// holds and every piece of data left out, with the rule's code and its
// description from L_REGLES_METIER. The lines are kept until the document
// is saved; the log is then written whole in place of the older one (UTF-8,
// CR LF), or the older one removed when the document left nothing to say.

#include <QDate>
#include <QHash>
#include <QString>
#include <QStringList>

namespace quendal::db {
class Connection;
}

namespace quendal::sandre {

class ExportLog {
public:
    explicit ExportLog(db::Connection& connection);

    // "Station : <code> <name>".
    void WriteLogSteps(const QString& plant, const QString& name);
    // "Système de collecte : <code> <label>" of the plant's collection system.
    void WriteLogRes(const QString& plant);
    // A measurement or an analysis left out by a rule, at a plant's point
    // (`workLocation` "3") or at a collection system's.
    void WriteLogPtmXML(const QString& CodeErreur, const QDate& Date_Mesure, const QString& Finalite,
                        const QString& PMO_Code, const QString& S_ID, const QString& workLocation);
    // A characteristic value left out by a rule.
    void WriteLogVlcXML(const QString& CodeErreur, const QDate& Date_Mesure, const QString& S_ID);
    // A parameter without reference unit for a unit column: its values go
    // out in their stored unit.
    void missingUnit(const QString& parameter, const QString& storedUnit);
    // A value that is not a finite number, left out.
    void nonFinite(const QString& parameter, const QString& work, const QString& point, const QDate& date);

    const QStringList& lines() const { return m_lines; }
    bool isEmpty() const { return m_lines.isEmpty(); }

    // Writes the lines at `path` in one piece (or removes the file there when
    // there is none). Raises FileError.
    void save(const QString& path) const;

private:
    QString description(const QString& code);

    db::Connection& m_connection;
    QStringList m_lines;
    QHash<QString, QString> m_descriptions;
};

// "DD/MM/YYYY".
QString logDate(const QDate& date);

} // namespace quendal::sandre
