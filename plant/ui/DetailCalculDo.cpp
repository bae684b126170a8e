/*
 * Builds a read-only table of the overflow points for year A and the collection system given by
 * SY_SANDRE and S_ID. The constructor binds an in-memory dataset to a grid, reads the overflow
 * detail once, copies each row into the dataset and then titles the columns. The five year
 * columns, ANNEE to ANNEEN4, hold year A and the four years before it, so column k is headed with
 * year A minus k.
 */
#include "plant/ui/DetailCalculDo.h"

#include "plant/core/OverflowDetail.h"
#include "plant/ui/ResultWidgets.h"
#include "platform/db/Dataset.h"
#include "shell/core/ModuleDonnees.h"
#include "toolkit/ui/EnhancedDBGrid.h"

#include <QVBoxLayout>

namespace quendal {

TFicheDetailCalculDo::TFicheDetailCalculDo(QWidget* aOwner, int A, const QString& SY_SANDRE, const QString& S_ID)
    : QDialog(aOwner, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
                          | Qt::WindowCloseButtonHint)
{
    setWindowTitle(QStringLiteral("Détails des calculs pour le système de collecte"));
    resize(921, 451);
    // These are the field names of the five year columns, in the same order as each row's year
    // cells; the header loop below indexes this list by k.
    const QStringList years{QStringLiteral("ANNEE"), QStringLiteral("ANNEEN1"), QStringLiteral("ANNEEN2"),
                            QStringLiteral("ANNEEN3"), QStringLiteral("ANNEEN4")};
    QList<db::FieldInfo> fields{db::makeField(QStringLiteral("PMO_CODE"), db::FieldType::Text),
                                db::makeField(QStringLiteral("PMO_LIBELLE"), db::FieldType::Text),
                                db::makeField(QStringLiteral("ETAT"), db::FieldType::Text, 10)};
    for (const QString& y : years)
        fields.append(db::makeField(y, db::FieldType::Text, 15));
    LaRequete = new db::MemoryDataset(fields, this);
    LaGrille = resultGrid(this, 32);
    LaGrille->setDataset(LaRequete);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(LaGrille);

    // Each row's values are appended in field order: the three text columns first, then its year
    // cells, which must line up with the year list above.
    const plant::OverflowDetail detail = plant::readOverflowDetail(dataConnection(), A, SY_SANDRE, S_ID);
    LaRequete->open();
    for (const plant::OverflowDetailRow& r : detail.rows) {
        QVariantList values{r.PMO_CODE, r.PMO_LIBELLE, r.ETAT};
        for (const QString& cell : r.years)
            values.append(cell);
        LaRequete->appendRow(values);
    }
    LaRequete->first();
    LaRequete->setDisplayWidth(QStringLiteral("PMO_LIBELLE"), 32);
    setResultColumn(LaRequete, LaGrille, QStringLiteral("PMO_CODE"), QStringLiteral("Code du point"), Qt::AlignCenter);
    setResultColumn(LaRequete, LaGrille, QStringLiteral("PMO_LIBELLE"), QStringLiteral("Nom du point"));
    setResultColumn(LaRequete, LaGrille, QStringLiteral("ETAT"), QStringLiteral("Etat"), Qt::AlignCenter);
    // For example, with A = 2023 the column ANNEEN2 is headed "Année 2021".
    for (int k = 0; k < 5; ++k)
        setResultColumn(LaRequete, LaGrille, years[k], QStringLiteral("Année %1").arg(A - k), Qt::AlignCenter);
}

TFicheDetailCalculDo::~TFicheDetailCalculDo()
{
    // Detaches the grid from the dataset before the window's children, the dataset among them, are
    // destroyed.
    LaGrille->setDataset(nullptr);
}

} // namespace quendal
