#pragma once

// The plant card's surprise inspections (sibling edition), without their
// window: the results of finality "9" of the plant's points, entered one
// value at a time on the plant's logical and regulatory points and stored in
// T_MESURES_STEP as computed rows (PAR_CALCUL "O"), which the regulatory
// point computation never deletes. A row is written, moved and deleted by
// its full key (point, date, finality, parameter, analysed fraction).

#include <QDate>
#include <QDateTime>
#include <QString>
#include <QStringList>

namespace quendal::db {
class Connection;
}

namespace quendal::plant {

// A drop-down list: entry i shows texts[i] and stands for codes[i].
struct InspectionList {
    QStringList texts;
    QStringList codes;
};

// The plant's logical and regulatory points ("PMO_CODE|PMO_LIBELLE"), by the
// letter then the number of their location.
InspectionList inspectionPoints(db::Connection& c, const QString& step);
// The frequent parameters ("CODE|LIB_LONG").
InspectionList inspectionParameters(db::Connection& c);
// The remark codes in use (their mnemonic).
InspectionList inspectionRemarks(db::Connection& c);

// The list of the plant's results: parameter :S_ID, and with `withYear`
// :DEBUT and :FIN (1 January of the year and of the next). Rows CODE_PTM,
// PMO_LIBELLE, PMO_LOC_GLOBALE, LIB_LONG, DATE_MESURE, SIGNE, VALEUR,
// LIBELLE (unit), then the key's CODE_PARAM, CODE_REM and F_ANALYSEE; a row
// whose unit or remark code is unknown is not listed.
QString inspectionListSql(bool withYear);

// The unit column of a point's location file: "E" and "R" CODE_UNITE_T, "B"
// CODE_UNITE_TB, any other CODE_UNITE_TM.
QString unitColumnOfFile(const QString& file);
// The unit of a parameter at a point, by the point's location: its label
// (`kind` "L") or its code ("C"); empty when the point or the unit is unknown.
QString inspectionUnit(db::Connection& c, int codePtm, const QString& param, const QString& kind);

// A result as the entry panel gives it.
struct InspectionEntry {
    QDate date;
    int codePtm = 0;
    QString codeParam;
    QString codeRem;
    double value = 0;
    int laboratory = -1; // the plant's laboratory, -1 for none
};

// The key of a stored result (finality "9").
struct InspectionKey {
    int codePtm = 0;
    QDateTime date;
    QString codeParam;
    QString fraction;
};

// The outcome of a write: done, refused because the key exists, or failed
// with the server's message. Nothing is written when it is not done.
struct InspectionWrite {
    bool ok = false;
    bool duplicate = false;
    QString message;
};
// The text shown for a write that was not done: "Cette mesure existe déjà"
// for a key conflict, "Erreur d'enregistrement (...)" otherwise.
QString inspectionWriteMessage(const InspectionWrite& w);

InspectionWrite insertInspection(db::Connection& c, const InspectionEntry& entry);
// Replaces the row of `old` by the entry (the key may move).
InspectionWrite updateInspection(db::Connection& c, const InspectionKey& old, const InspectionEntry& entry);
InspectionWrite deleteInspection(db::Connection& c, const InspectionKey& key);

// True when the entry panel can show a listed row: its point, parameter and
// remark are entries of the panel's lists.
bool panelCanShow(const InspectionList& points, const InspectionList& parameters, const InspectionList& remarks,
                  int codePtm, const QString& param, const QString& remark);

} // namespace quendal::plant
