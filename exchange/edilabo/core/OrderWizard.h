#pragma once

// What the order wizard reads: the plants, the laboratories of a plant, and
// the three checks before an order form opens (the installation's own
// organisation and the laboratory can be named in a file; the plant has a
// parameter analysed in a laboratory at one of its physical points).

#include <QList>
#include <QString>

#include <optional>

namespace quendal::db {
class Connection;
}

namespace quendal::edilabo {

struct WizardEntry {
    QString code;
    QString name;
};

// Every plant, by name.
QList<WizardEntry> wizardPlants(db::Connection& connection);
// The plant's first and second laboratories (S_CODE_LABO, S_CODE_LABO2) that
// exist as organisations, by name, each once; `code` is CODE_INTERVENANT.
QList<WizardEntry> wizardLaboratories(db::Connection& connection, const QString& plant);

// The refusal of an order, in the order of the checks, or nothing when the
// order form may open.
std::optional<QString> orderRefusal(db::Connection& connection, const QString& plant, int laboratory);

// The three checks, each true when it passes.
bool GetSignature(db::Connection& connection);
bool GetLaboratoire(db::Connection& connection, int laboratory);
bool GetPMO(db::Connection& connection, const QString& plant);

} // namespace quendal::edilabo
