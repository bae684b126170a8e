#pragma once

// Which office suites this workstation has.

#include <QString>

namespace quendal {

// The version of Microsoft Office, or -1 when it is not installed (always, on
// this platform); `description` gets the text shown to the user.
int GetOfficeVersion(QString* description = nullptr);

// The version of LibreOffice with its bitness, such as "7.4.7 (64 Bits)", or
// an empty text when it is not installed.
QString GetLibreOfficeVersion();

} // namespace quendal
