#pragma once

// The French texts of failed HTTP calls: what failed, in words a user reads,
// then the technical detail in parentheses (libcurl's own text, or the
// status line the server answered), for whoever looks into it.

#include <QString>

namespace quendal::net {

// The host an address names, or the address itself when it names none.
QString hostOf(const QString& url);

// A transfer that libcurl gave up with `curlCode` (a CURLcode) on `url`;
// `detail`: libcurl's error text (its text of the code when empty).
QString transferFailure(int curlCode, const QString& url, const QString& detail);

// An answer of `url` with an HTTP status of 400 or more; `statusLine`: the
// server's status line ("HTTP/1.1 404 Not Found"), empty when none was read.
QString statusFailure(const QString& url, int status, const QString& statusLine);

} // namespace quendal::net
