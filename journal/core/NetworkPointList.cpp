#include "journal/core/NetworkPointList.h"

namespace quendal::journal {

QString networkCodeOf(db::Connection& connection, const QString& step)
{
    return connection
        .scalar(QStringLiteral("SELECT SY_SANDRE FROM T_STEP WHERE (S_ID = :S_ID)"), {{QStringLiteral("S_ID"), step}})
        .toString();
}

QString networkPointsSql()
{
    // The number after the letter is read only when it is all digits: a
    // localisation code of another shape sorts after the numbered ones of
    // its letter, by its text, instead of failing the list.
    return QStringLiteral(
        "SELECT A.*,B.LIBELLE,B.CATEGORIE,B.FILE,"
        "CAST(CASE WHEN (A.PMO_LOC_GLOBALE = 'A1') OR (A.PMO_LOC_GLOBALE = 'R1') THEN TRIM(C.LIBELLE) ELSE 'N/A' END"
        " AS VARCHAR(50)) AS LIBELLEDO,"
        "CAST(CASE WHEN (A.PMO_LOC_GLOBALE = 'A1') OR (A.PMO_LOC_GLOBALE = 'R1') THEN CASE WHEN A.PMO_TYPE_DO = 'U'"
        " THEN 'Unitaire/Mixe' ELSE 'Séparatif' END ELSE 'N/A' END AS VARCHAR(50)) AS LIBELLEDO2"
        " FROM T_PT_MESURE A,L_TYPE_LOCPT B,L_TYPE_DO C"
        " WHERE (A.CODE_OUVRAGE = :CODE_OUVRAGE) AND (A.TYPE_OUVRAGE <> 'STEP') AND (A.TYPE_OUVRAGE_LOC = '2')"
        " AND (A.PMO_LOC_GLOBALE = B.CODE) AND (A.PMO_TAILLE = C.CODE) AND (B.CATEGORIE <> 'P')"
        " ORDER BY A.TYPE_OUVRAGE_LOC DESC,B.TYPE_OUVRAGE,SUBSTRING(A.PMO_LOC_GLOBALE,1,1),"
        "CASE WHEN SUBSTRING(A.PMO_LOC_GLOBALE,2) ~ '^[0-9]+$' THEN CAST(SUBSTRING(A.PMO_LOC_GLOBALE,2) AS DECIMAL)"
        " END NULLS LAST,A.PMO_LOC_GLOBALE,A.PMO_CODE,A.CODE_PTM");
}

} // namespace quendal::journal
