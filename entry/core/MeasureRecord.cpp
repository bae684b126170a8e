/*
 * Builds and converts the analysis record of one grid cell. PointDefaults and buildDefaults give
 * the record a cell starts from. applyStoredRow then overlays a loaded row of T_MESURES_STEP,
 * where most blank columns keep the default. storedRow turns a record back into the values of the
 * row to insert, and isStored decides whether a cell is written at all. The order of
 * storedColumns(), the StoredColumn indexes and the put calls of putStoredRow must stay the same,
 * because rows are read by index and written by position.
 */
#include "entry/core/MeasureRecord.h"

#include "platform/db/Value.h"

namespace quendal::entry {

namespace {

// NULL, or an empty text (other values are never blank, and are not
// formatted to find it out).
bool isBlank(const QVariant& v)
{
    if (v.isNull())
        return true;
    if (v.typeId() == QMetaType::QString)
        return static_cast<const QString*>(v.constData())->isEmpty();
    return false;
}

// An empty text keeps the field's default, the same as a NULL does.
void copyText(const QVariant& v, QString& field)
{
    // Most values are text already (each row of a month goes through here).
    if (v.typeId() == QMetaType::QString) {
        const QString& text = *static_cast<const QString*>(v.constData());
        if (!text.isEmpty())
            field = text;
        return;
    }
    if (!isBlank(v))
        field = db::toText(v);
}

// A value that converts to an invalid date-time also keeps the default.
void copyDateTime(const QVariant& v, std::optional<QDateTime>& field)
{
    if (isBlank(v))
        return;
    const QDateTime dt = db::toDateTime(v);
    if (dt.isValid())
        field = dt;
}

void copyInteger(const QVariant& v, qint32& field)
{
    if (!isBlank(v))
        field = qint32(db::toInteger(v));
}

// A limit of 0, or none, is not given.
void copyLimit(const QVariant& v, std::optional<double>& field)
{
    // A 0 leaves the field as it was, so a limit already set is not cleared by a loaded 0.
    const double d = db::toDouble(v);
    if (d != 0)
        field = d;
}

// For a std::optional argument this overload is the more specialised one, so an empty optional
// becomes a null QVariant, which is NULL in the row.
template <typename T>
QVariant optionalValue(const std::optional<T>& v)
{
    return v ? QVariant::fromValue(*v) : QVariant();
}

template <typename T>
QVariant optionalValue(const T& v)
{
    return QVariant::fromValue(v);
}

} // namespace

// The RSDE finality ("11") takes the plant's second laboratory and every other finality takes
// S_CODE_LABO. For example, finalite "1" gives organisations.S_CODE_LABO.
PointDefaults PointDefaults::of(const QString& finalite, const QString& fraction, const QString& support,
                                const PlantOrganisations& organisations)
{
    PointDefaults d;
    d.finalite = finalite;
    d.fraction = fraction;
    d.support = support;
    d.laboratoire = finalite == kFinaliteRSDE ? organisations.S_CODE_LABO2 : organisations.S_CODE_LABO;
    d.producteur = organisations.S_CODE_EXPL;
    d.preleveur = organisations.S_CODE_PRELEV;
    return d;
}

PointDefaults PointDefaults::ofNetwork(const QString& fraction, const QString& support,
                                       const PlantOrganisations& organisations)
{
    // A network point uses the AS finality and only differs in kind, which makes buildDefaults
    // leave DHANALYSE empty.
    PointDefaults d = of(kFinaliteAS, fraction, support, organisations);
    d.kind = GridKind::Network;
    return d;
}

_T_MESURES_STEP buildDefaults(const QDate& day, const PointDefaults& point, const ColumnDefaults& column)
{
    const QDateTime midnight = db::naiveDateTime(day);
    _T_MESURES_STEP r;
    r.FINALITE = point.finalite;
    r.VALEUR = 0;
    r.CODE_REM = QStringLiteral("1");
    r.CODE_U = column.codeU;
    r.F_ANALYSEE = point.fraction;
    r.OF_ANALYSEE = point.fraction;
    r.METHODE = QStringLiteral("0");
    r.QUALIF = QStringLiteral("4");
    r.STATUT = QStringLiteral("A");
    r.ACCREANA = QStringLiteral("1");
    // Only plant points get an analysis time; network records keep DHANALYSE empty.
    if (point.kind == GridKind::Plant)
        r.DHANALYSE = midnight;
    r.INSITUANALYSE = column.insitu;
    r.LABORATOIRE = point.laboratoire;
    r.PRODUCTEUR = point.producteur;
    r.SUPPORT = point.support;
    r.DUREEPRLVT = QStringLiteral("00:00:00");
    r.PRELEVEUR = point.preleveur;
    r.CONFORMPRLVT = QStringLiteral("1");
    r.ACCREPRLVT = QStringLiteral("1");
    r.DHRECHANT = midnight;
    r.AGREANA = QStringLiteral("1");
    r.INCERTANA = 1;
    r.DHPRLVT = midnight;
    return r;
}

void restoreDefaults(_T_MESURES_STEP& record, const _T_MESURES_STEP& defaults)
{
    const double value = record.VALEUR;
    const QString loadedFraction = record.OF_ANALYSEE;
    // VALEUR and OF_ANALYSEE are read before the whole record is overwritten, then put back.
    record = defaults;
    record.VALEUR = value;
    record.OF_ANALYSEE = loadedFraction;
}

const QStringList& storedColumns()
{
    // Built once, at the first call.
    static const QStringList columns{
        QStringLiteral("CODE_PTM"),      QStringLiteral("DATE_MESURE"),  QStringLiteral("FINALITE"),
        QStringLiteral("CODE_PARAM"),    QStringLiteral("VALEUR"),       QStringLiteral("CODE_REM"),
        QStringLiteral("PAR_CALCUL"),    QStringLiteral("CODE_U"),       QStringLiteral("F_ANALYSEE"),
        QStringLiteral("METHODE"),       QStringLiteral("QUALIF"),       QStringLiteral("STATUT"),
        QStringLiteral("ACCREANA"),      QStringLiteral("COMANA"),       QStringLiteral("DHANALYSE"),
        QStringLiteral("INSITUANALYSE"), QStringLiteral("LABORATOIRE"),  QStringLiteral("LDANA"),
        QStringLiteral("LQANA"),         QStringLiteral("LSANA"),        QStringLiteral("PRODUCTEUR"),
        QStringLiteral("SUPPORT"),       QStringLiteral("DUREEPRLVT"),   QStringLiteral("PRELEVEUR"),
        QStringLiteral("CONFORMPRLVT"),  QStringLiteral("ACCREPRLVT"),   QStringLiteral("DHRECHANT"),
        QStringLiteral("AGREANA"),       QStringLiteral("INCERTANA"),    QStringLiteral("DHPRLVT"),
    };
    return columns;
}

void applyStoredRow(const QVariantList& row, _T_MESURES_STEP& r, GridKind kind)
{
    // A row shorter than its kind needs leaves the record untouched.
    if (row.size() < storedColumnCount(kind))
        return;
    // FINALITE, COMANA and VALEUR are taken even when blank; the other columns keep the default
    // when blank.
    r.FINALITE = db::toText(row[ColFinalite]);
    r.COMANA = db::toText(row[ColComana]);
    r.VALEUR = db::toDouble(row[ColValeur]);
    copyText(row[ColCodeRem], r.CODE_REM);
    copyText(row[ColCodeU], r.CODE_U);
    copyText(row[ColMethode], r.METHODE);
    copyText(row[ColQualif], r.QUALIF);
    copyText(row[ColStatut], r.STATUT);
    copyText(row[ColAccreana], r.ACCREANA);
    copyText(row[ColInsituAnalyse], r.INSITUANALYSE);
    copyText(row[ColSupport], r.SUPPORT);
    // OF_ANALYSEE follows the loaded fraction, so that the row stored under it can be found again.
    if (!isBlank(row[ColFAnalysee])) {
        r.F_ANALYSEE = db::toText(row[ColFAnalysee]);
        r.OF_ANALYSEE = r.F_ANALYSEE;
    }
    copyDateTime(row[ColDhAnalyse], r.DHANALYSE);
    copyInteger(row[ColLaboratoire], r.LABORATOIRE);
    copyInteger(row[ColProducteur], r.PRODUCTEUR);
    copyLimit(row[ColLdAna], r.LDANA);
    copyLimit(row[ColLqAna], r.LQANA);
    copyLimit(row[ColLsAna], r.LSANA);
    // Network rows stop here, and their sampling fields keep the defaults.
    if (kind == GridKind::Network)
        return;
    copyText(row[ColDureePrlvt], r.DUREEPRLVT);
    copyText(row[ColConformPrlvt], r.CONFORMPRLVT);
    copyText(row[ColAccrePrlvt], r.ACCREPRLVT);
    copyText(row[ColAgreana], r.AGREANA);
    copyDateTime(row[ColDhRechant], r.DHRECHANT);
    copyDateTime(row[ColDhPrlvt], r.DHPRLVT);
    copyInteger(row[ColPreleveur], r.PRELEVEUR);
    if (!isBlank(row[ColIncertana]))
        r.INCERTANA = db::toDouble(row[ColIncertana]);
}

bool isStored(const std::optional<double>& value, const _T_MESURES_STEP& record)
{
    // For example, CODE_REM "5" with no value is stored, while "1" with no value is not.
    return value.has_value() || record.CODE_REM.startsWith(QLatin1Char('0')) ||
           record.CODE_REM.startsWith(QLatin1Char('5'));
}

QVariantList storedRow(int codePtm, const QDate& day, const QString& codeParam, const _T_MESURES_STEP& r,
                       const std::optional<double>& value, GridKind kind)
{
    QVariantList row;
    row.reserve(storedColumnCount(kind));
    // Each value goes through optionalValue, so an empty optional value or date-time is appended
    // as NULL.
    putStoredRow(kind, codePtm, day, codeParam, r, value, [&row](const auto& v) { row.append(optionalValue(v)); });
    return row;
}

} // namespace quendal::entry
