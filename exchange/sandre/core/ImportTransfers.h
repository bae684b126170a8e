#pragma once

// The transfers of the SANDRE import: once a file is staged (ImportStaging.h)
// and the import mode settled, they merge the staged rows into the plant
// tables, in this order: the emitter (Import_EMT), the plants (Import_ODP),
// the measurement points (Import_PMO), the measurements (Import_001_and_002),
// the events of points (Import_EVO_PTM), the sludge and by-product
// destinations (Import_VLC), the reuse volumes (Import_REUT), the comments
// (Import_OPE) and the events of works (Import_EVO). In Replace mode the
// deletion of the imported rows of the staged period (DeleteBeforeImport)
// comes before them.
//
// Each transfer runs inside the caller's transaction (a savepoint of its own
// when one is open) and writes its counts to the import log. Existence and
// status tests read the stored keys of the staged works at once, never one
// query per staged row; rows are written in batches of 10,000 (COPY). A row
// the database refuses is undone alone and logged with the transfer's
// message, and only the rows written are counted.

#include <QHash>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <functional>
#include <optional>

namespace quendal::sandre {

class ImportRun;

// ------------------------------------------------------------------ rules

// The status rule of an analysis met again in Replace mode: an import never
// lowers a stored status of the range "A" < "B" < "C" < "D". `stored` and
// `file` are the first characters of the stored and of the file's status
// (empty when none). True when the file's status may replace the stored one.
bool statusMayReplace(const QString& stored, const QString& file);

// The key of an organisation, -1 when none: resolves one organisation code
// of the current work.
using OrganisationResolver = std::function<int(const QString& code)>;

// The organisation codes of the previous staged row and the keys resolved
// for them: consecutive rows naming the same organisations are not looked
// up again.
struct PreviousOrganisations {
    QString PROD_CODE, LABO_CODE, PREL_CODE;
    int PROD_PREV = -1, LABO_PREV = -1, PREL_PREV = -1;
};

struct RowOrganisations {
    int PRODUCTEUR = 0;
    int LABORATOIRE = 0;
    int PRELEVEUR = 0;
};

// The producer, laboratory and sampler keys of one staged measurement: a
// code of fourteen zeros gives 0; the same code as the same role on the
// previous row gives that row's key; the laboratory equal to this row's
// producer, or the sampler equal to its producer or else to its laboratory,
// gives that key; otherwise the resolver's. A key of -1 becomes 0. The
// codes and keys then become the previous ones.
RowOrganisations SetIntervenant(PreviousOrganisations& previous, const QString& PRODUCTEUR,
                                const QString& LABORATOIRE, const QString& PRELEVEUR,
                                const OrganisationResolver& resolve);

// The owner of a new plant: 0 for "00000000000000", NULL for no code,
// else the resolved key (NULL when it cannot be resolved).
QVariant ownerCode(const QString& CODE_MO, const OrganisationResolver& resolve);
// The operator: 0 for "00000000000000", NULL for no code, the owner's value
// for the owner's code, else the resolved key (NULL when none).
QVariant operatorCode(const QString& CODE_EX, const QString& CODE_MO, const QVariant& owner,
                      const OrganisationResolver& resolve);
// The water agency: 0 for the commune "00000", NULL for no commune, else the
// agency of the commune's basin (`agency` gives -1 when none: NULL).
QVariant agencyCode(const QString& S_C_INSEE, const std::function<int()>& agency);

// --------------------------------------------------------- organisations

// The organisations staged for the works (P_INTERVENANT), resolved against
// L_INTERVENANT: by SIRET number when the staged scheme is "SI", by SANDRE
// code otherwise; organisations sharing a code give the lowest key. An
// organisation not found is added with its code and name ("Erreur ajout
// intervenant [%s]" when the database refuses it). Each work and code is
// resolved once per file.
class Organisations {
public:
    explicit Organisations(ImportRun& run);

    // The key of the organisation staged for the work under that code, -1
    // when none is staged (or it cannot be added).
    int GetIntervenant(const QString& CODE_OUVRAGE, const QString& TypeIntervenant);

private:
    struct Staged {
        QString NOM;
        QString TYPE_CODE;
    };
    void load();
    int find(const QString& code, bool siret);

    ImportRun& m_run;
    bool m_loaded = false;
    QHash<QString, Staged> m_staged;   // by work and code
    QHash<QString, int> m_resolved;    // by work and code
    QHash<QString, int> m_found;       // by scheme and code
};

// ------------------------------------------------------------- transfers

// The file's emitter into L_INTERVENANT when no organisation has its code
// (an emitter without code is not added).
void Import_EMT(ImportRun& run);
// The plants the database does not know, each with its discharge and its
// other-parameters rows (the three rows in one savepoint); the collection
// systems it does not know are told (a box in file mode, after the file).
void Import_ODP(ImportRun& run, Organisations& organisations);
// The measurement points the database does not know.
void Import_PMO(ImportRun& run);

// The measurement points of the database, by code, work and kind of work
// (the lowest CODE_PTM when several match), read after Import_PMO.
class PointIndex {
public:
    void load(ImportRun& run);
    // CODE_PTM, or -1.
    int find(const QString& PMO_CODE, const QString& CODE_OUVRAGE, const QString& TYPE_OUVRAGE_LOC) const;

private:
    QHash<QString, int> m_points;
};

// The measurements: inserted when not stored, in Replace mode updated under
// the status rule; a measurement whose point is missing is left out, one
// log line per point. Their points are those of the database once
// Import_PMO is done.
void Import_001_and_002(ImportRun& run, Organisations& organisations);
// The events of measurement points.
void Import_EVO_PTM(ImportRun& run, const PointIndex& points);
// The sludge and by-product destinations with their connections.
void Import_VLC(ImportRun& run);
// The yearly reuse volumes of plants.
void Import_REUT(ImportRun& run);
// The comments of works.
void Import_OPE(ImportRun& run);
// The events of works.
void Import_EVO(ImportRun& run);

// Replace mode: deletes the stored events, point events (collection
// systems), reuse volumes (plants) and imported sludge and by-product
// destinations of the work over the span its staged rows cover, with the
// connections no destination uses any more. A statement the database
// refuses is undone alone and logged with its message.
void DeleteBeforeImport(ImportRun& run, const QString& OUVRAGE, const QString& aType);

} // namespace quendal::sandre
