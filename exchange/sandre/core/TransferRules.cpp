// The rules of the transfers that need no database: the status rule of a
// measurement met again, the organisations of a measurement, the owner,
// operator and agency of a new plant.

#include "exchange/sandre/core/ImportTransfers.h"

namespace quendal::sandre {

namespace {

const QString kNoOrganisation = QStringLiteral("00000000000000");

// Rank of a one-letter status in "ABCD", A being 0 and D 3. Any other text gives -1. The size test
// stops an empty status from ranking as A, since indexOf finds an empty string at 0.
int rank(const QString& status)
{
    static const QString order = QStringLiteral("ABCD");
    return status.size() == 1 ? int(order.indexOf(status)) : -1;
}

} // namespace

bool statusMayReplace(const QString& stored, const QString& file)
{
    // Only the first letter counts, so a stored "B2" ranks as B.
    const int s = rank(stored.left(1));
    const int f = rank(file.left(1));
    // Statuses outside "A" to "D" (an empty one included) never refuse.
    if (s < 0 || f < 0)
        return true;
    // Stored B (1) with file C (2) or B (1) gives true; stored C (2) with file A (0) gives false.
    return f >= s;
}

RowOrganisations SetIntervenant(PreviousOrganisations& previous, const QString& PRODUCTEUR,
                                const QString& LABORATOIRE, const QString& PRELEVEUR,
                                const OrganisationResolver& resolve)
{
    RowOrganisations keys;
    // Each role tries the fixed code first, then the previous call's same code, then an earlier
    // role of this row with the same code, and only then the resolver. Three equal new codes
    // therefore resolve once.
    if (PRODUCTEUR == kNoOrganisation)
        keys.PRODUCTEUR = 0;
    else if (PRODUCTEUR == previous.PROD_CODE)
        keys.PRODUCTEUR = previous.PROD_PREV;
    else
        keys.PRODUCTEUR = resolve(PRODUCTEUR);

    if (LABORATOIRE == kNoOrganisation)
        keys.LABORATOIRE = 0;
    else if (LABORATOIRE == previous.LABO_CODE)
        keys.LABORATOIRE = previous.LABO_PREV;
    else if (LABORATOIRE == PRODUCTEUR)
        keys.LABORATOIRE = keys.PRODUCTEUR;
    else
        keys.LABORATOIRE = resolve(LABORATOIRE);

    if (PRELEVEUR == kNoOrganisation)
        keys.PRELEVEUR = 0;
    else if (PRELEVEUR == previous.PREL_CODE)
        keys.PRELEVEUR = previous.PREL_PREV;
    else if (PRELEVEUR == PRODUCTEUR)
        keys.PRELEVEUR = keys.PRODUCTEUR;
    else if (PRELEVEUR == LABORATOIRE)
        keys.PRELEVEUR = keys.LABORATOIRE;
    else
        keys.PRELEVEUR = resolve(PRELEVEUR);

    // A resolver's -1 becomes 0 only after the reuses, so both the returned keys and the keys kept
    // in previous for the next call hold 0.
    for (int* key : {&keys.PRODUCTEUR, &keys.LABORATOIRE, &keys.PRELEVEUR})
        if (*key == -1)
            *key = 0;
    previous = {PRODUCTEUR, LABORATOIRE, PRELEVEUR, keys.PRODUCTEUR, keys.LABORATOIRE, keys.PRELEVEUR};
    return keys;
}

// Here an unresolved code gives a null QVariant, not 0 as in SetIntervenant. An empty code never
// reaches the resolver.
QVariant ownerCode(const QString& CODE_MO, const OrganisationResolver& resolve)
{
    if (CODE_MO == kNoOrganisation)
        return 0;
    if (CODE_MO.isEmpty())
        return {};
    const int key = resolve(CODE_MO);
    return key == -1 ? QVariant() : QVariant(key);
}

QVariant operatorCode(const QString& CODE_EX, const QString& CODE_MO, const QVariant& owner,
                      const OrganisationResolver& resolve)
{
    if (CODE_EX == kNoOrganisation)
        return 0;
    if (CODE_EX.isEmpty())
        return {};
    // The owner value passes through unchanged, null included, so it must come from ownerCode on
    // the same CODE_MO.
    if (CODE_EX == CODE_MO)
        return owner;
    const int key = resolve(CODE_EX);
    return key == -1 ? QVariant() : QVariant(key);
}

QVariant agencyCode(const QString& S_C_INSEE, const std::function<int()>& agency)
{
    if (S_C_INSEE == QLatin1String("00000"))
        return 0;
    if (S_C_INSEE.isEmpty())
        return {};
    const int key = agency();
    return key == -1 ? QVariant() : QVariant(key);
}

} // namespace quendal::sandre
