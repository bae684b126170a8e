#pragma once

// The dated comments of a plant ("STEP"/"3") or of its collection system
// ("COLL"/"2", the code T_STEP.SY_SANDRE), without their windows: one
// T_COMMENTAIRE row per comment, over a period from a first to a last day,
// finality "1". Several comments may share a period. A year lists the
// comments whose period meets it; the years offered are those in which a
// comment begins or ends. Nothing is recomputed.

#include "journal/core/JournalList.h"

#include <QDate>
#include <QString>

#include <optional>

namespace quendal::journal {

inline constexpr char kCommentFirstRequired[] = "La date de début doit être renseignée !";
inline constexpr char kCommentLastRequired[] = "La date de fin doit être renseignée !";
inline constexpr char kCommentOrder[] = "La date de début doit être inférieure ou égale à la date de fin !";
inline constexpr char kCommentTextRequired[] = "Veuillez saisir un commentaire !";
// %1: the database's message.
inline constexpr char kCommentTaken[] = "Un commentaire existe déjà pour cette période ! (%1)";

struct Comment {
    QDate debut;
    QDate fin;
    QString text;
};

struct CommentSave {
    enum class Status {
        Saved,
        FirstRequired, // first day before 1 January 1950
        LastRequired,  // last day before 1 January 1950
        FirstAfterLast,
        TextRequired,  // blank once trimmed
        Taken,         // a unique rule of the database refused it
        Gone,          // the comment modified is no longer there (another workstation)
        Failed,        // another refusal of the database
    };
    Status status = Status::Saved;
    QString message;
    // The saved comment's code.
    int code = 0;
    bool saved() const { return status == Status::Saved; }
};

class CommentJournal {
public:
    // `network` false: the plant's comments; true: its collection system's.
    CommentJournal(db::Connection& connection, bool network, const QString& step);

    bool network() const { return m_network; }
    const QString& code() const { return m_code; }
    const QString& name() const { return m_name; }
    QString caption(int count) const;

    // The list: a year lists the comments whose period meets it.
    JournalList list() const;
    // The years in which a comment begins or ends, newest first.
    QList<int> readYears() const;
    // The default days of a new comment: the latest first day, today
    // without any comment.
    QDate lastDate() const;
    std::optional<Comment> read(int code) const;

    // Adds (`code` 0) or modifies a comment, after its checks in order.
    CommentSave save(const Comment& comment, int code);
    // Deletes a comment. False, with the database's message in `error`,
    // when the database refused: the comment stays.
    bool remove(int code, QString* error = nullptr);

private:
    QString ofWork() const;
    db::Params workParams() const;

    db::Connection& m_connection;
    bool m_network;
    QString m_code;
    QString m_name;
};

} // namespace quendal::journal
