#pragma once

#include <QString>

#include <stdexcept>

namespace quendal::office {

// Why an office document could not be read, filled or written: the French
// text to show ("la feuille « Bilan » n'existe pas", "le fichier ... est
// endommagé (...)").
class DocumentError : public std::runtime_error {
public:
    explicit DocumentError(const QString& message) : std::runtime_error(message.toStdString()), m_message(message) {}
    const QString& message() const { return m_message; }

private:
    QString m_message;
};

} // namespace quendal::office
