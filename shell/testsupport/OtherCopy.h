#pragma once

#include "platform/db/Connection.h"

#include <QString>

namespace quendal::testsupport {

// Another copy of the program running on the test's database: a connection
// of its own that holds its copy key, and writes plant lock rows as such a
// copy does (its card open, its import running). Its rows lock for as long
// as it runs; end() stops it, as a copy that closed or was killed.
class OtherCopy {
public:
    explicit OtherCopy(const db::ConnectionParams& params);

    // A lock row of this copy: `state` "C" for a card, "I" for an import.
    void lock(const QString& plant, const QString& workstation, const QString& state = QStringLiteral("C"));
    db::Connection& connection() { return m_connection; }
    // Closes the connection, and returns once the server has let go of its
    // key: its rows then lock nothing.
    void end();

private:
    db::Connection m_connection;
};

} // namespace quendal::testsupport
