/*
 * Builds SourceError, keeping the QString message beside what() text.
 */
#include "platform/mdb/TableSource.h"

namespace quendal::mdb {

SourceError::SourceError(const QString& message) : std::runtime_error(message.toStdString()), m_message(message) {}

} // namespace quendal::mdb
