#pragma once

// The laboratory order file: the request that the installation's own
// organisation (the sender) sends to a laboratory for the samples of one
// day at the physical points of one plant, in the EDILABO scenario
// COM_LABO version 1, written as UTF-8 (with a byte-order mark, CR LF) in
// the folder the user chose, with its ZIP archive beside it (one deflated
// entry, the file under its bare name).
//
// The order's selection becomes parameter groups (T_GROUPE, one per
// distinct selection, a stored selection keeping its code) and the points'
// last-order flags (J_PMO_PARAM.ETAT), which the next order form ticks
// again. The groups, the flags and both files go together: the database
// work is committed only once the archive and the file are in place, and a
// failure (raised: DbError, FileError, ZipError) leaves the database and
// any former files of the same name as they were. New group codes are
// drawn under a lock of T_GROUPE, so that two workstations never draw the
// same one.

#include "exchange/edilabo/core/OrderSelection.h"
#include "exchange/sandre/core/FctAssainWriter.h"
#include "exchange/sandre/core/XmlLineWriter.h"

#include <QDate>
#include <QList>
#include <QMap>
#include <QString>

namespace quendal::db {
class Connection;
}

namespace quendal::edilabo {

// The scenario's namespace, on the SANDRE exports' server.
inline const QString kComLaboNamespace = sandre::kSandreNamespaceServer + QStringLiteral("/scenario/com_labo/1");

// An organisation in an exchange file: "SANDRE" and the trimmed SANDRE code
// when there is one, else "SIRET" and the trimmed SIRET number, else
// "NONE" and "NONE"; its name trimmed.
struct OrderIdentity {
    QString scheme = QStringLiteral("NONE");
    QString code = QStringLiteral("NONE");
    QString name;
};
OrderIdentity identityOf(const QString& CODE_SAND, const QString& CODE_SIRET, const QString& NOM);

struct OrderRequest {
    QString step;        // S_ID of the plant
    QString stepName;    // its S_NOM
    QDate date;          // the order date
    QDate datePrel;      // the sampling date
    int laboratory = 0;  // CODE_INTERVENANT of the laboratory
    QString FINALITEP;   // "AS" (self-monitoring) or "R" (micropollutant campaign)
    QList<OrderTab> tabs;
};

// "AS" for the order type 0, "R" for any other.
QString finalityOfType(int aType);

// The day that names the file and dates it, and the order number (drawn
// from 1 to 10,000 when 0).
struct OrderClock {
    QDate today = QDate::currentDate();
    int orderNumber = 0;
};

// "Commande_", the first 30 characters of the laboratory's mnemonic (left
// out when blank) and "_", the day as YYYYMMDD, "_", the plant, "_", the
// order number, ".xml"; the characters a file name cannot hold replaced
// by "_" in the mnemonic and the plant.
QString orderFileName(const QString& MNEMONIQUE, const QDate& today, const QString& step, int number);

struct OrderResult {
    bool ordered = false;       // false: nothing ticked, no file written
    QString xml;
    QString zip;
    QMap<int, QString> groups;  // the groups of the order, by code
};

// Writes the order in `aDir`. Nothing ticked: the flags of every point go
// to "N", no file is written, and the user is told ("Aucun paramètre n'a
// été sélectionné !"). Written: the user is told where the file and its
// archive are (orderWrittenMessage). The status bar follows the lines
// through `progress`.
OrderResult ExportXML(db::Connection& connection, const OrderRequest& request, const QString& aDir,
                      const OrderClock& clock = {}, const sandre::XmlLineWriter::Progress& progress = {});

// "Commande correctement terminée." and the paths of the order file and of
// its archive, each on its line.
QString orderWrittenMessage(const OrderResult& result);

} // namespace quendal::edilabo
